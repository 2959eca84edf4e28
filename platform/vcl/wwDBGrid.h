// The grid package's data grid: the rows of a dataset in a grid, with a
// title row and an indicator column, columns from the Selected list
// ("Field<TAB>Width<TAB>Title"), in-place editing of the fields' texts,
// check-box columns named by the dataset's ControlType list, and the
// package's colour and key options.
//
// What it shares with TDBGrid (rows that follow the dataset, editing,
// painting each row in its own record) is TCustomDBGrid's (DBGrids.h).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/vcl/DBGrids.h"

namespace vcl {

using TwwDBGridOption = TDBGridOption;
using TwwDBGridOptions = TDBGridOptions;
enum TwwDBGridKeyOption { dgEnterToTab, dgAllowDelete, dgAllowInsert };
VCL_DECLARE_ENUM(TwwDBGridKeyOption)
using TwwDBGridKeyOptions = Set<TwwDBGridKeyOption>;

using TwwCalcCellColorsEvent = TEvent<void(TObject* Sender, TField* Field, TGridDrawState State,
                                           bool Highlight, TFont* AFont, TBrush* ABrush)>;
using TwwDrawDataCellEvent =
    TEvent<void(TObject* Sender, const TRect& Rect, TField* Field, TGridDrawState State)>;

class TwwDBGrid : public TCustomDBGrid {
  VCL_CLASS(TwwDBGrid, TCustomDBGrid)
  explicit TwwDBGrid(TComponent* AOwner);
  ~TwwDBGrid() override;

  // The columns: "FieldName<TAB>Width in characters<TAB>Title"; empty: every visible field.
  TStrings* Selected() { return selected_.get(); }
  // Keys that append (Insert, Down on the last record, Enter or Tab past
  // the last column) and delete (Ctrl+Delete) records; Enter as Tab.
  TwwDBGridKeyOptions KeyOptions;
  // Data columns kept in view at the left (beside the indicator).
  int FixedCols() const { return userFixedCols_; }
  void SetFixedCols(int value);

  // A check-box column: the checked and unchecked values; false for others.
  bool CheckBoxValues(TField* field, AnsiString& checkedValue, AnsiString& uncheckedValue) const;

  TwwCalcCellColorsEvent OnCalcCellColors;
  TwwDrawDataCellEvent OnDrawDataCell;

  bool CanEditShow() override;
  void KeyPress(char& key) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

 protected:
  void BuildColumns(TDataSet* ds, std::vector<TColumnInfo>& columns) override;
  bool CanInsertByKey() override { return KeyOptions.Contains(dgAllowInsert); }
  bool CanDeleteByKey() override { return KeyOptions.Contains(dgAllowDelete); }
  bool ConfirmDelete() override { return true; }
  int FixedDataCols() const override { return userFixedCols_; }
  void DrawDataCell(int dataCol, const TRect& rect, TGridDrawState state, bool dataRow,
                    bool highlight) override;
  void ToggleCheckBox();

 private:
  void SelectedChanged(TObject*);
  std::unique_ptr<TStringList> selected_;
  int userFixedCols_ = 0;
};

}  // namespace vcl
