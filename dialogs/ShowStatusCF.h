// TfrmShowStatus: the modeless progress window of a long export: a caption
// and a label with the export's text and a gauge stepped once per record.
// Its owner creates it, shows it, steps it and closes and frees it.
#pragma once

#include "datamodules/ExportComponents.h"
#include "forms/MzForm.h"

namespace vcl {
class TBevel;
class TGauge;
class TLabel;
}  // namespace vcl

namespace dizo {

class TfrmShowStatus : public TMzForm, public IStatusWindow {
  VCL_CLASS(TfrmShowStatus, TMzForm)
  explicit TfrmShowStatus(vcl::TComponent* AOwner);

  vcl::TBevel* Bevel1 = nullptr;
  vcl::TLabel* Label1 = nullptr;
  vcl::TGauge* StatusBar = nullptr;

  // --- IStatusWindow.
  // The caption and the label become Text (converted for the interface);
  // the gauge takes the range and shows unless Min and Max are both 0.
  void ShowStatus(const AnsiString& Text, int Min, int Max) override;
  void SetMaximum(int Max) override;
  // Progress + 1, never beyond the maximum; the window is repainted when
  // the gauge changed.
  void StepIt() override;
  void CloseStatus() override;
  void Free() override { TMzForm::Free(); }
#if EDITION == 50
  // Edition 5.0: a window without a language-conversion object makes one
  // when the interface is converted at all; it goes with the window.
  void FormCreate(TObject* Sender);
  void FormDestroy(TObject* Sender);
#endif

  void Define();
};

}  // namespace dizo
