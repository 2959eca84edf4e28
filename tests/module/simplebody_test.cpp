// The single-grid detail window over a nested dataset of the change order:
// a probe window over the component lines records its hooks, the data
// module's handlers are wrapped to record when they run, and the order of
// both per event is checked; then the keys of new rows, the re-keying at
// save, edit mode, the record commands with their questions, the keys and
// the grid's titles and sorting.
#include "platform/vcl/ImgList.h"
#include "tests/module/DetailWindowsFixture.h"

namespace dizo::test {

// The probe notes each hook in the log before it passes the call on, so the log gives the moment a
// hook starts. Source and Log are static because FormCreate needs Source while CreateForm is still
// running, when the test has no pointer to the new window yet.
class TfrmProbe : public TfrmSimpleBody {
  VCL_CLASS(TfrmProbe, TfrmSimpleBody)
  explicit TfrmProbe(TComponent* AOwner) : TfrmSimpleBody(AOwner) {}
  static inline TDataSource* Source = nullptr;
  static inline TLog* Log = nullptr;
  // The answer RejectDetailRecord gives. While it is true, posting a component line ends in EAbort
  // and the row stays in edit state.
  bool Refuse = false;

  void FormCreate(TObject* Sender) {
    // The grid needs its data source before the inherited FormCreate runs: a grid without one
    // makes that step abort, as AGridWithoutRowsGivesNoWindow checks.
    DBGrid->SetDataSource(Source);
    TfrmSimpleBody::FormCreate(Sender);
  }
  void Define() { OnCreate = TNotifyEvent(this, &TfrmProbe::FormCreate); }
  // The inherited choice is kept for the test; the component lines are
  // keyed by the body line.
  void InitDefaults() override {
    // The inherited call has to come first, since it sets the two key lists that are joined here
    // with "|" and then replaced. With H11_KEY empty the joined text is
    // "TB001,TB002,TB003|TC001,TC002,TC003,TC004".
    TfrmSimpleBody::InitDefaults();
    InheritedKeys = MasterKeys + "|" + DetailKeys;
    MasterKeys = Broker->GetServerValue("D11_KEY");
    DetailKeys = Broker->GetServerValue("F11_KEY");
  }
  AnsiString InheritedKeys;
  void FillKeyFields() override {
    Note("FillKeyFields");
    TfrmSimpleBody::FillKeyFields();
  }
  bool CheckRequired(TDataSet* DataSet) override {
    Note("CheckRequired");
    return TfrmSimpleBody::CheckRequired(DataSet);
  }
  void PrepareDetailPost() override { Note("Prepare"); }
  bool RejectDetailRecord() override {
    Note("Reject");
    return Refuse;
  }
  void DetailChanged() override { Note("DetailChanged"); }
  void OpenF2Window(Word& Key, TWinControl* Control) override { Note("F2"); }
  using TfrmSimpleBody::DetailFields;
  using TfrmSimpleBody::MasterFields;

 private:
  void Note(const AnsiString& What) {
    // Log is null once TearDown has begun, so a hook that runs while the window is being destroyed
    // writes nothing.
    if (Log != nullptr) Log->push_back(What);
  }
};

VCL_IMPLEMENT_CLASS(TfrmProbe)
VCL_FORM_DEFINITION(TfrmProbe, Define)

namespace {

class SimpleBody : public DetailWindowsFixture {
 protected:
  SimpleBody() { CreateDetails = false; }

  void SetUp() override {
    DetailWindowsFixture::SetUp();
    // A fatal failure in the inherited SetUp only ends that function. Without this check the lines
    // below would go on with a data module that may not have been set up.
    if (HasFatalFailure()) return;
    // The wrappers must be in place before the window is created. The window then saves them as
    // the handlers it found and calls them from its own; wrapped afterwards, the window's handlers
    // would be noted instead of the saved ones.
    WrapSaved();
    TfrmProbe::Log = &log;
    TfrmProbe::Source = dm->dsFoot;
    probe = static_cast<TfrmProbe*>(CreateForm(TfrmProbe::StaticClass(), owner));
  }
  void TearDown() override {
    // The static pointer leads to this fixture's log and would outlive it, so it is cleared before
    // the inherited TearDown takes the rest apart.
    TfrmProbe::Log = nullptr;
    DetailWindowsFixture::TearDown();
  }

