// Data grids: the rows of a dataset in a grid, one column per field, with a
// title row and an indicator column. TCustomDBGrid is what every data grid
// shares (the data link, rows that follow the dataset, in-place editing of
// the fields' texts, record selection, painting each row in its own record);
// TDBGrid takes its columns from a Columns collection, the grid package's
// TwwDBGrid (wwDBGrid.h) from its Selected list.
//
// While the grid paints a row (or a caller asks through WithRecordAt), the
// dataset's fields read that row: the cursor is set aside without scroll
// events and put back afterwards.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/db/DataSource.h"
#include "platform/rtl/Collection.h"
#include "platform/vcl/Grids.h"

namespace vcl {

enum TDBGridOption {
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
VCL_DECLARE_ENUM(TDBGridOption)
using TDBGridOptions = Set<TDBGridOption>;

class TCustomDBGrid;

// The grid's end of the data source.
class TGridDataLink : public TDataLink {
 public:
  explicit TGridDataLink(TCustomDBGrid* grid) : grid_(grid) {}

 protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void DataSetScrolled(int distance) override;
  void RecordChanged(TField* field) override;
  void LayoutChanged() override;
  void UpdateData() override;

 private:
  TCustomDBGrid* grid_;
};

class TCustomDBGrid : public TCustomGrid {
  VCL_CLASS(TCustomDBGrid, TCustomGrid)
  explicit TCustomDBGrid(TComponent* AOwner);
  ~TCustomDBGrid() override;

  TDataSource* DataSource() const { return link_->DataSource(); }
  void SetDataSource(TDataSource* value);
  TDataSet* DataSet() const { return link_->DataSet(); }
  TDBGridOptions Options() const { return dbOptions_; }
  void SetOptions(TDBGridOptions value);
  // No editing, inserting or deleting through the grid.
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  TColor TitleColor = clBtnFace;
  TFont* TitleFont() const { return titleFont_.get(); }

  // Columns and fields: index 0 is the first data column.
  int FieldCount() const { return int(columns_.size()); }
  TField* Fields(int index) const;
  AnsiString ColumnTitle(int index) const;
  TField* SelectedField() const;
  void SetSelectedField(TField* field);
  // The data column of the current cell; setting one out of range raises
  // EInvalidGridOperation.
  int SelectedIndex() const;
  void SetSelectedIndex(int index);
  // The grid column of a data column, and back (-1 for the indicator).
  int DataColumnToGrid(int index) const { return index + IndicatorOffset(); }
  int GridColumnToData(int col) const { return col - IndicatorOffset(); }
  // Grid rows above the first record (the title row).
  int TitleOffset() const { return dbOptions_.Contains(dgTitles) ? 1 : 0; }
  int IndicatorOffset() const { return dbOptions_.Contains(dgIndicator) ? 1 : 0; }

  // Bookmarks of the records selected with dgMultiSelect.
  const std::vector<TBookmark>& SelectedList() const { return selectedList_; }
  void SelectRecord();
  void UnselectRecord();
  bool IsSelectedRecord();
  void UnselectAll();

  // Runs action while the dataset's fields read the record shown in the
  // grid row (without moving the cursor or firing scroll events).
  void WithRecordAt(int gridRow, const std::function<void()>& action);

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
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

  // Rebuilds columns and rows from the dataset.
  void LayoutChanged();
  // The dataset's records changed (appended, deleted, refreshed): the rows
  // follow them; the columns are rebuilt only when what they are built from
  // (the fields, their visibility, widths, labels, alignment, the font)
  // changed since the last build.
  void DataChanged();
  // The width of one character of a column's DisplayWidth: a digit of the
  // grid's font, rounded up, so that as many digits as the width holds fit
  // (the font's digits are rarely a whole number of pixels wide). The
  // canvas is left in the grid's font, for measuring titles with it.
  int CharWidth();

