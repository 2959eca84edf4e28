// TfrmSingle's input: the head pages and their rights, the page keys, Enter
// routing, the calculator, the head grid's events, batch printing and the
// commands' enabling.
#include "datamodules/dmSingle.h"
#include "forms/frmSingle.h"
#include "kernel/knlProps.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Keys.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/wwDBEdit.h"

namespace dizo {

using namespace vcl;

namespace {

// Null counts as not numeric, so FormKeyPress can pass the field of a control that has none. A
// type outside the list also gives false, and there '+', '*' and '/' stay ordinary characters.
bool IsNumericField(const TField* field) {
  if (field == nullptr) return false;
  switch (field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftLargeint:
      return true;
    default:
      return false;
  }
}

bool Editing(TDataSet* dataSet) {
  return dataSet != nullptr && (dataSet->State() == dsEdit || dataSet->State() == dsInsert);
}

// The radio group a control lies in, or nullptr.
TRadioGroup* RadioGroupOf(TControl* control) {
  // The walk starts at the control itself, so a group that holds the focus is found as well as one
  // further up the parent chain.
  for (TControl* c = control; c != nullptr; c = c->Parent())
    if (auto* group = As<TRadioGroup>(c)) return group;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Pages

void TfrmSingle::pgHeadChanging(TObject* Sender, bool& AllowChange) { PreviousPage = pgHead->ActivePage(); }

// Runs once the page has already changed, so a page that may not be shown is undone by going back
// to PreviousPage, which pgHeadChanging stored just before. Without a stored page the change
// stands.
void TfrmSingle::pgHeadChange(TObject* Sender) {
  auto* dm = As<TdmBase>(DataModule);
  if (dm == nullptr) return;
  if (Editing(dm->cdsMain) && pgHead->ActivePage() == tbsBrowse && IsFocusPageOne && PreviousPage != nullptr)
    pgHead->SetActivePage(PreviousPage);
  const int index = pgHead->ActivePageIndex();
  // For pages 1 to 14 the member 15 + index of Rights bars the page: with 18 in the set, a move to
  // page 3 is turned back. ApplyPageRights reads members 0 to 14 the other way round, as
  // permission.
  if (index >= 1 && index <= 14 && Rights.Contains(15 + index) && PreviousPage != nullptr)
    pgHead->SetActivePage(PreviousPage);
}

// The parameter hides the file's helper Editing(), so inside this method the name means the flag
// passed in.
void TfrmSingle::ApplyPageRights(bool Editing) {
  const int last = pgHead->PageCount() - 1;
  for (int i = 0; i <= last; ++i) {
    TTabSheet* sheet = pgHead->Pages(i);
    // The last page works opposite to the rest: it is enabled outside editing, the others during
    // it. Pages up to index 14 also need their own member in Rights; one beyond that, short of the
    // last, keeps the state it had.
    if (i == last)
      sheet->SetEnabled(!Editing);
    else if (i <= 14)
      sheet->SetEnabled(Rights.Contains(i) && Editing);
  }
  pnlHead->SetEnabled(Rights.Contains(0) && Editing);
}

// Setting ActivePage from code fires no page events, so the two handlers are called by hand.
// OnChanging has to come first: it stores the old page, which OnChange needs in order to turn a
// barred change back.
void TfrmSingle::ChangePage(TTabSheet* Page) {
  if (Page == nullptr || Page == pgHead->ActivePage()) return;
  bool allow = true;
  if (pgHead->OnChanging) pgHead->OnChanging(pgHead, allow);
  if (!allow) return;
  pgHead->SetActivePage(Page);
  if (pgHead->OnChange) pgHead->OnChange(pgHead);
}

void TfrmSingle::StepPage(bool Forward) {
  auto* dm = As<TdmBase>(DataModule);
  // Outside editing the page control's own stepping is enough, since the browse page may then be
  // chosen too.
  if (dm == nullptr || !Editing(dm->cdsMain)) {
    pgHead->SelectNextPage(Forward);
    return;
  }
  // While editing the browse page is never chosen: the pages before it
  // whose tabs are shown, wrapping round.
  std::vector<TTabSheet*> pages;
  for (int i = 0; i < pgHead->PageCount(); ++i) {
    TTabSheet* sheet = pgHead->Pages(i);
    if (sheet != tbsBrowse && sheet->TabVisible()) pages.push_back(sheet);
  }
  if (pages.empty()) return;
  const auto at = std::find(pages.begin(), pages.end(), pgHead->ActivePage());
  const int n = int(pages.size());
  // An active page missing from the list gets a start that makes the step land on an end: forward
  // from -1 gives the first page, backward from 0 the last.
  const int i = at == pages.end() ? (Forward ? -1 : 0) : int(at - pages.begin());
  // The remainder of a negative number is negative in C++, hence the added n. With three pages, a
  // step back from index 0 gives -1 % 3 = -1, then 2, the last page.
  ChangePage(pages[size_t(((i + (Forward ? 1 : -1)) % n + n) % n)]);
}

// ---------------------------------------------------------------------------
// Keys

void TfrmSingle::FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
  // A key handled here is set to 0, which keeps it from the inherited handler at the end. Without
  // a data module every key goes straight there.
  if (DataModule != nullptr) {
    const bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift);
    if (ctrl && ((Key == VK_TAB && shift) || Key == VK_PRIOR)) {
      StepPage(false);
      Key = 0;
    } else if (ctrl && ((Key == VK_TAB && !shift) || Key == VK_NEXT)) {
      StepPage(true);
      Key = 0;
    } else if (Key == VK_RETURN && InGrid(ActiveControl()) && pgHead->ActivePage() == tbsBrowse) {
      // Enter on a grid row opens the first head page. The assignment fires no event, so
      // pgHeadChange is called for its page checks.
      pgHead->SetActivePage(tbsHead1);
      pgHeadChange(pgHead);
      Key = 0;
    }
  }
  if (Key != 0) TfrmBase::FormKeyDown(Sender, Key, Shift);
}

void TfrmSingle::FormKeyPress(TObject* Sender, char& Key) {
  TWinControl* control = ActiveControl();
  auto* dm = As<TdmBase>(DataModule);
  if (control == nullptr || dm == nullptr) return;
  // These characters open the calculator on a numeric field and are typed as usual elsewhere. The
  // minus sign is not among them, so negative numbers can still be entered.
  if (Key == '+' || Key == '*' || Key == '/') {
    TField* field = nullptr;
    if (control == gdHead)
      field = gdHead->SelectedField();
    else if (auto* edit = As<TDBEdit>(control))
      field = edit->Field();
    if (IsNumericField(field)) {
      Key = 0;
      CalculatorInput(control);
      return;
    }
  }
  // Enter moves through the entry only while the head is being edited; a memo keeps it for its
  // line breaks. The tests run from the most specific: the window's last control saves, a page's
  // last control turns the page, a radio group is left as a whole.
  if (Key == '\r' && !Is<TMemo>(control) && dm->cdsMain->Active() && dm->cdsMain->State() != dsBrowse) {
    if (control == LastEntryControl) {
      Key = 0;
      SaveRecord();
      return;
    }
    // PageLastControls holds control names rather than pointers, so a control that is renamed has
    // to be renamed in that list as well.
    if (PageLastControls->IndexOf(control->Name()) >= 0) {
      Key = 0;
      StepPage(true);
      return;
    }
    // Inside a radio group the focus may sit on a single button, whose name is not the group's.
    // The group is therefore looked up, and the focus moves on from it instead of to its next
    // button.
    if (TRadioGroup* group = RadioGroupOf(control)) {
      Key = 0;
      if (PageLastControls->IndexOf(group->Name()) >= 0)
        StepPage(true);
      else
        SelectNext(group, true, true);
      return;
    }
  }
  TfrmRadical::FormKeyPress(Sender, Key);
}

// ---------------------------------------------------------------------------
// Calculator

void TfrmSingle::miCaclClick(TObject* Sender) { CalculatorInput(ActiveControl()); }

// The target is either a data field (the grid's selected one or a TDBEdit's) or the text of a
// plain edit. Combo boxes are left out on purpose of the second case, so for them neither is set
// and nothing is written.
void TfrmSingle::CalculatorInput(TWinControl* Control) {
  try {
    TField* field = nullptr;
    TCustomEdit* plain = nullptr;
    if (Control == gdHead)
      field = gdHead->SelectedField();
    else if (auto* edit = As<TDBEdit>(Control))
      field = edit->Field();
    else if (auto* text = As<TCustomEdit>(Control); text != nullptr && !Is<TCustomComboBox>(Control))
      plain = text;
    const AnsiString current = field != nullptr ? field->AsString() : plain != nullptr ? plain->Text() : "";
    // The calculator is asked before the target is checked, so it also runs for a control that
    // cannot take the result. An empty result means there is nothing to write.
    AnsiString result = Broker->GetCalcValue(current);
    if (result.empty() || Control == nullptr || !Control->Enabled()) return;
    if (field != nullptr) {
      if (field->ReadOnly) return;
      if (auto* edit = As<TDBEdit>(Control); edit != nullptr && edit->ReadOnly) return;
      // A read-only grid blocks the result only while its dataset is not being edited;
      // gdHeadColEnter keeps the grid read-only on ordinary columns.
      if (Control == gdHead && gdHead->ReadOnly() && !Editing(field->DataSet())) return;
      const AnsiString shown = field->Text();
      // A field that stores 0.15 but shows "15%" is written through its displayed form, so the
      // result is scaled first: 0.2 from the calculator is written as 20.
      if (shown != field->AsString() && !shown.empty() && shown.back() == '%')
        result = FloatToStr(StrToFloat(result) * 100);
      // A dataset in browse state refuses field assignments, so it is put into edit state first.
      if (!Editing(field->DataSet())) field->DataSet()->Edit();
      SetFieldText(field, result, true);
    } else if (plain != nullptr && !plain->ReadOnly) {
      plain->SetText(result);
    }
  } catch (const EAbort&) {
    // EAbort is itself an Exception, so this handler must stand before the general one, which
    // would otherwise swallow the abort.
    throw;
  } catch (const Exception&) {
    // The calculator is a convenience: a value it cannot write is dropped.
  }
}

// ---------------------------------------------------------------------------
// Head grid

bool TfrmSingle::HeadRowSelected() {
  // The tests are ordered so that the grid is asked about its current record only once it has an
  // open dataset.
  return gdHead != nullptr && gdHead->DataSet() != nullptr && gdHead->DataSet()->Active() &&
         gdHead->IsSelectedRecord();
}

void TfrmSingle::HeadGridLayoutChanged() {
  if (gdHead != nullptr) gdHead->LayoutChanged();
}

void TfrmSingle::gdHeadDblClick(TObject* Sender) {
  auto* dm = As<TdmSingle>(DataModule);
  // On the selection column a double click toggles the row's mark; on any other column it opens
  // the row on the first head page.
  if (dm != nullptr && dm->MultiSelectField != nullptr && gdHead->SelectedField() == dm->MultiSelectField) {
    ToggleSelection();
    return;
  }
  pgHead->SetActivePage(tbsHead1);
}

void TfrmSingle::gdHeadKeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
  // Ctrl over a link cell: the hand shows that a click follows the link.
  if (EditState() == 0 && Shift.Contains(ssCtrl) && LinkHintShown) gdHead->SetCursor(crHandPoint);
  auto* dm = As<TdmSingle>(DataModule);
  // Space toggles the mark only on the selection column. Elsewhere the key is left as it is for
  // the grid.
  if (Key != VK_SPACE || dm == nullptr || dm->MultiSelectField == nullptr ||
      gdHead->SelectedField() != dm->MultiSelectField)
    return;
  ToggleSelection();
  Key = 0;
  UpdateActions();
}

