/*
 * Lets a person type into the positions of an edit mask while its literals stay in place. Edits
 * share one path: Cells splits the shown text into one string per position, the cells are changed,
 * and StoreCells joins them, stores the text and sets the caret. Selection and caret are byte
 * offsets, while cells go by position, and a cell may hold two bytes, so OffsetOf and PositionAt
 * convert between them. While rawStore_ is set, StoreText takes the text as already laid out.
 * Without a mask, the work goes to the inherited edit.
 */
#include "platform/vcl/MaskEdit.h"

#include <algorithm>

#include "platform/rtl/CodePage.h"
#include "platform/vcl/Clipbrd.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TCustomMaskEdit)
VCL_IMPLEMENT_CLASS(TMaskEdit)

VCL_PUBLISHED(TCustomMaskEdit) {
  Prop("EditMask", &TCustomMaskEdit::EditMask, &TCustomMaskEdit::SetEditMask, "TEditMask");
}

VCL_PUBLISHED(TMaskEdit) { Prop("Text", &TMaskEdit::Text, &TMaskEdit::SetText, "TMaskedText"); }

TCustomMaskEdit::TCustomMaskEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
TCustomMaskEdit::~TCustomMaskEdit() = default;
TMaskEdit::TMaskEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {}

void TCustomMaskEdit::SetEditMask(const AnsiString& mask) {
  if (mask == editMask_) return;
  // Read before the mask changes, because GetText takes the value out of the shown text by the
  // current mask.
  AnsiString value = GetText();
  editMask_ = mask;
  // parsed_ is null when there is no mask, so Cells, TypeChar and the other helpers that use it
  // may be called only when IsMasked is true.
  parsed_ = mask.empty() ? nullptr : std::make_unique<ParsedMask>(mask);
  // MaskEditTextOf has already laid the text out, so StoreText must not do it a second time. The
  // flag is cleared on an exception too, or the next plain SetText would be stored without its
  // literals.
  rawStore_ = true;
  try {
    SetText(IsMasked() ? MaskEditTextOf(editMask_, value) : value);
  } catch (...) {
    rawStore_ = false;
    throw;
  }
  rawStore_ = false;
  selStart_ = anchor_ = 0;
  selLength_ = 0;
}

void TCustomMaskEdit::SetEditText(const AnsiString& s) {
  if (!IsMasked()) return SetText(s);
  // Laid out cell by cell so that a short or long text still fits the positions.
  std::vector<AnsiString> cells = Cells();
  const auto& pos = parsed_->Positions();
  UINT cp = Font()->CodePage();
  size_t i = 0;
  for (size_t p = 0; p < pos.size(); ++p) {
    if (pos[p].Literal) {
      cells[p] = pos[p].Text;
    } else if (i < s.size()) {
      size_t len = i + 1 < s.size() && IsDBCSLeadByteEx(cp, Byte(s[i])) ? 2 : 1;
      cells[p] = s.substr(i, len);
    } else {
      cells[p] = AnsiString(1, parsed_->Blank());
    }
    // A literal skips its own length in the input without comparing, so the input must include the
    // literals. For two digits, "/" and two digits, "12/3" fills 1, 2, /, 3 and leaves a blank at
    // the end. Input beyond the last position is dropped.
    if (i < s.size()) i += pos[p].Literal ? pos[p].Text.size() : cells[p].size();
  }
  StoreCells(cells, 0);
}

// The inherited text is the shown form, with literals and blanks; callers get the stored form that
// the mask makes of it.
AnsiString TCustomMaskEdit::GetText() const {
  AnsiString shown = TCustomEdit::GetText();
  return IsMasked() ? MaskTextOf(editMask_, shown) : shown;
}

bool TCustomMaskEdit::StoreText(const AnsiString& s) {
  if (IsMasked() && !rawStore_) return TCustomEdit::StoreText(MaskEditTextOf(editMask_, s));
  return TCustomEdit::StoreText(s);
}

