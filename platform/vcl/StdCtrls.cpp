/*
 * Implements the labels, edits, memo, buttons, check and radio buttons, group boxes, combo boxes
 * and list boxes, each painting itself on a canvas. Edits keep a selection as start, length and
 * anchor in bytes, and typed or pasted text goes through ReplaceSelection. The memo and the list
 * box hold their own scroll offset, copy it into a TStdScrollBar before use and read it back after
 * a scroll. Item lists report changes through OnChange, which keeps indexes and flags in step with
 * the items. Programmatic and user changes take different paths where events differ.
 */
#include "platform/vcl/StdCtrls.h"

#include <algorithm>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TCustomLabel)
VCL_IMPLEMENT_CLASS(TLabel)
VCL_IMPLEMENT_CLASS(TCustomEdit)
VCL_IMPLEMENT_CLASS(TEdit)
VCL_IMPLEMENT_CLASS(TMemo)
VCL_IMPLEMENT_CLASS(TButtonControl)
VCL_IMPLEMENT_CLASS(TButton)
VCL_IMPLEMENT_CLASS(TCustomCheckBox)
VCL_IMPLEMENT_CLASS(TCheckBox)
VCL_IMPLEMENT_CLASS(TRadioButton)
VCL_IMPLEMENT_CLASS(TCustomGroupBox)
VCL_IMPLEMENT_CLASS(TGroupBox)
VCL_IMPLEMENT_CLASS(TCustomComboBox)
VCL_IMPLEMENT_CLASS(TComboBox)
VCL_IMPLEMENT_CLASS(TCustomListBox)
VCL_IMPLEMENT_CLASS(TListBox)

VCL_IMPLEMENT_ENUM(TEditCharCase, "ecNormal", "ecUpperCase", "ecLowerCase")
VCL_IMPLEMENT_ENUM(TScrollStyle, "ssNone", "ssHorizontal", "ssVertical", "ssBoth")
VCL_IMPLEMENT_ENUM(TCheckBoxState, "cbUnchecked", "cbChecked", "cbGrayed")
VCL_IMPLEMENT_ENUM(TComboBoxStyle, "csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed",
                   "csOwnerDrawVariable")
VCL_IMPLEMENT_ENUM(TListBoxStyle, "lbStandard", "lbOwnerDrawFixed", "lbOwnerDrawVariable")

namespace {
// A list property is written by copying the given list into the control's own.
void AssignStrings(TStrings* target, TStrings* source) {
  // A null source empties the list instead of being passed to Assign.
  if (source == nullptr)
    target->Clear();
  else
    target->Assign(source);
}
}  // namespace

VCL_PUBLISHED(TCustomLabel) {
  Prop("Caption", &TCustomLabel::Caption, &TCustomLabel::SetCaption, "TCaption");
  Prop("AutoSize", &TCustomLabel::AutoSize, &TCustomLabel::SetAutoSize);
  Prop("Alignment", &TCustomLabel::Alignment);
  Prop("Layout", &TCustomLabel::Layout);
  Prop("Transparent", &TCustomLabel::Transparent);
  Prop("WordWrap", &TCustomLabel::WordWrap);
  Prop("ShowAccelChar", &TCustomLabel::ShowAccelChar);
}

VCL_PUBLISHED(TCustomEdit) {
  Prop("ReadOnly", &TCustomEdit::ReadOnly);
  Prop("MaxLength", &TCustomEdit::MaxLength);
  Prop("CharCase", &TCustomEdit::CharCase);
  Prop("PasswordChar", &TCustomEdit::PasswordChar);
  Prop("BorderStyle", &TCustomEdit::BorderStyle);
  Prop("AutoSelect", &TCustomEdit::AutoSelect);
  Prop("OnChange", &TCustomEdit::OnChange);
}

VCL_PUBLISHED(TEdit) { Prop("Text", &TEdit::Text, &TEdit::SetText, "TCaption"); }

VCL_PUBLISHED(TMemo) {
  Prop(
      "Lines", [](TMemo& m) { return m.Lines(); },
      [](TMemo& m, TStrings* s) { AssignStrings(m.Lines(), s); });
  Prop("ScrollBars", &TMemo::ScrollBars);
  Prop("WordWrap", &TMemo::WordWrap);
  Prop("WantReturns", &TMemo::WantReturns);
  Prop("WantTabs", &TMemo::WantTabs);
}

VCL_PUBLISHED(TButton) {
  Prop("Caption", &TButton::Caption, &TButton::SetCaption, "TCaption");
  Prop("Default", &TButton::Default);
  Prop("Cancel", &TButton::Cancel);
  Prop("ModalResult", &TButton::ModalResult, "TModalResult");
}

VCL_PUBLISHED(TCustomCheckBox) {
  Prop("Caption", &TCustomCheckBox::Caption, &TCustomCheckBox::SetCaption, "TCaption");
  Prop("Alignment", &TCustomCheckBox::Alignment, "TLeftRight");
  Prop("AllowGrayed", &TCustomCheckBox::AllowGrayed);
  Prop("State", &TCustomCheckBox::State, &TCustomCheckBox::SetState);
  Prop("Checked", &TCustomCheckBox::Checked, &TCustomCheckBox::SetChecked);
}

VCL_PUBLISHED(TRadioButton) {
  Prop("Caption", &TRadioButton::Caption, &TRadioButton::SetCaption, "TCaption");
  Prop("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked);
}

VCL_PUBLISHED(TCustomGroupBox) {
  Prop("Caption", &TCustomGroupBox::Caption, &TCustomGroupBox::SetCaption, "TCaption");
}

VCL_PUBLISHED(TCustomComboBox) {
  Prop("Style", &TCustomComboBox::Style);
  Prop(
      "Items", [](TCustomComboBox& c) { return c.Items(); },
      [](TCustomComboBox& c, TStrings* s) { AssignStrings(c.Items(), s); });
  Prop("ItemIndex", &TCustomComboBox::ItemIndex, &TCustomComboBox::SetItemIndex);
  Prop("ItemHeight", &TCustomComboBox::ItemHeight);
  Prop("DropDownCount", &TCustomComboBox::DropDownCount);
  Prop("Sorted", &TCustomComboBox::Sorted);
  Prop("OnDrawItem", &TCustomComboBox::OnDrawItem);
  Prop("OnMeasureItem", &TCustomComboBox::OnMeasureItem);
  Prop("OnDropDown", &TCustomComboBox::OnDropDown);
  Prop("OnCloseUp", &TCustomComboBox::OnCloseUp);
}

VCL_PUBLISHED(TComboBox) { Prop("Text", &TComboBox::Text, &TComboBox::SetText, "TCaption"); }

VCL_PUBLISHED(TCustomListBox) {
  Prop("Style", &TCustomListBox::Style);
  Prop(
      "Items", [](TCustomListBox& c) { return c.Items(); },
      [](TCustomListBox& c, TStrings* s) { AssignStrings(c.Items(), s); });
  Prop("ItemIndex", &TCustomListBox::ItemIndex, &TCustomListBox::SetItemIndex);
  Prop("ItemHeight", &TCustomListBox::ItemHeight);
  Prop("MultiSelect", &TCustomListBox::MultiSelect);
  Prop("Sorted", &TCustomListBox::Sorted);
  Prop("BorderStyle", &TCustomListBox::BorderStyle);
  Prop("OnDrawItem", &TCustomListBox::OnDrawItem);
}

namespace {
// The accelerator of a caption matches the character (Alt+key or a plain key).
bool IsAccel(Word ch, const AnsiString& caption) {
  // Just the typed character is folded to upper case, 'a' (97) becoming 'A' (65), so the match
  // relies on GetHotkey giving an upper-case letter. Zero means the caption has no accelerator.
  char hot = GetHotkey(caption);
  char up = ch >= 'a' && ch <= 'z' ? char(ch - 32) : char(ch);
  return hot != 0 && hot == up;
}
UINT DrawFlags(TAlignment a) { return a == taCenter ? DT_CENTER : a == taRightJustify ? DT_RIGHT : DT_LEFT; }

// The byte length of the character starting at i (2 for a double-byte one).
int CharLen(const AnsiString& s, int i, UINT cp) {
  // A lead byte at the very end of the text counts as one byte, so a step by this length cannot
  // pass the end.
  return i + 1 < int(s.size()) && IsDBCSLeadByteEx(cp, Byte(s[size_t(i)])) ? 2 : 1;
}
// The start of the character before position i.
int PrevChar(const AnsiString& s, int i, UINT cp) {
  // The scan runs from the start because a trail byte can have the same value as a lead byte,
  // which makes walking backwards ambiguous. With a one-byte, a two-byte and a one-byte character,
  // position 3 gives 1. Position 0 gives 0.
  int p = 0, last = 0;
  while (p < i) {
    last = p;
    p += CharLen(s, p, cp);
  }
  return last;
}
}  // namespace

// ---------------------------------------------------------------------------
// Labels

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetBounds(0, 0, 65, 17);
  ControlStyle.Exclude(csCaptureMouse);
}
TLabel::TLabel(TComponent* AOwner) : TCustomLabel(AOwner) {}