 protected:
  friend class TGridDataLink;
  // A data column as the descendant describes it.
  struct TColumnInfo {
    AnsiString fieldName;
    int width = 0;     // pixels; 0: from the field's display width
    AnsiString title;  // empty: the field's display label
    // The column's own title, read when the title is drawn (a language
    // package may change it after the columns were built); nullptr: title.
    const AnsiString* liveTitle = nullptr;
    TField* field = nullptr;
    TAlignment alignment = taLeftJustify;
    bool readOnly = false;
  };
  // The data columns over the dataset (nullptr while it is closed). The
  // default is every visible field that is not a nested dataset.
  virtual void BuildColumns(TDataSet* ds, std::vector<TColumnInfo>& columns);
  const std::vector<TColumnInfo>& ColumnInfos() const { return columns_; }
  // Keys that insert and delete records (Insert, Ctrl+Delete, Down on the
  // last record); TDBGrid allows them unless read-only.
  virtual bool CanInsertByKey() { return !readOnly_; }
  // Data columns kept in view at the left (beside the indicator).
  virtual int FixedDataCols() const { return 0; }
  virtual bool CanDeleteByKey() { return !readOnly_; }
  // Asked before a key deletes the record; false keeps it.
  virtual bool ConfirmDelete();
  // Painting: the title cell of a data column; a data cell (its record is
  // the current one while it runs; dataRow is false in the empty rows of a
  // dataset without records).
  virtual void DrawTitleCell(int dataCol, const TRect& rect, TGridDrawState state);
  // Where a title is placed in its cell: a column reaching past the view
  // places it in the part in view, when its content (contentWidth(), asked
  // only then) fits there; otherwise, and for a column in view, in the whole
  // cell. A centred title of a wide column so stays in view, and a sliver of
  // a column shows no fragment of one.
  template <class ContentWidth>
  TRect TitleTextRect(const TRect& cell, ContentWidth contentWidth) const {
    const int view = ClientWidth();
    const bool inPart = cell.Right > view && contentWidth() <= view - cell.Left - 4;
    return Rect(cell.Left + 2, cell.Top, (inPart ? view : cell.Right) - 2, cell.Bottom);
  }
  virtual void DrawDataCell(int dataCol, const TRect& rect, TGridDrawState state, bool dataRow,
                            bool highlight);
  // The default drawing of a data cell: background in the canvas's brush,
  // the field's display text by its alignment.
  void DefaultDrawDataCell(int dataCol, const TRect& rect);
  // Whether the painted data cell shows as selected.
  bool CellHighlighted(int row, TGridDrawState state, bool dataRow);
  // The left button released over the title of a data column, or over a data cell.
  virtual void TitleClick(int dataCol) {}
  // After LayoutChanged rebuilt columns and rows.
  virtual void LayoutDone() {}
  // After ReadOnly changed.
  virtual void ReadOnlyChanged() {}
  virtual void CellClick(int dataCol) {}
  void CurrentCellChanged() override;
  void Notification(TComponent* component, TOperation operation) override;
  // Puts the grid's current row on the dataset's current record.
  void SyncRow();
  int RecordIndex() const;  // the dataset's current view index, -1 when none
  int RecordCount() const;  // records in the dataset's view
  // Moves to the next (previous) column, wrapping to the next (previous)
  // record; appends at the end when inserting by key is allowed.
  void TabMove(bool forward);
  // Runs f with the grid's own writes marked (its data link ignores them).
  void Syncing(const std::function<void()>& f);
  TGridDataLink* DataLink() const { return link_.get(); }
  bool IsSyncing() const { return syncing_; }

 private:
  void ApplyGridOptions();
  // What the columns were last built from: the dataset and the grid's font,
  // and each of the dataset's fields as it was.
  struct TFieldLayout {
    TField* field;
    bool visible;
    int displayWidth, alignment;
    TFieldType dataType;
    AnsiString label;
    static TFieldLayout Of(TField* f);
    bool operator==(const TFieldLayout&) const = default;
  };
  struct TLayoutHead {
    TDataSet* dataSet = nullptr;
    AnsiString fontName;
    int fontHeight = 0;
    TFontStyles fontStyle;
    bool operator==(const TLayoutHead&) const = default;
  };
  struct TLayoutSource {
    TLayoutHead head;
    std::vector<TFieldLayout> fields;
  };
  TLayoutHead CurrentLayoutHead() const;
  TLayoutSource CurrentLayoutSource() const;
  // Whether the dataset, the font or a field is no longer what the columns
  // were built from, compared field by field without building the whole
  // layout (a data event comes with every record appended or posted).
  bool LayoutSourceChanged() const;
  std::unique_ptr<TGridDataLink> link_;
  TLayoutSource builtFrom_;
  std::unique_ptr<TFont> titleFont_;
  std::vector<TColumnInfo> columns_;
  TDBGridOptions dbOptions_{dgEditing,  dgTitles,   dgIndicator, dgColumnResize,
                            dgColLines, dgRowLines, dgTabs,      dgConfirmDelete};
  bool readOnly_ = false;
  bool syncing_ = false;
  bool building_ = false;
  int lastCol_ = -1;
  TGridCoord pressed_{-1, -1};  // the cell under the left button's press
  std::vector<TBookmark> selectedList_;
};

class TDBGrid;

class TColumnTitle : public TPersistent {
  VCL_CLASS(TColumnTitle, TPersistent)
  TColumnTitle();
  // Empty: the field's display label.
  AnsiString Caption;
  TAlignment Alignment = taLeftJustify;
  TColor Color = clBtnFace;
  void Assign(const TPersistent* source) override;
};

// One column of a TDBGrid: the field it shows, its width in pixels (0: from
// the field's display width), its title, alignment and colour.
class TDBGridColumn : public TCollectionItem {
  VCL_CLASS(TDBGridColumn, TCollectionItem)
  explicit TDBGridColumn(TCollection* collection = nullptr);
  ~TDBGridColumn() override;

