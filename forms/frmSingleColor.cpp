// The single-table window's colour conditions: the program's colour rules
// on the head's controls and rows, the menu of the head grid's conditions
// and the colour-filter dialog, both of which filter the browse list.
#include "datamodules/dmSingle.h"
#include "forms/ColorFilterDialog.h"
#include "forms/frmSingle.h"
#include "kernel/ColorComponents.h"
#include "kernel/knlLog.h"
#include "kernel/knlStrings.h"
#include "platform/rtl/SysUtils.h"

namespace dizo {

using namespace vcl;

namespace {

// The daily log of colour rules that cannot be read.
inline constexpr const char* ColorRulesLogName = "Class SingleColor";
// Followed by the condition's index in the item names: mnuColor0, mnuColor1 and so on.
inline constexpr const char* ColorMenuItemPrefix = "mnuColor";

// Colour is changed only on success, so a caller can keep a default in it. The text is a decimal
// TColor whose low byte is red: "255" is pure red.
bool ColourOf(const AnsiString& Text, TColor& Colour) {
  Integer value = 0;
  if (Trim(Text).empty() || !TryStrToInt(Trim(Text), value)) return false;
  Colour = TColor(value);
  return true;
}

// The values of the head's key fields as the colour dataset holds them.
Variant HeadKeyValues(TdmBase* Dm) {
  // The values follow the order of MainKeyFields, and a missing field holds its place with a null,
  // because they are matched by position with the same list of names.
  std::vector<Variant> values;
  for (const AnsiString& name : FieldNames(Dm->MainKeyFields)) {
    TField* field = Dm->cdsMain->FindField(name);
    values.push_back(field != nullptr ? field->Value() : Null());
  }
  // A single key is passed as a plain value and several as an array, the two forms Locate takes.
  return values.size() == 1 ? values[0] : VarArrayOf(values);
}

}  // namespace

// ---------------------------------------------------------------------------
// The rules

void TfrmSingle::CreateColorComponents(const AnsiString& Document) {
  // The old object is deleted and the pointer cleared before parsing, so a document that cannot be
  // read leaves null, which the other methods take as no colours. The window owns the new object
  // through this raw pointer and frees it here at the next call.
  delete ColorComponents;
  ColorComponents = nullptr;
  try {
    ColorComponents = TColorComponents::CreateFromXml(this, "head", Document).release();
  } catch (const Exception& e) {
    WriteAlertLog(ColorRulesLogName, e.Message);
  }
}

// Null means there are no rules at all or none for the head grid; callers must test for it. The
// conditions come from ColorComponents, which CreateColorComponents replaces.
TColorConditions* TfrmSingle::HeadColorConditions() const {
  if (ColorComponents == nullptr) return nullptr;
  TColorComponent* rule = ColorComponents->FindRule("gdHead", "");
  return rule != nullptr ? rule->Conditions() : nullptr;
}

void TfrmSingle::LoadColorRules() {
  // Rules already loaded are not read again. After a failed read or an empty document
  // ColorComponents is still null, so the next call tries once more.
  if (ColorComponents != nullptr || Broker == nullptr) return;
  AnsiString document;
  try {
    Variant rows;
    Broker->CallCounter(
        "SimpleSql",
        VarArrayOf({"SELECT NH003 FROM $$ADMNH WHERE NH001 = " + QuotedStr(UpperCase(Broker->ProgramID)),
                    "NH003", Broker->DataBase, "N"}),
        rows);
    // Only the first cell of the first row is used, and the row may be an array or a plain value.
    // No rows leave the document empty, and the method ends below.
    if (VarIsArray(rows) && rows.ElementCount() > 0) {
      const Variant row = rows.GetElement({rows.LowBound(1)});
      document = VarIsArray(row) && row.ElementCount() > 0 ? VarToStr(row.GetElement({row.LowBound(1)}))
                                                           : VarToStr(row);
    }
  } catch (const Exception& e) {
    WriteAlertLog(ColorRulesLogName, e.Message);
    return;
  }
  if (Trim(document).empty()) return;
  // The order matters: the menu and the dialog are both built from the conditions this call
  // creates. If it fails, the menu is emptied and no dialog is made.
  CreateColorComponents(document);
  BuildColorMenu();
  if (TColorConditions* conditions = HeadColorConditions();
      conditions != nullptr && ColorFilterDialog == nullptr)
    ColorFilterDialog = CreateColorFilterDialog(this, conditions);
}

void TfrmSingle::BuildColorMenu() {
  // Cleared before the test, so a window without conditions has an empty menu. The old items must
  // also go before their names are used again, as names are unique within an owner.
  pmColorCondition->Items()->Clear();
  TColorConditions* conditions = HeadColorConditions();
  if (conditions == nullptr) return;
  // Without owner drawing the menu would not call the draw and measure handlers set below.
  pmColorCondition->OwnerDraw = true;
  for (int i = 0; i < conditions->Count(); ++i) {
    auto* item = new TMenuItem(this);
    item->SetName(ColorMenuItemPrefix + IntToStr(i));
    item->SetCaption(ConvertInterfaceText(conditions->GetItem(i)->Msg));
    // The tag is the condition's index; drawing and clicking find the condition through it.
    item->Tag = i;
    item->OnClick = TNotifyEvent(this, &TfrmSingle::ColorMenuClick);
    item->OnDrawItem = TMenuDrawItemEvent(this, &TfrmSingle::ColorMenuDrawItem);
    item->OnMeasureItem = TMenuMeasureItemEvent(this, &TfrmSingle::ColorMenuMeasureItem);
    pmColorCondition->Items()->Add(item);
  }
}

// Needs both the switch, which the filter dialog can turn off, and rules that were loaded.
bool TfrmSingle::ManagesRowColors() const { return IsColorManage && ColorComponents != nullptr; }

void TfrmSingle::ReopenColorData(bool ByCurrentKeys) {
  // The colour data follows the head; the head's own condition stays.
  const AnsiString condition = LastCondition;
  if (ByCurrentKeys)
    OpenColorDataByKeys();
  else
    OpenColorData(LastCondition, LastOrder);
  LastCondition = condition;
}

// Puts the controls' colours back but does not redraw the grid, and an error reaches the caller;
// ClearColorMarks differs in both.
void TfrmSingle::ResetRowColors() {
  if (ColorComponents != nullptr) ColorComponents->RestoreControls();
}

void TfrmSingle::ApplyRowColors(TDataSet* ColorDataSet) {
  if (ManagesRowColors()) ColorComponents->ApplyControlColors(ColorDataSet);
}

void TfrmSingle::ClearColorMarks() {
  if (ColorComponents == nullptr) return;
  try {
    ColorComponents->RestoreControls();
  } catch (const Exception&) {
    // The controls keep whatever colour they have.
  }
  // Redrawn even if restoring the controls failed, so that the rows are painted afresh.
  gdHead->Invalidate();
}

// ---------------------------------------------------------------------------
// The colour menu

void TfrmSingle::ColorMenuMeasureItem(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height) {
  auto* item = As<TMenuItem>(Sender);
  if (item == nullptr) return;
  // The 24 pixels leave 12 on each side, matching the left offset in ColorMenuDrawItem: a caption
  // 80 wide asks for 104. A larger size proposed by the menu is kept.
  Width = std::max(Width, ACanvas->TextWidth(item->Caption()) + 24);
  Height = std::max(Height, ACanvas->TextHeight(item->Caption()) + 6);
}

void TfrmSingle::ColorMenuDrawItem(TObject* Sender, TCanvas* ACanvas, TRect ARect, bool Selected) {
  auto* item = As<TMenuItem>(Sender);
  TColorConditions* conditions = HeadColorConditions();
  // The tag was set when the menu was built, so it is checked against the conditions as they are
  // now.
  if (item == nullptr || conditions == nullptr || item->Tag < 0 || item->Tag >= conditions->Count()) return;
  const TColorCondition* condition = conditions->GetItem(int(item->Tag));
  TColor back = clMenu, fore = clMenuText;
  if (!ColourOf(condition->BkColor, back)) back = clMenu;
  // Selection overrides the condition's background but not its text colour; the highlight text
  // colour is used only when the condition names none.
  if (Selected) back = clHighlight;
  if (!ColourOf(condition->ColorX, fore)) fore = Selected ? clHighlightText : clMenuText;
  ACanvas->Brush()->SetColor(back);
  ACanvas->Font()->SetColor(fore);
  ACanvas->FillRect(ARect);
  // Centres the caption: in an item from 40 to 60 a text 14 high starts at 43.
  const int top = ARect.Top + (ARect.Bottom - ARect.Top - ACanvas->TextHeight(item->Caption())) / 2;
  ACanvas->TextOut(ARect.Left + 12, top, item->Caption());
}

void TfrmSingle::ColorMenuClick(TObject* Sender) {
  auto* item = As<TMenuItem>(Sender);
  TColorConditions* conditions = HeadColorConditions();
  if (item == nullptr || conditions == nullptr) return;
  // The clicked condition becomes the only one selected, dropping earlier choices, whereas
  // ColorFilterCondition can combine several.
  for (int i = 0; i < conditions->Count(); ++i) conditions->GetItem(i)->Selected = i == item->Tag ? 1 : 0;
  ApplyColorFilter();
}

// ---------------------------------------------------------------------------
// The filter

AnsiString TfrmSingle::ColorFilterCondition() {
  // Selected conditions are joined by "or" and narrowed by the list's own condition. With A=1 and
  // A=2 selected and B=3 as LastCondition the result is (B=3) and ((A=1) or (A=2)).
  AnsiString condition;
  if (TColorConditions* conditions = HeadColorConditions())
    for (int i = 0; i < conditions->Count(); ++i) {
      const TColorCondition* c = conditions->GetItem(i);
      if (c->Selected == 0) continue;
      condition += (condition.empty() ? "(" : " or (") + c->Value + ")";
    }
  const AnsiString last = Trim(LastCondition);
  // With nothing selected the list's own condition is used alone, which shows the unfiltered list.
  // If its text already occurs in the selected conditions it is not added a second time.
  if (condition.empty())
    condition = LastCondition;
  else if (!last.empty() && condition.find(last) == AnsiString::npos)
    condition = "(" + LastCondition + ") and (" + condition + ")";
  // The mark $$ before a table name becomes the database prefix: with database DB, $$T1 turns into
  // DB..T1. This covers the list's own condition too.
  return StringReplace(condition, "$$", Broker->DataBase + "..", {rfReplaceAll, rfIgnoreCase});
}

void TfrmSingle::ApplyColorFilter() {
  auto* dm = As<TdmBase>(DataModule);
  if (dm == nullptr) return;
  try {
    // Built before anything is opened, because it reads LastCondition.
    const AnsiString condition = ColorFilterCondition();
    const AnsiString lastCondition = LastCondition, lastOrder = LastOrder;
    THourglass hourglass;
    try {
      // The query dialog's row limit is passed on before the list is opened, for SQL type 0 alone.
      if (SqlType == 0 && QueryDialog != nullptr)
        OleObject(dm->AppServer).Invoke("SetTopRow", {Integer(QueryDialog->GetTopRows())});
      OpenWithCondition(dm->cdsMain, condition, lastOrder);
      // Opening may replace LastCondition with the filtered one. Putting it back makes the next
      // filter start from the unfiltered list, so choosing condition 1 and then 2 shows the rows
      // of 2, not those meeting both.
      LastCondition = lastCondition;
    } catch (const Exception&) {
      // The list the filter started from comes back.
      LastCondition = lastCondition;
      Broker->MsgBox("E", "000032", {ConvertInterfaceText("颜色筛选出错！！")});
      // If this second opening fails too, the error goes to the outer handler, which shows it.
      OpenWithCondition(dm->cdsMain, lastCondition, lastOrder);
      LastCondition = lastCondition;
    }
    SetEditState(0);
  } catch (const Exception& e) {
    ShowErrorDialog(ConvertToUI(e.Message));
    Broker->MsgBox("W", "000001", {}, false);
  }
  // Reached after a reported error as well, since the outer handler does not pass it on.
  ShowBrowsePage();
}

void TfrmSingle::ColorButtonClick(TObject*) {
  TColorConditions* conditions = HeadColorConditions();
  if (ColorFilterDialog == nullptr || conditions == nullptr) return;
  if (!ColorFilterDialog->Execute(IsColorManage, conditions)) return;
  // Switching colours off clears the marks, hides the button and then arranges the tool bar, in
  // that order so the arrangement sees the button hidden. The chosen filter is still applied
  // afterwards.
  if (!ColorFilterDialog->GetColorManage()) {
    ClearColorMarks();
    ColorButton->SetVisible(false);
    IsColorManage = false;
    ArrangeToolButtons(ToolBar1);
  }
  ApplyColorFilter();
}

// ---------------------------------------------------------------------------
// The head grid

#if EDITION != 50
void TfrmSingle::gdHeadCalcCellColors(TObject* Sender, TField* Field, TGridDrawState State, bool Highlight,
                                      TFont* Font, TBrush* Brush) {
  Font->SetColor(clBlack);
  // Links are marked before the tests below, so a cell that returns early is still marked; colours
  // from the rules come later and may replace the link colour.
  MarkLinkCell(Field, Font);
  auto* dm = As<TdmBase>(DataModule);
  if (dm == nullptr || Field == nullptr || EditState() != 0) return;
  // The rules need the colour dataset open, since each cell's colour is looked up there by the
  // head's key values.
  if (ColorComponents == nullptr || !IsColorManage || !dm->cdsMainColor->Active()) return;
  try {
    ColorComponents->ApplyGridColors(gdHead, Field, Brush, Font, dm->cdsMainColor, HeadKeyValues(dm),
                                     dm->MainKeyFields);
  } catch (const Exception&) {
    // A cell whose colour cannot be found is drawn plain.
  }
}
#endif

AnsiString TfrmSingle::HeadColorHint() {
  auto* dm = As<TdmBase>(DataModule);
  if (dm == nullptr || !IsColorManage) return "";
  TDataSet* colours = dm->cdsMainColor;
  if (colours == nullptr || !colours->Active() || colours->FindField("gdHead") == nullptr) return "";
  // Locate expects field names parted by semicolons, while MainKeyFields uses commas: K1,K2
  // becomes K1;K2.
  const AnsiString keys = StringReplace(dm->MainKeyFields, ",", ";", {rfReplaceAll});
  // A successful search moves the colour dataset to the head's record, which the next lines read.
  if (!colours->Locate(keys, HeadKeyValues(dm), {})) return "";
  const AnsiString style = colours->FieldByName("gdHead")->AsString();
  const auto msg = style.find("msg");
  if (msg == AnsiString::npos) return "";
  const auto equals = style.find('=', msg);
  if (equals == AnsiString::npos) return "";
  // In "color=255;msg=Late;x=1" msg is at 10, the equals sign at 13 and the next semicolon at 18,
  // so 18 - 13 - 1 = 4 characters give "Late". Without a closing semicolon the message runs to the
  // end.
  const auto end = style.find(';', equals);
  return ConvertInterfaceText(
      style.substr(equals + 1, end == AnsiString::npos ? AnsiString::npos : end - equals - 1));
}

}  // namespace dizo
