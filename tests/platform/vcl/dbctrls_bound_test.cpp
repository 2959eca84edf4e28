// The further data-aware controls: a memo, a combo box, a radio group with
// stored values and a navigator whose buttons follow the dataset.
#include <gtest/gtest.h>

#include "platform/db/ClientDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

namespace vcl {
namespace {

// Shared setup for the tests: an in-memory dataset of three records, a data source on it and a
// shown form that owns both, so freeing the form releases everything. Members are initialised in
// declaration order, so form must stay first because the others take it as owner. The edit named
// other is bound to no field; focusing it makes a bound control lose the focus and write its value
// back.
struct Orders {
  TForm* form = CreateForm<TForm>(nullptr);
  TClientDataSet* ds = new TClientDataSet(form);
  TDataSource* src = new TDataSource(form);
  TEdit* other = new TEdit(form);
  Orders() {
    ds->FieldDefs().Add("No", ftString, 6);
    ds->FieldDefs().Add("Note", ftMemo);
    ds->FieldDefs().Add("Kind", ftString, 1);
    ds->CreateDataSet();
    const char* rows[][3] = {{"O-1", "first line\r\nsecond line", "P"}, {"O-2", "", "M"}, {"O-3", "x", "Q"}};
    for (auto& r : rows) {
      ds->Append();
      ds->FieldByName("No")->SetAsString(r[0]);
      ds->FieldByName("Note")->SetAsString(r[1]);
      ds->FieldByName("Kind")->SetAsString(r[2]);
      ds->Post();
    }
    // Appending leaves the dataset on the last row, so this puts each test on O-1 at the start.
    ds->First();
    src->SetDataSet(ds);
    other->SetParent(form);
    other->SetTop(200);
    form->SetBounds(0, 0, 400, 300);
    form->Show();
    other->SetFocus();
  }
  ~Orders() { form->Free(); }
  // Makes a control owned by the form and bound to one field of ds. The pointer is valid only
  // while the Orders object lives.
  template <class C>
  C* Bound(const char* field) {
    auto* c = new C(form);
    c->SetParent(form);
    c->SetBounds(0, 0, 200, 60);
    c->SetDataSource(src);
    c->SetDataField(field);
    return c;
  }
};

TEST(DBBound, MemoShowsTheWholeTextAndWritesItBackOnLeaving) {
  Orders o;
  auto* memo = o.Bound<TDBMemo>("Note");
  EXPECT_EQ(memo->Lines()->Count(), 2);
  EXPECT_EQ(memo->Lines()->Get(1), "second line");
  memo->SetFocus();
  memo->SelectAll();
  SendText(o.form, "new");
  EXPECT_EQ(o.ds->State(), dsEdit);
  SendKey(o.form, VK_RETURN);
  SendText(o.form, "two");
  // Leaving the memo stores its text in the field without a Post; the Return key typed above
  // arrives as CR LF.
  o.other->SetFocus();
  EXPECT_EQ(o.ds->FieldByName("Note")->AsString(), "new\r\ntwo");
  // Record O-2 has an empty note. No Post is called, yet dsBrowse is expected below, so moving on
  // must also end the edit.
  o.ds->Next();
  EXPECT_EQ(memo->Text(), "") << "follows the scroll";
  o.src->AutoEdit = false;
  memo->SetFocus();
  SendText(o.form, "z");
  EXPECT_EQ(o.ds->State(), dsBrowse);
  EXPECT_EQ(memo->Text(), "");
}

TEST(DBBound, ComboBoxPicksItemsIntoTheField) {
  Orders o;
  auto* combo = o.Bound<TDBComboBox>("Kind");
  combo->Style = csDropDownList;
  combo->Items()->Add("M");
  combo->Items()->Add("P");
  combo->Items()->Add("S");
  o.ds->First();  // shows the record again with the items in place
  // The first record holds P, the second of the items M, P, S, hence index 1; the Down key below
  // then picks index 2, S.
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(combo->Text(), "P");
  combo->SetFocus();
  SendKey(o.form, VK_DOWN);
  EXPECT_EQ(o.ds->State(), dsEdit) << "a pick edits the record";
  EXPECT_EQ(combo->Text(), "S");
  o.other->SetFocus();
  EXPECT_EQ(o.ds->FieldByName("Kind")->AsString(), "S");
  o.ds->Post();
  // A value that is no item shows nothing in a drop-down list.
  o.ds->Last();
  // The last record holds Q, which is not among the items.
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(combo->Text(), "");
  // A read-only dataset refuses the pick and keeps showing the field.
  o.ds->First();
  o.ds->ReadOnly = true;
  combo->SetFocus();
  SendKey(o.form, VK_UP);
  EXPECT_EQ(o.ds->State(), dsBrowse);
  EXPECT_EQ(combo->Text(), "S");
}

TEST(DBBound, RadioGroupMapsButtonsToValues) {
  Orders o;
  auto* group = o.Bound<TDBRadioGroup>("Kind");
  group->Items()->Add("Purchased");
  group->Items()->Add("Made");
  group->Items()->Add("Q");  // no value line: the caption is the value
  // Values pair with buttons by position: P belongs to button 0 and M to button 1.
  group->Values()->Add("P");
  group->Values()->Add("M");
  EXPECT_EQ(group->ItemIndex(), 0);
  o.ds->Next();
  EXPECT_EQ(group->ItemIndex(), 1);
  o.ds->Next();
  EXPECT_EQ(group->ItemIndex(), 2);
  EXPECT_EQ(group->Value(), "Q");
  // Returns to the first record before OnChange is set, so that only the click below is counted.
  o.ds->First();
  int changes = 0;
  group->OnChange = TNotifyEvent::Function([&](TObject*) { ++changes; });
  TRadioButton* made = group->Buttons(1);
  made->ClickAt(2, 2);
  EXPECT_EQ(o.ds->State(), dsEdit);
  EXPECT_EQ(changes, 1);
  o.ds->Post();
  EXPECT_EQ(o.ds->FieldByName("Kind")->AsString(), "M");
  // A value of no button checks none.
  o.ds->Edit();
  o.ds->FieldByName("Kind")->SetAsString("Z");
  EXPECT_EQ(group->ItemIndex(), -1);
  EXPECT_EQ(group->Value(), "");
}

// Takes the user's place at a modal form: Run counts the question and gives the preset result at
// once. The default, mrCancel, refuses.
struct Answer : TModalDriver {
  int result = mrCancel;
  int asked = 0;
  void Run(TCustomForm& form) override {
    ++asked;
    form.SetModalResult(result);
  }
};

TEST(DBBound, NavigatorButtonsFollowStateAndPosition) {
  Orders o;
  auto* nav = new TDBNavigator(o.form);
  nav->SetParent(o.form);
  // A single hint line replaces only the first button's hint; the next button keeps its default.
  nav->Hints()->Add("Erster");
  nav->SetDataSource(o.src);
  EXPECT_EQ(nav->Buttons(nbFirst)->Hint(), "Erster");
  EXPECT_EQ(nav->Buttons(nbNext)->Hint(), "Next record");
  // The steps run in order on the same dataset, each starting where the one before ended, so the
  // cases cannot be reordered. Editing, for example, happens on the last record, which is why
  // nbNext and nbLast are missing there.
  struct Case {
    const char* what;
    std::function<void()> step;
    TButtonSet enabled;
  };
  const TButtonSet browsing{nbInsert, nbDelete, nbEdit};
  const Case cases[] = {
      {"at the first record", [] {}, browsing + TButtonSet{nbNext, nbLast}},
      {"in the middle", [&] { nav->BtnClick(nbNext); },
       browsing + TButtonSet{nbFirst, nbPrior, nbNext, nbLast}},
      {"at the last record", [&] { nav->BtnClick(nbLast); }, browsing + TButtonSet{nbFirst, nbPrior}},
      {"editing", [&] { nav->BtnClick(nbEdit); }, TButtonSet{nbFirst, nbPrior, nbPost, nbCancel}},
      {"cancelled", [&] { nav->BtnClick(nbCancel); }, browsing + TButtonSet{nbFirst, nbPrior}},
      {"read-only",
       [&] {
         o.ds->ReadOnly = true;
         o.ds->First();
       },
       TButtonSet{nbNext, nbLast}},
  };
  for (const Case& c : cases) {
    c.step();
    // Goes through the whole button range, so buttons left out of a case's set, such as nbRefresh,
    // are checked to be disabled.
    for (int b = nbFirst; b <= nbRefresh; ++b)
      EXPECT_EQ(nav->ButtonEnabled(TNavigateBtn(b)), c.enabled.Contains(TNavigateBtn(b)))
          << c.what << " button " << b;
  }
  o.ds->ReadOnly = false;
  o.ds->Last();
  // Deleting asks first; refusing keeps the record.
  Answer answer;
  // The driver is a local object, so the previous one has to be put back before the test ends.
  TModalDriver* previous = SetModalDriver(&answer);
  std::vector<TNavigateBtn> clicked;
  nav->OnClick = TNavClickEvent::Function([&](TObject*, TNavigateBtn b) { clicked.push_back(b); });
  nav->BtnClick(nbDelete);
  EXPECT_EQ(o.ds->RecordCount(), 3);
  answer.result = mrOk;
  nav->BtnClick(nbDelete);
  EXPECT_EQ(o.ds->RecordCount(), 2);
  EXPECT_EQ(answer.asked, 2);
  SetModalDriver(previous);
  // BeforeAction can stop an action.
  nav->BeforeAction = TNavClickEvent::Function([](TObject*, TNavigateBtn b) {
    if (b == nbInsert) throw EAbort("");
  });
  EXPECT_THROW(nav->BtnClick(nbInsert), EAbort);
  EXPECT_EQ(o.ds->State(), dsBrowse);
  // The refused deletion is reported to OnClick as well, giving two entries for one deleted
  // record; the insertion stopped in BeforeAction adds none.
  EXPECT_EQ(clicked, (std::vector<TNavigateBtn>{nbDelete, nbDelete}));
}

}  // namespace
}  // namespace vcl
