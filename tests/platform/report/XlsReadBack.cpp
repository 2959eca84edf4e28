/*
 * Reads .xls files back by running a Python script through the shell and parsing what it prints.
 * ReadXls and ExtractStream quote their arguments and share RunDump, which collects the output and
 * reports a failure as text. ReadXls then splits each line with Fields and fills a Book: S lines
 * give sheets, C lines give cells along with their place in the index that Find uses.
 * ScratchFolder stands apart, giving tests a folder for the files they write.
 */
#include "tests/platform/report/XlsReadBack.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace xlstest {

namespace {

// Inside single quotes the shell takes everything but the quote itself literally, so it's becomes
// 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::vector<std::string> Fields(const std::string& line) {
  // Starting with one empty field means that even an empty line yields an f[0] for ReadXls to look
  // at.
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\t') {
      fields.emplace_back();
    } else if (c == '\\' && i + 1 < line.size()) {
      const char e = line[++i];
      fields.back() += e == 't' ? '\t' : e == 'n' ? '\n' : e;
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

}  // namespace

ScratchFolder::ScratchFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/xls-XXXXXX";
  // mkdtemp replaces the X characters in place, so the pattern holds the real name only after the
  // call.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchFolder::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

const Cell* Book::Find(int sheet, int row, int col) const {
  // The index holds positions, which stay right while Cells grows; the pointer returned lasts only
  // as long as Cells is left alone.
  auto it = Index.find({sheet, {row, col}});
  return it == Index.end() ? nullptr : &Cells[it->second];
}

namespace {

// The output of xls_dump.py with the arguments; false with error set when it failed.
bool RunDump(const std::string& arguments, std::string& output, std::string& error) {
  const std::string python = XLRD_PYTHON;
  if (python.empty()) {
    error = "no python3 with the module xlrd was found when the build was configured (scripts/setup)";
    return false;
  }
  // With the error stream joined to the output, a Python traceback lands in the text reported on
  // failure.
  const std::string command = Quote(python) + " " + Quote(XLS_DUMP_SCRIPT) + " " + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    error = "cannot start " + python;
    return false;
  }
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  if (::pclose(pipe) != 0) {
    // Keeps the last 2000 characters, as a traceback names the error at its end.
    error = "xlrd failed: " + output.substr(output.size() > 2000 ? output.size() - 2000 : 0);
    return false;
  }
  return true;
}

}  // namespace

std::string ExtractStream(const std::string& path, const std::string& name, const std::string& out) {
  std::string output, error;
  RunDump(Quote(path) + " --stream " + Quote(name) + " " + Quote(out), output, error);
  return error;
}

Book ReadXls(const std::string& path) {
  Book book;
  std::string output;
  if (!RunDump(Quote(path), output, book.Error)) return book;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> f = Fields(line);
    if (f[0] == "S" && f.size() == 5) {
      book.Sheets.push_back({f[2], std::stoi(f[3]), std::stoi(f[4])});
    } else if (f[0] == "C" && f.size() == 14) {
      Cell c;
      c.Sheet = std::stoi(f[1]);
      c.Row = std::stoi(f[2]);
      c.Col = std::stoi(f[3]);
      c.Type = std::stoi(f[4]);
      c.Value = f[5];
      c.Format = f[6];
      c.FontName = f[7];
      c.Height = std::stoi(f[8]);
      c.Bold = f[9] == "1";
      c.Italic = f[10] == "1";
      c.Underline = std::stoi(f[11]);
      c.StruckOut = f[12] == "1";
      c.ColorIndex = std::stoi(f[13]);
      book.Index[{c.Sheet, {c.Row, c.Col}}] = book.Cells.size();
      book.Cells.push_back(std::move(c));
    } else {
      book.Error = "unexpected line from xls_dump.py: " + line;
      return book;
    }
  }
  return book;
}

}  // namespace xlstest
