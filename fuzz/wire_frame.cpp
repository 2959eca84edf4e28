// The wire's frames: a buffer of any bytes is taken apart frame by frame and
// each message parsed by its kind; bad bytes raise ESocketConnectionError.
#include "fuzz/FuzzSupport.h"
#include "platform/db/Wire.h"
#include "platform/rtl/Exceptions.h"

namespace {
// A small frame limit, as a server sets before login.
constexpr std::size_t kMaxFrame = 1 << 20;

void ParseByKind(const vcl::Variant& message) {
  using namespace vcl::wire;
  switch (KindOf(message)) {
    case MessageKind::Open:
      (void)ParseOpen(message);
      break;
    case MessageKind::Call:
      (void)ParseCall(message);
      break;
    case MessageKind::Reply:
      (void)ParseReply(message);
      break;
    case MessageKind::Error:
      (void)ParseError(message);
      break;
    case MessageKind::Close:
      (void)IdOf(message);
      break;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vcl;
  std::string_view buffer = fuzz::Bytes(data, size);
  try {
    vcl::Variant message;
    std::size_t consumed = 0;
    while (wire::TryDecodeFrame(buffer, message, consumed, kMaxFrame)) {
      if (consumed == 0 || consumed > buffer.size()) __builtin_trap();
      buffer.remove_prefix(consumed);
      try {
        ParseByKind(message);
      } catch (const Exception&) {
      }
    }
  } catch (const Exception&) {
  }
  // The payload alone, as a message.
  try {
    ParseByKind(wire::DecodeFramePayload(fuzz::Bytes(data, size)));
  } catch (const Exception&) {
  }
  return 0;
}
