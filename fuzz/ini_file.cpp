// INI files: any bytes are read as a file; every section and value is read
// back through the reader's calls.
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Strings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vcl;
  if (size > 1 << 20) return 0;
  const std::string path = fuzz::WriteScratch("fuzz.ini", fuzz::Bytes(data, size));
  try {
    TMemIniFile ini(path);
    TStringList sections;
    ini.ReadSections(&sections);
    for (int i = 0; i < sections.Count(); ++i) {
      TStringList values;
      ini.ReadSectionValues(sections[i], &values);
      for (int k = 0; k < values.Count(); ++k) {
        const AnsiString name = values.Names(k);
        (void)ini.ReadInteger(sections[i], name, 0);
        (void)ini.ReadBool(sections[i], name, false);
        (void)ini.ReadFloat(sections[i], name, 0);
      }
    }
  } catch (const Exception&) {
  }
  try {
    TIniFile ini(path);
    (void)ini.ReadString("Zarada", "ClientPath", "");
  } catch (const Exception&) {
  }
  return 0;
}
