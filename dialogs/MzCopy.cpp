/*
 * Leads the user through copying a document, first asking for its keys and then for the new
 * document's keys. ShowCopyDialog creates the form, lets SetupFields show one row per key field,
 * runs it modally and frees it. On the source page BBOKClick gathers the keys, has the owner
 * window load the document through CopyFromSource into Result1 to Result3, and only then turns to
 * the destination page. There OK closes the dialog, after FormCloseQuery has checked the keys and
 * written the bound edits to their fields.
 */
#include "dialogs/MzCopy.h"

#include "controls/F2Button.h"
#include "forms/frmDouble.h"
#include "kernel/knlStrings.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Keys.h"
#include "platform/vcl/StdCtrls.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TfrmCopy)
VCL_FORM_DEFINITION(TfrmCopy, Define)
VCL_PUBLISHED(TfrmCopy) {
  Method("BBOKClick", &TfrmCopy::BBOKClick);
  Method("FormCloseQuery", &TfrmCopy::FormCloseQuery);
  Method("FormKeyDown", &TfrmCopy::FormKeyDown);
}

namespace {

constexpr const char* kSection = "TfrmCopy";
constexpr const char* kMissingFieldText = "Error happend in MzCopy";
// The rows' geometry inside a group.
constexpr int kRowTop = 22, kRowPitch = 28, kLabelLeft = 12, kEditLeft = 112, kEditWidth = 170;
constexpr int kGroupWidth = 336;

// Owner and Parent have separate roles: the owner frees the control, while the parent decides
// where it appears.
template <class T>
T* MakeControl(TComponent* Owner, TWinControl* Parent, const AnsiString& Name) {
  auto* c = new T(Owner);
  c->SetName(Name);
  c->SetParent(Parent);
  return c;
}

}  // namespace

TfrmCopy::TfrmCopy(TComponent* AOwner) : TMzForm(AOwner) {}

void TfrmCopy::Define() {
  SetName("frmCopy");
  SetCaption("复制");
  SetBorderStyle(bsDialog);
  Position = poScreenCenter;
  // The form has to see keys before the focused control does, or FormKeyDown could not turn arrows
  // and Enter into moves between edits.
  KeyPreview = true;
  OnCloseQuery = TCloseQueryEvent(this, &TfrmCopy::FormCloseQuery);
  OnKeyDown = TKeyEvent(this, &TfrmCopy::FormKeyDown);

  pgCopy = MakeControl<TPageControl>(this, this, "pgCopy");
  tbsSource = new TTabSheet(this);
  tbsSource->SetName("tbsSource");
  tbsSource->SetPageControl(pgCopy);
  // With the tabs hidden the user cannot turn the page, which leaves the step to BBOKClick and its
  // loading of the source.
  tbsSource->SetTabVisible(false);
  tbsDest = new TTabSheet(this);
  tbsDest->SetName("tbsDest");
  tbsDest->SetPageControl(pgCopy);
  tbsDest->SetTabVisible(false);

  grpSource = MakeControl<TGroupBox>(this, tbsSource, "grpSource");
  grpSource->SetCaption("来源");
  grpDest = MakeControl<TGroupBox>(this, tbsDest, "grpDest");
  grpDest->SetCaption("目的");
  for (int i = 0; i < CopyKeyRows; ++i) {
    // Names count from 1 and the arrays from 0, so edSource[0] is "edSource1". The third row, i =
    // 2, starts at 22 + 2 * 28 = 78.
    const AnsiString n = IntToStr(i + 1);
    const int top = kRowTop + i * kRowPitch;
    lblSource[i] = MakeControl<TLabel>(this, grpSource, "lblSource" + n);
    lblSource[i]->SetCaption("lblSource" + n);
    lblSource[i]->SetBounds(kLabelLeft, top + 4, kEditLeft - kLabelLeft - 6, 16);
    edSource[i] = MakeControl<TEdit>(this, grpSource, "edSource" + n);
    edSource[i]->SetBounds(kEditLeft, top, kEditWidth, 21);
    lblSource[i]->FocusControl = edSource[i];
    lblDest[i] = MakeControl<TLabel>(this, grpDest, "lblDest" + n);
    lblDest[i]->SetCaption("lblDest" + n);
    lblDest[i]->SetBounds(kLabelLeft, top + 4, kEditLeft - kLabelLeft - 6, 16);
    edDest[i] = MakeControl<TDBEdit>(this, grpDest, "edDest" + n);
    edDest[i]->SetBounds(kEditLeft, top, kEditWidth, 21);
    lblDest[i]->FocusControl = edDest[i];
    btnDest[i] = MakeControl<TF2Button>(this, grpDest, "btnDest" + n);
    btnDest[i]->SetGlyphIndex(8);
    btnDest[i]->SetF2Control(edDest[i]);
    btnDest[i]->SetVisible(false);
    // Only the first row shows until the set-up.
    const bool first = i == 0;
    lblSource[i]->SetVisible(first);
    edSource[i]->SetVisible(first);
    lblDest[i]->SetVisible(first);
    edDest[i]->SetVisible(first);
  }

  BBPrior = MakeControl<TBitBtn>(this, this, "BBPrior");
  BBPrior->SetCaption("上一步(&P)");
  BBPrior->SetVisible(false);
  BBOK = MakeControl<TBitBtn>(this, this, "BBOK");
  // BBOK starts without a ModalResult, so pressing it on the source page does not close the
  // dialog; BBOKClick gives it mrOk later.
  BBOK->SetCaption("下一步(&N)");
  BBOK->Default = true;
  BBOK->OnClick = TNotifyEvent(this, &TfrmCopy::BBOKClick);
  BBCancel = MakeControl<TBitBtn>(this, this, "BBCancel");
  BBCancel->SetCaption("取消(&C)");
  BBCancel->ModalResult = mrCancel;
  BBCancel->Cancel = true;
  pgCopy->SetActivePage(tbsSource);
  FitRows(1);
}