void TCustomLabel::Notification(TComponent* component, TOperation operation) {
  TGraphicControl::Notification(component, operation);
  // Clears the link when its target is removed, so that CMDialogChar does not use a destroyed
  // control.
  if (operation == opRemove && component == FocusControl) FocusControl = nullptr;
}

void TCustomLabel::SetAutoSize(bool v) {
  autoSize_ = v;
  AdjustBounds();
}

bool TCustomLabel::StoreText(const AnsiString& s) {
  if (!TGraphicControl::StoreText(s)) return false;
  AdjustBounds();
  return true;
}

void TCustomLabel::CMFontChanged(TMessage&) { AdjustBounds(); }

// Fits the label to its caption by measuring with DT_CALCRECT. It does nothing while the component
// is loading, so property values being read in do not resize it one by one.
void TCustomLabel::AdjustBounds() {
  if (!autoSize_ || ComponentState().Contains(csLoading)) return;
  TCanvas c;
  c.Font()->Assign(Font());
  // With WordWrap the current width is the limit for the lines; without it the text decides the
  // width.
  TRect r = Rect(0, 0, WordWrap ? Width() : 0, 0);
  // An empty caption is measured as a space so that the label keeps the height of one line.
  AnsiString text = Caption().empty() ? AnsiString(" ") : Caption();
  DrawText(&c, text, -1, r, DT_CALCRECT | (WordWrap ? DT_WORDBREAK : 0) | (ShowAccelChar ? 0 : DT_NOPREFIX));
  int x = Left();
  // The aligned edge stays in place. A label at 100 that shrinks from 60 to 40 moves to 120 when
  // right-justified and to 110 when centred.
  if (Alignment == taRightJustify) x += Width() - r.Width();
  if (Alignment == taCenter) x += (Width() - r.Width()) / 2;
  SetBounds(x, Top(), r.Width(), r.Height());
}

void TCustomLabel::Paint() {
  TCanvas& c = *Canvas();
  TRect r = ClientRect();
  if (!Transparent) FillBackground(c, r, Color());
  c.Brush()->SetStyle(bsClear);
  if (!Enabled()) c.Font()->SetColor(clGrayText);
  UINT flags = DrawFlags(Alignment) | (WordWrap ? DT_WORDBREAK : 0) | (ShowAccelChar ? 0 : DT_NOPREFIX);
  // DT_VCENTER and DT_BOTTOM work just for single-line text, so Layout has no effect on a wrapped
  // label.
  if (Layout != tlTop && !WordWrap) flags |= DT_SINGLELINE | (Layout == tlCenter ? DT_VCENTER : DT_BOTTOM);
  DrawText(&c, Caption(), -1, r, flags);
}

// A label cannot take the focus itself, so its accelerator hands it to FocusControl. Result is set
// when that happened, marking the key as used.
void TCustomLabel::CMDialogChar(TMessage& m) {
  if (FocusControl != nullptr && Enabled() && ShowAccelChar && IsAccel(Word(m.WParam), Caption()) &&
      FocusControl->CanFocus()) {
    FocusControl->SetFocus();
    m.Result = 1;
  }
}

// ---------------------------------------------------------------------------
// Edits

TCustomEdit::TCustomEdit(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 121, 21);
  SetColor(clWindow);
  SetTabStop(true);
  SetCursor(crIBeam);
}
TEdit::TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}

bool TCustomEdit::StoreText(const AnsiString& s) {
  if (!TCustomControl::StoreText(s)) return false;
  int n = int(GetText().size());
  // The start is limited first because the room for the length depends on it. A selection at 8 of
  // length 5 in a new text of 10 bytes becomes 8 with length 2.
  selStart_ = std::min(selStart_, n);
  selLength_ = std::min(selLength_, n - selStart_);
  return true;
}

void TCustomEdit::CMTextChanged(TMessage&) { Change(); }

void TCustomEdit::Change() {
  // Set before the event so that the handler already sees the edit as modified.
  Modified = true;
  if (OnChange) OnChange(this);
}

// Setting the start drops the selection, so a caller that wants a range sets the start first and
// the length second.
void TCustomEdit::SetSelStart(int v) {
  selStart_ = std::clamp(v, 0, int(Text().size()));
  selLength_ = 0;
  anchor_ = selStart_;
  Invalidate();
}

void TCustomEdit::SetSelLength(int v) {
  selLength_ = std::clamp(v, 0, int(Text().size()) - selStart_);
  Invalidate();
}

AnsiString TCustomEdit::SelText() const { return Text().substr(size_t(selStart_), size_t(selLength_)); }

// Replaces the selection and puts the caret after the new text. ReadOnly, CharCase and MaxLength
// are not applied here but in ReplaceSelection, and the callers that delete check ReadOnly
// themselves. The caret is set after SetText, because StoreText limits the old selection on the
// way.
void TCustomEdit::SetSelText(const AnsiString& s) {
  AnsiString t = Text();
  t.replace(size_t(selStart_), size_t(selLength_), s);
  int pos = selStart_ + int(s.size());
  SetText(t);
  selStart_ = anchor_ = pos;
  selLength_ = 0;
}

void TCustomEdit::SelectAll() {
  selStart_ = anchor_ = 0;
  selLength_ = int(Text().size());
  Invalidate();
}

void TCustomEdit::DoEnter() {
  // A memo is left out, so entering it keeps its caret.
  if (AutoSelect && !Is<TMemo>(this)) SelectAll();
  TCustomControl::DoEnter();
}

// The way in for typed and pasted text: it applies the case, then the length limit, and returns
// false when nothing was inserted.
bool TCustomEdit::ReplaceSelection(const AnsiString& typed) {
  if (ReadOnly) return false;
  AnsiString s = typed;
  if (CharCase == ecUpperCase) s = AnsiUpperCase(s);
  if (CharCase == ecLowerCase) s = AnsiLowerCase(s);
  AnsiString t = Text();
  if (MaxLength > 0) {
    // The selected bytes are about to go, so they count as free. With MaxLength 10, a text of 9
    // and a selection of 2, there is room for 3.
    int room = MaxLength - (int(t.size()) - selLength_);
    if (room <= 0) return false;
    if (int(s.size()) > room) {
      // Never split a double-byte character at the limit.
      UINT cp = Font()->CodePage();
      // Whole characters are added while they fit. Two double-byte characters with room for 3 are
      // cut to 2 bytes; with room for 1 nothing is left and the input is refused.
      int cut = 0;
      while (cut < int(s.size()) && cut + CharLen(s, cut, cp) <= room) cut += CharLen(s, cut, cp);
      s.resize(size_t(cut));
      if (s.empty()) return false;
    }
  }
  SetSelText(s);
  return true;
}

