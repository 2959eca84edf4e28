// The component-line and loss-line windows of the change order under a
// small owner window: defaults and checks of new lines, the bill of a
// configured main item loaded at the first display (with the counter's
// exact text), the loss lines loaded from the bill, the close checks, the
// guarded deletions and the loss-line window's toggle following the
// component-line window's.
#include "forms/Lookups.h"
#include "platform/vcl/wwDBComboDlg.h"
#include "platform/vcl/wwDBEdit.h"
#include "tests/module/DetailWindowsFixture.h"

namespace dizo::test {
namespace {

// The counter's text of a configured item's bill, as the host receives it.
AnsiString ExpectedBillSql(const AnsiString& QuotedItem) {
  return "SELECT MD001,MD002,MD003,MD004,MD005,MD006,MD007,MD008,MD009,MD010,MD011,MD012,MD013,MD014,MD016,"
         "MD017,MD018,MD019,MD020,MD021,MD022,MD023,MD024,MD025,MD026,MD027,MD028,MD029,MDC01,MDC02, MD032 "
         "FROM $$BOMMD WHERE MD001=" +
         QuotedItem;
}

class DetailWindows : public DetailWindowsFixture {
 protected:
  // The first body line of an unconfirmed document (FG-1022, not
  // configured; its 0010 has two loss lines), the document edited.
  void EditFirstLine() {
    EditDoc("EC01", "20240116001");
    EditLine("0001");
    dm->cdsBody1->Post();
  }
  // EditFirstLine, then its component line 0010's loss lines shown; Taken
  // is the first one's threshold (TL005).
  void ShowLossLinesOf0010(double& Taken) {
    EditFirstLine();
    ASSERT_TRUE(dm->cdsFoot->Locate("TC004", "0010", {}));
    dm->FilterLossLines("0001", "0010");
    ASSERT_EQ(dm->cdsHand->RecordCount(), 2);
    dm->cdsHand->First();
    Taken = L("TL005")->AsFloat();
  }
  // The first body line turned to a configured item without component lines.
  AnsiString ConfiguredLineWithoutComponents() {
    const AnsiString item = FreeConfiguredItem();
    EXPECT_FALSE(item.empty());
    EditDoc("EC01", "20240116001");
    EditLine("0001");
    B("TB104")->SetText(item);
    dm->cdsBody1->Post();
    EXPECT_EQ(B("TB004C3")->AsString(), "C");
    EXPECT_TRUE(dm->cdsFoot->IsEmpty());
    return item;
  }
  // Shows a window modally; Inside runs while it is shown.
  void ShowModal(TCustomForm* Form, std::function<void(TCustomForm&)> Inside = nullptr) {
    // Closed as after the document was saved: the close checks have their
    // own test.
    const int state = owner->EditState();
    driver.Answer([this, Inside](TCustomForm& form) {
      if (Inside) Inside(form);
      owner->SetEditState(0);
      form.SetModalResult(mrOk);
    });
    Form->ShowModal();
    owner->SetEditState(state);
  }
  // Sets body fields of the current line quietly.
  void SetBody(std::initializer_list<std::pair<const char*, const char*>> Values) {
    dm->cdsBody1->Edit();
    for (auto [name, value] : Values) SetFieldTextQuiet(B(name), value, false);
    dm->cdsBody1->Post();
  }
  // Neither the grid's Ctrl+Delete (in edit mode) nor the delete command
  // (F8, outside edit mode) removes the current line of Window, found again
  // by its Key field: Message comes instead of a question.
  void ExpectTheLineStays(TfrmSimpleBody* Window, const char* Key, const AnsiString& Message) {
    struct Path {
      const char* what;
      Word key;
      TShiftState shift;
      bool editMode;
    };
    for (const Path& p : {Path{"Ctrl+Delete in the grid", VK_DELETE, TShiftState{ssCtrl}, true},
                          Path{"F8, the delete command", VK_F8, TShiftState{}, false}}) {
      SCOPED_TRACE(p.what);
      const int lines = Window->DetailDataSet->RecordCount();
      const AnsiString line = Window->DetailDataSet->FieldByName(Key)->AsString();
      ShowModal(Window, [&](TCustomForm& form) {
        // The user may delete: the command is on while the line browses.
        Window->CanDelete = true;
        Window->SetEditMode(p.editMode);
        Window->UpdateActions();
        ASSERT_TRUE(Window->DetailDataSet->Locate(Key, line, {}));
        Window->DBGrid->SetFocus();
        host->Asked.clear();
        driver.DefaultResult = mrOk;
        try {
          SendKey(&form, p.key, p.shift);
        } catch (const EAbort&) {
        }
        driver.DefaultResult = mrCancel;
      });
      EXPECT_EQ(host->Asked, (std::vector<AnsiString>{Message}));
      EXPECT_EQ(Window->DetailDataSet->RecordCount(), lines);
    }
  }
  int BillLines(const AnsiString& Item) {
    return std::stoi(Scalar("SELECT COUNT(*) FROM BOMMD WHERE MD001=?", {Item}));
  }
  int BillLosses(const AnsiString& Item) {
    return std::stoi(Scalar("SELECT COUNT(*) FROM BOMMQ WHERE MQ001=?", {Item}));
  }
};

// --- Creation ----------------------------------------------------------------

// The owner without its detail windows: each test makes its own.
class DetailWindowsUnbuilt : public DetailWindows {
 protected:
  DetailWindowsUnbuilt() { CreateDetails = false; }
};

TEST_F(DetailWindowsUnbuilt, AWindowThatCannotBeBuiltGivesNothing) {
  // Without the owner's data module the grid has no rows to show: the
  // window says so and is not made, and its creation raises nothing.
  host->Messages["E000032"] = "%s";
  TdmRadical* const module = owner->DataModule;
  const TNotifyEvent footState = dm->dsFoot->OnStateChange, handState = dm->dsHand->OnStateChange;
  const std::pair<const char*, TCustomForm* (*)(TComponent*)> creations[] = {
      {"component lines", &CreateDizo27FF}, {"loss lines", &CreateDIZO27HF}};
  for (auto [what, create] : creations) {
    SCOPED_TRACE(what);
    host->Asked.clear();
    const int owned = owner->ComponentCount();
    owner->DataModule = nullptr;
    TCustomForm* made = nullptr;
    EXPECT_NO_THROW(made = create(owner));
    owner->DataModule = module;
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(host->Asked, (std::vector<AnsiString>{"E000032"}));
    EXPECT_EQ(owner->ComponentCount(), owned);
  }
  // Nothing was taken over.
  EXPECT_TRUE(dm->dsFoot->OnStateChange == footState);
  EXPECT_TRUE(dm->dsHand->OnStateChange == handState);
}

// --- New lines and their checks -------------------------------------------

TEST_F(DetailWindows, NewLinesTakeTheBodyKeysAndDefaultsByTheMainItem) {
  EditFirstLine();
  struct Case {
    const char* attribute;
    const char *tc015, *tc016;
    bool tc015Locked, tc016Locked;
  };
  for (const Case& c : {Case{"M", "N", "Y", true, false}, Case{"C", "N", "N", false, true}}) {
    SCOPED_TRACE(c.attribute);
    SetBody({{"TB004C3", c.attribute}});
    dm->cdsFoot->Append();
    EXPECT_EQ(F("TC001")->AsString(), "EC01");
    EXPECT_EQ(F("TC002")->AsString(), "20240116001");
    EXPECT_EQ(F("TC003")->AsString(), "0001");
    EXPECT_EQ(F("TC009")->AsFloat(), 1.0);
    EXPECT_EQ(F("TC020")->AsFloat(), 0.0);
    EXPECT_EQ(F("TC019")->AsString(), "1");
    EXPECT_EQ(F("TC011")->AsString(), "****");
    EXPECT_EQ(F("TC034")->AsString(), "0");
    EXPECT_EQ(F("TC015")->AsString(), c.tc015);
    EXPECT_EQ(F("TC016")->AsString(), c.tc016);
    EXPECT_EQ(F("TC015")->ReadOnly, c.tc015Locked);
    EXPECT_EQ(F("TC016")->ReadOnly, c.tc016Locked);
    EXPECT_EQ(F("FLAG")->AsString(), "-1");
    dm->cdsFoot->Cancel();
  }
}

TEST_F(DetailWindows, ALineIsCheckedForItsSequenceAndDatesBeforePosting) {
  EditFirstLine();
  struct Case {
    const char *sequence, *from, *to, *message;
  };
  for (const Case& c : {Case{"0010", "20240101", "", "E100100"},          // the line's body has 0010
                        Case{"0099", "20240101", "20240101", "E100050"},  // expires when it starts
                        Case{"0099", "20240102", "20240101", "E100050"},
                        Case{"0099", "20240101", "20240102", ""}, Case{"0099", "", "20240101", ""}}) {
    SCOPED_TRACE(std::string(c.sequence) + " " + c.from + "-" + c.to);
    dm->cdsFoot->Append();
    SetFieldTextQuiet(F("TC004"), c.sequence, false);
    SetFieldTextQuiet(F("TC013"), c.from, false);
    SetFieldTextQuiet(F("TC014"), c.to, false);
    host->Asked.clear();
    const bool passed = Foot()->CheckRequired(dm->cdsFoot);
    EXPECT_EQ(passed, std::string(c.message).empty());
    EXPECT_EQ(host->Asked, std::string(c.message).empty() ? std::vector<AnsiString>{}
                                                          : std::vector<AnsiString>{c.message});
    dm->cdsFoot->Cancel();
  }
  // The refusal stops the post itself.
  dm->cdsFoot->Append();
  SetFieldTextQuiet(F("TC004"), "0020", false);
  EXPECT_THROW(dm->cdsFoot->Post(), EAbort);
  EXPECT_EQ(dm->cdsFoot->State(), dsInsert);
  dm->cdsFoot->Cancel();
}

TEST_F(DetailWindows, TheSequenceEditorTakesDigitsOnly) {
  for (auto [typed, kept] : {std::pair{'7', '7'}, {'0', '0'}, {'\b', '\b'}, {'A', '\0'}, {'-', '\0'}}) {
    char key = typed;
    Foot()->cboTC004GKeyPress(Foot()->cboTC004G, key);
    EXPECT_EQ(key, kept) << int(typed);
  }
}

TEST_F(DetailWindows, LookupKeysOpenTheColumnsLookups) {
  EditFirstLine();
  ASSERT_TRUE(dm->cdsFoot->Locate("TC004", "0020", {}));
  // Outside edit mode the read-only grid refuses them.
  Word refused = VK_F2;
  EXPECT_THROW(Foot()->OpenF2Window(refused, Foot()->DBGrid), EAbort);
  Foot()->SetEditMode(true);
  struct Case {
    Word key;
    const char* column;
    const char* call;   // the host's lookup-window call
    const char* table;  // its first argument, for look-ups
    const char* code;
  };
  const Case cases[] = {
      {VK_F2, "TC004", "F2GetData", "BOMMD", "02"}, {VK_F2, "TC005", "F2GetData", "INVMB", "01"},
      {VK_F2, "TC011", "F2GetData", "CMSMW", "01"}, {VK_F2, "TC013", "ShowInputDay", "", ""},
      {VK_F2, "TC014", "ShowInputDay", "", ""},     {VK_F2, "TC018", "GetPhrase2", "", ""},
      {VK_F3, "TC005", "F2GetData", "BOMMD", "02"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + (c.key == VK_F2 ? " F2" : " F3"));
    Foot()->DBGrid->SetSelectedField(F(c.column));
    host->F2Window->Calls.clear();
    Word key = c.key;
    if (c.key == VK_F2)
      Foot()->OpenF2Window(key, Foot()->DBGrid);
    else
      Foot()->OpenF3Window(key, Foot()->DBGrid);
    ASSERT_EQ(host->F2Window->Calls.size(), 1u);
    EXPECT_EQ(host->F2Window->Calls[0].Name, c.call);
    if (std::string(c.table).empty()) continue;
    // One array: the look-up's name and code first.
    const Variant& request = host->F2Window->Calls[0].Args[0];
    ASSERT_TRUE(request.IsArray());
    EXPECT_EQ(VarToStr(request.GetElement({0})), c.table);
    EXPECT_EQ(VarToStr(request.GetElement({1})), c.code);
    EXPECT_TRUE(IsEditing(dm->cdsFoot));  // put into edit first
  }
  dm->cdsFoot->Cancel();
  // F3 on the sequence shows the line as it was before the change.
  dm->cdsFoot->Edit();
  SetFieldTextQuiet(F("TC105"), "PU-3006", false);
  SetFieldTextQuiet(F("TC119"), "3", false);
  Foot()->DBGrid->SetSelectedField(F("TC004"));
  std::vector<AnsiString> captions, values;
  RegisterValueArrayDialog([&](TMzForm*, const Variant& v0, const Variant& v1, AnsiString&) {
    for (int i = v0.LowBound(1); i <= v0.HighBound(1); ++i) {
      captions.push_back(VarToStr(v0.GetElement({i})));
      values.push_back(VarToStr(v1.GetElement({i})));
    }
    return false;
  });
  Word key = VK_F3;
  checks.clear();
  Foot()->OpenF3Window(key, Foot()->DBGrid);
  RegisterValueArrayDialog({});
  EXPECT_EQ(checks["INVMB 61"], 1);
  // The rows in their order: the process rows by SYS078, the small unit by
  // Sys024.
  const bool process = broker->GetSysValue("SYS078") == "Y", small = broker->GetSysValue("Sys024") == "2";
  const size_t unit = small ? 1 : 0;
  ASSERT_EQ(captions.size(), 17u + (process ? 2 : 0) + unit);
  EXPECT_EQ(captions[0], "元件品号");
  EXPECT_EQ(values[0], "PU-3006");
  EXPECT_EQ(values[1], Scalar("SELECT MB002 FROM INVMB WHERE MB001='PU-3006'"));
  EXPECT_EQ(captions[12 + unit], "材料类型");
  EXPECT_EQ(values[12 + unit], "3:供应商供料");
  EXPECT_EQ(captions[13 + unit], "交叉排程");
  EXPECT_EQ(captions[14 + unit], process ? "工    艺" : "组合替代");
  EXPECT_EQ(captions.back(), "固定损耗量");
  dm->cdsFoot->Cancel();
}

// --- The bill of a configured item ------------------------------------------

TEST_F(DetailWindows, AConfiguredItemWithoutLinesGetsItsBillAtTheFirstDisplay) {
  const AnsiString item = ConfiguredLineWithoutComponents();
  Calls.clear();
  int shownLines = -1;
  ShowModal(Foot(), [&](TCustomForm&) { shownLines = dm->cdsFoot->RecordCount(); });
  const auto bills = CallsOf("SimpleSql");
  ASSERT_EQ(bills.size(), 1u);
  ASSERT_EQ(bills[0].Params.size(), 4u);
  EXPECT_EQ(VarToStr(bills[0].Params[0]), ExpectedBillSql("'" + item + "'"));
  EXPECT_EQ(VarToStr(bills[0].Params[1]),
            "MD001,MD002,MD003,MD004,MD005,MD006,MD007,MD008,MD009,MD010,MD011,MD012,MD013,MD014,MD016,MD017,"
            "MD018,MD019,MD020,MD021,MD022,MD023,MD024,MD025,MD026,MD027,MD028,MD029,MDC01,MDC02,MD032 ");
  EXPECT_EQ(VarToStr(bills[0].Params[2]), "");
  EXPECT_EQ(VarToStr(bills[0].Params[3]), "N");
  EXPECT_EQ(shownLines, BillLines(item));
  // Every line holds the bill's values, new and before the change.
  auto bill =
      Query("SELECT MD002,MD003,MD008,MD017,MD018,MD032,MD010 FROM BOMMD WHERE MD001=? ORDER BY MD002",
            {Variant(item)});
  ASSERT_EQ(int(bill.size()), dm->cdsFoot->RecordCount());
  dm->cdsFoot->First();
  for (const auto& r : bill) {
    SCOPED_TRACE(VarToStr(r[0]));
    ASSERT_TRUE(dm->cdsFoot->Locate("TC004", r[0], {}));
    EXPECT_EQ(F("TC104")->AsString(), VarToStr(r[0]));
    EXPECT_EQ(F("TC005")->AsString(), VarToStr(r[1]));
    EXPECT_EQ(F("TC105")->AsString(), VarToStr(r[1]));
    EXPECT_NEAR(F("TC010")->AsFloat(), StrToFloat(VarToStr(r[2])), 1e-9);
    EXPECT_NEAR(F("TC110")->AsFloat(), StrToFloat(VarToStr(r[2])), 1e-9);
    EXPECT_EQ(F("TC019")->AsString(), VarToStr(r[3]));
    EXPECT_EQ(F("TC119")->AsString(), VarToStr(r[3]));
    EXPECT_NEAR(F("TC020")->AsFloat(), StrToFloat(VarToStr(r[4])), 1e-9);
    EXPECT_EQ(F("TC034")->AsString(), VarToStr(r[5]));
    EXPECT_EQ(F("TC134")->AsString(), VarToStr(r[5]));
    EXPECT_EQ(F("TC012")->AsString(), VarToStr(r[6]));
    EXPECT_EQ(F("TC018")->AsString(), "");
  }
  // And the loss lines of its bill came along.
  EXPECT_EQ(LossCount("0001"), BillLosses(item));
  ASSERT_GT(BillLosses(item), 0);
  // A second display loads nothing more.
  Calls.clear();
  ShowModal(Foot());
  EXPECT_TRUE(CallsOf("SimpleSql").empty());
  EXPECT_EQ(dm->cdsFoot->RecordCount(), BillLines(item));
}

// After the bill is loaded the last line is current; the arrow keys move
// through the lines as a person reads them, the loss-line button following.
TEST_F(DetailWindows, TheArrowKeysMoveThroughTheLoadedBillsLines) {
  const AnsiString item = ConfiguredLineWithoutComponents();
  std::vector<int> recNos;
  std::vector<bool> lossButton;
  ShowModal(Foot(), [&](TCustomForm& form) {
    Application->ProcessMessages();
    for (Word key : {VK_UP, VK_UP, VK_DOWN}) {
      recNos.push_back(dm->cdsFoot->RecNo());
      SendKey(&form, key);
      Application->ProcessMessages();
    }
    recNos.push_back(dm->cdsFoot->RecNo());
    lossButton.push_back(Foot()->btnHand->Enabled() == (F("TC033")->AsString() == "Y"));
  });
  const int last = BillLines(item);
  EXPECT_EQ(recNos, (std::vector<int>{last, last - 1, last - 2, last - 1}));
  EXPECT_EQ(lossButton, std::vector<bool>{true});
}

TEST_F(DetailWindows, NoBillIsLoadedWhileBrowsingOrForAnotherItem) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
  };
  const Case cases[] = {
      {"browsing",
       [&] {
         ConfiguredLineWithoutComponents();
         dm->cdsMain->Post();
         owner->SetEditState(0);
       }},
      {"an item that is not configured",
       [&] {
         EditFirstLine();
         dm->DeleteComponentLines();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare();
    Calls.clear();
    ShowModal(Foot());
    EXPECT_TRUE(CallsOf("SimpleSql").empty());
    EXPECT_TRUE(dm->cdsFoot->IsEmpty() || dm->cdsFoot->State() == dsInsert);
    if (IsEditing(dm->cdsFoot)) dm->cdsFoot->Cancel();
    if (IsEditing(dm->cdsMain)) dm->cdsMain->Cancel();
    dm->cdsMain->CancelUpdates();
  }
}

TEST_F(DetailWindows, ARefusedBillLineStopsTheLoadAndLeavesNoHalfLine) {
  const AnsiString item = ConfiguredLineWithoutComponents();
  // The second line's component is the main item itself: E 100115.
  auto first = Query("SELECT MD002 FROM BOMMD WHERE MD001=? ORDER BY MD002", {Variant(item)});
  ASSERT_GE(first.size(), 2u);
  const std::string component =
      Scalar("SELECT MD003 FROM BOMMD WHERE MD001=? AND MD002=?", {Variant(item), first[1][0]});
  db->Exec("UPDATE BOMMD SET MD003=? WHERE MD001=? AND MD002=?", {Variant(item), Variant(item), first[1][0]});
  host->Asked.clear();
  ShowModal(Foot());
  db->Exec("UPDATE BOMMD SET MD003=? WHERE MD001=? AND MD002=?",
           {Variant(AnsiString(component)), Variant(item), first[1][0]});
  EXPECT_EQ(dm->cdsFoot->RecordCount(), 1);
  EXPECT_EQ(dm->cdsFoot->State(), dsBrowse);
  EXPECT_NE(std::find(host->Asked.begin(), host->Asked.end(), "E100115"), host->Asked.end());
}

// --- Closing -----------------------------------------------------------------

TEST_F(DetailWindows, TheWindowClosesOnlyWhenTheBodyLinesSelectionsHold) {
  ConfiguredLineWithoutComponents();
  ShowModal(Foot());  // loads the bill
  struct Case {
    const char* what;
    int state;          // the owner's edit state
    const char* tb019;  // the relation
    const char* tc015;  // the first line's default selection
    bool closes;
    const char* message;
  };
  for (const Case& c : {Case{"one default, exactly one asked", 1, "1", "Y", true, ""},
                        Case{"none, exactly one asked", 1, "1", "N", false, "E200645"},
                        Case{"none, at least one asked", 1, "2", "N", false, "E200646"},
                        Case{"none, any", 1, "4", "N", true, ""},
                        Case{"none, exactly one asked, browsing", 0, "1", "N", true, ""}}) {
    SCOPED_TRACE(c.what);
    owner->SetEditState(c.state);
    SetBody({{"TB019", c.tb019}});
    dm->cdsFoot->First();
    while (!dm->cdsFoot->Eof()) {
      dm->cdsFoot->Edit();
      SetFieldTextQuiet(F("TC015"), dm->cdsFoot->RecNo() == 1 ? c.tc015 : "N", false);
      dm->cdsFoot->Post();
      dm->cdsFoot->Next();
    }
    dm->cdsFoot->Last();
    const int current = dm->cdsFoot->RecNo();
    host->Asked.clear();
    bool canClose = false;
    Foot()->FormCloseQuery(Foot(), canClose);
    EXPECT_EQ(canClose, c.closes);
    EXPECT_EQ(host->Asked, std::string(c.message).empty() ? std::vector<AnsiString>{}
                                                          : std::vector<AnsiString>{c.message});
    EXPECT_EQ(dm->cdsFoot->RecNo(), current);
  }
}

TEST_F(DetailWindows, OptionModeNeedsAConfiguredComponentInTheLinesOrTheBill) {
  EditFirstLine();
  SetBody({{"TB004C6", "1"}});
  const AnsiString item = B("TB004")->AsString();
  struct Case {
    const char* what;
    bool lineConfigured, billConfigured;
    bool closes;
  };
  for (const Case& c : {Case{"none", false, false, false}, Case{"a line", true, false, true},
                        Case{"the bill", false, true, true}}) {
    SCOPED_TRACE(c.what);
    dm->cdsFoot->Last();
    dm->cdsFoot->Edit();
    SetFieldTextQuiet(F("TC005C3"), c.lineConfigured ? "C" : "P", false);
    dm->cdsFoot->Post();
    db->Exec(c.billConfigured
                 ? "UPDATE INVMB SET MB025='C' WHERE MB001=(SELECT MD003 FROM BOMMD WHERE MD001=? "
                   "ORDER BY MD002 LIMIT 1)"
                 : "UPDATE INVMB SET MB025=MB025 WHERE MB001=?",
             {Variant(item)});
    Calls.clear();
    host->Asked.clear();
    bool canClose = false;
    Foot()->FormCloseQuery(Foot(), canClose);
    EXPECT_EQ(canClose, c.closes);
    EXPECT_EQ(host->Asked, c.closes ? std::vector<AnsiString>{} : std::vector<AnsiString>{"E200664"});
    // The bill is asked only when no line is configured.
    EXPECT_EQ(CallsOf("SimpleSql").size(), c.lineConfigured ? 0u : 1u);
    if (c.billConfigured)
      db->Exec(
          "UPDATE INVMB SET MB025='P' WHERE MB001=(SELECT MD003 FROM BOMMD WHERE MD001=? ORDER BY MD002 "
          "LIMIT 1)",
          {Variant(item)});
  }
  Calls.clear();
  bool canClose = false;
  Foot()->FormCloseQuery(Foot(), canClose);
  ASSERT_EQ(CallsOf("SimpleSql").size(), 1u);
  EXPECT_EQ(VarToStr(CallsOf("SimpleSql")[0].Params[0]), ConfiguredComponentSql(item));
  EXPECT_NE(ConfiguredComponentSql("A'B").find("MD001='A''B'"), AnsiString::npos);
}

// --- Deleting ----------------------------------------------------------------

TEST_F(DetailWindows, ALineOfTheBillUnderAConfiguredItemCannotBeDeleted) {
  ConfiguredLineWithoutComponents();
  ShowModal(Foot());
  Foot()->SetEditMode(true);
  ASSERT_FALSE(Foot()->DBGrid->ReadOnly());
  ASSERT_EQ(dm->cdsFoot->State(), dsBrowse);
  ASSERT_FALSE(F("TC104")->AsString().empty());
  const int lines = dm->cdsFoot->RecordCount();
  host->Asked.clear();
  Word key = VK_DELETE;
  EXPECT_THROW(Foot()->DBGridKeyDown(Foot()->DBGrid, key, TShiftState{ssCtrl}), EAbort);
  EXPECT_EQ(host->Asked, (std::vector<AnsiString>{"E100546"}));
  EXPECT_EQ(dm->cdsFoot->RecordCount(), lines);
  // A line added in this change goes (after the question).
  dm->cdsFoot->Append();
  SetFieldTextQuiet(F("TC004"), "0999", false);
  SetFieldTextQuiet(F("TC005"), "PU-3006", false);
  dm->cdsFoot->Post();
  host->Asked.clear();
  driver.DefaultResult = mrOk;
  key = VK_DELETE;
  Foot()->DBGridKeyDown(Foot()->DBGrid, key, TShiftState{ssCtrl});
  EXPECT_EQ(host->Asked, (std::vector<AnsiString>{"C000005"}));
  EXPECT_EQ(dm->cdsFoot->RecordCount(), lines);
}

TEST_F(DetailWindows, NoCommandDeletesALineOfTheBillUnderAConfiguredItem) {
  ConfiguredLineWithoutComponents();
  ShowModal(Foot());
  ASSERT_FALSE(dm->cdsFoot->IsEmpty());
  dm->cdsFoot->First();
  ASSERT_FALSE(F("TC104")->AsString().empty());
  ExpectTheLineStays(Foot(), "TC004", "E100546");
}

// --- Loss lines --------------------------------------------------------------

TEST_F(DetailWindows, TheLossLineButtonFollowsTheLineAndOpensItsLossLines) {
  EditFirstLine();
  ASSERT_TRUE(dm->cdsFoot->Locate("TC004", "0010", {}));
  EXPECT_TRUE(Foot()->btnHand->Enabled());
  int shown = -1;
  AnsiString name;
  ShowModal(Foot(), [&](TCustomForm&) {
    driver.Answer([&](TCustomForm& form) {
      name = form.ClassName();
      shown = dm->cdsHand->RecordCount();
      form.SetModalResult(mrOk);
    });
    Foot()->btnHand->Click();
  });
  EXPECT_EQ(name, "TfrmDIZO27HF");
  EXPECT_EQ(shown, 2);
  // A line without quantity-based loss: the button is off and does nothing.
  ASSERT_TRUE(dm->cdsFoot->Locate("TC004", "0020", {}));
  EXPECT_EQ(F("TC033")->AsString(), "N");
  EXPECT_FALSE(Foot()->btnHand->Enabled());
  const size_t answered = driver.Records.size();
  Foot()->btnHandClick(Foot()->btnHand);
  EXPECT_EQ(driver.Records.size(), answered);
}

TEST_F(DetailWindows, LossLinesComeFromTheBillWithTheirValuesBeforeTheChange) {
  EditFirstLine();
  dm->cdsFoot->Append();
  SetFieldTextQuiet(F("TC004"), "0077", false);
  SetFieldTextQuiet(F("TC005"), "PU-3006", false);
  SetFieldTextQuiet(F("TC105"), "PU-3006", false);
  dm->cdsFoot->Post();
  CounterAnswer = VarArrayOf({VarArrayOf({100, 0.05, 2, "R"})});
  Calls.clear();
  Hand()->LoadLossLines("FG-1022", "0077");
  const auto calls = CallsOf("SimpleSQL");
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].Params.size(), 2u);
  EXPECT_EQ(VarToStr(calls[0].Params[0]),
            "SELECT DISTINCT MQ003,MQ004,MQ005,MQ006 FROM $$BOMMQ WHERE MQ001='FG-1022' AND MQ002='0077'");
  EXPECT_EQ(VarToStr(calls[0].Params[1]), "MQ003,MQ004,MQ005,MQ006");
  ASSERT_EQ(dm->cdsHand->RecordCount(), 1);
  struct Expect {
    const char* field;
    const char* text;
  };
  for (const Expect& e : {Expect{"TL001", "EC01"},
                          {"TL002", "20240116001"},
                          {"TL003", "0001"},
                          {"TL004", "0077"},
                          {"TL008", "FG-1022"},
                          {"TL009", "PU-3006"},
                          {"TL010", "R"},
                          {"TL104", "0077"},
                          {"TL108", "FG-1022"},
                          {"TL109", "PU-3006"},
                          {"TL110", "R"},
                          {"TL107C", "2"},
                          {"TL024", "N"}}) {
    EXPECT_EQ(L(e.field)->AsString(), e.text) << e.field;
  }
  EXPECT_DOUBLE_EQ(L("TL005")->AsFloat(), 100);
  EXPECT_DOUBLE_EQ(L("TL105")->AsFloat(), 100);
  EXPECT_NEAR(L("TL006")->AsFloat(), 0.05, 1e-12);
  EXPECT_NEAR(L("TL106")->AsFloat(), 0.05, 1e-12);
  EXPECT_DOUBLE_EQ(L("TL007")->AsFloat(), 2);
  EXPECT_DOUBLE_EQ(L("TL107")->AsFloat(), 2);
  EXPECT_EQ(L("TL106C")->DisplayText(), "5.00%");
  EXPECT_EQ(L("TL006")->DisplayText(), "5.00%");
  EXPECT_EQ(L("TL105C")->AsString(), L("TL005")->Text());
  // A loaded line can be flagged for deletion at once.
  EXPECT_FALSE(L("TL024")->ReadOnly);
  // A second load finds the view filled and asks nothing.
  Calls.clear();
  Hand()->LoadLossLines("FG-1022", "0077");
  EXPECT_TRUE(CallsOf("SimpleSQL").empty());
  // Quotes in the keys stay inside their literals.
  EXPECT_EQ(LossStepsSql("A'B", "0'1"),
            "SELECT DISTINCT MQ003,MQ004,MQ005,MQ006 FROM $$BOMMQ WHERE MQ001='A''B' "
            "AND MQ002='0''1'");
}

