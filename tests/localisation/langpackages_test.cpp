// Packages read once: a window read from a package kept from before gets
// exactly what a newly opened document gives it (every property of every
// component compared), in each interface and process code page; the kept
// package follows its file and the process code page; a broken or missing
// package fails as opening it does; and a controller with event handlers or
// excluded components still opens the document.
#include "localisation/LangPackages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "localisation/LanguageController.h"
#include "localisation/Language_Convert.h"
#include "platform/rtl/Collection.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ListView.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/wwDBComboBox.h"
#include "tests/kernel/ConfigFixture.h"

namespace dizo {

using namespace vcl;

namespace {

const char* const ClientFolder = "C:\\Zarada\\Client\\";

// Every published value of an object: texts and ordinals as text, string
// lists by their text, collections item by item, other objects (fonts) by
// their own values, to a small depth.
void Describe(TObject* object, const AnsiString& prefix, AnsiString& out, int depth) {
  if (object == nullptr || depth > 3) return;
  if (auto* list = As<TStrings>(object)) {
    out += prefix + "=" + list->Text() + "\n";
    return;
  }
  if (auto* collection = As<TCollection>(object)) {
    for (int i = 0; i < collection->Count(); ++i)
      Describe(collection->Items(i), prefix + "[" + IntToStr(i) + "]", out, depth + 1);
    return;
  }
  for (PPropInfo prop : GetPropList(object)) {
    const AnsiString name = prefix + "." + prop->Name;
    try {
      if (prop->PropType->Kind == tkMethod) continue;
      if (prop->PropType->Kind == tkClass) {
        TObject* value = GetObjectProp(object, prop);
        if (value != nullptr && !Is<TComponent>(value)) Describe(value, name, out, depth + 1);
        continue;
      }
      out += name + "=" + VarToStr(GetPropValue(object, prop)) + "\n";
    } catch (const std::exception& e) {
      out += name + " raised " + e.what() + "\n";
    }
  }
}

// The form and everything it owns, component by component.
AnsiString Snapshot(TComponent* component) {
  AnsiString out;
  Describe(component, component->Name(), out, 0);
  for (int i = 0; i < component->ComponentCount(); ++i) out += Snapshot(component->Components(i));
  return out;
}

// A form with the kinds of components a package speaks to.
TForm* NewForm() {
  auto* form = new TForm(nullptr);
  form->SetName("frmLang");
  form->SetCaption("built-in");
  auto make = [&](auto* c, const char* name) {
    c->SetName(name);
    return c;
  };
  make(new TLabel(form), "lblTitle")->SetCaption("label");
  auto* combo = make(new TComboBox(form), "cboKind");
  combo->Items()->SetText("a\r\nb\r\nc");
  combo->SetItemIndex(1);
  auto* ww = make(new TwwDBComboBox(form), "cboUrgent");
  ww->Items()->SetText("1\r\n2");
  ww->SetItemIndex(0);
  make(new TMemo(form), "memNote")->Lines()->SetText("one");
  make(new TMenuItem(form), "mnuSave")->SetCaption("save");
  auto* status = make(new TStatusBar(form), "sbStatus");
  status->AddPanel();
  status->SetSimpleText("ready");
  auto* list = make(new TListView(form), "lvLines");
  list->Columns()->Add();
  list->Columns()->Add();
  auto* panel = make(new TPanel(form), "pnlHead");
  make(new TLabel(panel), "lblInner")->SetCaption("inner");  // owned by the panel
  return form;
}

class LangPackagesTest : public test::ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    SetACP(936);
    UnloadLanguageTable();
    Client("936");
    // The GB and Big5 conversions of a Big5 process read the code table.
    WriteFile(std::string(ClientFolder) + "Language", ReadFileBytes(LANGUAGE_TABLE_FILE));
  }
  void TearDown() override {
    EXPECT_TRUE(driver_.Records.empty()) << driver_.Records.front().Text;
    UnloadLanguageTable();
    ConfigFixture::TearDown();
  }
  void Client(const std::string& uiCodePage) {
    WriteRegistry({{"ClientPath", ClientFolder}});
    WriteFile(std::string(ClientFolder) + "ZaradaC.ini", "[CodePage]\r\nUICodePage=" + uiCodePage + "\r\n");
  }
  // A package file (GBK) in the folder of a language.
  AnsiString Package(const std::string& lang, const std::string& body, const std::string& name = "TfrmLang") {
    const std::string file = std::string(ClientFolder) + "MultiLanguage\\" + lang + "\\" + name + ".Lng";
    WriteFile(file, "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n" + body);
    return file;
  }
  // Files written until now have settled (TFileVersion::Settled): a package
  // read from them is kept.
  static void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(250)); }
  // Reads the form through a controller: opened as a document (an AfterOpen
  // handler lets it see the document) or from the kept packages.
  void Read(TForm* form, bool opened, const AnsiString& name = "TfrmLang") {
    auto* controller = new TMzLangController(form);  // owned by the form, unnamed
    if (opened) controller->AfterOpen = TNotifyEvent::Function([this](TObject*) { ++opens_; });
    controller->SetLangPackageName(name);
    controller->ReadPackage(form);
    EXPECT_FALSE(controller->GetActive());
  }
  // The message a read raises, or "" when it does not.
  AnsiString ReadMessage(bool opened, const AnsiString& name) {
    std::unique_ptr<TForm> form(NewForm());
    try {
      Read(form.get(), opened, name);
    } catch (const LanguageControllerError& e) {
      return e.what();
    }
    return "";
  }
  int opens_ = 0;
  TScriptedModalDriver driver_;  // a message would fail the test, never wait
};

}  // namespace

