// The first page of edition 5.0's query-by-example dialog: one row per head
// key field, each an operator and a value editor; OK joins the rows that
// hold a value into the WHERE text.
#include "dialogs/MzQBE.h"
#include "forms/frmRadical.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/wwDBComboBox.h"

namespace dizo {

using namespace vcl;

namespace {

// The field "K<row>" of the value record, in edit state.
TField* KeyValueField(TClientDataSet* cds, int row) {
  if (!cds->Active()) {
    cds->CreateDataSet();
    cds->Append();
  } else if (cds->State() == dsBrowse) {
    cds->Edit();
  }
  return cds->FieldByName("K" + IntToStr(row + 1));
}

}  // namespace

void TQBEForm::DefineKeyFilterPage() {
  TabSheet1 = new TTabSheet(this);
  TabSheet1->SetName("TabSheet1");
  TabSheet1->SetPageControl(PageControl1);
  TabSheet1->SetCaption("一般选项");
  const std::vector<AnsiString> operators = SplitLines(C_KeyFilterOperators);
  for (int i = 0; i < KeyFilterRows; ++i) {
    const AnsiString n = IntToStr(i + 1);
    const int top = 12 + i * 30;
    lblKeyField[i] = PlaceControl<TLabel>(this, TabSheet1, "lblKeyField" + n, 8, top + 3, 110, 16);
    lblKeyField[i]->SetCaption("");
    cboKeyFilter[i] = PlaceControl<TComboBox>(this, TabSheet1, "cboKeyFilter" + n, 124, top, 60, 21);
    cboKeyFilter[i]->Style = csDropDownList;
    for (const AnsiString& op : operators) cboKeyFilter[i]->Items()->Add(op);
    cboKeyFilter[i]->SetItemIndex(2);  // "="
    edKeyValue[i] = PlaceControl<TwwDBComboBox>(this, TabSheet1, "edKeyValue" + n, 190, top, 190, 21);
    edKeyValue[i]->Style = csDropDown;
  }
  // The form sees the keys first (KeyPreview): Enter moves through the rows.
  OnKeyPress = TKeyPressEvent(this, &TQBEForm::KeyFilterPageKeyPress);
}

void TQBEForm::FillKeyFilterRows() {
  keyFilterFields_.clear();
  std::vector<TField*> fields;
  if (dataSet_ != nullptr)
    for (const AnsiString& key : CommaList(keyFields_)) {
      if (int(fields.size()) == KeyFilterRows) break;
      if (TField* field = dataSet_->FindField(key)) {
        fields.push_back(field);
        keyFilterFields_.push_back(key);
      }
    }
  for (int i = 0; i < KeyFilterRows; ++i) {
    const bool used = i < int(fields.size());
    lblKeyField[i]->SetVisible(used);
    cboKeyFilter[i]->SetVisible(used);
    edKeyValue[i]->SetVisible(used);
    if (!used) continue;
    const AnsiString label = Trim(fields[size_t(i)]->DisplayLabel());
    lblKeyField[i]->SetCaption(textsConverted_ ? label : RevertData(label));
    cboKeyFilter[i]->SetItemIndex(2);
    PrepareEditorFor(fields[size_t(i)], dataSet_, edKeyValue[i], nullptr, KeyValueField(cdsTemp, i));
  }
}

AnsiString TQBEForm::BuildKeyFilterWhere() {
  // The editor's entry reaches its field first; an entry the field refuses
  // keeps the focus and builds nothing.
  for (int i = 0; i < int(keyFilterFields_.size()); ++i)
    if (edKeyValue[i]->Focused()) {
      if (BBOK->CanFocus()) BBOK->SetFocus();
      if (edKeyValue[i]->Focused()) Abort();
    }
  cdsTemp->UpdateRecord();
  const TKeyPressEvent numericTyping(this, &TQBEForm::ForFloatKeyPress);
  std::vector<TKeyFilterRow> rows;
  for (int i = 0; i < int(keyFilterFields_.size()); ++i) {
    TKeyFilterRow row;
    row.Field = keyFilterFields_[size_t(i)];
    row.Operator = cboKeyFilter[i]->Text();
    row.Value = KeyValueField(cdsTemp, i)->AsString();
    row.Numeric = edKeyValue[i]->OnKeyPress == numericTyping;
    double number = 0;
    if (row.Numeric && !Trim(row.Value).empty() && !TryStrToFloat(Trim(row.Value), number)) {
      if (edKeyValue[i]->CanFocus()) edKeyValue[i]->SetFocus();
      throw EQueryCondition(lblKeyField[i]->Caption() + ": '" + row.Value + "' is not a number");
    }
    rows.push_back(row);
  }
  return BuildKeyFilterCondition(tableName_, rows);
}

void TQBEForm::KeyFilterPageKeyPress(TObject* Sender, char& Key) {
  if (Key != '\r' || PageControl1->ActivePage() != TabSheet1) return;
  TWinControl* current = ActiveControl();
  if (current == nullptr || !TabSheet1->ContainsControl(current)) return;
  Key = 0;
  SelectNext(current, true, true);
}

}  // namespace dizo
