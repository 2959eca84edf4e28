// The order in which a key press reaches menus, the form and the focused
// control, as a person's key press would.
#include <gtest/gtest.h>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

namespace vcl {
namespace {

// Each case goes from key and shift state to a shortcut, to text, back to the shortcut and back to
// the key. The modifiers are written in a fixed order, Shift, Ctrl, Alt.
TEST(Keys, ShortCutTextRoundTrips) {
  struct Case {
    Word key;
    TShiftState shift;
    const char* text;
  };
  for (const Case& c :
       {Case{VK_F2, {}, "F2"}, Case{'S', {ssCtrl}, "Ctrl+S"}, Case{VK_DELETE, {ssShift}, "Shift+Del"},
        Case{VK_F12, {ssShift, ssCtrl, ssAlt}, "Shift+Ctrl+Alt+F12"}, Case{VK_RETURN, {ssAlt}, "Alt+Enter"},
        Case{VK_NEXT, {ssCtrl}, "Ctrl+PgDn"}}) {
    TShortCut sc = ShortCut(c.key, c.shift);
    EXPECT_EQ(ShortCutToText(sc), c.text);
    EXPECT_EQ(TextToShortCut(c.text), sc) << c.text;
    Word k;
    TShiftState s;
    ShortCutToKey(sc, k, s);
    EXPECT_EQ(k, c.key);
    EXPECT_EQ(s, c.shift);
  }
  // Reading ignores case. A text that lacks its key or has an unknown modifier gives 0, and 0 in
  // turn gives an empty text.
  EXPECT_EQ(TextToShortCut("ctrl+s"), ShortCut('S', {ssCtrl}));
  EXPECT_EQ(TextToShortCut("Ctrl+"), 0);
  EXPECT_EQ(TextToShortCut("Hyper+Q"), 0);
  EXPECT_EQ(ShortCutToText(0), "");
}

// A previewing form with two edits and a File menu whose Find item has F2. The handlers write to
// one log, so its order is the order in which a key reached them. The form is declared first
// because the other members are created with it as their owner; freeing it frees them.
struct KeyForm {
  TForm* form = CreateForm<TForm>(nullptr);
  TEdit* edit = new TEdit(form);
  TEdit* second = new TEdit(form);
  TMainMenu* menu = new TMainMenu(form);
  TMenuItem* file = new TMenuItem(form);
  TMenuItem* find = new TMenuItem(form);
  std::vector<std::string> log;