// The window shown on a component line without loss lines, the document
// edited: its first display fills one line per step of the bill and starts
// no blank line beside them; a bill without steps gives the blank line.
TEST_F(DetailWindows, TheFirstDisplayOfAnEmptyLossLineViewLoadsTheBillsSteps) {
  EditFirstLine();
  struct TCase {
    const char* Sequence;
    std::optional<Variant> Answer;
    std::vector<AnsiString> Thresholds;  // the lines shown
    bool Blank;                          // a blank line started for typing
  } cases[] = {
      {"0077",
       VarArrayOf({VarArrayOf({100, 0.05, 2, "R"}), VarArrayOf({200, 0.04, 3, "S"})}),
       {"100", "200"},
       false},
      {"0078", Variant(), {}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Sequence);
    dm->cdsFoot->Append();
    SetFieldTextQuiet(F("TC004"), c.Sequence, false);
    SetFieldTextQuiet(F("TC005"), "PU-3006", false);
    SetFieldTextQuiet(F("TC105"), "PU-3006", false);
    if (&c != cases) SetFieldTextQuiet(F("TC013"), "20240301", false);  // not the first line's key
    dm->cdsFoot->Post();
    dm->FilterLossLines("0001", c.Sequence);
    CounterAnswer = c.Answer;
    Calls.clear();
    bool blank = false;
    std::vector<AnsiString> thresholds;
    ShowModal(Hand(), [&](TCustomForm&) {
      blank = dm->cdsHand->State() == dsInsert;
      if (blank) return;
      for (dm->cdsHand->First(); !dm->cdsHand->Eof(); dm->cdsHand->Next())
        thresholds.push_back(L("TL005")->AsString());
    });
    const auto calls = CallsOf("SimpleSQL");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(VarToStr(calls[0].Params[0]),
              "SELECT DISTINCT MQ003,MQ004,MQ005,MQ006 FROM $$BOMMQ WHERE MQ001='FG-1022' AND MQ002='" +
                  AnsiString(c.Sequence) + "'");
    EXPECT_EQ(thresholds, c.Thresholds);
    EXPECT_EQ(blank, c.Blank);
    if (IsEditing(dm->cdsHand)) dm->cdsHand->Cancel();
  }
}

