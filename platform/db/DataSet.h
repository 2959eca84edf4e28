// TDataSet: the state machine, fields, events and navigation every dataset
// shares. The rows themselves come from a descendant (TClientDataSet)
// through the protected hooks.
//
// Navigation follows the platform: Bof and Eof are set by First and Last
// and by a move that fails at either end, and cleared by a move that
// succeeds; moving while editing posts the record first. The events are
// assignable slots (see Events.h) that can be read, swapped and chained.
#pragma once

#include <functional>

#include <memory>
#include <vector>

#include "platform/db/DBTypes.h"
#include "platform/db/FieldDefs.h"
#include "platform/db/Fields.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/Events.h"
#include "platform/rtl/Variant.h"

namespace vcl {

class TDataSet;
class TDataSource;
class TRecordJournal;
struct TColumn;

using TDataSetNotifyEvent = TEvent<void(TDataSet* DataSet)>;
using TFilterRecordEvent = TEvent<void(TDataSet* DataSet, bool& Accept)>;

class TDataSet : public TComponent {
  VCL_CLASS(TDataSet, TComponent)
  explicit TDataSet(TComponent* AOwner);
  ~TDataSet() override;

  // --- Opening and state
  bool Active() const { return state_ != dsInactive; }
  // Opening fires BeforeOpen, opens, binds the fields, goes to the first
  // record and fires AfterOpen; closing fires BeforeClose and AfterClose.
  void SetActive(bool value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  TDataSetState State() const { return state_; }
  // True when the record being edited has changed values.
  bool Modified() const { return modified_; }
  bool CanModify() const { return !ReadOnly; }
  bool ReadOnly = false;

  // --- Fields
  TFields& Fields() { return fields_; }
  const TFields& Fields() const { return fields_; }
  int FieldCount() const { return fields_.Count(); }
  TField* FindField(std::string_view name) const { return fields_.FindField(name); }
  TField* FieldByName(std::string_view name) const { return fields_.FieldByName(name); }
  TFieldDefs& FieldDefs() { return fieldDefs_; }
  // The values of one field, or a Variant array for ";"-separated names.
  Variant FieldValues(const AnsiString& fieldNames) const;
  void SetFieldValues(const AnsiString& fieldNames, const Variant& value);

  // --- Nesting: a dataset whose DataSetField is set shows the rows of that
  // field in the master's current record.
  TDataSetField* DataSetField() const { return dataSetField_; }
  void SetDataSetField(TDataSetField* value);
  // The datasets nested in this one's dataset fields.
  const std::vector<TDataSet*>& NestedDataSets() const { return nested_; }

  // --- Navigation
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Returns the distance actually moved.
  int MoveBy(int distance);
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  // 1-based position in the view; -1 when there is no current record.
  virtual int RecNo();
  virtual void SetRecNo(int value);
  // The rows of the view (fetched rows only).
  virtual int RecordCount();
  bool IsEmpty();

  // --- Editing
  // Edit does nothing in dsEdit or dsInsert; on an empty dataset it inserts.
  void Edit();
  void Insert();
  void Append();
  // Fires BeforePost (an exception there keeps the record in its state),
  // checks required fields, stores the record, fires AfterPost.
  void Post();
  void Cancel();
  void Delete();
  // Posts when editing.
  void CheckBrowseMode();
  // Asks the controls to write their pending text into the fields.
  void UpdateRecord();

  // --- Bookmarks
  TBookmark GetBookmark();
  void GotoBookmark(const TBookmark& bookmark);  // raises when the record is gone
  void FreeBookmark(TBookmark& bookmark) { bookmark.clear(); }
  bool BookmarkValid(const TBookmark& bookmark);
  // -1, 0 or 1 by position in the view; an empty bookmark sorts first.
  int CompareBookmarks(const TBookmark& a, const TBookmark& b);
  TBookmark Bookmark() { return GetBookmark(); }
  void SetBookmark(const TBookmark& value) { GotoBookmark(value); }

  // --- Searching. keyFields are ";"-separated; keyValues is one value or a
  // Variant array with one value per field. Locate moves to the first
  // matching record of the view; Lookup returns the result fields' values
  // (a Variant array for several, Null when none matches) without moving.
  virtual bool Locate(const AnsiString& keyFields, const Variant& keyValues, TLocateOptions options);
  virtual Variant Lookup(const AnsiString& keyFields, const Variant& keyValues,
                         const AnsiString& resultFields);

  // --- Controls
  void DisableControls() { ++disableCount_; }
  // The last one tells the controls once that the data changed.
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ > 0; }