void TCustomEdit::DefaultKeyDown(Word key, TShiftState shift) {
  AnsiString t = Text();
  UINT cp = Font()->CodePage();
  // The caret is the end of the selection away from the anchor. For a selection of 2..5 it is 5
  // when the anchor is 2, and 2 when the anchor is 5.
  int caret = selStart_ == anchor_ ? selStart_ + selLength_ : selStart_;
  int next = caret;
  switch (key) {
    case VK_LEFT:
      next = caret > 0 ? PrevChar(t, caret, cp) : 0;
      break;
    case VK_RIGHT:
      next = caret < int(t.size()) ? caret + CharLen(t, caret, cp) : caret;
      break;
    case VK_HOME:
      next = 0;
      break;
    case VK_END:
      next = int(t.size());
      break;
    case VK_DELETE:
      if (ReadOnly) return;
      // With no selection the character after the caret is selected first, so both ways of
      // deleting below work on a selection.
      if (selLength_ == 0 && caret < int(t.size())) {
        selStart_ = caret;
        selLength_ = CharLen(t, caret, cp);
      }
      if (shift.Contains(ssShift)) return (void)Perform(WM_CUT);
      SetSelText({});
      return;
    case VK_INSERT:
      if (shift.Contains(ssCtrl)) Perform(WM_COPY);
      if (shift.Contains(ssShift)) Perform(WM_PASTE);
      return;
    default:
      return;
  }
  // Shift stretches the selection from the fixed anchor: anchor 5 and a new caret at 3 give start
  // 3 and length 2. Without Shift the selection collapses to the new caret.
  if (shift.Contains(ssShift)) {
    selStart_ = std::min(anchor_, next);
    selLength_ = std::abs(next - anchor_);
  } else {
    selStart_ = anchor_ = next;
    selLength_ = 0;
  }
  Invalidate();
}

// Receives characters after translation, so Ctrl+C, Ctrl+V and Ctrl+X arrive as the control codes
// 3, 22 and 24.
void TCustomEdit::DefaultChar(char ch) {
  switch (ch) {
    case 1:  // Ctrl+A
      return SelectAll();
    case 3:
      return (void)Perform(WM_COPY);
    case 22:
      return (void)Perform(WM_PASTE);
    case 24:
      return (void)Perform(WM_CUT);
    case '\b': {
      if (ReadOnly) return;
      // Backspace without a selection selects the whole preceding character, so both bytes of a
      // double-byte one go together.
      if (selLength_ == 0 && selStart_ > 0) {
        int p = PrevChar(Text(), selStart_, Font()->CodePage());
        selLength_ = selStart_ - p;
        selStart_ = p;
      }
      SetSelText({});
      return;
    }
    default:
      break;
  }
  // The cast matters where char is signed: bytes from 0x80 up would be negative and be dropped as
  // control codes.
  if (Byte(ch) < 0x20) return;  // Enter, Esc, Tab and other controls do not type
  ReplaceSelection(AnsiString(1, ch));
}

void TCustomEdit::WMCut(TMessage&) {
  if (selLength_ == 0) return;
  Clipboard()->SetAsText(SelText());
  if (!ReadOnly) SetSelText({});
}
void TCustomEdit::WMCopy(TMessage&) {
  if (selLength_ > 0 && PasswordChar == 0) Clipboard()->SetAsText(SelText());
}
void TCustomEdit::WMPaste(TMessage&) {
  if (!Clipboard()->HasFormat(CF_TEXT)) return;
  AnsiString s = Clipboard()->AsText();
  if (!Is<TMemo>(this)) {
    // A single-line edit takes the first line only.
    auto eol = s.find_first_of("\r\n");
    if (eol != AnsiString::npos) s.resize(eol);
  }
  // Pasting through ReplaceSelection makes it obey ReadOnly, CharCase and MaxLength as typing
  // does.
  ReplaceSelection(s);
}
void TCustomEdit::WMClear(TMessage&) {
  if (!ReadOnly) SetSelText({});
}

