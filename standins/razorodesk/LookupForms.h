// The host's own modal windows behind the lookup-window object: the lookup
// list (rows in a grid with a search box, single or multiple choice), the
// calendar, the user's phrase list, the special-character picker and the
// calculator. Each is a form shown with ShowModal, so that a test's modal
// driver answers it; their components are named for that.
#pragma once

#include <vector>

#include "platform/rtl/Strings.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/StdCtrls.h"

namespace razorodesk {

using vcl::AnsiString;
using TLookupRows = std::vector<std::vector<AnsiString>>;

// The windows' own texts in English (an interface of code page 437) or in
// Chinese (the default); HostWindowText gives a built-in text in the
// language set.
void SetHostWindowsEnglish(bool english);
AnsiString HostWindowText(const AnsiString& text);

// The lookup list: "grdRows" (a title row, then one row per lookup row; with
// multiple choice column 0 holds the marks, toggled by Space or a double
// click), "edtSearch" (keeps the rows that hold its text in any column),
// "btnOK", "btnCancel".
class TLookupForm : public vcl::TForm {
  VCL_CLASS(TLookupForm, vcl::TForm)
  explicit TLookupForm(vcl::TComponent* AOwner);
  vcl::TEdit* edtSearch = nullptr;
  vcl::TStringGrid* grdRows = nullptr;
  vcl::TButton* btnOK = nullptr;
  vcl::TButton* btnCancel = nullptr;

  void SetRows(const TLookupRows& rows, bool multiple);
  // Shows the rows that hold text (all for an empty text).
  void Filter(const AnsiString& text);
  // Toggles the mark of the current row (multiple choice).
  void ToggleMark();
  // The chosen rows' indexes into the rows given: the marked ones, else the
  // current one.
  std::vector<int> Chosen() const;
  // The indexes of the rows shown, in order.
  const std::vector<int>& Shown() const { return shown_; }

  void Define();  // the form's definition

 private:
  void SearchChange(vcl::TObject*);
  void GridKeyPress(vcl::TObject*, char& key);
  void GridDblClick(vcl::TObject*);
  TLookupRows rows_;
  std::vector<int> shown_;
  std::vector<bool> marked_;
  bool multiple_ = false;
};

// Shows the lookup list; the chosen indexes, empty when cancelled.
std::vector<int> ChooseLookupRows(const AnsiString& caption, const TLookupRows& rows, bool multiple,
                                  const AnsiString& search);

// The calendar: "edtDate" holds the date as the layout shows it (YYYYMMDD,
// or with ROC years YYYMMDD counted from 1911), "btnPrev"/"btnNext" move a
// day, "btnToday". date is YYYYMMDD in and out; false when cancelled. A
// text that is no date raises EConvertError naming it when OK is pressed.
class TCalendarForm : public vcl::TForm {
  VCL_CLASS(TCalendarForm, vcl::TForm)
  explicit TCalendarForm(vcl::TComponent* AOwner);
  vcl::TEdit* edtDate = nullptr;
  vcl::TLabel* lblWeekday = nullptr;
  vcl::TButton *btnPrev = nullptr, *btnNext = nullptr, *btnToday = nullptr, *btnOK = nullptr,
               *btnCancel = nullptr;
  bool RocYears = false;
  void SetDate(const AnsiString& yyyymmdd);
  // The edit's date as YYYYMMDD; EConvertError for a text that is no date.
  AnsiString Date() const;

  void Define();  // the form's definition

 private:
  void Step(vcl::TObject* sender);
};
bool PickDay(AnsiString& date, bool rocYears);
// YYYYMMDD <-> the calendar's text; the checks of a real date (1753..9999).
bool IsDateText(const AnsiString& yyyymmdd);
AnsiString ToRocText(const AnsiString& yyyymmdd);
AnsiString FromRocText(const AnsiString& text);

// The phrase list: "lstPhrases", "edtPhrase" (the new phrase), "btnAdd",
// "btnDelete", "btnOK", "btnCancel". phrases may be changed in the window;
// chosen is the selected phrase. False when cancelled (phrases unchanged).
bool PickPhrase(std::vector<AnsiString>& phrases, AnsiString& chosen, bool& changed);

// The special characters offered: "lstChars" with one character per item.
const std::vector<AnsiString>& SpecialCharacters();
bool PickCharacter(AnsiString& chosen);

// The calculator: "edtExpression", "btnEquals", "btnOK", "btnCancel".
// Evaluates + - * / and parentheses on decimal numbers; raises
// EConvertError naming the fault (a syntax error, division by zero, too
// deep nesting).
double EvaluateExpression(const AnsiString& text);
AnsiString FormatResult(double value);
bool Calculate(AnsiString& text);

}  // namespace razorodesk
