// The GB/Big5 code table file "Language": any bytes are loaded as the file
// of the client folder (a clear error or the tables) and a text with GB and
// Big5 characters is converted both ways.
#include "fuzz/PluginSandbox.h"
#include "localisation/Language_Convert.h"
#include "platform/rtl/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vcl;
  if (size > 2 << 20) return 0;
  fuzz::InstallSandbox();
  WriteFileAtomic(std::string(fuzz::kClientFolder) + "Language", std::string(fuzz::Bytes(data, size)));
  dizo::UnloadLanguageTable();
  try {
    dizo::LoadLanguageTable();
    (void)dizo::ConvertGBToBIG5("\xB6\xA9\xB5\xA5 A\x80\xA1\xA1\xFE\xFE\x81");
    (void)dizo::ConvertBIG5ToGB("\xAD\x71\xB3\xE6 A\xA3\xE1\xA1\x40\xF9\xFE\xA1");
  } catch (const Exception&) {
  }
  return 0;
}
