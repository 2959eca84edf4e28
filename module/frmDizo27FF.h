// TfrmDizo27FF: the component lines of one body line of the change order
// ("工程变更子单身档"), a single-grid detail window over the data module's
// cdsFoot. It keys and defaults new lines, checks a line before it is posted,
// opens the F2 and F3 look-ups, shows a line as it was before the change,
// fills the lines of a configured main item from its bill of materials the
// first time it is shown while the document is edited, opens the loss-line
// window of a line, and checks the body line's selections before it closes.
#pragma once

#include "forms/frmSimpleBody.h"
#include "module/Dizo27Details.h"

namespace vcl {
class TMemo;
class TwwDBComboBox;
class TwwDBComboDlg;
class TwwIButton;
}  // namespace vcl

namespace dizo {

class TdmDizo27;
class TfrmDIZO27HF;

// The counter's text that reads a main item's bill of materials, the item
// quoted as an SQL literal, and the columns it answers.
AnsiString BillLinesSql(const AnsiString& Item);
extern const char* const BillLinesColumns;
// The counter's text that finds a configured component in the bill of Item.
AnsiString ConfiguredComponentSql(const AnsiString& Item);
// Text as an SQL literal: in single quotes, inner quotes doubled.
AnsiString SqlQuoted(const AnsiString& Text);

class TfrmDizo27FF : public TfrmSimpleBody, public IDizo27FootWindow {
  VCL_CLASS(TfrmDizo27FF, TfrmSimpleBody)
  explicit TfrmDizo27FF(vcl::TComponent* AOwner);

  // --- Components.
  vcl::TToolButton* btnTC004 = nullptr;
  // Edition 5.0 has no loss lines (no btnHand), no combination substitutes
  // and no cross scheduling (no cboTCC02G, cboTCC03G, cboTC034G); its
  // cboTC017G edits the material remark and the five insert positions.
  vcl::TwwIButton* btnHand = nullptr;  // the grid's corner button
  vcl::TwwDBComboDlg *cboTC004G = nullptr, *cboTC005G = nullptr, *cboTC011G = nullptr, *cboTC013G = nullptr,
                     *cboTC014G = nullptr, *cboTC018G = nullptr, *cboTCC02G = nullptr, *cboTC017G = nullptr;
  vcl::TwwDBComboBox *cboTC005C3G = nullptr, *cboTC019G = nullptr, *cboTCC03G = nullptr, *cboTC034G = nullptr;
  vcl::TMemo* Memo1 = nullptr;

  // The loss-line window of the same owner (nullptr when there is none).
  TfrmDIZO27HF* HandWindow() const;

  // --- Overrides, in their order.
  void OpenF2Window(vcl::Word& Key, vcl::TWinControl* Control) override;
  void OpenF3Window(vcl::Word& Key, vcl::TWinControl* Control) override;
  void InitControls() override;
  void InitDefaults() override;
  bool CheckRequired(vcl::TDataSet* DataSet) override;
  void FillKeyFields() override;
  // A line of a configured main item that existed before the change is
  // not deleted: E 100546 and the silent abort (edition 9.0).
  void RefuseDeletion() override;

  // Shows the component line of TC004 as it was before the change.
  void ShowComponentBeforeChange(vcl::TField* Field);
  // Fills the component lines of the body line's configured main item from
  // its bill of materials; false when a rule refused a line (the load stops
  // there, the lines before it stay).
  bool LoadBillLines();
  // --- What the main window asks of it.
  // Rewrites the body line's keys into the component lines; true.
  bool SyncDetailKeys() override;
  void SetLossButtonEnabled(bool Enabled) override;
  // Redraws a column of the grid.
  void RedrawFootColumn(const AnsiString& FieldName) override;

  // --- Published handlers.
  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void cboTC004GKeyPress(TObject* Sender, char& Key);
  void btnTC004Click(TObject* Sender);
  void btnHandClick(TObject* Sender);

  void Define();

  TdmDizo27* Dm() const;

 private:
  // Whether the control is the grid or lies inside it.
  bool OnGrid(const vcl::TWinControl* Control) const;
  // The close checks of the body line; false (after the message) keeps the
  // window open.
  bool CloseChecksPass();
  // Appends one component line per bill row (the counter's answer) and
  // loads its loss lines; false when a rule refused a line.
  bool AppendBillLines(const vcl::Variant& Rows, const AnsiString& Item);
  // The selected grid column's field name ("" when none).
  AnsiString SelectedColumn() const;
};

}  // namespace dizo
