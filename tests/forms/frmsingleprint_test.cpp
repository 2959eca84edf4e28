// The single-table window's print commands, its voucher-format menus (the
// report program's WARRANT rows, the workstation's default format per key
// value in the user INI file, W 100079 before a change, the tick put back
// when the file cannot be written) and the document type's sign-off
// settings, with the application server in process.
#include <gtest/gtest.h>

#include <filesystem>

#include "kernel/UserDefIni.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "tests/forms/FormsFixture.h"
#include "tests/forms/plugin/frmSingleTest.h"

namespace dizo::test {
namespace {

using namespace vcl;

TEST(VoucherFormats, AReportProgramIsNamedByWholeNames) {
  // An entry is a comma-separated list whose parts are trimmed and compared without case, so "ABC,
  // DIZO27R ,X" names DIZO27R. A longer or shorter name does not count. An empty program is never
  // named, not even by ",," whose parts are empty too.
  const struct {
    const char* Entry;
    const char* Program;
    bool Named;
  } cases[] = {{"DIZO27R", "DIZO27R", true},
               {"dizo27r", "DIZO27R", true},
               {"DIZO27R", "dizo27r", true},
               {"DIZO27", "DIZO27R", false},
               {"DIZO27R", "DIZO27", false},
               {"ABC, DIZO27R ,X", "DIZO27R", true},
               {"DIZO27RX,ABC", "DIZO27R", false},
               {"", "DIZO27R", false},
               {"DIZO27R", "", false},
               {",,", "", false}};
  for (const auto& c : cases)
    EXPECT_EQ(NamesReportProgram(c.Entry, c.Program), c.Named) << c.Entry << "/" << c.Program;
}

struct TPrintWindowDeleter {
  // A null pointer and a form already in destruction are both left alone; any other form is
  // released with Free.
  void operator()(TCustomForm* form) const {
    if (form != nullptr && !form->ComponentState().Contains(csDestroying)) form->Free();
  }
};
using TPrintWindowPtr = std::unique_ptr<TfrmSingleTest, TPrintWindowDeleter>;

class SinglePrintTest : public ::testing::Test {
 protected:
  // Declared before driver, which is bound to a part of it.
  TFormsWorld world;
  TScriptedModalDriver& driver = world.env.driver;

