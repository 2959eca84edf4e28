// Rights texts (the server setting POWER_DATA a window parses into its
// rights): any text gives a rights set.
#include "forms/frmRadical.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;
  (void)dizo::RightsFromText(vcl::AnsiString(fuzz::Bytes(data, size)));
  return 0;
}
