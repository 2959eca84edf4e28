// The pages and the scheme panel of the query-by-example dialog as the
// form definition creates them.
#include "controls/StringAlignGrid.h"
#include "dialogs/MzQBE.h"
#include "platform/db/ClientDataSet.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/CheckLst.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/ListView.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/wwDBComboBox.h"

namespace dizo {

using namespace vcl;

namespace {

// Creates the controls of the dialog's pages and of the panel with the saved schemes, places them
// and ties them to the form's handlers. DefineConditionRow builds the row of condition controls
// that the advanced page and the body page share, and hands it back in a TAdvancedRow from which
// each page copies the pointers into the form's members. Positions and styles differ between
// edition 5.0 and the others. PageControl1 must exist before a page is defined, and the member
// pointers are usable only after the matching Define method has run.
TTabSheet* NewPage(TComponent* owner, TPageControl* pages, const char* name, const char* caption) {
  // The owner frees the page, so callers keep a plain pointer and never delete it.
  auto* page = new TTabSheet(owner);
  page->SetName(name);
  page->SetPageControl(pages);
  page->SetCaption(caption);
  return page;
}

// A picture of a saved scheme: a sheet with lines, size pixels square.
std::unique_ptr<TBitmap> SchemePicture(int size) {
  auto picture = std::make_unique<TBitmap>();
  picture->SetSize(size, size);
  TCanvas* c = picture->Canvas();
  // The background is the colour DefineSchemePanel passes to AddMasked, which makes it
  // transparent; the two must stay the same.
  c->Brush()->SetColor(clFuchsia);
  c->FillRect(Rect(0, 0, size, size));
  c->Brush()->SetColor(clWhite);
  c->Pen()->SetColor(TColor(0x805020));
  // For size 32 the margin is 4, the sheet runs from (5, 4) to (27, 28), and the lines are drawn
  // at 10, 15, 20 and 25.
  const int m = size / 8;
  c->Rectangle(m + 1, m, size - m - 1, size - m);
  // The minimum step of 2 keeps the loop moving: below size 6 the division gives 0 and y would
  // never grow.
  for (int y = m + size / 5; y < size - m - 2; y += std::max(2, size / 6)) {
    c->MoveTo(m + 3, y);
    c->LineTo(size - m - 3, y);
  }
  return picture;
}

}  // namespace

// One row of the advanced pages: field, operator, value editor, AND/OR,
// the add and clear buttons and the memo.
struct TAdvancedRow {
  // The struct only carries pointers from DefineConditionRow to the page that asked for them; the
  // controls themselves belong to the form.
  TComboBox *field, *op;
  TwwDBComboBox* value;
  TDBCheckBox* check;
  TRadioGroup* logic;
  TBitBtn *assign, *clear;
  TMemo* memo;
};

// Places one set of condition controls on a page. The suffix is added to each control's name,
// because both sets have the same owner and component names must be unique within it. Handlers
// that differ between the pages are left for the caller to set.
static TAdvancedRow DefineConditionRow(TQBEForm* form, TTabSheet* page, const char* suffix, int memoHeight) {
  auto name = [suffix](const char* base) { return AnsiString(base) + suffix; };
  // The braces set each pointer to null until its control is created.
  TAdvancedRow r{};
#if EDITION == 50
  // The narrow dialog: field, operator and value on one line, the AND/OR
  // choice and the buttons below; the field list is a plain drop-down and
  // the operators are SQL's own.
  r.field = PlaceControl<TComboBox>(form, page, name("cboField"), 8, 12, 150, 21);
  r.field->Style = csDropDownList;
  r.op = PlaceControl<TComboBox>(form, page, name("CbOperator"), 164, 12, 56, 21);
  r.op->Style = csDropDownList;
  for (const AnsiString& o : SplitLines(C_SqlOperators)) r.op->Items()->Add(o);
  r.op->SetItemIndex(0);
  // The line fills the memo's width: the value editor ends at 226 + 162 = 388, the same as the
  // memo at 8 + 380.
  const int valueLeft = 226, valueWidth = 162, logicLeft = 8, logicTop = 38, buttonTop = 48, buttonLeft = 124;
  const int memoTop = 82, memoWidth = 380;
#else
  r.field = PlaceControl<TComboBox>(form, page, name("cboField"), 8, 12, 190, 21);
  // Owner drawing lets FieldComboDrawItem paint the entries, which hold a label, a TAB and an
  // expression.
  r.field->Style = csOwnerDrawFixed;
  r.op = PlaceControl<TComboBox>(form, page, name("CbOperator"), 204, 12, 112, 21);
  r.op->Style = csDropDownList;
  for (const char* o :
       {"等于", "大于或等于", "小于或等于", "大于", "小于", "不等于", "起始于", "终止于", "包含"})
    r.op->Items()->Add(o);
  r.op->SetItemIndex(0);
  // The AND/OR box stands at the end of the line here and ends at 466 + 110 = 576, level with the
  // memo at 8 + 568.
  const int valueLeft = 322, valueWidth = 138, logicLeft = 466, logicTop = 0, buttonTop = 44, buttonLeft = 8;
  const int memoTop = 76, memoWidth = 568;
#endif
  r.value = PlaceControl<TwwDBComboBox>(form, page, name("cboValue"), valueLeft, 12, valueWidth, 21);
  r.value->OnExit = TNotifyEvent(form, &TQBEForm::DateFieldDBComboDlgExit);
  // The check box shares the place of the value editor, so only one of the two may be visible at a
  // time; the editor is the one shown at the start.
  r.check = PlaceControl<TDBCheckBox>(form, page, name("ckbValue"), valueLeft, 14, valueWidth, 17);
  r.check->SetCaption("");
  r.check->SetVisible(false);
  r.logic = PlaceControl<TRadioGroup>(form, page, name("rgLogic"), logicLeft, logicTop, 110, 40);
  r.logic->SetCaption("条件关系");
  r.logic->Columns = 2;
  r.logic->Items()->Add("AND");
  r.logic->Items()->Add("OR");
  r.logic->SetItemIndex(0);
  // The choice starts on AND and locked; it has to be enabled before the user can pick OR.
  r.logic->SetEnabled(false);
  r.assign = PlaceControl<TBitBtn>(form, page, name("BbAssign"), buttonLeft, buttonTop, 86, 25);
  r.assign->SetCaption("添加(&A)");
  // The offset of 92 is the first button's width of 86 and a gap of 6.
  r.clear = PlaceControl<TBitBtn>(form, page, name("BBClear"), buttonLeft + 92, buttonTop, 86, 25);
  r.clear->SetCaption("清除(&L)");
  r.memo = PlaceControl<TMemo>(form, page, name("Memo"), 8, memoTop, memoWidth, memoHeight);
  r.memo->ScrollBars = ssVertical;
  return r;
}

// Builds the first page with the condition grid and connects its events. The grid starts with the
// header and one condition row; the fields and their pick list come later from FillFieldInfo.
void TQBEForm::DefineGridPage() {
  TabSheet1 = NewPage(this, PageControl1, "TabSheet1", "一般选项");
  sg1 = PlaceControl<TStringAlignGrid>(this, TabSheet1, "sg1", 0, 0, 580, 360);
  // The vcl prefix keeps this apart from dizo's own alignment names, such as the alRight used for
  // number cells.
  sg1->SetAlign(vcl::alClient);
  // The four columns are the field, operator, value and AND/OR columns that the grid code
  // addresses as 0 to 3.
  sg1->SetColCount(4);
  sg1->SetFixedCols(0);
  // The row count is set before the fixed rows, as a grid must have more rows than fixed ones.
  sg1->SetRowCount(2);
  sg1->SetFixedRows(1);
  sg1->SetDefaultRowHeight(21);
  const int widths[4] = {131, 88, 187, 32};
  for (int c = 0; c < 4; ++c) sg1->SetColWidths(c, widths[c]);
  // The options are copied, extended and written back, which keeps the grid's other options;
  // changing the copy alone would have no effect.
  TGridOptions options = sg1->Options();
  options.Include(goEditing);
  options.Include(goColSizing);
  options.Include(goTabs);
  // With the editor always shown, a cell takes typing as soon as it is selected; this works only
  // together with goEditing.
  options.Include(goAlwaysShowEditor);
  sg1->SetOptions(options);
  sg1->OnSelectCell = TSelectCellEvent(this, &TQBEForm::sg1SelectCell);
  sg1->OnKeyDown = TKeyEvent(this, &TQBEForm::sg1KeyDown);
  sg1->OnKeyPress = TKeyPressEvent(this, &TQBEForm::sg1KeyPress);
  sg1->OnMouseWheel = TMouseWheelEvent(this, &TQBEForm::sg1MouseWheel);
  sg1->OnCalcCellColors = TCalcCellColorsEvent(this, &TQBEForm::sg1CalcCellColors);
  sg1->OnValidateEdit = TCellEventBool(this, &TQBEForm::sg1ValidateEdit);
  sg1->OnComboBoxClick = TNotifyEvent(this, &TQBEForm::sg1ComboBoxClick);
  sg1->OnMouseDown = TMouseEvent(this, &TQBEForm::sg1MouseDown);
  // These two belong together: the first remembers the field label, and the second compares with
  // it to see whether another field was chosen.
  sg1->OnBeforeEdit = TCellEvent(this, &TQBEForm::sg1BeforeEdit);
  sg1->OnAfterEdit = TCellEvent(this, &TQBEForm::sg1AfterEdit);
}

// Builds the page for free conditions and sorting: the shared condition row on top, then the list
// of sort candidates, the two move buttons and the list of chosen sort fields.
void TQBEForm::DefineAdvancedPage() {
  TabSheet2 = NewPage(this, PageControl1, "TabSheet2", "高级设置");
#if EDITION == 50
  TAdvancedRow r = DefineConditionRow(this, TabSheet2, "", 96);
  // Check box, sort label, lists and buttons of the narrow dialog.
  const int check[4] = {8, 184, 200, 17}, label[2] = {8, 206}, lists[3] = {224, 160, 132};
  // The right list ends at 228 + 160 = 388, level with the memo above it.
  const int listRight = 228, buttonLeft = 176;
#else
  TAdvancedRow r = DefineConditionRow(this, TabSheet2, "", 110);
  // The numbers are left, top, width and height for the check box, left and top for the label, and
  // top, width and height for both lists. The left list ends at 8 + 256 = 264, the buttons run
  // from 276 to 308, and the right list from 320 to 576.
  const int check[4] = {200, 48, 200, 17}, label[2] = {8, 194}, lists[3] = {212, 256, 144};
  const int listRight = 320, buttonLeft = 276;
#endif
  cboField = r.field;
  CbOperator = r.op;
  cboValue = r.value;
  ckbValue = r.check;
  rgLogic = r.logic;
  BbAssign = r.assign;
  BBClear = r.clear;
  Memo1 = r.memo;
  // With the empty suffix the memo was named "Memo", so it gets its number here; on the body page
  // the suffix already gives "Memo2".
  Memo1->SetName("Memo1");
  chkBody = PlaceControl<TCheckBox>(this, TabSheet2, "chkBody", check[0], check[1], check[2], check[3]);
  chkBody->SetCaption("含单身筛选条件");
  // Hidden at the start, so it has to be shown before the user can include body conditions.
  chkBody->SetVisible(false);
  chkBody->OnClick = TNotifyEvent(this, &TQBEForm::chkBodyClick);
  Label1 = PlaceControl<TLabel>(this, TabSheet2, "Label1", label[0], label[1], 200, 16);
  Label1->SetCaption("设置排序字段");
  ListBox1 = PlaceControl<TListBox>(this, TabSheet2, "ListBox1", 8, lists[0], lists[1], lists[2]);
  // Several candidates can be marked before AddSortFields runs.
  ListBox1->MultiSelect = true;
  ListBox2 = PlaceControl<TCheckListBox>(this, TabSheet2, "ListBox2", listRight, lists[0], lists[1], lists[2]);
  // A drag starts by itself when the user pulls an item. Both drag handlers below are needed,
  // since a drop arrives only where the drag-over handler accepts it.
  ListBox2->DragMode = dmAutomatic;
  sbAddSort = PlaceControl<TSpeedButton>(this, TabSheet2, "sbAddSort", buttonLeft, lists[0] + 32, 32, 26);
  sbAddSort->SetCaption(">");
  sbDelSort = PlaceControl<TSpeedButton>(this, TabSheet2, "sbDelSort", buttonLeft, lists[0] + 78, 32, 26);
  sbDelSort->SetCaption("<");
  // Button and double click share one handler, here and for removal, so Sender may be either the
  // button or the list.
  sbAddSort->OnClick = TNotifyEvent(this, &TQBEForm::AddSortFields);
  ListBox1->OnDblClick = TNotifyEvent(this, &TQBEForm::AddSortFields);
  sbDelSort->OnClick = TNotifyEvent(this, &TQBEForm::DeleteSortField);
  ListBox2->OnDblClick = TNotifyEvent(this, &TQBEForm::DeleteSortField);
  ListBox2->OnDragOver = TDragOverEvent(this, &TQBEForm::ListBox2DragOver);
  ListBox2->OnDragDrop = TDragDropEvent(this, &TQBEForm::ListBox2DragDrop);
#if EDITION != 50
  // The casts give both lists one common type, without which the braced list could not be deduced.
  for (TCustomListBox* list :
       {static_cast<TCustomListBox*>(ListBox1), static_cast<TCustomListBox*>(ListBox2)})
    list->OnMouseMove = TMouseMoveEvent(this, &TQBEForm::ListMouseMove);
  TabSheet2->OnMouseMove = TMouseMoveEvent(this, &TQBEForm::PageMouseMove);
#endif
  cboField->OnChange = TNotifyEvent(this, &TQBEForm::cboFieldChange);
  BbAssign->OnClick = TNotifyEvent(this, &TQBEForm::BbAssignClick);
  BBClear->OnClick = TNotifyEvent(this, &TQBEForm::BBClearClick);
  // This is set for all editions but has an effect only with an owner-drawn combo; the plain
  // drop-down list of edition 5.0 does not raise it.
  cboField->OnDrawItem = TDrawItemEvent(this, &TQBEForm::FieldComboDrawItem);
}

// Uses the same condition row as the advanced page, with "2" added to the names and its own
// handlers. The memo can be 280 high because there are no sort lists below it.
void TQBEForm::DefineBodyPage() {
  TabSheet3 = NewPage(this, PageControl1, "TabSheet3", "单身设置");
  TAdvancedRow r = DefineConditionRow(this, TabSheet3, "2", 280);
  cboField2 = r.field;
  CbOperator2 = r.op;
  cboValue2 = r.value;
  ckbValue2 = r.check;
  rgLogic2 = r.logic;
  BbAssign2 = r.assign;
  BBClear2 = r.clear;
  Memo2 = r.memo;
  cboField2->OnChange = TNotifyEvent(this, &TQBEForm::cboField2Change);
  BbAssign2->OnClick = TNotifyEvent(this, &TQBEForm::BbAssign2Click);
  BBClear2->OnClick = TNotifyEvent(this, &TQBEForm::BBClear2Click);
  cboField2->OnDrawItem = TDrawItemEvent(this, &TQBEForm::FieldComboDrawItem);
}

// Builds the panel at the left edge: a strip with caption and tool bar on top, and the list of
// saved schemes filling the rest.
void TQBEForm::DefineSchemePanel() {
  pnlCondition = PlaceControl<TPanel>(this, this, "pnlCondition", 0, 33, 200, 397);
  pnlCondition->SetAlign(vcl::alLeft);
  pnlCondition->SetCaption("");
  // The caption and the tool bar above the list.
  auto* top = PlaceControl<TPanel>(this, pnlCondition, "pnlConditionTop", 1, 1, 198, 46);
  top->SetAlign(vcl::alTop);
  top->SetCaption("");
  top->BevelOuter = bvNone;
  lblCondition = PlaceControl<TLabel>(this, top, "lblCondition", 2, 4, 190, 16);
  lblCondition->SetCaption(" 查询方案");
  tbCondition = PlaceControl<TToolBar>(this, top, "tbCondition", 0, 22, 198, 24);
  // A tool bar aligns itself to the top of its parent by default; alignment has to be off before
  // the bounds are set, or it would cover the caption.
  tbCondition->SetAlign(vcl::alNone);
  tbCondition->SetBounds(0, 22, 198, 24);
  tbCondition->ShowCaptions = true;
  tbCondition->SetButtonWidth(48);
  // Each entry holds the address of a form member, so the loop below can create the button and
  // store it in one step. The order of the entries is the order on the bar.
  struct {
    TToolButton** button;
    const char *name, *caption;
    TNotifyEvent click;
  } buttons[] = {{&btnInsert, "btnInsert", "保存(&N)", TNotifyEvent(this, &TQBEForm::btnInsertClick)},
                 {&btnOpen, "btnOpen", "开启(&O)", TNotifyEvent(this, &TQBEForm::btnOpenClick)},
                 {&btnDelete, "btnDelete", "删除(&D)", TNotifyEvent(this, &TQBEForm::btnDeleteClick)},
                 {&ToolButton1, "ToolButton1", "检视", TNotifyEvent(this, &TQBEForm::ToolButton1Click)}};
  int left = 0;
  for (auto& b : buttons) {
    *b.button = PlaceControl<TToolButton>(this, tbCondition, b.name, left, 0, 48, 22);
    (*b.button)->SetCaption(b.caption);
    (*b.button)->OnClick = b.click;
    // The buttons start at 0, 48, 96 and 144 and end at 192, within the bar's width of 198.
    left += 48;
  }
  pmViewStyle = new TPopupMenu(this);
  pmViewStyle->SetName("pmViewStyle");
  struct {
    TMenuItem** item;
    const char *name, *caption;
  } styles[] = {{&miLargeIcon, "miLargeIcon", "大型图标(&G)"},
                {&miSmallIcon, "miSmallIcon", "小型图标(&M)"},
                {&miList, "miList", "清单(&L)"},
                {&miReport, "miReport", "详细信息(&D)"}};
  // The tags run from 0 to 3 in the order of the table and tell the items apart in their shared
  // click handler; moving an entry changes its tag.
  int tag = 0;
  for (auto& s : styles) {
    *s.item = new TMenuItem(this);
    (*s.item)->SetName(s.name);
    (*s.item)->SetCaption(s.caption);
    (*s.item)->RadioItem = true;
    (*s.item)->GroupIndex = 1;
    (*s.item)->Tag = tag++;
    (*s.item)->OnClick = TNotifyEvent(this, &TQBEForm::ViewStyleClick);
    pmViewStyle->Items()->Add(*s.item);
  }
  // This has to agree with the vsIcon style given to the list below. The items share one radio
  // group, so checking another clears this one.
  miLargeIcon->SetChecked(true);
  // The arrow of this button opens the menu, while a click on the button itself runs
  // ToolButton1Click.
  ToolButton1->Style = tbsDropDown;
  ToolButton1->DropdownMenu = pmViewStyle;

  ilLarge = new TImageList(this);
  ilLarge->SetName("ilLarge");
  // The size has to be set before the loop below, which draws each picture as wide as its image
  // list.
  ilLarge->Width = ilLarge->Height = 32;
  ilSmall = new TImageList(this);
  ilSmall->SetName("ilSmall");
  for (TImageList* images : {ilLarge, ilSmall}) {
    auto picture = SchemePicture(images->Width);
    // The image list keeps its own copy, so the bitmap can be freed at the end of each pass.
    images->AddMasked(picture.get(), clFuchsia);
  }
  lstCondition = PlaceControl<TListView>(this, pnlCondition, "lstCondition", 1, 47, 198, 349);
  lstCondition->SetAlign(vcl::alClient);
  lstCondition->SetLargeImages(ilLarge);
  lstCondition->SetSmallImages(ilSmall);
  lstCondition->SetViewStyle(vsIcon);
  // The list sorts itself by caption, so an item's position says nothing about when it was added
  // and can change after a rename.
  lstCondition->SetSortType(stText);
  // A double click on a scheme does the same as the open button.
  lstCondition->OnDblClick = TNotifyEvent(this, &TQBEForm::btnOpenClick);
  // Renaming in place takes two steps: the first handler can refuse the edit, and the second
  // receives the new text.
  lstCondition->OnEditing = TLVEditingEvent(this, &TQBEForm::lstConditionEditing);
  lstCondition->OnEdited = TLVEditedEvent(this, &TQBEForm::lstConditionEdited);
}

}  // namespace dizo
