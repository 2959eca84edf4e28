// The maker's look-up controls: the hand-shake with the form (parameters in,
// picked row out), the provider request over a connection, fast input, the
// look-up window with its over-limit line, and malformed answers.
#include <gtest/gtest.h>

#include "platform/automation/Automation.h"
#include "platform/db/ClientDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/MzLookup.h"

namespace vcl {
namespace {

// A look-up server's provider: rows whose code starts with the search text.
class FakeLookupServer : public TAutoObject {
 public:
  FakeLookupServer() { Publish({AutoMethod("AS_DataRequest", &FakeLookupServer::DataRequest)}); }
  Variant DataRequest(const AnsiString& provider, const Variant& request) {
    providers.push_back(provider);
    requests.push_back(request);
    if (!VarIsEmpty(answer)) return answer;
    AnsiString text = VarToStr(VarArrayGet(request, {1}));
    std::vector<Variant> rows;
    for (auto [code, name] : {std::pair{"A1", "Alpha"}, {"B1", "Beta one"}, {"B2", "Beta two"}})
      if (AnsiString(code).rfind(text, 0) == 0) rows.push_back(VarArrayOf({code, name}));
    return VarArrayOf({VarArrayOf({"Code", "Name"}), VarArrayOf(rows), limited});
  }
  std::vector<AnsiString> providers;
  std::vector<Variant> requests;
  Variant answer;
  bool limited = false;
};

// Answers the look-up window: records it and picks a row (or cancels).
struct WindowDriver : TModalDriver {
  int shown = 0;
  int pick = 0;  // data row; -1 cancels
  std::vector<std::vector<std::string>> cells;
  bool limitShown = false;
  std::string limitText, caption;
  void Run(TCustomForm& form) override {
    ++shown;
    auto& w = dynamic_cast<TMzLookupForm&>(form);
    caption = w.Caption();
    cells.clear();
    for (int r = 0; r < w.Grid->RowCount(); ++r) {
      cells.emplace_back();
      for (int c = 0; c < w.Grid->ColCount(); ++c) cells.back().push_back(w.Grid->Cells(c, r));
    }
    limitShown = w.LimitLabel->Visible();
    limitText = w.LimitLabel->Caption();
    if (pick < 0) {
      w.CancelButton->Click();
    } else {
      w.Grid->SetRow(pick + 1);
      w.OkButton->Click();
    }
  }
};

Variant OpenParams(const AnsiString& table) {
  std::vector<Variant> v{table, "01", VarArrayOf({41, "DS"}), 1, "", "DEMO", 3, "", "", "", "N", "", "", "9"};
  return VarArrayOf(v);
}

struct Head {
  TForm* form = CreateForm<TForm>(nullptr);
  TClientDataSet* ds = new TClientDataSet(form);
  TDataSource* src = new TDataSource(form);
  TLocalConnection* conn = new TLocalConnection(form);
  TMzBtnDBCombo* combo = new TMzBtnDBCombo(form);
  std::shared_ptr<FakeLookupServer> server = std::make_shared<FakeLookupServer>();
  WindowDriver driver;
  TModalDriver* previous = SetModalDriver(&driver);
  bool fastInput = false;
  Variant openParams = OpenParams("CMSMQ");
  std::vector<Variant> returned;