TEST_F(DetailWindows, NoLossLinesAreLoadedWhileBrowsing) {
  ASSERT_TRUE(dm->cdsMain->Locate("TA001;TA002", VarArrayOf({"EC01", "20240116001"}), {}));
  CounterAnswer = VarArrayOf({VarArrayOf({100, 0.05, 2, "R"})});
  Calls.clear();
  Hand()->LoadLossLines("FG-1022", "0077");
  EXPECT_TRUE(CallsOf("SimpleSQL").empty());
}

TEST_F(DetailWindows, AThresholdRepeatsOnlyAcrossComponentLines) {
  double taken = 0;
  ASSERT_NO_FATAL_FAILURE(ShowLossLinesOf0010(taken));
  dm->cdsHand->Append();
  SetFieldTextQuiet(L("TL005"), FloatToStr(taken), false);
  host->Asked.clear();
  host->Messages["E100100"] = "%s";
  EXPECT_FALSE(Hand()->CheckRequired(dm->cdsHand));
  EXPECT_EQ(host->Asked, (std::vector<AnsiString>{"E100100"}));
  ASSERT_FALSE(driver.Records.empty());
  EXPECT_NE(driver.Records.back().Text.find("【数量以上】"), AnsiString::npos);
  SetFieldTextQuiet(L("TL005"), FloatToStr(taken + 12345), false);
  EXPECT_TRUE(Hand()->CheckRequired(dm->cdsHand));
  dm->cdsHand->Cancel();
  // The same threshold under another component line is its own.
  dm->cdsFoot->Append();
  SetFieldTextQuiet(F("TC004"), "0088", false);
  SetFieldTextQuiet(F("TC005"), "PU-3006", false);
  dm->cdsFoot->Post();
  dm->FilterLossLines("0001", "0088");
  dm->cdsHand->Append();
  SetFieldTextQuiet(L("TL005"), FloatToStr(taken), false);
  EXPECT_EQ(L("TL004")->AsString(), "0088");
  EXPECT_TRUE(Hand()->CheckRequired(dm->cdsHand));
  dm->cdsHand->Cancel();
}