// Draws the text in three pieces, before, in and after the selection. Each piece starts where the
// pen stood after the previous one, so the order of the TextOut calls matters.
void TCustomEdit::Paint() {
  TCanvas& c = *Canvas();
  TRect r = ClientRect();
  FillBackground(c, r, Enabled() ? Color() : clBtnFace);
  if (BorderStyle == bsSingle) DrawEdge(&c, r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  // The mask has as many bytes as the text, so the selection offsets fit it unchanged.
  AnsiString t = PasswordChar != 0 ? AnsiString(Text().size(), PasswordChar) : Text();
  int x = r.Left + 2, y = r.Top + std::max(0, (r.Height() - c.TextHeight("W")) / 2);
  c.Brush()->SetStyle(bsClear);
  c.Font()->SetColor(Enabled() ? Font()->Color() : clGrayText);
  AnsiString before = t.substr(0, size_t(selStart_));
  AnsiString sel = t.substr(size_t(selStart_), size_t(selLength_));
  AnsiString after = t.substr(size_t(selStart_ + selLength_));
  c.TextOut(x, y, before);
  int sx = c.PenPos().x;
  if (!sel.empty() && Focused()) {
    c.Brush()->SetColor(clHighlight);
    c.Font()->SetColor(clHighlightText);
    c.TextOut(sx, y, sel);
    c.Brush()->SetStyle(bsClear);
    c.Font()->SetColor(Font()->Color());
  } else {
    c.TextOut(sx, y, sel);
  }
  int ex = c.PenPos().x;
  c.TextOut(ex, y, after);
  // The caret is a drawn line at the end of the first piece, shown while the edit has the focus
  // and nothing is selected.
  if (Focused() && sel.empty()) {
    c.Pen()->SetColor(clWindowText);
    c.MoveTo(sx, y);
    c.LineTo(sx, y + c.TextHeight("W"));
  }
}

// A memo's lines are a view of its text.
namespace {
// Presents the memo's text as a string list without owning the text. Reads split the text into a
// cache; every change builds a whole new text and gives it to the memo, so the memo's own change
// handling applies. Changing methods work on a copy of the cached lines, because a later call to
// Lines() may rebuild the cache they came from.
class TMemoStrings : public TStrings {
 public:
  explicit TMemoStrings(TMemo* memo) : memo_(memo) {}
  int Count() const override { return int(Lines().size()); }
  AnsiString Get(int index) const override {
    const auto& v = Lines();
    if (index < 0 || index >= int(v.size())) IndexError(index);
    return v[size_t(index)];
  }
  void Put(int index, const AnsiString& s) override {
    const auto& lines = Lines();
    if (index < 0 || index >= int(lines.size())) IndexError(index);
    // The same line in a text of CR LF breaks joins to the same text, which
    // the memo keeps without a change.
    if (crlfOnly_ && lines[size_t(index)] == s) return;
    auto v = lines;
    v[size_t(index)] = s;
    Join(v);
  }
  void Insert(int index, const AnsiString& s) override {
    auto v = Lines();
    // An index equal to the count is allowed and appends.
    if (index < 0 || index > int(v.size())) IndexError(index);
    v.insert(v.begin() + index, s);
    Join(v);
  }
  void Delete(int index) override {
    auto v = Lines();
    if (index < 0 || index >= int(v.size())) IndexError(index);
    v.erase(v.begin() + index);
    Join(v);
  }
  void Clear() override { memo_->SetText({}); }
  void SetText(const AnsiString& text) override {
    AnsiString t = text;
    // One closing line break is dropped, since a break here separates lines: "a", CR LF, "b", CR
    // LF would otherwise give a third, empty line.
    if (t.size() >= 2 && t.compare(t.size() - 2, 2, "\r\n") == 0) t.resize(t.size() - 2);
    memo_->SetText(t);
  }

 private:
  // The memo's lines, split again only when its text has changed since.
  const std::vector<AnsiString>& Lines() const {
    AnsiString t = memo_->Text();
    if (t == splitText_) return lines_;
    lines_.clear();
    crlfOnly_ = true;
    // An empty text has no lines at all, rather than one empty line.
    if (!t.empty()) {
      size_t start = 0;
      // The loop runs one step past the end so that the last line is stored too. CR LF, a single
      // CR and a single LF each end a line; "a", CR LF, LF, "b" splits into "a", "" and "b" and
      // clears crlfOnly_.
      for (size_t i = 0; i <= t.size(); ++i) {
        if (i == t.size() || t[i] == '\r' || t[i] == '\n') {
          lines_.push_back(t.substr(start, i - start));
          if (i < t.size() && t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n')
            ++i;
          else if (i < t.size())
            crlfOnly_ = false;
          start = i + 1;
        }
      }
    }
    splitText_ = std::move(t);
    return lines_;
  }
  // Puts CR LF between the lines and none after the last, which matches how Lines() splits them.
  void Join(const std::vector<AnsiString>& v) {
    size_t size = 0;
    for (const AnsiString& line : v) size += line.size() + 2;
    AnsiString t;
    t.reserve(size);
    for (size_t i = 0; i < v.size(); ++i) {
      if (i > 0) t += "\r\n";
      t += v[i];
    }
    memo_->SetText(t);
  }
  TMemo* memo_;
  // The cache is mutable because Count and Get are const and may have to split the text first.
  mutable AnsiString splitText_;
  mutable std::vector<AnsiString> lines_;
  mutable bool crlfOnly_ = true;  // every break of splitText_ is CR LF
};
}  // namespace

TMemo::TMemo(TComponent* AOwner) : TCustomEdit(AOwner), lines_(std::make_unique<TMemoStrings>(this)) {
  SetBounds(0, 0, 185, 89);
  AutoSelect = false;
}
TMemo::~TMemo() = default;

// Tells the dialog which keys the memo wants for itself. Without WantReturns or WantTabs, Enter or
// Tab is not claimed and can serve the form.
UINT TMemo::DlgCode() const {
  UINT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
  if (WantReturns) code |= DLGC_WANTALLKEYS;
  if (WantTabs) code |= DLGC_WANTTAB;
  return code;
}

void TMemo::DefaultKeyDown(Word key, TShiftState shift) {
  if (key != VK_UP && key != VK_DOWN) {
    TCustomEdit::DefaultKeyDown(key, shift);
    return ScrollCaret();
  }
  // The caret keeps its column on the line above or below.
  AnsiString t = Text();
  int caret = selStart_;
  // The search starts one before the caret, so a break right at the caret counts as the end of
  // this line and not as its start.
  size_t lineStart = t.rfind('\n', caret > 0 ? size_t(caret - 1) : 0);
  lineStart = (lineStart == AnsiString::npos || caret == 0) ? 0 : lineStart + 1;
  int column = caret - int(lineStart);
  int target = caret;
  if (key == VK_UP && lineStart > 0) {
    // The line above ends before its CR if it has one. In "ab", CR LF, "cdef" with the caret at 7,
    // the line starts at 4 and the column is 3; "ab" is 2 long, so the caret goes to 2.
    size_t prevEnd = lineStart >= 2 && t[lineStart - 2] == '\r' ? lineStart - 2 : lineStart - 1;
    size_t prevStart = prevEnd == 0 ? 0 : t.rfind('\n', prevEnd - 1);
    prevStart = prevStart == AnsiString::npos ? 0 : prevStart + 1;
    target = int(prevStart) + std::min(column, int(prevEnd - prevStart));
  } else if (key == VK_DOWN) {
    // On the last line no break is found and the caret stays. From 3 in "abcd", CR LF, "x" the
    // next line is 6..7, so column 3 is cut to 1 and the caret goes to 7.
    size_t nl = t.find('\n', size_t(caret));
    if (nl != AnsiString::npos) {
      size_t nextStart = nl + 1;
      size_t nextEnd = t.find_first_of("\r\n", nextStart);
      if (nextEnd == AnsiString::npos) nextEnd = t.size();
      target = int(nextStart) + std::min(column, int(nextEnd - nextStart));
    }
  }
  selStart_ = anchor_ = target;
  selLength_ = 0;
  ScrollCaret();
}

// Enter and Tab are handled here because the inherited method drops control characters. Enter
// arrives as a single CR and is stored as CR LF.
void TMemo::DefaultChar(char ch) {
  if (ch == '\r') {
    if (WantReturns) ReplaceSelection("\r\n");
    ScrollCaret();
    return;
  }
  if (ch == '\t') {
    if (WantTabs) ReplaceSelection("\t");
    return;
  }
  TCustomEdit::DefaultChar(ch);
}

int TMemo::LineHeight() const {
  TCanvas measure;
  measure.Font()->Assign(Font());
  // At least 1, since other methods divide by it.
  return std::max(1, measure.TextHeight("Wg"));
}

// The area for text is what remains after the border, the bars chosen by ScrollBars and a margin
// of 2 on each side. A client area 185 wide with a border and a vertical bar leaves 4..165.
TRect TMemo::TextArea() const {
  TRect r = ClientRect();
  int b = BorderStyle == bsSingle ? 2 : 0;
  InflateRect(r, -b, -b);
  if (ScrollBars == ssVertical || ScrollBars == ssBoth) r.Right = std::max(r.Left, r.Right - ScrollBarSize);
  if (ScrollBars == ssHorizontal || ScrollBars == ssBoth)
    r.Bottom = std::max(r.Top, r.Bottom - ScrollBarSize);
  InflateRect(r, -2, -2);
  return r;
}

// Gives for each line of the text the number of rows it takes on screen, in the same order as
// lines_. Painting, scrolling and the bar's range all count in these rows, so they must use the
// same width and font.
std::vector<int> TMemo::WrappedLines() const {
  std::vector<int> lines;
  TCanvas measure;
  measure.Font()->Assign(Font());
  int width = std::max(1, TextArea().Width()), lh = LineHeight();
  int n = lines_->Count();
  lines.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    if (!WordWrap) {
      lines.push_back(1);
      continue;
    }
    TRect r = Rect(0, 0, width, 0);
    DrawText(&measure, lines_->Get(i), -1, r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    // Rounds the height to whole rows: 47 pixels at a line height of 16 give 3. An empty line
    // still takes one row.
    lines.push_back(std::max(1, (r.Height() + lh / 2) / lh));
  }
  return lines;
}

int TMemo::VisibleLineCount() const { return std::max(1, TextArea().Height() / LineHeight()); }

// Rebuilds both bars from the text, the size and the stored offsets. topLine_ and hOffset_ are the
// lasting values; the bars hold a clamped copy, so callers that scroll must write the bar's
// position back. The bars are changed from a const method so that measuring code can call it.
void TMemo::SyncScrollBars() const {
  std::vector<int> wrapped = WrappedLines();
  int total = 0;
  for (int n : wrapped) total += n;
  vbar_.Visible = ScrollBars == ssVertical || ScrollBars == ssBoth;
  hbar_.Visible = ScrollBars == ssHorizontal || ScrollBars == ssBoth;
  // The vertical bar counts shown rows: 50 rows with 10 visible give 0..49 and a last position of
  // 40.
  vbar_.SetRange(0, std::max(0, total - 1), VisibleLineCount());
  vbar_.SetPosition(topLine_);
  int widest = 0;
  if (!WordWrap) {
    TCanvas measure;
    measure.Font()->Assign(Font());
    for (int i = 0; i < lines_->Count(); ++i)
      widest = std::max(widest, measure.TextWidth(lines_->Get(i)) + 4);
  }
  // The horizontal bar counts pixels. With WordWrap the widest line stays 0, so it has nothing to
  // scroll.
  hbar_.SetRange(0, std::max(0, widest - 1), std::max(1, TextArea().Width()));
  hbar_.SetPosition(hOffset_);
}

TStdScrollBar& TMemo::VertScrollBar() {
  SyncScrollBars();
  return vbar_;
}

TStdScrollBar& TMemo::HorzScrollBar() {
  SyncScrollBars();
  return hbar_;
}

TRect TMemo::VertScrollBarRect() const {
  if (ScrollBars != ssVertical && ScrollBars != ssBoth) return {};
  int b = BorderStyle == bsSingle ? 2 : 0;
  bool h = ScrollBars == ssBoth;
  // With both bars present this one stops above the other, leaving a corner square that Paint
  // fills.
  return Rect(Width() - b - ScrollBarSize, b, Width() - b, Height() - b - (h ? ScrollBarSize : 0));
}

TRect TMemo::HorzScrollBarRect() const {
  if (ScrollBars != ssHorizontal && ScrollBars != ssBoth) return {};
  int b = BorderStyle == bsSingle ? 2 : 0;
  bool v = ScrollBars == ssBoth;
  return Rect(b, Height() - b - ScrollBarSize, Width() - b - (v ? ScrollBarSize : 0), Height() - b);
}

void TMemo::WMMouseWheel(TMessage& m) {
  ScrollByWheel(this, m.WParam);
  m.Result = 1;
}

// The bar is refreshed first, so the step starts from topLine_ and the current page. Without the
// write-back the next SyncScrollBars would return to the old place.
void TMemo::WMVScroll(TMessage& m) {
  SyncScrollBars();
  if (vbar_.Scroll(m.WParam, 1)) {
    topLine_ = vbar_.Position();
    Invalidate();
  }
}

void TMemo::WMHScroll(TMessage& m) {
  SyncScrollBars();
  // A line scroll moves 8 pixels sideways.
  if (hbar_.Scroll(m.WParam, 8)) {
    hOffset_ = hbar_.Position();
    Invalidate();
  }
}

// Scrolls vertically by the least amount that shows the caret's line. It is called after caret
// moves and typing.
void TMemo::ScrollCaret() {
  // The caret's line, counted in shown lines up to the start of its line.
  AnsiString t = Text();
  int line = int(std::count(t.begin(), t.begin() + std::clamp(selStart_, 0, int(t.size())), '\n'));
  std::vector<int> wrapped = WrappedLines();
  int shown = 0;
  for (int i = 0; i < line && i < int(wrapped.size()); ++i) shown += wrapped[size_t(i)];
  int rows = VisibleLineCount();
  if (shown < topLine_)
    topLine_ = shown;
  else if (shown >= topLine_ + rows)
    topLine_ = shown - rows + 1;
  SyncScrollBars();
  // The bar has clamped the row to the last full page, and that value is taken over.
  topLine_ = vbar_.Position();
  Invalidate();
}

void TMemo::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) {
    // Visible and the thumb's place come from this refresh, so it must precede the hit tests.
    SyncScrollBars();
    if (vbar_.Visible && vbar_.MouseDown(this, VertScrollBarRect(), {x, y})) {
      tracking_ = vbar_.Dragging() ? &vbar_ : nullptr;
    } else if (hbar_.Visible && hbar_.MouseDown(this, HorzScrollBarRect(), {x, y})) {
      tracking_ = hbar_.Dragging() ? &hbar_ : nullptr;
    }
  }
  TCustomEdit::MouseDown(button, shift, x, y);
}

