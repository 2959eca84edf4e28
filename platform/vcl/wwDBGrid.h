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
#include "platform/vcl/wwDBEdit.h"

namespace vcl {

using TwwDBGridOption = TDBGridOption;
using TwwDBGridOptions = TDBGridOptions;
enum TwwDBGridKeyOption { dgEnterToTab, dgAllowDelete, dgAllowInsert };
VCL_DECLARE_ENUM(TwwDBGridKeyOption)
using TwwDBGridKeyOptions = Set<TwwDBGridKeyOption>;
// With dgMultiSelect: a plain click unselects the others (msoAutoUnselect);
// Shift+click selects the records from the last clicked one (msoShiftSelect).
enum TwwDBGridMultiSelectOption { msoAutoUnselect, msoShiftSelect };
VCL_DECLARE_ENUM(TwwDBGridMultiSelectOption)
using TwwDBGridMultiSelectOptions = Set<TwwDBGridMultiSelectOption>;

using TwwCalcCellColorsEvent = TEvent<void(TObject* Sender, TField* Field, TGridDrawState State,
                                           bool Highlight, TFont* AFont, TBrush* ABrush)>;
using TwwDrawDataCellEvent =
    TEvent<void(TObject* Sender, const TRect& Rect, TField* Field, TGridDrawState State)>;

// How a title shows its image: the index in TitleImageList (-1: none), its
// place in the title and the distance from the title's edge.
struct TwwTitleImageAttributes {
  int ImageIndex = -1;
  TAlignment Alignment = taRightJustify;
  int Margin = 3;
};
using TwwCalcTitleAttributesEvent = TEvent<void(TObject* Sender, const AnsiString& AFieldName, TFont* AFont,
                                                TBrush* ABrush, TAlignment& ATitleAlignment)>;
using TwwCalcTitleImageEvent =
    TEvent<void(TObject* Sender, TField* Field, TwwTitleImageAttributes& TitleImageAttributes)>;
using TwwTitleButtonClickEvent = TEvent<void(TObject* Sender, const AnsiString& AFieldName)>;

class TImageList;

class TwwDBGrid : public TCustomDBGrid {
  VCL_CLASS(TwwDBGrid, TCustomDBGrid)
  explicit TwwDBGrid(TComponent* AOwner);
  ~TwwDBGrid() override;

  // The columns: "FieldName<TAB>Width in characters<TAB>Title"; empty: every visible field.
  TStrings* Selected() { return selected_.get(); }
  // Keys that append (Insert, Down on the last record, Enter or Tab past
  // the last column) and delete (Ctrl+Delete) records; Enter as Tab.
  TwwDBGridKeyOptions KeyOptions;
  // How clicks select records with dgMultiSelect (Ctrl+click toggles one).
  TwwDBGridMultiSelectOptions MultiSelectOptions{msoAutoUnselect};
  // Data columns kept in view at the left (beside the indicator).
  int FixedCols() const { return userFixedCols_; }
  void SetFixedCols(int value);

  // The text the data column shows for the current record: a combo
  // column's display item, else the field's display text.
  AnsiString ColumnDisplayText(int dataCol) const;

  // A check-box column: the checked and unchecked values; false for others.
  bool CheckBoxValues(TField* field, AnsiString& checkedValue, AnsiString& uncheckedValue) const;

  // The control that a "CustomEdit" entry of the dataset's ControlType
  // names for the field (a component of the grid's owner); nullptr for none.
  TWinControl* CustomEditControl(TField* field) const;
  // The custom control placed over the current cell (nullptr while none is).
  TWinControl* ActiveCustomEdit() const { return placed_; }

  // Titles drawn as buttons; a click on one fires OnTitleButtonClick.
  bool TitleButtons = false;
  TImageList* TitleImageList() const { return titleImages_; }
  void SetTitleImageList(TImageList* value);

  // The button in the top-left cell, over the indicator column's title. It
  // is hidden until made visible and follows the cell's place and size.
  TwwIButton* IndicatorButton() const { return indicatorButton_; }

  TwwCalcCellColorsEvent OnCalcCellColors;
  TwwDrawDataCellEvent OnDrawDataCell;
  TwwCalcTitleAttributesEvent OnCalcTitleAttributes;
  TwwCalcTitleImageEvent OnCalcTitleImage;
  TwwTitleButtonClickEvent OnTitleButtonClick;

  bool CanEditShow() override;
  void KeyDown(Word& key, TShiftState shift) override;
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
  void DrawTitleCell(int dataCol, const TRect& rect, TGridDrawState state) override;
  void TitleClick(int dataCol) override;
  void CurrentCellChanged() override;
  void LayoutDone() override;
  // A grid made editable while it has the focus places the current cell's
  // control at once (typing goes there); made read-only, it takes it away.
  void ReadOnlyChanged() override;
  void DoEnter() override;
  void DoExit() override;
  void TopLeftChanged() override;
  void Notification(TComponent* component, TOperation operation) override;
  // Enter and Esc in the placed control, which the form offers its children
  // as dialog keys, bring the focus back to the grid.
  VCL_MESSAGE(TwwDBGrid, CM_DIALOGKEY, CMDialogKey)
  // Tab and Shift+Tab in the placed control move to the next (previous)
  // cell instead of out of the grid.
  VCL_MESSAGE(TwwDBGrid, CM_CHILDKEY, CMChildKey)
  // Posted when the focus left the grid or its placed control.
  static constexpr UINT CM_CHECKCUSTOMEDIT = WM_USER + 0x120;
  VCL_MESSAGE(TwwDBGrid, CM_CHECKCUSTOMEDIT, CMCheckCustomEdit)
  void ToggleCheckBox();
  void PlaceIndicatorButton();
  // Places the current cell's custom control over it (or takes it away).
  void UpdateCustomEdit();
  void RemoveCustomEdit();

 private:
  // The checked and unchecked values a check-box entry's parameters give.
  static void CheckBoxParams(const AnsiString& params, AnsiString& checkedValue, AnsiString& uncheckedValue);
  // The control a "CustomEdit" entry names: a component of the grid's owner
  // (else of its form); nullptr for none.
  TWinControl* CustomEditNamed(const AnsiString& name) const;
  void SelectedChanged(TObject*);
  // The placed control's keys and exit, chained before its own handlers.
  void CustomEditKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void CustomEditExit(TObject* Sender);
  // Moves the focus between the grid and its placed control.
  void FocusMove(TWinControl* to);
  bool focusMove_ = false;
  int multiAnchor_ = -1;  // the record (view index) of the last plain or Ctrl click
  TImageList* titleImages_ = nullptr;
  TwwIButton* indicatorButton_ = nullptr;
  TWinControl* placed_ = nullptr;
  TWinControl* placedParent_ = nullptr;
  bool placedVisible_ = false;
  TRect placedBounds_{};
  TKeyEvent savedKeyDown_;
  TNotifyEvent savedExit_;
  std::unique_ptr<TStringList> selected_;
  int userFixedCols_ = 0;
};

}  // namespace vcl