TEST_F(LangPackagesTest, KeptPackagesGiveWhatADocumentGives) {
  const char* const bodies[] = {
      // Texts of every kind: root, caption, fonts, lists grown and replaced,
      // collections, list-view columns, menu items, a component owned by another.
      "<TfrmLang Caption=\"窗体\" Hint=\"提示\">"
      "<lblTitle Caption=\"标题\" Font.Name=\"宋体\" Font.Size=\"12\" Font.Charset=\"CHINESEBIG5_CHARSET\"/>"
      "<cboKind Items_0=\"一般\" Items_4=\"五\"/><cboUrgent Items_1=\"急\"/>"
      "<memNote Lines_2=\"第三行\" Lines_0=\"第一行\"/><mnuSave Caption=\"保存\"/>"
      "<sbStatus SimpleText=\"就绪\" Panels.Items_0.Text=\"无\"/>"
      "<lvLines Columns_1.Caption=\"品号\"/><lblInner Caption=\"里面\"/></TfrmLang>",
      // The first element of a name in document order wins, nested or not.
      "<TfrmLang><group><lblTitle Caption=\"first\"/></group><lblTitle Caption=\"second\"/>"
      "<cboKind Items_1=\"one\"/><deep><deeper><cboKind Items_1=\"two\"/></deeper></deep></TfrmLang>",
      // A document element named after a component serves the form and the component.
      "<lblTitle Caption=\"root\"><frmLang Caption=\"element\"/></lblTitle>",
      // What a package may not set, and paths that lead nowhere.
      "<TfrmLang Name=\"renamed\" Left=\"5\"><lblTitle Name=\"x\" Top=\"9\" Font..Name=\"y\" Caption.=\"z\"/>"
      "<cboKind Items_x=\"q\" Items_99999=\"far\" Text=\"typed\"/><unknown Caption=\"none\"/></TfrmLang>",
      // Nothing for this form.
      "<TfrmOther Caption=\"other\"/>",
  };
  struct Setting {
    const char* uiCodePage;
    const char* lang;
    UINT acp;
  };
  const Setting settings[] = {{"936", "CHS", 936}, {"437", "ENG", 936}, {"936", "CHS", 950}};
  for (const char* lang : {"CHS", "ENG"})
    for (size_t i = 0; i < std::size(bodies); ++i) Package(lang, bodies[i], "TfrmLang" + std::to_string(i));
  Settle();
  for (const Setting& s : settings) {
    for (size_t i = 0; i < std::size(bodies); ++i) {
      const char* body = bodies[i];
      const AnsiString name = "TfrmLang" + std::to_string(i);
      SCOPED_TRACE(std::string(s.lang) + " " + std::to_string(s.acp) + " " + body);
      SetACP(936);
      Client(s.uiCodePage);
      SetACP(s.acp);
      std::unique_ptr<TForm> opened(NewForm()), kept(NewForm()), untouched(NewForm());
      opens_ = 0;
      Read(opened.get(), true, name);
      Read(opened.get(), true, name);
      EXPECT_EQ(opens_, 2);
      // The second read comes from the kept package.
      Read(kept.get(), false, name);
      Read(kept.get(), false, name);
      EXPECT_EQ(opens_, 2);
      EXPECT_EQ(Snapshot(kept.get()), Snapshot(opened.get()));
      if (std::string(body).find("TfrmOther") == std::string::npos) {
        EXPECT_NE(Snapshot(kept.get()), Snapshot(untouched.get()));
      }
    }
  }
}