void TMemo::MouseMove(TShiftState shift, int x, int y) {
  if (tracking_ == &vbar_) vbar_.MouseMove(this, VertScrollBarRect(), {x, y});
  if (tracking_ == &hbar_) hbar_.MouseMove(this, HorzScrollBarRect(), {x, y});
  TCustomEdit::MouseMove(shift, x, y);
}

void TMemo::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (tracking_ == &vbar_) vbar_.MouseUp(this, VertScrollBarRect(), {x, y});
  if (tracking_ == &hbar_) hbar_.MouseUp(this, HorzScrollBarRect(), {x, y});
  tracking_ = nullptr;
  TCustomEdit::MouseUp(button, shift, x, y);
}

void TMemo::Paint() {
  TCanvas& c = *Canvas();
  TRect r = ClientRect();
  FillBackground(c, r, Enabled() ? Color() : clBtnFace);
  SyncScrollBars();
  // A text that became shorter may leave the offsets past the end; the clamped values are taken
  // over before drawing.
  topLine_ = vbar_.Position();
  hOffset_ = hbar_.Position();
  TRect area = TextArea();
  c.Brush()->SetStyle(bsClear);
  // Line by line from the first shown one; a line that starts above the
  // area is drawn from its start and the frame is drawn over it afterwards.
  std::vector<int> wrapped = WrappedLines();
  int lh = LineHeight(), y = area.Top, skip = topLine_;
  UINT flags = DT_NOPREFIX | DT_EXPANDTABS | (WordWrap ? DT_WORDBREAK : DT_SINGLELINE);
  for (int i = 0; i < lines_->Count() && y < area.Bottom; ++i) {
    int n = wrapped[size_t(i)];
    // Lines wholly above the first shown row are passed over. With topLine_ 3 and two lines of 2
    // rows, the first uses up 2, and the second is drawn starting one row above the area.
    if (skip >= n) {
      skip -= n;
      continue;
    }
    int top = y - skip * lh;
    skip = 0;
    // Unwrapped text gets a rectangle reaching far to the right, so a long line scrolled sideways
    // is not cut at the area's width.
    int right = WordWrap ? area.Right : std::max(area.Right, area.Left - hOffset_ + 100000);
    TRect line = Rect(area.Left - hOffset_, top, right, std::min(top + n * lh, area.Bottom));
    DrawText(&c, lines_->Get(i), -1, line, flags);
    y = top + n * lh;
  }
  // The frame covers what was drawn beyond the text area.
  TRect b = ClientRect();
  int border = BorderStyle == bsSingle ? 2 : 0;
  TRect inner = b;
  InflateRect(inner, -border, -border);
  TColor face = Enabled() ? Color() : clBtnFace;
  FillBackground(c, Rect(inner.Left, inner.Top, inner.Right, area.Top), face);
  FillBackground(c, Rect(inner.Left, inner.Top, area.Left, inner.Bottom), face);
  FillBackground(c, Rect(area.Right, inner.Top, inner.Right, inner.Bottom), face);
  FillBackground(c, Rect(inner.Left, area.Bottom, inner.Right, inner.Bottom), face);
  bool enabled = Enabled();
  // The bars come after the fills above, which would otherwise paint over them; the border is
  // drawn last.
  if (vbar_.Visible) vbar_.Paint(c, VertScrollBarRect(), enabled);
  if (hbar_.Visible) hbar_.Paint(c, HorzScrollBarRect(), enabled);
  if (vbar_.Visible && hbar_.Visible) {
    TRect v = VertScrollBarRect();
    FillBackground(c, Rect(v.Left, v.Bottom, v.Right, v.Bottom + ScrollBarSize), clBtnFace);
  }
  if (BorderStyle == bsSingle) DrawEdge(&c, b, EDGE_SUNKEN, BF_RECT);
}

// ---------------------------------------------------------------------------
// Buttons

TButtonControl::TButtonControl(TComponent* AOwner) : TWinControl(AOwner) { SetTabStop(true); }

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) { SetBounds(0, 0, 75, 25); }

void TButton::Click() {
  // The form gets its result before the inherited Click, so a handler run from there can still
  // change it.
  if (TCustomForm* form = GetParentForm(this); form != nullptr && ModalResult != mrNone)
    form->SetModalResult(ModalResult);
  TButtonControl::Click();
}

void TButton::CMDialogKey(TMessage& m) {
  Word key = Word(m.WParam);
  TCustomForm* form = GetParentForm(this);
  TWinControl* focused = form != nullptr ? form->ActiveControl() : nullptr;
  // Enter clicks the focused button, else the default one; Esc the cancel one.
  bool active = focused == this || (Default && !Is<TButton>(focused));
  if (((key == VK_RETURN && active) || (key == VK_ESCAPE && Cancel)) && CanFocus()) {
    Click();
    m.Result = 1;
    return;
  }
  // A key that is not for this button is passed on, so that the inherited handling still sees it.
  InheritedMessage(TButton::StaticClass(), m);
}

void TButton::CMDialogChar(TMessage& m) {
  if (IsAccel(Word(m.WParam), Caption()) && CanFocus()) {
    Click();
    m.Result = 1;
  }
}

void TButton::DefaultKeyDown(Word key, TShiftState) {
  if (key == VK_SPACE) Click();
}