  void SetUp() override {
    world.env.host->Messages["W100079"] = "W100079 %s";
    // The text is the bare argument, so a recorded error can be compared with the message itself,
    // such as "更新失败!".
    world.env.host->Messages["E000032"] = "%s";
    // A default stored by an earlier test would tick a format in the next one, so each test starts
    // without the file. Removing a file that does not exist is no error, and an empty folder in
    // its place is removed too.
    std::filesystem::remove(MapPath("C:\\Erp\\UserDef.ini"));
  }
  TPrintWindowPtr OpenOn(const AnsiString& condition) {
    TPrintWindowPtr w(static_cast<TfrmSingleTest*>(CreateForm(TfrmSingleTest::StaticClass(), nullptr)));
    w->SetProgramFile(kPluginFile);
    w->Broker->WorkManager = OleObject(world.env.host);
    EXPECT_TRUE(w->Initialize(TFormsWorld::HostParams()));
    w->HostCondition = condition;
    w->Show();
    // Assigned once the window is shown and before the tests open a menu, so the formats are read
    // for this program. A test may still replace it before filling a menu.
    w->ReportProgram = "DIZO27R";
    return w;
  }
  // Captions and Ticks both list the items in menu order, so position i in one belongs to position
  // i in the other.
  static std::vector<AnsiString> Captions(TMenuItem* menu) {
    std::vector<AnsiString> out;
    for (int i = 0; i < menu->Count(); ++i) out.push_back(menu->Items(i)->Caption());
    return out;
  }
  static std::vector<bool> Ticks(TMenuItem* menu) {
    std::vector<bool> out;
    for (int i = 0; i < menu->Count(); ++i) out.push_back(menu->Items(i)->Checked());
    return out;
  }
  static void Go(TfrmSingleTest& w, const char* number) {
    // A fatal assertion leaves only this function. If the document is not found, the failure is
    // recorded but the calling test goes on with the row it was on.
    ASSERT_TRUE(w.Dm()->cdsMain->Locate("TA002", Variant(AnsiString(number)), {})) << number;
  }
  // The stored default of a voucher key value.
  static AnsiString Stored(const char* key) { return TUserDefIni().GetFormat("DIZO27R", key); }
  // The texts are trimmed so that padding around the formatted argument does not disturb the
  // comparison.
  std::vector<AnsiString> Messages() const {
    std::vector<AnsiString> out;
    for (const auto& r : driver.Records)
      if (r.IsMessage) out.push_back(Trim(r.Text));
    return out;
  }
};

TEST_F(SinglePrintTest, PrintAndPreviewCommandsSetPrintPreviewOnlyWhileThePreviewRuns) {
  TPrintWindowPtr w = OpenOn("TA001='EC01'");
  w->PrintPreview = true;  // left over: the print command prints
  w->miPrintClick(w->miPrint);
  w->miPreviewClick(w->miPreview);
  EXPECT_FALSE(w->PrintPreview);
  w->miPriewPrint->Click();
  EXPECT_FALSE(w->PrintPreview);
  w->miDirectPrint->Click();
  // The first entry is "print" although the flag was left on, so the print command clears it
  // before printing. The first two commands call the handlers directly and the last two go through
  // the items' Click, which also checks that those items are wired up.
  EXPECT_EQ(w->Calls, (std::vector<AnsiString>{"print", "print preview", "print preview", "print"}));
}

TEST_F(SinglePrintTest, AReportProgramWithoutFormatsShowsOneDisabledItem) {
  for (const auto& [language, caption] : {std::pair{"936", "<无格式>"}, std::pair{"437", "<No format>"}}) {
    SCOPED_TRACE(language);
    // The language is written before the window is opened, because the caption is taken from the
    // package chosen for it.
    world.WriteClientIni(language);
    TPrintWindowPtr w = OpenOn("TA001='EC01'");
    w->ReportProgram = "DIZO27";  // a part of "DIZO27R" only
    w->FillVoucherFormats(w->miVoucherFormats, true);
    // This check is fatal because the two below reach for Items(0), which needs an item to be
    // there.
    ASSERT_EQ(Captions(w->miVoucherFormats), std::vector<AnsiString>{caption});
    EXPECT_FALSE(w->miVoucherFormats->Items(0)->Enabled());
    EXPECT_FALSE(w->miVoucherFormats->Items(0)->Checked());
  }
}

TEST_F(SinglePrintTest, OpeningTheMenusFillsTheFormatsOnceAndReloadReadsThemAgain) {
  TPrintWindowPtr w = OpenOn("TA001='EC01'");
  w->miData->Click();
  EXPECT_EQ(Captions(w->miVoucherFormats), (std::vector<AnsiString>{"标准格式", "简要格式"}));
  for (int i = 0; i < w->miVoucherFormats->Count(); ++i) {
    EXPECT_TRUE(w->miVoucherFormats->Items(i)->Enabled());
    EXPECT_TRUE(w->miVoucherFormats->Items(i)->RadioItem);
  }
  // Each menu is filled when its own parent opens: clicking miData has left the popup's list empty
  // until OnPopup runs.
  EXPECT_EQ(w->miVoucherFormatsPrint->Count(), 0);
  w->popPrint->OnPopup(w->popPrint);
  EXPECT_EQ(Captions(w->miVoucherFormatsPrint), (std::vector<AnsiString>{"标准格式", "简要格式"}));
  // A report program listed with others, and one whose name only contains it.
  world.env.db->Exec("INSERT INTO WARRANT (COMPANY, NT001, NT002) VALUES ('01', 'ABC,DIZO27R', '工程格式')");
  world.env.db->Exec("INSERT INTO WARRANT (COMPANY, NT001, NT002) VALUES ('01', 'DIZO27RX', '别人的格式')");
  w->miData->Click();
  // A second click on miData does not read the table again, so the row added for DIZO27R is not
  // seen yet.
  EXPECT_EQ(w->miVoucherFormats->Count(), 2);
  // Passing true forces the formats to be read again. "工程格式" was added last but is listed in the
  // middle, so the menu does not follow the order of insertion. The format of DIZO27RX stays out,
  // because that is a different program.
  w->FillVoucherFormats(w->miVoucherFormats, true);
  EXPECT_EQ(Captions(w->miVoucherFormats), (std::vector<AnsiString>{"标准格式", "工程格式", "简要格式"}));
}

TEST_F(SinglePrintTest, ATickedFormatIsTheDefaultOfItsKeyValueOnly) {
  // Both types are in the list, so the test can move from one voucher key value to another without
  // opening a second window.
  TPrintWindowPtr w = OpenOn("TA001 IN ('EC01','EC02')");
  TMenuItem* menu = w->miVoucherFormats;
  Go(*w, "20240105001");
  w->miData->Click();
  EXPECT_EQ(Ticks(menu), (std::vector<bool>{false, false}));
  // Ticking asks W 100079 with the format's name; OK stores it.
  driver.AnswerWith(mrOk);
  menu->Items(1)->Click();
  EXPECT_EQ(Messages(), std::vector<AnsiString>{"W100079 将格式[简要格式]设为本机默认格式?"});
  EXPECT_EQ(Ticks(menu), (std::vector<bool>{false, true}));
  EXPECT_EQ(Stored("EC01"), "简要格式");
  {
    // The file is also read directly, which fixes its layout: the section VoucherFormatDef and a
    // key made of report program, underscore and key value. Files written earlier depend on these
    // names.
    TMemIniFile ini(MapPath("C:\\Erp\\UserDef.ini"));
    EXPECT_EQ(ini.ReadString("VoucherFormatDef", "DIZO27R_EC01", ""), "简要格式");
  }
  // Another key value has no default; back on the first it shows again.
  Go(*w, "M0004");
  w->miData->Click();
  EXPECT_EQ(Ticks(menu), (std::vector<bool>{false, false}));
  // This is a different document of the same type EC01, so the default is found by the key value
  // and not by the single document.
  Go(*w, "20240106001");
  w->popPrint->OnPopup(w->popPrint);
  EXPECT_EQ(Ticks(w->miVoucherFormatsPrint), (std::vector<bool>{false, true}));
  // The data menu still shows the ticks of M0004. It is opened again so that they are those of
  // EC01 before the next format is clicked.
  w->miData->Click();
  // Another format replaces it; a cancel changes nothing.
  driver.AnswerWith(mrCancel);
  menu->Items(0)->Click();
  EXPECT_EQ(Ticks(menu), (std::vector<bool>{false, true}));
  EXPECT_EQ(Stored("EC01"), "简要格式");
  driver.AnswerWith(mrOk);
  menu->Items(0)->Click();
  EXPECT_EQ(Ticks(menu), (std::vector<bool>{true, false}));
  EXPECT_EQ(Stored("EC01"), "标准格式");
  // The ticked item asks whether to cancel the default, and forgets it.
  driver.AnswerWith(mrOk);
  menu->Items(0)->Click();
  EXPECT_EQ(Messages().back(), "W100079 是否要取消本机默认格式?");
  EXPECT_EQ(Ticks(menu), (std::vector<bool>{false, false}));
  // With no default stored, GetFormat answers NewVoucherFormat, so this comparison means that the
  // entry is gone.
  EXPECT_EQ(Stored("EC01"), NewVoucherFormat);
}

TEST_F(SinglePrintTest, AFailedWritePutsTheTicksBackAndShowsTheUpdateError) {
  TPrintWindowPtr w = OpenOn("TA001='EC01'");
  TMenuItem* menu = w->miVoucherFormats;
  w->miData->Click();
  driver.AnswerWith(mrOk);
  menu->Items(0)->Click();
  ASSERT_EQ(Ticks(menu), (std::vector<bool>{true, false}));
  // The file cannot be written any more: a folder stands in its place.
  const std::string file = MapPath("C:\\Erp\\UserDef.ini");
  // The existing file has to go first, since a folder cannot be created under a name that is in
  // use.
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  // Two answers are needed: one agrees to the change, and the other closes the error message that
  // follows the failed write.
  driver.AnswerWith(mrOk);
  driver.AnswerWith(mrOk);
  menu->Items(1)->Click();
  // The first format is still ticked, so the menu keeps showing what was last stored instead of
  // the choice that could not be written.
  EXPECT_EQ(Ticks(menu), (std::vector<bool>{true, false}));
  EXPECT_EQ(Messages().back(), "更新失败!");
  // The folder is empty, so remove takes it away and the path can hold a file again.
  std::filesystem::remove(file);
}

TEST_F(SinglePrintTest, TheVoucherKeyIsTheNamedFieldOrTheFirstKey) {
  TPrintWindowPtr w = OpenOn("TA001='EC01' and TA002='20240105001'");
  // An empty field name falls back to the first key field, TA001. "ta005" shows that field names
  // are matched without case. An unknown name empties the text without raising an error, so the
  // "old" put in beforehand does not survive.
  const std::pair<const char*, const char*> cases[] = {
      {"", "EC01"}, {"TA002", "20240105001"}, {"ta005", "客户要求变更"}, {"NOSUCH", ""}};
  for (const auto& [field, key] : cases) {
    w->VoucherKeyField = field;
    AnsiString text = "old";
    w->GetVoucherKey(text);
    EXPECT_EQ(text, key) << field;
  }
}

TEST_F(SinglePrintTest, SignOffSettingsPreferTheTypesRowAndFollowTheSystemValues) {
  // The '****' row serves each type without a row of its own: EC09 gets 'A' and 'B' from it, while
  // EC01 and 0001 have their own.
  world.env.db->Exec(
      "INSERT INTO ADMMQ (COMPANY, MQ001, MQ002, MQ003, MQ004) VALUES ('01', 'TESTP', '****', 'A', 'B'), "
      "('01', 'TESTP', 'EC01', 'C', 'D'), ('01', 'TESTP', '0001', 'E', 'F')");
  world.env.db->Exec(
      "INSERT INTO XQSMC (COMPANY, MC001, MC002, MC006, MC009) VALUES ('01', 'TESTP', '****', 'G', 'H'), "
      "('01', 'TESTP', 'EC01', 'I', 'J')");
  // SYS174 selects the table: 'N' reads ADMMQ and 'Y' reads XQSMC, so EC01 gives "C" or "I".
  // SYS060 affects only GetFlowOptions: with 'N' it answers "N" and leaves the second element
  // unassigned, while GetFlowSetting still returns the row's value. GetFlowSetting's first element
  // is "0" whenever a row was found.
  const struct {
    const char *Sys060, *Sys174, *Type;
    const char *Setting0, *Setting1;  // GetFlowSetting
    const char *Option0, *Option1;    // GetFlowOptions ("-" for unassigned)
  } cases[] = {
      {"Y", "N", "EC01", "0", "C", "C", "D"}, {"Y", "N", "EC09", "0", "A", "A", "B"},
      {"Y", "N", "0001", "0", "E", "E", "F"}, {"Y", "Y", "EC01", "0", "I", "I", "J"},
      {"Y", "Y", "EC09", "0", "G", "G", "H"}, {"N", "N", "EC01", "0", "C", "N", "-"},
      {"N", "Y", "EC01", "0", "I", "N", "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Sys060) + c.Sys174 + " " + c.Type);
    // The overrides are in place before the window is opened, and each case opens a new one, so no
    // value read for an earlier case can be reused.
    world.SysOverrides["SYS060"] = c.Sys060;
    world.SysOverrides["SYS174"] = c.Sys174;
    TPrintWindowPtr w = OpenOn("TA001='EC01' and TA002='20240105001'");
    Variant setting, options;
    w->GetFlowSetting("TESTP", c.Type, setting);
    EXPECT_EQ(VarToStr(setting.GetElement({0})), c.Setting0);
    EXPECT_EQ(VarToStr(setting.GetElement({1})), c.Setting1);
    w->GetFlowOptions("TESTP", c.Type, options);
    EXPECT_EQ(VarToStr(options.GetElement({0})), c.Option0);
    if (std::string(c.Option1) == "-")
      EXPECT_TRUE(options.GetElement({1}).IsEmpty());
    else
      EXPECT_EQ(VarToStr(options.GetElement({1})), c.Option1);
    // A program without rows.
    w->GetFlowSetting("NOPROG", c.Type, setting);
    // With no row of its own and no '****' row, the first element changes from "0" to "N" and the
    // second is an empty text. GetFlowOptions leaves its second element unassigned instead.
    EXPECT_EQ(VarToStr(setting.GetElement({0})), "N");
    EXPECT_EQ(VarToStr(setting.GetElement({1})), "");
    w->GetFlowOptions("NOPROG", c.Type, options);
    EXPECT_EQ(VarToStr(options.GetElement({0})), "N");
    EXPECT_TRUE(options.GetElement({1}).IsEmpty());
  }
}

TEST_F(SinglePrintTest, AFailingSignOffQueryAnswersNo) {
  world.SysOverrides["SYS060"] = "Y";
  TPrintWindowPtr w = OpenOn("TA001='EC01' and TA002='20240105001'");
  // Installed once the window is open, so the opening itself is not disturbed and the failure
  // meets the sign-off query.
  world.env.counter["SimpleSql"] = [](const Variant&) -> Variant { throw EDatabaseError("no server"); };
  // Both elements are filled beforehand, so the checks show that the failure path writes them and
  // does not leave the caller's old values. The exception must not reach the caller either.
  Variant options = VarArrayOf({"x", "y"});
  w->GetFlowOptions("DIZO27", "EC03", options);
  EXPECT_EQ(VarToStr(options.GetElement({0})), "N");
  EXPECT_TRUE(options.GetElement({1}).IsEmpty());
}

TEST_F(SinglePrintTest, TheNewTextsComeFromEachLanguagesPackage) {
  const char* keys[] = {"sGridHint", "sNoFormat", "sSetDefaultFormat", "sCancelDefaultFormat", "sUpdError"};
  const struct {
    const char* CodePage;
    const char8_t* NoFormat;  // the interface's text, as UTF-8
    const char8_t* Update;
  } cases[] = {{"936", u8"<无格式>", u8"更新失败!"},
               {"950", u8"<無格式>", u8"更新失敗!"},
               {"437", u8"<No format>", u8"Update failed!"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.CodePage);
    world.WriteClientIni(c.CodePage);
    TPrintWindowPtr w = OpenOn("TA001='EC01'");
    // The fallback text is returned only when the key is not found, so "MISSING" reveals a key
    // that was left out of one language's package.
    for (const char* key : keys) EXPECT_NE(w->GetLangMessage("TfrmSingle", key, "MISSING"), "MISSING") << key;
    const UINT cp = UINT(StrToInt(c.CodePage));
    // The window's texts are bytes in the code page of its language, so they are converted to
    // UTF-8 with that same code page before comparing. The expected text needs a cast because
    // char8_t and char are distinct types, though the bytes are the same.
    EXPECT_EQ(AnsiToUtf8(w->GetLangMessage("TfrmSingle", "sNoFormat", ""), cp),
              reinterpret_cast<const char*>(c.NoFormat));
    EXPECT_EQ(AnsiToUtf8(w->GetLangMessage("TfrmSingle", "sUpdError", ""), cp),
              reinterpret_cast<const char*>(c.Update));
  }
}

}  // namespace
}  // namespace dizo::test