// A window shown again and again reads the packages of its class chain with
// one controller: from the kept packages it gets what opening each document
// gives, while components of one class and texts of one name come again
// (in a package, in the next one, at the next show), code has changed texts
// since the last show (set back), and a memo already has a line.
TEST_F(LangPackagesTest, ShowingAgainFromKeptPackagesGivesWhatDocumentsGive) {
  Package("CHS",
          "<TfrmA Caption=\"甲\" Hint=\"\"><lblTitle Caption=\"标题\" Font.Name=\"宋体\"/>"
          "<lblInner Caption=\"里面\" Font.Name=\"宋体\"/><lblSecond Caption=\"第二\" Hint=\"h\"/>"
          "<edtNote Text=\"注\"/><cboKind Items_0=\"一般\" Text=\"typed\"/><cboUrgent Items_1=\"急\"/>"
          "<memNote Lines_0=\"one\" Lines_1=\"二\"/><memOther Lines_0=\"其他\"/>"
          "<mnuSave Caption=\"保存\"/></TfrmA>",
          "TfrmA");
  Package("CHS",
          "<TfrmB Hint=\"乙\"><lblTitle Hint=\"标\"/><lblSecond Caption=\"再\"/><mnuOpen Caption=\"打开\"/>"
          "<memNote Lines_1=\"二\"/><cboKind Items_1=\"紧急\"/></TfrmB>",
          "TfrmB");
  Settle();
  auto newForm = [] {
    TForm* form = NewForm();
    TComponent* more[] = {new TLabel(form), new TEdit(form), new TMemo(form), new TMenuItem(form)};
    const char* const names[] = {"lblSecond", "edtNote", "memOther", "mnuOpen"};
    for (size_t i = 0; i < std::size(more); ++i) more[i]->SetName(names[i]);
    return form;
  };
  std::unique_ptr<TForm> opened(newForm()), kept(newForm());
  auto* openedController = new TMzLangController(opened.get());
  openedController->AfterOpen = TNotifyEvent::Function([this](TObject*) { ++opens_; });
  auto* keptController = new TMzLangController(kept.get());
  const std::vector<AnsiString> chain = {"TfrmA", "TfrmB"};
  for (int show = 0; show < 3; ++show) {
    SCOPED_TRACE(show);
    if (show > 0)
      for (TForm* form : {opened.get(), kept.get()}) {
        As<TLabel>(form->FindComponent("lblTitle"))->SetCaption("changed");
        As<TMemo>(form->FindComponent("memNote"))->Lines()->SetText("x\ny\nz");
      }
    opens_ = 0;
    openedController->ReadPackages(opened.get(), chain);
    keptController->ReadPackages(kept.get(), chain);
    EXPECT_EQ(opens_, 2);
    EXPECT_EQ(Snapshot(kept.get()), Snapshot(opened.get()));
  }
  EXPECT_EQ(As<TLabel>(kept->FindComponent("lblTitle"))->Caption(), "标题");
  EXPECT_EQ(As<TMemo>(kept->FindComponent("memNote"))->Text(), "one\r\n二\r\nz");
}

TEST_F(LangPackagesTest, AKeptPackageFollowsItsFileAndTheCodePage) {
  const AnsiString file = Package("CHS", "<TfrmLang Caption=\"中文一\"/>");
  Settle();
  const std::shared_ptr<const TLangPackage> first = ReadLangPackage(file);
  ASSERT_NE(first->Root(), nullptr);
  ASSERT_EQ(first->Root()->size(), 1u);
  EXPECT_EQ(first->Root()->at(0).Text, "中文一");
  // Unchanged and settled: the same package.
  EXPECT_EQ(ReadLangPackage(file), first);
  // Rewritten with a text of the same length: read again.
  Package("CHS", "<TfrmLang Caption=\"中文二\"/>");
  const std::shared_ptr<const TLangPackage> second = ReadLangPackage(file);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->Root()->at(0).Text, "中文二");
  // Another process code page: the texts as the DOM gives them in it.
  Settle();
  SetACP(950);
  const std::shared_ptr<const TLangPackage> big5 = ReadLangPackage(file);
  EXPECT_NE(big5, second);
  IXMLDOMDocumentPtr document = LangLoadXMLFile(file);
  EXPECT_EQ(big5->Root()->at(0).Text, document->documentElement()->getAttribute("Caption").AsString());
  EXPECT_NE(big5->Root()->at(0).Text, second->Root()->at(0).Text);
  SetACP(936);
  EXPECT_EQ(ReadLangPackage(file)->Root()->at(0).Text, "中文二");
}

