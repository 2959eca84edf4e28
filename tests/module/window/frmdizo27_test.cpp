// The change-order window through the controller: what it reports to the
// host, what the system values hide, the look-up keys, the item before the
// change, the default-selection check before saving, the key filters and
// printing.
#include <iostream>
#include <map>

#include "controls/FDBGrid.h"
#include "controls/LabelledEdits.h"
#include "localisation/Language_Convert.h"
#include "module/Dizo27View.h"
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/MzLookup.h"
#include "tests/module/window/Dizo27WindowFixture.h"

namespace dizo::test {
namespace {

// The data columns a grid shows, by field name.
std::vector<AnsiString> GridColumns(TwwDBGrid* Grid) {
  std::vector<AnsiString> names;
  for (int i = 0; i < Grid->FieldCount(); ++i)
    if (TField* f = Grid->Fields(i)) names.push_back(f->FieldName);
  return names;
}

bool Shows(TwwDBGrid* Grid, const char* Field) {
  const auto names = GridColumns(Grid);
  return std::find(names.begin(), names.end(), Field) != names.end();
}

// A look-up key on a control; the key as the window leaves it (a refused
// look-up aborts silently, as a key press would).
Word Press(TfrmDizo27* w, Word Key, TWinControl* Control) {
  try {
    if (Key == VK_F2)
      w->OpenF2Window(Key, Control);
    else
      w->OpenF3Window(Key, Control);
  } catch (const EAbort&) {
    Key = 0;
  }
  return Key;
}

TEST_F(Dizo27Window, TheControllerOpensItAsTheLibrarysMainFormWithItsVersionStamp) {
  TfrmDizo27* w = OpenByController();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Controller().GetFormText(), u"890322");
  EXPECT_EQ(w->VersionStamp, "890322");
  EXPECT_TRUE(w->Visible());
  EXPECT_EQ(w->EditState(), 0);
  EXPECT_GT(w->Dm()->cdsMain->RecordCount(), 1);
}

TEST_F(Dizo27Window, OpensWithTheDemoChangeOrdersAndTheProgramsSettings) {
  TfrmDizo27* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->Dm()->cdsMain->Active());
  EXPECT_GT(w->Dm()->cdsMain->RecordCount(), 1);
  EXPECT_GT(w->Dm()->cdsBody1->RecordCount(), 0);
  EXPECT_TRUE(Shows(w->gdBody1, "TB104"));
  // The settings of the program.
  EXPECT_EQ(w->ConfirmField, "TA007");
  EXPECT_EQ(w->ConfirmLinkField, "TB012");
  EXPECT_EQ(w->ConfirmDateField, "TA003");
  EXPECT_EQ(w->FlowField, "TA011");
  EXPECT_EQ(w->BodyTitleFields, "TB104,TB004C1");
  EXPECT_EQ(w->DocumentFields, "cdsBody1:TB104;cdsFoot:TC005");
  EXPECT_EQ(w->KeyCombo, w->edTA001);
  EXPECT_EQ(w->FirstEdit, w->edTA009);
  EXPECT_EQ(w->Dm()->AutoKeyField, "TA002");
  EXPECT_EQ(w->Dm()->DocDateField, "TA009");
  // Dataset names of the settings in any letter case reach their datasets.
  const AnsiString required = UpperCase(w->RequiredFields());
  for (const char* entry : {"CDSBODY1:TB104,TB012,TB013", "CDSFOOT:TC011", "CDSMAIN:", "TA009"})
    EXPECT_NE(required.find(entry), AnsiString::npos) << entry << " in " << w->RequiredFields();
  auto editFormat = [](TDataSet* ds, const char* name) {
    return As<TNumericField>(ds->FieldByName(name))->EditFormat;
  };
  EXPECT_EQ(editFormat(w->Dm()->cdsFoot, "TC009"), "##0.");
  EXPECT_FALSE(editFormat(w->Dm()->cdsHand, "TL005").empty());
  // The date edit mask of the layout on the two head dates.
  EXPECT_FALSE(w->Dm()->cdsMain->FieldByName("TA009")->EditMask.empty());
  EXPECT_EQ(w->Dm()->cdsMain->FieldByName("TA003")->EditMask,
            w->Dm()->cdsMain->FieldByName("TA009")->EditMask);
  // The detail windows are made at the end of the initialisation; the
  // component-line window's button follows it.
  EXPECT_NE(w->FootWindow, nullptr);
  EXPECT_NE(w->HandWindow, nullptr);
  EXPECT_EQ(w->FootWindow->Owner(), w);
  EXPECT_TRUE(w->btnFoot->Enabled());
  EXPECT_EQ(w->btnFoot, w->gdBody1->IndicatorButton());
  for (const auto& r : Messages()) ADD_FAILURE() << r.Caption << ": " << r.Text;
  w->GetFormImage()->SaveToFile(std::string(TEST_BINARY_DIR) + "/dizo27-inprocess.png");
}

