// Opening the change-order program in the host, until its window has shown
// and painted the first packet of heads (MAX_RECORD heads with their lines):
// the host (razorodesk's own objects) loads DIZO27C.so, drives its
// controller (Open, SetMode, SetVisible) and the window connects to the
// application server on loopback, reads its settings, its rights and the
// heads, with the host's services over the host's own session. The server
// records every request it is sent while the program opens. The anchor is a
// bare client replaying those very requests, frame by frame on sockets of
// its own, in the same run: the same server work, rows, columns and bytes,
// without the host, the program, its datasets or its window. The ratio
// program / replay must stay at most 2. Rounds alternate (best of fifteen,
// after one warm-up of each); a window that shows a message, holds another
// number of heads than its first packet, or a replay answered otherwise than
// the program was, fails the run.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/LoopbackWireServer.h"
#include "bench/Seconds.h"
#include "platform/db/DataSet.h"
#include "platform/db/Wire.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "standins/appserver/DemoData.h"
#include "standins/appserver/RemoteDataModule.h"
#include "standins/appserver/ServerClasses.h"
#include "standins/appserver/Storage.h"
#include "standins/razorodesk/HostApplication.h"

using namespace vcl;
using bench::Seconds;
namespace fs = std::filesystem;
namespace wire = vcl::wire;

namespace {

constexpr int kWaitMs = 60 * 1000;

// One request a connection sent, with the kind of the answer it got.
struct TRequest {
  int Connection = 0;
  Variant Message;
  int Answer = 0;  // the answer's message kind; 0 for none (Close)
  bool WhileOpening = false;
};

// The application server's classes on a loopback port, one thread per
// connection, each request kept (in arrival order) before it is served.
class TRecordingServer {
 public:
  explicit TRecordingServer(const appserver::Storage& storage)
      : factory_(appserver::ServedClasses(storage)),
        server_([this](wire::WireSocket socket, int id) { Serve(std::move(socket), id); }) {}
  ~TRecordingServer() { server_.Stop(); }
  int Port() const { return server_.Port(); }
  // Requests from now on are marked as the program's opening.
  void SetOpening(bool on) { opening_ = on; }
  std::vector<TRequest> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  // Forgets the requests of the last opening (those before it, the host's
  // login among them, stay for the replay to log in with).
  void Forget() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(requests_, [](const TRequest& r) { return r.WhileOpening; });
  }

 private:
  void Serve(wire::WireSocket socket, int id) {
    wire::WireSession session([this](const wire::OpenMessage& open) { return factory_(open, "127.0.0.1"); });
    try {
      while (!server_.Stopping()) {
        pollfd p{socket.Handle(), POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        std::optional<Variant> request = socket.Receive(kWaitMs);
        if (!request) break;
        TRequest kept{id, *request, 0, opening_};
        std::optional<Variant> answer = session.Handle(*request);
        if (answer) kept.Answer = int(wire::KindOf(*answer));
        {
          std::lock_guard<std::mutex> lock(mutex_);
          requests_.push_back(std::move(kept));
        }
        if (answer) socket.Send(*answer, kWaitMs);
        if (session.Closed()) break;
      }
    } catch (const std::exception&) {
      // the client went away
    }
  }

  appserver::ServedClassFactory factory_;
  std::atomic<bool> opening_{false};
  std::mutex mutex_;
  std::vector<TRequest> requests_;
  LoopbackWireServer server_;  // last: its threads use the members above
};

// The bare client: one socket per recorded connection. The requests a
// connection sent before the opening (the host's login) are sent when the
// replay is prepared; Run sends the opening's requests in their order, each
// waiting for its answer, as the program did.
class TReplay {
 public:
  TReplay(const std::vector<TRequest>& all, int port) : port_(port) {
    for (const TRequest& r : all)
      if (r.WhileOpening) opening_.push_back(r);
    for (const TRequest& r : all)
      if (!r.WhileOpening && Used(r.Connection)) Send(r);
  }
  // False when an answer's kind differs from the program's.
  bool Run() {
    bool same = true;
    for (const TRequest& r : opening_) same = Send(r) && same;
    return same;
  }
  size_t Count() const { return opening_.size(); }

 private:
  bool Used(int connection) const {
    for (const TRequest& r : opening_)
      if (r.Connection == connection) return true;
    return false;
  }
  bool Send(const TRequest& r) {
    wire::WireSocket& s = sockets_[r.Connection];
    if (!s.IsOpen()) s = wire::WireSocket::Connect("localhost", port_, kWaitMs);
    s.Send(r.Message, kWaitMs);
    if (r.Answer == 0) {
      s.Close();
      return true;
    }
    std::optional<Variant> answer = s.Receive(kWaitMs);
    const bool same = answer && int(wire::KindOf(*answer)) == r.Answer;
    if (!same && wire::KindOf(r.Message) == wire::MessageKind::Call)
      std::fprintf(stderr, "the replay of %s was answered otherwise: %s\n",
                   wire::ParseCall(r.Message).Name.c_str(),
                   answer && wire::KindOf(*answer) == wire::MessageKind::Error
                       ? wire::ParseError(*answer).Message.c_str()
                       : "");
    return same;
  }

  int port_;
  std::vector<TRequest> opening_;
  std::map<int, wire::WireSocket> sockets_;
};

// Counts the windows the program shows (a message is a failure here).
class TCountingDriver : public TModalDriver {
 public:
  void Run(TCustomForm& form) override {
    ++Shown;
    form.SetModalResult(mrCancel);
  }
  int Shown = 0;
};

}  // namespace

