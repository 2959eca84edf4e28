// Language packages: the language folder by code page, the property paths a
// package sets on a test form (lists, collections, object properties), what
// it may never set, exclusions, the controller's states and events, single
// messages, and the texts converted for the interface's code page.
#include "localisation/LanguageController.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "kernel/knlLog.h"
#include "localisation/LangCommon.h"
#include "localisation/Language_Convert.h"
#include "platform/db/DataModule.h"
#include "platform/rtl/Collection.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Definitions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ListView.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/MzLookup.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TreeView.h"
#include "tests/kernel/ConfigFixture.h"

namespace dizo {

using namespace vcl;

// A status bar whose panels are a published collection.
class TTestPanel : public TCollectionItem {
  VCL_CLASS(TTestPanel, TCollectionItem)
  explicit TTestPanel(TCollection* collection = nullptr) : TCollectionItem(collection) {}
  AnsiString Text;
};
VCL_IMPLEMENT_CLASS(TTestPanel)
VCL_PUBLISHED(TTestPanel) { Prop("Text", &TTestPanel::Text); }

class TTestStatusBar : public TComponent {
  VCL_CLASS(TTestStatusBar, TComponent)
  explicit TTestStatusBar(TComponent* owner) : TComponent(owner) {
    // Two panels exist from the start, so Items_0 and Items_1 in a package path have a target and
    // Items_7 lies beyond the count.
    Panels.Add();
    Panels.Add();
  }
  // The collection is told to create TTestPanel items, which is what makes the unchecked cast in
  // Panel valid. The index passed there must be below the count, here 0 or 1.
  TCollection Panels{TTestPanel::StaticClass(), this};
  TTestPanel* Panel(int i) { return static_cast<TTestPanel*>(Panels.Items(i)); }
};
VCL_IMPLEMENT_CLASS(TTestStatusBar)
VCL_PUBLISHED(TTestStatusBar) {
  // The getter hands out the address of the live collection, so a path such as Panels.Items_0.Text
  // ends in the bar's own panel and not in a copy.
  Prop("Panels", [](TTestStatusBar& s) { return &s.Panels; });
}

// A data-aware edit: its Text is the field's value, never a package's.
class TTestDBEdit : public TComponent {
  VCL_CLASS(TTestDBEdit, TComponent)
  explicit TTestDBEdit(TComponent* owner) : TComponent(owner) {}
  // Text and DataField start with values that differ from what the packages below try to write, so
  // a write that slips through shows. Hint is published in the same way but may be set: the
  // refusal concerns the property, not the whole component.
  AnsiString Text = "field value";
  AnsiString DataField = "TA001";
  AnsiString Hint;
};
VCL_IMPLEMENT_CLASS(TTestDBEdit)
VCL_PUBLISHED(TTestDBEdit) {
  Prop("Text", &TTestDBEdit::Text);
  Prop("DataField", &TTestDBEdit::DataField);
  Prop("Hint", &TTestDBEdit::Hint);
}

// A list whose lines cannot be replaced, on a component that lists it.
class TRefusingList : public TStringList {
 public:
  // Replacing a line raises, while adding one still works; the constructor of TTestFixedList
  // relies on that to put "fixed" in the list.
  void Put(int, const AnsiString&) override { throw Exception("the lines are fixed"); }
};
class TTestFixedList : public TComponent {
  VCL_CLASS(TTestFixedList, TComponent)
  explicit TTestFixedList(TComponent* owner) : TComponent(owner) { Items.Add("fixed"); }
  TRefusingList Items;
  AnsiString Hint;
};
VCL_IMPLEMENT_CLASS(TTestFixedList)
VCL_PUBLISHED(TTestFixedList) {
  // Without the cast the lambda would return TRefusingList*; with it the property is declared as
  // TStrings, the type under which the other list properties here are published too. The virtual
  // Put still reaches the refusing list.
  Prop("Items", [](TTestFixedList& l) { return static_cast<TStrings*>(&l.Items); });
  Prop("Hint", &TTestFixedList::Hint);
}

// A dataset-like component: its texts are commands, not captions.
class TTestQuery : public TComponent {
  VCL_CLASS(TTestQuery, TComponent)
  explicit TTestQuery(TComponent* owner) : TComponent(owner) { SQL.Add("SELECT 1"); }
  AnsiString CommandText = "SELECT * FROM COPTA";
  AnsiString Filter;
  AnsiString Caption;  // read-only: a package cannot write it
  TStringList SQL;
  TNotifyEvent OnClick;
  Integer Left = 5;
};
VCL_IMPLEMENT_CLASS(TTestQuery)
VCL_PUBLISHED(TTestQuery) {
  Prop("CommandText", &TTestQuery::CommandText);
  Prop("Filter", &TTestQuery::Filter);
  // A getter without a setter makes Caption read-only. CommandText, Filter and Left are published
  // by member pointer, as the writable Hint of TTestDBEdit is, so for them it is the package rules
  // and not the property itself that must keep a write out.
  Prop("Caption", [](TTestQuery& q) { return q.Caption; });
  Prop("SQL", [](TTestQuery& q) { return static_cast<TStrings*>(&q.SQL); });
  Prop("OnClick", &TTestQuery::OnClick);
  Prop("Left", &TTestQuery::Left);
}

// The grid package's combo box, as the reader factory recognises it by class name.
class TwwDBCustomComboBox : public TComponent {
  VCL_CLASS(TwwDBCustomComboBox, TComponent)
  explicit TwwDBCustomComboBox(TComponent* owner) : TComponent(owner) {}
  TStringList Items;
  // -1 means that nothing is selected. Nothing links this field to Items: changing the lines
  // leaves the index as it is until the ItemIndex property is written.
  int ItemIndex = -1;
};
VCL_IMPLEMENT_CLASS(TwwDBCustomComboBox)
VCL_PUBLISHED(TwwDBCustomComboBox) {
  Prop("Items", [](TwwDBCustomComboBox& c) { return static_cast<TStrings*>(&c.Items); });
  Prop(
      "ItemIndex", [](TwwDBCustomComboBox& c) { return c.ItemIndex; },
      [](TwwDBCustomComboBox& c, int v) { c.ItemIndex = v; });
}
// The fixture creates this descendant, which publishes nothing of its own; Items and ItemIndex are
// inherited from the base class.
class TwwDBComboBox : public TwwDBCustomComboBox {
  VCL_CLASS(TwwDBComboBox, TwwDBCustomComboBox)
  using TwwDBCustomComboBox::TwwDBCustomComboBox;
};
VCL_IMPLEMENT_CLASS(TwwDBComboBox)

// A component that owns others (as a frame does).
class TTestContainer : public TComponent {
  VCL_CLASS(TTestContainer, TComponent)
  explicit TTestContainer(TComponent* owner) : TComponent(owner) {}
  AnsiString Caption = "container";
};
VCL_IMPLEMENT_CLASS(TTestContainer)
VCL_PUBLISHED(TTestContainer) { Prop("Caption", &TTestContainer::Caption); }

// A form whose definition switches its language controller on while it is
// being loaded.
class TLoadedLangForm : public TForm {
  VCL_CLASS(TLoadedLangForm, TForm)
  explicit TLoadedLangForm(TComponent* owner) : TForm(owner) {}
  TMzLangController* LangController = nullptr;
  // Starts as true, so the test that expects false also fails when Define has not run at all.
  bool OpenDuringDefinition = true;
  // The XML text is given before the controller is switched on, because new text closes a
  // controller and opening needs a source. GetActive is read at once, while the form is still
  // loading, to record that SetActive(true) has not opened anything yet.
  void Define() {
    LangController = new TMzLangController(this);
    LangController->SetName("LangController");
    LangController->XMLText()->SetText("<TLoadedLangForm Caption=\"loaded\"/>");
    LangController->SetActive(true);
    OpenDuringDefinition = LangController->GetActive();
  }
};
VCL_IMPLEMENT_CLASS(TLoadedLangForm)
VCL_DEFINITION(TLoadedLangForm, Define)

namespace {

const char* const ClientFolder = "C:\\Zarada\\Client\\";

// The form owns the components made here, directly or through pnlHead, and the raw pointers are
// valid until TearDown frees it. A test that needs another component adds it with Make and need
// not free it.
class LanguageControllerTest : public test::ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    // The process code page and the interface code page both start as 936, so texts are handed out
    // without conversion and packages come from the CHS folder. Unloading the code table drops
    // whatever an earlier test has loaded; a test that converts installs its own.
    SetACP(936);
    UnloadLanguageTable();
    Client("936");
    form = new TForm(nullptr);
    form->SetName("frmLang");
    form->SetCaption("built-in");
    label = Make<TLabel>("lblTitle");
    label->SetCaption("label");
    combo = Make<TComboBox>("cboKind");
    combo->Items()->SetText("a\r\nb\r\nc");
    // A selection other than the default lets a test see whether replacing the lines loses it.
    combo->SetItemIndex(1);
    shortCombo = Make<TComboBox>("cboShort");
    shortCombo->Items()->SetText("x\r\ny");
    memo = Make<TMemo>("memNote");
    status = Make<TTestStatusBar>("sbStatus");
    dbEdit = Make<TTestDBEdit>("edtTA001");
    query = Make<TTestQuery>("qryMain");
    wwCombo = Make<TwwDBComboBox>("cboUrgent");
    wwCombo->Items.SetText("1\r\n2");
    wwCombo->ItemIndex = 0;
    menu = Make<TMenuItem>("mnuSave");
    menu->SetCaption("save");
    container = Make<TTestContainer>("pnlHead");
    // pnlInner belongs to pnlHead and not to the form, so the form's own component list does not
    // contain it. It gets its texts only if the reader goes down into the components that a
    // component owns.
    inner = new TTestContainer(container);
    inner->SetName("pnlInner");
    controller = Make<TMzLangController>("LangController");
  }
  void TearDown() override {
    // Freeing the form frees the components it owns, the controller included; none of them may be
    // deleted separately.
    form->Free();
    UnloadLanguageTable();
    ConfigFixture::TearDown();
  }
  // T needs a constructor taking its owner, and the form must exist already. The name matters as
  // much as the type, since a package addresses a component by an element of that name.
  template <class T>
  T* Make(const char* name) {
    T* c = new T(form);
    c->SetName(name);
    return c;
  }
  // The client configuration with an interface code page, and its folder.
  void Client(const std::string& uiCodePage) {
    WriteRegistry({{"ClientPath", ClientFolder}});
    WriteFile(std::string(ClientFolder) + "ZaradaC.ini", "[CodePage]\r\nUICodePage=" + uiCodePage + "\r\n");
  }
  // A package file in a language folder, written in GBK.
  void Package(const std::string& lang, const std::string& name, const std::string& body) {
    WriteFile(std::string(ClientFolder) + "MultiLanguage\\" + lang + "\\" + name + ".Lng",
              "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n" + body);
  }
  // Needed before any text is converted between GB and Big5, as the conversion reads this table
  // from the client folder.
  void InstallCodeTable() {
    WriteFile(std::string(ClientFolder) + "Language", ReadFileBytes(LANGUAGE_TABLE_FILE));
  }
  // Opens XML text and reads the form with it.
  void ReadForm(const std::string& xml) {
    // New text closes a controller that is open, so SetActive(true) parses this text even when a
    // test calls the helper again. XML that does not parse raises there, and the form is then left
    // unread.
    controller->XMLText()->SetText(xml);
    controller->SetActive(true);
    controller->GetLangReader()->ReadComponent(form);
  }

