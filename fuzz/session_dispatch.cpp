// The server's session dispatcher: the input is a run of frames (an open, a
// login, calls), each decoded and handled by one session over the demo data
// as a connection from loopback would be. A request's failure is an Error
// reply; only a message that is no request may raise (and drops the
// connection).
#include "fuzz/DemoServer.h"
#include "platform/db/Wire.h"
#include "platform/rtl/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vcl;
  if (size > 256 * 1024) return 0;
  const appserver::Storage& storage = fuzz::DemoStorage();
  wire::WireSession session([&](const wire::OpenMessage& open) {
    return appserver::CreateServerObject(open.ServerName,
                                         appserver::SessionContext{storage, "127.0.0.1", false, open.Ticket});
  });
  std::string_view buffer = fuzz::Bytes(data, size);
  try {
    Variant message;
    std::size_t consumed = 0;
    while (!session.Closed() && wire::TryDecodeFrame(buffer, message, consumed, std::size_t(1) << 20)) {
      buffer.remove_prefix(consumed);
      if (auto reply = session.Handle(message)) (void)wire::EncodeFrame(*reply);
    }
  } catch (const Exception&) {
  }
  return 0;
}