int main() {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::string pattern = (fs::temp_directory_path() / "dizo-openbench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path root = pattern;
  const fs::path data = root / "data";
  appserver::Storage storage(data);
  appserver::InitDemo(storage, appserver::HashStrength::Minimal);
  setenv("DRIVES_ROOT", (root / "drives").c_str(), 1);
  setenv("REGISTRY_FILE", (root / "registry.reg").c_str(), 1);
  WriteFileAtomic((root / "registry.reg").string(),
                  "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Vad\\Zarada]\r\n\"ClientPath\"=\"C:"
                  "\\\\Zarada\\\\Client\\\\\"\r\n\r\n");
  TRecordingServer server(storage);
  if (server.Port() == 0) return 1;
  // The client folder as the host's workstation has it: the build's client
  // files (language packages, code table, libraries) and the INI file.
  const fs::path client = root / "drives" / "c" / "Zarada" / "Client";
  fs::create_directories(client);
  for (const auto& entry : fs::directory_iterator(ZARADA_CLIENT_DIR))
    fs::create_symlink(entry.path(), client / entry.path().filename());
  WriteFileAtomic((client / "ZaradaC.ini").string(),
                  "[Client Components]\r\nLangType=CHS\r\n[Server Information]\r\nComputerName=localhost\r\n"
                  "ServerPort=" +
                      std::to_string(server.Port()) + "\r\n[CodePage]\r\nUICodePage=936\r\nDBCodePage=936\r\n");
  Application->SetExeName(RAZORODESK_EXE);

  razorodesk::THostSettings settings;
  settings.ServerHost = "localhost";
  settings.ServerPort = server.Port();
  settings.WorkFolder = PLUGINS_DIR;
  settings.ClientFolder = client.string() + "/";
  TCountingDriver driver;
  SetModalDriver(&driver);
  int status = 0;
  {
    razorodesk::THostApplication host(settings);
    AnsiString message;
    if (!host.LogIn("admin", "admin", appserver::kDemoCompany, appserver::kDemoDatabase, message)) {
      std::fprintf(stderr, "the host could not log in: %s\n", message.c_str());
      return 1;
    }
    host.CreateMainWindow()->Show();
    auto db = storage.Open(appserver::kDemoDatabase);
    const int heads = db->Query("SELECT COUNT(*) FROM BOMTA WHERE COMPANY=?", {appserver::kDemoCompany})[0][0]
                          .AsInteger();
    int shownHeads = -1, shownBodies = -1;
    // One opening in browse, until the window has shown its first packet;
    // then the program is closed (not timed).
    auto open = [&]() -> double {
      server.Forget();
      server.SetOpening(true);
      razorodesk::TStartResult r;
      TCustomForm* form = nullptr;
      const double t = Seconds([&] {
        r = host.OpenProgram("DIZO27C", Variant(), 2);
        razorodesk::TProgramHost* program = host.FindProgram("DIZO27C");
        if (program != nullptr && program->Controller() != nullptr)
          form = As<TCustomForm>(FindControl(program->Controller()->GetHandle()));
        // What the window queued while showing, its paint among them.
        Application->ProcessMessages();
      });
      server.SetOpening(false);
      if (r.Code != 0 || form == nullptr) {
        std::fprintf(stderr, "the program did not open (%d): %s\n", r.Code, r.Message.c_str());
        status = 1;
      } else {
        auto* main = As<TDataSet>(form->FindComponent("cdsMain"));
        if (main == nullptr)
          for (int i = 0; i < form->ComponentCount() && main == nullptr; ++i)
            if (TComponent* c = form->Components(i); c != nullptr) main = As<TDataSet>(c->FindComponent("cdsMain"));
        shownHeads = main != nullptr && main->Active() ? main->RecordCount() : -1;
        auto* body = main != nullptr ? As<TDataSet>(main->Owner()->FindComponent("cdsBody1")) : nullptr;
        shownBodies = body != nullptr && body->Active() ? body->RecordCount() : -1;
      }
      host.CloseProgram("DIZO27C");
      Application->ProcessMessages();
      host.ReapClosed();
      return t;
    };

    open();  // warm-up: the library loaded, caches, allocator, statements
    bool same = true;
    {
      TReplay warm(server.Requests(), server.Port());
      same = warm.Run() && same;
    }
    double best = 1e9, bestReplay = 1e9;
    size_t requests = 0;
    for (int round = 0; round < 15; ++round) {
      best = std::min(best, open());
      TReplay replay(server.Requests(), server.Port());
      requests = replay.Count();
      bestReplay = std::min(bestReplay, Seconds([&] { same = replay.Run() && same; }));
    }
    host.CloseAll();

    // The server's MAX_RECORD setting.
    const int packet = std::min(appserver::kMaxRecord, heads);
    if (shownHeads != packet || shownHeads <= 0) {
      std::fprintf(stderr, "correctness check failed: %d heads shown, the first packet has %d (%d in all)\n",
                   shownHeads, packet, heads);
      status = 1;
    }
    if (driver.Shown != 0) {
      std::fprintf(stderr, "correctness check failed: the program showed %d windows while opening\n",
                   driver.Shown);
      status = 1;
    }
    if (!same) {
      std::fprintf(stderr, "correctness check failed: the replay was answered otherwise than the program\n");
      status = 1;
    }
    const double ratio = best / bestReplay;
    std::printf("opening the change-order program to its first packet: %d heads, %d body lines, %zu requests\n",
                shownHeads, shownBodies, requests);
    std::printf("  program %.3f ms, replay of its requests %.3f ms\n", best * 1e3, bestReplay * 1e3);
    std::printf("  ratio %.2f (target at most 2): %s\n", ratio, ratio <= 2.0 ? "met" : "NOT met");
  }
  SetModalDriver(nullptr);
  std::error_code ec;
  fs::remove_all(root, ec);
  return status;
}
