// Edition 5.0's document form root and commands: the local dictionary's
// levels applied from the root down and then the program's objects, the
// program's name from the program master (its id quoted), the start errors
// of other programs shown by the window itself, the three status panels,
// the state words by language type and the exact merge of required fields.
#include <gtest/gtest.h>

#include "forms/frmDouble.h"
#include "platform/automation/ComServer.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysInit.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ShellAPI.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/kernel/ConfigFixture.h"
#include "tests/kernel/FakeHost.h"
#include "tools/dictionary/DictionaryWriter.h"

namespace dizo {
namespace {

using namespace vcl;
using demodict::TDictionary;
using test::TFakeService;

static_assert(EDITION == 50, "these tests run against the edition 5.0 build");

const char* const kClient = "C:\\Zarada\\";

class Radical50 : public test::ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    WriteRegistry({{"ClientPath", kClient}});
    ForceDirectories(AnsiString(kClient) + "C_DATA\\");
    // Started outside a plug-in library, the window tries the stand-alone
    // start; the driver answers its error box.
    window = static_cast<TfrmDouble*>(CreateForm(TfrmDouble::StaticClass(), nullptr));
    probe = new TButton(window);
    probe->SetName("btnProbe");
    probe->SetParent(window);
    window->LangType = "CHS";
  }
  void TearDown() override {
    window->Free();
    ConfigFixture::TearDown();
  }
  static demodict::TRow Object(const char* level, const char* path, const char* value) {
    return {"1", level, "btnProbe", "", path, value};
  }

  TScriptedModalDriver driver;
  TfrmDouble* window = nullptr;
  TButton* probe = nullptr;
};

// A form with what the base form of edition 9.0 would treat at creation:
// an input-method name, a one-glyph button and a font.
class TMzForm50Probe : public TMzForm {
  VCL_CLASS(TMzForm50Probe, TMzForm)
  explicit TMzForm50Probe(TComponent* AOwner) : TMzForm(AOwner) {}
  TEdit* edtName = nullptr;
  TSpeedButton* spdOne = nullptr;
  void Define() {
    edtName = new TEdit(this);
    edtName->SetName("edtName");
    edtName->SetParent(this);
    edtName->ImeName = "Chinese (Simplified) - Microsoft Pinyin";
    TBitmap glyph;
    glyph.SetSize(8, 6);
    glyph.Canvas()->Brush()->SetColor(clNavy);
    glyph.Canvas()->FillRect(Rect(0, 0, 8, 6));
    spdOne = new TSpeedButton(this);
    spdOne->SetName("spdOne");
    spdOne->SetParent(this);
    spdOne->SetGlyph(&glyph);
  }
};
VCL_IMPLEMENT_CLASS(TMzForm50Probe)
VCL_FORM_DEFINITION(TMzForm50Probe, Define)

class MzForm50 : public test::ConfigFixture {};

// Edition 5.0's base form only marks its texts unconverted when it is
// created: an English interface changes no font, a button keeps its one
// glyph and an edit its input method.
TEST_F(MzForm50, CreationLeavesTheComponentsAsDefined) {
  WriteRegistry({{"ClientPath", kClient}});
  WriteFile(std::string(kClient) + "ZaradaC.ini", "[CodePage]\r\nUICodePage=437\r\nDBCodePage=936\r\n");
  auto* form = static_cast<TMzForm50Probe*>(CreateForm(TMzForm50Probe::StaticClass(), nullptr));
  ASSERT_EQ(form->GetUICodePage(), "437");
  EXPECT_FALSE(form->Converted);
  EXPECT_EQ(form->edtName->ImeName, "Chinese (Simplified) - Microsoft Pinyin");
  EXPECT_NE(form->edtName->Font()->Name(), "Tahoma");
  EXPECT_NE(form->edtName->Font()->Charset(), GB2312_CHARSET);
  EXPECT_EQ(form->spdOne->NumGlyphs(), 1);
  EXPECT_EQ(form->spdOne->Glyph()->Width(), 8);
  form->Free();
}

// The window keeps no program file: Ctrl+Alt+V shows the properties of the
// module the code runs in.
TEST_F(Radical50, CtrlAltVShowsTheModulesOwnFile) {
  std::vector<TShellCall> calls;
  TShellExecuteHook previous = SetShellExecuteHook([&](const TShellCall& call) {
    calls.push_back(call);
    return true;
  });
  Word key = 'V';
  window->FormKeyDown(window, key, TShiftState{ssCtrl, ssAlt});
  SetShellExecuteHook(previous);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Verb, "properties");
  EXPECT_FALSE(calls[0].File.empty());
  EXPECT_EQ(calls[0].File, GetModuleFileName(HInstance));
}