  // --- Filters: an expression of the platform's filter syntax and/or
  // OnFilterRecord, applied while Filtered is True.
  const AnsiString& Filter() const { return filter_; }
  void SetFilter(const AnsiString& value);
  bool Filtered() const { return filtered_; }
  void SetFiltered(bool value);
  TFilterOptions FilterOptions() const { return filterOptions_; }
  void SetFilterOptions(TFilterOptions value);
  TFilterRecordEvent OnFilterRecord;

  // --- Events
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent OnNewRecord, OnCalcFields;
  bool AutoCalcFields = true;

  // Tells the data sources (and through them the controls) of a change;
  // while the controls are disabled, only that the data changed, once they
  // are enabled again.
  void DataEvent(TDataEvent event, TObject* info = nullptr) {
    if (disableCount_ > 0) {
      pendingChange_ = true;
      return;
    }
    if (!sources_.empty()) TellSources(event, info);
  }
  // The value a field shows in the current record, by state.
  Variant GetFieldValue(const TField* field);
  // The values of several fields of the current record at once, values[i]
  // as GetFieldValue(fields[i]) gives it; the data fields of a stored record
  // are read in one walk over the record.
  void GetFieldValues(const std::vector<TField*>& fields, std::vector<Variant>& values);
  // The stored values of data fields of the current record as its row holds
  // them, cells[i] for fields[i]: integers, floats and ANSI texts read in one
  // walk without Variants. Every cell is Other when the record is not read
  // from a row (being edited or inserted, calculating, a dataset that keeps
  // no rows) or a field is no data field; a cell is Other when its column
  // holds another type. What is not Other is what GetFieldValue gives.
  void GetFieldCells(const std::vector<TField*>& fields, std::vector<TCellValue>& cells);
  // VarToStr(GetFieldValue(field)), without the copy of the value: an ANSI
  // text of a stored row is copied once, straight from the row.
  AnsiString GetFieldString(const TField* field);
  // Whether GetFieldValue(field) would be null or empty, without the copy.
  bool FieldValueIsNull(const TField* field);
  void SetFieldValue(TField* field, const Variant& value);
  // For each data field fields[i] that is null in the record being edited,
  // in order: sets it to *values[i] converted as SetFieldValue converts it,
  // without running its OnValidate and OnChange and whether ReadOnly or not,
  // and tells the controls of the field's change as SetFieldValue does
  // (while they are told, the field reads as writable and without
  // handlers). A null values[i] leaves the field alone. Raises as
  // SetFieldValue when a null field is to be written while not editing.
  void SetNullFieldValues(TField* const* fields, const Variant* const* values, std::size_t n);
  Variant GetOldFieldValue(const TField* field);