  AnsiString FieldName() const { return fieldName_; }
  void SetFieldName(const AnsiString& value);
  // The dataset's field of that name (nullptr when the grid has none).
  TField* Field() const;
  int Width() const { return width_; }
  void SetWidth(int value);
  TColumnTitle* Title() const { return title_.get(); }
  TAlignment Alignment() const;
  void SetAlignment(TAlignment value);
  TColor Color() const { return color_; }
  void SetColor(TColor value);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  TDBGrid* Grid() const;
  AnsiString DisplayName() const override;
  void Assign(const TPersistent* source) override;

 private:
  AnsiString fieldName_;
  int width_ = 0;
  std::unique_ptr<TColumnTitle> title_;
  TAlignment alignment_ = taLeftJustify;
  bool alignmentSet_ = false;  // else the field's alignment
  TColor color_ = clWindow;
  bool readOnly_ = false;
  bool visible_ = true;
};

enum TDBGridColumnsState { csDefault, csCustomized };

// The columns of a TDBGrid. While none were added (csDefault) the grid
// fills it with one column per visible field each time the dataset's
// layout changes; a column added or changed by the program makes the set
// customized, and the grid then keeps it as it is.
class TDBGridColumns : public TCollection {
  VCL_CLASS(TDBGridColumns, TCollection)
  explicit TDBGridColumns(TDBGrid* grid);
  TDBGridColumn* Add() { return static_cast<TDBGridColumn*>(TCollection::Add()); }
  TDBGridColumn* Items(int index) const { return static_cast<TDBGridColumn*>(TCollection::Items(index)); }
  TDBGrid* Grid() const { return grid_; }
  TDBGridColumnsState State() const { return state_; }
  // csDefault rebuilds the columns from the fields.
  void SetState(TDBGridColumnsState value);

 protected:
  void Update(TCollectionItem* item) override;
  void Notify(TCollectionItem* item, TCollectionNotification action) override;

 private:
  friend class TDBGrid;
  TDBGrid* grid_;
  TDBGridColumnsState state_ = csDefault;
  bool filling_ = false;  // the grid fills default columns
};

using TDrawColumnCellEvent = TEvent<void(TObject* Sender, const TRect& Rect, int DataCol,
                                         TDBGridColumn* Column, TGridDrawState State)>;
using TDBGridClickEvent = TEvent<void(TDBGridColumn* Column)>;

class TDBGrid : public TCustomDBGrid {
  VCL_CLASS(TDBGrid, TCustomDBGrid)
  explicit TDBGrid(TComponent* AOwner);
  ~TDBGrid() override;

  TDBGridColumns* Columns() const { return columns_.get(); }
  // The Columns entry of a data column (nullptr when out of range).
  TDBGridColumn* ColumnOf(int dataCol) const;

  // After the default drawing (unless DefaultDrawing is false, when it
  // draws the cell alone).
  TDrawColumnCellEvent OnDrawColumnCell;
  TDBGridClickEvent OnCellClick;
  TDBGridClickEvent OnTitleClick;

  // The default drawing of a cell, for OnDrawColumnCell handlers.
  void DefaultDrawColumnCell(const TRect& Rect, int DataCol, TDBGridColumn* Column, TGridDrawState State);
  bool CanEditModify() override;

 protected:
  friend class TDBGridColumns;
  void BuildColumns(TDataSet* ds, std::vector<TColumnInfo>& columns) override;
  bool ConfirmDelete() override;
  void DrawTitleCell(int dataCol, const TRect& rect, TGridDrawState state) override;
  void DrawDataCell(int dataCol, const TRect& rect, TGridDrawState state, bool dataRow,
                    bool highlight) override;
  void TitleClick(int dataCol) override;
  void CellClick(int dataCol) override;

 private:
  // The visible Columns entries, in data-column order.
  std::vector<TDBGridColumn*> shown_;
  std::unique_ptr<TDBGridColumns> columns_;
};

}  // namespace vcl