  TScriptedModalDriver driver;  // answers any dialog
  TForm* form = nullptr;
  TLabel* label = nullptr;
  TComboBox *combo = nullptr, *shortCombo = nullptr;
  TMemo* memo = nullptr;
  TTestStatusBar* status = nullptr;
  TTestDBEdit* dbEdit = nullptr;
  TTestQuery* query = nullptr;
  TwwDBComboBox* wwCombo = nullptr;
  TMenuItem* menu = nullptr;
  TTestContainer *container = nullptr, *inner = nullptr;
  TMzLangController* controller = nullptr;
};

TEST_F(LanguageControllerTest, LanguageFolderByInterfaceCodePage) {
  struct Case {
    const char* codePage;
    const char* lang;  // "" no folder name
  };
  // The name goes with the whole code page: 9360 begins with 936 and still has no folder. The
  // three known pages lead to three different folders, so the check for a folder not yet on disk
  // holds in each round although earlier rounds have created theirs.
  for (const Case& c : {Case{"936", "CHS"}, Case{"950", "CHT"}, Case{"437", "ENG"}, Case{"1252", ""},
                        Case{"", ""}, Case{"9360", ""}}) {
    EXPECT_EQ(CodePageLangName(c.codePage), c.lang) << c.codePage;
    Client(c.codePage);
    // No folder on disk yet: no language folder.
    EXPECT_EQ(GetLangFolder(dtClient), "") << c.codePage;
    if (*c.lang == 0) continue;
    const AnsiString folder = AnsiString(ClientFolder) + "MultiLanguage\\" + c.lang + "\\";
    ASSERT_TRUE(ForceDirectories(folder));
    EXPECT_EQ(GetLangFolder(dtClient), folder);
    EXPECT_EQ(LangPackageFile(dtClient, "TfrmBase"), folder + "TfrmBase.Lng");
  }
  // The server configuration names its own folder.
  WriteRegistry({{"ClientPath", ClientFolder}, {"ServerPath", "C:\\Zarada\\Server"}});
  // ServerPath is written without a closing backslash and ClientPath with one; the folder expected
  // below has its separator in both cases.
  WriteFile("C:\\Zarada\\Server\\ZaradaS.ini", "[CodePage]\r\nUICodePage=950\r\n");
  ASSERT_TRUE(ForceDirectories("C:\\Zarada\\Server\\MultiLanguage\\CHT\\"));
  EXPECT_EQ(GetLangFolder(dtServer), "C:\\Zarada\\Server\\MultiLanguage\\CHT\\");
}