void TfrmSingle::ToggleSelection() {
  if (gdHead->IsSelectedRecord())
    gdHead->UnselectRecord();
  else
    gdHead->SelectRecord();
  gdHead->Invalidate();
}

// The grid is made writable on the selection column and read-only on the others, at each column
// change. Events that arrive while the form is being loaded or destroyed are skipped, since the
// parts used here may not exist then.
void TfrmSingle::gdHeadColEnter(TObject* Sender) {
  auto* dm = As<TdmSingle>(DataModule);
  if (dm == nullptr || ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying))
    return;
  gdHead->SetReadOnly(dm->MultiSelectField == nullptr || gdHead->SelectedField() != dm->MultiSelectField);
}

void TfrmSingle::gdHeadTitleButtonClick(TObject* Sender, const AnsiString& FieldName) {
  auto* dm = As<TdmSingle>(DataModule);
  if (dm == nullptr || SameText(FieldName, MultiSelectFieldName)) return;
  dm->SortMainByField(FieldName);
  gdHead->Invalidate();
}

void TfrmSingle::gdHeadCalcTitleImage(TObject* Sender, TField* Field, TwwTitleImageAttributes& Attributes) {
  auto* dm = As<TdmSingle>(DataModule);
  // The arrow belongs to the one column the head is sorted by, and the match is by field object,
  // not by name.
  if (dm == nullptr || Field == nullptr || dm->HeadSortField != Field) return;
  Attributes.ImageIndex = dm->IsIndexAscending(dm->cdsMain) ? SortAscendingImage : SortDescendingImage;
}