struct TSysCase {
  std::map<AnsiString, AnsiString> Values;
  std::vector<const char*> HiddenControls, HiddenHead, HiddenBody, ShownBody;
};

TEST_F(Dizo27Window, SystemValuesHideTheirControlsAndColumns) {
  const TSysCase cases[] = {
      {{{"SYS060", "N"}, {"SYS024", "2"}}, {"cboTA011"}, {"TA011"}, {}, {"TB004C5", "TB006"}},
      {{{"SYS060", "Y"}, {"SYS042", "N"}, {"SYS024", "2"}}, {"edTA012"}, {"TA012"}, {}, {"TB009"}},
      {{{"SYS078", "N"}, {"SYS079", "N"}, {"SYS024", "2"}}, {}, {}, {"TB009"}, {"TB004C5"}},
      {{{"SYS024", "1"}}, {}, {}, {"TB004C5", "TB006"}, {"TB009"}},
      {{{"SYS024", "0"}}, {}, {}, {"TB004C5", "TB006"}, {}},
  };
  for (const TSysCase& c : cases) {
    SCOPED_TRACE(c.Values.begin()->first + "=" + c.Values.begin()->second);
    world.SysOverrides = c.Values;
    TfrmDizo27* w = Open();
    ASSERT_NE(w, nullptr);
    for (const char* name : c.HiddenControls) {
      auto* control = As<TControl>(w->FindComponent(name));
      ASSERT_NE(control, nullptr) << name;
      EXPECT_FALSE(control->Visible()) << name;
    }
    if (c.Values.count("SYS060") && c.Values.at("SYS060") == "Y") {
      EXPECT_TRUE(w->cboTA011->Visible());
    }
    for (const char* f : c.HiddenHead) {
      EXPECT_FALSE(w->Dm()->cdsMain->FieldByName(f)->Visible) << f;
      EXPECT_FALSE(Shows(w->gdHead, f)) << f;
    }
    for (const char* f : c.HiddenBody) EXPECT_FALSE(Shows(w->gdBody1, f)) << f;
    for (const char* f : c.ShownBody) EXPECT_TRUE(Shows(w->gdBody1, f)) << f;
    TDataSet* foot = w->Dm()->cdsFoot;
    const bool routing = !c.Values.count("SYS079") || c.Values.at("SYS079") != "N";
    EXPECT_EQ(foot->FieldByName("TC011")->Visible, routing);
    EXPECT_EQ(foot->FieldByName("TC005C5")->Visible, c.Values.at("SYS024") == "2");
  }
}