TEST_F(LanguageControllerTest, WithoutAFolderPackagesAreLookedUpByBareName) {
  Client("1252");
  controller->SetLangPackageName("TfrmBare");
  EXPECT_EQ(controller->FileName(), "TfrmBare.Lng");
  const std::string cwd = std::filesystem::current_path().string();
  // A bare name is resolved against the current directory, so the test moves there. That directory
  // belongs to the whole process, hence the return to the saved one at the end. The file is
  // written by its native path, not through the mapped C: drive.
  std::filesystem::current_path(root_);
  WriteFileAtomic((root_ / "TfrmBare.Lng").string(), "<TfrmBare><sTitle Msg=\"bare\"/></TfrmBare>");
  EXPECT_EQ(GetLangMessage(dtClient, "TfrmBare", "sTitle", "default"), "bare");
  controller->SetActive(true);
  EXPECT_TRUE(controller->GetActive());
  std::filesystem::current_path(cwd);
}

TEST_F(LanguageControllerTest, PropertyPathsOnAForm) {
  // A path is followed part by part: Panels.Items_0.Text takes the collection Panels, its item 0
  // and then that item's Text. Font.Charset is given by the name of the constant and Font.Size by
  // its digits, and both must arrive as numbers.
  ReadForm(
      "<TfrmLang Caption=\"from the root\">"
      "<lblTitle Caption=\"标题\" Hint=\"提示\" Font.Name=\"宋体\" Font.Charset=\"CHINESEBIG5_CHARSET\""
      " Font.Size=\"12\"/>"
      "<cboKind Items_0=\"一般\" Items_1=\"紧急\"/>"
      "<cboShort Items_5=\"六\"/>"
      "<memNote Lines_1=\"第二行\"/>"
      "<sbStatus Panels.Items_0.Text=\"就绪\" Panels.Items_1.Text=\"空白\" Panels.Items_7.Text=\"none\"/>"
      "<mnuSave Caption=\"保存\" Hint=\"存盘\"/>"
      "<cboUrgent Items_1=\"急\"/>"
      "</TfrmLang>");
  // The form gets the document element's texts.
  EXPECT_EQ(form->Caption(), "from the root");
  EXPECT_EQ(label->Caption(), "标题");
  EXPECT_EQ(label->Hint(), "提示");
  EXPECT_EQ(label->Font()->Name(), "宋体");
  EXPECT_EQ(label->Font()->Charset(), CHINESEBIG5_CHARSET);
  EXPECT_EQ(label->Font()->Size(), 12);
  // Items replaced, the selected item kept.
  EXPECT_EQ(combo->Items()->Text(), "一般\r\n紧急\r\nc\r\n");
  EXPECT_EQ(combo->ItemIndex(), 1);
  // A line beyond the list grows it with empty lines.
  ASSERT_EQ(shortCombo->Items()->Count(), 6);
  EXPECT_EQ(shortCombo->Items()->Strings(1), "y");
  for (int i = 2; i < 5; ++i) EXPECT_EQ(shortCombo->Items()->Strings(i), "");
  EXPECT_EQ(shortCombo->Items()->Strings(5), "六");
  EXPECT_EQ(memo->Lines()->Count(), 2);
  EXPECT_EQ(memo->Lines()->Strings(1), "第二行");
  // Collection items; an item beyond the count sets nothing.
  EXPECT_EQ(status->Panel(0)->Text, "就绪");
  EXPECT_EQ(status->Panel(1)->Text, "空白");
  EXPECT_EQ(menu->Caption(), "保存");
  EXPECT_EQ(menu->Hint, "存盘");
  // The grid package's combo box keeps its selection too.
  EXPECT_EQ(wwCombo->Items.Strings(1), "急");
  EXPECT_EQ(wwCombo->ItemIndex, 0);
}

TEST_F(LanguageControllerTest, LookupButtonHintsAndNavigatorHintsAreTexts) {
  auto* lookup = Make<TMzBtnDBCombo>("cboTA001");
  auto* navigator = Make<TDBNavigator>("navFoot");
  ReadForm(
      "<TfrmLang><cboTA001 ButtonHint=\"查询单别\" DataField=\"TA002\"/>"
      "<navFoot Hints_1=\"上一笔\" Hints_2=\"下一笔\" Hints_99999=\"far\"/></TfrmLang>");
  EXPECT_EQ(lookup->ButtonHint(), "查询单别");
  // Setting ButtonHint on the lookup must also reach the button inside it, so both are checked.
  EXPECT_EQ(lookup->Button()->Hint(), "查询单别");
  EXPECT_EQ(LangGetStrProp(lookup, "DataField"), "");
  ASSERT_EQ(navigator->Hints()->Count(), 3);  // grown to the line, the far line refused
  EXPECT_EQ(navigator->Hints()->Strings(1), "上一笔");
  EXPECT_EQ(navigator->Hints()->Strings(2), "下一笔");
  EXPECT_EQ(navigator->Buttons(nbPrior)->Hint(), "上一笔");
  EXPECT_EQ(navigator->Buttons(nbNext)->Hint(), "下一笔");
}

