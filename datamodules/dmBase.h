// TdmBase: the head level of the data-module chain. It adds the head record
// set of a document (cdsMain with its data source and the head's row-colour
// dataset), opened by the server's metadata for the program and fetched in
// packets of MAX_RECORD records; the numeric precision of the document's
// tables, enforced on entry; the display and edit formats of quantity and
// money fields (decimal groups, the system's quantity decimals, the user's
// number settings); sorting a client dataset by a clicked column; the
// base-data permission check of a dataset's records through the server; and
// the head dataset's record events.
#pragma once

#include <map>
#include <unordered_map>
#include <utility>

#include "datamodules/DocumentOwner.h"
#include "datamodules/dmRadical.h"
#include "platform/vcl/wwDataSource.h"

namespace dizo {

using vcl::TStringList;

// The daily log of the head level's failures is named after the program id.
inline constexpr const char* BaseSortLogPrefix = "BaseCD-794:";
inline constexpr const char* BaseLimitedAskPrefix = "BaseCD-876(对单身或子单身加基础数据权限时出错):";
inline constexpr const char* BaseLimitedReadPrefix =
    "BaseCD-876(解读对单身或子单身加基础数据权限的结果时出错):";

// The kinds of a currency's decimals, in order.
enum TCurrencyDigitType { cdtPrice, cdtMoney, cdtUnitCost, cdtCostsAmount };

// The decimals of one currency.
struct TCurrencySetting {
  AnsiString Code;
  int Decimals[4] = {0, 0, 0, 0};  // by TCurrencyDigitType
};

// The position (1-based) of the first occurrence of Word in Text whose
// neighbours are the text's ends or one of CR, LF, blank, ",", ":" and ";";
// 0 when there is none or Word is empty.
int FindWord(const AnsiString& Word, const AnsiString& Text);
// The largest value a numeric definition of Precision digits with
// DefinitionDecimals allows for a field shown with Decimals: the integer
// digits as nines, a point and min(Decimals, DefinitionDecimals) nines ("" when
// Precision - DefinitionDecimals is not positive).
AnsiString NumericLimitText(int Precision, int DefinitionDecimals, int Decimals);
// The main select columns of M11_SELECT and the columns and join of
// D11_SELECT, as the query dialog reads them.
AnsiString MainSelectColumns(const AnsiString& Text);
void DetailSelectParts(const AnsiString& Text, AnsiString& Columns, AnsiString& Join);
// Whether a field of this type can order a dataset (not a dataset, object,
// blob, aggregate, variant, binary or calculated field).
bool IsSortableField(const vcl::TField* Field);

// Edition 5.0's number-field classes: twelve fixed classes, 0 to 11, with
// their decimals (-1: as many as the value has, up to seven).
inline constexpr int NumberClassCount = 12;
// The decimals of class n (0 to 4 for classes 0 to 4, -1 for 5 to 10, 7 for
// 11); EVariantError "Variant array index out of bounds -- FNumberLength"
// outside 0 to 11.
int NumberClassDecimals(int n);
// The display and edit formats of a class with Decimals: "#,##0." and
// "##0." followed by that many "#" (-1: seven).
void NumberClassFormats(int Decimals, AnsiString& DisplayFormat, AnsiString& EditFormat);
// The number an entry of a class field stores: the trimmed text without
// group separators, rounded to Decimals (-1: not rounded); a blank entry is
// 0. False for a text that is no number.
bool NumberClassValue(const AnsiString& Text, int Decimals, double& Value);

class TdmBase : public TdmRadical {
  VCL_CLASS(TdmBase, TdmRadical)
  explicit TdmBase(vcl::TComponent* AOwner);
  ~TdmBase() override;

  // --- Components.
  vcl::TwwClientDataSet* cdsMain = nullptr;
  vcl::TwwDataSource* dsMain = nullptr;
  vcl::TwwClientDataSet* cdsMainColor = nullptr;
  vcl::TwwDataSource* dsMainColor = nullptr;

  // --- State.
  AnsiString MainKeyFields;  // M11_KEY
  AnsiString MainSelect, DetailSelect, DetailJoin;
  TStringList NumericDefs;  // name=precision.decimals
  vcl::Integer ServerRecCount = 0;
  bool FetchFlag = true;
  AnsiString QuantityFields;
  Variant KeyValues[11];  // entries 1 to 10
  AnsiString MainTable;   // M11_TABLE
  AnsiString AutoKeyField;
  AnsiString DocDateField;
  bool MoneyZeroPadding = true, MoneyThousands = true, QuantityZeroPadding = true, QuantityThousands = true;
  TStringList DecimalGroups;       // n=field list
  TStringList CurrencyFieldLists;  // field||kind=field list

  // --- Virtual operations, in their order.
  virtual void SetMainKeyFields(const AnsiString& List);
  virtual void SetMainSelect(const AnsiString& Text);
  virtual void SetDetailSelect(const AnsiString& Text);
  virtual void AfterFormBind() {}
  virtual void LoadNumericFieldDefs(const AnsiString& Table);
  virtual void ApplyCurrencyFormats(TDataSet* DataSet, const AnsiString& CurrencyField,
                                    const AnsiString& CurrencyCode);
  virtual void HookCurrencyField(TField* Field);
  virtual bool CheckBaseLimited(TDataSet* DataSet, const AnsiString& Prefix, AnsiString& List);
  virtual bool CheckAllBaseLimited() { return true; }
  virtual void ShowSystemFields(bool Show);

  bool OpenData() override;
  bool IsLocalServer() override;