TEST_F(Dizo27Window, LookUpKeysAskTheHostForTheChangeOrdersTables) {
  TfrmDizo27* w = Open();
  ASSERT_NE(w, nullptr);
  TDataSet* body = w->Dm()->cdsBody1;
  world.env.host->F2Window->Handlers["F2GetData"] = [](std::vector<Variant>&) { return Variant(); };
  world.env.host->F2Window->Handlers["ShowInputDay"] = [](std::vector<Variant>&) {
    return Variant("20240301");
  };
  world.env.host->F2Window->Handlers["GetPhrase2"] = [](std::vector<Variant>& args) {
    args[3] = Variant(AnsiString("常用"));
    return Variant(Integer(0));
  };

  // In browse a look-up on the grid neither edits nor asks anything.
  w->gdBody1->SetSelectedField(body->FieldByName("TB104"));
  Press(w, VK_F2, w->gdBody1);
  EXPECT_EQ(body->State(), dsBrowse);
  EXPECT_TRUE(LookupCalls().empty());

  ASSERT_TRUE(w->EditRecord());
  ASSERT_EQ(body->State(), dsBrowse);
  struct TCase {
    TWinControl* Control;
    const char* Column;  // the grid's column; nullptr for a head control
    const char* Table;
    const char* Code;
    std::vector<Variant> Params;
  } cases[] = {
      {w->gdBody1, "TB104", "BOMMC", "01", {}},
      {w->gdBody1, "TB009", "CMSMQ", "02", {"51"}},
      {w->edTA001, nullptr, "CMSMQ", "01", {Integer(41), "admin"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Table + std::string(" ") + c.Code);
    if (body->State() != dsBrowse) body->Cancel();
    if (c.Column != nullptr) w->gdBody1->SetSelectedField(body->FieldByName(c.Column));
    const size_t before = LookupCalls().size();
    Press(w, VK_F2, c.Control);
    ASSERT_EQ(LookupCalls().size(), before + 1);
    const Variant args = LookupCalls().back();
    EXPECT_EQ(VarToStr(args.GetElement({0})), c.Table);
    EXPECT_EQ(VarToStr(args.GetElement({1})), c.Code);
    const Variant params = args.GetElement({2});
    ASSERT_EQ(params.IsArray() ? params.ElementCount() : 0, int(c.Params.size()));
    for (size_t i = 0; i < c.Params.size(); ++i)
      EXPECT_EQ(VarToStr(params.GetElement({params.LowBound(1) + int(i)})), VarToStr(c.Params[i]));
    if (c.Column != nullptr) {
      EXPECT_EQ(body->State(), dsEdit) << "the body line is put into edit";
    }
  }
  // A read-only column consumes the key and asks nothing.
  w->gdBody1->SetSelectedField(body->FieldByName("TB004C1"));
  const size_t before = LookupCalls().size();
  EXPECT_EQ(Press(w, VK_F2, w->gdBody1), 0);
  EXPECT_EQ(LookupCalls().size(), before);
  // The date and phrase pickers of the head.
  driver.Records.clear();
  Press(w, VK_F2, w->edTA009);
  EXPECT_EQ(w->Dm()->cdsMain->FieldByName("TA009")->AsString(), "20240301");
  Press(w, VK_F2, w->edTA005);
  EXPECT_EQ(w->Dm()->cdsMain->FieldByName("TA005")->AsString(), "常用");
}

// The corner button posts the pending body line before it shows the line's
// component lines modally; F2 on the remark column picks a common phrase.
TEST_F(Dizo27Window, TheCornerButtonPostsTheLineAndShowsItsComponentLines) {
  TfrmDizo27* w = Open();
  ASSERT_NE(w, nullptr);
  TDataSet* body = w->Dm()->cdsBody1;
  ASSERT_TRUE(w->EditRecord());
  world.env.host->F2Window->Handlers["GetPhrase2"] = [](std::vector<Variant>& args) {
    args[3] = Variant(AnsiString("常用"));
    return Variant(Integer(0));
  };
  // The remark column is not among the columns shown: shown for the look-up.
  body->FieldByName("TB010")->Visible = true;
  w->gdBody1->LayoutChanged();
  w->gdBody1->SetSelectedField(body->FieldByName("TB010"));
  ASSERT_EQ(w->gdBody1->SelectedField(), body->FieldByName("TB010"));
  Press(w, VK_F2, w->gdBody1);
  EXPECT_EQ(body->State(), dsEdit);
  EXPECT_EQ(body->FieldByName("TB010")->AsString(), "常用");
  AnsiString shown;
  TDataSetState state = dsInactive;
  driver.Answer([&](TCustomForm& form) {
    shown = form.ClassName();
    state = body->State();
    w->SetEditState(0);  // closed as after a save: the close checks have their own tests
    form.SetModalResult(mrOk);
  });
  w->btnFoot->Click();
  w->SetEditState(1);
  EXPECT_EQ(shown, "TfrmDizo27FF");
  EXPECT_EQ(state, dsBrowse);
  EXPECT_EQ(body->FieldByName("TB010")->AsString(), "常用");
  w->CancelEdit(false);
}

// The rows of the item-before-change dialog, read from the pick list.
using TRows = std::vector<std::pair<AnsiString, AnsiString>>;

TEST_F(Dizo27Window, TheItemBeforeTheChangeShowsTheItemMastersAnswerBySystemValues) {
  // The item master's answer for "61": name, spec, unit, small unit.
  auto& validator = world.env.host->Validator->Handlers["CheckValue"];
  const auto demo = validator;
  validator = [demo](std::vector<Variant>& args) {
    if (VarToStr(args[0]) != "INVMB" || VarToStr(args[1]) != "61") return demo(args);
    if (VarToStr(args[3].GetElement({args[3].LowBound(1)})) != "OLD-1") return Variant(false);
    args[4] = VarArrayOf({"旧主件", "规格A", "PCS", "BOX"});
    return Variant(true);
  };
  struct TCase {
    const char* Sys078;
    const char* Sys024;
    TRows Rows;
  } cases[] = {
      {"N",
       "1",
       {{"主件品号", "OLD-1"},
        {"品名", "旧主件"},
        {"规格", "规格A"},
        {"单位", "PCS"},
        {"标准批量", "100"},
        {"版本", "0007"},
        {"子件关系", "1.必选，唯一"}}},
      {"N",
       "2",
       {{"主件品号", "OLD-1"},
        {"品名", "旧主件"},
        {"规格", "规格A"},
        {"单位", "PCS"},
        {"小单位", "BOX"},
        {"标准批量", "100"},
        {"版本", "7"},
        {"子件关系", "1.必选，唯一"}}},
      {"Y",
       "1",
       {{"主件品号", "OLD-1"},
        {"品名", "旧主件"},
        {"规格", "规格A"},
        {"单位", "PCS"},
        {"标准批量", "100"},
        {"版本", "7"},
        {"子件关系", "1.必选，唯一"},
        {"工单别", "5101"}}},
      {"Y",
       "2",
       {{"主件品号", "OLD-1"},
        {"品名", "旧主件"},
        {"规格", "规格A"},
        {"单位", "PCS"},
        {"小单位", "BOX"},
        {"标准批量", "100"},
        {"版本", "7"},
        {"子件关系", "1.必选，唯一"},
        {"工单别", "5101"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Sys078) + c.Sys024);
    world.SysOverrides = {{"SYS078", c.Sys078}, {"SYS024", c.Sys024}};
    TfrmDizo27* w = Open();
    ASSERT_NE(w, nullptr);
    TDataSet* body = w->Dm()->cdsBody1;
    ASSERT_TRUE(w->EditRecord());
    body->Edit();
    for (auto [name, value] :
         {std::pair{"TB104", "OLD-1"}, {"TB108", "100"}, {"TB107", "7"}, {"TB109", "5101"}, {"TB119", "1"}}) {
      TField* f = body->FieldByName(name);
      f->ReadOnly = false;
      const TFieldNotifyEvent validate = f->OnValidate;
      f->OnValidate = nullptr;
      f->SetAsString(value);
      f->OnValidate = validate;
    }
    TRows shown;
    driver.Answer([&shown](TCustomForm& form) {
      auto* grid = As<TStringGrid>(form.FindComponent("StringGrid1"));
      ASSERT_NE(grid, nullptr) << form.ClassName();
      for (int r = 0; r < grid->RowCount(); ++r) shown.emplace_back(grid->Cells(0, r), grid->Cells(1, r));
      form.SetModalResult(mrCancel);
    });
    ASSERT_EQ(body->FieldByName("TB104")->AsString(), "OLD-1");
    w->btnTB104Click(w->btnTB104);
    EXPECT_EQ(shown, c.Rows);
    // F3 on the column shows the same dialog; another relation value gives no text.
    body->FieldByName("TB119")->SetAsString("9");
    shown.clear();
    driver.Answer([&shown](TCustomForm& form) {
      auto* grid = As<TStringGrid>(form.FindComponent("StringGrid1"));
      for (int r = 0; grid != nullptr && r < grid->RowCount(); ++r)
        shown.emplace_back(grid->Cells(0, r), grid->Cells(1, r));
      form.SetModalResult(mrCancel);
    });
    w->gdBody1->SetSelectedField(body->FieldByName("TB104"));
    Press(w, VK_F3, w->gdBody1);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[c.Sys024[0] == '2' ? 7 : 6], (std::pair<AnsiString, AnsiString>{"子件关系", ""}));
    // An item the master does not know, or none, shows nothing.
    for (const char* item : {"NOSUCH", ""}) {
      body->FieldByName("TB104")->OnValidate = nullptr;
      body->FieldByName("TB104")->SetAsString(item);
      const size_t records = driver.Records.size();
      w->btnTB104Click(w->btnTB104);
      EXPECT_EQ(driver.Records.size(), records) << item;
    }
    w->CancelEdit(false);
  }
}

TEST_F(Dizo27Window, KeyFiltersDropLettersFromTheUrgencyAndTheVersion) {
  TfrmDizo27* w = Open();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->EditRecord());
  const char keys[] = {'1', 'a', '9', 'Z', '\b', '-', '\r'};
  for (char key : keys) {
    char k = key;
    w->edTA004KeyPress(w->edTA004, k);
    EXPECT_EQ(k, (key >= '0' && key <= '9') || key == '\b' ? key : 0) << key;
  }
  TDataSet* body = w->Dm()->cdsBody1;
  for (const char* column : {"TB007", "TB008"}) {
    w->gdBody1->SetSelectedField(body->FieldByName(column));
    for (char key : keys) {
      char k = key;
      w->gdBody1KeyPress(w->gdBody1, k);
      const bool digitOnly = std::string(column) == "TB007";
      const bool passes = (key >= '0' && key <= '9') || key == '\b' || key == '\r';
      EXPECT_EQ(k, !digitOnly || passes ? key : 0) << column << " " << key;
    }
  }
  // Typed through the window's key path into the head edit.
  w->Activate();
  w->FocusControl(w->edTA004);
  w->edTA004->SetText("");
  SendText(w, "x7y");
  EXPECT_EQ(w->edTA004->Text(), "7");
  w->CancelEdit(false);
}

