// The wire protocol's cost: framing a large packet against serializing it
// alone (alternating, both warmed), and a call over a loopback socket against
// the same call in process. Prints the ratios; the framing target is at most
// 1.2 times the bare serialization. A frame that loses bytes fails the run.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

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

double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

bool failed = false;

// Framing a reply that carries a packet (and decoding the frame) against
// serializing the packet alone into a buffer reserved for it (and reading it
// back), alternating round by round so that both see the same allocator
// state; the first rounds warm both and are not counted. Medians in ms.
void FramingAgainstBare(double& bareMs, double& frameMs) {
  const Variant packet = Packet(kPacketBytes);
  const std::string& bytes = packet.AsString();
  const Variant message = wire::ToVariant(wire::ReplyMessage{1, packet, {}});
  std::vector<double> bare, frame;
  constexpr int kWarm = 5, kRounds = 45;
  for (int round = 0; round < kRounds; ++round) {
    const double t0 = NowMs();
    std::string serialized;
    serialized.reserve(VariantWriter::SizeBound(packet) + 3);
    SerializeVariant(packet, serialized);
    const Variant back = DeserializeVariant(serialized);
    const double t1 = NowMs();
    const std::string encoded = wire::EncodeFrame(message);
    Variant out;
    std::size_t used = 0;
    const bool whole = wire::TryDecodeFrame(encoded, out, used);
    const double t2 = NowMs();
    const bool same =
        whole && used == encoded.size() && back.AsString().size() == bytes.size() &&
        wire::ParseReply(out).Result.AsString().size() == bytes.size() &&
        (round > 0 || (back.AsString() == bytes && wire::ParseReply(out).Result.AsString() == bytes));
    if (!same) {
      std::printf("CHECK FAILED: framing round %d lost bytes\n", round);
      failed = true;
    }
    if (round < kWarm) continue;
    bare.push_back(t1 - t0);
    frame.push_back(t2 - t1);
  }
  bareMs = Median(bare);
  frameMs = Median(frame);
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
  // One allocator state for both sides of the framing ratio: large buffers
  // come from the (warm) heap, not from fresh zeroed pages of their own,
  // whichever side happens to ask for a few bytes more.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  LoopbackWireServer s([](const AnsiString&) -> IDispatchPtr { return std::make_shared<TEcho>(); });
  server = &s;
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
  const double call = ratio("Call/OverSocket", "Call/InProcess");
  double bareMs = 0, frameMs = 0;
  FramingAgainstBare(bareMs, frameMs);
  const double framing = frameMs / bareMs;
  std::printf("\nframing a 4 MiB packet %.2f ms, bare serialization %.2f ms: %.2f (target <= 1.2: %s)\n",
              frameMs, bareMs, framing, framing <= 1.2 ? "met" : "NOT met");
  std::printf("loopback call / in-process call: %.1f\n", call);
  return failed ? 1 : 0;
}