  // --- Number formats.
#if EDITION == 50
  // The field list of each number class ("dataset:field,field;...") and
  // the decimals of each, fixed at creation.
  AnsiString FNumberFields[NumberClassCount];
  int FNumberLength[NumberClassCount] = {};
  // Whether n is a class; EVariantError naming What when it is not.
  static void CheckNumberClass(int n, const char* What);
  // The class of a field of a dataset: its dataset's section of a class
  // list names it (both without regard to case); -1 for none.
  int NumberClassOf(const AnsiString& DataSetName, const AnsiString& FieldName) const;
#endif
  void SetDecimalGroup(int n, const AnsiString& List);
  AnsiString GetDecimalGroup(int n) const;
  void SetQuantityFields(const AnsiString& List);
  void LoadNumberFieldsSetting();
  int GetFieldDecimals(const AnsiString& FieldName);
  int GetCurrencyDecimals(const AnsiString& CurrencyCode, TCurrencyDigitType Kind);
  void ApplyNumberFormats(const AnsiString& List, int Decimals, bool Money);
  // The system's quantity decimals (sys068; 3 when it is not a number).
  int QuantityDecimals();

  // --- Sorting.
  void SortByField(vcl::TCustomClientDataSet* DataSet, const AnsiString& FieldName,
                   vcl::TCustomClientDataSet* MasterDataSet);
  TField* GetIndexField(vcl::TCustomClientDataSet* DataSet);
  bool IsIndexAscending(vcl::TCustomClientDataSet* DataSet);

  // --- Published handlers.
  // Numeric entry: commas removed, rounded to the field's decimals and
  // checked against the column's precision. Text that is not a number
  // raises EConvertError naming the field; a value out of range shows
  // E 100280 or E 100288 and aborts. Either way the field keeps its value.
  void NumberFieldSetText(TField* Sender, const AnsiString& Text);
  void QuantityFieldGetText(TField* Sender, AnsiString& Text, bool DisplayText);
  void MoneyFieldGetText(TField* Sender, AnsiString& Text, bool DisplayText);

  // --- Head events.
  virtual void cdsMainBeforeOpen(TDataSet* DataSet) {}
  virtual void cdsMainAfterOpen(TDataSet* DataSet);
  virtual void cdsMainAfterEdit(TDataSet* DataSet);
  virtual void cdsMainBeforePost(TDataSet* DataSet);
  virtual void cdsMainBeforeScroll(TDataSet* DataSet);
  virtual void cdsMainAfterScroll(TDataSet* DataSet);
  virtual void cdsMainNewRecord(TDataSet* DataSet);

  void DataModuleCreate(vcl::TObject* Sender);
  void DataModuleDestroy(vcl::TObject* Sender);
  void Define();

  IDocumentOwner* DocumentOwner() const;

 protected:
  // The owner form's edit state (0 without a document owner).
  int FormEditState() const;
  // Writes a line to the daily log named after the program id.
  void LogToProgram(const AnsiString& Line) const;
  // Runs body with both datasets' events suspended and their controls
  // disabled, the master moved to its next record and back afterwards.
  void RefreshMaster(TDataSet* Master, TDataSet* Other);

 private:
  int quantityDecimals_ = 3;  // sys068's number (3 without one), read once
  bool quantityDecimalsRead_ = false;
  std::map<AnsiString, TCurrencySetting> currencies_;
  int GroupDecimals(const AnsiString& FieldName) const;
  int MoneyDecimals(const AnsiString& FieldName);
  // Where the number lists name a field: the quantity list, the decimals of
  // the first decimal group naming it (GroupDecimals), whether a currency
  // list names it. Found once per name while QuantityFields, DecimalGroups
  // and CurrencyFieldLists stay as they were.
  struct TDecimalsSource {
    bool Blank = false;
    bool Quantity = false;
    int Group = -1;
    bool Money = false;
  };
  TDecimalsSource DecimalsSource(const AnsiString& FieldName);
  // Field names as keys: hashed even when there are few of them.
  struct TNameHash {
    std::size_t operator()(const AnsiString& Name) const { return std::hash<std::string_view>()(Name); }
  };
  std::unordered_map<AnsiString, TDecimalsSource, TNameHash> decimalsSources_;
  // The lists the sources were found under (the two string lists tell of
  // their changes; QuantityFields and the separators are compared).
  AnsiString decimalsQuantityFields_;
  char decimalsSeparators_[2] = {0, 0};
  bool decimalsSourcesValid_ = false;
  AnsiString FormatNumber(TField* Sender, int Decimals, bool Thousands, bool ZeroPadding, bool Round);
  // NumericDefs.Values(FieldName), found through an index of the names
  // (upper-cased, the first line of a name) made again after any change.
  AnsiString NumericDefinition(const AnsiString& FieldName) const;
  mutable std::map<AnsiString, AnsiString> numericDefIndex_;
  // The answers by the name as asked, made again with the index.
  mutable std::unordered_map<AnsiString, AnsiString, TNameHash> numericDefByName_;
#if EDITION != 50
  // The largest value a definition ("precision.decimals") allows for a field
  // shown with Decimals, as NumericLimitText writes it and as it reads; made
  // once for each definition and number of decimals.
  struct TNumericLimit {
    AnsiString Text;
    double Largest = 0;
  };
  const TNumericLimit& NumericLimit(const AnsiString& Definition, int Decimals);
  std::map<std::pair<AnsiString, int>, TNumericLimit> numericLimits_;
#endif
  mutable bool numericDefIndexValid_ = false;
};

}  // namespace dizo