void TfrmCopy::FitRows(int Rows) {
  // Zero rows are laid out like one. Three rows give a group height of 22 + 3 * 28 + 4 = 110.
  const int groupHeight = kRowTop + std::max(Rows, 1) * kRowPitch + 4;
  grpSource->SetBounds(4, 2, kGroupWidth, groupHeight);
  grpDest->SetBounds(4, 2, kGroupWidth, groupHeight);
  // The page control's own frame (and its empty tab row) around the pages.
  pgCopy->SetBounds(8, 4, kGroupWidth + 12, 100);
  // The trial height of 100 serves to measure the frame. If the client area is then 92 high, the
  // frame takes 8, and a group of 110 needs a page control of 8 + 110 + 6 = 124.
  const TRect inner = pgCopy->ClientRect();
  pgCopy->SetHeight(100 - (inner.Bottom - inner.Top) + groupHeight + 6);
  const int buttonsTop = pgCopy->Top() + pgCopy->Height() + 8;
  const int right = pgCopy->Left() + pgCopy->Width();
  // The buttons are 86 wide at a pitch of 92 and end flush with the page control: with right at
  // 356 they start at 86, 178 and 270.
  BBPrior->SetBounds(right - 3 * 92 + 6, buttonsTop, 86, 26);
  BBOK->SetBounds(right - 2 * 92 + 6, buttonsTop, 86, 26);
  BBCancel->SetBounds(right - 92 + 6, buttonsTop, 86, 26);
  SetClientWidth(right + 8);
  SetClientHeight(buttonsTop + 26 + 8);
  for (int i = 0; i < CopyKeyRows; ++i)
    btnDest[i]->SetBounds(kEditLeft + kEditWidth + 4, kRowTop + i * kRowPitch, 21, 21);
}

// The owner passed at creation is the window. Callers test the result, which is null when the
// owner is of another type.
TfrmDouble* TfrmCopy::Window() const { return As<TfrmDouble>(Owner()); }

