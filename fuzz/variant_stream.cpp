// The Variant stream reader: any bytes give a value or EVariantError; a value
// read is written and read back.
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/VariantStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vcl;
  Variant value;
  try {
    value = DeserializeVariant(fuzz::Bytes(data, size));
  } catch (const Exception&) {
    return 0;
  }
  const std::string again = SerializeVariant(value);
  (void)DeserializeVariant(again);  // what was written must read back
  return 0;
}