  Head() {
    ds->FieldDefs().Add("TA001", ftString, 4);
    ds->FieldDefs().Add("TA001C", ftString, 20);
    ds->CreateDataSet();
    ds->Append();
    src->SetDataSet(ds);
    conn->SetServerObject(OleObject(server));
    combo->SetName("edTA001");
    combo->SetParent(form);
    combo->SetDataSource(src);
    combo->SetDataField("TA001");
    combo->SetRemoteServer(conn);
    combo->LookupProvider = "pvdF2Win";
    combo->OverLimitText = "too many rows";
    combo->SetButtonHint("type look-up");
    combo->OnGetBaseClassParam = TMzGetParamEvent::Function([this](TObject*, TInteraParam& p) {
      p.SetFF2OpenParam(openParams);
      p.FastInputEnabled = fastInput;
      p.Caption = "types";
      p.ConvertFromDB = TInteraConvertEvent::Function([](Variant& v) { v = "<" + VarToStr(v) + ">"; });
    });
    // The form's write-back: each value of the picked row into its field.
    combo->OnSetReturn = TMzSetReturnEvent::Function([this](TObject*, const Variant& result) {
      returned.push_back(result);
      Variant row = VarArrayGet(result, {0});
      ds->FieldByName("TA001")->SetAsString(VarToStr(VarArrayGet(row, {0})));
      ds->FieldByName("TA001C")->SetAsString(VarToStr(VarArrayGet(row, {1})));
    });
    form->Show();
    combo->SetFocus();
  }
  ~Head() {
    SetModalDriver(previous);
    form->Free();
  }
};

TEST(MzLookup, ButtonRunsTheHandshakeAndWritesThePickedRow) {
  Head h;
  h.driver.pick = 2;
  EXPECT_EQ(h.combo->ButtonHint(), "type look-up");
  h.combo->Button()->Click();
  ASSERT_EQ(h.driver.shown, 1);
  EXPECT_EQ(h.driver.caption, "types");
  // Title row of captions, then the values through the data conversion.
  ASSERT_EQ(h.driver.cells.size(), 4u);
  EXPECT_EQ(h.driver.cells[0], (std::vector<std::string>{"Code", "Name"}));
  EXPECT_EQ(h.driver.cells[3], (std::vector<std::string>{"<B2>", "<Beta two>"}));
  EXPECT_FALSE(h.driver.limitShown);
  // The provider got the opening parameters, the search text and the limit.
  ASSERT_EQ(h.server->providers, std::vector<AnsiString>{"pvdF2Win"});
  Variant req = h.server->requests[0];
  EXPECT_EQ(VarToStr(VarArrayGet(VarArrayGet(req, {0}), {0})), "CMSMQ");
  EXPECT_EQ(VarToStr(VarArrayGet(req, {1})), "");
  // The unconverted row went back to the form.
  ASSERT_EQ(h.returned.size(), 1u);
  EXPECT_EQ(h.ds->FieldByName("TA001")->AsString(), "B2");
  EXPECT_EQ(h.ds->FieldByName("TA001C")->AsString(), "Beta two");
  EXPECT_EQ(h.combo->Text(), "B2");
}

TEST(MzLookup, FastInputTakesTheOnlyMatchAndOtherwiseOpensTheWindow) {
  Head h;
  h.fastInput = true;
  SendText(h.form, "A1");
  SendKey(h.form, VK_RETURN);
  EXPECT_EQ(h.driver.shown, 0) << "one exact match needs no window";
  EXPECT_EQ(h.ds->FieldByName("TA001C")->AsString(), "Alpha");
  // Two matches: the window lists them; cancelling returns nothing.
  h.combo->SelectAll();
  SendText(h.form, "B");
  h.driver.pick = -1;
  SendKey(h.form, VK_RETURN);
  EXPECT_EQ(h.driver.shown, 1);
  EXPECT_EQ(h.driver.cells.size(), 3u);
  EXPECT_EQ(h.returned.size(), 1u);
  // Without fast input even one match is shown for confirmation.
  h.fastInput = false;
  h.driver.pick = 0;
  EXPECT_TRUE(h.combo->Lookup("A1"));
  EXPECT_EQ(h.driver.shown, 2);
}

TEST(MzLookup, OverLimitTextShowsWhenTheProviderCutTheRows) {
  Head h;
  h.server->limited = true;
  h.combo->Lookup("");
  EXPECT_TRUE(h.driver.limitShown);
  EXPECT_EQ(h.driver.limitText, "too many rows");
}

TEST(MzLookup, NothingOpensWithoutOpeningParametersOrRows) {
  Head h;
  h.openParams = Variant();  // the form's F2 code opened nothing (read-only column)
  EXPECT_FALSE(h.combo->Lookup(""));
  EXPECT_TRUE(h.server->requests.empty());
  h.openParams = OpenParams("CMSMQ");
  EXPECT_FALSE(h.combo->Lookup("Z")) << "no matching row";
  EXPECT_EQ(h.driver.shown, 0);
  EXPECT_TRUE(h.returned.empty());
  // A custom dialog takes the button instead of the look-up.
  int custom = 0;
  h.combo->OnCustomDlg = TNotifyEvent::Function([&](TObject*) { ++custom; });
  h.combo->Button()->Click();
  EXPECT_EQ(custom, 1);
  EXPECT_TRUE(h.server->requests.size() == 1u);
}

TEST(MzLookup, BadParametersAndAnswersRaiseNamedErrors) {
  TInteraParam p;
  EXPECT_THROW(p.SetFF2OpenParam(VarArrayOf({"CMSMQ", "01"})), EVariantError);
  EXPECT_THROW(p.SetFF2OpenParam(Variant("CMSMQ")), EVariantError);
  p.SetFF2OpenParam(OpenParams("INVMB"));
  EXPECT_EQ(p.LookupName(), "INVMB");
  EXPECT_EQ(p.BaseLimited(), "N");
  EXPECT_TRUE(VarIsEmpty(p.OpenParam(14)));

  Head h;
  const Variant bad[] = {
      Variant("rows"),
      VarArrayOf({VarArrayOf({"Code"})}),
      VarArrayOf({"Code", VarArrayOf({})}),
      VarArrayOf({VarArrayOf({"Code"}), VarArrayOf({"A1"})}),
      VarArrayOf({VarArrayOf({"Code"}), VarArrayOf({VarArrayOf({"A1"})}), "maybe"}),
  };
  for (const Variant& answer : bad) {
    h.server->answer = answer;
    try {
      h.combo->Lookup("");
      ADD_FAILURE() << "a malformed answer was taken";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(e.Message.find("pvdF2Win"), AnsiString::npos) << e.Message;
    }
  }
  EXPECT_TRUE(h.returned.empty());
  h.combo->SetRemoteServer(nullptr);
  EXPECT_THROW(h.combo->Lookup(""), EDatabaseError);
}

}  // namespace
}  // namespace vcl