  // Each handler the window takes over, wrapped so that it notes its run
  // (with the state the window left for it) and then runs the data module's.
  void WrapSaved() {
    struct Slot {
      const char* name;
      TDataSetNotifyEvent* event;
    };
    // The addresses of the event slots are kept, not their values, so that a wrapper can be put
    // into the same slot. The names must not contain "=", because Trace drops such entries unless
    // they begin with "FLAG=".
    const Slot slots[] = {{"saved BeforePost", &dm->cdsFoot->BeforePost},
                          {"saved AfterPost", &dm->cdsFoot->AfterPost},
                          {"saved AfterOpen", &dm->cdsFoot->AfterOpen},
                          {"saved AfterDelete", &dm->cdsFoot->AfterDelete},
                          {"saved OnNewRecord", &dm->cdsFoot->OnNewRecord},
                          {"saved AfterScroll", &dm->cdsFoot->AfterScroll},
                          {"saved master AfterOpen", &dm->cdsBody1->AfterOpen},
                          {"saved master OnNewRecord", &dm->cdsBody1->OnNewRecord}};
    for (const Slot& s : slots) {
      // The handler is copied before its slot is overwritten. A wrapper that read the slot when it
      // ran would find itself there, or the window's handler, and call in a circle.
      TDataSetNotifyEvent previous = *s.event;
      AnsiString name = s.name;
      *s.event = TDataSetNotifyEvent::Function([this, previous, name](TDataSet* DataSet) {
        log.push_back(name);
        // Records what the window has already put into the new row when the saved handler starts.
        // Null and empty text are written differently, so TC018='' proves that the null fill ran
        // before this handler.
        if (name == "saved OnNewRecord") {
          log.push_back("FLAG=" + F("FLAG")->AsString() + " CREATOR=" + F("CREATOR")->AsString() +
                        " TC018=" + (F("TC018")->IsNull() ? "null" : "'" + F("TC018")->AsString() + "'"));
        }
        // Scrolls can happen before CreateForm has returned or after a test has freed the window,
        // hence the check for null. The panel's text is read inside the saved handler, so "panel
        // 2/3" shows that the counter was updated before the handler ran.
        if (name == "saved AfterScroll" && probe != nullptr)
          log.push_back("panel " + probe->Status->Panels(3).Text);
        if (previous) previous(DataSet);
      });
      // Keeps the slot with the wrapper put into it, so that a test can tell later whether the
      // slot holds the wrapper, the window's handler or a third one.
      wrapped.push_back({s.event, *s.event});
    }
  }
  // The entries of the log that the probe or the wrappers wrote, in order.
  TLog Trace() const {
    TLog out;
    // An entry with "=" in it is dropped as not written by the probe or the wrappers. The new-row
    // entry "FLAG=-1 CREATOR=admin TC018=''" contains the sign too and is kept by its first five
    // characters.
    for (const AnsiString& e : log)
      if (e.find('=') == AnsiString::npos || e.compare(0, 5, "FLAG=") == 0) out.push_back(e);
    return out;
  }
  void EditComponent(const AnsiString& Sequence) {
    ASSERT_TRUE(dm->cdsFoot->Locate("TC004", Sequence, {})) << Sequence;
    dm->cdsFoot->Edit();
  }