TEST_F(LanguageControllerTest, ARefusedLineIsLoggedAndTheNextAttributeApplied) {
  auto* fixed = Make<TTestFixedList>("lstFixed");
  const AnsiString log = AlertLogFileName(LogFolder(), "LanguageController", "D", Now());
  // The log is removed first, so that a message found afterwards comes from this reading and not
  // from an earlier one on the same day.
  DeleteFile(log);
  // Hint stands after the refused line in the same element, so its value shows that the exception
  // from Put ends one attribute and not the whole component.
  ReadForm("<TfrmLang><lstFixed Items_0=\"changed\" Hint=\"still set\"/></TfrmLang>");
  EXPECT_EQ(fixed->Items.Strings(0), "fixed");
  EXPECT_EQ(fixed->Hint, "still set");
  ASSERT_TRUE(FileExists(log));
  const AnsiString text = ReadFileBytes(log);
  EXPECT_NE(text.find("lstFixed: line 0 refused: the lines are fixed"), AnsiString::npos) << text;
}

TEST_F(LanguageControllerTest, AMessageThatCannotBeReadIsLoggedAndGivesTheDefault) {
  const AnsiString log = AlertLogFileName(LogFolder(), "LanguageController", "D", Now());
  DeleteFile(log);
  // The same kind of name makes SetLangPackageName raise. Here the caller gets the default
  // instead, and the log is the trace that remains of the reason.
  EXPECT_EQ(GetLangMessage(dtClient, "..\\TdmRadical", "sCreator", "default"), "default");
  ASSERT_TRUE(FileExists(log));
  const AnsiString text = ReadFileBytes(log);
  EXPECT_NE(text.find("..\\TdmRadical: message sCreator: Invalid language package name"), AnsiString::npos)
      << text;
}

TEST_F(LanguageControllerTest, ListViewColumnsAndItemsAndTreeNodesInOverallOrder) {
  auto* list = Make<TListView>("lvValues");
  for (const char* c : {"code", "name"}) list->Columns()->Add()->SetCaption(c);
  for (const char* c : {"r0", "r1"}) list->Items()->Add()->SetCaption(c);
  auto* tree = Make<TTreeView>("tvGroups");
  // Items_n counts the nodes from top to bottom, children included: top is 0, child is 1 and
  // second is 2, although second is the next node at its own level. Items_3 therefore has no node.
  // A tree has no Columns, so that path leads nowhere.
  TTreeNode* top = tree->Items()->Add(nullptr, "top");
  tree->Items()->AddChild(top, "child");
  tree->Items()->Add(nullptr, "second");
  ReadForm(
      "<TfrmLang><lvValues Columns_1.Caption=\"名称\" Items_1.Caption=\"第二\" Items_5.Caption=\"none\""
      " Columns_9.Caption=\"none\"/>"
      "<tvGroups Items_1.Text=\"子\" Items_2.Text=\"第二组\" Items_3.Text=\"none\" Columns_0.Text=\"none\"/>"
      "</TfrmLang>");
  EXPECT_EQ(list->Column(0)->Caption(), "code");
  EXPECT_EQ(list->Column(1)->Caption(), "名称");
  EXPECT_EQ(list->Items()->Item(0)->Caption(), "r0");
  EXPECT_EQ(list->Items()->Item(1)->Caption(), "第二");
  EXPECT_EQ(tree->Items()->Item(0)->Text(), "top");
  EXPECT_EQ(tree->Items()->Item(1)->Text(), "子");
  EXPECT_EQ(tree->Items()->Item(2)->Text(), "第二组");
}

TEST_F(LanguageControllerTest, AFormIsReadFromTheRootAndThenFromItsOwnElement) {
  // The root gives the caption "root" and the hint, then the element frmLang overwrites the
  // caption with "own". It says nothing about the hint, so the root's hint stays.
  ReadForm("<Root Caption=\"root\" Hint=\"root hint\"><frmLang Caption=\"own\"/></Root>");
  EXPECT_EQ(form->Caption(), "own");
  EXPECT_EQ(form->Hint(), "root hint");
  // Another component is not read from the root.
  EXPECT_EQ(label->Caption(), "label");
}

// Forms and data modules among a form's components, between components of
// many other classes, are read from the root as the reader reads them, from
// a package read before as from the document.
TEST_F(LanguageControllerTest, OwnedFormsAndDataModulesAreReadFromTheRootAsTheReaderDoes) {
  const char* xml = "<TPkgRoot Caption=\"root\" Hint=\"root hint\"><frmInner Caption=\"inner\"/></TPkgRoot>";
  Package("CHS", "TPkgRoot", xml);
  std::vector<TControl*> controls;
  std::vector<TCustomForm*> forms;
  // The remainders mix the classes: 0, 6, 12 and 18 become forms, 3, 9, 15 and 21 data modules,
  // and the others labels when even and buttons when odd. One form alone, frmInner, has an element
  // of its own in the package.
  for (int i = 0; i < 24; ++i) {
    const std::string n = std::to_string(i);
    if (i % 6 == 0) {
      auto* inner = new TForm(form);
      inner->SetName(i == 0 ? "frmInner" : "frmInner" + n);
      forms.push_back(inner);
    } else if (i % 6 == 3) {
      (new TDataModule(form))->SetName("dmInner" + n);
    } else if (i % 2 == 0) {
      controls.push_back(Make<TLabel>(("lblMore" + n).c_str()));
    } else {
      controls.push_back(Make<TButton>(("btnMore" + n).c_str()));
    }
  }
  // Collects the texts and then blanks them, so the second reading starts from empty values and
  // cannot match by leftovers of the first. The order is the outer form, then caption and hint of
  // each inner form, then the hints of the controls.
  auto read = [&] {
    std::vector<std::string> out{form->Caption(), form->Hint()};
    for (TCustomForm* f : forms) out.insert(out.end(), {f->Caption(), f->Hint()});
    for (TControl* c : controls) out.push_back(c->Hint());
    for (TControl* c : controls) c->SetHint("");
    for (TCustomForm* f : forms) {
      f->SetCaption("");
      f->SetHint("");
    }
    form->SetCaption("");
    form->SetHint("");
    return out;
  };
  ReadForm(xml);
  controller->SetActive(false);
  const std::vector<std::string> byReader = read();
  // The XML text is emptied and a package name given, so ReadPackage takes the same content from
  // the file instead of the document opened above.
  controller->XMLText()->Clear();
  controller->SetLangPackageName("TPkgRoot");
  controller->ReadPackage(form);
  EXPECT_EQ(read(), byReader);
  // Entries 0 and 1 belong to the outer form, so 2 and 3 are the caption and hint of frmInner: the
  // caption from its own element, the hint from the root. Controls without an element get no text
  // from the root.
  EXPECT_EQ(byReader[2], "inner");
  EXPECT_EQ(byReader[3], "root hint");
}