std::vector<AnsiString> TCustomMaskEdit::Cells() const {
  const auto& pos = parsed_->Positions();
  std::vector<AnsiString> cells(pos.size());
  AnsiString t = EditText();
  UINT cp = Font()->CodePage();
  size_t i = 0;
  for (size_t p = 0; p < pos.size(); ++p) {
    // Text that ends early is filled up with literals and blanks, so there is one cell for each
    // position.
    if (i >= t.size()) {
      cells[p] = pos[p].Literal ? pos[p].Text : AnsiString(1, parsed_->Blank());
      continue;
    }
    size_t len = i + 1 < t.size() && IsDBCSLeadByteEx(cp, Byte(t[i])) ? 2 : 1;
    cells[p] = t.substr(i, len);
    i += len;
  }
  return cells;
}

// With cells of 1, 2 and 1 bytes, position 2 is at offset 3.
int TCustomMaskEdit::OffsetOf(const std::vector<AnsiString>& cells, int position) const {
  int offset = 0;
  for (int p = 0; p < position && p < int(cells.size()); ++p) offset += int(cells[size_t(p)].size());
  return offset;
}

// The reverse of OffsetOf. An offset inside a two-byte cell moves on to the next position: with
// cells of 1, 2 and 1 bytes, both 2 and 3 give position 2. An offset at or past the end gives the
// cell count, the caret place after the last cell.
int TCustomMaskEdit::PositionAt(const std::vector<AnsiString>& cells, int offset) const {
  int at = 0;
  for (int p = 0; p < int(cells.size()); ++p) {
    if (at >= offset) return p;
    at += int(cells[size_t(p)].size());
  }
  return int(cells.size());
}

void TCustomMaskEdit::StoreCells(const std::vector<AnsiString>& cells, int caretPosition) {
  AnsiString t;
  for (const AnsiString& c : cells) t += c;
  rawStore_ = true;
  try {
    SetText(t);
  } catch (...) {
    rawStore_ = false;
    throw;
  }
  rawStore_ = false;
  // The offset is taken from the new cells, since their byte lengths may differ from those they
  // replace.
  selStart_ = anchor_ = OffsetOf(cells, caretPosition);
  selLength_ = 0;
  Invalidate();
}

// Changes only the caller's cells; nothing is stored until StoreCells. The caret moves to the
// start of the selection, and is left as it was when nothing is selected.
bool TCustomMaskEdit::ClearSelection(std::vector<AnsiString>& cells, int& caret) {
  if (selLength_ == 0) return false;
  int from = PositionAt(cells, selStart_), to = PositionAt(cells, selStart_ + selLength_);
  const auto& pos = parsed_->Positions();
  for (int p = from; p < to; ++p)
    if (!pos[size_t(p)].Literal) cells[size_t(p)] = AnsiString(1, parsed_->Blank());
  caret = from;
  return true;
}

bool TCustomMaskEdit::TypeChar(const AnsiString& ch) {
  if (!EditCanModify()) return false;
  std::vector<AnsiString> cells = Cells();
  const auto& pos = parsed_->Positions();
  int n = int(pos.size());
  int caret = PositionAt(cells, selStart_);
  // Works on the local copy, so if the character is refused below, both the text and the selection
  // stay as they were.
  ClearSelection(cells, caret);
  // Typing a literal steps over it; other characters skip the literals.
  while (caret < n && pos[size_t(caret)].Literal) {
    if (pos[size_t(caret)].Text == ch) {
      StoreCells(cells, caret + 1);
      return true;
    }
    ++caret;
  }
  if (caret < n && !parsed_->Accepts(caret, ch)) {
    // A literal typed early skips the positions before it.
    int lit = caret;
    while (lit < n && !pos[size_t(lit)].Literal) ++lit;
    // With two digits, "/" and two digits, and the caret at position 1, typing "/" is no digit, so
    // the caret goes to position 3 and position 1 stays as it is.
    if (lit < n && pos[size_t(lit)].Text == ch) {
      StoreCells(cells, lit + 1);
      return true;
    }
    return false;
  }
  // Reached at the end of the mask, or when only literals were left.
  if (caret >= n) return false;
  cells[size_t(caret)] = parsed_->Convert(caret, ch);
  ++caret;
  while (caret < n && pos[size_t(caret)].Literal) ++caret;
  StoreCells(cells, caret);
  return true;
}