 protected:
  // The rows, from the descendant.
  virtual void InternalOpen() = 0;  // builds the columns and the first view
  virtual void InternalClose() = 0;
  virtual int ViewCount() = 0;
  virtual int ViewIndex() = 0;  // -1 when the view is empty
  virtual void SetViewIndex(int index) = 0;
  // Runs action while the fields read the view's row at index, leaving the
  // cursor and a record being edited as they are; false (nothing run) when
  // the dataset cannot, or index is the row being edited.
  virtual bool ReadViewRow(int index, const std::function<void()>& action) { return false; }
  // Fetches more rows when the view's end is reached; true when some came.
  virtual bool FetchMore() { return false; }
  virtual void FetchRest() {}
  virtual Variant ReadField(const TField* field) = 0;  // the current record's stored value
  // ReadField of each of n data fields (ReadField by ReadField unless the
  // descendant reads them together).
  virtual void ReadFields(TField* const* fields, std::size_t n, Variant* values);
  // The stored cells of n data fields of the current record (all Other
  // unless the descendant reads them from its rows).
  virtual void ReadCells(TField* const* fields, std::size_t n, TCellValue* cells);
  // Whether ReadField(field) would be null or empty (the descendant can tell
  // without decoding the value).
  virtual bool ReadFieldIsNull(const TField* field);
  virtual Variant ReadOldField(const TField* field) = 0;
  virtual void InternalEdit() = 0;               // loads the edit buffer from the current record
  virtual void InternalInsert(bool append) = 0;  // a blank record in the edit buffer
  virtual void InternalPost() = 0;
  virtual void InternalCancel() = 0;
  virtual void InternalDelete() = 0;
  virtual TBookmark InternalBookmark() = 0;
  virtual int BookmarkIndex(const TBookmark& bookmark) = 0;  // -1 when gone
  virtual void FilterChanged() {}
  // Checks a text entered into a field before it is stored (TField::SetText);
  // raises when the dataset refuses it.
  virtual void CheckEntryText(const TField*, const AnsiString&) {}
  // The edit buffer, one value per column (dsEdit, dsInsert).
  std::vector<Variant>& EditBuffer() { return editBuffer_; }
  // Calculated values of the current record.
  std::vector<Variant>& CalcBuffer() { return calcBuffer_; }
  void InvalidateCalc() { calcValid_ = false; }
  void CalculateFields();
  // Called after the current record changed: calculated fields, nested
  // datasets, controls.
  void RecordMoved(bool scrolled);
  void SetState(TDataSetState value);
  // Binds the fields to the columns of the layout (data fields by name);
  // without any fields, creates a default field per column.
  void BindFields(const TRecordLayout& layout);
  // Set by a descendant just before a close that an open follows: the
  // default fields stay through the close (unbound), and the open's
  // BindFields keeps those of its columns' names and field classes, with
  // the settings the columns give, in their order, as the fields it would
  // make for them; it frees the others and makes the missing ones. Cleared
  // by the open.
  bool keepDefaultFields_ = false;
  // Whether field has every setting a default field made for col has:
  // nothing set on it since, nothing watching it or owned by it (of the
  // classes whose settings are all known here).
  static bool IsUntouchedDefaultField(const TField* field, const TColumn& col);
  // Whether a data source shows this dataset.
  bool HasDataSources() const { return !sources_.empty(); }
  void SetBofEof(bool bof, bool eof) {
    bof_ = bof;
    eof_ = eof;
  }
  // Reopens the view of a nested dataset after the master moved.
  virtual void MasterChanged();
  void Notification(TComponent* component, TOperation operation) override;
  void CheckActive() const;
  void CheckInactive() const;
  bool opening_ = false;
  // Set while the fields read a row other than the current one (filters,
  // searches): they show its stored values, never the edit buffer.
  bool readingOtherRow_ = false;

 private:
  friend class TDataSource;
  friend class TField;
  friend class TRecordJournal;
  void DoAfterScroll();
  void TellSources(TDataEvent event, TObject* info);
  void BeginInsert(bool append);
  // Whether a data field's value comes from the edit buffer (the record
  // being edited, inserted or calculated), not from a stored row.
  bool ReadsEditBuffer() const;
  // Whether all of fields are data fields read from the stored row.
  bool ReadsStoredRow(const std::vector<TField*>& fields) const;
  // A default field for col, added to the fields.
  TField* MakeDefaultField(const TColumn& col);
  // The settings a column gives its default field: size, required,
  // read-only, visible.
  static void TakeColumnSettings(TField* f, const TColumn& col);
  // BindFields' use of the default fields kept through a close.
  void KeepFittingDefaultFields(const TRecordLayout& layout);
  void RegisterField(TField* field);
  void UnregisterField(TField* field);

  TDataSetState state_ = dsInactive;
  TFields fields_;
  TFieldDefs fieldDefs_;
  TDataSetField* dataSetField_ = nullptr;
  std::vector<TDataSet*> nested_;
  std::vector<TDataSource*> sources_;
  std::vector<Variant> editBuffer_;
  // The journals watching the current record: a write keeps the value it
  // replaces in each, and an edit buffer about to be emptied all of its own.
  std::vector<TRecordJournal*> journals_;
  void KeepForJournals(std::size_t column, const Variant& value);
  void KeepBufferForJournals();
  std::vector<Variant> calcBuffer_;
  bool calcValid_ = false;
  bool modified_ = false;
  bool bof_ = true, eof_ = true;
  int disableCount_ = 0;
  bool pendingChange_ = false;
  AnsiString filter_;
  bool filtered_ = false;
  TFilterOptions filterOptions_;
};

// Splits "A;B;C" into the names, trimmed.
std::vector<AnsiString> SplitFieldNames(const AnsiString& names);

}  // namespace vcl