void TfrmCopy::SetupFields(TDataSet* DataSet, TDataSource* DataSource, const AnsiString& KeyFields) {
  // The cap keeps the loop inside the control arrays, which have CopyKeyRows entries.
  const int keys = std::min(TokenCount(KeyFields, ","), CopyKeyRows);
  for (int i = 0; i < keys; ++i) {
    // GetToken counts tokens from 1, hence i + 1.
    const AnsiString name = Trim(GetToken(KeyFields, ",", i + 1));
    TField* field = DataSet != nullptr ? DataSet->FindField(name) : nullptr;
    if (field == nullptr) {
      MessageDlg(kMissingFieldText, mtError, TMsgDlgButtons{mbOK});
      break;
    }
    edDest[i]->SetDataSource(DataSource);
    edDest[i]->SetDataField(field->FieldName);
    lblSource[i]->SetCaption(field->DisplayLabel());
    lblDest[i]->SetCaption(field->DisplayLabel());
    // The value is shown in the interface's form; CollectSourceKeys reverts it before the window
    // receives it.
    edSource[i]->SetText(VarToStr(MzConverter->ConvertUIValue(Variant(field->AsString()))));
    for (TControl* c : {static_cast<TControl*>(lblSource[i]), static_cast<TControl*>(edSource[i]),
                        static_cast<TControl*>(lblDest[i]), static_cast<TControl*>(edDest[i])})
      c->SetVisible(true);
    // Every key but the last has a lookup button; a single key has one too.
    btnDest[i]->SetVisible(keys == 1 || i < keys - 1);
  }
  FitRows(keys);
}

void TfrmCopy::ReportBlank(int Row) {
  AnsiString suffix;
  GetLangString(kSection, "sNotBlank", suffix, true, " 不可空白 !");
  // The destination label serves the source page too, since SetupFields gives both labels the same
  // caption.
  MessageDlg(lblDest[Row]->Caption() + suffix, mtError, TMsgDlgButtons{mbOK});
}

bool TfrmCopy::CollectSourceKeys(Variant& Keys) {
  std::vector<Variant> keys;
  for (int i = 0; i < CopyKeyRows; ++i) {
    // Hidden rows are left out, so the array holds just the keys in use, in row order.
    if (!edSource[i]->Visible()) continue;
    if (edSource[i]->Text().empty()) {
      ReportBlank(i);
      if (edSource[i]->CanFocus()) edSource[i]->SetFocus();
      Keys = Unassigned();
      return false;
    }
    keys.push_back(Variant(VarToStr(MzConverter->RevertUIValue(Variant(edSource[i]->Text())))));
  }
  // The bounds are inclusive: three keys give 0 to 2.
  Keys = VarArrayCreate({0, int(keys.size()) - 1}, varVariant);
  for (size_t i = 0; i < keys.size(); ++i) Keys.PutElement({int(i)}, keys[i]);
  return true;
}

void TfrmCopy::BBOKClick(TObject*) {
  // On the destination page the button closes the dialog by its result.
  if (pgCopy->ActivePage() != tbsSource) return;
  Variant keys;
  if (!CollectSourceKeys(keys)) return;
  TfrmDouble* window = Window();
  // If the loading fails, the source page stays up with the typed keys, so that the user can
  // correct them.
  if (window == nullptr || !window->CopyFromSource(window, keys, Result1, Result2, Result3)) return;
  pgCopy->SetActivePage(tbsDest);
  // From here on the button itself closes the dialog, by way of FormCloseQuery.
  BBOK->ModalResult = mrOk;
  if (edDest[0]->CanFocus()) edDest[0]->SetFocus();
}

