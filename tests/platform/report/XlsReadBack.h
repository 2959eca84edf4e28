// Reading an .xls file back in tests with a reader no one here wrote:
// Python's xlrd (with formatting information), through xls_dump.py.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace xlstest {

// xlrd's cell types.
constexpr int kText = 1, kNumber = 2, kBoolean = 4, kBlank = 6;

struct Cell {
  int Sheet = 0, Row = 0, Col = 0, Type = 0;
  std::string Value;   // UTF-8; a number as Python's repr; a Boolean "1" or "0"
  std::string Format;  // the number format's text ("General", "@", "0_ ", ...)
  std::string FontName;
  int Height = 0;  // twentieths of a point
  bool Bold = false, Italic = false, StruckOut = false;
  int Underline = 0, ColorIndex = 0;
  double Number() const { return std::stod(Value); }
};

struct Sheet {
  std::string Name;
  int Rows = 0, Cols = 0;
};

struct Book {
  std::string Error;  // xlrd's complaint, or why it could not run; empty when read
  std::vector<Sheet> Sheets;
  std::vector<Cell> Cells;
  // The cell, or nullptr when xlrd saw none there.
  const Cell* Find(int sheet, int row, int col) const;

  std::map<std::pair<int, std::pair<int, int>>, size_t> Index;
};

// A fresh folder under the temporary folder, removed with what it holds.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // The names in the folder, hidden ones included, sorted.
  std::vector<std::string> Names() const;

 private:
  std::string path_;
};

// The file as xlrd reads it (native path). Never throws: a failure is in Error.
Book ReadXls(const std::string& path);

// The bytes of a stream of a compound document as xlrd's reader of the
// container finds them, written to the file out; an error text, or "".
std::string ExtractStream(const std::string& path, const std::string& name, const std::string& out);

}  // namespace xlstest
