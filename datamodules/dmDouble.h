// TdmDouble: the data module of a master-detail document window. It adds
// the body lines (cdsBody1, nested in the head), their data source, the
// body's row-colour dataset, and a shadow clone of the body that numbers
// lines, carries values from the last line and finds duplicate keys without
// moving the body cursor. New lines are keyed (the head's keys, or
// placeholders for a document that has no number yet), numbered and
// defaulted; all lines are re-keyed before a save; a changed line puts the
// head into edit state; the base-data permissions of the body and
// component lines are checked; the status bar shows the head and body
// record counts; the body sorts by a clicked column; and reconcile errors
// of body lines are reported by the body's own handler.
#pragma once

#include "datamodules/dmSingle.h"

namespace dizo {

// The key text of a body line whose document has no number yet.
inline constexpr const char* BodyKeyPlaceholder = "~~~~~~~~~~~~~~~~~~~~";
inline constexpr const char* DoubleSortLogPrefix = "DoubleCD-1025:";
// The daily log of body reconcile errors.
inline constexpr const char* BodySaveLogName = "保存失败";

// "n/m" for record n of m, "0/0" when either is 0.
AnsiString RecordCountText(int RecNo, int Count);

// The failure of the body clone's refill after a body line was posted or
// deleted (the line itself is in the body).
inline constexpr const char* CopyBodyCloneError = "Copy Body Clone Error!!";

class TdmDouble : public TdmSingle {
  VCL_CLASS(TdmDouble, TdmSingle)
  explicit TdmDouble(vcl::TComponent* AOwner);
  ~TdmDouble() override;

  // --- Components.
  vcl::TwwClientDataSet* cdsBody1 = nullptr;
  vcl::TwwDataSource* dsBody1 = nullptr;
  vcl::TwwDataSource* dsBodyColor = nullptr;
  vcl::TwwClientDataSet* cdsBodyColor = nullptr;
  // A cloned cursor of cdsBody1; in edition 5.0 a plain dataset holding a
  // copy of the body lines, refilled after each body post and delete.
  vcl::TwwClientDataSet* ShadowClone = nullptr;

  // --- State.
  AnsiString BodyKeyFields;  // D11_KEY: the head keys first, the line number last
  AnsiString HeadToBodyMap;  // "head->body" pairs, comma-separated
  bool AutoLineNumber = true;
  AnsiString LineNumberField;
  bool BodyChangeFlag = true;
  // Set by the copy command while it writes the last copied body line.
  bool LastCopiedRow = false;
  TField* SortField = nullptr;
  AnsiString SavedBodyIndex;  // "IndexName=..." or "IndexFieldNames=..."
  AnsiString BodyOrder;
  // The head's dataset field the body is nested in; empty: the head's first
  // dataset field.
  AnsiString BodyDataSetFieldName;

  // --- Virtual operations, in their order.
  virtual void InitBodyRecord();
  virtual void EditMainRecord();
  virtual bool RestoreBodyIndex();
  // --- Further overridable operations, in their order.
  virtual bool RejectBodyRecord() { return false; }
  virtual void NextLineNumber(TDataSet* DataSet, const AnsiString& FieldName, AnsiString& Text);
  // Hooks for a module's own checks of a body line; this level passes
  // nothing: False, and Flags Count + 1 False flags (bounds 0 to Count).
  virtual bool CheckBodyValue() { return false; }
  virtual void GetBodyFieldFlags(int Count, Variant& Flags, const Variant& Values);
  virtual void PrepareBodyEdit() {}

  bool OpenData() override;
  void ShowSystemFields(bool Show) override;
  // Writes the head's keys into every body line before a save. A line that
  // does not take them stops the walk: it is cancelled and EDatabaseError
  // names it, so that no line is saved with placeholder keys.
  void SyncBodyKeys() override;
  void GetAutoKeyField(AnsiString& Name) override;
  bool CheckAllBaseLimited() override;

  void SetBodyKeyFields(const AnsiString& List);
  void SetBodyAutoNumber(bool On);
  bool BodyKeyExists(TField* Field, const AnsiString& Fields);
  bool CloneBody();
#if EDITION == 50
  // The body clone refilled from cdsBody1 (its fields made first when it has
  // none); raises CopyBodyCloneError when the copy fails.
  void RefillBodyClone();
#endif
  void CopyHeadKeysToBody();
  void SetBodyKeyPlaceholders();
  void CopyMappedHeadFields();
  void CopyFromLastBodyLine();
  void SortBodyByField(const AnsiString& FieldName);

  // The exports of every head record's body lines, one row per line: the
  // head's key fields, then the body's visible fields; at most
  // MaxExportLines lines (with a warning beyond). As the single-table
  // exports: a workbook through the spreadsheet program, or an .xls file.
  bool ExportHeadBodyToExcel(TDataSet* Head, TDataSet* Body, bool TypedNumbers, vcl::TComponent* Grid);
  bool ExportHeadBodyToXls(TDataSet* Head, TDataSet* Body, vcl::TComponent* Grid);
  // Nests cdsBody1 in the head's dataset field when it is not nested.
  bool NestBody();

  // --- Events.
  void cdsMainAfterOpen(TDataSet* DataSet) override;
  void cdsMainAfterScroll(TDataSet* DataSet) override;
  void cdsMainAfterPost(TDataSet* DataSet);
  void cdsBody1AfterOpen(TDataSet* DataSet);
  void cdsBody1AfterEdit(TDataSet* DataSet);
  void cdsBody1BeforePost(TDataSet* DataSet);
  void cdsBody1AfterPost(TDataSet* DataSet);
  void cdsBody1AfterDelete(TDataSet* DataSet);
  void cdsBody1AfterScroll(TDataSet* DataSet);
  void cdsBody1NewRecord(TDataSet* DataSet);
  void cdsBody1ReconcileError(vcl::TCustomClientDataSet* DataSet, vcl::EReconcileError* E,
                              vcl::TUpdateKind UpdateKind, vcl::TReconcileAction& Action);
  void dsBody1DataChange(vcl::TObject* Sender, TField* Field);

  void DataModuleCreate(vcl::TObject* Sender);
  void Define();

 private:
  void ShowHeadCount();
  void ShowBodyCount();
#if EDITION == 50
  // The body row each record of the clone copies, in order: a post or a
  // delete that keeps the others in place updates one record of the clone.
  std::vector<const vcl::TRowNode*> cloneRows_;
  // The largest line number the clone holds (-1: not known, read again).
  vcl::Int64 cloneHighest_ = -1;
  bool RefillBodyCloneLine(bool Deleted);
  // The line number of the clone's current record (0 for none).
  vcl::Int64 CloneLineNumber();
#endif
};

}  // namespace dizo