TEST_F(Dizo27Window, SavingChecksTheDefaultSelectionsOfEveryConfiguredBodyLine) {
  TfrmDizo27* w = Open();
  ASSERT_NE(w, nullptr);
  TdmDizo27* dm = w->Dm();
  ASSERT_TRUE(w->EditRecord());
  TwwClientDataSet* body = dm->cdsBody1;
  TwwClientDataSet* foot = dm->cdsFoot;
  driver.Records.clear();
  world.env.host->Asked.clear();
  // Two configured body lines needing exactly one default: the first has
  // one, the second two. The rules of the fields are detached to stage them.
  auto put = [](TDataSet* ds, const char* name, const char* value) {
    TField* f = ds->FieldByName(name);
    f->ReadOnly = false;
    const TFieldNotifyEvent validate = f->OnValidate;
    f->OnValidate = nullptr;
    f->SetAsString(value);
    f->OnValidate = validate;
  };
  auto stage = [&](int defaults) {
    put(body, "TB004C3", "C");
    put(body, "TB019", "1");
    body->Post();
    for (int i = 0; i < 2; ++i) {
      foot->Append();
      for (auto [name, value] : {std::pair{"TC004", i == 0 ? "9010" : "9020"},
                                 {"TC005", i == 0 ? "PU-3001" : "PU-3002"},
                                 {"TC008", "1"},
                                 {"TC009", "1"},
                                 {"TC011", "0010"},
                                 {"TC015", i < defaults ? "Y" : "N"}})
        put(foot, name, value);
      foot->Post();
    }
  };
  body->First();
  body->Edit();
  stage(1);
  body->Append();
  for (auto [name, value] : {std::pair{"TB104", "FG-1001"}, {"TB012", "N"}, {"TB013", "Y"}})
    put(body, name, value);
  stage(2);
  // The line the user stands on has no component lines: the check still
  // covers every line.
  body->Append();
  for (auto [name, value] : {std::pair{"TB104", "FG-1002"}, {"TB012", "N"}, {"TB013", "Y"}})
    put(body, name, value);
  body->Post();
  const int current = body->RecNo();
  const int bodyRows = body->RecordCount();
  const int applies = world.env.proxy.Count("AS_ApplyUpdates");
  EXPECT_THROW(w->SaveRecord(), EAbort);
  ASSERT_FALSE(world.env.host->Asked.empty());
  EXPECT_EQ(world.env.host->Asked.back(), "E200645");
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_EQ(world.env.proxy.Count("AS_ApplyUpdates"), applies) << "nothing is sent";
  EXPECT_EQ(body->RecordCount(), bodyRows) << "the edits stay";
  EXPECT_EQ(body->RecNo(), current) << "the current line stays current";
  EXPECT_EQ(w->EditState(), 1);
}

