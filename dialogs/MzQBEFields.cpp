// The field lists of the query-by-example dialog: the entries of the
// advanced pages' field combos and sort candidates, and the descriptors of
// the fields the condition grid offers.
#include <functional>

#include "controls/StringAlignGrid.h"
#include "datamodules/dmRadical.h"
#include "dialogs/MzQBE.h"
#include "forms/frmRadical.h"
#include "kernel/knlStrings.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/wwDBComboBox.h"

namespace dizo {

using namespace vcl;

namespace {

// The last n characters of Name are a number of at least 1.
bool NumberedBy(const AnsiString& Name, size_t n) {
  // size() is unsigned, so this check must come before the subtraction below; for a shorter name
  // the start position would wrap to a huge number.
  if (Name.size() < n) return false;
  const AnsiString tail = Name.substr(Name.size() - n);
  // Each character must be a digit before StrToIntDef sees the tail, so a tail such as "-1" or "
  // 1" does not count as a number.
  for (char c : tail)
    if (c < '0' || c > '9') return false;
  // With n = 2, "MA001" has the tail "01" and passes, while "MA000" has "00" and fails.
  return StrToIntDef(tail, 0) >= 1;
}

// The names are compared exactly, case included. FillFieldLists asks this only for the ATTACH
// table, where a match puts the column in the list even when it is unnumbered or not visible.
bool IsAttachField(const AnsiString& Name) {
  for (const char* n : {"Parent", "KeyValues", "CompanyID", "UserID", "Type", "SeqNo", "FileName", "DocID",
                        "Revision", "AddDate", "AddTime", "KeyFields"})
    if (Name == n) return true;
  return false;
}

// The select list's items, trimmed; "alias = expression" becomes
// "expression alias".
std::vector<AnsiString> SelectItems(const AnsiString& SelectList) {
  std::vector<AnsiString> items;
  // An empty list has to return no items at all: the loop below would add one empty item, and
  // ExpressionOf takes an empty vector as the sign that unnumbered fields cannot be offered.
  if (Trim(SelectList).empty()) return items;
  size_t start = 0;
  // The <= gives a trailing comma its own empty item: "A," yields "A" and "".
  while (start <= SelectList.size()) {
    size_t comma = SelectList.find(',', start);
    if (comma == AnsiString::npos) comma = SelectList.size();
    AnsiString item = Trim(SelectList.substr(start, comma - start));
    start = comma + 1;
    const size_t eq = item.find('=');
    if (eq != AnsiString::npos) {
      const AnsiString before = Trim(item.substr(0, eq));
      // Only a single word before the "=" is an alias, so "X = MA001" becomes "MA001 X". In "CASE
      // WHEN A = 1 THEN 2 END" the text before the sign has blanks, and the item stays as it is.
      if (!before.empty() && before.find(' ') == AnsiString::npos)
        item = Trim(item.substr(eq + 1)) + " " + before;
    }
    items.push_back(item);
  }
  return items;
}

// The item is raised to upper case first, so a subquery is found however it is written and
// wherever it stands in the item.
bool HoldsSelect(const AnsiString& Item) { return UpperCase(Item).find("SELECT") != AnsiString::npos; }

// What a field's entry shows after its TAB: the expression of the first
// select item that names the field; the name when the item names it bare
// or no item does. Offered false when the field cannot be queried.
AnsiString ExpressionOf(const std::vector<AnsiString>& Items, const AnsiString& Name, bool Body,
                        bool& Offered) {
  // With no select items the field is refused from the start, although its name is still returned;
  // callers must look at Offered before they use the result.
  Offered = !Items.empty();
  for (const AnsiString& item : Items) {
    // The first item that holds the name as a whole word decides, and later items are not looked
    // at.
    if (!FindWholeWord(item, Name)) continue;
    if (Body && HoldsSelect(item)) {
      Offered = false;
      return "";
    }
    return QualifiedNameFromSelect(item, "", Name);
  }
  return Name;
}

}  // namespace

// Sorts field types into numbers (0), text (1) and the rest (-1). FillFieldInfo leaves the -1
// fields out of the grid, and the grid code treats 0 as the sign for number entry; byte fields
// count as 0 too.
int TQBEForm::FieldTypeClass(TFieldType Type) {
  switch (Type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftBytes:
    case ftVarBytes:
    case ftLargeint:
      return 0;
    case ftString:
    case ftFixedChar:
    case ftWideString:
      return 1;
    default:
      return -1;
  }
}

#if EDITION == 50
namespace {
// Edition 5.0's field lists: every field, calculated and lookup ones too;
// system columns last, the others when visible and numbered by their last
// three characters; each entry the name, a blank and the label.
void FillNamedFieldList(TDataSet* data, bool converted,
                        const std::function<AnsiString(const AnsiString&)>& revert,
                        std::vector<AnsiString>& names, std::vector<AnsiString>& entries) {
  // System columns are collected apart so that they can follow the others whatever their place in
  // the data set. Each name is pushed together with its entry, which keeps the two lists equal in
  // length and order.
  std::vector<AnsiString> systemNames, systemEntries;
  names.clear();
  entries.clear();
  for (TField* field : data->Fields()) {
    const AnsiString name = field->FieldName;
    AnsiString label = Trim(field->DisplayLabel());
    // Labels go through revert only while the dialog's texts are not yet converted.
    if (!converted) label = revert(label);
    if (IsSystemFieldName(name)) {
      systemNames.push_back(name);
      systemEntries.push_back(name + " " + label);
    } else if (field->Visible && IsNumberedField(name)) {
      names.push_back(name);
      entries.push_back(name + " " + label);
    }
  }
  // Both appends must stay in step, or a position in entries would no longer give the right name.
  names.insert(names.end(), systemNames.begin(), systemNames.end());
  entries.insert(entries.end(), systemEntries.begin(), systemEntries.end());
}
}  // namespace
#endif

// Builds the label, padded to a fixed width, then a TAB and the expression. The width is 14 on
// code pages 936 and 950 and 22 elsewhere: on 936 a label of four double-byte characters is 8
// bytes long and gets 6 more.
AnsiString TQBEForm::FieldEntry(const AnsiString& Label, const AnsiString& Expression) const {
  const AnsiString page = GetUICodePage();
  const size_t width = page == "936" || page == "950" ? 14 : 22;
  // The labels are ANSI text: a double-byte character takes two columns,
  // as many as its bytes, so padding by bytes pads by display width.
  return PadRight(Label, int(width)) + "\t" + Expression;
}

// Recognises a field's kind mainly by the text handlers attached to it, not by its data type. A
// null field, or one that matches nothing, is plain.
TFieldEntryKind TQBEForm::FieldEntryKind(const TField* Field) const {
  if (Field == nullptr) return fekPlain;
  // These two are known by name, so they are dates even when there is no window or data module to
  // compare handlers with.
  if (SameText(Field->FieldName, "CREATE_DATE") || SameText(Field->FieldName, "MODI_DATE")) return fekDate;
  TfrmRadical* window = Window();
  TdmRadical* dm = window != nullptr ? window->DataModule : nullptr;
  if (dm == nullptr) return fekPlain;
  // Both handlers must match and must belong to this window's data module; a field that has only
  // one of the pair counts as plain.
  auto handledBy = [Field, dm](auto getText, auto setText) {
    return Field->OnGetText == TFieldGetTextEvent(dm, getText) &&
           Field->OnSetText == TFieldSetTextEvent(dm, setText);
  };
  if (handledBy(&TdmRadical::DateFieldGetText, &TdmRadical::DateFieldSetText)) return fekDate;
  if (handledBy(&TdmRadical::YMFieldGetText, &TdmRadical::YMFieldSetText)) return fekYearMonth;
  if (handledBy(&TdmRadical::YearFieldGetText, &TdmRadical::YearFieldSetText)) return fekYear;
  return fekPlain;
}

// Rebuilds the head field combo and the sort candidates from the fields of the open head data set.
// headFieldNames_ is filled in the order of the entries, so an entry's position also gives its
// field name. While the data set is absent or closed, the old lists stay.
void TQBEForm::FillFieldLists() {
  if (dataSet_ == nullptr || !dataSet_->Active()) return;
#if EDITION == 50
  {
    std::vector<AnsiString> entries;
    FillNamedFieldList(
        dataSet_, textsConverted_, [this](const AnsiString& t) { return RevertData(t); }, headFieldNames_,
        entries);
    cboField->Items()->Clear();
    ListBox1->Items()->Clear();
    for (const AnsiString& e : entries) {
      cboField->Items()->Add(e);
      ListBox1->Items()->Add(e);
    }
    if (!entries.empty()) cboField->SetItemIndex(0);
    PrepareValueEditor();
    return;
  }
#endif
  const std::vector<AnsiString> items = SelectItems(selectList_);
  const bool attach = SameText(tableName_, "ATTACH");
  std::vector<AnsiString> entries, systemEntries, systemNames;
  headFieldNames_.clear();
  for (TField* field : dataSet_->Fields()) {
    // Calculated and lookup fields are skipped because no stored column stands behind them.
    if (field->FieldKind != fkData) continue;
    const AnsiString name = field->FieldName;
    AnsiString label = Trim(field->DisplayLabel());
    if (!textsConverted_) label = RevertData(label);
    // System names are tested first and without regard to Visible, so a hidden system column is
    // still offered, at the end of the list.
    if (IsSystemFieldName(name)) {
      systemEntries.push_back(FieldEntry(label, name));
      systemNames.push_back(name);
    } else if ((NumberedBy(name, 2) && field->Visible) || (attach && IsAttachField(name))) {
      entries.push_back(FieldEntry(label, name));
      headFieldNames_.push_back(name);
    } else if (field->Visible) {
      bool offered = false;
      const AnsiString expression = ExpressionOf(items, name, false, offered);
      // A refused field must be skipped before either push, so that entries and headFieldNames_
      // stay aligned.
      if (!offered) continue;
      entries.push_back(FieldEntry(label, expression));
      headFieldNames_.push_back(name);
    }
  }
  headFieldNames_.insert(headFieldNames_.end(), systemNames.begin(), systemNames.end());
  entries.insert(entries.end(), systemEntries.begin(), systemEntries.end());
  cboField->Items()->Clear();
  ListBox1->Items()->Clear();
  for (const AnsiString& e : entries) {
    cboField->Items()->Add(e);
    ListBox1->Items()->Add(e);
  }
  if (!entries.empty()) cboField->SetItemIndex(0);
  // Called last, when the combo already has its new entries and selection; it runs for an empty
  // list as well.
  PrepareValueEditor();
}

// Does for the body what FillFieldLists does for the head, but fills only its own combo, as the
// sort candidates come from the head. An ATTACH body offers each stored field, visible or not, and
// an unnumbered field whose select item holds a subquery is left out.
void TQBEForm::FillBodyFieldLists() {
  if (bodyDataSet_ == nullptr || !bodyDataSet_->Active()) return;
#if EDITION == 50
  {
    std::vector<AnsiString> entries;
    FillNamedFieldList(
        bodyDataSet_, textsConverted_, [this](const AnsiString& t) { return RevertData(t); }, bodyFieldNames_,
        entries);
    cboField2->Items()->Clear();
    for (const AnsiString& e : entries) cboField2->Items()->Add(e);
    if (!entries.empty()) cboField2->SetItemIndex(0);
    PrepareBodyValueEditor();
    return;
  }
#endif
  const std::vector<AnsiString> items = SelectItems(bodySelectList_);
  const bool attach = SameText(bodyTable_, "ATTACH");
  std::vector<AnsiString> entries, systemEntries, systemNames;
  bodyFieldNames_.clear();
  for (TField* field : bodyDataSet_->Fields()) {
    if (field->FieldKind != fkData) continue;
    const AnsiString name = field->FieldName;
    AnsiString label = Trim(field->DisplayLabel());
    if (!textsConverted_) label = RevertData(label);
    // The three-digit test catches numbers whose last two digits are zero: "MB100" fails with "00"
    // but passes with "100".
    const bool numbered = NumberedBy(name, 2) || NumberedBy(name, 3);
    if (IsSystemFieldName(name)) {
      systemEntries.push_back(FieldEntry(label, name));
      systemNames.push_back(name);
    } else if (attach || (numbered && field->Visible)) {
      entries.push_back(FieldEntry(label, name));
      bodyFieldNames_.push_back(name);
    } else if (field->Visible) {
      bool offered = false;
      const AnsiString expression = ExpressionOf(items, name, true, offered);
      if (!offered) continue;
      entries.push_back(FieldEntry(label, expression));
      bodyFieldNames_.push_back(name);
    }
  }
  bodyFieldNames_.insert(bodyFieldNames_.end(), systemNames.begin(), systemNames.end());
  entries.insert(entries.end(), systemEntries.begin(), systemEntries.end());
  cboField2->Items()->Clear();
  // The labels are the interface's, as the head's are: once the dialog is
  // converted they are taken as they stand, not converted a second time.
  for (const AnsiString& e : entries) cboField2->Items()->Add(e);
  if (!entries.empty()) cboField2->SetItemIndex(0);
  PrepareBodyValueEditor();
}

// Rebuilds recordInfos_, which the condition grid consults for each row, and the pick list of its
// field column. Conditions already in the grid are dropped, so this has to run before rows are
// prefilled.
void TQBEForm::FillFieldInfo() {
  recordInfos_.Clear();
  // Two rows are the header and one empty condition row, the smallest size the grid code works
  // with.
  sg1->SetRowCount(2);
  for (int c = 0; c < sg1->ColCount(); ++c) sg1->SetCells(c, 1, "");
  // Removes the mask, alignment or list that an earlier field left on the value cell of the first
  // row.
  sg1->ClearCellSettings(2, 1);
  TfrmRadical* window = Window();
  TdmRadical* dm = window != nullptr ? window->DataModule : nullptr;
  TDataSet* head = dataSet_;
  if (head == nullptr) {
    SetGridCellControl(sg1, 0, -1, true, "", 3);
    return;
  }
  const bool attach = SameText(tableName_, "ATTACH");
  auto* controls = As<TwwClientDataSet>(head);
  auto* grid = window != nullptr ? As<TWinControl>(window->FindComponent("gdHead")) : nullptr;
  AnsiString pickLines;
  for (TField* field : head->Fields()) {
    // Only stored, visible fields of a number or text type become conditions.
    if (field->FieldKind != fkData || !field->Visible || FieldTypeClass(field->DataType()) < 0) continue;
    const AnsiString name = field->FieldName;
    auto info = std::make_unique<TRecordInfo>();
    info->Label = Trim(field->DisplayLabel());
    info->DataType = field->DataType();
    if (!NumberedBy(name, 2) && !attach) {
      // The expression of an unnumbered field can come only from the select list; without one the
      // field is left out of the grid.
      if (Trim(selectList_).empty()) continue;
      info->QualifiedName = QualifiedNameFromSelect(selectList_, tableName_, name);
    } else {
      // A numbered or ATTACH field is simply table and name: "T1" and "MA001" give "T1.MA001".
      info->QualifiedName = tableName_ + "." + name;
    }
    AnsiString kind, params;
    // The check box test comes first, so such a field gets no date mask even if date handlers are
    // attached to it.
    if (controls != nullptr && controls->FindControlType(name, kind, params) && SameText(kind, "CheckBox")) {
      info->IsCheckBox = true;
    } else if (dm != nullptr) {
      const TFieldEntryKind entry = FieldEntryKind(field);
      if (entry == fekDate) dm->DateFieldEditMask(info->EditMask);
      if (entry == fekYearMonth) dm->YMFieldEditMask(info->EditMask);
      // A field of kind fekYear ends up as mkNone, so CheckGridValue accepts its text without a
      // date check.
      info->MaskKind = entry == fekDate ? mkDate : entry == fekYearMonth ? mkYearMonth : mkNone;
    }
    if (grid != nullptr) {
      for (int i = 0; i < grid->ControlCount(); ++i) {
        auto* combo = As<TwwDBCustomComboBox>(grid->Controls(i));
        if (combo == nullptr || !SameText(combo->DataField(), name)) continue;
        // The choices of a combo placed in the head grid for this field are copied, so the
        // condition offers the same values. If several combos show the field, their items are
        // added one after another.
        for (int k = 0; k < combo->Items()->Count(); ++k) info->PickList.push_back((*combo->Items())[k]);
      }
    }
    const AnsiString label = textsConverted_ ? info->Label : RevertUI(info->Label);
    pickLines += label + "\t" + name + "\r\n";
    // The record gives up info here, so the label and the pick line have to be built before this
    // call.
    recordInfos_.Add(name, std::move(info));
  }
  SetGridCellControl(sg1, 0, -1, true, pickLines, 3);
}

}  // namespace dizo
