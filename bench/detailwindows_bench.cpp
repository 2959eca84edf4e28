// The first display of the component-line window for the demo's largest
// configured bill: the window loads the bill's lines and their loss lines,
// every field rule running as it would for typed values, through the host's
// validator and counter over the application server in process. The anchor
// replays the very host and server calls that display made (recorded in the
// same run) straight against the host's services, without the window, the
// datasets or the rules. The ratio window / replay must stay at most 2.
// Rounds alternate (best of five); a display that loads no line or a replay
// that answers differently fails the run.
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/Seconds.h"
#include "forms/frmBase.h"
#include "module/Dizo27Details.h"
#include "module/dmDizo27.h"
#include "module/frmDIZO27HF.h"
#include "module/frmDizo27FF.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "standins/appserver/DemoData.h"
#include "standins/appserver/HostServices.h"
#include "standins/appserver/Storage.h"
#include "tests/module/DetailOwner.h"

using namespace vcl;
using namespace dizo;
using bench::Seconds;
using dizo::test::TfrmDetailOwner;
namespace fs = std::filesystem;

namespace {

// One call the host answered: the validator's check or query, or a counter
// function, and whether it found something (a row, an array of rows), which
// is all the replay compares.
enum class TCallKind { Check, Query, Counter };
struct TCall {
  TCallKind Kind = TCallKind::Check;
  std::string Name, Code;
  Variant Params;
  bool Found = false;
};

}  // namespace