void TButton::PaintWindow(TCanvas& c) {
  bool focused = Focused();
  // The frame comes first because it assigns the canvas font and returns the face; the gray colour
  // set before it would be lost.
  TRect r = PaintButtonFrame(c, focused);
  if (!Enabled()) c.Font()->SetColor(clGrayText);
  c.Brush()->SetStyle(bsClear);
  DrawText(&c, Caption(), -1, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (focused) PaintButtonFocus(c, r);
}

TRect TButton::PaintButtonFrame(TCanvas& c, bool focused) {
  TRect r = ClientRect();
  // A default or focused button gets an extra one-pixel outline, and the face shrinks by that
  // pixel to make room.
  if (Default || focused) {
    c.Brush()->SetColor(clWindowFrame);
    c.FrameRect(r);
    InflateRect(r, -1, -1);
  }
  DrawFrameControl(&c, r, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed_ ? DFCS_PUSHED : 0));
  c.Font()->Assign(Font());
  return r;
}

void TButton::PaintButtonFocus(TCanvas& c, TRect face) {
  InflateRect(face, -4, -4);
  c.DrawFocusRect(face);
}

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner) { SetBounds(0, 0, 97, 17); }
TCheckBox::TCheckBox(TComponent* AOwner) : TCustomCheckBox(AOwner) {}

void TCustomCheckBox::SetState(TCheckBoxState s) {
  if (s == cbGrayed && !AllowGrayed && !ComponentState().Contains(csLoading)) s = cbGrayed;
  // Setting the same state again does nothing, so no second click event follows.
  if (s == state_) return;
  state_ = s;
  Invalidate();
  // A change made by code also fires the click, except while loading. The inherited Click is named
  // because the override in this class would toggle the state again.
  if (!clicking_ && !ComponentState().Contains(csLoading)) TButtonControl::Click();
}

// Cycles from unchecked to checked, then to grayed if AllowGrayed is set, and back to unchecked.
// SetState does the repaint and the event.
void TCustomCheckBox::Toggle() {
  switch (state_) {
    case cbUnchecked:
      SetState(cbChecked);
      break;
    case cbChecked:
      SetState(AllowGrayed ? cbGrayed : cbUnchecked);
      break;
    case cbGrayed:
      SetState(cbUnchecked);
      break;
  }
}

void TCustomCheckBox::Click() {
  // A click of the mouse or the space bar toggles; the change fires OnClick.
  Toggle();
}

void TCustomCheckBox::DefaultChar(char ch) {
  if (ch == ' ') Toggle();
}

void TCustomCheckBox::CMDialogChar(TMessage& m) {
  if (IsAccel(Word(m.WParam), Caption()) && CanFocus()) {
    SetFocus();
    Toggle();
    m.Result = 1;
  }
}

void TCustomCheckBox::PaintWindow(TCanvas& c) {
  TRect r = ClientRect();
  int box = 13, y = (r.Height() - box) / 2;
  // Alignment names the side of the text: taRightJustify puts the box on the left. In a control 17
  // high the 13-pixel box starts at 2.
  TRect boxRect = Alignment == taRightJustify ? Bounds(0, y, box, box) : Bounds(r.Right - box, y, box, box);
  // The grayed state is drawn as a checked box in the inactive look, so both flags are needed.
  UINT st = DFCS_BUTTONCHECK | (state_ != cbUnchecked ? DFCS_CHECKED : 0) |
            (state_ == cbGrayed || !Enabled() ? DFCS_INACTIVE : 0);
  DrawFrameControl(&c, boxRect, DFC_BUTTON, st);
  TRect text = Alignment == taRightJustify ? Rect(box + 4, 0, r.Right, r.Bottom)
                                           : Rect(0, 0, r.Right - box - 4, r.Bottom);
  c.Font()->Assign(Font());
  if (!Enabled()) c.Font()->SetColor(clGrayText);
  c.Brush()->SetStyle(bsClear);
  DrawText(&c, Caption(), -1, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  if (Focused()) c.DrawFocusRect(text);
}

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) { SetBounds(0, 0, 113, 17); }

// Checking one button unchecks the other radio buttons that share its parent, which makes the
// parent the group. The calls with false return before the loop, so they do not recurse or fire a
// click; only the newly checked button does.
void TRadioButton::SetChecked(bool v) {
  if (v == checked_) return;
  checked_ = v;
  Invalidate();
  if (!v) return;
  if (Parent() != nullptr)
    for (int i = 0; i < Parent()->ControlCount(); ++i)
      if (auto* other = As<TRadioButton>(Parent()->Controls(i)); other != nullptr && other != this)
        other->SetChecked(false);
  if (!setting_ && !ComponentState().Contains(csLoading)) TButtonControl::Click();
}

void TRadioButton::Click() { SetChecked(true); }

void TRadioButton::DefaultChar(char ch) {
  if (ch == ' ') SetChecked(true);
}

void TRadioButton::PaintWindow(TCanvas& c) {
  TRect r = ClientRect();
  int box = 13, y = (r.Height() - box) / 2;
  DrawFrameControl(&c, Bounds(0, y, box, box), DFC_BUTTON,
                   DFCS_BUTTONRADIO | (checked_ ? DFCS_CHECKED : 0) | (Enabled() ? 0 : DFCS_INACTIVE));
  TRect text = Rect(box + 4, 0, r.Right, r.Bottom);
  c.Font()->Assign(Font());
  if (!Enabled()) c.Font()->SetColor(clGrayText);
  c.Brush()->SetStyle(bsClear);
  DrawText(&c, Caption(), -1, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  if (Focused()) c.DrawFocusRect(text);
}

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 185, 105);
  ControlStyle.Include(csAcceptsControls);
}
TGroupBox::TGroupBox(TComponent* AOwner) : TCustomGroupBox(AOwner) {}

// Child controls are kept below the caption. abs is used because a font's Height may be negative.
TRect TCustomGroupBox::ClientRect() const {
  TRect r = TCustomControl::ClientRect();
  TCanvas c;
  c.Font()->Assign(Font());
  r.Top += std::abs(Font()->Height()) + 4;
  InflateRect(r, -2, 0);
  r.Bottom -= 2;
  return r;
}

void TCustomGroupBox::Paint() {
  TCanvas& c = *Canvas();
  int h = c.TextHeight("0");
  // The edge starts at half the text height, so its top line runs through the middle of the
  // caption: at 13 for the text it lies at 6.
  TRect r = Rect(0, h / 2, Width(), Height());
  DrawEdge(&c, r, EDGE_ETCHED, BF_RECT);
  if (!Caption().empty()) {
    TRect t = Rect(8, 0, 0, h);
    DrawText(&c, Caption(), -1, t, DT_CALCRECT | DT_SINGLELINE);
    // The background wipes out the part of the line behind the caption, with one pixel to spare on
    // each side.
    FillBackground(c, Rect(t.Left - 1, t.Top, t.Right + 1, t.Bottom), Color());
    c.Brush()->SetStyle(bsClear);
    DrawText(&c, Caption(), -1, t, DT_SINGLELINE);
  }
}

// ---------------------------------------------------------------------------
// Combo boxes

TCustomComboBox::TCustomComboBox(TComponent* AOwner)
    : TCustomEdit(AOwner), items_(std::make_unique<TStringList>()) {
  SetBounds(0, 0, 145, 21);
  AutoSelect = false;
  // Connected so that changes made directly to Items reach this control as well.
  items_->OnChange = TNotifyEvent(this, &TCustomComboBox::ItemsChanged);
}
// The event is disconnected first, so the list cannot call back into a control that is being
// destroyed.
TCustomComboBox::~TCustomComboBox() { items_->OnChange = nullptr; }
TComboBox::TComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {}

// Runs after each change of the items. An index past the new end becomes -1, and the list is told
// to sort just when it is not sorted yet.
void TCustomComboBox::ItemsChanged(TObject*) {
  if (itemIndex_ >= items_->Count()) itemIndex_ = -1;
  if (Sorted && !items_->Sorted()) items_->SetSorted(true);
  Invalidate();
}

void TCustomComboBox::SetItemIndex(int index) {
  if (index < -1 || index >= items_->Count()) return;  // the platform ignores an index out of range
  SelectItem(index, false);
}