void TfrmSingle::gdHeadCalcTitleAttributes(TObject* Sender, const AnsiString& FieldName, TFont* Font,
                                           TBrush* Brush, TAlignment& Alignment) {
  auto* dm = As<TdmBase>(DataModule);
  if (dm == nullptr) return;
  // MainKeyFields is a list of names; a title that matches one, in upper or lower case, is drawn
  // in the key colour.
  for (const AnsiString& key : FieldNames(dm->MainKeyFields))
    if (SameText(key, FieldName)) Font->SetColor(KeyFieldColor);
}

// ---------------------------------------------------------------------------
// Batch

void TfrmSingle::mnBatchClick(TObject* Sender) { UpdateBatchActions(); }

void TfrmSingle::miBBPrintClick(TObject* Sender) {
  auto* dm = As<TdmBase>(DataModule);
  if (dm == nullptr) return;
  TDataSet* head = dm->cdsMain;
  // The marked rows are copied before the loop, so moving the dataset or clearing the marks does
  // not disturb the list being walked.
  const std::vector<TBookmark> rows = gdHead->SelectedList();
  head->DisableControls();
  try {
    // Rows print one after another, and the first one that raises ends the batch. The rows after
    // it are not printed, and the marks are cleared in that case too.
    for (const TBookmark& row : rows) {
      head->GotoBookmark(row);
      PrintRecord();
    }
  } catch (...) {
    // DisableControls calls are counted, so each needs its EnableControls on the error path as
    // well; otherwise the grid would stop following the dataset.
    head->EnableControls();
    gdHead->UnselectAll();
    throw;
  }
  head->EnableControls();
  gdHead->UnselectAll();
}