TEST_F(Radical50, TheLevelsApplyFromTheRootDownThenTheProgram) {
  EXPECT_FALSE(window->RunningInHost()) << "a test program is no plug-in library";
  TDictionary d;
  d.Objects = {Object("Radical", "Caption", "radical"), Object("Radical", "Width", "111"),
               Object("Base", "Caption", "base"),       Object("Single", "Caption", "single"),
               Object("Single", "Hint", "single hint"), Object("Double", "Caption", "double")};
  demodict::WriteDictionary(AnsiString(kClient) + "C_DATA\\", "CHS", d);
  window->ApplyLevelDictionary();
  EXPECT_EQ(probe->Caption(), "double");
  EXPECT_EQ(probe->Width(), 111);
  EXPECT_EQ(probe->Hint(), "single hint");
  // The single-table level stops above the master-detail one.
  window->TfrmSingle::ApplyLevelDictionary();
  EXPECT_EQ(probe->Caption(), "single");
  // Another language type's dictionary is not this window's.
  window->LangType = "ENG";
  probe->SetCaption("kept");
  window->ApplyLevelDictionary();
  EXPECT_EQ(probe->Caption(), "kept");
}

// The data module labels the head's system columns by the window's
// language type, which the window tells as its configuration gives it.
TEST_F(Radical50, TheDataModuleLearnsTheWindowsLanguageType) {
  IDataModuleOwner* owner = window;
  for (const char* language : {"CHT", "ENG", "CHS"}) {
    window->LangType = language;
    EXPECT_EQ(owner->WindowLanguageType(), language);
  }
}

TEST_F(Radical50, StartErrorsOfOtherProgramsAreShownWithTheProgramsName) {
  auto host = std::make_shared<TFakeService>(std::initializer_list<const char*>{"ExecWork"});
  auto counter = std::make_shared<TFakeService>(std::initializer_list<const char*>{"GETCOUNTER"});
  int code = 0;
  AnsiString name;
  host->Handlers["ExecWork"] = [&](std::vector<Variant>&) { return Variant(Integer(code)); };
  counter->Handlers["GETCOUNTER"] = [&](std::vector<Variant>&) {
    return name.empty() ? VarArrayOf({VarArrayOf({AnsiString()})}) : VarArrayOf({VarArrayOf({name})});
  };
  window->Broker->WorkManager = OleObject(host);
  window->Broker->Counter = OleObject(counter);
  const size_t before = driver.Records.size();
  struct Case {
    int code;
    const char* name;
    const char* text;  // empty: no box
  } cases[] = {
      {-1, "品号信息", "[品号信息]程序不存在!"},
      {-1, "", "[INVI'02]程序不存在!"},
      {-5, "品号信息", "[品号信息]程序无运行权限!"},
      {0, "品号信息", ""},
      {-8, "品号信息", ""},
  };
  size_t seen = before;
  for (const Case& c : cases) {
    code = c.code;
    name = c.name;
    EXPECT_EQ(window->OpenProgram("INVI'02", Variant()), c.code);
    if (*c.text == 0) {
      EXPECT_EQ(driver.Records.size(), seen) << c.code;
      continue;
    }
    ASSERT_EQ(driver.Records.size(), seen + 1) << c.code;
    EXPECT_EQ(Trim(driver.Records.back().Text), c.text);
    EXPECT_EQ(driver.Records.back().Type, mtError);
    seen = driver.Records.size();
  }
  // The id reaches the program master's query as a quoted literal.
  const auto* call = counter->Last("GETCOUNTER");
  ASSERT_NE(call, nullptr);
  const Variant params = call->Args[1];
  EXPECT_EQ(VarToStr(params.GetElement({params.LowBound(1)})),
            "SELECT MB002 FROM ADMMB WHERE MB001='INVI''02'");
}

TEST_F(Radical50, ThreeStatusPanelsAndTheStateWordsByLanguageType) {
  ASSERT_EQ(window->Status->PanelCount(), 3) << "state, free text, connection";
  struct Case {
    const char* langType;
    int kind;
    const char* text;
  } cases[] = {{"ENG", 1, "Browse"}, {"ENG", 2, "Edit"}, {"ENG", 3, "Insert"}, {"CHT", 1, "浏览"},
               {"CHS", 2, "更改"},   {"CHS", 3, "新增"}, {"ENG", 4, ""}};
  for (const Case& c : cases)
    EXPECT_EQ(StateTextByLanguage(c.kind, c.langType), c.text) << c.langType << c.kind;
  // The Chinese words on an English system when the language type says so.
  window->LangType = "CHT";
  window->ShowState(1);
  EXPECT_EQ(window->Status->Panels(0).Text, "浏览");
  window->LangType = "ENG";
  window->ShowState(3);
  EXPECT_EQ(window->Status->Panels(0).Text, "Insert");
}

TEST(RequiredFields50, EntriesMergeOnlyWhenTheDataSetNamesMatchExactly) {
  EXPECT_EQ(BuildRequiredFields("cdsMain:TA001;CDSMAIN:TA002", true), "cdsMain:TA001;CDSMAIN:TA002");
  EXPECT_EQ(BuildRequiredFields("cdsMain:TA001;cdsMain:TA002,TA001", true), "cdsMain:TA002,TA001");
  EXPECT_EQ(BuildRequiredFields("cdsMain:TA001;CDSMAIN:TA002"), "CDSMAIN:TA002,TA001") << "9.0 merges";
}

}  // namespace
}  // namespace dizo