// Takes the item's text into the edit part. StoreText is used instead of SetText so that the
// change event is under control here: a choice by code stays silent, a choice by the user sends
// CM_TEXTCHANGED. The index is set first, so a handler already finds the new one.
void TCustomComboBox::SelectItem(int index, bool byUser) {
  itemIndex_ = index;
  AnsiString t = index >= 0 ? items_->Get(index) : AnsiString();
  if (StoreText(t)) {
    if (byUser) Perform(CM_TEXTCHANGED);  // a person's choice fires OnChange
    Changed();
  }
  selStart_ = anchor_ = 0;
  selLength_ = 0;
  Invalidate();
}

void TCustomComboBox::SetDroppedDown(bool v) {
  // Without a change there is no event, so OnDropDown and OnCloseUp alternate. The flag is set
  // before them, and handlers see the new state.
  if (v == droppedDown_) return;
  droppedDown_ = v;
  if (v && OnDropDown) OnDropDown(this);
  if (!v && OnCloseUp) OnCloseUp(this);
  Invalidate();
}

TRect TCustomComboBox::DropDownRect() const {
  TPoint origin = ClientToScreen({0, Height()});
  // The list is as high as its items, up to DropDownCount and at least one row. Three items of
  // height 16 with a limit of 8 give 3 * 16 + 2 = 50.
  int rows = std::max(1, std::min(DropDownCount, items_->Count()));
  return Bounds(origin.x, origin.y, DroppedWidth(), rows * ItemHeight + 2);
}

void TCustomComboBox::CBGetDroppedWidth(TMessage& m) { m.Result = DroppedWidth(); }

void TCustomComboBox::CBSetDroppedWidth(TMessage& m) {
  SetDroppedWidth(int(m.WParam));
  // Answers with the width in force after the change, which need not be the one asked for.
  m.Result = DroppedWidth();
}

// Alt+Down and F4 open or close the list. The arrow and page keys move the choice in every style;
// other keys go to the edit part in the styles that have one.
void TCustomComboBox::DefaultKeyDown(Word key, TShiftState shift) {
  int n = items_->Count();
  if ((key == VK_DOWN && shift.Contains(ssAlt)) || key == VK_F4) return SetDroppedDown(!droppedDown_);
  int next = itemIndex_;
  switch (key) {
    case VK_UP:
      next = std::max(0, itemIndex_ - 1);
      break;
    case VK_DOWN:
      next = std::min(n - 1, itemIndex_ + 1);
      break;
    case VK_PRIOR:
      next = std::max(0, itemIndex_ - DropDownCount);
      break;
    case VK_NEXT:
      next = std::min(n - 1, itemIndex_ + DropDownCount);
      break;
    case VK_RETURN:
    case VK_ESCAPE:
      return SetDroppedDown(false);
    default:
      if (Style == csDropDownList || Style == csOwnerDrawFixed || Style == csOwnerDrawVariable) return;
      return TCustomEdit::DefaultKeyDown(key, shift);
  }
  // The count is checked because in an empty list Up turns index -1 into 0, which names no item.
  if (n > 0 && next != itemIndex_) {
    SelectItem(next, true);
    Click();
  }
}

void TCustomComboBox::DefaultChar(char ch) {
  if (Style == csDropDown || Style == csSimple) return TCustomEdit::DefaultChar(ch);
  // A list-only combo selects the next item starting with the character.
  if (Byte(ch) < 0x20) return;
  // The search begins after the current item and wraps, coming back to that item last. With 4
  // items and index 2 it looks at 3, 0, 1 and 2, so repeated presses step through the matches.
  for (int k = 1; k <= items_->Count(); ++k) {
    int i = (itemIndex_ + k) % items_->Count();
    AnsiString s = items_->Get(i);
    if (!s.empty() && AnsiUpperCase(s.substr(0, 1)) == AnsiUpperCase(AnsiString(1, ch))) {
      SelectItem(i, true);
      Click();
      return;
    }
  }
}

// An index of -1 means no choice. The default drawing then paints just the background, while an
// owner-draw handler receives the index as it is.
void TCustomComboBox::DrawItem(TCanvas& c, int index, TRect rect, TOwnerDrawState state) {
  if ((Style == csOwnerDrawFixed || Style == csOwnerDrawVariable) && OnDrawItem) {
    OnDrawItem(this, index, rect, state);
    return;
  }
  FillBackground(c, rect, state.Contains(odSelected) ? clHighlight : Color());
  c.Font()->SetColor(state.Contains(odSelected) ? clHighlightText : Font()->Color());
  c.Brush()->SetStyle(bsClear);
  if (index >= 0 && index < items_->Count()) c.TextOut(rect.Left + 2, rect.Top + 1, items_->Get(index));
}

void TCustomComboBox::Paint() {
  TCanvas& c = *Canvas();
  TRect r = ClientRect();
  FillBackground(c, r, Enabled() ? Color() : clBtnFace);
  DrawEdge(&c, r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  int bw = 16;
  DrawFrameControl(&c, Rect(r.Right - bw, r.Top, r.Right, r.Bottom), DFC_SCROLL,
                   DFCS_SCROLLCOMBOBOX | DFCS_SCROLLDOWN | (droppedDown_ ? DFCS_PUSHED : 0));
  TRect text = Rect(r.Left, r.Top, r.Right - bw, r.Bottom);
  if (Style == csOwnerDrawFixed || Style == csOwnerDrawVariable) {
    TOwnerDrawState st{odComboBoxEdit};
    // The closed box shows its item as selected while it has the focus, as an open list would.
    if (Focused()) st.Include(odFocused), st.Include(odSelected);
    DrawItem(c, itemIndex_, text, st);
  } else if (Style == csDropDownList) {
    DrawItem(c, itemIndex_, text, Focused() ? TOwnerDrawState{odSelected, odFocused} : TOwnerDrawState{});
  } else {
    c.Brush()->SetStyle(bsClear);
    c.TextOut(text.Left + 2, text.Top + 1, Text());
  }
}

// ---------------------------------------------------------------------------
// List boxes

TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TCustomControl(AOwner), items_(std::make_unique<TStringList>()) {
  SetBounds(0, 0, 121, 97);
  SetColor(clWindow);
  SetTabStop(true);
  items_->OnChange = TNotifyEvent(this, &TCustomListBox::ItemsChanged);
}
// As in the combo box, the list must not report to a control whose destructor is running.
TCustomListBox::~TCustomListBox() { items_->OnChange = nullptr; }
TListBox::TListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}

void TCustomListBox::ItemsChanged(TObject*) {
  if (Sorted && !items_->Sorted()) items_->SetSorted(true);
  // selected_ holds one flag for each item and is indexed without further checks elsewhere, so its
  // size must follow the count. New items start unselected.
  selected_.resize(size_t(items_->Count()), false);
  if (itemIndex_ >= items_->Count()) itemIndex_ = -1;
  topIndex_ = std::clamp(topIndex_, 0, std::max(0, items_->Count() - 1));
  Invalidate();
}

// Makes an item current and scrolls it into view; -1 clears the choice in a single-select list.
// With MultiSelect the flags of the other items are kept, so a caller that wants one item alone
// clears them first.
void TCustomListBox::SetItemIndex(int index) {
  if (index < -1 || index >= items_->Count()) return;
  itemIndex_ = index;
  if (!MultiSelect) std::fill(selected_.begin(), selected_.end(), false);
  if (index >= 0) {
    selected_[size_t(index)] = true;
    if (index < topIndex_) topIndex_ = index;
    // The item becomes the last full row: with 5 rows from 0, index 7 gives a top of 3.
    if (index >= topIndex_ + VisibleCount()) topIndex_ = std::max(0, index - VisibleCount() + 1);
  }
  Invalidate();
}

bool TCustomListBox::Selected(int index) const {
  if (index < 0 || index >= items_->Count())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  // In a single-select list the current index decides and the flags are not consulted.
  return MultiSelect ? bool(selected_[size_t(index)]) : index == itemIndex_;
}

void TCustomListBox::SetSelected(int index, bool v) {
  if (index < 0 || index >= items_->Count())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  // A single-select list changes through SetItemIndex, which keeps index and flags together.
  // Unselecting an item that is not the current one has no effect.
  if (!MultiSelect) {
    if (v)
      SetItemIndex(index);
    else if (index == itemIndex_)
      SetItemIndex(-1);
    return;
  }
  selected_[size_t(index)] = v;
  Invalidate();
}