// The threshold check reads the clone in the rows' own order, whatever order
// the clone was left in: a repeated threshold is found, the clone stays on
// it and keeps no order of fields.
TEST_F(DetailWindows, TheThresholdCheckReadsTheCloneInTheRowsOwnOrder) {
  double taken = 0;
  ASSERT_NO_FATAL_FAILURE(ShowLossLinesOf0010(taken));
  host->Messages["E100100"] = "%s";
  dm->cdsHand->Append();
  SetFieldTextQuiet(L("TL005"), FloatToStr(taken), false);
  ASSERT_FALSE(Hand()->CheckRequired(dm->cdsHand));  // the clone made under line 0010
  TClientDataSet* clone = Hand()->DetailClone;
  for (const char* order : {"TL005", "", "TL004;TL005", "TL005"}) {
    clone->SetIndexFieldNames(order);
    host->Asked.clear();
    EXPECT_FALSE(Hand()->CheckRequired(dm->cdsHand)) << order;
    EXPECT_EQ(host->Asked, (std::vector<AnsiString>{"E100100"})) << order;
    EXPECT_EQ(clone->IndexFieldNames(), "") << order;
    EXPECT_EQ(clone->FieldByName("TL004")->AsString(), "0010") << order;
    EXPECT_EQ(clone->FieldByName("TL005")->AsFloat(), taken) << order;
  }
  SetFieldTextQuiet(L("TL005"), FloatToStr(taken + 12345), false);
  clone->SetIndexFieldNames("TL005");
  EXPECT_TRUE(Hand()->CheckRequired(dm->cdsHand));
  EXPECT_EQ(clone->IndexFieldNames(), "");
  EXPECT_TRUE(clone->Eof());
  dm->cdsHand->Cancel();
}