TEST_F(Dizo27Window, PrintingRunsTheProgramMastersReport) {
  TfrmDizo27* w = Open();
  ASSERT_NE(w, nullptr);
  // The program master record's report program replaces the built-in one.
  EXPECT_EQ(w->Broker->ProgramID, "DIZO27");
  EXPECT_EQ(w->Broker->GetProgramAttr(), "DIZO27R");
  EXPECT_EQ(w->ReportProgram, "DIZO27R");
  Variant login, params;
  ASSERT_TRUE(w->BuildPrintParams(login, params));
  ASSERT_TRUE(login.IsArray());
  EXPECT_EQ(VarToStr(login.GetElement({login.LowBound(1) + 2})), "DIZO27R");
  EXPECT_EQ(VarToStr(login.GetElement({login.LowBound(1)})), "admin");
}

// A Big5 interface over the GB database: the head page and the grids show
// the data in Big5.
TEST_F(Dizo27Window, ABig5InterfaceShowsTheHeadAndBodyInBig5) {
  world.WriteClientIni("950");
  TfrmDizo27* w = Open();
  ASSERT_NE(w, nullptr);
  TDataSet* head = w->Dm()->cdsMain;
  ASSERT_EQ(head->FieldByName("TA005")->AsString(), "客户要求变更");
  // As it is first shown, and after a change.
  for (int round = 0; round < 2; ++round) {
    EXPECT_NE(w->edTA005->Text(), "客户要求变更") << round;
    EXPECT_EQ(w->edTA005->Text(), head->FieldByName("TA005")->DisplayText()) << round;
    EXPECT_NE(w->txtTA001C->Caption(), "一般变更单") << round;
    head->Edit();
    head->FieldByName("TA006")->SetAsString("备注");
    head->Post();
  }
}

