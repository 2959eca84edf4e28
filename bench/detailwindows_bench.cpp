// The first display of the component-line window for the demo's largest
// configured bill, in the host: razorodesk's own objects load the built
// DIZO27C.so, the change order is edited, its first body line turned to the
// item, and the body grid's corner button opens the window, which loads the
// bill's lines and their loss lines (every field rule running as for typed
// values, each check and look-up a call of the host's services over the
// host's session) and paints. The server records every request it is sent
// from the click until the window has painted. The anchor is a bare client
// replaying those very requests, frame by frame on sockets of its own, in
// the same run: the same server work, rows, columns and bytes, without the
// host, the program, its datasets, its rules or its windows. The ratio
// window / replay must stay at most 2. Rounds alternate (best of fifteen,
// after one warm-up of each; ROUNDS sets another number); a display that
// loads another number of lines or loss lines than the bill's, a message
// while the window loads, or a replay answered otherwise than the program
// was, fails the run.
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/HostWorkplace.h"
#include "bench/RecordedRequests.h"
#include "bench/Seconds.h"
#include "platform/db/DataSet.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "standins/appserver/DemoData.h"
#include "standins/razorodesk/HostApplication.h"

using namespace vcl;
using bench::TRecordingServer;
using bench::TReplay;

namespace {

constexpr const char* kProgram = "DIZO27C";

// Answers the windows the program shows: the component-line window ends the
// timed display (after its paint) and is closed; the question on closing the
// edited change order is answered No (nothing is saved); any other window
// is counted as a message.
class TDisplayDriver : public TModalDriver {
 public:
  void Run(TCustomForm& form) override {
    if (form.ClassName() == "TfrmDizo27FF") {
      if (Timing) {
        // What the window queued while showing, its paint among them.
        Application->ProcessMessages();
        Shown = Now();
        Timing = false;
        OnShown();
      }
      form.SetModalResult(mrOk);
      return;
    }
    if (Timing) ++Messages;
    form.SetModalResult(mrNo);
  }
  static double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
  }
  bool Timing = false;
  double Shown = 0;
  int Messages = 0;
  std::function<void()> OnShown;
};

}  // namespace