  KeyForm() {
    edit->SetParent(form);
    second->SetParent(form);
    second->SetTop(30);
    file->SetCaption("&File");
    find->SetCaption("&Find");
    find->SetShortCut(ShortCut(VK_F2, {}));
    menu->Items()->Add(file);
    file->Add(find);
    form->SetMenu(menu);
    // Without the preview the form's own key handlers would not see keys meant for the edit.
    form->KeyPreview = true;
    find->OnClick = TNotifyEvent::Function([this](TObject*) { log.push_back("menu"); });
    form->OnKeyDown = TKeyEvent::Function(
        [this](TObject*, Word& k, TShiftState) { log.push_back("form down " + std::to_string(k)); });
    form->OnKeyPress = TKeyPressEvent::Function(
        [this](TObject*, char& c) { log.push_back(std::string("form press ") + c); });
    edit->OnKeyDown = TKeyEvent::Function(
        [this](TObject*, Word& k, TShiftState) { log.push_back("edit down " + std::to_string(k)); });
    edit->OnKeyPress = TKeyPressEvent::Function(
        [this](TObject*, char& c) { log.push_back(std::string("edit press ") + c); });
    form->Show();
    // The tests send keys to the form; the focus decides that the first edit is the control that
    // gets them.
    edit->SetFocus();
  }
  ~KeyForm() { form->Free(); }
};

// A shortcut that fires uses up the key: the log holds "menu" alone, with no key down for the form
// or the edit. With the item disabled the key goes the ordinary way, form first and then edit.
TEST(Keys, MenuShortcutBeatsTheFormsPreviewUnlessTheItemIsDisabled) {
  KeyForm k;
  SendKey(k.form, VK_F2);
  EXPECT_EQ(k.log, std::vector<std::string>{"menu"});
  k.log.clear();
  k.find->SetEnabled(false);
  SendKey(k.form, VK_F2);
  // 113 is the code of VK_F2.
  std::vector<std::string> expected = {"form down 113", "edit down 113"};
  EXPECT_EQ(k.log, expected);
  // A disabled parent keeps its items' shortcuts from working too.
  k.log.clear();
  k.find->SetEnabled(true);
  k.file->SetEnabled(false);
  SendKey(k.form, VK_F2);
  EXPECT_EQ(k.log, expected);
  // A hidden item, or one under a hidden parent, keeps its shortcut.
  k.log.clear();
  k.file->SetEnabled(true);
  k.find->SetVisible(false);
  SendKey(k.form, VK_F2);
  k.find->SetVisible(true);
  k.file->SetVisible(false);
  SendKey(k.form, VK_F2);
  EXPECT_EQ(k.log, (std::vector<std::string>{"menu", "menu"}));
}

TEST(Keys, ClearingTheKeyInTheFormStopsTheControlButNotTheCharacter) {
  KeyForm k;
  // Replaces the fixture's handler. With the key set to 0 the edit's OnKeyDown is not called, so
  // "edit down" is missing from the log.
  k.form->OnKeyDown = TKeyEvent::Function([&](TObject*, Word& key, TShiftState) {
    k.log.push_back("form down");
    key = 0;
  });
  SendKey(k.form, 'A');
  // As on the platform, the character comes from the key press itself.
  std::vector<std::string> expected = {"form down", "form press a", "edit press a"};
  EXPECT_EQ(k.log, expected);
  EXPECT_EQ(k.edit->Text(), "a");
  // Clearing the character in the form's OnKeyPress stops the edit's typing.
  k.form->OnKeyPress = TKeyPressEvent::Function([](TObject*, char& c) { c = 0; });
  // The form's handler runs before the edit's, so the cleared character is neither logged by the
  // edit nor typed: the text stays "a".
  SendKey(k.form, 'B', {ssShift});
  EXPECT_EQ(k.edit->Text(), "a");
}

// One press of Enter has two halves, key down and character. The edit acts on the first by moving
// the focus; the form clears the second. The focus must stay moved, and no "edit press" may
// follow.
TEST(Keys, SwallowingEnterDoesNotUndoTheControlsKeyDownOfEnter) {
  KeyForm k;
  k.edit->OnKeyDown = TKeyEvent::Function([&](TObject*, Word& key, TShiftState) {
    if (key == VK_RETURN) {
      k.log.push_back("edit enter");
      // Moves the focus while the key is still being handled, so the character half comes when the
      // second edit is already active.
      k.form->SelectNext(k.edit, true, true);
    }
  });
  k.form->OnKeyPress = TKeyPressEvent::Function([&](TObject*, char& c) {
    if (c == '\r') {
      k.log.push_back("form swallows enter");
      c = 0;
    }
  });
  SendKey(k.form, VK_RETURN);
  std::vector<std::string> expected = {"form down 13", "edit enter", "form swallows enter"};
  EXPECT_EQ(k.log, expected);
  EXPECT_EQ(k.form->ActiveControl(), k.second);
  EXPECT_EQ(k.edit->Text(), "");
}

TEST(Keys, TabMovesTheFocusAndCtrlTabReachesTheFormNotThePageControl) {
  TForm* form = CreateForm<TForm>(nullptr);
  form->KeyPreview = true;
  auto* pages = new TPageControl(form);
  pages->SetParent(form);
  int changes = 0;
  pages->OnChange = TNotifyEvent::Function([&](TObject*) { ++changes; });
  for (const char* name : {"Head", "Lines"}) {
    auto* sheet = new TTabSheet(form);
    sheet->SetCaption(name);
    sheet->SetPageControl(pages);
  }
  auto* edit = new TEdit(form);
  // The edit sits on the first page, which is the active one, so Tab from the page control can go
  // into it.
  edit->SetParent(pages->Pages(0));
  std::vector<std::string> log;
  form->OnKeyDown = TKeyEvent::Function([&](TObject*, Word& key, TShiftState s) {
    log.push_back(std::to_string(key) + (s.Contains(ssCtrl) ? " ctrl" : ""));
  });
  form->Show();
  pages->SetFocus();
  // The form sees key 9 with Ctrl, while the page control neither turns its page nor fires
  // OnChange.
  SendKey(form, VK_TAB, {ssCtrl});
  EXPECT_EQ(log, std::vector<std::string>{"9 ctrl"});
  EXPECT_EQ(pages->ActivePageIndex(), 0);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(form->ActiveControl(), pages);
  // Plain Tab is the form's dialog navigation: the form's preview never sees it.
  SendKey(form, VK_TAB);
  EXPECT_EQ(form->ActiveControl(), edit);
  SendKey(form, VK_TAB, {ssShift});
  EXPECT_EQ(form->ActiveControl(), pages);
  // Still the one entry from Ctrl+Tab: neither Tab nor Shift+Tab was added.
  EXPECT_EQ(log.size(), 1u);
  // A person's click on a tab changes the page with OnChanging and OnChange.
  bool allow = false;
  // The handler reads the flag at each click. The first click is refused and leaves page 0, the
  // second goes through, and only that one counts as a change.
  pages->OnChanging = TTabChangingEvent::Function([&](TObject*, bool& a) { a = allow; });
  TRect tab = pages->TabRect(1);
  pages->ClickAt(tab.Left + 3, tab.Top + 3);
  EXPECT_EQ(pages->ActivePageIndex(), 0);
  allow = true;
  pages->ClickAt(tab.Left + 3, tab.Top + 3);
  EXPECT_EQ(pages->ActivePageIndex(), 1);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(pages->Pages(0)->Visible());
  form->Free();
}

TEST(Keys, EditingKeysWorkOnTheEditsOwnState) {
  TForm* form = CreateForm<TForm>(nullptr);
  auto* edit = new TEdit(form);
  edit->SetParent(form);
  edit->MaxLength = 6;
  form->Show();
  edit->SetFocus();
  // MaxLength cuts the typing off after six characters; the rest is dropped.
  SendText(form, "abcdefgh");
  EXPECT_EQ(edit->Text(), "abcdef");
  // From the end, Left puts the caret between "e" and "f", and Shift+Left selects "e". Backspace
  // then deletes the selection, not the character before it, which leaves "abcdf".
  SendKey(form, VK_LEFT);
  SendKey(form, VK_LEFT, {ssShift});
  EXPECT_EQ(edit->SelText(), "e");
  SendKey(form, VK_BACK);
  EXPECT_EQ(edit->Text(), "abcdf");
  SendKey(form, VK_HOME);
  SendKey(form, VK_DELETE);
  EXPECT_EQ(edit->Text(), "bcdf");
  // A double-byte character is deleted whole ("中" in GB bytes).
  edit->SetText("\xD6\xD0x");
  // SelStart counts bytes: 2 is just behind the two-byte character. Deleting a single byte would
  // leave half a character before the "x".
  edit->SetSelStart(2);
  SendKey(form, VK_BACK);
  EXPECT_EQ(edit->Text(), "x");
  edit->ReadOnly = true;
  SendText(form, "zz");
  EXPECT_EQ(edit->Text(), "x");
  form->Free();
}

}  // namespace
}  // namespace vcl