// The drop-down lists as each shipped package gives them: every line keeps
// its stored value and the separator after the value in its display text
// (the head's sign-off status writes "." but ":" for the status being sent,
// the browse grid's ":" throughout); in simplified Chinese each line is the
// window's own.
TEST_F(Dizo27Window, EachLanguagesListsKeepTheirValuesAndSeparators) {
  for (const char* codePage : {"936", "950", "437"}) {
    SCOPED_TRACE(codePage);
    world.WriteClientIni(codePage);
    TfrmDizo27* w = Open();
    ASSERT_NE(w, nullptr);
    const std::pair<TwwDBComboBox*, const std::vector<AnsiString>&> lists[] = {
        {w->cboTA011, SignOffStatusItems(false)}, {w->cboTA011G, SignOffStatusItems(true)},
        {w->cboTA007G, ConfirmStateItems()},      {w->cboTB004C3G, ItemAttributeItems()},
        {w->cboTB019G, RelationItems()},          {w->cboTB013G, ApprovalItems()},
    };
    for (const auto& [combo, lines] : lists) {
      SCOPED_TRACE(combo->Name());
      ASSERT_EQ(combo->Items()->Count(), int(lines.size()));
      for (int i = 0; i < combo->Items()->Count(); ++i) {
        const AnsiString shown = combo->Items()->Get(i);
        const AnsiString& own = lines[size_t(i)];
        if (std::string(codePage) == "936") {
          EXPECT_EQ(shown, own);
        }
        EXPECT_EQ(shown.substr(0, 2), own.substr(0, 2)) << shown;
        ASSERT_NE(shown.find('\t'), AnsiString::npos) << shown;
        EXPECT_EQ(shown.substr(shown.find('\t')), own.substr(own.find('\t'))) << shown;
      }
    }
  }
}

// The English interface: the packages' labels and column widths.
TEST_F(Dizo27Window, TheEnglishInterfaceTakesThePackagesLabelsAndWidths) {
  world.WriteClientIni("437");
  TfrmDizo27* w = Open();
  ASSERT_NE(w, nullptr);
  TDataSet* body = w->Dm()->cdsBody1;
  EXPECT_EQ(body->FieldByName("TB007")->DisplayLabel(), "Version");
  // The narrow version column is widened for its English title.
  EXPECT_GE(body->FieldByName("TB007")->DisplayWidth() * w->gdBody1->Canvas()->TextWidth("0"),
            w->gdBody1->Canvas()->TextWidth("Version"));
  EXPECT_EQ(w->edTA002->Caption(), "Change no.");
  EXPECT_EQ(w->Memo1->Lines()->Get(8), "Component relation");
  EXPECT_EQ(w->cboTB019G->Items()->Get(0), "1.Required, one\t1");
  EXPECT_GE(w->lblTA001->Left(), 0);
  EXPECT_LE(w->lblTA001->Left() + w->lblTA001->Width(), w->edTA001->Left());
}

}  // namespace
}  // namespace dizo::test