// A load that finds no loss steps leaves the threshold checks as they were:
// a repeated threshold is refused in its own component line, also right
// after such a load of another line, and is its own in the line just
// loaded empty; a load with steps checks each loaded line against the lines
// of its own component line.
TEST_F(DetailWindows, ThresholdChecksHoldAroundLoadsWithAndWithoutSteps) {
  double taken = 0;
  ASSERT_NO_FATAL_FAILURE(ShowLossLinesOf0010(taken));
  host->Messages["E100100"] = "%s";
  auto refused = [&](double threshold) {
    dm->cdsHand->Append();
    SetFieldTextQuiet(L("TL005"), FloatToStr(threshold), false);
    host->Asked.clear();
    const bool passes = Hand()->CheckRequired(dm->cdsHand);
    dm->cdsHand->Cancel();
    EXPECT_EQ(host->Asked.empty(), passes);
    return !passes;
  };
  // A new line whose bill line has no loss steps: the load asks and adds nothing.
  dm->cdsFoot->Append();
  SetFieldTextQuiet(F("TC004"), "0088", false);
  SetFieldTextQuiet(F("TC005"), "PU-3006", false);
  dm->cdsFoot->Post();
  CounterAnswer = Variant();
  Calls.clear();
  Hand()->LoadLossLines("FG-1022", "0088");
  EXPECT_EQ(CallsOf("SimpleSQL").size(), 1u);
  EXPECT_TRUE(dm->cdsHand->IsEmpty());
  EXPECT_FALSE(refused(taken));
  // Back at the line with steps, its thresholds are still taken.
  ASSERT_TRUE(dm->cdsFoot->Locate("TC004", "0010", {}));
  dm->FilterLossLines("0001", "0010");
  EXPECT_TRUE(refused(taken));
  EXPECT_FALSE(refused(taken + 12345));
  // A load with steps: a step repeating one threshold of its answer is
  // refused (one line kept), and the line's own lines are checked after it.
  dm->cdsFoot->Append();
  SetFieldTextQuiet(F("TC004"), "0099", false);
  SetFieldTextQuiet(F("TC005"), "PU-3006", false);
  SetFieldTextQuiet(F("TC013"), "20240301", false);  // not the line 0088's key
  dm->cdsFoot->Post();
  CounterAnswer = VarArrayOf({VarArrayOf({100, 0.05, 2, "R"}), VarArrayOf({100, 0.06, 3, "S"})});
  Hand()->LoadLossLines("FG-1022", "0099");
  EXPECT_EQ(dm->cdsHand->RecordCount(), 1);
  EXPECT_TRUE(refused(100));
  EXPECT_FALSE(refused(taken + 12345));
}

