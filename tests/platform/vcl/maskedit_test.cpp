// The masked edit: typing into the mask's positions, literals, case and
// double-byte letters, deleting, pasting, the stored text and validation.
#include "platform/vcl/MaskEdit.h"

#include <gtest/gtest.h>

#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Forms.h"

namespace vcl {
namespace {

struct MaskForm {
  TForm* form = CreateForm<TForm>(nullptr);
  TMaskEdit* edit = new TMaskEdit(form);
  TEdit* other = new TEdit(form);
  MaskForm() {
    edit->SetParent(form);
    other->SetParent(form);
    other->SetTop(30);
    form->Show();
    edit->SetFocus();
  }
  ~MaskForm() { form->Free(); }
};

TEST(MaskEdit, TypingFillsThePositions) {
  struct Case {
    const char* mask;
    const char* typed;
    const char* editText;
    const char* text;
  };
  const Case cases[] = {
      {"000-0000;1;_", "1234567", "123-4567", "123-4567"},
      {"000-0000;0;_", "1234567", "123-4567", "1234567"},
      // Letters are refused at digit positions; the digits go on.
      {"000-0000;0;_", "12x3", "123-____", "123    "},
      {"000-0000;1;*", "12", "12*-****", "12 -    "},
      // Typing the literal steps over it, also from an optional position before it.
      {"09-00;1;_", "1-23", "1_-23", "1 -23"},
      {">LL<ll;1;_", "abCD", "ABcd", "ABcd"},
      // A double-byte letter fills one letter position.
      {"LL;0;_",
       "\xD6\xD0"
       "a",
       "\xD6\xD0"
       "a",
       "\xD6\xD0"
       "a"},
      // Characters beyond the last position are refused.
      {"00;1;_", "123", "12", "12"},
  };
  for (const Case& c : cases) {
    MaskForm f;
    f.edit->Font()->SetCharset(GB2312_CHARSET);
    f.edit->SetEditMask(c.mask);
    f.edit->SetSelStart(0);
    SendText(f.form, c.typed);
    EXPECT_EQ(f.edit->EditText(), c.editText) << c.mask << " " << c.typed;
    EXPECT_EQ(f.edit->Text(), c.text) << c.mask << " " << c.typed;
  }
}

TEST(MaskEdit, TextIsLaidOutInTheMask) {
  MaskForm f;
  f.edit->SetText("12");
  f.edit->SetEditMask("000-0000;0;_");
  EXPECT_EQ(f.edit->EditText(), "12_-____");
  f.edit->SetText("1234567");
  EXPECT_EQ(f.edit->EditText(), "123-4567");
  EXPECT_EQ(GetStrProp(f.edit, "Text"), "1234567");
  SetStrProp(f.edit, "EditMask", "");
  EXPECT_EQ(f.edit->Text(), "1234567");
  EXPECT_EQ(GetStrProp(f.edit, "EditMask"), "");
  // Unmasked it is a plain edit.
  f.edit->SelectAll();
  SendText(f.form, "x");
  EXPECT_EQ(f.edit->Text(), "x");
}

TEST(MaskEdit, DeletingBlanksPositionsAndKeepsLiterals) {
  MaskForm f;
  f.edit->SetEditMask("000-0000;1;_");
  f.edit->SetSelStart(0);
  SendText(f.form, "1234567");
  // Backspace clears the 4, then skips the literal back to the 3.
  f.edit->SetSelStart(5);
  SendKey(f.form, VK_BACK);
  EXPECT_EQ(f.edit->EditText(), "123-_567");
  SendKey(f.form, VK_BACK);
  EXPECT_EQ(f.edit->EditText(), "12_-_567");
  EXPECT_EQ(f.edit->SelStart(), 2);
  // Delete blanks the position at the caret and does not move it.
  SendKey(f.form, VK_HOME);
  SendKey(f.form, VK_DELETE);
  EXPECT_EQ(f.edit->EditText(), "_2_-_567");
  EXPECT_EQ(f.edit->SelStart(), 0);
  // Typing fills the blank again.
  SendText(f.form, "9");
  EXPECT_EQ(f.edit->EditText(), "92_-_567");
  // A selection is blanked as a whole, literals stay.
  f.edit->SelectAll();
  SendKey(f.form, VK_DELETE);
  EXPECT_EQ(f.edit->EditText(), "___-____");
  f.edit->ReadOnly = true;
  SendText(f.form, "9");
  EXPECT_EQ(f.edit->EditText(), "___-____");
}

TEST(MaskEdit, PasteTypesWhatTheMaskTakes) {
  MaskForm f;
  f.edit->SetEditMask("000-0000;0;_");
  f.edit->SetSelStart(0);
  Clipboard()->SetAsText("12a34-56\r\n78");
  f.edit->PasteFromClipboard();
  EXPECT_EQ(f.edit->Text(), "123456 ");
  f.edit->SelectAll();
  f.edit->CutToClipboard();
  EXPECT_EQ(Clipboard()->AsText(), "123-456_");
  EXPECT_EQ(f.edit->EditText(), "___-____");
}

TEST(MaskEdit, LeavingAnIncompleteTextRaisesAndKeepsTheFocus) {
  MaskForm f;
  f.edit->SetEditMask("000-0000;1;_");
  f.edit->SetSelStart(0);
  SendText(f.form, "12345");
  EXPECT_THROW(f.edit->ValidateEdit(), EDBEditError);
  // The caret goes to the first unfilled position.
  EXPECT_EQ(f.edit->SelStart(), 6);
  EXPECT_THROW(f.other->SetFocus(), EDBEditError);
  SendText(f.form, "67");
  EXPECT_NO_THROW(f.edit->ValidateEdit());
  f.other->SetFocus();
  EXPECT_TRUE(f.other->Focused());
}

}  // namespace
}  // namespace vcl
