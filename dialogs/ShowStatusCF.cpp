/*
 * Builds a small progress window in code and drives its gauge during a long run. ShowStatus sets
 * the texts and the range, SetMaximum can move the upper end afterwards, and StepIt advances one
 * step within that range. In edition 5.0 the conversion object made at creation decides whether
 * ShowStatus converts the whole form or just the caption and the label.
 */
#include "dialogs/ShowStatusCF.h"

#include "dialogs/LanguageObject.h"

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Gauges.h"
#include "platform/vcl/StdCtrls.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TfrmShowStatus)
VCL_FORM_DEFINITION(TfrmShowStatus, Define)

TfrmShowStatus::TfrmShowStatus(TComponent* AOwner) : TMzForm(AOwner) {}

#if EDITION == 50
void TfrmShowStatus::FormCreate(TObject* Sender) {
  TMzForm::FormCreate(Sender);
  // An object already set is kept, and none is made while the convert mode is 0.
  if (VarIsEmpty(GetConverterObject()) && GetUIConvertMode() != 0) SetConverterObject(CreateLanguageObject());
}

// The empty Variant drops the window's hold on its conversion object.
void TfrmShowStatus::FormDestroy(TObject*) { SetConverterObject(Variant()); }
#endif

void TfrmShowStatus::Define() {
  SetName("frmShowStatus");
#if EDITION == 50
  OnCreate = TNotifyEvent(this, &TfrmShowStatus::FormCreate);
  OnDestroy = TNotifyEvent(this, &TfrmShowStatus::FormDestroy);
#endif
  SetCaption("Status");
  SetBorderStyle(bsSingle);
  BorderIcons = TBorderIcons{biSystemMenu};
  Position = poScreenCenter;
  SetClientWidth(360);
  SetClientHeight(86);
  Bevel1 = new TBevel(this);
  Bevel1->SetName("Bevel1");
  Bevel1->SetParent(this);
  Bevel1->SetBounds(8, 8, 344, 70);
  Label1 = new TLabel(this);
  Label1->SetName("Label1");
  Label1->SetParent(this);
  Label1->SetCaption("处理进度");
  Label1->SetBounds(20, 18, 320, 16);
  StatusBar = new TGauge(this);
  StatusBar->SetName("StatusBar");
  StatusBar->SetParent(this);
  StatusBar->SetBounds(20, 42, 320, 22);
  StatusBar->SetBackColor(clWindow);
  StatusBar->SetForeColor(clBlue);
  StatusBar->SetProgress(0);
}

void TfrmShowStatus::ShowStatus(const AnsiString& Text, int Min, int Max) {
  // Shown first: showing applies the window's language package, whose label
  // text would otherwise replace the export's.
  Show();
  SetCaption(Text);
  Label1->SetCaption(Text);
#if EDITION == 50
  // With its object the window's texts are converted once, all together.
  const bool whole = !VarIsEmpty(GetConverterObject());
  // Runs after the texts are set, so that the new caption and label are converted too.
  if (whole) ConvertForm();
#else
  const bool whole = false;
#endif
  if (!whole) {
    MzConverter->ConvertFormCaption(this, GetUIConvertMode());
    MzConverter->ConvertCaption(Label1, GetUIConvertMode());
    MzConverter->ConvertFont(Label1, GetUIConvertMode());
  }
  // False only when both are 0: a range of 5 to 5 still shows the gauge.
  if (Min != Max || Max != 0) {
    // Keeps the minimum from lying above the new maximum when that is set on the next line; the
    // real minimum follows.
    StatusBar->SetMinValue(std::min(Min, Max));
    StatusBar->SetMaxValue(Max);
    StatusBar->SetMinValue(Min);
    StatusBar->SetProgress(Min);
    StatusBar->Show();
  } else {
    StatusBar->Hide();
  }
  // Paints now, without waiting for the caller to return to the message loop.
  Update();
}

void TfrmShowStatus::SetMaximum(int Max) { StatusBar->SetMaxValue(Max); }

void TfrmShowStatus::StepIt() {
  // Surplus steps, when more records come than the maximum foresaw, do nothing.
  if (StatusBar->Progress() >= StatusBar->MaxValue()) return;
  // Taken before the step for the comparison below: in a range of 0 to 1000, going from 10 to 11
  // leaves the percentage at 1, so the bar width decides.
  const int percent = StatusBar->PercentDone(), bar = StatusBar->BarWidth();
  StatusBar->AddProgress(1);
  // Painted at once only when the step changed what the gauge shows: most
  // steps of a long export change neither its bar nor its percentage.
  if (Visible() && (StatusBar->PercentDone() != percent || StatusBar->BarWidth() != bar)) StatusBar->Update();
}

void TfrmShowStatus::CloseStatus() { Close(); }

}  // namespace dizo