TEST_F(DetailWindows, ALossLineOfTheBillIsFlaggedNotDeleted) {
  EditFirstLine();
  ASSERT_TRUE(dm->cdsFoot->Locate("TC004", "0010", {}));
  dm->FilterLossLines("0001", "0010");
  Foot()->SetEditMode(true);
  Hand()->UpdateActions();
  Hand()->SetEditMode(true);
  // A line that existed before the change.
  dm->cdsHand->First();
  dm->cdsHand->Edit();
  SetFieldTextQuiet(L("TL104"), "0010", false);
  dm->cdsHand->Post();
  dm->cdsHand->Last();
  dm->cdsHand->First();
  host->Asked.clear();
  Word key = VK_DELETE;
  EXPECT_THROW(Hand()->DBGridKeyDown(Hand()->DBGrid, key, TShiftState{ssCtrl}), EAbort);
  EXPECT_EQ(host->Asked, (std::vector<AnsiString>{"E201073"}));
  EXPECT_EQ(dm->cdsHand->RecordCount(), 2);
  EXPECT_FALSE(L("TL024")->ReadOnly);
  // A line added here can be deleted.
  dm->cdsHand->Append();
  EXPECT_EQ(L("TL004")->AsString(), "0010");
  EXPECT_EQ(L("TL024")->AsString(), "N");
  SetFieldTextQuiet(L("TL005"), "99999", false);
  dm->cdsHand->Post();
  driver.DefaultResult = mrOk;
  host->Asked.clear();
  key = VK_DELETE;
  Hand()->DBGridKeyDown(Hand()->DBGrid, key, TShiftState{ssCtrl});
  EXPECT_EQ(host->Asked, (std::vector<AnsiString>{"C000005"}));
  EXPECT_EQ(dm->cdsHand->RecordCount(), 2);
}