  TfrmProbe* probe = nullptr;
  std::vector<std::pair<TDataSetNotifyEvent*, TDataSetNotifyEvent>> wrapped;
};

// --- Taking over and handing back ----------------------------------------

TEST_F(SimpleBody, EachTakenEventRunsTheWindowsStepsAroundTheSavedHandler) {
  EditDoc("EC01", "20240116001");
  EditLine("0001");
  struct Case {
    const char* what;
    std::function<void()> action;
    TLog expected;
  };
  // The cases share one document and run in this order, each starting from what the one before
  // left. The scroll stands first because its "2/3" needs the cursor on the first of three rows,
  // and the deletion later changes that count.
  const Case cases[] = {
      {"scroll", [&] { dm->cdsFoot->Next(); }, {"saved AfterScroll", "panel 2/3"}},
      {"post of an edited line",
       [&] {
         EditComponent("0020");
         SetFieldText(F("TC018"), "changed", false);
         dm->cdsFoot->Post();
       },
       {"CheckRequired", "saved BeforePost", "Prepare", "Reject", "saved AfterPost", "DetailChanged"}},
      {"new line",
       [&] {
         dm->cdsFoot->Append();
         // Cancelling removes the new row without a post, so no post hooks enter the trace and the
         // next case deletes a stored row.
         dm->cdsFoot->Cancel();
       },
       {"FillKeyFields", "saved OnNewRecord", "FLAG=-1 CREATOR=admin TC018=''"}},
      {"delete", [&] { dm->cdsFoot->Delete(); }, {"saved AfterDelete", "DetailChanged"}},
      {"new body line", [&] { dm->cdsBody1->Append(); }, {"saved master OnNewRecord"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    c.action();
    TLog trace = Trace();
    // Scrolls that the other actions bring along are not the point here.
    if (std::string(c.what) != "scroll")
      trace.erase(std::remove_if(trace.begin(), trace.end(),
                                 [](const AnsiString& e) {
                                   return e == "saved AfterScroll" || e.compare(0, 6, "panel ") == 0;
                                 }),
                  trace.end());
    EXPECT_EQ(trace, c.expected);
  }
}

TEST_F(SimpleBody, ARefusedRowIsNotPostedAndTheSavedHandlerRunsFirst) {
  EditDoc("EC01", "20240116001");
  EditLine("0001");
  EditComponent("0020");
  SetFieldText(F("TC018"), "refused", false);
  probe->Refuse = true;
  log.clear();
  // The refusal comes after the saved BeforePost but before the row is stored. That is why the
  // trace ends at "Reject", with neither the saved AfterPost nor DetailChanged.
  EXPECT_THROW(dm->cdsFoot->Post(), EAbort);
  EXPECT_EQ(dm->cdsFoot->State(), dsEdit);
  EXPECT_EQ(Trace(), (TLog{"CheckRequired", "saved BeforePost", "Prepare", "Reject"}));
}

TEST_F(SimpleBody, HandlersGoBackWhenTheWindowGoesUnlessSomeoneElseTookThem) {
  // No slot holds its wrapper now, which shows that the window took over each of them. Without
  // this the comparison after Free could pass for a window that never touched the handlers.
  for (auto& [slot, mine] : wrapped) EXPECT_FALSE(*slot == mine);
  EXPECT_EQ(dm->dsFoot->OnStateChange.Data(), probe);
  // A third party replaces one handler after the window.
  TDataSetNotifyEvent later = TDataSetNotifyEvent::Function([](TDataSet*) {});
  // The window may only put back a slot that still holds its own handler. AfterPost now belongs to
  // someone else, so it has to keep the later handler while the other slots get their wrappers
  // back.
  dm->cdsFoot->AfterPost = later;
  probe->Free();
  // The wrappers stay on the dataset after the window is gone, and the one for AfterScroll reads
  // probe. It must be null before the scrolls below.
  probe = nullptr;
  for (auto& [slot, mine] : wrapped) {
    if (slot == &dm->cdsFoot->AfterPost)
      EXPECT_TRUE(*slot == later);
    else
      EXPECT_TRUE(*slot == mine);
  }
  EXPECT_FALSE(dm->dsFoot->OnStateChange.Assigned());
  // Rows still work without the window.
  EditDoc("EC01", "20240116001");
  EditLine("0001");
  EXPECT_NO_THROW(dm->cdsFoot->Next());
}

TEST_F(SimpleBody, AGridWithoutRowsGivesNoWindow) {
  // FormCreate hands this null to the grid of the second window. The first window has its source
  // already and is not affected.
  TfrmProbe::Source = nullptr;
  host->Messages["E000032"] = "%s";
  host->Asked.clear();
  EXPECT_THROW(CreateForm(TfrmProbe::StaticClass(), owner), EAbort);
  EXPECT_EQ(host->Asked, (std::vector<AnsiString>{"E000032"}));
  ASSERT_FALSE(driver.Records.empty());
  EXPECT_NE(driver.Records.back().Text.find("DBGrid's DataSource or DataSet is nil"), AnsiString::npos);
  // The window still there keeps its handlers.
  EXPECT_EQ(dm->dsFoot->OnStateChange.Data(), probe);
}

// --- Keys of new rows ------------------------------------------------------

TEST_F(SimpleBody, TheKeyListsComeFromTheServerSettings) {
  // With loss lines (H11_KEY) the head keys and theirs; else the body's.
  EXPECT_EQ(probe->InheritedKeys,
            broker->GetServerValue("M11_KEY") + "|" + broker->GetServerValue("H11_KEY"));
  broker->SetServerValue("H11_KEY", "");
  // The key lists are chosen while a window is created, so the changed setting shows only in a
  // second window. It is freed here, before the fixture ends.
  auto* other = static_cast<TfrmProbe*>(CreateForm(TfrmProbe::StaticClass(), owner));
  EXPECT_EQ(other->InheritedKeys, "TB001,TB002,TB003|TC001,TC002,TC003,TC004");
  other->Free();
}

TEST_F(SimpleBody, NewRowsTakeTheMasterKeysAStampAndTheSerial) {
  driver.DefaultResult = mrOk;  // the serial is a sequence the bill lacks
  probe->SerialField = "TC004";
  // Each entry reads "master field->detail field": the body line's TB010 is copied into TC018 of a
  // new component line.
  probe->MasterDetailMap = "TB010->TC018";
  EditDoc("EC01", "20240116001");
  EditLine("0001");
  ASSERT_TRUE(probe->StartEdit());  // the clone for the serial
  dm->cdsFoot->Append();
  EXPECT_EQ(F("TC001")->AsString(), "EC01");
  EXPECT_EQ(F("TC002")->AsString(), "20240116001");
  EXPECT_EQ(F("TC003")->AsString(), "0001");
  // The serial goes on by one from the highest line, not by the step of ten between the existing
  // ones: 0030 gives 0031, with the width of four kept.
  EXPECT_EQ(F("TC004")->AsString(), "0031");  // after 0010, 0020, 0030
  EXPECT_EQ(F("TC018")->AsString(), B("TB010")->AsString());
  EXPECT_EQ(F("COMPANY")->AsString(), appserver::kDemoCompany);
  EXPECT_EQ(F("USR_GROUP")->AsString(), "G01");
  EXPECT_EQ(F("CREATE_DATE")->AsString(), dm->Today);
  EXPECT_EQ(F("FLAG")->AsString(), "-1");
}

// The window asks the data module's caches of its lines' and body lines'
// fields (made once for every window), and a new row gets every null fill an
// own cache of the lines would list.
TEST_F(SimpleBody, TheWindowAsksTheDataModulesFieldCaches) {
  // Compares addresses, not contents. A cache that the window made for itself would fail here even
  // if it listed the same fields.
  EXPECT_EQ(&probe->DetailFields(), dm->FieldCacheOf(dm->cdsFoot));
  EXPECT_EQ(&probe->MasterFields(), dm->FieldCacheOf(dm->cdsBody1));
  EXPECT_EQ(dm->FieldCacheOf(nullptr), nullptr);
  EXPECT_EQ(dm->FieldCacheOf(dm->FootClone), nullptr);
  EXPECT_EQ(probe->DetailFields().Find("TC004"), dm->Foot("TC004"));
  driver.DefaultResult = mrOk;
  EditDoc("EC01", "20240116001");
  EditLine("0001");
  ASSERT_TRUE(probe->StartEdit());
  dm->cdsFoot->Append();
  TFieldCache own(dm->cdsFoot);
  // An empty list would let the loop below pass without checking a single field.
  ASSERT_FALSE(own.NullFillFields().empty());
  EXPECT_EQ(own.NullFillFields(), probe->DetailFields().NullFillFields());
  for (TField* f : own.NullFillFields()) EXPECT_FALSE(f->IsNull()) << f->FieldName;
  dm->cdsFoot->Cancel();
}

// The key lists are read as they are when a row starts and when it is
// checked, however often they changed since the last row (and back).
TEST_F(SimpleBody, NewRowsFollowTheKeyListsAsTheyAreNow) {
  EditDoc("EC01", "20240116001");
  EditLine("0001");
  probe->SetEditState(1);
  struct Case {
    const char *masters, *details;
    const char* line;    // TC003
    const char* remark;  // TC018
    bool keysFilled;     // the required-key check passes (TC004 is empty)
  };
  SetFieldTextQuiet(B("TB010"), "R1", false);
  // The lists are matched by position. In the second case TB010 stands opposite TC018, which gets
  // "R1", and TC003 is in no list and stays empty. " DESC" is cut from a name, so TB003 still
  // gives "0001". A detail key without a partner, TC004, stays empty and fails the check.
  const Case cases[] = {
      {"TB001,TB002,TB003", "TC001,TC002,TC003,TC004", "0001", "", false},
      {"TB001,TB002,TB010", "TC001,TC002,TC018", "", "R1", true},
      {"TB001,TB002,TB003", "TC001,TC002,TC003,TC004", "0001", "", false},
      {"TB001,TB002,TB003 DESC", "TC001,TC002,TC018", "", "0001", true},
      // Blanks, empty pieces and small letters in the lists.
      {" tb001 , ,TB002,,tb010 ,", ",TC001 ,tc002,, TC018", "", "R1", true},
      {"TB001,TB002,TB003,", "tc001,TC002,TC003,,TC004,", "0001", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AnsiString(c.masters) + "|" + c.details);
    probe->MasterKeys = c.masters;
    probe->DetailKeys = c.details;
    dm->cdsFoot->Append();
    EXPECT_EQ(F("TC001")->AsString(), "EC01");
    EXPECT_EQ(F("TC003")->AsString(), c.line);
    EXPECT_EQ(F("TC018")->AsString(), c.remark);
    host->Asked.clear();
    EXPECT_EQ(probe->CheckRequired(dm->cdsFoot), c.keysFilled);
    EXPECT_EQ(host->Asked, c.keysFilled ? std::vector<AnsiString>{} : std::vector<AnsiString>{"E000003"});
    // The row must be gone before the lists change again, so that the next Append starts a new row
    // under the new lists.
    dm->cdsFoot->Cancel();
  }
}

TEST_F(SimpleBody, UnderANewHeadTheLeadingTextKeysWaitAndSavingFillsThem) {
  NewDocument();
  owner->SetEditState(2);
  SetFieldText(H("TA001"), "EC01", false);
  dm->cdsBody1->Append();
  ASSERT_EQ(dm->cdsBody1->State(), dsInsert);
  // The component line is added while its body line is still being inserted and the head has no
  // number, so there are no final keys to copy yet.
  dm->cdsFoot->Append();
  // The pending text, as much of it as each key holds.
  for (const char* key : {"TC001", "TC002", "TC003"})
    EXPECT_EQ(F(key)->AsString(), AnsiString(PendingKeyText).substr(0, F(key)->Size())) << key;
  EXPECT_TRUE(F("TC004")->AsString().empty());  // the last key is the line's own
  SetFieldTextQuiet(F("TC004"), "0010", false);
  SetFieldTextQuiet(F("TC005"), "PU-3006", false);
  dm->cdsFoot->Post();
  SetFieldTextQuiet(H("TA002"), "20991231001", false);
  SetFieldTextQuiet(B("TB001"), "EC01", false);
  SetFieldTextQuiet(B("TB002"), "20991231001", false);
  dm->cdsBody1->Post();
  // SyncDetailKeys takes the keys from the body line, so the head and body numbers are set and the
  // body line is posted first. It replaces the pending text in TC001 to TC003 and leaves the
  // line's own TC004 at 0010.
  probe->SyncDetailKeys();
  dm->cdsFoot->First();
  EXPECT_EQ(F("TC001")->AsString(), "EC01");
  EXPECT_EQ(F("TC002")->AsString(), "20991231001");
  EXPECT_EQ(F("TC003")->AsString(), B("TB003")->AsString());
  EXPECT_EQ(F("TC004")->AsString(), "0010");
}

TEST_F(SimpleBody, ARowThatCannotBeRekeyedStopsTheSaveNamingIt) {
  EditDoc("EC01", "20240116001");
  EditLine("0001");
  dm->cdsBody1->Post();
  // The second line's key cannot be written.
  int writes = 0;
  // Validation runs on each write to the field. The first row, 0010, is re-keyed and the second,
  // 0020, fails, which is why the message must name the keys ending in 0020.
  F("TC002")->OnValidate = TFieldNotifyEvent::Function([&](TField*) {
    if (++writes == 2) throw Exception("key refused");
  });
  host->Messages["E000032"] = "%s";
  host->Asked.clear();
  EXPECT_THROW(probe->SyncDetailKeys(), EAbort);
  // The handler refers to the local counter and must be removed before that goes out of scope.
  F("TC002")->OnValidate = nullptr;
  EXPECT_EQ(host->Asked, (std::vector<AnsiString>{"E000032"}));
  ASSERT_FALSE(driver.Records.empty());
  EXPECT_NE(driver.Records.back().Text.find("EC01-20240116001-0001-0020"), AnsiString::npos)
      << driver.Records.back().Text;
  EXPECT_NE(driver.Records.back().Text.find("key refused"), AnsiString::npos);
  EXPECT_EQ(dm->cdsFoot->State(), dsBrowse);
  // The data source's events and the order are back.
  EXPECT_EQ(dm->dsFoot->OnStateChange.Data(), probe);
  EXPECT_NE(dm->cdsFoot->IndexFieldNames(), "FLAG");
}

TEST_F(SimpleBody, AddingNeedsTheMasterKeys) {
  EditDoc("EC01", "20240116001");
  EditLine("0001");
  SetFieldTextQuiet(B("TB003"), "", false);
  host->Asked.clear();
  EXPECT_THROW(probe->AddRecord(true), EAbort);
  EXPECT_EQ(host->Asked, (std::vector<AnsiString>{"E100063"}));
  // The missing key is found before a row is appended, so no half-filled line is left behind.
  EXPECT_EQ(dm->cdsFoot->State(), dsBrowse);
}

TEST_F(SimpleBody, TheDetailKeysAreRequiredTheLastOneOnlyWhenAsked) {
  EditDoc("EC01", "20240116001");
  EditLine("0001");
  probe->SetEditState(1);
  for (bool skipLast : {false, true}) {
    SCOPED_TRACE(skipLast);
    probe->SkipLastKeyCheck = skipLast;
    dm->cdsFoot->Append();
    host->Asked.clear();
    // The new row has TC001 to TC003 from its body line and an empty TC004, so the result depends
    // on the last key alone.
    const bool passed = probe->CheckRequired(dm->cdsFoot);
    EXPECT_EQ(passed, skipLast);
    EXPECT_EQ(host->Asked, skipLast ? std::vector<AnsiString>{} : std::vector<AnsiString>{"E000003"});
    dm->cdsFoot->Cancel();
  }
  // The keys without the last one named as the list, and then the whole list
  // again: each checked as it is now.
  probe->SkipLastKeyCheck = false;
  const AnsiString keys = probe->DetailKeys;
  // Without a comma the shortened list would equal the full one, and both rounds would test the
  // same thing.
  ASSERT_NE(keys.rfind(','), AnsiString::npos) << keys;
  for (const AnsiString& list : {keys.substr(0, keys.rfind(',')), keys}) {
    SCOPED_TRACE(list);
    probe->DetailKeys = list;
    dm->cdsFoot->Append();
    host->Asked.clear();
    EXPECT_EQ(probe->CheckRequired(dm->cdsFoot), list != keys);
    dm->cdsFoot->Cancel();
  }
}

// --- Edit mode, commands and keys ------------------------------------------

TEST_F(SimpleBody, TheToggleStartsEditingOnlyWhileTheDocumentIsEdited) {
  // Browsing the document: the toggle is off and disabled.
  probe->UpdateActions();
  EXPECT_FALSE(probe->btnRedact->Enabled());
  EditDoc("EC01", "20240116001");
  EditLine("0001");
  probe->UpdateActions();
  EXPECT_TRUE(probe->btnRedact->Enabled());
  // Editing the document only enables the toggle; the grid stays read-only until the toggle is
  // clicked.
  EXPECT_TRUE(probe->DBGrid->ReadOnly());
  probe->btnRedact->Click();
  EXPECT_TRUE(probe->EditMode);
  EXPECT_TRUE(probe->btnRedact->Down());
  EXPECT_FALSE(probe->DBGrid->ReadOnly());
  EXPECT_TRUE(probe->DBGrid->KeyOptions.Contains(dgAllowInsert));
  EXPECT_TRUE(probe->DBGrid->KeyOptions.Contains(dgAllowDelete));
  // Leaving edit mode posts the changed row.
  EditComponent("0010");
  SetFieldText(F("TC018"), "kept", false);
  probe->btnRedact->Click();
  EXPECT_FALSE(probe->EditMode);
  EXPECT_EQ(dm->cdsFoot->State(), dsBrowse);
  EXPECT_EQ(F("TC018")->AsString(), "kept");
  EXPECT_TRUE(probe->DBGrid->ReadOnly());
  EXPECT_FALSE(probe->DBGrid->KeyOptions.Contains(dgAllowInsert));
}

TEST_F(SimpleBody, AFailingPostKeepsEditMode) {
  EditDoc("EC01", "20240116001");
  EditLine("0001");
  probe->SetEditMode(true);
  EditComponent("0010");
  SetFieldText(F("TC018"), "refused", false);
  probe->Refuse = true;
  // The click tries to leave edit mode, which posts the changed row first. The post is refused, so
  // both the mode and the pressed button have to stay; SetEditMode(false) below must end the same
  // way.
  probe->btnRedact->Click();
  EXPECT_TRUE(probe->EditMode);
  EXPECT_TRUE(probe->btnRedact->Down());
  probe->SetEditMode(false);
  EXPECT_TRUE(probe->EditMode);
}

TEST_F(SimpleBody, OpeningOnAnEmptyDetailWhileEditingStartsARow) {
  EditDoc("EC01", "20240116001");
  EditLine("0001");
  dm->DeleteComponentLines();
  dm->cdsBody1->Post();
  ASSERT_TRUE(dm->cdsFoot->IsEmpty());
  // ShowModal does not return until the window closes, so the state it opens with has to be
  // checked from this answer, which also closes it.
  driver.Answer([&](TCustomForm& form) {
    EXPECT_TRUE(probe->EditMode || dm->cdsFoot->State() == dsInsert);
    EXPECT_EQ(dm->cdsFoot->State(), dsInsert);
    EXPECT_EQ(F("TC003")->AsString(), B("TB003")->AsString());
    form.SetModalResult(mrOk);
  });
  probe->ShowModal();
  // Shows that the answer above was used. If the window had not come up, its checks would have
  // been skipped without a failure.
  EXPECT_EQ(driver.PendingAnswers(), 0u);
}

TEST_F(SimpleBody, EscAndEnterFollowTheRowsState) {
  EditDoc("EC01", "20240116001");
  EditLine("0001");
  struct Case {
    const char* what;
    std::function<void()> prepare;
    Word key;
    TModalResult answer;            // to the question, when one comes
    std::vector<AnsiString> asked;  // the questions
    bool closed;                    // the window closed
    TDataSetState after;
  };
  const Case cases[] = {
      {"Esc on a changed new row, Yes",
       [&] {
         probe->SetEditMode(true);
         dm->cdsFoot->Append();
         SetFieldText(F("TC018"), "x", false);
       },
       VK_ESCAPE,
       mrOk,
       {"C000004"},
       false,
       dsBrowse},
      {"Esc on a changed row, No",
       [&] {
         probe->SetEditMode(true);
         EditComponent("0010");
         SetFieldText(F("TC018"), "x", false);
       },
       VK_ESCAPE,
       mrCancel,
       {"C000002"},
       false,
       dsEdit},
      {"Esc on an unchanged new row",
       [&] {
         probe->SetEditMode(true);
         dm->cdsFoot->Append();
       },
       VK_ESCAPE,
       mrOk,
       {},
       false,
       dsInsert},
      {"Esc in browse", [&] {}, VK_ESCAPE, mrOk, {}, true, dsBrowse},
      {"Enter outside editing", [&] {}, VK_RETURN, mrOk, {}, true, dsBrowse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Leaving edit mode posts an open row, so a row left by the case before is cancelled first.
    if (IsEditing(dm->cdsFoot)) dm->cdsFoot->Cancel();
    probe->SetEditMode(false);
    bool closed = false;
    // No case expects dsInactive, so a case whose answer never ran fails instead of passing on old
    // values.
    TDataSetState after = dsInactive;
    driver.Answer([&](TCustomForm& form) {
      c.prepare();
      probe->DBGrid->SetFocus();
      host->Asked.clear();
      SendKey(&form, c.key);
      // The result and the row's state are read right after the key, before the clean-up below
      // cancels the row and sets a result of its own.
      closed = form.ModalResult() != mrNone;
      after = dm->cdsFoot->State();
      if (IsEditing(dm->cdsFoot)) dm->cdsFoot->Cancel();
      form.SetModalResult(mrCancel);
    });
    // The queued answer serves the window itself; this default serves the question Esc may raise
    // while the window is open. It goes back to mrCancel after each case.
    driver.DefaultResult = c.answer;
    probe->ShowModal();
    driver.DefaultResult = mrCancel;
    std::vector<AnsiString> asked;
    for (const AnsiString& a : host->Asked)
      if (a[0] == 'C') asked.push_back(a);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(closed, c.closed);
    EXPECT_EQ(after, c.after);
  }
}

TEST_F(SimpleBody, LookupKeysOnlyInEditMode) {
  EditDoc("EC01", "20240116001");
  EditLine("0001");
  for (bool editMode : {false, true}) {
    SCOPED_TRACE(editMode);
    log.clear();
    // The flag is set directly instead of through SetEditMode, so only the key's own entry is
    // expected in the log.
    probe->EditMode = editMode;
    Word key = VK_F2;
    probe->FormKeyDown(probe, key, {});
    EXPECT_EQ(log, editMode ? TLog{"F2"} : TLog{});
  }
}

TEST_F(SimpleBody, TheCounterShowsRecordAndCount) {
  EditDoc("EC01", "20240116001");
  EditLine("0001");
  dm->cdsFoot->Last();
  EXPECT_EQ(probe->Status->Panels(3).Text, "3/3");
  EditLine("0002");  // has no lines? then 0/0
  dm->cdsBody1->Post();
  // A body line just added has no component lines, so the counter must show 0/0 and not the
  // numbers of the line before.
  NewBodyLine();
  dm->cdsFoot->First();
  EXPECT_EQ(probe->Status->Panels(3).Text, "0/0");
}

TEST_F(SimpleBody, DeletingAsksAndAFailureIsReported) {
  EditDoc("EC01", "20240116001");
  EditLine("0001");
  const int before = dm->cdsFoot->RecordCount();
  driver.DefaultResult = mrCancel;
  EXPECT_FALSE(probe->DeleteRecord(true));
  EXPECT_EQ(dm->cdsFoot->RecordCount(), before);
  driver.DefaultResult = mrOk;
  EXPECT_TRUE(probe->DeleteRecord(true));
  EXPECT_EQ(dm->cdsFoot->RecordCount(), before - 1);
  // Ctrl+Delete in an editable grid asks C 000005.
  probe->SetEditMode(true);
  host->Asked.clear();
  Word key = VK_DELETE;
  probe->DBGridKeyDown(probe->DBGrid, key, TShiftState{ssCtrl});
  // The key is set to 0 to mark it as used, so it is not handled a second time. One row went
  // through DeleteRecord and one through Ctrl+Delete, hence before - 2.
  EXPECT_EQ(key, 0);
  EXPECT_EQ(host->Asked, (std::vector<AnsiString>{"C000005"}));
  EXPECT_EQ(dm->cdsFoot->RecordCount(), before - 2);
}

TEST_F(SimpleBody, TheGridHasTheBodyGridsOptions) {
  const TDBGridOptions options = probe->DBGrid->Options();
  for (TDBGridOption option : {dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines,
                               dgTabs, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit, dgWordWrap})
    EXPECT_TRUE(options.Contains(option)) << int(option);
  // With row selection on, a VCL grid does not allow its cells to be edited.
  EXPECT_FALSE(options.Contains(dgRowSelect));
  EXPECT_TRUE(probe->DBGrid->KeyOptions.Contains(dgEnterToTab));
}

TEST_F(SimpleBody, KeyTitlesAreColouredAndTitlesSortOutsideEditMode) {
  EditDoc("EC01", "20240116001");
  EditLine("0001");
  TFont font;
  TBrush brush;
  TAlignment alignment = taLeftJustify;
  for (const char* name : {"TC004", "TC005"}) {
    // The handler changes the font it is given, so each round starts from black. TC004 is one of
    // the detail keys and gets the key colour; TC005 is not and stays black.
    font.SetColor(clBlack);
    probe->DBGridCalcTitleAttributes(probe->DBGrid, name, &font, &brush, alignment);
    EXPECT_EQ(font.Color(), std::string(name) == "TC004" ? DetailKeyTitleColor : clBlack) << name;
  }
  // The sorted title shows its mark of the grid's sort marks: ascending,
  // then, clicked again, descending.
  ASSERT_NE(probe->DBGrid->TitleImageList(), nullptr);
  EXPECT_EQ(probe->DBGrid->TitleImageList(), probe->SortMapList);
  EXPECT_EQ(probe->SortMapList->Name(), "SortMapList");
  EXPECT_EQ(probe->SortMapList->Count(), 2);
  // The values are positions in the list of two sort marks: the first click on TC005 gives 0,
  // ascending, and the second gives 1, descending.
  for (int expected : {0, 1}) {
    probe->DBGridTitleButtonClick(probe->DBGrid, "TC005");
    EXPECT_EQ(dm->GetIndexField(dm->cdsFoot), F("TC005"));
    TwwTitleImageAttributes image;
    probe->DBGridCalcTitleImage(probe->DBGrid, F("TC005"), image);
    EXPECT_EQ(image.ImageIndex, expected);
  }
  probe->SetEditMode(true);
  probe->DBGridTitleButtonClick(probe->DBGrid, "TC008");
  // In edit mode the click on TC008 is ignored, so the order by TC005 from before remains.
  EXPECT_EQ(dm->GetIndexField(dm->cdsFoot), F("TC005"));
}

TEST_F(SimpleBody, HelpContextFollowsTheGridsSelectedField) {
  AnsiString context;
  probe->GetHelpContext("1127", context);
  EXPECT_EQ(context, "11270000");  // the window is not active
  EditDoc("EC01", "20240116001");
  EditLine("0001");
  AnsiString inGrid, ownContext;
  // The selected field counts only while the window is active, so the contexts are fetched during
  // ShowModal and compared after it.
  driver.Answer([&](TCustomForm& form) {
    probe->DBGrid->SetFocus();
    probe->DBGrid->SetSelectedField(F("TC005"));
    probe->GetHelpContext("1127", inGrid);
    // A help context set on the grid itself takes precedence: the answer is "4711" alone, without
    // the "1127" passed in or anything from the field TC005.
    probe->DBGrid->HelpContext = 4711;
    probe->GetHelpContext("1127", ownContext);
    probe->DBGrid->HelpContext = 0;
    owner->SetEditState(0);
    form.SetModalResult(mrOk);
  });
  probe->ShowModal();
  EXPECT_EQ(inGrid, "11271005");
  EXPECT_EQ(ownContext, "4711");
}

}  // namespace
}  // namespace dizo::test
