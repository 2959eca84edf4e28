// The options dialog: the example formats, the number settings' text, the
// reading of the settings (blank, partial, bad and failing answers), which
// settings OK writes and under which scope, the read-back through the
// dialog, the window and its data module from the in-process server, a
// failing write, the windows' entry point and its look.
#include <gtest/gtest.h>

#include <filesystem>

#include "datamodules/dmBase.h"
#include "dialogs/DialogRegistration.h"
#include "dialogs/frmOptions.h"
#include "kernel/knlLog.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FileUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/dialogs/DialogsFixture.h"

namespace dizo::test {
namespace {

using namespace vcl;

// Stands in a write where the program's name would be and marks a setting kept for all programs.
// Settings of one program are written under "DIZO27" instead.
const AnsiString kStars(20, '*');

TEST(OptionsExamples, FormatsAndTheirTexts) {
  const struct {
    bool money, thousand, autoZero;
    int decimals;
    const char *format, *text;
  } cases[] = {
      {true, true, true, 2, "#,##0.00", "9,999,999.90"},
      {true, false, false, 2, "###0.##", "9999999.9"},
      {true, true, false, 3, "#,##0.###", "9,999,999.9"},
      {true, false, true, 4, "###0.0000", "9999999.9000"},
      {false, true, true, 0, "#,##0.000", "9,999,999.900"},
      {false, false, false, 0, "###0.###", "9999999.9"},
      {false, true, false, 0, "#,##0.###", "9,999,999.9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    // The quantity format takes no decimals and has three places in each of its rows here, so the
    // 0 in those rows is ignored. For money, 4 decimals with auto-zero and no thousand sign give
    // "###0.0000".
    const AnsiString format = c.money ? MoneyExampleFormat(c.thousand, c.autoZero, c.decimals)
                                      : QuantityExampleFormat(c.thousand, c.autoZero);
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(ExampleText(format), c.text);
  }
  EXPECT_EQ(BoolToText(true), "True");
  EXPECT_EQ(BoolToText(false), "False");
}

// The arguments run quantity zero, quantity thousand, money zero, money thousand, in the order of
// the elements. NumberBoxes lists thousand before zero, so the two orders must not be mixed up.
TEST(OptionsExamples, TheNumberSettingsTextIsOneLine) {
  EXPECT_EQ(
      NumberFieldsSettingXml(true, false, false, true),
      "<NumberFieldsSetting Enabled=\"True\">  <QuantityFieldAutoZero>True</QuantityFieldAutoZero>  "
      "<QuantityFieldThousand>False</QuantityFieldThousand>  <MoneyFieldAutoZero>False</MoneyFieldAutoZero>  "
      "<MoneyFieldThousand>True</MoneyFieldThousand></NumberFieldsSetting>");
}

// Shows the options dialog of the world's window; the answer changes the
// boxes and clicks a button. Values get what the window is handed.
bool ShowOptions(TDialogsWorld& w, std::function<void(TfrmOptions&)> change, const char* button,
                 TOptionValues& values) {
  // The answer runs later, inside RunOptionsDialog, so it captures copies of the change and the
  // button name. The change may be null, which means that the button is clicked with nothing
  // altered.
  w.Driver().Answer([=](TCustomForm& form) {
    auto& f = static_cast<TfrmOptions&>(form);
    if (change) change(f);
    static_cast<TButton*>(f.FindComponent(button))->Click();
  });
  // Registered on each call because a test may have emptied the registration before. Without a
  // registered dialog RunOptionsDialog returns false and shows no window.
  RegisterDocumentDialogs();
  return RunOptionsDialog(w.window.get(), values);
}

// The SetUserDefine calls the counter received.
std::vector<std::vector<AnsiString>> Writes(TDialogsWorld& w) {
  std::vector<std::vector<AnsiString>> out;
  for (const auto& call : w.world.env.host->Counter->Calls) {
    // The counter's call list holds reads and writes alike. The first argument names the
    // operation, so the settings read when the dialog opens are skipped here.
    if (!SameText(call.Name, "GetCounter") || VarToStr(call.Args[0]) != "SetUserDefine") continue;
    std::vector<AnsiString> args;
    const Variant& p = call.Args[1];
    // The parameters arrive as a variant array and are walked by its own bounds, not from an
    // assumed 0. The last three are the scope, the section and key, and the value.
    for (int i = p.LowBound(1); i <= p.HighBound(1); ++i) args.push_back(VarToStr(p.GetElement({i})));
    out.push_back(args);
  }
  return out;
}

std::vector<bool> NumberBoxes(const TfrmOptions& f) {
  // The tests compare by position: number thousand, number zero, money thousand, money zero. A
  // change of order here has to be made in the expected lists too.
  return {f.chkNumberThousand->Checked(), f.chkNumberAutoZero->Checked(), f.chkMoneyThousand->Checked(),
          f.chkMoneyAutoZero->Checked()};
}

class OptionsTest : public ::testing::Test {
 protected:
  TfrmOptions* NewDialog() { return w.NewDialog<TfrmOptions>(); }
  // The number settings answered by a test; other sections by the server.
  void AnswerNumberSettings(std::function<Variant()> answer) {
    // Replaces the server's answer for reading settings. The section is the last parameter, so one
    // handler can answer the number settings and pass other sections on to the server, which the
    // dialog needs while it loads.
    w.world.env.counter["GetUserDefine"] = [this, answer](const Variant& params) {
      if (VarToStr(params.GetElement({params.HighBound(1)})) == "NumberFieldsSetting") return answer();
      return w.world.env.services->GetCounter("GetUserDefine", params);
    };
  }
  TDialogsWorld w;
};

TEST_F(OptionsTest, CreationShowsTheFirstPageAndTheQuantityPanel) {
  TfrmOptions* dialog = NewDialog();
  EXPECT_EQ(dialog->Caption(), "选项");
  EXPECT_EQ(dialog->pgMain->ActivePage(), dialog->tsGeneral);
  EXPECT_EQ(dialog->lstType->ItemIndex(), 0);
  // Neither panel is visible after creation. ShowCurrentValues is what reveals the one for the
  // selected type, so a caller has to run it after LoadSettings.
  EXPECT_FALSE(dialog->pnlNumber->Visible());
  EXPECT_FALSE(dialog->pnlMoney->Visible());
  // The design states.
  EXPECT_TRUE(dialog->chkKeepOnAdd->Checked());
  EXPECT_TRUE(dialog->chkFocusPageOne->Checked());
  EXPECT_FALSE(dialog->chkColorManage->Checked());
  EXPECT_TRUE(dialog->chkFastInput->Checked());
  dialog->LoadSettings();
  dialog->ShowCurrentValues();
  EXPECT_TRUE(dialog->pnlNumber->Visible());
  EXPECT_FALSE(dialog->pnlMoney->Visible());
  // The demo's home currency keeps four decimals of amounts.
  EXPECT_EQ(dialog->MoneyDecimals(), 4);
  EXPECT_EQ(dialog->lblNumberExample->Caption(), "9,999,999.900");
  // The amount has four decimals from the currency and auto-zero on, so 9999999.9 is padded to
  // "9,999,999.9000". The quantity above it has three places whatever the currency.
  EXPECT_EQ(dialog->lblMoneyExample->Caption(), "9,999,999.9000");
  // Clicking a box refreshes its panel's example; choosing money shows its panel.
  dialog->chkMoneyAutoZero->SetChecked(false);
  // Setting Checked from code raises the box's click, so the example is renewed without calling a
  // handler. With zeros and thousand sign both off, the amount shrinks to "9999999.9".
  dialog->chkMoneyThousand->SetChecked(false);
  EXPECT_EQ(dialog->lblMoneyExample->Caption(), "9999999.9");
  dialog->chkNumberThousand->SetChecked(false);
  EXPECT_EQ(dialog->lblNumberExample->Caption(), "9999999.900");
  dialog->lstType->SetItemIndex(1);
  // Choosing a list item from code raises no click, unlike the check boxes, so the handler is
  // called by hand to switch the panels.
  dialog->lstType->OnClick(dialog->lstType);
  EXPECT_FALSE(dialog->pnlNumber->Visible());
  EXPECT_TRUE(dialog->pnlMoney->Visible());
  dialog->Free();
  // Without a document window: two decimals, and no caption conversion.
  auto* alone = static_cast<TfrmOptions*>(CreateForm(TfrmOptions::StaticClass(), nullptr));
  EXPECT_EQ(alone->MoneyDecimals(), 2);
  // LoadSettings is not called here, so the boxes keep their design states. Money has both options
  // on, which with two decimals gives "9,999,999.90".
  alone->ShowCurrentValues();
  EXPECT_EQ(alone->lblMoneyExample->Caption(), "9,999,999.90");
  alone->Free();
}

TEST_F(OptionsTest, NumberSettingsAnswers) {
  const struct {
    const char* what;
    std::function<Variant()> answer;
    std::vector<bool> boxes;  // number thousand, number zero, money thousand, money zero
  } cases[] = {
      {"blank", [] { return Variant(AnsiString("")); }, {true, true, true, true}},
      {"empty", [] { return Variant(); }, {true, true, true, true}},
      {"all off",
       [] { return Variant(NumberFieldsSettingXml(false, false, false, false)); },
       {false, false, false, false}},
      {"lower case true and no MoneyFieldThousand",
       [] {
         // "true" is accepted in lower case, "No" counts as off, and the missing money thousand
         // element falls back to its default, on. In box order that is false, true, true, false.
         return Variant(
             AnsiString("<N><QuantityFieldAutoZero>true</QuantityFieldAutoZero>"
                        "<QuantityFieldThousand>False</QuantityFieldThousand>"
                        "<MoneyFieldAutoZero>No</MoneyFieldAutoZero></N>"));
       },
       {false, true, true, false}},
      {"not XML", [] { return Variant(AnsiString("<N><Quantity")); }, {true, true, true, true}},
      {"a failing call",
       []() -> Variant { throw EOleException("the counter failed"); },
       {true, true, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The answer has to be in place before LoadSettings asks for it. A new dialog for each case
    // keeps the boxes of the previous one from passing for a default.
    AnswerNumberSettings(c.answer);
    TfrmOptions* dialog = NewDialog();
    dialog->LoadSettings();
    EXPECT_EQ(NumberBoxes(*dialog), c.boxes);
    dialog->Free();
  }
}

TEST(OptionsSaving, OKWritesOnlyWhatChangedUnderItsScope) {
  // The four number settings are stored as one text, so switching off money auto-zero alone writes
  // the other three with it, still on.
  const AnsiString moneyZeroOff = NumberFieldsSettingXml(true, true, false, true);
  const struct {
    const char* what;
    std::function<void(TfrmOptions&)> change;
    std::vector<std::vector<AnsiString>> writes;
  } cases[] = {
      {"no change", nullptr, {}},
      {"changed and changed back",
       [](TfrmOptions& f) {
         // OK compares the final state with the loaded one and does not record clicks, so a box
         // switched off and on again must cause no write.
         f.chkKeepOnAdd->SetChecked(false);
         f.chkKeepOnAdd->SetChecked(true);
       },
       {}},
      {"colour management",
       [](TfrmOptions& f) { f.chkColorManage->SetChecked(true); },
       {{"01", "admin", "DIZO27", "InputSettings003/IsColorManage", "True"}}},
      {"money auto-zero",
       [](TfrmOptions& f) { f.chkMoneyAutoZero->SetChecked(false); },
       {{"01", "admin", kStars, ".", moneyZeroOff}}},
      {"everything, in order",
       [](TfrmOptions& f) {
         // The boxes are changed in a different order from the writes expected below, which shows
         // that the dialog decides the order. Money auto-zero is not among them, so its value in
         // the written text stays true.
         for (TCheckBox* box : {f.chkFastInput, f.chkColorManage, f.chkFocusPageOne, f.chkKeepOnAdd,
                                f.chkNumberThousand, f.chkNumberAutoZero, f.chkMoneyThousand})
           box->SetChecked(!box->Checked());
       },
       {{"01", "admin", kStars, "InputSettings002/IsKeepOnAdd", "False"},
        {"01", "admin", kStars, "InputSettings001/IsFocusPageOne", "False"},
        {"01", "admin", "DIZO27", "InputSettings003/IsColorManage", "True"},
        {"01", "admin", "DIZO27", "InputSettings004/FastInputEnabled", "False"},
        {"01", "admin", kStars, ".", NumberFieldsSettingXml(false, false, true, false)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new world, so it starts from the same stored settings and an empty call
    // list. With a shared one, writes of earlier cases would be counted again.
    TDialogsWorld w;  // the demo's settings
    TOptionValues values;
    EXPECT_TRUE(ShowOptions(w, c.change, "btnOK", values));
    EXPECT_EQ(Writes(w), c.writes);
  }
}

TEST(OptionsSaving, WrittenSettingsAreReadBackFromTheServer) {
  TDialogsWorld w;
  TOptionValues values;
  const auto flipAll = [](TfrmOptions& f) {
    for (TCheckBox* box : {f.chkKeepOnAdd, f.chkFocusPageOne, f.chkColorManage, f.chkFastInput,
                           f.chkNumberThousand, f.chkNumberAutoZero, f.chkMoneyThousand, f.chkMoneyAutoZero})
      box->SetChecked(!box->Checked());
  };
  ASSERT_TRUE(ShowOptions(w, flipAll, "btnOK", values));
  // Expected values are the defaults with the changes set on top. Fast input is not among the
  // members assigned here and is checked further down through the window's reader.
  TOptionValues flipped;
  flipped.IsFocusPageOne = flipped.IsKeepOnAdd = false;
  flipped.IsColorManage = true;
  flipped.QuantityFieldAutoZero = flipped.QuantityFieldThousand = false;
  flipped.MoneyFieldAutoZero = flipped.MoneyFieldThousand = false;
  EXPECT_EQ(values, flipped);

  // The dialog itself.
  std::vector<bool> shown;
  w.Driver().Answer([&](TCustomForm& form) {
    auto& f = static_cast<TfrmOptions&>(form);
    // The number boxes come first and the four others are appended. Of the eight, only colour
    // management, the seventh, is on, because it was the one that started off.
    shown = NumberBoxes(f);
    for (TCheckBox* box : {f.chkKeepOnAdd, f.chkFocusPageOne, f.chkColorManage, f.chkFastInput})
      shown.push_back(box->Checked());
    // The second dialog is closed with cancel, so reading the settings back cannot change what is
    // stored.
    form.SetModalResult(mrCancel);
  });
  EXPECT_FALSE(RunOptionsDialog(w.window.get(), values));
  EXPECT_EQ(shown, (std::vector<bool>{false, false, false, false, false, false, true, false}));
  // The window's readers.
  const struct {
    const char *section, *key;
    bool fallback, value;
  } settings[] = {{"InputSettings001", "IsFocusPageOne", true, false},
                  {"InputSettings002", "IsKeepOnAdd", true, false},
                  {"InputSettings003", "IsColorManage", false, true},
                  {"InputSettings004", "FastInputEnabled", true, false}};
  for (const auto& s : settings)
    EXPECT_EQ(w.window->GetUserSetting(s.section, s.key, s.fallback), s.value) << s.key;
  // The data module's number display.
  auto* dm = As<TdmBase>(w.window->DataModule);
  ASSERT_NE(dm, nullptr);
  // The data module keeps its own copy of the number settings, so it has to load them again after
  // the dialog has written them.
  dm->LoadNumberFieldsSetting();
  EXPECT_FALSE(dm->QuantityZeroPadding);
  EXPECT_FALSE(dm->QuantityThousands);
  EXPECT_FALSE(dm->MoneyZeroPadding);
  EXPECT_FALSE(dm->MoneyThousands);
  // Another program still sees the settings kept for all programs only,
  // the number display among them.
  const AnsiString other = VarToStr(w.world.env.services->GetCounter(
      "GetUserDefine", VarArrayOf({"01", "admin", "OTHER", "InputSettings002"})));
  // Keep-on-add was written for all programs, so a program that never saved anything reads it too.
  // Colour management was written under DIZO27 and must not show up for OTHER.
  EXPECT_EQ(other, "<InputSettings002><IsKeepOnAdd>False</IsKeepOnAdd></InputSettings002>");
  const AnsiString numbers = VarToStr(w.world.env.services->GetCounter(
      "GetUserDefine", VarArrayOf({"01", "admin", "OTHER", "NumberFieldsSetting"})));
  EXPECT_NE(numbers.find("<MoneyFieldThousand>False</MoneyFieldThousand>"), std::string::npos) << numbers;
  EXPECT_EQ(VarToStr(w.world.env.services->GetCounter(
                "GetUserDefine", VarArrayOf({"01", "admin", "OTHER", "InputSettings003"}))),
            "");
}

TEST(OptionsSaving, CancelWritesNothingAndKeepsTheValues) {
  TDialogsWorld w;
  TOptionValues values;
  // One value is set away from its default, so the comparison at the end would also notice a
  // cancel that reset the values to their defaults.
  values.IsColorManage = true;
  const TOptionValues before = values;
  // Without the dialog registered the command shows nothing.
  RegisterOptionsDialog({});
  EXPECT_FALSE(RunOptionsDialog(w.window.get(), values));
  EXPECT_TRUE(w.Driver().Records.empty());
  EXPECT_FALSE(ShowOptions(
      w, [](TfrmOptions& f) { f.chkKeepOnAdd->SetChecked(false); }, "btnCancel", values));
  EXPECT_EQ(values, before);
  EXPECT_TRUE(Writes(w).empty());
}

TEST(OptionsSaving, AFailingWriteIsLoggedAndTheDialogStillCloses) {
  TDialogsWorld w;
  int calls = 0;
  // The handler fails for each write and counts the attempts. Two settings are changed below, so a
  // dialog that gave up after the first failure would leave the count at 1.
  w.world.env.counter["SetUserDefine"] = [&](const Variant&) -> Variant {
    ++calls;
    throw EOleException("the server refused the setting");
  };
  const AnsiString log = AlertLogFileName(LogFolder(), "OptionsCF", "D", Now());
  // A log left by an earlier run could hold the same lines and satisfy the checks below, so it is
  // removed first. MapPath turns the Windows-style path into one the file system library can use.
  std::filesystem::remove(MapPath(log));
  TOptionValues values;
  EXPECT_TRUE(ShowOptions(
      w,
      [](TfrmOptions& f) {
        f.chkColorManage->SetChecked(true);
        f.chkNumberThousand->SetChecked(false);
      },
      "btnOK", values));
  // The new value is handed to the window although storing it failed, so the choice holds for the
  // running window even when the server does not keep it.
  EXPECT_TRUE(values.IsColorManage);
  EXPECT_EQ(calls, 2);  // the second write is still tried
  const std::string text = ReadFileBytes(log);
  EXPECT_NE(text.find("InputSettings003/IsColorManage (DIZO27): the server refused the setting"),
            std::string::npos)
      << text;
  // The number settings have "." in place of a section and key, and the log line names the scope
  // in brackets, here the stars for all programs.
  EXPECT_NE(text.find("SetUserDefine . (" + kStars + ")"), std::string::npos) << text;
}

TEST(OptionsSaving, TheAnswerOfAWrite) {
  TDialogsWorld w;
  const struct {
    const char* what;
    std::function<Variant()> answer;
    const char* result;
  } cases[] = {
      {"a text", [] { return Variant(AnsiString("saved")); }, "saved"},
      {"a number", [] { return Variant(Integer(0)); }, ""},
      {"empty", [] { return Variant(); }, ""},
      {"a failure", []() -> Variant { throw EOleException("refused"); }, "refused"},
  };
  auto* dialog = w.NewDialog<TfrmOptions>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The result is an error text: whatever text the server returns is passed on, an exception
    // gives its message, and a number or an empty answer gives an empty result.
    w.world.env.counter["SetUserDefine"] = [&](const Variant&) { return c.answer(); };
    EXPECT_EQ(dialog->SetUserDefineValue("S/K", "True", "DIZO27"), c.result);
  }
  dialog->Free();
}

TEST(OptionsLook, CaptionsAndScreenshots) {
  const struct {
    const char *codePage, *language;
    AnsiString texts;
  } looks[] = {{"936", "CHS", "选项|常规|金额|确定"},
               {"950", "CHT", WideToAnsi(u"選項|常規|金額|確定", 950)},
               {"437", "ENG", "Options|General|Money|OK"}};
  for (const auto& look : looks) {
    SCOPED_TRACE(look.language);
    // The code page selects the interface language, so each look needs a world of its own, built
    // with that page.
    TDialogsWorld w(look.codePage);
    // The Big5 interface converts the packages' texts through the code table.
    WriteFileAtomic("C:\\Erp\\Language", ReadFileBytes(ZARADA_CLIENT_DIR "/Language"));
    AnsiString texts;
    std::unique_ptr<TBitmap> general, display;
    w.Driver().Answer([&](TCustomForm& form) {
      auto& f = static_cast<TfrmOptions&>(form);
      // The window opens on the general page, so this picture is taken before the page is
      // switched. The pictures and texts are copied out because the window is gone when they are
      // checked.
      general = FormShot(form, std::string("options-general-") + look.language);
      f.pgMain->SetActivePage(f.tsDisplay);
      display = FormShot(form, std::string("options-display-") + look.language);
      texts = form.Caption() + "|" + f.tsGeneral->Caption() + "|" + f.lstType->Items()->Strings(1) + "|" +
              f.btnOK->Caption();
      form.SetModalResult(mrCancel);
    });
    TOptionValues values;
    RegisterDocumentDialogs();
    RunOptionsDialog(w.window.get(), values);
    // An empty pointer means the answer never ran and no window was shown. Stopping here keeps the
    // text comparison from reporting a misleading difference.
    ASSERT_NE(general, nullptr);
    ASSERT_NE(display, nullptr);
    // The texts are compared as bytes of the interface's code page, so the Big5 row is converted
    // from Unicode in the table and not written as a plain literal.
    EXPECT_EQ(texts, look.texts);
  }
  // A Big5 interface: the caption from the memo in Big5.
  TDialogsWorld big5("950");
  // This dialog is created without being run, so the caption must already be converted when
  // creation is finished, not first when the window is shown.
  auto* dialog = big5.NewDialog<TfrmOptions>();
  EXPECT_EQ(dialog->Caption(), WideToAnsi(u"選項", 950));
  dialog->Free();
}

}  // namespace
}  // namespace dizo::test
