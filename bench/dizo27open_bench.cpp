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
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/HostWorkplace.h"
#include "bench/RecordedRequests.h"
#include "bench/Seconds.h"
#include "platform/db/DataSet.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "standins/appserver/DemoData.h"
#include "standins/appserver/RemoteDataModule.h"
#include "standins/razorodesk/HostApplication.h"

using namespace vcl;
using bench::Seconds;
using bench::TRecordingServer;
using bench::TReplay;

namespace {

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
  bench::THostWorkplace place("dizo-openbench");
  if (!place.Ok()) return 1;
  TRecordingServer server(place.Storage());
  if (server.Port() == 0) return 1;
  place.WriteClientIni(server.Port());
  TCountingDriver driver;
  SetModalDriver(&driver);
  int status = 0;
  {
    razorodesk::THostApplication host(place.Settings(server.Port()));
    if (!bench::LogInAsTheAdministrator(host)) return 1;
    auto db = place.Storage().Open(appserver::kDemoDatabase);
    const int heads = db->Query("SELECT COUNT(*) FROM BOMTA WHERE COMPANY=?", {appserver::kDemoCompany})[0][0]
                          .AsInteger();
    int shownHeads = -1, shownBodies = -1;
    // One opening in browse, until the window has shown its first packet;
    // then the program is closed (not timed).
    auto open = [&]() -> double {
      server.Forget();
      server.SetTimed(true);
      razorodesk::TStartResult r;
      TCustomForm* form = nullptr;
      const double t = Seconds([&] {
        r = host.OpenProgram("DIZO27C", Variant(), 2);
        form = bench::ProgramForm(host, "DIZO27C");
        // What the window queued while showing, its paint among them.
        Application->ProcessMessages();
      });
      server.SetTimed(false);
      if (r.Code != 0 || form == nullptr) {
        std::fprintf(stderr, "the program did not open (%d): %s\n", r.Code, r.Message.c_str());
        status = 1;
      } else {
        auto* main = As<TDataSet>(bench::FindInWindow(form, "cdsMain"));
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
  return status;
}