void TCustomMaskEdit::DefaultChar(char ch) {
  if (!IsMasked()) return TCustomEdit::DefaultChar(ch);
  // A two-byte character arrives as two calls. The lead byte is held until the second one comes,
  // and that byte is taken as it is, even if it would otherwise be a command.
  if (pendingLead_ != 0) {
    AnsiString pair{pendingLead_, ch};
    pendingLead_ = 0;
    TypeChar(pair);
    return;
  }
  if (IsDBCSLeadByteEx(Font()->CodePage(), Byte(ch))) {
    pendingLead_ = ch;
    return;
  }
  switch (ch) {
    case 1:
      return SelectAll();
    case 3:
      return (void)Perform(WM_COPY);
    case 22:
      return (void)Perform(WM_PASTE);
    case 24:
      return (void)Perform(WM_CUT);
    // Blanks the selection, or else the nearest non-literal position to the left; later characters
    // do not move up. In "12/3" with the caret before the 3, it steps over "/", blanks the 2 and
    // leaves the caret there.
    case '\b': {
      if (!EditCanModify()) return;
      std::vector<AnsiString> cells = Cells();
      int caret = PositionAt(cells, selStart_);
      if (!ClearSelection(cells, caret)) {
        const auto& pos = parsed_->Positions();
        int p = caret - 1;
        while (p >= 0 && pos[size_t(p)].Literal) --p;
        if (p < 0) return;
        cells[size_t(p)] = AnsiString(1, parsed_->Blank());
        caret = p;
      }
      return StoreCells(cells, caret);
    }
    default:
      break;
  }
  if (Byte(ch) < 0x20) return;
  TypeChar(AnsiString(1, ch));
}

void TCustomMaskEdit::DefaultKeyDown(Word key, TShiftState shift) {
  if (!IsMasked()) return TCustomEdit::DefaultKeyDown(key, shift);
  std::vector<AnsiString> cells = Cells();
  int n = int(cells.size());
  // The caret is the end of the selection away from the anchor. With bytes 2 to 5 selected, it is
  // at 5 when the anchor is 2, and at 2 when the anchor is 5.
  int caret = PositionAt(cells, selStart_ == anchor_ ? selStart_ + selLength_ : selStart_);
  int next = caret;
  switch (key) {
    case VK_LEFT:
      next = std::max(0, caret - 1);
      break;
    case VK_RIGHT:
      next = std::min(n, caret + 1);
      break;
    case VK_HOME:
      next = 0;
      break;
    case VK_END:
      next = n;
      break;
    case VK_DELETE: {
      if (!EditCanModify()) return;
      if (shift.Contains(ssShift)) return (void)Perform(WM_CUT);
      int at = caret;
      if (!ClearSelection(cells, at)) {
        // On a literal or at the end there is nothing to blank. Otherwise the caret stays where it
        // is after the delete.
        if (caret >= n || parsed_->Positions()[size_t(caret)].Literal) return;
        cells[size_t(caret)] = AnsiString(1, parsed_->Blank());
      }
      return StoreCells(cells, at);
    }
    case VK_INSERT:
      if (shift.Contains(ssCtrl)) Perform(WM_COPY);
      if (shift.Contains(ssShift)) Perform(WM_PASTE);
      return;
    default:
      return;
  }
  int offset = OffsetOf(cells, next);
  if (shift.Contains(ssShift)) {
    // Extending back from anchor 4 to offset 2 selects from 2 with length 2; the anchor itself
    // does not move.
    selStart_ = std::min(anchor_, offset);
    selLength_ = std::abs(offset - anchor_);
  } else {
    selStart_ = anchor_ = offset;
    selLength_ = 0;
  }
  Invalidate();
}

void TCustomMaskEdit::WMCut(TMessage& m) {
  if (!IsMasked()) return InheritedMessage(TCustomMaskEdit::StaticClass(), m);
  if (selLength_ == 0) return;
  // Copies the shown text, literals and blanks included. When the text may not be changed, the
  // copy is still made but nothing is cleared.
  Clipboard()->SetAsText(EditText().substr(size_t(selStart_), size_t(selLength_)));
  if (EditCanModify()) Perform(WM_CLEAR);
}

