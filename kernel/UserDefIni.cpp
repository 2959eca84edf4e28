/*
 * Keeps an in-memory copy of one ini section and answers format lookups from it. Changes go to the
 * file first, after which Load refreshes the copy, so Formats reflects what the file holds. A
 * missing file or folder reads as no formats, whereas writing without a folder raises an
 * exception.
 */
#include "kernel/UserDefIni.h"

#include "kernel/ZaradaIniC.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TUserDefIni)

namespace {
const char* const Section = "VoucherFormatDef";

AnsiString ClientFolder() {
  TZaradaIniC config;
  return config.ClientPath;
}
}  // namespace

TUserDefIni::TUserDefIni() : TUserDefIni(ClientFolder()) {}

TUserDefIni::TUserDefIni(const AnsiString& clientPath) : Formats(std::make_unique<TStringList>()) {
  // Without a client folder there is no file: a bare "UserDef.ini" would be
  // whatever the current folder holds.
  if (!clientPath.empty()) {
    FileName = clientPath;
    if (FileName.back() != '\\' && FileName.back() != '/') FileName += '\\';
    FileName += "UserDef.ini";
  }
  Load();
}

TUserDefIni::~TUserDefIni() = default;

void TUserDefIni::Load() {
  // Cleared before the early return, so a file that has vanished leaves no old formats behind.
  Formats->Clear();
  if (FileName.empty() || !FileExists(FileName)) return;
  TMemIniFile ini(FileName);
  ini.ReadSectionValues(Section, Formats.get());
}

void TUserDefIni::RequireFile() const {
  if (FileName.empty()) throw EInOutError("No client folder for UserDef.ini");
}

AnsiString TUserDefIni::FormatKey(const AnsiString& Program, const AnsiString& Name) {
  // An ini line splits at its first "=", so one inside the name would cut the key short: program
  // "P1" and name "A=B" give "P1_A$EQUAL$B". Program is not escaped.
  return Program + "_" + StringReplace(Name, "=", "$EQUAL$", {rfReplaceAll});
}

AnsiString TUserDefIni::GetFormat(const AnsiString& Program, const AnsiString& Name) const {
  int index = Formats->IndexOfName(FormatKey(Program, Name));
  if (index < 0) return NewVoucherFormat;
  return Formats->ValueFromIndex(index);
}

void TUserDefIni::SetFormat(const AnsiString& Program, const AnsiString& Name, const AnsiString& Format) {
  RequireFile();
  TIniFile ini(FileName);
  // The marker itself is not written: a deleted key already makes GetFormat return it.
  if (SameText(Format, NewVoucherFormat))
    ini.DeleteKey(Section, FormatKey(Program, Name));
  else
    ini.WriteString(Section, FormatKey(Program, Name), Format);
  Load();
}

void TUserDefIni::DeleteFormat(const AnsiString& Program, const AnsiString& Name) {
  RequireFile();
  TIniFile ini(FileName);
  // Must build the key through FormatKey as SetFormat does, or a name with "=" would not be found.
  ini.DeleteKey(Section, FormatKey(Program, Name));
  Load();
}

}  // namespace dizo