TEST_F(LanguageControllerTest, TheFirstElementOfANameAnywhereInTheDocumentIsUsed) {
  ReadForm(
      "<TfrmLang><group><lblTitle Caption=\"first\"/></group>"
      "<lblTitle Caption=\"second\" Hint=\"second hint\"/></TfrmLang>");
  EXPECT_EQ(label->Caption(), "first");
  // Elements of the same name are not merged: the second one has a hint that the first lacks, and
  // the label still gets none.
  EXPECT_EQ(label->Hint(), "");
}

TEST_F(LanguageControllerTest, APackageSetsOnlyTexts) {
  // These values are taken before the reading, because the test compares with whatever the
  // components start with and does not fix their defaults.
  const int formLeft = form->Left(), labelLeft = label->Left(), memoLines = memo->Lines()->Count();
  const TColor fontColor = label->Font()->Color();
  // The attributes cover different reasons for refusal: real properties that are not texts, such
  // as Left, Tag, Font.Color and the event; commands and data bindings; an index on a property
  // that is no list, as in Caption_2; line numbers that are too large or no number; and paths with
  // an unknown part. The hint of edtTA001 shows that the rest of an element is still applied.
  ReadForm(
      "<TfrmLang Name=\"frmOther\" Left=\"500\" OnClick=\"Close\">"
      "<lblTitle Name=\"lblOther\" Left=\"77\" Visible=\"False\" Tag=\"9\" Font.Color=\"clRed\""
      " Caption_2=\"no list\"/>"
      "<edtTA001 Text=\"injected\" DataField=\"TA002\" Hint=\"hint is fine\"/>"
      "<qryMain CommandText=\"DELETE FROM COPTA\" Filter=\"1=1\" SQL_0=\"DROP TABLE COPTA\" Caption=\"x\""
      " OnClick=\"FormClose\" Left=\"1\"/>"
      "<memNote Lines_99999999=\"far\" Lines_4096=\"beyond\" Lines_x=\"bad\" Lines_=\"bad\"/>"
      "<cboKind Items.Text=\"all\" Nothing.Caption=\"x\" Font.Nothing.Name=\"x\"/>"
      "</TfrmLang>");
  EXPECT_EQ(form->Name(), "frmLang");
  EXPECT_EQ(form->Left(), formLeft);
  EXPECT_EQ(label->Name(), "lblTitle");
  EXPECT_EQ(label->Left(), labelLeft);
  EXPECT_TRUE(label->Visible());
  EXPECT_EQ(label->Tag, 0);
  EXPECT_EQ(label->Font()->Color(), fontColor);
  EXPECT_EQ(label->Caption(), "label");
  EXPECT_EQ(dbEdit->Text, "field value");
  EXPECT_EQ(dbEdit->DataField, "TA001");
  EXPECT_EQ(dbEdit->Hint, "hint is fine");
  EXPECT_EQ(query->CommandText, "SELECT * FROM COPTA");
  EXPECT_EQ(query->Filter, "");
  EXPECT_EQ(query->SQL.Text(), "SELECT 1\r\n");
  EXPECT_FALSE(query->OnClick);
  EXPECT_EQ(query->Left, 5);
  // Lines_4096 is refused just as Lines_99999999 is, so the list must not have grown by a single
  // empty line.
  EXPECT_EQ(memo->Lines()->Count(), memoLines);
  EXPECT_EQ(combo->Items()->Count(), 3);
  // Items.Text would replace the entire list at once; lines can be set by number, not through the
  // list's own text.
  EXPECT_EQ(combo->Items()->Strings(0), "a");
}

TEST_F(LanguageControllerTest, ExcludedComponentsKeepTheirTextsAndTheirOwnedOnesAreRead) {
  // Names are compared without regard to case and surrounding blanks: "  PNLHEAD " excludes
  // pnlHead. An exclusion covers that one component, which is why pnlInner, owned by it, is read
  // nevertheless.
  controller->ExcludeControls()->SetText("  PNLHEAD \r\nlbltitle");
  ReadForm(
      "<TfrmLang><pnlHead Caption=\"head\"/><pnlInner Caption=\"inner\"/>"
      "<lblTitle Caption=\"title\"/><cboKind Items_0=\"k\"/></TfrmLang>");
  EXPECT_EQ(container->Caption, "container");
  EXPECT_EQ(inner->Caption, "inner");
  EXPECT_EQ(label->Caption(), "label");
  EXPECT_EQ(combo->Items()->Strings(0), "k");

  // Changing the list refreshes the open reader's copy.
  controller->ExcludeControls()->Clear();
  // The reader is not opened again here, so the emptied list has to reach the reader that already
  // exists.
  controller->GetLangReader()->ReadComponent(form);
  EXPECT_EQ(container->Caption, "head");
  EXPECT_EQ(label->Caption(), "title");
}