void TCustomMaskEdit::WMClear(TMessage& m) {
  if (!IsMasked()) return InheritedMessage(TCustomMaskEdit::StaticClass(), m);
  if (!EditCanModify()) return;
  std::vector<AnsiString> cells = Cells();
  int caret = PositionAt(cells, selStart_);
  if (ClearSelection(cells, caret)) StoreCells(cells, caret);
}

void TCustomMaskEdit::WMPaste(TMessage& m) {
  if (!IsMasked()) return InheritedMessage(TCustomMaskEdit::StaticClass(), m);
  if (!EditCanModify() || !Clipboard()->HasFormat(CF_TEXT)) return;
  AnsiString s = Clipboard()->AsText();
  auto eol = s.find_first_of("\r\n");
  // Only the first line of the clipboard text is used.
  if (eol != AnsiString::npos) s.resize(eol);
  // Typed character by character: what the mask refuses is left out.
  UINT cp = Font()->CodePage();
  for (size_t i = 0; i < s.size();) {
    size_t len = i + 1 < s.size() && IsDBCSLeadByteEx(cp, Byte(s[i])) ? 2 : 1;
    // A refused character is skipped and the rest goes on: "12-34" pasted into two digits, "/" and
    // two digits gives "12/34".
    TypeChar(s.substr(i, len));
    i += len;
  }
}

void TCustomMaskEdit::ValidateEdit() {
  if (!IsMasked() || !Modified) return;
  int offset = -1;
  if (MaskValidateText(editMask_, GetText(), &offset)) return;
  if (offset >= 0) {
    // The offset is used as a mask position, so it is turned into a byte offset before the caret
    // is set.
    std::vector<AnsiString> cells = Cells();
    selStart_ = anchor_ = OffsetOf(cells, offset);
    selLength_ = 0;
    Invalidate();
  }
  throw EDBEditError(SMaskEditErr);
}

void TCustomMaskEdit::SelectAll() {
  selStart_ = anchor_ = 0;
  selLength_ = int(EditText().size());
  Invalidate();
}

void TCustomMaskEdit::DoEnter() {
  TCustomEdit::DoEnter();
  if (AutoSelect) SelectAll();
}

void TCustomMaskEdit::DoExit() {
  // Validation comes first: when it throws, the inherited exit handling does not run.
  ValidateEdit();
  TCustomEdit::DoExit();
}

void TCustomMaskEdit::Paint() {
  if (!IsMasked()) return TCustomEdit::Paint();
  TCanvas& c = *Canvas();
  TRect r = ClientRect();
  FillBackground(c, r, Enabled() ? Color() : clBtnFace);
  if (BorderStyle == bsSingle) DrawEdge(&c, r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  AnsiString t = EditText();
  int x = r.Left + 2, y = r.Top + std::max(0, (r.Height() - c.TextHeight("W")) / 2);
  c.Brush()->SetStyle(bsClear);
  c.Font()->SetColor(Enabled() ? Font()->Color() : clGrayText);
  // The text is drawn in three runs, before, in and after the selection, each starting where the
  // pen stopped. Without focus the selected run looks like the rest.
  c.TextOut(x, y, t.substr(0, size_t(selStart_)));
  int sx = c.PenPos().x;
  AnsiString sel = t.substr(size_t(selStart_), size_t(selLength_));
  if (!sel.empty() && Focused()) {
    c.Brush()->SetColor(clHighlight);
    c.Font()->SetColor(clHighlightText);
  }
  c.TextOut(sx, y, sel);
  c.Brush()->SetStyle(bsClear);
  c.Font()->SetColor(Enabled() ? Font()->Color() : clGrayText);
  c.TextOut(c.PenPos().x, y, t.substr(size_t(selStart_ + selLength_)));
  // The caret is drawn here as a plain line, only with the focus and no selection.
  if (Focused() && sel.empty()) {
    c.Pen()->SetColor(clWindowText);
    c.MoveTo(sx, y);
    c.LineTo(sx, y + c.TextHeight("W"));
  }
}

}  // namespace vcl
