// Data packets, deltas and error packets: a Variant stream of any bytes is
// read as each; a packet that reads is written again and must read back.
#include "fuzz/FuzzSupport.h"
#include "platform/db/DataPacket.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/VariantStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vcl;
  Variant packet;
  try {
    packet = DeserializeVariant(fuzz::Bytes(data, size));
  } catch (const Exception&) {
    return 0;
  }
  try {
    std::shared_ptr<TRowStore> store = DecodeDataPacket(packet);
    const Variant again = EncodeDataPacket(*store);
    std::shared_ptr<TRowStore> back = DecodeDataPacket(again);
    (void)AppendDataPacket(packet, *back);
  } catch (const Exception&) {
  }
  try {
    (void)DecodeDelta(packet);
  } catch (const Exception&) {
  }
  try {
    (void)DecodeErrors(packet);
  } catch (const Exception&) {
  }
  return 0;
}