TEST_F(LangPackagesTest, FirstNamedAcceptsPlainElementNamesOnly) {
  IXMLDOMDocumentPtr document = LangLoadXMLText(
      "<TfrmLang A=\"1\"><b.c-d X=\"1\"/><_e X=\"2\"/><f X=\"3\"><f X=\"4\"/></f></TfrmLang>");
  const TLangPackage package(document);
  struct Case {
    const char* name;
    const char* x;  // nullptr: none
  };
  for (const Case& c :
       {Case{"b.c-d", "1"}, Case{"_e", "2"}, Case{"f", "3"}, Case{"F", nullptr}, Case{"", nullptr},
        Case{"1f", nullptr}, Case{"f/f", nullptr}, Case{"*", nullptr}, Case{"TfrmLang", nullptr}}) {
    SCOPED_TRACE(c.name);
    const TLangTexts* texts = package.FirstNamed(c.name);
    if (c.x == nullptr) {
      if (std::string(c.name) == "TfrmLang") {
        ASSERT_NE(texts, nullptr);  // the document element is an element of its name
        EXPECT_EQ(texts->at(0).Name, "A");
      } else {
        EXPECT_EQ(texts, nullptr);
      }
      continue;
    }
    ASSERT_NE(texts, nullptr);
    ASSERT_EQ(texts->size(), 1u);
    EXPECT_EQ(texts->at(0).Text, c.x);
  }
}

// Names of the same length and ends as an element's, or one character
// longer or shorter, are found exactly when the document has an element of
// that name, as "//name" selects it.
TEST_F(LangPackagesTest, FirstNamedFindsWhatThePathFinds) {
  const char* const elements[] = {"btnOK", "btnOk", "bOK", "edtName", "edtNamE", "lblA", "Panel1", "Panel12"};
  AnsiString xml = "<TfrmLang A=\"0\">";
  for (size_t i = 0; i < std::size(elements); ++i)
    xml += AnsiString("<") + elements[i] + " X=\"" + std::to_string(i) + "\"/>";
  xml += "</TfrmLang>";
  IXMLDOMDocumentPtr document = LangLoadXMLText(xml);
  const TLangPackage package(document);
  const char* const names[] = {"btnOK",   "btnOk",   "btnXK",   "bOK",   "bXK",      "btOK", "edtName",
                               "edtNamE", "edtXamE", "edtNam",  "lblA",  "lblB",     "lbA",  "Panel1",
                               "Panel2",  "Panel12", "Panel11", "Panel", "TfrmLang", "x",    "btnOKs"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    IXMLDOMNodePtr node = document->selectSingleNode(AnsiString("//") + name);
    const TLangTexts* texts = package.FirstNamed(name);
    ASSERT_EQ(texts != nullptr, node != nullptr);
    if (node == nullptr) continue;
    ASSERT_FALSE(texts->empty());
    EXPECT_EQ(texts->at(0).Text, node->attributes()->item(0)->text());
  }
}

TEST_F(LangPackagesTest, BrokenAndMissingPackagesFailAsOpeningThemDoes) {
  const char* const bodies[] = {"", "<TfrmLang>", "<!-- nothing -->", "<a></b>",
                                nullptr};  // nullptr: no file
  for (size_t i = 0; i < std::size(bodies); ++i)
    if (bodies[i] != nullptr) Package("CHS", bodies[i], "TfrmBad" + std::to_string(i));
  Settle();
  for (size_t i = 0; i < std::size(bodies); ++i) {
    SCOPED_TRACE(bodies[i] != nullptr ? bodies[i] : "(no file)");
    const AnsiString name = "TfrmBad" + std::to_string(i);
    const AnsiString opened = ReadMessage(true, name);
    EXPECT_NE(opened, "");
    EXPECT_EQ(ReadMessage(false, name), opened);
    EXPECT_EQ(ReadMessage(false, name), opened);  // and again from the kept outcome
  }
  // Mended, the package is read.
  Package("CHS", "<TfrmLang Caption=\"mended\"/>", "TfrmBad1");
  std::unique_ptr<TForm> form(NewForm());
  Read(form.get(), false, "TfrmBad1");
  EXPECT_EQ(form->Caption(), "mended");
}

