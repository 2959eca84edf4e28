// What the fuzz targets share: a scratch folder of the process for readers
// that take a file name, the demo database made once per process, and a
// digest of the rows a session must not change.
#pragma once

#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fuzz {

inline std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A folder of this process under the temporary folder, removed at exit.
inline const std::filesystem::path& ScratchDir() {
  struct Folder {
    std::filesystem::path dir;
    Folder() {
      dir = std::filesystem::temp_directory_path() / ("zarada-fuzz-" + std::to_string(getpid()));
      std::filesystem::remove_all(dir);
      std::filesystem::create_directories(dir);
    }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  };
  static const Folder folder;
  return folder.dir;
}

// Writes bytes to the scratch file of that name; its path.
inline std::string WriteScratch(const std::string& name, std::string_view bytes) {
  const std::filesystem::path path = ScratchDir() / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return path.string();
}

// A digest of every row the company may not touch: in each table with a
// COMPANY column the rows of other companies, every row of the others.
inline std::uint64_t ForeignRowsDigest(sqlite3* db, const std::string& company) {
  std::uint64_t hash = 1469598103934665603ull;
  auto mix = [&](const void* p, int n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (int i = 0; i < n; ++i) hash = (hash ^ b[i]) * 1099511628211ull;
  };
  sqlite3_stmt* tables = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name", -1, &tables,
                     nullptr);
  while (sqlite3_step(tables) == SQLITE_ROW) {
    const std::string table = reinterpret_cast<const char*>(sqlite3_column_text(tables, 0));
    bool hasCompany = false;
    sqlite3_stmt* info = nullptr;
    sqlite3_prepare_v2(db, ("PRAGMA table_info(\"" + table + "\")").c_str(), -1, &info, nullptr);
    while (sqlite3_step(info) == SQLITE_ROW)
      if (std::string(reinterpret_cast<const char*>(sqlite3_column_text(info, 1))) == "COMPANY")
        hasCompany = true;
    sqlite3_finalize(info);
    std::string sql = "SELECT * FROM \"" + table + "\"";
    if (hasCompany) sql += " WHERE COMPANY IS NOT ?1";
    sql += " ORDER BY rowid";
    sqlite3_stmt* rows = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &rows, nullptr) != SQLITE_OK) {
      sqlite3_finalize(rows);
      continue;
    }
    if (hasCompany) sqlite3_bind_text(rows, 1, company.c_str(), -1, SQLITE_TRANSIENT);
    mix(table.data(), int(table.size()));
    while (sqlite3_step(rows) == SQLITE_ROW)
      for (int c = 0; c < sqlite3_column_count(rows); ++c) {
        const int type = sqlite3_column_type(rows, c);
        mix(&type, sizeof type);
        mix(sqlite3_column_blob(rows, c), sqlite3_column_bytes(rows, c));
      }
    sqlite3_finalize(rows);
  }
  sqlite3_finalize(tables);
  return hash;
}

}  // namespace fuzz
