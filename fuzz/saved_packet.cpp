// The client dataset's saved-packet files: any bytes read as a file either
// raise a database error or give a store that writes again and reads back
// to the same bytes.
#include <cstdlib>

#include "fuzz/FuzzSupport.h"
#include "platform/db/SavedPacket.h"
#include "platform/rtl/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vcl;
  if (size > 1 << 20) return 0;  // the dictionary files are small
  std::shared_ptr<TRowStore> store;
  try {
    store = DecodeSavedPacket(fuzz::Bytes(data, size), "fuzz.cds");
  } catch (const Exception&) {
    return 0;
  }
  const AnsiString again = EncodeSavedPacket(*store);
  std::shared_ptr<TRowStore> back = DecodeSavedPacket(again, "again.cds");
  if (EncodeSavedPacket(*back) != again) std::abort();  // a written file must read back unchanged
  return 0;
}
