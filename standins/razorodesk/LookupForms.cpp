/*
 * Holds the small modal windows the host opens for a program: row lookup, calendar, phrases,
 * special characters and calculator. Each window has a plain function that creates the form, fills
 * it, shows it, reads the answer after OK and frees the form, also when an exception passes
 * through. The caller's values are changed after OK, not after Cancel. Captions pass through one
 * translation step while a form is being built, so the language must be chosen before that. The
 * calculator's text is worked out by a recursive parser that can also be used without the window.
 */
#include "standins/razorodesk/LookupForms.h"

#include <cmath>
#include <cstdio>

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace razorodesk {

using namespace vcl;

namespace {

// Shared by the windows here and read whenever a text is set; changing it does not retranslate a
// window already built.
bool englishTexts = false;

}  // namespace

void SetHostWindowsEnglish(bool english) { englishTexts = english; }

// Matches the whole text against the table. A text that is not listed, such as the "<" of a
// button, comes back unchanged, so a new caption needs its own entry to appear in English.
AnsiString HostWindowText(const AnsiString& text) {
  static const std::pair<const char*, const char*> english[] = {{"开窗查询", "Lookup"},
                                                                {"查找:", "Search:"},
                                                                {"确定", "OK"},
                                                                {"取消", "Cancel"},
                                                                {"选", "Pick"},
                                                                {"日期输入", "Date"},
                                                                {"今天", "Today"},
                                                                {"常用短语", "Phrases"},
                                                                {"新增", "Add"},
                                                                {"删除", "Delete"},
                                                                {"特殊字符", "Characters"},
                                                                {"计算器", "Calculator"},
                                                                {"星期日", "Sunday"},
                                                                {"星期一", "Monday"},
                                                                {"星期二", "Tuesday"},
                                                                {"星期三", "Wednesday"},
                                                                {"星期四", "Thursday"},
                                                                {"星期五", "Friday"},
                                                                {"星期六", "Saturday"}};
  if (englishTexts)
    for (const auto& [gb, en] : english)
      if (text == gb) return en;
  return text;
}

namespace {

// The form owns the button and frees it. A result of mrNone leaves the window open, which suits
// buttons that act through OnClick; another result closes the modal window.
TButton* AddButton(TForm* form, const char* name, const AnsiString& caption, int left, int top, int result) {
  auto* b = new TButton(form);
  b->SetName(name);
  b->SetParent(form);
  b->SetCaption(HostWindowText(caption));
  b->SetBounds(left, top, 75, 25);
  b->ModalResult = result;
  return b;
}

TEdit* AddEdit(TForm* form, const char* name, int left, int top, int width) {
  auto* e = new TEdit(form);
  e->SetName(name);
  e->SetParent(form);
  e->SetBounds(left, top, width, 21);
  return e;
}

void Prepare(TForm* form, const char* name, const AnsiString& caption, int width, int height) {
  form->SetName(name);
  form->SetCaption(HostWindowText(caption));
  form->SetBorderStyle(bsDialog);
  form->Position = poScreenCenter;
  form->SetClientWidth(width);
  form->SetClientHeight(height);
}

}  // namespace

// ---------------------------------------------------------------------------
// Lookup list

TLookupForm::TLookupForm(TComponent* AOwner) : TForm(AOwner) {}
VCL_IMPLEMENT_CLASS(TLookupForm)
VCL_FORM_DEFINITION(TLookupForm, Define)

void TLookupForm::Define() {
  Prepare(this, "LookupForm", "开窗查询", 520, 360);
  // Replaces the fixed border that Prepare has just set; the grid is anchored on four sides and
  // grows with the window.
  SetBorderStyle(bsSizeable);
  auto* label = new TLabel(this);
  label->SetName("lblSearch");
  label->SetParent(this);
  label->SetCaption(HostWindowText("查找:"));
  label->SetBounds(8, 12, 40, 16);
  edtSearch = AddEdit(this, "edtSearch", 52, 8, 300);
  edtSearch->OnChange = TNotifyEvent(this, &TLookupForm::SearchChange);
  grdRows = new TStringGrid(this);
  grdRows->SetName("grdRows");
  grdRows->SetParent(this);
  grdRows->SetBounds(8, 36, 504, 284);
  grdRows->SetAnchors({akLeft, akTop, akRight, akBottom});
  grdRows->SetFixedCols(0);
  // Editing is not among the options, so the cells are read-only, and the selection covers a whole
  // row.
  grdRows->SetOptions({goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRowSelect});
  grdRows->OnKeyPress = TKeyPressEvent(this, &TLookupForm::GridKeyPress);
  grdRows->OnDblClick = TNotifyEvent(this, &TLookupForm::GridDblClick);
  btnOK = AddButton(this, "btnOK", "确定", 356, 328, mrOk);
  btnOK->Default = true;
  btnCancel = AddButton(this, "btnCancel", "取消", 437, 328, mrCancel);
  btnCancel->Cancel = true;
}

// Copies the rows, clears the marks and applies the text already in the search field, so that text
// should be set beforehand.
void TLookupForm::SetRows(const TLookupRows& rows, bool multiple) {
  rows_ = rows;
  multiple_ = multiple;
  marked_.assign(rows_.size(), false);
  Filter(edtSearch->Text());
}

void TLookupForm::Filter(const AnsiString& text) {
  shown_.clear();
  const AnsiString needle = UpperCase(text);
  for (size_t i = 0; i < rows_.size(); ++i) {
    bool hit = needle.empty();
    for (const auto& cell : rows_[i])
      if (!hit && UpperCase(cell).find(needle) != std::string::npos) hit = true;
    if (hit) shown_.push_back(int(i));
  }
  // Measured over the whole set of rows, not just the matching ones, so the columns stay put while
  // the user types.
  size_t columns = 1;
  for (const auto& r : rows_) columns = std::max(columns, r.size());
  const int first = multiple_ ? 1 : 0;
  grdRows->SetColCount(int(columns) + first);
  // A grid needs more rows than fixed ones, so one blank line remains under the heading when
  // nothing matches. ToggleMark and Chosen keep off that line by comparing with the size of
  // shown_.
  grdRows->SetRowCount(std::max<int>(2, int(shown_.size()) + 1));
  grdRows->SetFixedRows(1);
  if (multiple_) {
    grdRows->SetCells(0, 0, HostWindowText("选"));
    grdRows->SetColWidths(0, 24);
  }
  for (size_t c = 0; c < columns; ++c) grdRows->SetCells(int(c) + first, 0, IntToStr(int(c) + 1));
  // Cells are emptied first, because rows may be shorter than the grid is wide and would leave
  // text of the previous search standing.
  for (int r = 1; r < grdRows->RowCount(); ++r)
    for (int c = 0; c < grdRows->ColCount(); ++c) grdRows->SetCells(c, r, "");
  for (size_t r = 0; r < shown_.size(); ++r) {
    const auto& row = rows_[shown_[r]];
    if (multiple_) grdRows->SetCells(0, int(r) + 1, marked_[shown_[r]] ? "√" : "");
    for (size_t c = 0; c < row.size(); ++c) grdRows->SetCells(int(c) + first, int(r) + 1, row[c]);
  }
  grdRows->SetRow(1);
  // With no row shown OK is disabled, even if marked rows are hidden by the search.
  btnOK->SetEnabled(!shown_.empty());
}

void TLookupForm::ToggleMark() {
  if (!multiple_) return;
  int r = grdRows->Row() - 1;
  if (r < 0 || r >= int(shown_.size())) return;
  marked_[shown_[r]] = !marked_[shown_[r]];
  grdRows->SetCells(0, r + 1, marked_[shown_[r]] ? "√" : "");
}

// Returns indexes into the rows given to SetRows. Marked rows come in row order, not in the order
// of marking, and include those the search hides: marking 4 and then 1 gives {1, 4}. Without a
// mark the current line is the choice, which is also how single selection works.
std::vector<int> TLookupForm::Chosen() const {
  std::vector<int> out;
  if (multiple_)
    for (size_t i = 0; i < marked_.size(); ++i)
      if (marked_[i]) out.push_back(int(i));
  if (out.empty()) {
    int r = grdRows->Row() - 1;
    if (r >= 0 && r < int(shown_.size())) out.push_back(shown_[r]);
  }
  return out;
}

void TLookupForm::SearchChange(TObject*) { Filter(edtSearch->Text()); }

void TLookupForm::GridKeyPress(TObject*, char& key) {
  if (key == ' ' && multiple_) {
    ToggleMark();
    // Swallows the blank so that the grid does not handle it too.
    key = 0;
  }
}

// With multiple choice a double click marks the line and leaves the window open; with single
// choice it accepts the line, unless the list is empty.
void TLookupForm::GridDblClick(TObject*) {
  if (multiple_) {
    ToggleMark();
  } else if (!shown_.empty()) {
    SetModalResult(mrOk);
  }
}

// Returns the chosen indexes into rows; an empty result means that the user cancelled.
std::vector<int> ChooseLookupRows(const AnsiString& caption, const TLookupRows& rows, bool multiple,
                                  const AnsiString& search) {
  TLookupForm* form = CreateForm<TLookupForm>(nullptr);
  std::vector<int> chosen;
  try {
    if (!caption.empty()) form->SetCaption(caption);
    // Set before SetRows, so that the first filtering already uses it. Clearing it again below
    // relies on OnChange to refill the grid.
    form->edtSearch->SetText(search);
    form->SetRows(rows, multiple);
    // A search that leaves no row shows every row instead of an empty list.
    if (form->Shown().empty()) form->edtSearch->SetText("");
    if (form->ShowModal() == mrOk) chosen = form->Chosen();
  } catch (...) {
    // The form was created without an owner, so nothing else would free it.
    form->Free();
    throw;
  }
  form->Free();
  return chosen;
}

// ---------------------------------------------------------------------------
// Calendar

bool IsDateText(const AnsiString& d) {
  // Length and digits are tested first, so the std::stoi calls below cannot throw.
  if (d.size() != 8 || d.find_first_not_of("0123456789") != std::string::npos) return false;
  TDateTime dt;
  const int y = std::stoi(d.substr(0, 4)), m = std::stoi(d.substr(4, 2)), day = std::stoi(d.substr(6, 2));
  // TryEncodeDate refuses days that do not exist: "20230230" passes the digit test and fails here.
  return y >= 1753 && TryEncodeDate(Word(y), Word(m), Word(day), dt);
}

// Subtracts 1911 from the year: "20240315" gives 113 and so "1130315". A text that is no date, or
// a year before 1912, is returned unchanged.
AnsiString ToRocText(const AnsiString& d) {
  if (!IsDateText(d)) return d;
  const int roc = std::stoi(d.substr(0, 4)) - 1911;
  if (roc < 1) return d;
  char buf[16];
  // Padding to three digits keeps the length at seven, which FromRocText depends on: 2010 becomes
  // "099".
  std::snprintf(buf, sizeof buf, "%03d", roc);
  return AnsiString(buf) + d.substr(4);
}

// Undoes ToRocText: "1130315" is 113 + 1911 = 2024, so "20240315". Other text is returned trimmed
// but not judged, so a date typed with eight digits passes through, and the callers test the
// result with IsDateText.
AnsiString FromRocText(const AnsiString& text) {
  AnsiString t = Trim(text);
  if (t.size() != 7 || t.find_first_not_of("0123456789") != std::string::npos) return t;
  return IntToStr(std::stoi(t.substr(0, 3)) + 1911) + t.substr(3);
}

namespace {
AnsiString DateText(TDateTime dt) {
  Word y, m, d;
  DecodeDate(dt, y, m, d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04u%02u%02u", unsigned(y), unsigned(m), unsigned(d));
  return buf;
}
// Expects a text that IsDateText has accepted; the conversions would raise on others.
TDateTime ParseDateText(const AnsiString& d) {
  return EncodeDate(Word(std::stoi(d.substr(0, 4))), Word(std::stoi(d.substr(4, 2))),
                    Word(std::stoi(d.substr(6, 2))));
}
}  // namespace

TCalendarForm::TCalendarForm(TComponent* AOwner) : TForm(AOwner) {}
VCL_IMPLEMENT_CLASS(TCalendarForm)
VCL_FORM_DEFINITION(TCalendarForm, Define)

void TCalendarForm::Define() {
  Prepare(this, "CalendarForm", "日期输入", 260, 100);
  btnPrev = AddButton(this, "btnPrev", "<", 8, 8, mrNone);
  btnPrev->SetWidth(30);
  edtDate = AddEdit(this, "edtDate", 42, 10, 100);
  btnNext = AddButton(this, "btnNext", ">", 146, 8, mrNone);
  btnNext->SetWidth(30);
  btnToday = AddButton(this, "btnToday", "今天", 180, 8, mrNone);
  // The three buttons share one handler, which tells them apart by the sender.
  for (TButton* b : {btnPrev, btnNext, btnToday}) b->OnClick = TNotifyEvent(this, &TCalendarForm::Step);
  lblWeekday = new TLabel(this);
  lblWeekday->SetName("lblWeekday");
  lblWeekday->SetParent(this);
  lblWeekday->SetBounds(42, 40, 120, 16);
  btnOK = AddButton(this, "btnOK", "确定", 96, 68, mrOk);
  btnOK->Default = true;
  btnCancel = AddButton(this, "btnCancel", "取消", 177, 68, mrCancel);
  btnCancel->Cancel = true;
}

// Takes yyyymmdd whatever the display, and falls back to today for an empty or invalid text.
// RocYears must be set before the call, since it decides how the text is written into the field.
void TCalendarForm::SetDate(const AnsiString& yyyymmdd) {
  AnsiString d = IsDateText(yyyymmdd) ? yyyymmdd : DateText(vcl::Date());
  edtDate->SetText(RocYears ? ToRocText(d) : d);
  // DayOfWeek counts from 1 for Sunday to 7 for Saturday, so slot 0 is just a filler.
  static const char* const days[] = {"",       "星期日", "星期一", "星期二",
                                     "星期三", "星期四", "星期五", "星期六"};
  lblWeekday->SetCaption(HostWindowText(days[DayOfWeek(ParseDateText(d))]));
}

// Gives yyyymmdd in both displays and raises EConvertError for a text that is no date.
AnsiString TCalendarForm::Date() const {
  AnsiString d = RocYears ? FromRocText(edtDate->Text()) : Trim(edtDate->Text());
  if (!IsDateText(d)) throw EConvertError("'" + edtDate->Text().substr(0, 20) + "' is not a valid date");
  return d;
}

// Starts from the date typed in the field, or from today if that is not valid, and writes the
// result back through SetDate, which also renews the weekday. Adding 1 moves a whole day across
// month ends: "20240229" goes to "20240301".
void TCalendarForm::Step(TObject* sender) {
  TDateTime base = vcl::Date();
  AnsiString d = RocYears ? FromRocText(edtDate->Text()) : Trim(edtDate->Text());
  if (IsDateText(d)) base = ParseDateText(d);
  if (sender == btnPrev) base = base - 1;
  if (sender == btnNext) base = base + 1;
  if (sender == btnToday) base = vcl::Date();
  SetDate(DateText(base));
}

// The date goes in and out as yyyymmdd even when ROC years are shown, and is left alone on Cancel.
// The text is checked after the window has closed, so a bad one reaches the caller as
// EConvertError, with the form freed first.
bool PickDay(AnsiString& date, bool rocYears) {
  TCalendarForm* form = CreateForm<TCalendarForm>(nullptr);
  bool ok = false;
  try {
    form->RocYears = rocYears;
    form->SetDate(date);
    if (form->ShowModal() == mrOk) {
      date = form->Date();
      ok = true;
    }
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}

// ---------------------------------------------------------------------------
// Phrases

namespace {
// Edits a list of its own inside the window; PickPhrase copies it back after OK, so Cancel drops
// additions and deletions.
class TPhraseForm : public TForm {
  VCL_CLASS(TPhraseForm, TForm)
  explicit TPhraseForm(TComponent* AOwner) : TForm(AOwner) {}
  TListBox* lstPhrases = nullptr;
  TEdit* edtPhrase = nullptr;
  TButton *btnAdd = nullptr, *btnDelete = nullptr;
  // Set by an addition or deletion and not reset, so adding a phrase and deleting it again still
  // counts as a change.
  bool Changed = false;
  void Define() {
    Prepare(this, "PhraseForm", "常用短语", 360, 260);
    lstPhrases = new TListBox(this);
    lstPhrases->SetName("lstPhrases");
    lstPhrases->SetParent(this);
    lstPhrases->SetBounds(8, 8, 344, 180);
    edtPhrase = AddEdit(this, "edtPhrase", 8, 196, 184);
    btnAdd = AddButton(this, "btnAdd", "新增", 196, 194, mrNone);
    btnDelete = AddButton(this, "btnDelete", "删除", 277, 194, mrNone);
    btnAdd->OnClick = TNotifyEvent(this, &TPhraseForm::AddClick);
    btnDelete->OnClick = TNotifyEvent(this, &TPhraseForm::DeleteClick);
    AddButton(this, "btnOK", "确定", 196, 228, mrOk)->Default = true;
    AddButton(this, "btnCancel", "取消", 277, 228, mrCancel)->Cancel = true;
  }
  void AddClick(TObject*) {
    AnsiString p = Trim(edtPhrase->Text());
    // An empty phrase or one already listed is ignored, and the typed text stays in the field.
    if (p.empty() || lstPhrases->Items()->IndexOf(p) >= 0) return;
    lstPhrases->Items()->Add(p);
    lstPhrases->SetItemIndex(lstPhrases->Items()->Count() - 1);
    edtPhrase->SetText("");
    Changed = true;
  }
  void DeleteClick(TObject*) {
    int i = lstPhrases->ItemIndex();
    if (i < 0) return;
    lstPhrases->Items()->Delete(i);
    // Keeps the position, or moves to the new last entry: deleting index 2 of three gives min(2,
    // 1) = 1. Deleting the only entry gives -1, no selection.
    lstPhrases->SetItemIndex(std::min(i, lstPhrases->Items()->Count() - 1));
    Changed = true;
  }
};
VCL_IMPLEMENT_CLASS(TPhraseForm)
VCL_FORM_DEFINITION(TPhraseForm, Define)

class TCharacterForm : public TForm {
  VCL_CLASS(TCharacterForm, TForm)
  explicit TCharacterForm(TComponent* AOwner) : TForm(AOwner) {}
  TListBox* lstChars = nullptr;
  void Define() {
    Prepare(this, "CharacterForm", "特殊字符", 200, 260);
    lstChars = new TListBox(this);
    lstChars->SetName("lstChars");
    lstChars->SetParent(this);
    lstChars->SetBounds(8, 8, 184, 210);
    for (const auto& c : SpecialCharacters()) lstChars->Items()->Add(c);
    // Preselects the first character, so OK straight away has something to return.
    lstChars->SetItemIndex(0);
    AddButton(this, "btnOK", "确定", 36, 228, mrOk)->Default = true;
    AddButton(this, "btnCancel", "取消", 117, 228, mrCancel)->Cancel = true;
  }
};
VCL_IMPLEMENT_CLASS(TCharacterForm)
VCL_FORM_DEFINITION(TCharacterForm, Define)

class TCalculatorForm : public TForm {
  VCL_CLASS(TCalculatorForm, TForm)
  explicit TCalculatorForm(TComponent* AOwner) : TForm(AOwner) {}
  TEdit* edtExpression = nullptr;
  TLabel* lblResult = nullptr;
  void Define() {
    Prepare(this, "CalculatorForm", "计算器", 300, 90);
    edtExpression = AddEdit(this, "edtExpression", 8, 8, 200);
    auto* eq = AddButton(this, "btnEquals", "=", 212, 6, mrNone);
    eq->OnClick = TNotifyEvent(this, &TCalculatorForm::EqualsClick);
    lblResult = new TLabel(this);
    lblResult->SetName("lblResult");
    lblResult->SetParent(this);
    lblResult->SetBounds(8, 36, 280, 16);
    AddButton(this, "btnOK", "确定", 136, 58, mrOk)->Default = true;
    AddButton(this, "btnCancel", "取消", 217, 58, mrCancel)->Cancel = true;
  }
  // Puts the result in place of the expression, so the user can go on calculating with it. On a
  // failed calculation the expression stays and the label shows why; a later success clears the
  // label.
  void EqualsClick(TObject*) {
    try {
      edtExpression->SetText(FormatResult(EvaluateExpression(edtExpression->Text())));
      lblResult->SetCaption("");
    } catch (const EConvertError& e) {
      lblResult->SetCaption(e.Message);
    }
  }
};
VCL_IMPLEMENT_CLASS(TCalculatorForm)
VCL_FORM_DEFINITION(TCalculatorForm, Define)

template <class F, class Fn>
bool RunModal(Fn&& read) {
  // The reader passed in does the filling, the ShowModal call and the copying of the answer, as
  // the form is gone once this returns. Its return value tells whether the user accepted.
  F* form = CreateForm<F>(nullptr);
  bool ok = false;
  try {
    ok = read(*form);
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
}  // namespace

// Returns true when a phrase was chosen. The changed flag must be looked at separately: OK after
// deleting the last phrase returns false with changed set and phrases empty.
bool PickPhrase(std::vector<AnsiString>& phrases, AnsiString& chosen, bool& changed) {
  changed = false;
  return RunModal<TPhraseForm>([&](TPhraseForm& f) {
    for (const auto& p : phrases) f.lstPhrases->Items()->Add(p);
    int current = f.lstPhrases->Items()->IndexOf(chosen);
    // Selects the phrase passed in; failing that the first one, or none when the list is empty.
    f.lstPhrases->SetItemIndex(current >= 0 ? current : (phrases.empty() ? -1 : 0));
    if (f.ShowModal() != mrOk) return false;
    if (f.Changed) {
      phrases.clear();
      for (int i = 0; i < f.lstPhrases->Items()->Count(); ++i)
        phrases.push_back(f.lstPhrases->Items()->Get(i));
      changed = true;
    }
    int i = f.lstPhrases->ItemIndex();
    if (i < 0) return false;
    chosen = f.lstPhrases->Items()->Get(i);
    return true;
  });
}

// Built at the first call and kept, so the returned reference stays valid between calls.
const std::vector<AnsiString>& SpecialCharacters() {
  static const std::vector<AnsiString> chars = {"±", "×", "÷", "°", "℃", "Φ", "φ", "Ω", "μ", "‰",
                                                "≤", "≥", "≠", "≈", "√", "∞", "△", "□", "○", "※",
                                                "→", "←", "↑", "↓", "①", "②", "③", "④", "⑤", "№"};
  return chars;
}

bool PickCharacter(AnsiString& chosen) {
  return RunModal<TCharacterForm>([&](TCharacterForm& f) {
    if (f.ShowModal() != mrOk || f.lstChars->ItemIndex() < 0) return false;
    chosen = f.lstChars->Items()->Get(f.lstChars->ItemIndex());
    return true;
  });
}

// ---------------------------------------------------------------------------
// Calculator

namespace {
// Recursive descent with one method per level of precedence: Sum calls Product, Product calls
// Factor, and Factor calls Sum again for a bracket. They share pos_, the next character to read.
// In "2+3*4" Sum reads 2, then lets Product finish 3*4, giving 14. An object is meant for one
// Parse, as pos_ is not reset.
class TExpressionParser {
 public:
  explicit TExpressionParser(const AnsiString& text) : s_(text) {}
  double Parse() {
    double v = Sum();
    Skip();
    // Whatever Sum could not use is an error: in "2 3" it stops before the 3.
    if (pos_ != s_.size()) Fail("unexpected '" + s_.substr(pos_, 1) + "'");
    return v;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) {
    throw EConvertError("Calculation '" + s_.substr(0, 60) + "': " + what);
  }
  void Skip() {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
  }
  // Adds up from left to right, so "10-3-2" is (10-3)-2 = 5.
  double Sum() {
    double v = Product();
    for (;;) {
      Skip();
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) {
        char op = s_[pos_++];
        double r = Product();
        v = op == '+' ? v + r : v - r;
      } else {
        return v;
      }
    }
  }
  double Product() {
    double v = Factor();
    for (;;) {
      Skip();
      if (pos_ < s_.size() && (s_[pos_] == '*' || s_[pos_] == '/')) {
        char op = s_[pos_++];
        double r = Factor();
        // Tested before dividing, so the user gets this message instead of an infinite value.
        if (op == '/' && r == 0) Fail("division by zero");
        v = op == '*' ? v * r : v / r;
      } else {
        return v;
      }
    }
  }
  double Factor() {
    Skip();
    if (pos_ >= s_.size()) Fail("the expression ends too early");
    char c = s_[pos_];
    if (c == '-' || c == '+') {
      ++pos_;
      // The sign calls Factor again and binds to the next factor alone, so "2*-3" gives -6 and
      // "--5" gives 5.
      double v = Factor();
      return c == '-' ? -v : v;
    }
    if (c == '(') {
      // Limits the recursion to 64 brackets open at one time. The count drops again at each ')',
      // so "(1)+(2)" never goes beyond 1.
      if (++depth_ > 64) Fail("too deeply nested");
      ++pos_;
      double v = Sum();
      Skip();
      if (pos_ >= s_.size() || s_[pos_] != ')') Fail("a ')' is missing");
      ++pos_;
      --depth_;
      return v;
    }
    size_t start = pos_;
    // Digits with a point and thousands separators (",").
    while (pos_ < s_.size() &&
           (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.' || s_[pos_] == ','))
      ++pos_;
    if (start == pos_) Fail("a number is expected at '" + s_.substr(pos_, 10) + "'");
    std::string number;
    // Commas are dropped wherever they stand, without checking groups of three: "1,250.50" is read
    // as 1250.50.
    for (char ch : s_.substr(start, pos_ - start))
      if (ch != ',') number += ch;
    // strtod would stop at a second point and quietly read "1.2.3" as 1.2.
    if (number.find('.') != number.rfind('.')) Fail("'" + number + "' is not a number");
    return std::strtod(number.c_str(), nullptr);
  }
  std::string s_;
  size_t pos_ = 0;
  int depth_ = 0;
};
}  // namespace

double EvaluateExpression(const AnsiString& text) {
  if (Trim(text).empty()) throw EConvertError("Calculation: the expression is empty");
  double v = TExpressionParser(text).Parse();
  // Products or sums beyond the range of a double become infinite and are reported here rather
  // than shown.
  if (!std::isfinite(v))
    throw EConvertError("Calculation '" + text.substr(0, 60) + "': the result is too large");
  return v;
}

// Rounds to ten decimals to hide binary remainders: 0.1+0.2 comes out as 0.3. An amount smaller
// than half of the tenth decimal becomes 0.
AnsiString FormatResult(double value) { return FloatToStr(std::round(value * 1e10) / 1e10); }

// Works out the field's text on OK, so "=" need not have been pressed. If that fails,
// EConvertError reaches the caller and text keeps its old value.
bool Calculate(AnsiString& text) {
  return RunModal<TCalculatorForm>([&](TCalculatorForm& f) {
    f.edtExpression->SetText(text);
    if (f.ShowModal() != mrOk) return false;
    text = FormatResult(EvaluateExpression(f.edtExpression->Text()));
    return true;
  });
}

}  // namespace razorodesk
