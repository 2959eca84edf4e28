// The wire protocol's cost: framing a large packet against serializing it
// alone, and a call over a loopback socket against the same call in
// process. Prints the ratios; the framing target is at most 1.2 times the
// bare serialization.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench/LoopbackWireServer.h"
#include "platform/automation/Automation.h"
#include "platform/db/SocketConnection.h"
#include "platform/db/Wire.h"
#include "platform/rtl/VariantStream.h"

using namespace vcl;

namespace {

class TEcho : public TAutoObject {
 public:
  TEcho() { Publish({AutoMethod("Echo", &TEcho::Echo)}); }
  Variant Echo(const Variant& v) { return v; }
};

Variant Packet(std::size_t bytes) {
  std::string data(bytes, '\0');
  for (std::size_t i = 0; i < bytes; ++i) data[i] = static_cast<char>(i * 131 + 7);
  return Variant(AnsiString(std::move(data)));
}

constexpr std::size_t kPacketBytes = std::size_t(4) << 20;

void BareSerialize(benchmark::State& state) {
  const Variant packet = Packet(kPacketBytes);
  for (auto _ : state) {
    const std::string s = SerializeVariant(packet);
    benchmark::DoNotOptimize(DeserializeVariant(s));
  }
  state.SetBytesProcessed(state.iterations() * kPacketBytes);
}

void FrameEncodeDecode(benchmark::State& state) {
  const Variant message = wire::ToVariant(wire::ReplyMessage{1, Packet(kPacketBytes), {}});
  for (auto _ : state) {
    const std::string frame = wire::EncodeFrame(message);
    Variant out;
    std::size_t used = 0;
    benchmark::DoNotOptimize(wire::TryDecodeFrame(frame, out, used));
  }
  state.SetBytesProcessed(state.iterations() * kPacketBytes);
}

LoopbackWireServer* server = nullptr;

void CallInProcess(benchmark::State& state) {
  OleObject echo = NewAutoObject<TEcho>();
  for (auto _ : state) benchmark::DoNotOptimize(echo.Invoke("Echo", {"ping"}));
}

void CallOverSocket(benchmark::State& state) {
  TSocketConnection conn(nullptr);
  conn.SetHost("localhost");
  conn.SetPort(server->Port());
  conn.SetServerName("Echo");
  OleObject echo = conn.AppServer();
  for (auto _ : state) benchmark::DoNotOptimize(echo.Invoke("Echo", {"ping"}));
}

void PacketOverSocket(benchmark::State& state) {
  TSocketConnection conn(nullptr);
  conn.SetHost("localhost");
  conn.SetPort(server->Port());
  conn.SetServerName("Echo");
  OleObject echo = conn.AppServer();
  const Variant packet = Packet(kPacketBytes);
  for (auto _ : state) benchmark::DoNotOptimize(echo.Invoke("Echo", {packet}));
  state.SetBytesProcessed(state.iterations() * kPacketBytes * 2);  // there and back
}

class TimeReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.iterations > 0) seconds[r.benchmark_name()] = r.GetAdjustedRealTime() / 1e9;  // unit: ns
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  LoopbackWireServer s([](const AnsiString&) -> IDispatchPtr { return std::make_shared<TEcho>(); });
  server = &s;
  benchmark::RegisterBenchmark("Packet/BareSerialize", BareSerialize);
  benchmark::RegisterBenchmark("Packet/Frame", FrameEncodeDecode);
  benchmark::RegisterBenchmark("Packet/OverSocket", PacketOverSocket);
  benchmark::RegisterBenchmark("Call/InProcess", CallInProcess);
  benchmark::RegisterBenchmark("Call/OverSocket", CallOverSocket);
  benchmark::Initialize(&argc, argv);
  TimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  auto ratio = [&](const char* a, const char* b) {
    auto x = reporter.seconds.find(a), y = reporter.seconds.find(b);
    return (x == reporter.seconds.end() || y == reporter.seconds.end() || y->second <= 0)
               ? -1.0
               : x->second / y->second;
  };
  const double framing = ratio("Packet/Frame", "Packet/BareSerialize");
  const double call = ratio("Call/OverSocket", "Call/InProcess");
  std::printf("\nframing / bare serialization of a 4 MiB packet: %.2f (target <= 1.2: %s)\n", framing,
              framing >= 0 && framing <= 1.2 ? "met" : "NOT met");
  std::printf("loopback call / in-process call: %.1f\n", call);
  return 0;
}
