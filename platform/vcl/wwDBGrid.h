// The grid package's data grid: the rows of a dataset in a grid, with a
// title row and an indicator column, columns from the Selected list
// ("Field<TAB>Width<TAB>Title"), in-place editing of the fields' texts,
// check-box columns named by the dataset's ControlType list, and the
// package's colour and key options.
//
// While the grid paints a row (or a caller asks through WithRecordAt), the
// dataset's fields read that row: the cursor is set aside without scroll
// events and put back afterwards.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/db/DataSource.h"
#include "platform/vcl/Grids.h"

namespace vcl {

enum TwwDBGridOption {
  dgEditing,
  dgAlwaysShowEditor,
  dgTitles,
  dgIndicator,
  dgColumnResize,
  dgColLines,
  dgRowLines,
  dgTabs,
  dgRowSelect,
  dgAlwaysShowSelection,
  dgConfirmDelete,
  dgCancelOnExit,
  dgWordWrap,
  dgMultiSelect
};
using TwwDBGridOptions = Set<TwwDBGridOption>;
enum TwwDBGridKeyOption { dgEnterToTab, dgAllowDelete, dgAllowInsert };
using TwwDBGridKeyOptions = Set<TwwDBGridKeyOption>;

using TwwCalcCellColorsEvent = TEvent<void(TObject* Sender, TField* Field, TGridDrawState State,
                                           bool Highlight, TFont* AFont, TBrush* ABrush)>;
using TwwDrawDataCellEvent =
    TEvent<void(TObject* Sender, const TRect& Rect, TField* Field, TGridDrawState State)>;

class TwwDBGrid;

// The grid's end of the data source.
class TwwGridDataLink : public TDataLink {
 public:
  explicit TwwGridDataLink(TwwDBGrid* grid) : grid_(grid) {}

 protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void DataSetScrolled(int distance) override;
  void RecordChanged(TField* field) override;
  void LayoutChanged() override;
  void UpdateData() override;

 private:
  TwwDBGrid* grid_;
};

class TwwDBGrid : public TCustomGrid {
  VCL_CLASS(TwwDBGrid, TCustomGrid)
  explicit TwwDBGrid(TComponent* AOwner);
  ~TwwDBGrid() override;

  TDataSource* DataSource() const { return link_->DataSource(); }
  void SetDataSource(TDataSource* value);
  TDataSet* DataSet() const { return link_->DataSet(); }
  // The columns: "FieldName<TAB>Width in characters<TAB>Title"; empty: every visible field.
  TStrings* Selected() { return selected_.get(); }
  TwwDBGridOptions Options() const { return wwOptions_; }
  void SetOptions(TwwDBGridOptions value);
  TwwDBGridKeyOptions KeyOptions;
  // Data columns kept in view at the left (beside the indicator).
  int FixedCols() const { return userFixedCols_; }
  void SetFixedCols(int value);
  TColor TitleColor = clBtnFace;

  // Columns and fields: index 0 is the first data column.
  int FieldCount() const { return int(columns_.size()); }
  TField* Fields(int index) const;
  AnsiString ColumnTitle(int index) const;
  TField* SelectedField() const;
  void SetSelectedField(TField* field);
  int SelectedIndex() const;
  void SetSelectedIndex(int index);
  // The grid column of a data column, and back (-1 for the indicator).
  int DataColumnToGrid(int index) const { return index + indicatorOffset(); }
  int GridColumnToData(int col) const { return col - indicatorOffset(); }
  // The grid row of the dataset's current record.
  int TitleOffset() const { return wwOptions_.Contains(dgTitles) ? 1 : 0; }

  // Bookmarks of the records selected with dgMultiSelect.
  const std::vector<TBookmark>& SelectedList() const { return selectedList_; }
  void SelectRecord();
  void UnselectRecord();
  bool IsSelectedRecord();
  void UnselectAll();

  // Runs action while the dataset's fields read the record shown in the
  // grid row (without moving the cursor or firing scroll events).
  void WithRecordAt(int gridRow, const std::function<void()>& action);
  // A check-box column: the checked and unchecked values; false for others.
  bool CheckBoxValues(TField* field, AnsiString& checkedValue, AnsiString& uncheckedValue) const;

  TwwCalcCellColorsEvent OnCalcCellColors;
  TwwDrawDataCellEvent OnDrawDataCell;
  TNotifyEvent OnColEnter;
  TNotifyEvent OnColExit;

  void DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) override;
  bool SelectCell(int ACol, int ARow) override;
  bool CanEditShow() override;
  bool CanEditModify() override;
  AnsiString GetEditText(int ACol, int ARow) override;
  void SetEditText(int ACol, int ARow, const AnsiString& Value) override;
  AnsiString GetEditMask(int ACol, int ARow) override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

 protected:
  friend class TwwGridDataLink;
  void CurrentCellChanged() override;
  void Notification(TComponent* component, TOperation operation) override;
  // Rebuilds columns and rows from the dataset.
  void LayoutChanged();
  // Puts the grid's current row on the dataset's current record.
  void SyncRow();
  void ToggleCheckBox();
  int indicatorOffset() const { return wwOptions_.Contains(dgIndicator) ? 1 : 0; }
  int RecordIndex() const;  // the dataset's current view index, -1 when none
  // Moves to the next (previous) column, wrapping to the next (previous) record.
  void TabMove(bool forward);

 private:
  struct Column {
    AnsiString fieldName;
    int width = 0;  // characters; 0: the field's display width
    AnsiString title;
    TField* field = nullptr;
  };
  void SelectedChanged(TObject*);
  void ApplyGridOptions();
  std::unique_ptr<TwwGridDataLink> link_;
  std::unique_ptr<TStringList> selected_;
  std::vector<Column> columns_;
  TwwDBGridOptions wwOptions_{dgEditing,  dgTitles,   dgIndicator, dgColumnResize,
                              dgColLines, dgRowLines, dgTabs};
  int userFixedCols_ = 0;
  bool syncing_ = false;
  int lastCol_ = -1;
  std::vector<TBookmark> selectedList_;
};

}  // namespace vcl