int TCustomListBox::SelCount() const {
  // -1 tells the caller that the list is not multi-select, which differs from 0 for nothing
  // selected.
  if (!MultiSelect) return -1;
  return int(std::count(selected_.begin(), selected_.end(), true));
}

void TCustomListBox::SetTopIndex(int v) {
  topIndex_ = std::clamp(v, 0, std::max(0, items_->Count() - 1));
  Invalidate();
}

int TCustomListBox::VisibleCount() const {
  // Counts whole rows, at least one so that paging still works. A height of 97 with a border of 2
  // and rows of 16 gives 5. An ItemHeight of 0 is treated as 1 to avoid dividing by zero.
  return std::max(1, (Height() - 2 * Border()) / std::max(1, ItemHeight));
}

// Copies the item count, page and topIndex_ into the bar, which shows itself when the items exceed
// one page. It is const so that geometry methods can call it.
void TCustomListBox::SyncScrollBar() const {
  int count = items_->Count(), page = VisibleCount();
  vbar_.Visible = count > page;
  vbar_.SetRange(0, std::max(0, count - 1), page);
  vbar_.SetPosition(topIndex_);
}

TStdScrollBar& TCustomListBox::VertScrollBar() {
  SyncScrollBar();
  return vbar_;
}

TRect TCustomListBox::VertScrollBarRect() const {
  // Whether there is a rectangle depends on the current count and height, so the bar is refreshed
  // on each call. The mouse handlers rely on this instead of refreshing it themselves.
  SyncScrollBar();
  if (!vbar_.Visible) return {};
  return Rect(Width() - Border() - ScrollBarSize, Border(), Width() - Border(), Height() - Border());
}

void TCustomListBox::WMMouseWheel(TMessage& m) {
  ScrollByWheel(this, m.WParam);
  m.Result = 1;
}

void TCustomListBox::WMVScroll(TMessage& m) {
  SyncScrollBar();
  if (vbar_.Scroll(m.WParam, 1)) {
    // The bar is rebuilt from topIndex_ on each use, so the new position has to be stored there.
    topIndex_ = vbar_.Position();
    Invalidate();
  }
}

// Empty for an item above the first shown one or starting below the window. A row cut off by the
// lower edge keeps its full height. The width leaves out the bar.
TRect TCustomListBox::ItemRect(int index) const {
  if (index < topIndex_ || index > items_->Count()) return {};
  int y = Border() + (index - topIndex_) * ItemHeight;
  if (y >= Height()) return {};
  SyncScrollBar();
  return Rect(Border(), y, Width() - Border() - (vbar_.Visible ? ScrollBarSize : 0), y + ItemHeight);
}

int TCustomListBox::ItemAtPos(TPoint p, bool existing) const {
  if (p.x < 0 || p.x >= Width() || p.y < Border()) return -1;
  if (VertScrollBarRect().Contains(p)) return -1;
  // With top 10, a border of 2 and rows of 16, y 40 gives 10 + 38 / 16 = 12.
  int index = topIndex_ + (p.y - Border()) / std::max(1, ItemHeight);
  if (index < items_->Count()) return index;
  return existing ? -1 : items_->Count();
}

// The common path for keys and the mouse, ending in Click. The index is clamped, so callers may
// step past either end. In a single-select list, reaching the same item again does nothing.
void TCustomListBox::MoveTo(int index, TShiftState shift) {
  if (items_->Count() == 0) return;
  index = std::clamp(index, 0, items_->Count() - 1);
  if (index == itemIndex_ && !MultiSelect) return;
  // Ctrl flips this one item and leaves the rest as they are.
  if (MultiSelect && shift.Contains(ssCtrl)) {
    itemIndex_ = index;
    selected_[size_t(index)] = !selected_[size_t(index)];
    Invalidate();
  } else {
    // SetItemIndex does not clear the flags of a multi-select list, so a plain move does it here.
    if (MultiSelect) std::fill(selected_.begin(), selected_.end(), false);
    SetItemIndex(index);
  }
  Click();
}

void TCustomListBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // The rectangle is worked out before MouseDown runs, and that refreshes Visible, which MouseDown
  // tests first.
  if (button == mbLeft && vbar_.MouseDown(this, VertScrollBarRect(), {x, y})) {
    tracking_ = vbar_.Dragging();
    EndDrag(false);  // the scroll bar's thumb moves, the list is not dragged
    return TCustomControl::MouseDown(button, shift, x, y);
  }
  if (button == mbLeft) {
    // Asking for existing items makes a press below the last one select nothing.
    int i = ItemAtPos({x, y}, true);
    if (i >= 0) MoveTo(i, shift);
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomListBox::MouseMove(TShiftState shift, int x, int y) {
  if (tracking_) vbar_.MouseMove(this, VertScrollBarRect(), {x, y});
  TCustomControl::MouseMove(shift, x, y);
}

void TCustomListBox::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (tracking_) vbar_.MouseUp(this, VertScrollBarRect(), {x, y});
  tracking_ = false;
  TCustomControl::MouseUp(button, shift, x, y);
}

void TCustomListBox::DefaultKeyDown(Word key, TShiftState shift) {
  int page = VisibleCount();
  switch (key) {
    case VK_UP:
      // With no current item Up starts at the first one; Down gets there too, as -1 + 1 is 0.
      return MoveTo(itemIndex_ < 0 ? 0 : itemIndex_ - 1, shift);
    case VK_DOWN:
      return MoveTo(itemIndex_ + 1, shift);
    case VK_HOME:
      return MoveTo(0, shift);
    case VK_END:
      return MoveTo(items_->Count() - 1, shift);
    case VK_PRIOR:
      return MoveTo(itemIndex_ - page + 1, shift);
    case VK_NEXT:
      // A page step is one less than the visible rows, so one row stays in sight: with 5 rows,
      // index 2 goes to 6.
      return MoveTo(itemIndex_ + page - 1, shift);
    default:
      return;
  }
}

void TCustomListBox::DrawItem(int index, TRect rect, TOwnerDrawState state) {
  TCanvas& c = *Canvas();
  // An owner-draw handler finds the background filled and the font and text colour set, so it can
  // draw its content straight away.
  if (Style != lbStandard && OnDrawItem) {
    FillBackground(c, rect, state.Contains(odSelected) ? clHighlight : Color());
    c.Font()->Assign(Font());
    if (state.Contains(odSelected)) c.Font()->SetColor(clHighlightText);
    OnDrawItem(this, index, rect, state);
    return;
  }
  FillBackground(c, rect, state.Contains(odSelected) ? clHighlight : Color());
  c.Font()->SetColor(state.Contains(odSelected) ? clHighlightText : Font()->Color());
  c.Brush()->SetStyle(bsClear);
  c.TextOut(rect.Left + 2, rect.Top + std::max(0, (rect.Height() - c.TextHeight("W")) / 2),
            items_->Get(index));
}

void TCustomListBox::Paint() {
  TCanvas& c = *Canvas();
  TRect r = ClientRect();
  FillBackground(c, r, Color());
  if (BorderStyle == bsSingle) DrawEdge(&c, r, EDGE_SUNKEN, BF_RECT);
  for (int i = topIndex_; i < items_->Count(); ++i) {
    TRect ir = ItemRect(i);
    // Items go downwards, so the first one without a rectangle ends the drawing.
    if (ir.Height() == 0) break;
    TOwnerDrawState st;
    if (Selected(i)) st.Include(odSelected);
    if (i == itemIndex_ && Focused()) st.Include(odFocused);
    if (!Enabled()) st.Include(odDisabled);
    // DrawItem changes the font colour, so the font is assigned afresh for each item.
    c.Font()->Assign(Font());
    DrawItem(i, ir, st);
    if (st.Contains(odFocused)) c.DrawFocusRect(ir);
  }
  if (VertScrollBarRect().Width() > 0) vbar_.Paint(c, VertScrollBarRect(), Enabled());
}

}  // namespace vcl
