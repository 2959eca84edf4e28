// The advanced pages of the query-by-example dialog: condition lines added
// to the head and body memos, the value editors that follow the chosen
// field, the sort lists with their dragging and hints, and the drop-down
// widths and drawing of the field combos.
#include <algorithm>

#include "datamodules/dmRadical.h"
#include "dialogs/MzQBE.h"
#include "forms/frmRadical.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/CheckLst.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Hints.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/wwDBComboBox.h"

namespace dizo {

using namespace vcl;

namespace {

// One list of types decides two things: whether the value editor filters keystrokes, and whether
// AssignLine marks the condition as numeric. A change here alters both the typing and the SQL that
// is built.
bool AdvancedNumeric(TFieldType Type) {
  return Type == ftSmallint || Type == ftInteger || Type == ftWord || Type == ftFloat || Type == ftBytes;
}

// Takes the expression half of a combo entry: "Name<TAB>T.NAME" gives "T.NAME". An entry without a
// TAB comes back whole.
AnsiString AfterTab(const AnsiString& Entry) {
  const size_t tab = Entry.find('\t');
  return tab == AnsiString::npos ? Entry : Entry.substr(tab + 1);
}

// The record behind a value editor, in edit state.
TField* QBEField(TClientDataSet* cds) {
  // On first use the dataset is created with one appended record; later calls put that same record
  // back into edit state. A record already in edit or insert state is left as it is, so pending
  // input survives.
  if (!cds->Active()) {
    cds->CreateDataSet();
    cds->Append();
  } else if (cds->State() == dsBrowse) {
    cds->Edit();
  }
  return cds->FieldByName("QBE");
}

}  // namespace

// ---------------------------------------------------------------------------
// Value editors

void TQBEForm::PrepareValueEditor() { PrepareEditor(false); }
void TQBEForm::PrepareBodyValueEditor() { PrepareEditor(true); }

// Resolves the field chosen on page 2 or 3 and hands it to PrepareEditorFor. With no dataset, no
// selection or a name the dataset lacks, the field is null and the editor is only reset.
void TQBEForm::PrepareEditor(bool Body) {
  TComboBox* combo = Body ? cboField2 : cboField;
  TDataSet* data = Body ? bodyDataSet_ : dataSet_;
  const std::vector<AnsiString>& names = Body ? bodyFieldNames_ : headFieldNames_;
  const int index = combo->ItemIndex();
  // The combo's index is used directly on the name list, so combo items and names must stay in the
  // same order.
  TField* field = data == nullptr || index < 0 || index >= int(names.size())
                      ? nullptr
                      : data->FindField(names[size_t(index)]);
  PrepareEditorFor(field, data, Body ? cboValue2 : cboValue, Body ? ckbValue2 : ckbValue,
                   QBEField(Body ? cdsTemp2 : cdsTemp));
}

void TQBEForm::PrepareEditorFor(TField* field, TDataSet* data, TwwDBComboBox* value, TDBCheckBox* check,
                                TField* qbe) {
  // Everything the previous field left behind is undone first: value, mask, handlers, pick list
  // and style. The early returns below rely on this, since they leave a plain, empty, visible
  // combo.
  qbe->Clear();
  qbe->EditMask.clear();
  qbe->OnGetText = TFieldGetTextEvent();
  qbe->OnSetText = TFieldSetTextEvent();
  qbe->OnValidate = TFieldNotifyEvent();
  value->OnKeyPress = TKeyPressEvent();
  value->Items()->Clear();
  value->SetMapList(false);
  value->Style = csDropDown;
  value->SetVisible(true);
  if (check != nullptr) check->SetVisible(false);
  if (field == nullptr) return;
  if (AdvancedNumeric(field->DataType()))
    value->OnKeyPress = TKeyPressEvent(this, &TQBEForm::ForFloatKeyPress);
  TfrmRadical* window = Window();
  // Without an owner window there is no data module, and the field keeps plain entry whatever its
  // kind.
  if (TdmRadical* dm = window != nullptr ? window->DataModule : nullptr) {
    switch (FieldEntryKind(field)) {
      case fekDate:
        dm->DateFieldEditMask(qbe->EditMask);
        qbe->OnGetText = TFieldGetTextEvent(dm, &TdmRadical::DateFieldGetText);
        qbe->OnSetText = TFieldSetTextEvent(dm, &TdmRadical::DateFieldSetText);
        qbe->OnValidate = TFieldNotifyEvent(dm, &TdmRadical::DateFieldValidate);
        break;
      case fekYearMonth:
        dm->YMFieldEditMask(qbe->EditMask);
        qbe->OnGetText = TFieldGetTextEvent(dm, &TdmRadical::YMFieldGetText);
        qbe->OnSetText = TFieldSetTextEvent(dm, &TdmRadical::YMFieldSetText);
        qbe->OnValidate = TFieldNotifyEvent(dm, &TdmRadical::YMFieldValidate);
        break;
      case fekYear:
        // A year field gets text handlers but no mask. DateFieldDBComboDlgExit therefore ignores
        // it, and AssignLine may copy the combo's value into it.
        qbe->OnGetText = TFieldGetTextEvent(dm, &TdmRadical::YearFieldGetText);
        qbe->OnSetText = TFieldSetTextEvent(dm, &TdmRadical::YearFieldSetText);
        break;
      default:
        break;
    }
  }
  AnsiString kind, params;
  auto* controls = As<TwwClientDataSet>(data);
  // A field without a registered control type, or a dataset that is not a TwwClientDataSet, keeps
  // the plain combo set up above.
  if (controls == nullptr || !controls->FindControlType(field->FieldName, kind, params)) return;
  if (SameText(kind, "CheckBox") && check != nullptr) {
    // The parameters hold the checked and unchecked values: "Y;N" gives "Y" and "N". Without a
    // semicolon the whole text is the checked value and the unchecked one is empty.
    const size_t semi = params.find(';');
    check->ValueChecked = params.substr(0, semi);
    check->ValueUnchecked = semi == AnsiString::npos ? AnsiString() : params.substr(semi + 1);
    check->SetVisible(true);
    value->SetVisible(false);
  } else if (SameText(kind, "CustomEdit") && window != nullptr) {
    // The parameters name a combo on the owner window; its style, mapping flag and items are
    // copied so the query offers the same choices. If no such combo is found, the plain editor
    // stays.
    if (auto* source = As<TwwDBCustomComboBox>(window->FindComponent(Trim(params)))) {
      value->Style = source->Style;
      value->SetMapList(source->MapList());
      value->Items()->Assign(source->Items());
#if EDITION == 50
      // The key rows' pick lists hold the program's texts, not the interface's.
      if (check == nullptr)
        for (int i = 0; i < value->Items()->Count(); ++i)
          value->Items()->Put(i, RevertUI((*value->Items())[i]));
#endif
    }
  }
}

void TQBEForm::DateFieldDBComboDlgExit(TObject* Sender) {
  TField* qbe = QBEField(Sender == cboValue2 ? cdsTemp2 : cdsTemp);
  auto* combo = As<TCustomComboBox>(Sender);
  // Only masked fields need this: their separators remain in the text even when the user typed
  // nothing, so the text is not empty.
  if (combo == nullptr || qbe->EditMask.empty()) return;
  // Nothing typed into the mask: no value.
  const AnsiString text = combo->Text();
  if (std::none_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    qbe->Clear();
    combo->SetText("");
  }
}

void TQBEForm::cboFieldChange(TObject* Sender) { PrepareValueEditor(); }
void TQBEForm::cboField2Change(TObject* Sender) { PrepareBodyValueEditor(); }

// Setting Key to 0 swallows the keystroke. Digits, minus and backspace pass, and a point passes
// only while the text has none: after "12.5" a second point is dropped.
void TQBEForm::ForFloatKeyPress(TObject* Sender, char& Key) {
  if (Key == '\b' || Key == '-' || (Key >= '0' && Key <= '9')) return;
  if (Key == '.') {
    auto* edit = As<TCustomComboBox>(Sender);
    if (edit == nullptr || edit->Text().find('.') == AnsiString::npos) return;
  }
  Key = 0;
}

// ---------------------------------------------------------------------------
// Condition lines

void TQBEForm::BbAssignClick(TObject* Sender) { AssignLine(false); }
void TQBEForm::BbAssign2Click(TObject* Sender) { AssignLine(true); }
// With the memo empty, the next condition is the first line and has nothing to be joined to, so
// the logic choice is disabled until AssignLine adds a line.
void TQBEForm::BBClearClick(TObject* Sender) {
  Memo1->Lines()->Clear();
  rgLogic->SetEnabled(false);
}
void TQBEForm::BBClear2Click(TObject* Sender) {
  Memo2->Lines()->Clear();
  rgLogic2->SetEnabled(false);
}

// Works in three steps for either page: commit the editor to the record, read the value back from
// it, then build the condition and append it to the memo. A failure in an earlier step leaves the
// memo untouched.
void TQBEForm::AssignLine(bool Body) {
  TComboBox* combo = Body ? cboField2 : cboField;
  TComboBox* op = Body ? CbOperator2 : CbOperator;
  TwwDBComboBox* value = Body ? cboValue2 : cboValue;
  TRadioGroup* logic = Body ? rgLogic2 : rgLogic;
  TMemo* memo = Body ? Memo2 : Memo1;
  TClientDataSet* cds = Body ? cdsTemp2 : cdsTemp;
  TDataSet* data = Body ? bodyDataSet_ : dataSet_;
  const std::vector<AnsiString>& names = Body ? bodyFieldNames_ : headFieldNames_;
  // The editor's entry (the value combo's or the check box's) reaches the
  // record first; a refused entry keeps the focus and adds nothing.
  try {
    TField* qbe = QBEField(cds);
    TDBCheckBox* check = Body ? ckbValue2 : ckbValue;
    // The visible editor is the one that holds the input; PrepareEditorFor shows either the combo
    // or the check box.
    TWinControl* editor = value->Visible() || check == nullptr ? static_cast<TWinControl*>(value) : check;
    TWinControl* button = Body ? BbAssign2 : BbAssign;
    // Moving the focus to the button makes the editor lose it, so its exit handling runs before
    // the record is read.
    if (editor->Focused() && button->CanFocus()) button->SetFocus();
    cds->UpdateRecord();
    // If the combo's value still differs from the record, it is written explicitly. Masked fields
    // are excluded, so what UpdateRecord stored for them stands.
    if (value->Visible() && qbe->AsString() != value->Value() && !value->Value().empty() &&
        qbe->EditMask.empty())
      qbe->SetAsString(value->Value());
  } catch (const EAbort&) {
    // EAbort is the VCL's silent exception, so no message is added here. Other exceptions
    // propagate to the caller.
    return;
  }
  const AnsiString text = QBEField(cds)->AsString();
  if (text.empty()) {
#if EDITION == 50
    ShowError(UIText("希望您能够先输入您要找的信息!"));
#else
    ShowError(MsgLine(0));
#endif
    if (value->Visible() && value->CanFocus()) value->SetFocus();
    return;
  }
  const int index = combo->ItemIndex();
  if (index < 0 || index >= int(names.size()) || data == nullptr) return;
#if EDITION == 50
  {
    // In this edition the operator's text, not its index, selects the condition, and the block
    // returns before the general code below. A condition the builder refuses is reported and adds
    // no line.
    TField* field = data->FindField(names[size_t(index)]);
    const bool numeric = field != nullptr && AdvancedNumeric(field->DataType());
    AnsiString condition;
    try {
      condition = BuildSqlOperatorCondition(Body ? bodyTable_ : tableName_, names[size_t(index)], op->Text(),
                                            text, numeric);
    } catch (const EQueryCondition& e) {
      ShowError(e.Message);
      if (value->Visible() && value->CanFocus()) value->SetFocus();
      return;
    }
    memo->Lines()->Add(AdvancedMemoLine(memo->Lines()->Count() == 0, logic->ItemIndex() == 1, condition));
    logic->SetEnabled(memo->Lines()->Count() > 0);
    return;
  }
#endif
  TAdvancedCondition c;
  c.OperatorIndex = op->ItemIndex();
  // The SQL expression comes from the combo entry and the field name from the parallel list, both
  // through the same index.
  c.Expression = AfterTab((*combo->Items())[index]);
  c.FieldName = names[size_t(index)];
  c.Table = Body ? bodyTable_ : tableName_;
  c.SelectList = Body ? bodySelectList_ : selectList_;
  TField* field = data->FindField(c.FieldName);
  c.Numeric = field != nullptr && AdvancedNumeric(field->DataType());
  // Without an owner window, SqlType keeps the default of TAdvancedCondition.
  if (TfrmRadical* window = Window()) c.SqlType = window->SqlType;
  c.Value = text;
  const AnsiString condition = BuildAdvancedCondition(c);
  // The first argument tells whether this is the memo's first line, so it must be evaluated before
  // the line is added. The second is true when the second logic choice is picked.
  memo->Lines()->Add(AdvancedMemoLine(memo->Lines()->Count() == 0, logic->ItemIndex() == 1, condition));
  logic->SetEnabled(memo->Lines()->Count() > 0);
}

// ---------------------------------------------------------------------------
// Sort lists

void TQBEForm::AddSortFields(TObject* Sender) {
  for (int i = 0; i < ListBox1->Items()->Count(); ++i) {
    // A multi-select list contributes its selected items; a single-select list also counts its
    // current item. Items already in the sort list are skipped, so no field is added twice.
    if (!ListBox1->Selected(i) && !(i == ListBox1->ItemIndex() && !ListBox1->MultiSelect)) continue;
    const AnsiString item = (*ListBox1->Items())[i];
    if (ListBox2->Items()->IndexOf(item) < 0) ListBox2->Items()->Add(item);
  }
}

void TQBEForm::DeleteSortField(TObject* Sender) {
  const int index = ListBox2->ItemIndex();
  if (index < 0) return;
  ListBox2->Items()->Delete(index);
  // The selection stays at the same position, or moves up when the last item went. Deleting index
  // 2 of three items selects min(2, 1) = 1; emptying the list gives -1, no selection.
  ListBox2->SetItemIndex(std::min(index, ListBox2->Items()->Count() - 1));
}

void TQBEForm::MoveSortField(int From, int To) {
  const int count = ListBox2->Items()->Count();
  if (From < 0 || From >= count) return;
  // A negative target also means the end, which is how a drop below the last item arrives from
  // ListBox2DragDrop.
  if (To < 0 || To >= count) To = count - 1;
  if (To == From) return;
  const AnsiString item = (*ListBox2->Items())[From];
  // The check mark is read before the deletion and restored afterwards, because it would be lost
  // with the item. To is the final position: moving 0 to 2 in A, B, C gives B, C, A.
  const bool checked = ListBox2->Checked(From);
  ListBox2->Items()->Delete(From);
  ListBox2->Items()->Insert(To, item);
  ListBox2->SetChecked(To, checked);
  ListBox2->SetItemIndex(To);
}

void TQBEForm::ListBox2DragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State,
                                bool& Accept) {
  Accept = Source == ListBox2;
}