TEST_F(LanguageControllerTest, LoadEventsSeeEachComponentWithItsNode) {
  std::vector<std::string> log;
  controller->BeforeLoadComponent =
      TLoadComponentEvent::Function([&](TComponent* c, const IXMLDOMNodePtr& n) {
        log.push_back("before " + c->Name() + " " + n->nodeName());
      });
  // The caption is recorded for labels and is blank for other components, which is why some
  // expected entries end in a space. For the label it is already "t", so the event comes after the
  // texts have been set.
  controller->AfterLoadComponent = TLoadComponentEvent::Function([&](TComponent* c, const IXMLDOMNodePtr&) {
    log.push_back("after " + c->Name() + " " + (Is<TLabel>(c) ? static_cast<TLabel*>(c)->Caption() : ""));
  });
  // Components without an element, such as cboKind, raise no events. The form is matched with the
  // document element whatever its name, here Pkg. pnlHead has no element either, yet pnlInner
  // below it is reached.
  ReadForm("<Pkg><lblTitle Caption=\"t\"/><pnlInner Caption=\"i\"/></Pkg>");
  const std::vector<std::string> expected = {"before frmLang Pkg",       "after frmLang ",
                                             "before lblTitle lblTitle", "after lblTitle t",
                                             "before pnlInner pnlInner", "after pnlInner "};
  EXPECT_EQ(log, expected);

  // The reader keeps the handlers of the moment of opening.
  controller->BeforeLoadComponent = nullptr;
  log.clear();
  controller->GetLangReader()->ReadComponent(label);
  // One entry before and one after: the handler cleared on the controller is still called by the
  // open reader. A controller opened afterwards would take the handlers as they are then.
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(LanguageControllerTest, OpeningFailuresAndTheMissingReader) {
  // Returns the text of a controller error, or "no error" when nothing is raised. An exception of
  // another type passes through and fails the test.
  auto message = [](const std::function<void()>& f) -> std::string {
    try {
      f();
    } catch (const LanguageControllerError& e) {
      return e.Message;
    }
    return "no error";
  };
  EXPECT_EQ(message([&] { controller->SetActive(true); }), "Cannot Find File !");
  EXPECT_EQ(message([&] { controller->GetLangReader(); }), "No active LanguageController!");

  // A package that does not load raises the parser's reason as it stands.
  auto reasonOfFile = [](const AnsiString& file) { return LangLoadXMLFile(file)->parseError()->reason(); };
  const AnsiString missingFile = "C:\\Zarada\\Client\\MultiLanguage\\CHS\\TfrmMissing.Lng";
  controller->SetFileName(missingFile);
  const std::string missing = message([&] { controller->SetActive(true); });
  EXPECT_NE(missing.find("TfrmMissing.Lng"), std::string::npos) << missing;
  EXPECT_EQ(missing, reasonOfFile(missingFile));
  EXPECT_FALSE(controller->GetActive());

  Package("CHS", "TfrmBroken", "<TfrmBroken Caption=\"open\"><unclosed></TfrmBroken>");
  const AnsiString brokenFile = std::string(ClientFolder) + "MultiLanguage\\CHS\\TfrmBroken.Lng";
  controller->SetFileName(brokenFile);
  const std::string brokenPackage = message([&] { controller->SetActive(true); });
  EXPECT_NE(brokenPackage, "no error");
  EXPECT_EQ(brokenPackage, reasonOfFile(brokenFile));
  EXPECT_FALSE(controller->GetActive());

  const AnsiString brokenText = "<TfrmLang Caption=\"open\"><unclosed></TfrmLang>";
  controller->XMLText()->SetText(brokenText);
  // File name and XML text exclude each other: setting the text has cleared the name, so the
  // opening below parses the text and not the broken file.
  EXPECT_EQ(controller->FileName(), "");
  const std::string broken = message([&] { controller->SetActive(true); });
  EXPECT_NE(broken, "no error");
  // The text is read back from the list and not taken from brokenText, because a list ends its
  // lines with a line break when it gives its text, and the parser must be shown exactly what the
  // controller parsed.
  EXPECT_EQ(broken, LangLoadXMLText(controller->XMLText()->Text())->parseError()->reason());
  EXPECT_FALSE(controller->GetActive());
  EXPECT_EQ(message([&] { controller->GetLangReader(); }), "No active LanguageController!");

  // A document type is refused, so no entity is ever expanded.
  controller->XMLText()->SetText("<!DOCTYPE x [<!ENTITY e \"boom\">]><TfrmLang Caption=\"&e;\"/>");
  EXPECT_THROW(controller->SetActive(true), LanguageControllerError);
}

TEST_F(LanguageControllerTest, StatesAndNotifications) {
  std::vector<std::string> log;
  auto note = [&](const char* what) {
    // The returned handler outlives this call, so it keeps its own copy of the pointer to the
    // literal and refers to the test's log. A missing sender would change the entry and so fail
    // the comparison.
    return TNotifyEvent::Function([&log, what](TObject* sender) {
      log.push_back(std::string(what) + (sender != nullptr ? "" : " without sender"));
    });
  };
  controller->BeforeOpen = note("before open");
  controller->AfterOpen = note("after open");
  controller->BeforeClose = note("before close");
  controller->AfterClose = note("after close");
  controller->XMLText()->SetText("<TfrmLang Caption=\"x\"/>");
  controller->SetActive(true);
  controller->SetActive(true);  // already open: nothing
  EXPECT_TRUE(controller->GetActive());
  controller->SetActive(false);
  controller->SetActive(false);
  EXPECT_EQ(log, (std::vector<std::string>{"before open", "after open", "before close", "after close"}));

  // New XML text closes; a new file name clears the XML text and closes.
  controller->SetActive(true);
  log.clear();
  // The log now holds three pairs: closing through the new text, opening again, and closing
  // through the new file name. Closing caused by a change of source raises the same events as
  // SetActive(false).
  controller->XMLText()->SetText("<TfrmLang Caption=\"y\"/>");
  EXPECT_FALSE(controller->GetActive());
  controller->SetActive(true);
  controller->SetFileName("C:\\other.Lng");
  EXPECT_FALSE(controller->GetActive());
  EXPECT_EQ(controller->XMLText()->Count(), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"before close", "after close", "before open", "after open",
                                           "before close", "after close"}));
}

TEST_F(LanguageControllerTest, ActiveGivenWhileLoadingOpensAfterLoading) {
  auto* f = CreateForm<TLoadedLangForm>(nullptr);
  // The request made while loading was remembered and not carried out; after CreateForm the
  // controller is open without a further call.
  EXPECT_FALSE(f->OpenDuringDefinition);
  EXPECT_TRUE(f->LangController->GetActive());
  f->LangController->GetLangReader()->ReadComponent(f);
  EXPECT_EQ(f->Caption(), "loaded");
  f->Free();
}