void TfrmSingle::miBBSelectAllClick(TObject* Sender) {
  auto* dm = As<TdmBase>(DataModule);
  if (dm == nullptr) return;
  pgHead->SetActivePage(tbsBrowse);
  // The flag is put back to the value found here, not simply to true, so a setting that was
  // already off stays off.
  const bool fetch = dm->FetchFlag;
  dm->FetchFlag = false;
  TDataSet* head = dm->cdsMain;
  head->DisableControls();
  try {
    // The walk selects each row that is not yet marked and leaves the dataset on its last row.
    for (head->First(); !head->Eof(); head->Next())
      if (!gdHead->IsSelectedRecord()) gdHead->SelectRecord();
  } catch (...) {
    head->EnableControls();
    dm->FetchFlag = fetch;
    throw;
  }
  head->EnableControls();
  dm->FetchFlag = fetch;
  gdHead->Invalidate();
}

void TfrmSingle::miBBUnSelectAllClick(TObject* Sender) {
  gdHead->UnselectAll();
  gdHead->Invalidate();
}

// ---------------------------------------------------------------------------
// Enabling

void TfrmSingle::UpdateActions() {
  // The inherited enabling runs first because the lines below start from the state it leaves.
  TfrmBase::UpdateActions();
  auto* dm = As<TdmBase>(DataModule);
  if (dm == nullptr || btnOK == nullptr) return;
  TDataSet* head = dm->cdsMain;
  const bool editing = Editing(head);
  const bool browsing = EditState() == 0;
  const bool hasRecords = head->Active() && head->RecordCount() > 0;
  // Without a query dialog there is nothing to query with.
  if (QueryDialog == nullptr) {
    btnQuery->SetEnabled(false);
    miQuery->SetEnabled(false);
  }
  // The button's own state is one of the conditions, so this line can switch printing off but
  // cannot switch on what was off before it.
  btnPrint->SetEnabled(btnPrint->Enabled() && !ReportProgram.empty() && browsing && hasRecords && CanPrint &&
                       (Permissions & pmPrint) != 0);
  for (TMenuItem* item : {miPrint, miPreview, miVoucherFormats}) item->SetEnabled(btnPrint->Enabled());
  for (TControl* c : {static_cast<TControl*>(btnOK), static_cast<TControl*>(btnCancel)})
    c->SetEnabled(EditState() != 0);
  miOK->SetEnabled(EditState() != 0);
  miCancel->SetEnabled(EditState() != 0);
  const bool exportable = DataSetHasRows(head) && !editing && CanPrint;
  miTable2Excel->SetEnabled(exportable);
  miTable2Excel2->SetEnabled(exportable);
  // Reads btnPrint's state, so it has to follow the line that sets it.
  UpdateBatchActions();
  // Hiding the browse tab keeps the user on the head pages while a document is edited; StepPage
  // leaves that page out for the same state.
  tbsBrowse->SetTabVisible(!editing && EditState() == 0);
  if (ColorButton != nullptr) ColorButton->SetEnabled(btnQuery->Visible() && btnQuery->Enabled());
}