void TQBEForm::ListBox2DragDrop(TObject* Sender, TObject* Source, int X, int Y) {
  if (Source != ListBox2) return;
  // The dragged item is taken to be the selected one. ItemAtPos returns -1 when the pointer is
  // over no item.
  MoveSortField(ListBox2->ItemIndex(), ListBox2->ItemAtPos(TPoint{X, Y}, true));
}

// ---------------------------------------------------------------------------
// Hints over cut-off items

void TQBEForm::ListMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  auto* list = As<TCustomListBox>(Sender);
  if (list == nullptr) return;
  const int index = list->ItemAtPos(TPoint{X, Y}, true);
  if (index < 0) return HideListHint();
  AnsiString text = (*list->Items())[index];
  // The hint shows TABs as single spaces, and the width is measured on that same text.
  std::replace(text.begin(), text.end(), '\t', ' ');
  TBitmap measure;
  measure.Canvas()->Font()->Assign(list->Font());
  // With 4 pixels of margin, a text 197 wide in a client area of 200 counts as cut off (201 > 200)
  // and gets the hint.
  if (measure.Canvas()->TextWidth(text) + 4 <= list->ClientWidth()) return HideListHint();
  // One hint window is created on first need and reused for later items and lists, so its font is
  // assigned again each time.
  if (!listHint_) {
    listHint_ = std::make_unique<THintWindow>(nullptr);
    listHint_->SetColor(TColor(0xDDFFFF));
  }
  listHint_->Font()->Assign(list->Font());
  TRect r = list->ItemRect(index);
  // The hint is placed in screen coordinates exactly over the item, with the item's height but
  // wide enough for the full text.
  const TPoint origin = list->ClientToScreen(TPoint{r.Left, r.Top});
  TRect place{origin.x, origin.y, origin.x + measure.Canvas()->TextWidth(text) + 6,
              origin.y + r.Bottom - r.Top};
  listHint_->ActivateHint(place, text);
}

