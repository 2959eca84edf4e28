// The saved query schemes of the query-by-example dialog: the list on the
// scheme panel, saving, opening, deleting and renaming through the
// application server, and packing and unpacking the dialog's state.
#include "controls/LabelledEdits.h"
#include "controls/StringAlignGrid.h"
#include "datamodules/dmRadical.h"
#include "dialogs/DocuConditionCF.h"
#include "dialogs/MzQBE.h"
#include "dialogs/QuerySchemeText.h"
#include "forms/frmRadical.h"
#include "kernel/knlDates.h"
#include "platform/automation/Automation.h"
#include "platform/db/ClientDataSet.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/CheckLst.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ListView.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

namespace dizo {

using namespace vcl;

namespace {

// Compared with the length after RevertData, not with the length as typed. Eleven characters of
// two bytes each make 22 bytes and are refused, while twenty of one byte each pass.
constexpr size_t kNameBytes = 20;

#if EDITION != 50
// Gives null when the window or its data module is absent, so callers need one test only. It sits
// under the same edition condition as the code that uses it.
TClientDataSet* SchemeDataSet(TfrmRadical* window) {
  return window != nullptr && window->DataModule != nullptr ? window->DataModule->cdsSaveCondition : nullptr;
}
#endif

// The first item of a menu (or its items) whose caption is Caption.
TMenuItem* FindMenuItem(TMenuItem* parent, const AnsiString& Caption) {
  // Null arrives here when the component found by the caller is neither a menu nor a menu item.
  if (parent == nullptr) return nullptr;
  // Only the direct entries are compared; submenus are not entered.
  for (int i = 0; i < parent->Count(); ++i)
    if (parent->Items(i)->Caption() == Caption) return parent->Items(i);
  return nullptr;
}

}  // namespace

// The delete call's key, wrapped by SchemeCallArgs. The caption goes through RevertData first, and
// a missing window or broker gives empty user and program values instead of a null access.
Variant TQBEForm::SchemeKey(const AnsiString& Name) const {
  TfrmRadical* window = Window();
  TBrokers* broker = window != nullptr ? window->Broker : nullptr;
  return SchemeCallArgs(this, {RevertData(Name), broker != nullptr ? broker->UserID : AnsiString(),
                               broker != nullptr ? broker->ProgramID : AnsiString()});
}

// The same three values without the SchemeCallArgs wrapper. Their order must match the field list
// "NCONDITION;CREATOR;PROGRAMME" given to Locate, or names would be compared with creators.
Variant TQBEForm::PlainSchemeKey(const AnsiString& Name) const {
  TfrmRadical* window = Window();
  TBrokers* broker = window != nullptr ? window->Broker : nullptr;
  return VarArrayOf({RevertData(Name), broker != nullptr ? broker->UserID : AnsiString(),
                     broker != nullptr ? broker->ProgramID : AnsiString()});
}

// Lets the owner rebuild its menu after a scheme was saved or deleted. An owner that does not
// implement IQueryDialogOwner is passed over.
void TQBEForm::SchemesChanged() {
  if (auto* owner = dynamic_cast<IQueryDialogOwner*>(Owner())) owner->LoadConditionMenu();
}

// Call it after the list is filled, because the widths are measured from the items present at that
// moment.
void TQBEForm::SetupSchemeColumns() {
  TListColumns* columns = lstCondition->Columns();
  while (columns->Count() < 2) columns->Add();
  columns->Items(0)->SetCaption(MsgLine(2));
  columns->Items(0)->SetAlignment(taRightJustify);
  columns->Items(1)->SetCaption(MsgLine(3));
  columns->Items(1)->SetAlignment(taLeftJustify);
  // Each column as wide as its widest text.
  TBitmap measure;
  // The off-screen canvas needs the list's own font before any measuring, otherwise the widths
  // would be those of another font.
  measure.Canvas()->Font()->Assign(lstCondition->Font());
  for (int c = 0; c < 2; ++c) {
    // Starting from the caption keeps the heading readable when the list is empty or its texts are
    // short.
    int widest = measure.Canvas()->TextWidth(columns->Items(c)->Caption());
    for (int i = 0; i < lstCondition->Items()->Count(); ++i) {
      TListItem* item = lstCondition->Items()->Item(i);
      const AnsiString text =
          c == 0 ? item->Caption() : (item->SubItems()->Count() > 0 ? (*item->SubItems())[0] : AnsiString());
      widest = std::max(widest, measure.Canvas()->TextWidth(text));
    }
    // The first column also holds the small icon.
    columns->Items(c)->SetWidth(widest + (c == 0 ? ilSmall->Width + 16 : 12));
  }
}

// Asks the server to load this user's and program's schemes, reopens the client data set and
// rebuilds the list from its rows. Sorting and column widths come last, since both need the
// complete list.
void TQBEForm::LoadSchemes() {
#if EDITION != 50
  TfrmRadical* window = Window();
  TClientDataSet* schemes = SchemeDataSet(window);
  // Leaves before the cursor and the list are touched, so nothing has to be restored on this path.
  if (schemes == nullptr || window->Broker == nullptr) return;
  const TViewStyle style = lstCondition->ViewStyle();
  const TCursor cursor = Screen->Cursor();
  lstCondition->Items()->BeginUpdate();
  Screen->SetCursor(crHourGlass);
  // Used by both the normal and the failing path. It pairs the BeginUpdate above; without it the
  // list would stay frozen and the hourglass would remain.
  auto restore = [&] {
    lstCondition->SetViewStyle(style);
    lstCondition->Items()->EndUpdate();
    Screen->SetCursor(cursor);
  };
  try {
    lstCondition->SetViewStyle(vsList);
    lstCondition->Items()->Clear();
    // The call comes before the data set is closed and opened, so that the rows read below were
    // fetched after it.
    OleObject(window->DataModule->AppServer)
        .Invoke("LoadTable", {SchemeCallArgs(this, {window->Broker->UserID, window->Broker->ProgramID})});
    schemes->Close();
    schemes->Open();
    for (schemes->First(); !schemes->Eof(); schemes->Next()) {
      TListItem* item = lstCondition->Items()->Add();
      item->ImageIndex = 0;
      const AnsiString name = schemes->FieldByName("NCONDITION")->AsString();
      item->SetCaption(textsConverted_ ? UIText(name) : name);
      const AnsiString date = schemes->FieldByName("CREATE_DATE")->AsString();
      // A value that is no valid database date is shown as stored instead of failing the whole
      // load.
      item->SubItems()->Add(IsValidDBDate(date) ? DateToStr(DBDateToDate(date)) : date);
    }
  } catch (const std::exception& e) {
    // The display is put back before the error leaves. The new exception carries the message only,
    // not the original type.
    restore();
    throw Exception(e.what());
  }
  restore();
  lstCondition->AlphaSort();
  SetupSchemeColumns();
#endif
}

// The active page picks the format. The first page packs the grid's rows; the other two share one
// advanced text that holds the contents of both.
AnsiString TQBEForm::PackScheme() {
  if (PageControl1->ActivePage() == TabSheet1) {
    std::vector<TConditionRow> rows;
    // Row 0 is skipped, as ApplyGridScheme also starts writing at row 1. A RowCount of 4 gives
    // three packed rows.
    for (int r = 1; r < sg1->RowCount(); ++r)
      rows.push_back({sg1->Cells(0, r), sg1->Cells(1, r), sg1->Cells(2, r), sg1->Cells(3, r)});
    return PackGridScheme(cbTopRow->Text(), rows);
  }
  TAdvancedScheme s;
  s.TopRows = cbTopRow->Text();
  s.HeadWhere = Memo1->Lines()->Text();
  // The check mark travels with each entry; ApplyAdvancedScheme reads it back as the descending
  // flag.
  for (int i = 0; i < ListBox2->Items()->Count(); ++i)
    s.SortFields.emplace_back((*ListBox2->Items())[i], ListBox2->Checked(i));
  s.Body = chkBody->Checked();
  s.BodyWhere = Memo2->Lines()->Text();
  return PackAdvancedScheme(s);
}

// True only when the server answers with an empty text. Failures while packing or calling are
// turned into false, and the caller shows the message.
bool TQBEForm::SaveScheme(const AnsiString& Name, bool Replace) {
  TfrmRadical* window = Window();
  if (window == nullptr || window->DataModule == nullptr || window->Broker == nullptr) return false;
  try {
    // The page number is stored beside the text because ApplyScheme needs it to choose the
    // matching unpacking routine.
    const int page = PageControl1->ActivePageIndex();
    const Variant args =
        SchemeCallArgs(this, {RevertData(Name), window->Broker->UserID, FormatDateTime("yyyymmdd", Date()),
                              window->Broker->ProgramID, RevertData(PackScheme()), Integer(page), Replace});
    const Variant result = OleObject(window->DataModule->AppServer).Invoke("InsertConTable", {args});
    return VarToStr(result).empty();
  } catch (const std::exception&) {
    return false;
  }
}

void TQBEForm::ApplyGridScheme(const AnsiString& Text) {
  AnsiString top;
  std::vector<TConditionRow> rows;
  // Unpacking comes before the grid is cleared, so a text that makes it throw leaves the present
  // rows alone.
  UnpackGridScheme(Text, top, rows);
  // Cutting to two rows drops the old conditions, but row 1 survives the cut and has to be blanked
  // by hand.
  sg1->SetRowCount(2);
  for (int c = 0; c < sg1->ColCount(); ++c) sg1->SetCells(c, 1, "");
  sg1->ClearCellSettings(2, 1);
  cbTopRow->SetText(top);
  for (size_t i = 0; i < rows.size(); ++i) {
    // Entry 0 goes to row 1, and the grid grows only when needed: three entries take RowCount from
    // 2 to 3 to 4.
    const int row = int(i) + 1;
    if (row >= sg1->RowCount()) sg1->SetRowCount(row + 1);
    sg1->FocusCell(0, row);
    sg1->SetCells(0, row, DataText(rows[i].Field));
    sg1->SetCells(2, row, "");
    sg1->ClearCellSettings(2, row);
    // Runs once the field is in place and before operator, value and logic are written. Keep this
    // order, so that nothing done to the row here can overwrite the saved cells.
    PrepareGridRow(row);
    sg1->SetCells(1, row, DataText(rows[i].Operator));
    sg1->SetCells(2, row, DataText(rows[i].Value));
    sg1->SetCells(3, row, DataText(rows[i].Logic));
  }
  ClearBlankValues();
}

void TQBEForm::ApplyAdvancedScheme(const AnsiString& Text) {
  const TAdvancedScheme s = UnpackAdvancedScheme(Text);
  ListBox2->Items()->Clear();
  cbTopRow->SetText(s.TopRows);
  Memo1->Lines()->SetText(DataText(s.HeadWhere));
  for (const auto& [entry, descending] : s.SortFields) {
    ListBox2->Items()->Add(DataText(entry));
    ListBox2->SetChecked(ListBox2->Items()->Count() - 1, descending);
  }
  // The handler is detached while the box is set from code, so chkBodyClick does not run. The
  // tab's visibility, which depends on the same flag, is set directly below.
  chkBody->OnClick = TNotifyEvent();
  chkBody->SetChecked(s.Body);
  chkBody->OnClick = TNotifyEvent(this, &TQBEForm::chkBodyClick);
  TabSheet3->SetTabVisible(s.Body);
  // A scheme saved from the third page but without a body would leave a hidden page active, so the
  // second page takes over.
  if (!s.Body && PageControl1->ActivePage() == TabSheet3) PageControl1->SetActivePage(TabSheet2);
  Memo2->Lines()->SetText(DataText(s.BodyWhere));
  rgLogic->SetEnabled(Memo1->Lines()->Count() > 0);
  rgLogic2->SetEnabled(Memo2->Lines()->Count() > 0);
}

bool TQBEForm::ApplyScheme(int Page, const AnsiString& Text) {
  if (Page < 0 || Page > 2) return false;
  try {
    TTabSheet* pages[3] = {TabSheet1, TabSheet2, TabSheet3};
    // The third tab may be hidden at this point and has to be visible before it can become the
    // active page.
    if (Page == 2) TabSheet3->SetTabVisible(true);
    PageControl1->SetActivePage(pages[Page]);
    if (Page == 0)
      ApplyGridScheme(Text);
    else
      ApplyAdvancedScheme(Text);
    // Called directly so that the page change handler's work is also done when the page is
    // switched from code.
    PageControl1Change(PageControl1);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// ---------------------------------------------------------------------------
// The scheme panel's commands

void TQBEForm::btnInsertClick(TObject* Sender) {
  // A pending grid edit is committed as the focus leaves the grid.
  try {
    if (lstCondition->CanFocus()) lstCondition->SetFocus();
  } catch (const EAbort&) {
    // An abort while the focus moves means the pending edit was not accepted; the save ends
    // without a message.
    return;
  }
  // Focus still in the grid or its cell editor means the edit was not committed, and packing now
  // would miss it.
  if (sg1->Focused() || (sg1->InplaceEditor() != nullptr && sg1->InplaceEditor()->Focused())) return;
  const Variant answer = AskSchemeName(this);
  const AnsiString name = VarToStr(answer.GetElement({0}));
  if (name.empty()) return;
  // The second element, the replace flag, is read only if the answer has one; otherwise the scheme
  // is saved with Replace false.
  if (SaveScheme(name, answer.HighBound(1) >= 1 && answer.GetElement({1}).AsBoolean())) {
    LoadSchemes();
    SchemesChanged();
  } else {
    ShowError(MsgLine(1));
  }
}

void TQBEForm::btnOpenClick(TObject* Sender) {
#if EDITION != 50
  TListItem* item = lstCondition->Selected();
  TClientDataSet* schemes = SchemeDataSet(Window());
  if (item == nullptr || schemes == nullptr) return;
  // A successful Locate leaves the data set on the scheme's row, and the two field reads below
  // depend on that position.
  if (!schemes->Locate("NCONDITION;CREATOR;PROGRAMME", PlainSchemeKey(item->Caption()), {})) return;
  if (!ApplyScheme(schemes->FieldByName("ActivePage")->AsInteger(),
                   schemes->FieldByName("VCONDITION")->AsString()))
    ShowError(MsgLine(4));
#endif
}

void TQBEForm::btnDeleteClick(TObject* Sender) {
  TListItem* item = lstCondition->Selected();
  TfrmRadical* window = Window();
  if (item == nullptr || window == nullptr || window->DataModule == nullptr) return;
  if (MessageDlg(MsgLine(5) + item->Caption(), mtConfirmation, {mbYes, mbNo}) != mrYes) return;
  const AnsiString result = VarToStr(
      OleObject(window->DataModule->AppServer).Invoke("DeleteConTable", {SchemeKey(item->Caption())}));
  // Any text in the answer is the server's error and is raised before the list and menu are
  // reloaded.
  if (!result.empty()) throw Exception(result);
  LoadSchemes();
  SchemesChanged();
}

void TQBEForm::lstConditionEditing(TObject* Sender, TListItem* Item, bool& AllowEdit) {
  AllowEdit = Item != nullptr;
}

// S is both the typed name and the result: setting it back to the old caption is how a rename is
// refused. The checks that need no server run first.
void TQBEForm::lstConditionEdited(TObject* Sender, TListItem* Item, AnsiString& S) {
  if (Item == nullptr) return;
  const AnsiString current = Item->Caption();
  auto refuse = [&](int line) {
    ShowError(MsgLine(line));
    S = current;
  };
  if (Trim(S).empty()) return refuse(8);
  // The stored name holds at most 20 bytes in the database code page.
  if (RevertData(S).size() > kNameBytes) return refuse(9);
  // The edited item is left out of the comparison, so ending the edit with an unchanged name is
  // not taken for a duplicate.
  for (int i = 0; i < lstCondition->Items()->Count(); ++i) {
    TListItem* other = lstCondition->Items()->Item(i);
    if (other != Item && other->Caption() == S) return refuse(10);
  }
  if (S == current) return;
  TfrmRadical* window = Window();
  if (window == nullptr || window->DataModule == nullptr) return refuse(11);
  const AnsiString result =
      VarToStr(OleObject(window->DataModule->AppServer)
                   .Invoke("ChangeConName", {PlainSchemeKey(current), PlainSchemeKey(S)}));
  if (!result.empty()) {
    // S gets the old caption back before the exception leaves.
    refuse(11);
    throw Exception(result);
  }
#if EDITION != 50
  // The local row still has the old name, so it is looked up by that one.
  if (TClientDataSet* schemes = SchemeDataSet(window);
      schemes != nullptr && schemes->Locate("NCONDITION;CREATOR;PROGRAMME", PlainSchemeKey(current), {})) {
    // The server has the new name already: the local row follows it and
    // keeps no change of its own.
    TField* name = schemes->FieldByName("NCONDITION");
    // The field may be read-only; the lock is lifted for this single write and then put back as it
    // was.
    const bool readOnly = name->ReadOnly;
    name->ReadOnly = false;
    schemes->Edit();
    name->SetAsString(RevertData(S));
    schemes->Post();
    name->ReadOnly = readOnly;
    schemes->MergeChangeLog();
  }
#endif
  TMenuItem* root = nullptr;
  // The component may be a whole menu or a single menu item; either way root becomes the parent of
  // the scheme entries. If it is neither, root stays null and no entry is renamed.
  TComponent* menu = window->FindComponent("mnCondition");
  if (auto* popup = As<TMenu>(menu))
    root = popup->Items();
  else
    root = As<TMenuItem>(menu);
  if (TMenuItem* entry = FindMenuItem(root, current)) entry->SetCaption(S);
}

void TQBEForm::ToolButton1Click(TObject* Sender) {
  TMenuItem* items[4] = {miLargeIcon, miSmallIcon, miList, miReport};
  // The array must follow the order of TViewStyle. After the last style the index wraps: (3 + 1) %
  // 4 is 0, the large icons.
  const int next = (int(lstCondition->ViewStyle()) + 1) % 4;
  lstCondition->SetViewStyle(TViewStyle(next));
  items[next]->SetChecked(true);
}

void TQBEForm::ViewStyleClick(TObject* Sender) {
  auto* item = As<TMenuItem>(Sender);
  if (item == nullptr) return;
  // Each menu item's Tag must hold the ordinal of its view style.
  lstCondition->SetViewStyle(TViewStyle(item->Tag));
  item->SetChecked(true);
}

}  // namespace dizo
