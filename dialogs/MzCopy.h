// TfrmCopy: the two-step dialog of the copy command of a master-detail
// window. The source page asks for the keys of the document to copy (preset
// to the current one's) and hands them to the window's loading step; the
// destination page takes the new document's keys, bound to the window's
// head. F2, and the lookup buttons beside the destination keys, open the
// window's own lookups.
#pragma once

#include "forms/MzForm.h"

namespace vcl {
class TBitBtn;
class TDataSet;
class TDataSource;
class TDBEdit;
class TEdit;
class TGroupBox;
class TLabel;
class TPageControl;
class TTabSheet;
}  // namespace vcl

namespace dizo {

class TF2Button;
class TfrmDouble;

// The dialog has eight rows of keys.
inline constexpr int CopyKeyRows = 8;

class TfrmCopy : public TMzForm {
  VCL_CLASS(TfrmCopy, TMzForm)
  explicit TfrmCopy(vcl::TComponent* AOwner);

  vcl::TPageControl* pgCopy = nullptr;
  vcl::TTabSheet *tbsSource = nullptr, *tbsDest = nullptr;
  vcl::TGroupBox *grpSource = nullptr, *grpDest = nullptr;
  vcl::TLabel* lblSource[CopyKeyRows] = {};
  vcl::TEdit* edSource[CopyKeyRows] = {};
  vcl::TLabel* lblDest[CopyKeyRows] = {};
  vcl::TDBEdit* edDest[CopyKeyRows] = {};
  TF2Button* btnDest[CopyKeyRows] = {};
  vcl::TBitBtn *BBOK = nullptr, *BBCancel = nullptr, *BBPrior = nullptr;

  bool AllowBlank = false;
  // What the loading step produced: head values, row extras, body rows.
  Variant Result1, Result2, Result3;

  // Shows one row per ","-separated key field of DataSet: the field's label
  // and current value on the source page, an edit bound to DataSource on the
  // destination page. A key the dataset lacks shows "Error happend in
  // MzCopy" and stops the set-up there.
  void SetupFields(vcl::TDataSet* DataSet, vcl::TDataSource* DataSource, const AnsiString& KeyFields);
  // The window whose loading step and lookups the dialog uses.
  TfrmDouble* Window() const;

  void BBOKClick(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormKeyDown(TObject* Sender, vcl::Word& Key, vcl::TShiftState Shift);
  void Define();

 private:
  // The visible source keys (reverted for the data), or false with the
  // empty one reported and focused.
  bool CollectSourceKeys(Variant& Keys);
  // The row's destination label followed by " 不可空白 !" in an error box.
  void ReportBlank(int Row);
  // Rows that fit the visible keys: the groups, the pages and the form.
  void FitRows(int Rows);
  void OpenWindowLookup(vcl::Word& Key, vcl::TWinControl* Control);
  VCL_MESSAGE(TfrmCopy, vcl::WM_USER + 10, WMOpenF2)
};

// Shows the dialog owned by Window for the key fields; true on OK with the
// loading step's three values in Result1 to Result3, false (the results
// untouched) otherwise. More than eight key fields are refused with a
// message before the dialog opens.
bool ShowCopyDialog(TfrmDouble* Window, vcl::TDataSet* DataSet, vcl::TDataSource* DataSource,
                    const AnsiString& KeyFields, Variant& Result1, Variant& Result2, Variant& Result3,
                    bool AllowBlank);

}  // namespace dizo
