// The exports end to end: in the host against the application server, as
// processes, Ctrl+F1 and Ctrl+F2 in the change-order window write the browse
// list (through the spreadsheet stand-in, and as an .xls file of the
// program's own), and Ctrl+F3 and Ctrl+F4 (hidden menu items that serve as
// keyboard commands) the heads with their body lines; each file lies in the
// user's export folder and is read back with xlrd.
#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "tests/module/EndToEnd.h"
#include "tests/platform/report/XlsReadBack.h"

namespace dizo::test {
namespace {

namespace fs = std::filesystem;

class ExportsEndToEnd : public Dizo27EndToEnd {
 protected:
  void SetUp() override {
    StartWorkplace("dizo27-exports", std::string("\r\n[HKEY_CLASSES_ROOT\\Excel.Application]\r\n\"InprocServer32\"=\"") +
                                         EXCEL_SERVER_LIBRARY + "\"\r\n");
    LinkClientFiles();
  }
  // The .xls files under the workplace, oldest name first.
  std::vector<fs::path> Exported() const {
    std::vector<fs::path> out;
    for (const auto& entry : fs::recursive_directory_iterator(dir_))
      if (entry.path().extension() == ".xls") out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
  }
  // The rows of a query, each split at "|".
  std::multiset<std::vector<std::string>> Rows(const std::string& sql) const {
    std::multiset<std::vector<std::string>> out;
    std::istringstream lines(Query(sql));
    for (std::string line; std::getline(lines, line);) {
      std::vector<std::string> cells;
      std::istringstream parts(line);
      for (std::string cell; std::getline(parts, cell, '|');) cells.push_back(cell);
      out.insert(cells);
    }
    return out;
  }
};

// The texts of a sheet's row (UTF-8; numbers as xlrd gives them).
std::vector<std::string> RowTexts(const xlstest::Book& book, int row) {
  std::vector<std::string> out;
  for (int c = 0; c < book.Sheets.at(0).Cols; ++c) {
    const xlstest::Cell* cell = book.Find(0, row, c);
    out.push_back(cell != nullptr ? cell->Value : "");
  }
  return out;
}

// Whether the row holds every text of want among its cells.
bool Holds(const std::vector<std::string>& row, const std::vector<std::string>& want) {
  for (const std::string& w : want)
    if (std::find(row.begin(), row.end(), w) == row.end()) return false;
  return true;
}

TEST_F(ExportsEndToEnd, TheFourExportKeysWriteFilesWithTheWindowsRows) {
  WriteClientIni("CHS");
  auto host = Host();
  host->Send("admin");
  ASSERT_TRUE(host->WaitFor("event ready")) << HostLog();
  host->Send("open DIZO27C 2");
  ASSERT_TRUE(host->WaitFor("event start DIZO27C 0", 30000)) << HostLog();
  const auto heads = Rows("SELECT TA001, TA002 FROM BOMTA WHERE COMPANY='01'");
  const auto lines = Rows(
      "SELECT TB001, TB002, TB003 FROM BOMTB JOIN BOMTA ON TA001=TB001 AND TA002=TB002 AND "
      "BOMTA.COMPANY=BOMTB.COMPANY WHERE BOMTB.COMPANY='01'");
  ASSERT_GT(heads.size(), 1u);
  ASSERT_GT(lines.size(), 1u);
  const std::string question = reinterpret_cast<const char*>(u8"转出文档");

  const struct {
    const char *Command, *Done;
    bool Lines;             // one row per body line, else per head
    const char* Progress;  // the progress window's picture, as it closes
  } keys[] = {{"key DIZO27C Ctrl+F1", "event key DIZO27C Ctrl+F1", false, "exports-progress-excel-CHS"},
              {"key DIZO27C Ctrl+F2", "event key DIZO27C Ctrl+F2", false, "exports-progress-xls-CHS"},
              {"key DIZO27C Ctrl+F3", "event key DIZO27C Ctrl+F3", true, nullptr},
              {"key DIZO27C Ctrl+F4", "event key DIZO27C Ctrl+F4", true, "exports-progress-headbody-CHS"}};
  std::set<fs::path> seen;
  for (const auto& k : keys) {
    SCOPED_TRACE(k.Command);
    const std::string progress =
        k.Progress != nullptr ? std::string(TEST_BINARY_DIR) + "/" + k.Progress + ".png" : std::string();
    if (!progress.empty()) {
      fs::remove(progress);
      host->Send("window-shot " + progress + " frmShowStatus");
      ASSERT_TRUE(host->WaitFor("event window-shot armed")) << host->Lines.back();
    }
    const size_t before = host->Lines.size();
    host->Send(k.Command);
    ASSERT_TRUE(host->WaitFor(k.Done, 30000)) << host->Lines.back() << HostLog();
    if (!progress.empty()) {
      EXPECT_TRUE(host->Saw("event window-shot " + progress)) << HostLog();
      EXPECT_EQ(e2e::ReadFile(progress).substr(1, 3), "PNG");
    }
    // One new file, in the user's export folder under the program's id.
    std::vector<fs::path> files = Exported();
    std::vector<fs::path> fresh;
    for (const fs::path& f : files)
      if (!seen.count(f)) fresh.push_back(f);
    ASSERT_EQ(fresh.size(), 1u) << HostLog();
    const fs::path file = fresh.front();
    seen.insert(file);
    EXPECT_EQ(file.parent_path().filename(), "admin");
    EXPECT_EQ(file.parent_path().parent_path().filename(), "c_data");
    EXPECT_EQ(file.filename().string().rfind("DIZO27_", 0), 0u) << file;
    // The question whether to open it came, and was answered No.
    bool asked = false;
    for (size_t i = before; i < host->Lines.size(); ++i)
      asked = asked || (host->Lines[i].rfind("dialog ", 0) == 0 && host->Lines[i].find(question) != std::string::npos &&
                        host->Lines[i].find(file.filename().string()) != std::string::npos);
    EXPECT_TRUE(asked) << HostLog();

    const xlstest::Book book = xlstest::ReadXls(file.string());
    ASSERT_EQ(book.Error, "") << file;
    ASSERT_EQ(book.Sheets.size(), 1u);
    EXPECT_EQ(book.Sheets[0].Name, "DIZO27");
    const auto& want = k.Lines ? lines : heads;
    ASSERT_EQ(book.Sheets[0].Rows, int(want.size()) + 1) << file;
    // The header row holds the grid's labels; each data row one head or
    // line of the database, every one once.
    const std::vector<std::string> header = RowTexts(book, 0);
    EXPECT_TRUE(Holds(header, {reinterpret_cast<const char*>(u8"变更单号")})) << header.front();
    std::multiset<std::vector<std::string>> left = want;
    for (int r = 1; r < book.Sheets[0].Rows; ++r) {
      const std::vector<std::string> row = RowTexts(book, r);
      auto match = std::find_if(left.begin(), left.end(), [&](const auto& w) { return Holds(row, w); });
      ASSERT_NE(match, left.end()) << "row " << r << ": " << row.at(0) << " " << row.at(1);
      left.erase(match);
    }
    EXPECT_TRUE(left.empty());
  }
  host->Send("close DIZO27C");
  ASSERT_TRUE(host->WaitFor("event closed DIZO27C")) << HostLog();
  host->CloseInput();
  EXPECT_EQ(host->Wait(), 0) << HostLog();
}

}  // namespace
}  // namespace dizo::test
