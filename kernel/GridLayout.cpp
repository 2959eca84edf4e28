/*
 * Keeps the arrangement of a dataset's fields in INI files and puts it back. A save or load first
 * works out the grid view folder from the client configuration, then the path of the layout file,
 * then writes or applies one section of it. The edition is passed down as a number: below 90 there
 * is one common file and no display format, from 90 on a user folder comes first and numeric
 * fields carry their format. Reading and writing share the section name and the entry layout, so a
 * change to either must be made on both sides.
 */
#include "kernel/GridLayout.h"

#include <memory>

#include "kernel/ZaradaIniC.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/SysUtils.h"

namespace dizo {

using namespace vcl;

namespace {

AnsiString WithBackslash(const AnsiString& path) {
  if (path.empty() || path.back() == '\\' || path.back() == '/') return path;
  return path + "\\";
}

// A user id names one folder below the grid view folder and nothing else.
void CheckFolderName(const AnsiString& folder) {
  bool bad = folder == "." || folder == ".." || folder.size() > 255;
  // The bytes are taken as unsigned: with a signed char, a byte of 0x80 or more would be negative
  // and count as a control character, which would refuse multi-byte names.
  for (unsigned char c : folder)
    if (c == '\\' || c == '/' || c == ':' || c < 0x20) bad = true;
  if (bad) throw EInOutError("Grid layout folder '" + folder + "' is not a plain folder name");
}

bool IsNumeric(const TField* field) { return Is<TNumericField>(field); }

// Reads "a;b;c" into its parts; the third part keeps its blanks.
void SplitEntry(const AnsiString& value, AnsiString& position, AnsiString& width, AnsiString& format,
                bool& hasFormat) {
  // Only the first two semicolons separate, because a numeric format may contain semicolons
  // itself: 3;120;#,##0;(0) gives position 3, width 120 and format #,##0;(0). Without a first
  // semicolon the width stays empty and the reader skips the entry.
  auto first = value.find(';');
  position = value.substr(0, first);
  width.clear();
  format.clear();
  hasFormat = false;
  if (first == AnsiString::npos) return;
  auto second = value.find(';', first + 1);
  width = value.substr(first + 1, second == AnsiString::npos ? AnsiString::npos : second - first - 1);
  if (second == AnsiString::npos) return;
  format = value.substr(second + 1);
  hasFormat = true;
}

// The common layout file of the grid view folder. Edition 5.0 puts the
// file name directly after the folder as configured, without adding a
// backslash.
AnsiString CommonLayoutFile(const AnsiString& GridFolder, const AnsiString& FileName, int Edition) {
  // With the folder D:\Grid and the file name F, edition 90 gives D:\Grid\F.ugs and a lower
  // edition D:\GridF.ugs.
  return (Edition >= 90 ? WithBackslash(GridFolder) : GridFolder) + FileName + ".ugs";
}

}  // namespace

AnsiString GridViewFolder() {
  const TConfigSnapshot config = ClientConfig();
  AnsiString fallback = config.Path.empty() ? AnsiString() : config.Path + "c_Data\\";
  if (config.IniFileName.empty() || !FileExists(config.IniFileName)) return fallback;
  TMemIniFile ini(config.IniFileName);
  AnsiString value = Trim(ini.ReadString("Client Components", "GridViewDataPath", ""));
  return value.empty() ? fallback : value;
}

AnsiString GridLayoutFolder(const AnsiString& GridFolder, const AnsiString& Folder) {
  AnsiString path = WithBackslash(GridFolder);
  if (Folder.empty()) return path;
  CheckFolderName(Folder);
  return path + Folder + "\\";
}

AnsiString GridLayoutSection(const TDataSet* DataSet, int Index) {
  AnsiString name = DataSet->Name();
  // cdsBody with Index 1 becomes cdsBody_1, so calls with different indexes keep separate
  // sections; cdsHead stays cdsHead whatever the Index.
  if (Index >= 0 && Pos("CDSBODY", UpperCase(name)) > 0) name += "_" + IntToStr(Index);
  return name;
}

void WriteGridLayoutFileOfEdition(const AnsiString& Path, TDataSet* DataSet, int Index, int Edition) {
  if (DataSet == nullptr || DataSet->Name().empty()) return;
  AnsiString section = GridLayoutSection(DataSet, Index);
  TMemIniFile ini(Path);
  // Erasing first drops the keys of fields the dataset no longer has; the other sections were
  // loaded with the file and are written back.
  ini.EraseSection(section);
  for (TField* field : DataSet->Fields()) {
    AnsiString value = IntToStr(field->Index()) + ";" + IntToStr(field->DisplayWidth());
    // An empty format still adds the second semicolon, and the reader then leaves the field's
    // format alone.
    if (Edition >= 90 && IsNumeric(field)) value += ";" + static_cast<TNumericField*>(field)->DisplayFormat;
    ini.WriteString(section, field->FieldName, value);
  }
  // The ini object works in memory; the file changes only here.
  ini.UpdateFile();
}

void ReadGridLayoutFileOfEdition(const AnsiString& Path, TDataSet* DataSet, int Index, int Edition) {
  if (DataSet == nullptr || DataSet->Name().empty()) return;
  TMemIniFile ini(Path);
  TStringList entries;
  ini.ReadSectionValues(GridLayoutSection(DataSet, Index), &entries);
  for (int i = 0; i < entries.Count(); ++i) {
    AnsiString name = entries.Names(i);
    AnsiString value = entries.ValueFromIndex(i);
    if (value.empty()) continue;
    TField* field = DataSet->FindField(name);
    if (field == nullptr) continue;
    AnsiString positionText, widthText, format;
    bool hasFormat = false;
    SplitEntry(value, positionText, widthText, format, hasFormat);
    Integer position = 0, width = 0;
    // Both numbers are parsed before the field is touched, so a bad entry changes nothing.
    if (!TryStrToInt(positionText, position) || !TryStrToInt(widthText, width) || width < 0) continue;
    field->SetDisplayWidth(width);
    if (Edition >= 90 && hasFormat && IsNumeric(field) && !Trim(format).empty())
      static_cast<TNumericField*>(field)->DisplayFormat = format;
    // Setting an index shifts the other fields, so the result depends on the order of the entries;
    // ascending positions fall into place one after the other.
    field->SetIndex(position);
  }
}

void WriteGridLayoutFile(const AnsiString& Path, TDataSet* DataSet, int Index) {
  WriteGridLayoutFileOfEdition(Path, DataSet, Index, EDITION);
}

void ReadGridLayoutFile(const AnsiString& Path, TDataSet* DataSet, int Index) {
  ReadGridLayoutFileOfEdition(Path, DataSet, Index, EDITION);
}

void SaveGridLayoutIn(const AnsiString& GridFolder, const AnsiString& Folder, const AnsiString& FileName,
                      TDataSet* DataSet, int Index, int Edition) {
  if (DataSet == nullptr || DataSet->Name().empty()) return;
  if (Trim(GridFolder).empty()) throw EInOutError("No grid view folder: the client configuration names none");
  if (Edition < 90) {
    // Edition 5.0 writes the common file into the configured folder as it
    // is; writing into a folder that does not exist fails.
    WriteGridLayoutFileOfEdition(CommonLayoutFile(GridFolder, FileName, Edition), DataSet, Index, Edition);
    return;
  }
  AnsiString folder = GridLayoutFolder(GridFolder, Folder);
  if (!DirectoryExists(folder) && !ForceDirectories(folder))
    throw EInOutError("Cannot create the grid layout folder '" + folder + "'");
  WriteGridLayoutFileOfEdition(folder + FileName + ".ugs", DataSet, Index, Edition);
}

void LoadGridLayoutFrom(const AnsiString& GridFolder, const AnsiString& Folder, const AnsiString& FileName,
                        TDataSet* DataSet, int Index, int Edition) {
  if (DataSet == nullptr || DataSet->Name().empty() || Trim(GridFolder).empty()) return;
  AnsiString path = CommonLayoutFile(GridFolder, FileName, Edition);
  // An id that is not a plain folder name raises here too, although missing files are passed over.
  if (Edition >= 90 && !Folder.empty()) {
    AnsiString own = GridLayoutFolder(GridFolder, Folder) + FileName + ".ugs";
    if (FileExists(own)) path = own;
  }
  if (FileExists(path)) ReadGridLayoutFileOfEdition(path, DataSet, Index, Edition);
}

void SaveGridLayout(const AnsiString& Folder, const AnsiString& FileName, TDataSet* DataSet, int Index) {
  SaveGridLayoutIn(GridViewFolder(), Folder, FileName, DataSet, Index, EDITION);
}

void LoadGridLayout(const AnsiString& Folder, const AnsiString& FileName, TDataSet* DataSet, int Index) {
  LoadGridLayoutFrom(GridViewFolder(), Folder, FileName, DataSet, Index, EDITION);
}

}  // namespace dizo