TEST_F(DetailWindows, NoCommandDeletesALossLineOfTheBill) {
  EditFirstLine();
  ASSERT_TRUE(dm->cdsFoot->Locate("TC004", "0010", {}));
  dm->FilterLossLines("0001", "0010");
  dm->cdsHand->First();
  dm->cdsHand->Edit();
  SetFieldTextQuiet(L("TL104"), "0010", false);
  dm->cdsHand->Post();
  // The loss lines are shown from the component lines in edit mode.
  ShowModal(Foot(), [&](TCustomForm&) {
    Foot()->SetEditMode(true);
    ExpectTheLineStays(Hand(), "TL005", "E201073");
  });
}

TEST_F(DetailWindows, TheLossLinesToggleFollowsTheComponentLines) {
  EditFirstLine();
  for (bool down : {true, false, true}) {
    SCOPED_TRACE(down);
    Foot()->SetEditMode(down);
    Hand()->UpdateActions();
    EXPECT_EQ(Hand()->btnRedact->Enabled(), down);
    if (!down) {
      EXPECT_FALSE(Hand()->btnRedact->Down());
      EXPECT_FALSE(Hand()->EditMode);
    }
    if (down) Hand()->SetEditMode(true);
  }
}

TEST_F(DetailWindows, TheLossLinesToggleNeedsTheDocumentEditedToo) {
  EditFirstLine();
  Foot()->SetEditMode(true);
  ASSERT_TRUE(Foot()->btnRedact->Down());
  for (bool edited : {true, false}) {
    SCOPED_TRACE(edited);
    if (!edited) dm->cdsMain->Cancel();
    Hand()->UpdateActions();
    EXPECT_EQ(Hand()->btnRedact->Enabled(), edited);
    EXPECT_EQ(Hand()->miRedact->Enabled(), edited);
  }
}