TEST_F(LanguageControllerTest, PackageNameSetsTheFileInTheLanguageFolderAndIsPublished) {
  Package("CHS", "TfrmLang", "<TfrmLang Caption=\"中文\"/>");
  // The controller is opened on other text first, so the package name has something to close and
  // to replace.
  controller->XMLText()->SetText("<x/>");
  controller->SetActive(true);
  // The properties are set by name through the published list, the way a form definition sets
  // them, and not through the methods.
  SetPropValue(controller, "LangPackageName", "TfrmLang");
  EXPECT_EQ(controller->FileName(), AnsiString(ClientFolder) + "MultiLanguage\\CHS\\TfrmLang.Lng");
  EXPECT_FALSE(controller->GetActive());
  SetPropValue(controller, "Active", true);
  EXPECT_TRUE(GetPropValue(controller, "Active").AsBoolean());
  controller->GetLangReader()->ReadComponent(form);
  EXPECT_EQ(form->Caption(), "中文");
  EXPECT_EQ(GetEnumProp(controller, "DesignType"), "dtClient");
  EXPECT_NE(GetPropInfo(controller, "AfterLoadComponent"), nullptr);
  EXPECT_NE(GetPropInfo(controller, "ExcludeControls"), nullptr);

  // The refused names hold a backslash, a slash, a drive colon and a control character. A refusal
  // leaves the earlier name in place, as the last line checks.
  for (const char* bad : {"..\\..\\Secret", "sub/TfrmLang", "C:TfrmLang", "Tfrm\tLang"})
    EXPECT_THROW(controller->SetLangPackageName(bad), LanguageControllerError) << bad;
  EXPECT_EQ(controller->LangPackageName(), "TfrmLang");
}

// Reading a chain of packages at once does what naming and reading each in
// turn does: the texts applied in order, a name without a package left
// out, the last name, file and code page kept, a bad name refused after the
// packages before it were read; a handler that changes the configuration
// while it observes the reading is seen by the next name.
TEST_F(LanguageControllerTest, ReadingAChainIsNamingAndReadingEachInTurn) {
  Package("CHS", "TPkgA", "<TPkgA><lblTitle Caption=\"a\"/><mnuSave Caption=\"a-save\"/></TPkgA>");
  Package("CHS", "TPkgC", "<TPkgC><lblTitle Caption=\"c\"/></TPkgC>");
  Package("CHT", "TPkgC", "<TPkgC><lblTitle Caption=\"c-big5\"/></TPkgC>");
  struct TState {
    std::string title, save, name, file, codePage;
    bool operator==(const TState&) const = default;
  };
  auto state = [&] {
    return TState{label->Caption(), menu->Caption(), controller->LangPackageName(), controller->FileName(),
                  controller->UICodePage};
  };
  // Both texts and the package name go back to a known start; otherwise a chain could match by
  // what the one before it left behind.
  auto reset = [&] {
    label->SetCaption("label");
    menu->SetCaption("save");
    controller->SetLangPackageName("");
  };
  // The reference that ReadPackages is measured against. The name is set even when its file is
  // missing, so the controller ends with the last name of the chain; the reading is skipped in
  // that case because ReadPackage raises for a missing file.
  auto oneByOne = [&](const std::vector<AnsiString>& names) {
    for (const AnsiString& name : names) {
      controller->SetLangPackageName(name);
      if (controller->FileName().empty() || !FileExists(controller->FileName())) continue;
      controller->ReadPackage(form);
    }
  };
  // TPkgB has no file. The chains put it in the middle and alone, and cover reversed order, no
  // names, a repeated name and an empty last name.
  const std::vector<std::vector<AnsiString>> chains = {
      {"TPkgA", "TPkgB", "TPkgC"}, {"TPkgC", "TPkgA"}, {"TPkgB"}, {}, {"TPkgA", "TPkgA"}, {"TPkgA", ""}};
  for (const auto& chain : chains) {
    SCOPED_TRACE(chain.size());
    reset();
    oneByOne(chain);
    const TState expected = state();
    reset();
    controller->ReadPackages(form, chain);
    EXPECT_EQ(state(), expected);
  }
  reset();
  controller->ReadPackages(form, {"TPkgA", "TPkgC"});
  // TPkgA sets title "a" and save "a-save"; TPkgC then overwrites the title with "c" and does not
  // mention mnuSave, so "a-save" remains.
  EXPECT_EQ(state(), (TState{"c", "a-save", "TPkgC",
                             std::string(ClientFolder) + "MultiLanguage\\CHS\\TPkgC.Lng", "936"}));

  reset();
  // The bad name stands between two good ones. The label shows "a" and the name stays TPkgA, so
  // the first package was read, the refused name was not taken over and TPkgC was not reached.
  EXPECT_THROW(controller->ReadPackages(form, {"TPkgA", "..\\TPkgC", "TPkgC"}), LanguageControllerError);
  EXPECT_EQ(label->Caption(), "a");
  EXPECT_EQ(controller->LangPackageName(), "TPkgA");

  // Observed: the configuration changed by a handler names the folder of
  // another interface language for the next package.
  ASSERT_TRUE(ForceDirectories(std::string(ClientFolder) + "MultiLanguage\\CHT\\"));
  reset();
  // The form's event for TPkgA changes the interface code page to 950. The file for TPkgC must be
  // looked up after that, in the CHT folder, which gives "c-big5"; resolving all names before the
  // first reading would give "c".
  controller->AfterLoadComponent = TLoadComponentEvent::Function([&](TComponent* c, const IXMLDOMNodePtr&) {
    if (c == form) Client("950");
  });
  controller->ReadPackages(form, {"TPkgA", "TPkgC"});
  EXPECT_EQ(label->Caption(), "c-big5");
  EXPECT_EQ(controller->UICodePage, "950");
}