int main() {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::string pattern = (fs::temp_directory_path() / "dizo-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path root = pattern;
  const fs::path data = root / "data";
  appserver::InitDemo(appserver::Storage(data), appserver::HashStrength::Minimal);
  setenv("DRIVES_ROOT", (root / "drives").c_str(), 1);
  setenv("REGISTRY_FILE", (root / "registry.reg").c_str(), 1);
  setenv("ZARADA_APPSERVER_DATA", data.c_str(), 1);
  std::string reg =
      "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Vad\\Zarada]\r\n\"ClientPath\"=\"C:"
      "\\\\Erp\\\\\"\r\n\r\n";
  for (const char* progId : {"RAVUN52T.Class1", "Helvorab.Class1"})
    reg += std::string("[HKEY_CLASSES_ROOT\\") + progId + "]\r\n\"InprocServer32\"=\"" + APPSERVER_MODULE +
           "\"\r\n\r\n";
  WriteFileAtomic((root / "registry.reg").string(), reg);
  ForceDirectories("C:\\Erp");
  WriteFileAtomic("C:\\Erp\\ZaradaC.ini",
                  "[Server Information]\r\nComputerName=127.0.0.1\r\nServerPort=211\r\n");
  Application->SetExeName("/opt/zarada/razorodesk");

  auto db = appserver::Storage(data).Open(appserver::kDemoDatabase);
  appserver::HostServices services(*db, {"admin", appserver::kDemoCompany, appserver::kDemoDatabase});
  auto host = std::make_shared<dizo::test::TFakeHostManager>();
  // The calls are recorded here, for the replay: the fake host keeps none.
  host->Validator->Recording = false;
  host->Counter->Recording = false;
  bool recording = false;
  std::vector<TCall> calls;
  host->Validator->Handlers["CheckValue"] = [&](std::vector<Variant>& args) {
    auto row = services.CheckValue(VarToStr(args[0]), VarToStr(args[1]), args[3]);
    if (row) args[4] = *row;
    if (recording)
      calls.push_back(
          {TCallKind::Check, VarToStr(args[0]), VarToStr(args[1]), args[3], row && !row->IsEmpty()});
    return Variant(row.has_value());
  };
  host->Validator->Handlers["QueryData"] = [&](std::vector<Variant>& args) {
    Variant rows = services.QueryData(VarToStr(args[0]), VarToStr(args[1]), args[3]);
    if (args.size() > 4) args[4] = rows;
    if (recording)
      calls.push_back({TCallKind::Query, VarToStr(args[0]), VarToStr(args[1]), args[3], rows.IsArray()});
    return Variant(rows.IsArray());
  };
  host->Counter->Handlers["GETCOUNTER"] = [&](std::vector<Variant>& args) {
    Variant answer = services.GetCounter(VarToStr(args[0]), args[1]);
    if (recording) calls.push_back({TCallKind::Counter, VarToStr(args[0]), "", args[1], answer.IsArray()});
    return answer;
  };
  host->Counter->Handlers["GetSysInfo"] = [&](std::vector<Variant>&) { return services.GetSysInfo(); };

  auto* owner = static_cast<TfrmDetailOwner*>(CreateForm(TfrmDetailOwner::StaticClass(), nullptr));
  TBrokers* b = owner->Broker;
  dizo::test::LogInAsTheDemosAdministrator(b, host);
  TdmDizo27* dm = owner->Dm();
  dm->Broker = b;
  if (!b->LoadSysInfo() || !dm->ConnectServer()) {
    std::fprintf(stderr, "the data module did not connect\n");
    return 1;
  }
  owner->CreateDetails();
  auto* foot = static_cast<TfrmDizo27FF*>(owner->FootWindow);
  if (foot == nullptr || owner->HandWindow == nullptr) return 1;

  // The largest configured bill no unconfirmed change order holds.
  auto rows = db->Query(
      "SELECT MC001, (SELECT COUNT(*) FROM BOMMD WHERE MD001=MC001) AS N FROM BOMMC JOIN INVMB ON "
      "MB001=MC001 "
      "WHERE MB025='C' AND MC001 NOT IN (SELECT B.TB104 FROM BOMTB B JOIN BOMTA A ON A.TA001=B.TB001 AND "
      "A.TA002=B.TB002 WHERE A.TA007='N') ORDER BY N DESC, MC001 LIMIT 1",
      {});
  if (rows.empty()) return 1;
  const AnsiString item = VarToStr(rows[0][0]);
  const int billLines = rows[0][1].AsInteger();

  TScriptedModalDriver driver;
  driver.DefaultResult = mrOk;
  int shownLines = 0, shownLosses = 0;
  // One first display: the document edited, the body line turned to the item
  // (its old lines go), then only the window's display is timed.
  auto display = [&]() -> double {
    dm->FetchAllRecords(dm->cdsMain);
    dm->cdsMain->Locate("TA001;TA002", VarArrayOf({"EC01", "20240116001"}), {});
    owner->SetEditState(1);
    dm->cdsMain->Edit();
    dm->cdsBody1->Locate("TB003", "0001", {});
    dm->cdsBody1->Edit();
    dm->cdsBody1->FieldByName("TB104")->SetText(item);
    dm->cdsBody1->Post();
    driver.Answer([&](TCustomForm& form) {
      shownLines = dm->cdsFoot->RecordCount();
      dm->cdsHand->SetFiltered(false);
      shownLosses = dm->cdsHand->RecordCount();
      owner->SetEditState(0);
      form.SetModalResult(mrOk);
    });
    calls.clear();
    recording = true;
    const double t = Seconds([&] { foot->ShowModal(); });
    recording = false;
    dm->cdsMain->Cancel();
    dm->cdsMain->CancelUpdates();
    return t;
  };
  // The same calls straight to the host's services.
  bool same = true;
  auto replay = [&](const std::vector<TCall>& recorded) -> double {
    return Seconds([&] {
      for (const TCall& c : recorded) {
        switch (c.Kind) {
          case TCallKind::Check: {
            auto row = services.CheckValue(c.Name, c.Code, c.Params);
            same = same && (row && !row->IsEmpty()) == c.Found;
            break;
          }
          case TCallKind::Query:
            same = same && services.QueryData(c.Name, c.Code, c.Params).IsArray() == c.Found;
            break;
          case TCallKind::Counter:
            same = same && services.GetCounter(c.Name, c.Params).IsArray() == c.Found;
            break;
        }
      }
    });
  };

  display();  // warm-up: caches, allocator, the server's statements
  double best = 1e9, bestReplay = 1e9;
  size_t callCount = 0;
  // ROUNDS sets another number of rounds (a profiler run takes many or one).
  const int rounds = getenv("ROUNDS") != nullptr ? std::max(1, atoi(getenv("ROUNDS"))) : 5;
  for (int round = 0; round < rounds; ++round) {
    best = std::min(best, display());
    const std::vector<TCall> recorded = calls;
    callCount = recorded.size();
    bestReplay = std::min(bestReplay, replay(recorded));
  }
  owner->Free();
  std::error_code ec;
  fs::remove_all(root, ec);

  bool failed = false;
  if (shownLines != billLines || shownLines == 0) {
    std::fprintf(stderr, "correctness check failed: %d lines shown, the bill has %d\n", shownLines,
                 billLines);
    failed = true;
  }
  if (!same) {
    std::fprintf(stderr, "correctness check failed: the replay answered differently\n");
    failed = true;
  }
  const double ratio = best / bestReplay;
  std::printf("first display of the component lines of %s: %d lines, %d loss lines, %zu host calls\n",
              item.c_str(), shownLines, shownLosses, callCount);
  std::printf("  window %.3f ms, replay of its host and server calls %.3f ms\n", best * 1e3,
              bestReplay * 1e3);
  std::printf("  ratio %.2f (target at most 2): %s\n", ratio, ratio <= 2.0 ? "met" : "NOT met");
  return failed ? 1 : 0;
}