void TfrmCopy::FormCloseQuery(TObject*, bool& CanClose) {
  // Any other way of closing, such as Cancel, needs no complete keys and writes nothing.
  if (ModalResult() != mrOk) return;
  for (int i = 0; i < CopyKeyRows && !AllowBlank; ++i) {
    if (!edSource[i]->Visible() || !edDest[i]->Visible()) continue;
    if (edSource[i]->Text().empty() || edDest[i]->Text().empty()) {
      ReportBlank(i);
      if (edDest[i]->CanFocus()) edDest[i]->SetFocus();
      CanClose = false;
      return;
    }
  }
  // The keys typed last go into the new head before the edits are freed
  // (OK by Enter leaves the focus in its edit).
  for (int i = 0; i < CopyKeyRows; ++i) {
    if (!edDest[i]->Visible() || edDest[i]->Field() == nullptr) continue;
    try {
      // UpdateRecord moves the edit's text into its field. A field that refuses the value throws,
      // and the dialog then stays open on that edit.
      edDest[i]->DataLink()->UpdateRecord();
    } catch (const std::exception& e) {
      MessageDlg(e.what(), mtError, TMsgDlgButtons{mbOK});
      if (edDest[i]->CanFocus()) edDest[i]->SetFocus();
      CanClose = false;
      return;
    }
  }
}

void TfrmCopy::OpenWindowLookup(Word& Key, TWinControl* Control) {
  if (TfrmDouble* window = Window()) window->OpenF2Window(Key, Control);
}

void TfrmCopy::FormKeyDown(TObject*, Word& Key, TShiftState Shift) {
  // Combinations with Shift, Ctrl or Alt keep their usual effect in the edits.
  if (!Shift.Empty()) return;
  TWinControl* active = ActiveControl();
  switch (Key) {
    case VK_UP:
    case VK_DOWN:
      SelectNext(active, Key == VK_DOWN, true);
      // Clearing the key stops the focused control from acting on the arrow as well.
      Key = 0;
      break;
    case VK_RETURN:
      // Enter on a button presses it; in an edit it moves on.
      if (As<TCustomEdit>(active) != nullptr) {
        SelectNext(active, true, true);
        Key = 0;
      }
      break;
    case VK_F2:
      OpenWindowLookup(Key, active);
      break;
    default:
      break;
  }
}

void TfrmCopy::WMOpenF2(TMessage& Message) {
  // A posted message may outlive its control: only a live one of this
  // dialog is looked up.
  auto* control = reinterpret_cast<TWinControl*>(Message.LParam);
  // ControlExists has to come first: the pointer may be stale, and it may be used as a control
  // only once that test has passed.
  if (control == nullptr || !ControlExists(control) || !ContainsControl(control)) return;
  Word key = VK_F2;
  OpenWindowLookup(key, control);
}

bool ShowCopyDialog(TfrmDouble* Window, TDataSet* DataSet, TDataSource* DataSource,
                    const AnsiString& KeyFields, Variant& Result1, Variant& Result2, Variant& Result3,
                    bool AllowBlank) {
  if (Window == nullptr) return false;
  // Checked here because SetupFields would quietly cut the list down to eight keys.
  if (TokenCount(KeyFields, ",") > CopyKeyRows) {
    Window->MessageDlg(Window->GetLangMessage(kSection, "sTooManyKeys", "复制单据最多只支持八个键值栏位!!"),
                       mtError, TMsgDlgButtons{mbOK});
    return false;
  }
  if (Window->WindowState() == wsMinimized) Window->SetWindowState(wsNormal);
  auto* form = static_cast<TfrmCopy*>(CreateForm(TfrmCopy::StaticClass(), Window));
  bool ok = false;
  try {
    form->SetBorderStyle(bsDialog);
    form->AllowBlank = AllowBlank;
    // The converter must be in place before ConvertForm and SetupFields. SetupFields comes last so
    // that the field labels and the already converted values it writes do not go through
    // ConvertForm.
    form->MzConverter = Window->MzConverter;
    form->ConvertForm();
    form->SetupFields(DataSet, DataSource, KeyFields);
    if (form->ShowModal() == mrOk) {
      Result1 = form->Result1;
      Result2 = form->Result2;
      Result3 = form->Result3;
      ok = true;
    }
  } catch (...) {
    // The form is freed on this path too, and the exception goes on to the caller with the three
    // results unassigned.
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}

}  // namespace dizo