// A list gets no mouse moves once the pointer has left it, so the surrounding page has to take the
// hint down.
void TQBEForm::PageMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) { HideListHint(); }

bool TQBEForm::ListHintShown(AnsiString* Text) const {
  if (!listHint_ || !listHint_->Active()) return false;
  if (Text != nullptr) *Text = listHint_->Caption();
  return true;
}

void TQBEForm::HideListHint() {
  // Only the window handle is released; the object stays for the next hint.
  if (listHint_) listHint_->ReleaseHandle();
}

// ---------------------------------------------------------------------------
// Field combos

void TQBEForm::FitDropDownWidths() {
  auto fit = [](TComboBox* combo, int extra) {
    TBitmap measure;
    measure.Canvas()->Font()->Assign(combo->Font());
    int widest = 0;
    for (int i = 0; i < combo->Items()->Count(); ++i) {
      // The low word of the result is the width in pixels. Passing no tab stops makes Windows use
      // its default of eight average characters.
      const DWORD extent =
          GetTabbedTextExtent(measure.Canvas()->Handle(), (*combo->Items())[i], -1, 0, nullptr);
      widest = std::max(widest, int(extent & 0xFFFF));
    }
    // The width is limited to what fits in the parent, but never falls below the combo's own.
    // Widest 300 plus 60 gives 360; in a parent 320 wide with the combo at 20, it becomes 320 - 20
    // - 5 = 295.
    int width = std::max(widest + extra, combo->Width());
    if (TWinControl* parent = combo->Parent())
      width = std::min(width, parent->ClientWidth() - combo->Left() - 5);
    combo->SetDroppedWidth(std::max(width, combo->Width()));
  };
  fit(cboField, 60);
  fit(cboField2, 60);
  fit(CbOperator, 5);
  fit(CbOperator2, 5);
}