// --- What the data module asks of the main window ----------------------------

// Saving a new document re-keys the component lines of every body line
// through the component-line window, not only those of the line it shows;
// the body returns to its line.
TEST_F(DetailWindows, ReKeyingANewDocumentReachesTheComponentLinesOfEveryBodyLine) {
  NewDocument();
  owner->SetEditState(2);
  H("TA001")->SetText("EC02");
  H("TA002")->SetText("T0001");
  for (const char* sequence : {"0010", "0020"}) {
    NewBodyLine();
    dm->cdsBody1->Post();
    dm->cdsFoot->Append();
    SetFieldTextQuiet(F("TC004"), sequence, false);
    dm->cdsFoot->Post();
    ASSERT_EQ(F("TC001")->AsString(), AnsiString(BodyKeyPlaceholder).substr(0, 4));
  }
  const AnsiString shown = B("TB003")->AsString();
  dm->SyncBodyKeys();
  EXPECT_EQ(B("TB003")->AsString(), shown);
  int lines = 0;
  for (dm->cdsBody1->First(); !dm->cdsBody1->Eof(); dm->cdsBody1->Next())
    for (dm->cdsFoot->First(); !dm->cdsFoot->Eof(); dm->cdsFoot->Next(), ++lines) {
      SCOPED_TRACE(B("TB003")->AsString().c_str());
      EXPECT_EQ(F("TC001")->AsString(), "EC02");
      EXPECT_EQ(F("TC002")->AsString(), "T0001");
      EXPECT_EQ(F("TC003")->AsString(), B("TB003")->AsString());
    }
  EXPECT_EQ(lines, 2);
  dm->cdsMain->Cancel();
}

TEST_F(DetailWindows, TheDataModuleReachesTheWindowsThroughTheOwner) {
  EditFirstLine();
  // The loss button follows the rule through the owner.
  ASSERT_TRUE(dm->cdsFoot->Locate("TC004", "0020", {}));
  EXPECT_FALSE(Foot()->btnHand->Enabled());
  ASSERT_TRUE(dm->cdsFoot->Locate("TC004", "0010", {}));
  EXPECT_TRUE(Foot()->btnHand->Enabled());
  // A new sequence of the bill loads its loss lines through the owner.
  dm->cdsFoot->Append();
  CounterAnswer = VarArrayOf({VarArrayOf({10, 0.01, 0, ""}), VarArrayOf({20, 0.02, 0, ""})});
  Calls.clear();
  driver.DefaultResult = mrOk;
  F("TC004")->SetText("0040");
  EXPECT_EQ(CallsOf("SimpleSQL").size(), 1u);
  EXPECT_EQ(LossCount("0001", "0040"), 2);
}

}  // namespace
}  // namespace dizo::test