TEST_F(LanguageControllerTest, GetLangMessageReadsTheMsgAttributeOrGivesTheDefault) {
  Package("CHS", "TdmRadical",
          "<TdmRadical><sCreator Msg=\"建立者\"/><sEmpty Msg=\"\"/><sNoMsg Text=\"x\"/>"
          "<sCreator Msg=\"second\"/></TdmRadical>");
  Package("CHS", "TBroken", "<TBroken><sCreator Msg=\"x\"></TBroken>");
  struct Case {
    const char *package, *name, *expected;
  };
  // An empty Msg is a text and is returned as it is, while an element without Msg gives the
  // default. Of two sCreator elements the first counts. The name is not evaluated as a path
  // expression: the one with @Msg and a union selects nothing.
  for (const Case& c : {Case{"TdmRadical", "sCreator", "建立者"}, Case{"TdmRadical", "sEmpty", ""},
                        Case{"TdmRadical", "sNoMsg", "default"}, Case{"TdmRadical", "sMissing", "default"},
                        Case{"TMissing", "sCreator", "default"}, Case{"TBroken", "sCreator", "default"},
                        Case{"TdmRadical", "sCreator/@Msg | //*", "default"},
                        Case{"TdmRadical", "", "default"}, Case{"..\\TdmRadical", "sCreator", "default"}})
    EXPECT_EQ(GetLangMessage(dtClient, c.package, c.name, "default"), c.expected)
        << c.package << " " << c.name;
  // Without a configuration there is no folder and no such bare file.
  WriteEmptyRegistry();
  EXPECT_EQ(GetLangMessage(dtClient, "TdmRadical", "sCreator", "default"), "default");
}

TEST_F(LanguageControllerTest, TextsAreHandedOutInTheInterfacesCodePage) {
  InstallCodeTable();
  // A Big5 interface on a GB system: the package's GB texts become Big5.
  Client("950");
  Package("CHT", "TfrmLang",
          "<TfrmLang Caption=\"國\"><lblTitle Caption=\"国中\"/><sMsg Msg=\"中文\"/></TfrmLang>");
  controller->SetLangPackageName("TfrmLang");
  controller->SetActive(true);
  controller->GetLangReader()->ReadComponent(form);
  // The package holds the traditional form 國 here and the simplified 国 in the label; both come out
  // as the Big5 bytes B0 EA. The label's second character 中 becomes A4 A4.
  EXPECT_EQ(form->Caption(), "\xB0\xEA");
  EXPECT_EQ(label->Caption(), "\xB0\xEA\xA4\xA4");
  EXPECT_EQ(GetLangMessage(dtClient, "TfrmLang", "sMsg", ""), "\xA4\xA4\xA4\xE5");

  // A GB interface on a Big5 system: the Big5 texts become GB.
  SetACP(950);
  Client("936");
  WriteFile(std::string(ClientFolder) + "MultiLanguage\\CHS\\TfrmMsg.Lng",
            "<?xml version=\"1.0\" encoding=\"GBK\"?><TfrmMsg><sMsg Msg=\"中文\"/></TfrmMsg>");
  // These are the GB bytes of 中文. The process code page is 950 at this point, so the text passes
  // through Big5 and must come back as GB for the 936 interface.
  EXPECT_EQ(GetLangMessage(dtClient, "TfrmMsg", "sMsg", ""), "\xD6\xD0\xCE\xC4");

  // The interface's own code page: unchanged.
  SetACP(936);
  EXPECT_EQ(GetLangMessage(dtClient, "TfrmMsg", "sMsg", ""), "中文");
  // With 437 as the interface code page a plain text is returned unchanged.
  EXPECT_EQ(LangTextForInterface("abc", "437"), "abc");
  EXPECT_TRUE(driver.Records.empty());
}

// Packages and the configuration are kept in memory between look-ups; a
// change between two look-ups is seen.
TEST_F(LanguageControllerTest, GetLangMessageSeesAPackageOrTheConfigurationChangedBetweenTwoLookUps) {
  const std::string file = std::string(ClientFolder) + "MultiLanguage\\CHS\\TfrmKept.Lng";
  // The streams and filesystem calls below do not go through the mapping of the C: drive, so they
  // need the native path of the same file.
  const std::string native = MapPath(file);
  // "one" and "two" have the same length, so a package rewritten with the other has an unchanged
  // size; "three" changes the size as well.
  auto package = [](const char* msg) {
    return std::string("<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<TfrmKept><sMsg Msg=\"") + msg +
           "\"/></TfrmKept>";
  };
  struct Case {
    const char* how;
    std::function<void()> change;
    const char* seen;
  } cases[] = {
      {"written in place, same size", [&] { std::ofstream(native, std::ios::binary) << package("two"); },
       "two"},
      {"replaced", [&] { WriteFile(file, package("three")); }, "three"},
      {"broken", [&] { WriteFile(file, "<TfrmKept><sMsg Msg=\"x\"></TfrmKept>"); }, "default"},
      {"removed", [&] { DeleteFile(file); }, "default"},
      {"another interface code page", [&] { Client("950"); }, "default"},
      {"the language folder gone",
       [&] { std::filesystem::remove_all(std::filesystem::path(native).parent_path()); }, "default"},
      {"the registry naming no client folder", [&] { WriteEmptyRegistry(); }, "default"},
  };
  // Every round starts by restoring the configuration and the file, because a change may have
  // removed the file, its folder or the registry entry that leads to it. The list has a case for
  // each thing a look-up depends on.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Client("936");
    WriteFile(file, package("one"));
    std::this_thread::sleep_for(std::chrono::milliseconds(250));  // settled: kept after the first look-up
    EXPECT_EQ(GetLangMessage(dtClient, "TfrmKept", "sMsg", "default"), "one");
    // The first look-up reads the settled file; the second may answer from memory and must give
    // the same text.
    EXPECT_EQ(GetLangMessage(dtClient, "TfrmKept", "sMsg", "default"), "one");
    c.change();
    // Asked straight after the change and again once the file has settled, since a result kept in
    // between must not bring the old text back.
    EXPECT_EQ(GetLangMessage(dtClient, "TfrmKept", "sMsg", "default"), c.seen);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));  // and once the change has settled
    EXPECT_EQ(GetLangMessage(dtClient, "TfrmKept", "sMsg", "default"), c.seen);
  }
  // A package written again right after it was read is read again.
  Client("936");
  for (int i = 0; i < 10; ++i) {
    WriteFile(file, package("one"));
    EXPECT_EQ(GetLangMessage(dtClient, "TfrmKept", "sMsg", "default"), "one");
    // The temporary stream is closed at the end of this statement, so the new text is on disk
    // before the look-up. Size is unchanged and no pause separates the writes, so the file time
    // may be the same too; a look-up trusting size and time alone could still answer "one". Ten
    // rounds make such a coincidence likelier.
    std::ofstream(native, std::ios::binary) << package("two");
    EXPECT_EQ(GetLangMessage(dtClient, "TfrmKept", "sMsg", "default"), "two");
  }
}

}  // namespace
}  // namespace dizo