void TQBEForm::FieldComboDrawItem(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State) {
  auto* combo = As<TCustomComboBox>(Control);
  if (combo == nullptr) return;
  TCanvas* canvas = combo->Canvas();
  const bool selected = State.Contains(odSelected);
  canvas->Brush()->SetColor(selected ? clHighlight : combo->Color());
  canvas->FillRect(Rect);
  canvas->Font()->Assign(combo->Font());
  canvas->Font()->SetColor(selected ? clHighlightText : clWindowText);
  canvas->Brush()->SetStyle(bsClear);
  // The background is already painted by now, so a call without a valid item still leaves a
  // cleared area.
  if (Index < 0 || Index >= combo->Items()->Count()) return;
  const AnsiString page = GetUICodePage();
  // A single stop value repeats at equal distances: with an average character of 7 pixels, every
  // 28 under the Chinese code pages 936 and 950, otherwise every 56. Stops are counted from the
  // text's own left edge, so the expressions line up across items.
  const int stop = AverageCharWidth(canvas->Handle()) * (page == "936" || page == "950" ? 4 : 8);
  TabbedTextOut(canvas->Handle(), Rect.Left + 2, Rect.Top + 1, (*combo->Items())[Index], -1, 1, &stop,
                Rect.Left + 2);
}

}  // namespace dizo