int main() {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  bench::THostWorkplace place("dizo-detailbench");
  if (!place.Ok()) return 1;
  TRecordingServer server(place.Storage());
  if (server.Port() == 0) return 1;
  place.WriteClientIni(server.Port());

  auto db = place.Storage().Open(appserver::kDemoDatabase);
  // The largest configured bill no unconfirmed change order holds, and an
  // unconfirmed change order whose first body line is turned to it.
  auto rows = db->Query(
      "SELECT MC001, (SELECT COUNT(*) FROM BOMMD WHERE MD001=MC001) AS N FROM BOMMC JOIN INVMB ON "
      "MB001=MC001 "
      "WHERE MB025='C' AND MC001 NOT IN (SELECT B.TB104 FROM BOMTB B JOIN BOMTA A ON A.TA001=B.TB001 AND "
      "A.TA002=B.TB002 WHERE A.TA007='N') ORDER BY N DESC, MC001 LIMIT 1",
      {});
  auto documents = db->Query(
      "SELECT TA001, TA002 FROM BOMTA WHERE TA007='N' AND EXISTS (SELECT 1 FROM BOMTB WHERE TB001=TA001 AND "
      "TB002=TA002 AND TB003='0001') ORDER BY TA001, TA002 LIMIT 1",
      {});
  if (rows.empty() || documents.empty()) return 1;
  const AnsiString item = VarToStr(rows[0][0]);
  const int billLines = rows[0][1].AsInteger();
  const int billLosses =
      db->Query("SELECT COUNT(*) FROM (SELECT DISTINCT MQ002, MQ003, MQ004, MQ005, MQ006 FROM BOMMQ WHERE MQ001=? "
                "AND MQ002 IN (SELECT MD002 FROM BOMMD WHERE MD001=?))",
                {item, item})[0][0]
          .AsInteger();
  const Variant document = VarArrayOf({documents[0][0], documents[0][1]});

  TDisplayDriver driver;
  SetModalDriver(&driver);
  int status = 0;
  {
    razorodesk::THostApplication host(place.Settings(server.Port()));
    if (!bench::LogInAsTheAdministrator(host)) return 1;
    int shownLines = -1, shownLosses = -1;
    // One first display: the program opened in browse, the change order
    // edited and its first body line turned to the item (not timed); then
    // the corner button's click until the component-line window has
    // painted. The program is closed without saving (not timed).
    auto display = [&]() -> double {
      shownLines = shownLosses = -1;
      const razorodesk::TStartResult r = host.OpenProgram(kProgram, Variant(), 2);
      TCustomForm* form = bench::ProgramForm(host, kProgram);
      auto* main = As<TDataSet>(bench::FindInWindow(form, "cdsMain"));
      auto* body = As<TDataSet>(bench::FindInWindow(form, "cdsBody1"));
      auto* foot = As<TDataSet>(bench::FindInWindow(form, "cdsFoot"));
      auto* hand = As<TDataSet>(bench::FindInWindow(form, "cdsHand"));
      auto* edit = As<TControl>(bench::FindInWindow(form, "btnEdit"));
      auto* corner = As<TControl>(bench::FindInWindow(form, "btnFoot"));
      if (r.Code != 0 || main == nullptr || body == nullptr || foot == nullptr || hand == nullptr ||
          edit == nullptr || corner == nullptr) {
        std::fprintf(stderr, "the program did not open (%d): %s\n", r.Code, r.Message.c_str());
        status = 1;
        return 0;
      }
      double started = 0;
      try {
        if (!main->Locate("TA001;TA002", document, {})) throw Exception("the change order is not listed");
        edit->Click();
        if (!body->Locate("TB003", "0001", {})) throw Exception("the body line is not listed");
        body->Edit();
        body->FieldByName("TB104")->SetText(item);
        // What the opening and the edit queued (the windows' own first
        // paints among them) is done before the click, as between a
        // person's keystrokes.
        Application->ProcessMessages();
        driver.Messages = 0;
        driver.OnShown = [&] {
          server.SetTimed(false);
          shownLines = foot->RecordCount();
          hand->SetFiltered(false);
          shownLosses = hand->RecordCount();
        };
        server.Forget();
        server.SetTimed(true);
        driver.Timing = true;
        started = TDisplayDriver::Now();
        corner->Click();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "the display failed: %s\n", e.what());
        status = 1;
      }
      server.SetTimed(false);
      const bool shown = !driver.Timing;
      driver.Timing = false;
      host.CloseProgram(kProgram);
      Application->ProcessMessages();
      host.ReapClosed();
      return shown ? driver.Shown - started : 0;
    };

    display();  // warm-up: the library loaded, caches, allocator, statements
    bool same = true;
    {
      TReplay warm(server.Requests(), server.Port());
      same = warm.Run() && same;
    }
    const int rounds = getenv("ROUNDS") != nullptr ? std::max(1, atoi(getenv("ROUNDS"))) : 15;
    double best = 1e9, bestReplay = 1e9;
    size_t requests = 0;
    int messages = 0;
    for (int round = 0; round < rounds && status == 0; ++round) {
      const double t = display();
      messages += driver.Messages;
      if (t > 0) best = std::min(best, t);
      TReplay replay(server.Requests(), server.Port());
      requests = replay.Count();
      bestReplay = std::min(bestReplay, bench::Seconds([&] { same = replay.Run() && same; }));
    }
    host.CloseAll();

    if (shownLines != billLines || shownLines <= 0 || shownLosses != billLosses) {
      std::fprintf(stderr, "correctness check failed: %d lines and %d loss lines shown, the bill has %d and %d\n",
                   shownLines, shownLosses, billLines, billLosses);
      status = 1;
    }
    if (messages != 0) {
      std::fprintf(stderr, "correctness check failed: %d messages while the window loaded\n", messages);
      status = 1;
    }
    if (!same) {
      std::fprintf(stderr, "correctness check failed: the replay was answered otherwise than the program\n");
      status = 1;
    }
    const double ratio = best / bestReplay;
    std::printf("first display of the component lines of %s: %d lines, %d loss lines, %zu requests\n",
                item.c_str(), shownLines, shownLosses, requests);
    std::printf("  window %.3f ms, replay of its requests %.3f ms\n", best * 1e3, bestReplay * 1e3);
    std::printf("  ratio %.2f (target at most 2): %s\n", ratio, ratio <= 2.0 ? "met" : "NOT met");
  }
  SetModalDriver(nullptr);
  return status;
}
