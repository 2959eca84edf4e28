// Data-aware controls over a client dataset: the edit shows the field's text
// with its mask, starts editing when typed in, writes through OnSetText and
// follows scrolls; the check box maps its values.
#include <gtest/gtest.h>

#include "platform/db/ClientDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Forms.h"

namespace vcl {
namespace {

// Drives a data-aware edit and a check box against a dataset of two records on a shown form. Each
// test builds its own Parts, binds a control to one field through src, then changes focus, sends
// text or calls the control, and compares control, field and dataset state. Focus starts on other,
// so edit begins out of edit mode, and moving focus back to other is what makes edit write its
// pending text. The form owns the components, so freeing it ends them too.
struct Parts {
  TForm* form = CreateForm<TForm>(nullptr);
  TClientDataSet* ds = new TClientDataSet(form);
  TDataSource* src = new TDataSource(form);
  TDBEdit* edit = new TDBEdit(form);
  TEdit* other = new TEdit(form);
  std::vector<std::string> setTexts;
  Parts() {
    ds->FieldDefs().Add("PartNo", ftString, 10);
    ds->FieldDefs().Add("Phone", ftString, 10);
    ds->FieldDefs().Add("Flag", ftString, 1);
    ds->CreateDataSet();
    for (const char* no : {"P-1", "P-2"}) {
      ds->Append();
      ds->FieldByName("PartNo")->SetAsString(no);
      ds->FieldByName("Phone")->SetAsString("1234567");
      ds->FieldByName("Flag")->SetAsString("N");
      ds->Post();
    }
    // The loop leaves the cursor on P-2, the last record appended; the tests expect to start on
    // P-1.
    ds->First();
    src->SetDataSet(ds);
    edit->SetParent(form);
    other->SetParent(form);
    other->SetTop(40);
    edit->SetDataSource(src);
    form->Show();
    other->SetFocus();
  }
  ~Parts() { form->Free(); }
};

TEST(DBCtrls, EditShowsTheFieldTypingStartsEditingAndLeavingWritesThroughOnSetText) {
  Parts p;
  TField* f = p.ds->FieldByName("PartNo");
  // The "#" is added for display text alone, so the edit's content tells which of the two texts it
  // asked for.
  f->OnGetText = TFieldGetTextEvent::Function(
      [](TField* s, AnsiString& text, bool display) { text = (display ? "#" : "") + s->AsString(); });
  // Upper-casing makes the route visible: "x-9" typed must arrive here unchanged and end up in the
  // field as "X-9".
  f->OnSetText = TFieldSetTextEvent::Function([&](TField* s, const AnsiString& text) {
    p.setTexts.push_back(text);
    s->SetAsString(UpperCase(text));
  });
  p.edit->SetDataField("PartNo");
  EXPECT_EQ(p.edit->Text(), "#P-1") << "unfocused: the display text";
  p.edit->SetFocus();
  EXPECT_EQ(p.edit->Text(), "P-1") << "focused: the text to edit";
  EXPECT_EQ(p.ds->State(), dsBrowse);
  p.edit->SelectAll();
  SendText(p.form, "x-9");
  EXPECT_EQ(p.ds->State(), dsEdit) << "typing put the dataset into edit mode";
  EXPECT_EQ(f->AsString(), "P-1") << "the field changes when the record is updated";
  p.other->SetFocus();
  EXPECT_EQ(p.setTexts, std::vector<std::string>{"x-9"});
  EXPECT_EQ(f->AsString(), "X-9");
  EXPECT_EQ(p.edit->Text(), "#X-9");
  // Scrolling posts and shows the next record.
  p.ds->Next();
  EXPECT_EQ(p.ds->State(), dsBrowse);
  EXPECT_EQ(p.edit->Text(), "#P-2");
  p.ds->First();
  EXPECT_EQ(p.edit->Text(), "#X-9");
  // Without AutoEdit typing does nothing.
  p.src->AutoEdit = false;
  // Focus still swaps "#X-9" for the plain "X-9", so the unchanged text below has no "#".
  p.edit->SetFocus();
  SendText(p.form, "z");
  EXPECT_EQ(p.ds->State(), dsBrowse);
  EXPECT_EQ(p.edit->Text(), "X-9");
}

TEST(DBCtrls, EditUsesTheFieldsMaskAndRefusesTextThatDoesNotFit) {
  Parts p;
  TField* f = p.ds->FieldByName("Phone");
  // Seven stored digits fill the seven 0 places: 1234567 shows as 123-4567.
  f->EditMask = "000-0000;0;_";
  p.edit->SetDataField("Phone");
  EXPECT_EQ(p.edit->Text(), "123-4567");
  p.edit->SetFocus();
  EXPECT_EQ(p.edit->Text(), "123-4567");
  p.edit->SelectAll();
  SendText(p.form, "55");
  // An incomplete number is refused; the focus stays on the edit.
  EXPECT_THROW(p.other->SetFocus(), EDBEditError);
  EXPECT_EQ(p.form->ActiveControl(), p.edit);
  EXPECT_EQ(f->AsString(), "1234567");
  // A complete number has to replace the refused "55", or focus could not leave the edit on the
  // next line.
  p.edit->SetText("765-4321");
  p.other->SetFocus();
  EXPECT_EQ(f->AsString(), "7654321") << "stored without the literals (mask save 0)";
  // Esc drops pending text.
  p.edit->SetFocus();
  p.edit->SelectAll();
  SendText(p.form, "9");
  SendKey(p.form, VK_ESCAPE);
  EXPECT_EQ(p.edit->Text(), "765-4321");
}

TEST(DBCtrls, CheckBoxMapsItsCheckedAndUncheckedValues) {
  Parts p;
  auto* box = new TDBCheckBox(p.form);
  box->SetParent(p.form);
  box->SetTop(80);
  box->ValueChecked = "Y;yes";
  box->ValueUnchecked = "N";
  box->SetDataSource(p.src);
  box->SetDataField("Flag");
  EXPECT_FALSE(box->Checked());
  box->Toggle();
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(p.ds->State(), dsEdit);
  p.ds->Post();
  EXPECT_EQ(p.ds->FieldByName("Flag")->AsString(), "Y") << "the first checked value is written";
  p.ds->Next();
  EXPECT_FALSE(box->Checked());
  p.ds->Edit();
  // The value is set through the field, not the box, so the box has to follow the dataset's
  // change.
  p.ds->FieldByName("Flag")->SetAsString("y");
  EXPECT_TRUE(box->Checked()) << "values match without case";
}

}  // namespace
}  // namespace vcl