// The states form a chain: batch printing needs direct printing, selecting needs batch printing
// and no edit in progress, and the selection column shows exactly when selecting is possible. The
// order of the lines matters, as each reads the one before.
void TfrmSingle::UpdateBatchActions() {
  miBBPrint->SetEnabled(miDirectPrint->Enabled() && btnPrint->Enabled() && !ReportProgram.empty());
  miBBSelectAll->SetEnabled(EditState() == 0 && miBBPrint->Enabled());
  miBBUnSelectAll->SetEnabled(miBBSelectAll->Enabled());
  if (auto* dm = As<TdmSingle>(DataModule)) dm->SetMultiSelectVisible(miBBSelectAll->Enabled());
}

void TfrmSingle::ShowState(int Kind) {
  auto* dm = As<TdmBase>(DataModule);
  if (dm != nullptr) {
    // Kind 1 is the state without editing; any other value opens the head pages.
    const bool editing = Kind != 1;
    // The head pages' buttons and those of the head panel work only while
    // a document is edited.
    for (int i = 0; i < ComponentCount(); ++i) {
      auto* button = As<TControl>(Components(i));
      if (button == nullptr || !(Is<TBitBtn>(button) || Is<TSpeedButton>(button))) continue;
      bool onHead = false;
      for (TControl* p = button->Parent(); p != nullptr; p = p->Parent()) {
        // The browse page lies inside pgHead too, so the walk must stop at it first; otherwise its
        // buttons would count as head buttons and be disabled while browsing.
        if (p == tbsBrowse) break;
        if (p == pgHead || p == pnlHead) {
          onHead = true;
          break;
        }
      }
      if (onHead) button->SetEnabled(editing);
    }
    // For Kind 2 the controls of the key fields are locked, so an edit in that state cannot change
    // the document's key there.
    SetEnabledByFields(this, dm->MainKeyFields, ",", Kind != 2);
    ApplyPageRights(editing);
  }
  TfrmBase::ShowState(Kind);
}

}  // namespace dizo
