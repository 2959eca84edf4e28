// TdmSingle: the data module of a single-table document window, and the
// base of the master-detail one. Beyond the head dataset it keeps values
// from one new document to the next, numbers the last head key
// automatically, fills the presets the host hands in, holds the key values
// and the key condition of the current document, fills a new head record
// (kept values, presets, customisation, user-defined fields), follows a
// save with the kept values and the row colours, reports the head's
// reconcile errors, offers the multi-select column of the head grid,
// sorts the head by a clicked column and checks the base-data permissions
// of the head's loss lines.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "datamodules/dmBase.h"
#include "kernel/UDFFields.h"

namespace dizo {

// The placeholder of a kept field with no value.
inline constexpr const char* KeptEmptyValue = " ";
inline constexpr const char* MultiSelectFieldName = "MultiSelected";
inline constexpr const char* SingleSortLogPrefix = "Single-763:";

// The number of comma-separated entries of a key list (0 for an empty list).
int KeyCount(const AnsiString& List);
// The code of a combo box item "shown<TAB>code" whose code is Value
// exactly; found is false (and Shown untouched) when no item has it.
bool FindComboItem(const vcl::TStrings& Items, const AnsiString& Value, AnsiString& Shown);

class IOLEExcel;

// The most body lines a head-and-body export writes.
inline constexpr int MaxExportLines = 65535;

class TdmSingle : public TdmBase {
  VCL_CLASS(TdmSingle, TdmBase)
  explicit TdmSingle(vcl::TComponent* AOwner);
  ~TdmSingle() override;

  // --- State.
  bool AutoKeyFlag = false;
  TStringList KeptValues;  // name=stored value as text, then a blank
  // The stored values of the kept fields that had one when last saved.
  std::map<AnsiString, Variant> KeptFieldValues;
  TField* HeadSortField = nullptr;
  TField* MultiSelectField = nullptr;
  int KeyFieldCount = 0;
  Variant PresetValues;  // [0][i] field names, [1][i] values
  AnsiString HeadOrder;
  bool MultiSelectVisible = false;
  // The spreadsheet component of the exports (owned by the module; nullptr
  // when none is registered).
  IOLEExcel* OLEExcel1 = nullptr;
  // The clock of the export file names (the local time when empty).
  std::function<vcl::TDateTime()> ExportClock;

  // --- Virtual operations, in their order.
  virtual void SetAutoKey(bool On);
  virtual void ApplyPresetValues();
  virtual void GetAutoKeyField(AnsiString& Name);
  // The exports of DataSet's visible fields into a spreadsheet file under
  // the user's export folder (ExportFileName), each offering to open it:
  // an .xls file written without the spreadsheet program (numbers typed),
  // a workbook through it with typed cells (TypedNumbers: floats as
  // numbers with their decimals, else as texts), a workbook of display
  // texts. True when the file was written or there was nothing to export;
  // False when no file could be written.
  virtual bool ExportToXlsFile(TDataSet* DataSet, vcl::TComponent* Grid);
  virtual void SyncBodyKeys() {}
  virtual bool ExportToExcel(TDataSet* DataSet, vcl::TComponent* Grid, bool TypedNumbers);
  virtual bool ExportToExcelAsText(TDataSet* DataSet, vcl::TComponent* Grid);
  virtual void FetchAllRecords(vcl::TCustomClientDataSet* DataSet);
  using TdmBase::GetFieldDecimals;
  // The decimals of the first decimal group 0 to 10 that names FieldName
  // (as a whole name); Default when none does.
  virtual int GetFieldDecimals(const AnsiString& FieldName, int Default);
  // Text := DisplayText, or the shown text of the item of the field's combo
  // box whose code is DisplayText.
  virtual void GetComboDisplayText(TDataSet* DataSet, vcl::TComponent* Grid, AnsiString& Text,
                                   const AnsiString& DisplayText, const AnsiString& FieldName);
  virtual void ApplyHomeCurrencyFormats();

  void SetDefaultValues() override;
  void SetMainKeyFields(const AnsiString& List) override;
  bool CheckAllBaseLimited() override;
  bool SaveChanges(TDataSet* DataSet) override;

  // --- Kept values.
  void SetKeptFields(const AnsiString& List);
  void SaveKeptValues();
  void RestoreKeptValues();
  void ClearKeptValues();

  // --- Keys.
  void SaveKeyValues();
  bool BuildKeyWhere(AnsiString& Where);

  void SetMultiSelectVisible(bool Visible);
  void LoadUDFValues(TDataSet* DataSet, TUDFFields* Definitions);
  void RefreshRowColor();
  void SortMainByField(const AnsiString& FieldName);

  // --- Events.
  // Adds the multi-select column to the head's declared fields; a head
  // without declared fields gets none.
  void cdsMainBeforeOpen(TDataSet* DataSet) override;
  void cdsMainAfterScroll(TDataSet* DataSet) override;
  void cdsMainReconcileError(vcl::TCustomClientDataSet* DataSet, vcl::EReconcileError* E,
                             vcl::TUpdateKind UpdateKind, vcl::TReconcileAction& Action);
  void MultiSelectedGetText(TField* Sender, AnsiString& Text, bool DisplayText);

  // The export folder (working folder + "c_data\" + user id) and a new
  // file name in it (program id, "_", the clock as yyyymmddhhnnss, ".xls";
  // "_2", "_3" ... before ".xls" when taken). EInOutError for an id that
  // could leave its folder.
  AnsiString ExportFolder() const;
  AnsiString ExportFileName(const AnsiString& Folder) const;
  // While an export writes (Keep true until false), GetComboDisplayText
  // looks up each dataset field's combo box once, not at every value: the
  // windows and their combo boxes stay as they are while it writes.
  void KeepComboLookups(bool Keep);

  void Define();

 protected:
  // The language text of Key in Section, Default without an owner.
  AnsiString LangText(const AnsiString& Section, const AnsiString& Key, const AnsiString& Default) const;
  // Shows E Code for a failed permission check: List "ALL" with an empty
  // argument, else the refused keys one per line.
  void ShowLimitedMessage(const AnsiString& AllCode, const AnsiString& ListCode, const AnsiString& List);

 private:
  bool autoKeyRequired_ = false;  // Required of the auto-key field before numbering took it
  // The items of the combo box of a dataset's field (nullptr for none).
  vcl::TStrings* ComboItems(TDataSet* DataSet, const AnsiString& FieldName);
  struct TComboLookup {
    const TDataSet* DataSet;
    AnsiString FieldName;
    vcl::TStrings* Items;
  };
  bool keepComboLookups_ = false;
  std::vector<TComboLookup> comboLookups_;
  std::size_t lastComboLookup_ = 0;  // where the next search starts: fields come in the same order
  void TakeAutoKeyField(const AnsiString& Name);
  void ReleaseAutoKeyField();
};

}  // namespace dizo