TEST_F(LangPackagesTest, AControllerWithHandlersOrExclusionsOpensTheDocument) {
  Package("CHS",
          "<TfrmLang Caption=\"窗体\"><lblTitle Caption=\"标题\"/><cboKind Items_0=\"一般\"/></TfrmLang>");
  Settle();
  struct Case {
    const char* what;
    std::function<void(TMzLangController*, std::vector<AnsiString>&)> prepare;
    const char* events;  // what the handlers saw
    const char* label;   // the label's caption after the read
  };
  const Case cases[] = {
      {"before load",
       [](TMzLangController* c, std::vector<AnsiString>& seen) {
         c->BeforeLoadComponent =
             TLoadComponentEvent::Function([&seen](TComponent* x, const IXMLDOMNodePtr& node) {
               seen.push_back(x->Name() + ":" + node->nodeName());
             });
       },
       "frmLang:TfrmLang lblTitle:lblTitle cboKind:cboKind", "标题"},
      {"after close",
       [](TMzLangController* c, std::vector<AnsiString>& seen) {
         c->AfterClose = TNotifyEvent::Function([&seen](TObject*) { seen.push_back("closed"); });
       },
       "closed", "标题"},
      {"excluded",
       [](TMzLangController* c, std::vector<AnsiString>&) { c->ExcludeControls()->Add(" LBLTITLE "); }, "",
       "label"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<TForm> form(NewForm());
    auto* controller = new TMzLangController(form.get());
    std::vector<AnsiString> seen;
    c.prepare(controller, seen);
    controller->SetLangPackageName("TfrmLang");
    controller->ReadPackage(form.get());
    AnsiString events;
    for (const AnsiString& s : seen) events += (events.empty() ? "" : " ") + s;
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(As<TLabel>(form->FindComponent("lblTitle"))->Caption(), c.label);
    EXPECT_EQ(form->Caption(), "窗体");
    EXPECT_FALSE(controller->GetActive());
  }
}

}  // namespace dizo

namespace dizo {
namespace {

// A path as the reader took it apart at each text before it kept the parts:
// split at the dots, each part trimmed, then split at its last "_" with the
// number of up to nine digits after it.
struct TReferencePart {
  std::string Whole, Name;
  bool HasUnderscore = false, HasNumber = false;
  int Number = 0;
};
std::vector<TReferencePart> ReferenceParts(const std::string& path) {
  std::vector<TReferencePart> parts;
  for (std::size_t start = 0;;) {
    const std::size_t dot = path.find('.', start);
    TReferencePart p;
    p.Whole = vcl::Trim(path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    const std::size_t bar = p.Whole.rfind('_');
    p.Name = p.Whole;
    if (bar != std::string::npos) {
      p.HasUnderscore = true;
      p.Name = p.Whole.substr(0, bar);
      const std::string digits = p.Whole.substr(bar + 1);
      if (!digits.empty() && digits.size() <= 9 &&
          digits.find_first_not_of("0123456789") == std::string::npos) {
        p.HasNumber = true;
        p.Number = std::stoi(digits);
      }
    }
    parts.push_back(p);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts;
}

}  // namespace

TEST(LangPath, PartsAreWhatSplittingEachTextGave) {
  const char* const paths[] = {"Caption",
                               "Font.Name",
                               " Font . Size ",
                               "Items_0",
                               "Items_12",
                               "Lines_",
                               "Items_x",
                               "Items_1x",
                               "Items_123456789",
                               "Items_1234567890",
                               "Panels.Items_3.Text",
                               "Columns_1.Caption",
                               "a_b_7",
                               "Caption.",
                               ".Caption",
                               "Font..Name",
                               "",
                               ".",
                               "  ",
                               "_5",
                               "Caption. . ",
                               "Items_007"};
  for (const char* text : paths) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    const TLangPath path = TLangPath::Of(text);
    const std::vector<TReferencePart> expected = ReferenceParts(text);
    ASSERT_EQ(path.Parts.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const TLangPathPart& p = path.Parts[i];
      EXPECT_EQ(p.Whole, expected[i].Whole);
      EXPECT_EQ(p.Name, expected[i].Name);
      EXPECT_EQ(p.HasUnderscore, expected[i].HasUnderscore);
      EXPECT_EQ(p.HasNumber, expected[i].HasNumber);
      EXPECT_EQ(p.Number, expected[i].Number);
      bool remains = false;
      for (std::size_t k = i + 1; k < expected.size(); ++k) remains = remains || !expected[k].Whole.empty();
      EXPECT_EQ(path.RemainsAfter(i), remains) << "after part " << i;
    }
  }
}

}  // namespace dizo
