// TfrmDIZO27HF: the loss-by-quantity lines of one component line of the
// change order, a single-grid detail window over the data module's cdsHand,
// which the component-line window narrows to the current component line
// before it shows this window. For each quantity threshold (TL005) a loss
// rate (TL006) and a fixed loss quantity (TL007), beside the values before the
// change. It also owns the routine that fills a component line's loss lines
// from the bill of materials.
#pragma once

#include "forms/frmSimpleBody.h"
#include "module/Dizo27Details.h"

namespace vcl {
class TwwDBComboDlg;
}  // namespace vcl

namespace dizo {

class TdmDizo27;
class TfrmDizo27FF;

// The counter's text that reads the loss steps of a main item's BOM line,
// both quoted as SQL literals, and the columns it answers.
AnsiString LossStepsSql(const AnsiString& Item, const AnsiString& Sequence);
extern const char* const LossStepsColumns;

class TfrmDIZO27HF : public TfrmSimpleBody, public IDizo27HandWindow {
  VCL_CLASS(TfrmDIZO27HF, TfrmSimpleBody)
  explicit TfrmDIZO27HF(vcl::TComponent* AOwner);

  vcl::TwwDBComboDlg* cboTL010G = nullptr;
  // The component-line window of the same owner, whose edit toggle this
  // window follows (nullptr when there is none).
  TfrmDizo27FF* FootWindow() const;

  // --- Overrides, in their order.
  void OpenF2Window(vcl::Word& Key, vcl::TWinControl* Control) override;
  void InitControls() override;
  void InitDefaults() override;
  void UpdateActions() override;
  bool CheckRequired(vcl::TDataSet* DataSet) override;
  void FillKeyFields() override;
  // A loss line that existed before the change is not deleted (its
  // deletion flag TL024 is ticked instead): E 201073 and the silent abort.
  void RefuseDeletion() override;

  // Loads the loss lines of a main item's BOM line into the current view
  // of the loss lines, only while the main window edits and only when the
  // view is empty. A line a rule refuses is cancelled and stops the load.
  void LoadLossLines(const AnsiString& Item, const AnsiString& Sequence) override;
  // Whether a record of DataSet other than the current one has the same
  // values of the "+"-joined fields (default: Field's own name).
  bool KeyExistsInClone(vcl::TDataSet* DataSet, vcl::TField* Field, const AnsiString& Fields);

  // --- Published handlers.
  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);

  void Define();

  TdmDizo27* Dm() const;
};

}  // namespace dizo
