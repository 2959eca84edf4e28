/*
 * Runs the head dataset of a document and what hangs on it: opening, number formats and limits,
 * sorting, and the check of base-data permissions. OpenData takes table, keys and select texts
 * from the broker and opens cdsMain; its AfterOpen handler then installs field conversion, applies
 * currency formats and asks the server for the record count. The field lists (quantity, decimal
 * groups, currency) decide a field's decimals, and the text handlers use these for showing,
 * rounding and range checks. Lookups are cached and dropped when a list reports a change.
 * FetchFlag is shared between scrolling and sorting and decides whether a scroll fetches the next
 * packet.
 */
#include "datamodules/dmBase.h"

#include <algorithm>

#include "kernel/knlDataSets.h"
#include "kernel/knlLog.h"
#include "kernel/knlProps.h"
#include "kernel/knlStrings.h"
#include "platform/automation/XMLDOM.h"
#include "platform/rtl/Definitions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TdmBase)
VCL_DEFINITION(TdmBase, Define)

VCL_PUBLISHED(TdmBase) {
  // The text names here stand beside the handlers they publish, so renaming a handler means
  // deciding whether its published name may change too.
  Method("NumberFieldSetText", &TdmBase::NumberFieldSetText);
  Method("QuantityFieldGetText", &TdmBase::QuantityFieldGetText);
  Method("MoneyFieldGetText", &TdmBase::MoneyFieldGetText);
  Method("cdsMainBeforeOpen", &TdmBase::cdsMainBeforeOpen);
  Method("cdsMainAfterOpen", &TdmBase::cdsMainAfterOpen);
  Method("cdsMainAfterEdit", &TdmBase::cdsMainAfterEdit);
  Method("cdsMainBeforePost", &TdmBase::cdsMainBeforePost);
  Method("cdsMainBeforeScroll", &TdmBase::cdsMainBeforeScroll);
  Method("cdsMainAfterScroll", &TdmBase::cdsMainAfterScroll);
  Method("cdsMainNewRecord", &TdmBase::cdsMainNewRecord);
}

namespace {

// Characters such as '.', '=' and tab are no boundary, so FindWord does not find "MF001" inside
// "CMSMF.MF001".
bool IsWordBoundary(char c) { return c == '\r' || c == '\n' || c == ' ' || c == ',' || c == ':' || c == ';'; }

// The first " FROM " keyword of an upper-cased text outside parentheses
// (0-based, npos for none).
std::size_t FindFromOutsideParentheses(const AnsiString& Text) {
  // The depth count skips a FROM inside a subselect column: in "(SELECT X FROM T) Y FROM U" the
  // first FROM is met at depth 1 and passed over, the second at depth 0 and returned.
  int depth = 0;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '(') ++depth;
    if (Text[i] == ')') --depth;
    if (depth == 0 && Text.compare(i, 4, "FROM") == 0) return i;
  }
  return AnsiString::npos;
}

AnsiString ReplaceAllText(const AnsiString& Text, const AnsiString& Old, const AnsiString& New) {
  AnsiString result;
  ReplaceAll(Text, Old, New, result, false);
  return result;
}

// Cuts off the verb together with the first column; a text without a comma comes back unchanged.
AnsiString DropToFirstComma(const AnsiString& Text) {
  const auto comma = Text.find(',');
  return comma == AnsiString::npos ? Text : Text.substr(comma + 1);
}

}  // namespace

// Returns a 1-based position, 0 for none or for an empty word, and compares case-sensitively. A
// hit inside a longer name is passed over and the search goes on one character later: "TA01" in
// "TA011,TA01" fails at the first place because '1' follows, and gives 7 for the second.
int FindWord(const AnsiString& Word, const AnsiString& Text) {
  if (Word.empty()) return 0;
  for (std::size_t at = Text.find(Word); at != AnsiString::npos; at = Text.find(Word, at + 1)) {
    const std::size_t end = at + Word.size();
    const bool before = at == 0 || IsWordBoundary(Text[at - 1]);
    const bool after = end == Text.size() || IsWordBoundary(Text[end]);
    if (before && after) return int(at) + 1;
  }
  return 0;
}

// Builds the largest value a definition allows, as text. Precision counts all digits, so 10 with 3
// decimals leaves 7 before the point; with Decimals 2 the result is "9999999.99", with -1 (no own
// setting) "9999999.999". Decimals above the definition's are cut to it, and an empty result means
// that there is no limit.
AnsiString NumericLimitText(int Precision, int DefinitionDecimals, int Decimals) {
  const int digits = Precision - DefinitionDecimals;
  if (digits <= 0) return "";
  const int m = Decimals < 0 ? DefinitionDecimals : std::min(Decimals, DefinitionDecimals);
  AnsiString text(std::size_t(digits), '9');
  if (m > 0) text += "." + AnsiString(std::size_t(m), '9');
  return text;
}

// Reduces a select statement to its column list without the first column, in upper case: "select
// A, B as C from T" becomes "B C".
AnsiString MainSelectColumns(const AnsiString& Text) {
  AnsiString text = DropToFirstComma(UpperCase(Text));
  const auto from = text.find("FROM");
  if (from != AnsiString::npos) text = text.substr(0, from);
  return ReplaceAllText(Trim(text), " AS ", " ");
}

// Splits a detail select into its columns and its join clause. "select A, B as C from T left join
// U on X=Y where Z=1" gives the columns "B C" and the join " left join U on X=Y ". Columns come
// out in upper case, while the join keeps the case of the original text.
void DetailSelectParts(const AnsiString& Text, AnsiString& Columns, AnsiString& Join) {
  const AnsiString upper = UpperCase(Text);
  const std::size_t from = FindFromOutsideParentheses(upper);
  const AnsiString head = from == AnsiString::npos ? upper : upper.substr(0, from);
  Columns = Trim(DropToFirstComma(ReplaceAllText(Trim(head), " AS ", " ")));
  Join.clear();
  if (from == AnsiString::npos) return;
  std::size_t first = AnsiString::npos;
  // The earliest of the three keywords starts the join. npos is the largest size_t, so a keyword
  // that is not found never wins the minimum.
  for (const char* keyword : {"LEFT", "RIGHT", "INNER"})
    first = std::min(first, upper.find(keyword, from + 4));
  if (first == AnsiString::npos) return;
  const std::size_t where = upper.find("WHERE", first);
  // The offsets were found in the upper-cased copy but cut the original, which relies on
  // upper-casing leaving the length unchanged. Without a WHERE the join runs to the end of the
  // text.
  Join = " " + Text.substr(first, where == AnsiString::npos ? AnsiString::npos : where - first);
}

// Calculated, internally calculated and aggregate fields are refused, as are structured, blob-like
// and raw byte types. SortByField leaves the order alone for these, and a null field counts as not
// sortable, so an unknown field name needs no check of its own.
bool IsSortableField(const TField* Field) {
  if (Field == nullptr || Field->Calculated() || Field->FieldKind == fkInternalCalc ||
      Field->FieldKind == fkAggregate)
    return false;
  switch (Field->DataType()) {
    case ftDataSet:
    case ftADT:
    case ftArray:
    case ftReference:
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftCursor:
    case ftBytes:
    case ftVarBytes:
    case ftUnknown:
      return false;
    default:
      return true;
  }
}

// ---------------------------------------------------------------------------
// Creation

TdmBase::TdmBase(TComponent* AOwner) : TdmRadical(AOwner) {
  // The handlers only mark the caches as stale; the next lookup rebuilds them. DecimalGroups and
  // CurrencyFieldLists share one flag because DecimalsSource draws on both.
  NumericDefs.OnChange = TNotifyEvent::Function([this](TObject*) { numericDefIndexValid_ = false; });
  DecimalGroups.OnChange = TNotifyEvent::Function([this](TObject*) { decimalsSourcesValid_ = false; });
  CurrencyFieldLists.OnChange = TNotifyEvent::Function([this](TObject*) { decimalsSourcesValid_ = false; });
}

// Looks a name up in two stages: first by its exact spelling, then upper-cased in the index. The
// answer is kept under the spelling asked for, misses included as "", so repeated calls skip the
// upper-casing.
AnsiString TdmBase::NumericDefinition(const AnsiString& FieldName) const {
  if (!numericDefIndexValid_) {
    numericDefIndex_.clear();
    numericDefByName_.clear();
    for (int i = 0; i < NumericDefs.Count(); ++i) {
      const AnsiString name = NumericDefs.Names(i);
      // emplace keeps the entry already there, so of two definitions whose names differ only in
      // case the first one counts.
      if (!name.empty()) numericDefIndex_.emplace(AnsiUpperCase(name), NumericDefs.ValueFromIndex(i));
    }
    numericDefIndexValid_ = true;
  }
  auto known = numericDefByName_.find(FieldName);
  if (known != numericDefByName_.end()) return known->second;
  auto it = numericDefIndex_.find(AnsiUpperCase(FieldName));
  return numericDefByName_.emplace(FieldName, it == numericDefIndex_.end() ? AnsiString() : it->second)
      .first->second;
}

TdmBase::~TdmBase() = default;

#if EDITION != 50
// Creates the components in code and names them. The names matter: ApplyNumberFormats finds a
// dataset through FindComponent with the name written in a field list, such as "cdsMain".
void TdmBase::Define() {
  cdsMain = new TwwClientDataSet(this);
  cdsMain->SetName("cdsMain");
  cdsMain->ValidateWithMask = true;
  cdsMain->FetchOnDemand = false;
  cdsMain->PacketRecords = 20;
  cdsMain->SetRemoteServer(MIDAS);
  cdsMain->BeforeOpen = Bind(this, &TdmBase::cdsMainBeforeOpen);
  cdsMain->AfterOpen = Bind(this, &TdmBase::cdsMainAfterOpen);
  cdsMain->AfterEdit = Bind(this, &TdmBase::cdsMainAfterEdit);
  cdsMain->BeforePost = Bind(this, &TdmBase::cdsMainBeforePost);
  cdsMain->BeforeScroll = Bind(this, &TdmBase::cdsMainBeforeScroll);
  cdsMain->AfterScroll = Bind(this, &TdmBase::cdsMainAfterScroll);
  cdsMain->OnNewRecord = Bind(this, &TdmBase::cdsMainNewRecord);
  dsMain = new TwwDataSource(this);
  dsMain->SetName("dsMain");
  dsMain->SetDataSet(cdsMain);
  cdsMainColor = new TwwClientDataSet(this);
  cdsMainColor->SetName("cdsMainColor");
  cdsMainColor->ValidateWithMask = true;
  cdsMainColor->FetchOnDemand = false;
  cdsMainColor->PacketRecords = 20;
  cdsMainColor->SetRemoteServer(MIDAS);
  dsMainColor = new TwwDataSource(this);
  dsMainColor->SetName("dsMainColor");
  OnCreate = Bind(this, &TdmBase::DataModuleCreate);
  OnDestroy = Bind(this, &TdmBase::DataModuleDestroy);
}
#endif

// The formatting flags start switched on; LoadNumberFieldsSetting may later replace them with the
// user's choice.
void TdmBase::DataModuleCreate(TObject* Sender) {
  TdmRadical::DataModuleCreate(Sender);
  FetchFlag = true;
  MoneyZeroPadding = MoneyThousands = QuantityZeroPadding = QuantityThousands = true;
}

void TdmBase::DataModuleDestroy(TObject* Sender) {
  // Datasets are closed while the connection is still open, then the connection, and the inherited
  // clean-up comes last.
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* ds = As<TDataSet>(Components(i))) {
      try {
        ds->Close();
      } catch (const Exception&) {
        // Closing on the way out must not stop the other datasets.
      }
    }
  if (MIDAS->Connected()) MIDAS->Close();
  TdmRadical::DataModuleDestroy(Sender);
}

// Gives null when the owner is absent or is no document, so callers have to test the result.
IDocumentOwner* TdmBase::DocumentOwner() const { return dynamic_cast<IDocumentOwner*>(Owner()); }

// 0 stands for a module without a document as owner; cdsMainAfterEdit acts on state 1 alone.
int TdmBase::FormEditState() const {
  IDocumentOwner* owner = DocumentOwner();
  return owner != nullptr ? owner->EditState() : 0;
}

void TdmBase::LogToProgram(const AnsiString& Line) const {
  WriteAlertLog(Broker != nullptr && !Broker->ProgramID.empty() ? Broker->ProgramID : AnsiString("DIZO27C"),
                Line);
}

bool TdmBase::IsLocalServer() { return MIDAS->InProcess(); }

// ---------------------------------------------------------------------------
// Opening

#if EDITION != 50
bool TdmBase::OpenData() {
  // Without a broker neither the table nor the keys can be asked for, so this is raised before
  // anything is changed.
  if (Broker == nullptr) throw EComponentError("The data module has no broker to open its data with");
  cdsMain->PacketRecords = Broker->MaxRecord();
  MainTable = Broker->GetServerValue("M11_TABLE");
  SetMainKeyFields(Broker->GetServerValue("M11_KEY"));
  // substr on an empty setting yields "", so a missing value counts as not "Y" and the select
  // texts stay as they are.
  if (Broker->GetSysValue("SYS150").substr(0, 1) == "Y") {
    SetMainSelect(Broker->GetServerValue("M11_SELECT"));
    SetDetailSelect(Broker->GetServerValue("D11_SELECT"));
  }
  cdsMain->Open();
  SetupSystemFields(cdsMain);
  // The result is taken before the colour dataset is opened, so it speaks for the head alone. An
  // exception from opening the head itself is not caught here and reaches the caller.
  const bool opened = cdsMain->Active();
  try {
    cdsMainColor->PacketRecords = cdsMain->PacketRecords;
    cdsMainColor->SetRemoteServer(MIDAS);
    cdsMainColor->ProviderName = "pvdColor";
    cdsMainColor->Open();
  } catch (const Exception&) {
    // The row colours are optional: the document works without them.
  }
  return opened;
}
#endif

#if EDITION != 50
void TdmBase::SetMainKeyFields(const AnsiString& List) {
  // The comparison ignores case, so a list that differs only in case leaves the present spelling
  // in place.
  if (!SameText(List, MainKeyFields)) MainKeyFields = List;
}
#endif

void TdmBase::SetMainSelect(const AnsiString& Text) { MainSelect = MainSelectColumns(Text); }

void TdmBase::SetDetailSelect(const AnsiString& Text) { DetailSelectParts(Text, DetailSelect, DetailJoin); }

void TdmBase::ShowSystemFields(bool Show) { SetSystemFieldsVisible(cdsMain, Show); }

// ---------------------------------------------------------------------------
// Numeric definitions and number formats

void TdmBase::LoadNumericFieldDefs(const AnsiString& Table) {
  // Without a table or a broker the definitions already held stay untouched, as they do when the
  // query fails.
  if (Table.empty() || Broker == nullptr) return;
  Variant rows;
  if (!Broker->QueryData("NUMFD", "01", VarArrayOf({Table}), rows) || !rows.IsArray()) return;
  for (int i = rows.LowBound(1); i <= rows.HighBound(1); ++i) {
    Variant row = rows.GetElement({i});
    // A row has to carry name, precision and decimals; a shorter one is skipped and the rest still
    // load.
    if (!row.IsArray() || row.ElementCount() < 3) continue;
    const int low = row.LowBound(1);
    const AnsiString name = Trim(VarToStr(row.GetElement({low})));
    // Names already defined are kept, so definitions present before the load take precedence over
    // those from the server.
    if (name.empty() || NumericDefs.IndexOfName(name) >= 0) continue;
    // The entry has the form NumericLimit takes apart: name, precision 10 and decimals 3 become
    // "name=10.3".
    NumericDefs.Add(name + "=" + Trim(VarToStr(row.GetElement({low + 1}))) + "." +
                    Trim(VarToStr(row.GetElement({low + 2}))));
  }
}

int TdmBase::QuantityDecimals() {
  // The setting is read once and then kept. Without a broker the flag stays unset, so a later call
  // with a broker still reads it; text that is not a number gives 3.
  if (!quantityDecimalsRead_ && Broker != nullptr) {
    quantityDecimals_ = StrToIntDef(Trim(Broker->GetSysValue("sys068")), 3);
    quantityDecimalsRead_ = true;
  }
  return quantityDecimals_;
}

#if EDITION != 50
// The group number n is itself the count of decimals, and the list reads like
// "cdsMain:QTY1,QTY2;cdsBody1:QTY3". A changed list replaces the old entry and an empty one
// removes the group.
void TdmBase::SetDecimalGroup(int n, const AnsiString& List) {
  const AnsiString key = IntToStr(n);
  if (DecimalGroups.Values(key) != List) {
    const int at = DecimalGroups.IndexOfName(key);
    if (at >= 0) DecimalGroups.Delete(at);
    if (!List.empty()) DecimalGroups.Add(key + "=" + List);
  }
  // Runs even when the list is unchanged, so setting the same list again brings the formats to
  // fields created since.
  if (!List.empty()) ApplyNumberFormats(List, n, false);
}
#endif

#if EDITION != 50
AnsiString TdmBase::GetDecimalGroup(int n) const { return DecimalGroups.Values(IntToStr(n)); }
#endif

void TdmBase::SetQuantityFields(const AnsiString& List) {
  if (List == QuantityFields) return;
  QuantityFields = List;
  ApplyNumberFormats(List, 0, false);
}

// The entry's name is the number of decimals, so a field found in "2=cdsBody1:QTY3" gives 2. The
// first group that names the field wins, and -1 means no group or a name that is not a number.
int TdmBase::GroupDecimals(const AnsiString& FieldName) const {
  for (int i = 0; i < DecimalGroups.Count(); ++i)
    if (FindWord(FieldName, DecimalGroups.ValueFromIndex(i)) > 0)
      return StrToIntDef(DecimalGroups.Names(i), -1);
  return -1;
}

// Finds the first currency list that names the field and splits its name at "||" into the currency
// field and the kind of amount. The currency code comes from system value SYS003 or from that
// field in the head's current record. The result is -1 when no list names the field or the code is
// empty.
int TdmBase::MoneyDecimals(const AnsiString& FieldName) {
  static const char* const kinds[] = {"cdtPrice", "cdtMoney", "cdtUnitCost", "cdtCostsAmount"};
  for (int i = 0; i < CurrencyFieldLists.Count(); ++i) {
    if (FindWord(FieldName, CurrencyFieldLists.ValueFromIndex(i)) == 0) continue;
    const AnsiString name = CurrencyFieldLists.Names(i);
    const auto bar = name.find("||");
    const AnsiString currencyField = name.substr(0, bar);
    const AnsiString kind = bar == AnsiString::npos ? AnsiString() : name.substr(bar + 2);
    // A missing or unknown kind counts as index 1, cdtMoney.
    int k = 1;
    for (int j = 0; j < 4; ++j)
      if (SameText(kind, kinds[j])) k = j;
    AnsiString code;
    if (SameText(currencyField, "SYS003")) {
      code = Broker != nullptr ? Broker->GetSysValue("SYS003") : AnsiString();
    } else if (TField* f = cdsMain->FindField(currencyField)) {
      code = f->AsString();
    }
    return GetCurrencyDecimals(code, TCurrencyDigitType(k));
  }
  return -1;
}

// Tells which lists name a field, which costs a search through all of them, and caches the answer
// by field name. Only the membership is kept, not the currency's decimals, as these depend on the
// current record.
TdmBase::TDecimalsSource TdmBase::DecimalsSource(const AnsiString& FieldName) {
  auto find = [&] {
    TDecimalsSource source;
    source.Blank = Trim(FieldName).empty();
    source.Quantity = FindWord(FieldName, QuantityFields) > 0;
    source.Group = GroupDecimals(FieldName);
    for (int i = 0; i < CurrencyFieldLists.Count() && !source.Money; ++i)
      source.Money = FindWord(FieldName, CurrencyFieldLists.ValueFromIndex(i)) > 0;
    return source;
  };
  // A list in the middle of an update tells of its changes only at the end.
  if (DecimalGroups.UpdateCount() > 0 || CurrencyFieldLists.UpdateCount() > 0) return find();
  // The quantity list and the two separators are compared by value with those the cache was filled
  // under. A separator decides how an entry splits into name and value, so another one can change
  // every answer.
  if (!decimalsSourcesValid_ || QuantityFields != decimalsQuantityFields_ ||
      DecimalGroups.NameValueSeparator != decimalsSeparators_[0] ||
      CurrencyFieldLists.NameValueSeparator != decimalsSeparators_[1]) {
    decimalsSources_.clear();
    decimalsQuantityFields_ = QuantityFields;
    decimalsSeparators_[0] = DecimalGroups.NameValueSeparator;
    decimalsSeparators_[1] = CurrencyFieldLists.NameValueSeparator;
    decimalsSourcesValid_ = true;
  }
  auto it = decimalsSources_.find(FieldName);
  if (it != decimalsSources_.end()) return it->second;
  return decimalsSources_.emplace(FieldName, find()).first->second;
}

// Quantity comes before a decimal group, and a group before currency, when a field stands in
// several lists. -1 means that no rounding is set for the field.
int TdmBase::GetFieldDecimals(const AnsiString& FieldName) {
  const TDecimalsSource source = DecimalsSource(FieldName);
  if (source.Blank) return -1;
  if (source.Quantity) return QuantityDecimals();
  if (source.Group >= 0) return source.Group;
  // The currency's decimals are read at each call: the currency may change.
  return source.Money ? MoneyDecimals(FieldName) : -1;
}

// Each currency is queried once and then served from the cache, also when the query returned no
// row. If the call throws, nothing has been stored and the next call asks again.
int TdmBase::GetCurrencyDecimals(const AnsiString& CurrencyCode, TCurrencyDigitType Kind) {
  if (CurrencyCode.empty()) return -1;
  auto it = currencies_.find(CurrencyCode);
  if (it == currencies_.end()) {
    TCurrencySetting setting;
    setting.Code = CurrencyCode;
    if (Broker != nullptr) {
      const AnsiString query =
          "SELECT MF001,MF003,MF004,MF005,MF006 FROM $$CMSMF CMSMF WHERE MF001=" + QuotedStr(CurrencyCode) +
          " LIMIT 1";
      Variant rows;
      Broker->CallCounter("SimpleSql",
                          VarArrayOf({query, "MF001,MF003,MF004,MF005,MF006", Broker->DataBase, "N"}), rows);
      if (rows.IsArray() && rows.ElementCount() > 0) {
        Variant row = rows.GetElement({rows.LowBound(1)});
        if (row.IsArray() && row.ElementCount() >= 5)
          for (int k = 0; k < 4; ++k)
            setting.Decimals[k] = StrToIntDef(VarToStr(row.GetElement({row.LowBound(1) + 1 + k})), 0);
      }
    }
    it = currencies_.emplace(CurrencyCode, setting).first;
  }
  // The order of the kinds is the order of the columns after the code: index 0 is MF003, index 2
  // (cdtUnitCost) MF005. The clamp keeps a cast value outside 0 to 3 within the array.
  return it->second.Decimals[std::clamp(int(Kind), 0, 3)];
}

// Applies the decimals of one currency to the lists that depend on the given currency field; an
// empty CurrencyField takes in all lists. A list whose name carries none of the four kinds is left
// as it is.
void TdmBase::ApplyCurrencyFormats(TDataSet* DataSet, const AnsiString& CurrencyField,
                                   const AnsiString& CurrencyCode) {
  static const char* const kinds[] = {"cdtPrice", "cdtMoney", "cdtUnitCost", "cdtCostsAmount"};
  for (int i = 0; i < CurrencyFieldLists.Count(); ++i) {
    const AnsiString name = CurrencyFieldLists.Names(i);
    const auto bar = name.find("||");
    if (!CurrencyField.empty() && !SameText(name.substr(0, bar), CurrencyField)) continue;
    const AnsiString kind = bar == AnsiString::npos ? AnsiString() : name.substr(bar + 2);
    for (int k = 0; k < 4; ++k)
      if (SameText(kind, kinds[k]))
        ApplyNumberFormats(CurrencyFieldLists.ValueFromIndex(i),
                           GetCurrencyDecimals(CurrencyCode, TCurrencyDigitType(k)), true);
  }
  (void)DataSet;
}

void TdmBase::HookCurrencyField(TField* Field) {
  // A handler already on the field is kept, so a second call does not stack another one.
  if (Field == nullptr || Field->OnChange) return;
  // The displayed text reads the currency anew at each call, but the edit format is stored in the
  // field and has to be set again when the code changes. The handler holds this module's pointer,
  // so the field must not change after the module is gone.
  Field->OnChange = TFieldNotifyEvent::Function([this](TField* Sender) {
    ApplyCurrencyFormats(Sender->DataSet(), Sender->FieldName, Sender->AsString());
  });
}

// Walks a list of "dataset:field,field" entries parted by semicolons. Entries without a colon,
// unknown datasets, unknown fields and fields that are not numeric are passed over.
void TdmBase::ApplyNumberFormats(const AnsiString& List, int Decimals, bool Money) {
  // 2 decimals give "##0.##", and a negative count gives up to seven optional decimals.
  const AnsiString editFormat =
      Decimals < 0 ? AnsiString("##0.#######") : AnsiString("##0.") + AnsiString(std::size_t(Decimals), '#');
  for (int n = 1; n <= TokenCount(List, ";"); ++n) {
    const AnsiString entry = GetToken(List, ";", n);
    const auto colon = entry.find(':');
    if (colon == AnsiString::npos) continue;
    auto* ds = As<TDataSet>(FindComponent(Trim(entry.substr(0, colon))));
    if (ds == nullptr) continue;
    TDataSetEvents saved;
    SuspendDataSetEvents(ds, saved);
    const AnsiString fields = entry.substr(colon + 1);
    for (int f = 1; f <= TokenCount(fields, ","); ++f) {
      auto* field = As<TNumericField>(ds->FindField(Trim(GetToken(fields, ",", f))));
      if (field == nullptr || !IsNumericFieldType(field->DataType())) continue;
      // The text handlers are set only where none exists, so a field named in both a quantity and
      // a money list keeps the handler bound first. The edit format below is overwritten each
      // time.
      if (!field->OnGetText)
        field->OnGetText =
            Money ? Bind(this, &TdmBase::MoneyFieldGetText) : Bind(this, &TdmBase::QuantityFieldGetText);
      field->EditFormat = editFormat;
      if (!field->OnSetText) field->OnSetText = Bind(this, &TdmBase::NumberFieldSetText);
    }
    ResumeDataSetEvents(ds, saved);
  }
}

void TdmBase::LoadNumberFieldsSetting() {
  if (Broker == nullptr) return;
  try {
    Variant result;
    Broker->CallCounter(
        "GetUserDefine",
        VarArrayOf({Broker->CompanyID, Broker->UserID, Broker->ProgramID, "NumberFieldsSetting"}), result);
    if (VarIsBlank(result)) return;
    IXMLDOMDocumentPtr doc = CoDOMDocument::Create();
    if (!doc->loadXML(VarToStr(result)) || doc->documentElement() == nullptr) return;
    // All four values are gathered before a flag is assigned, so an exception midway leaves the
    // settings as they were. The order of the names must match the assignments below.
    bool values[4];
    const char* const names[] = {"QuantityFieldAutoZero", "QuantityFieldThousand", "MoneyFieldAutoZero",
                                 "MoneyFieldThousand"};
    for (int i = 0; i < 4; ++i) {
      IXMLDOMNodePtr node = doc->documentElement()->selectSingleNode(names[i]);
      // A missing node counts as True, so a setting the user never saved is on.
      values[i] = node == nullptr || node->nodeType() != NODE_ELEMENT || SameText(node->text(), "True");
    }
    QuantityZeroPadding = values[0];
    QuantityThousands = values[1];
    MoneyZeroPadding = values[2];
    MoneyThousands = values[3];
  } catch (const std::exception&) {
    // The settings stay as they were.
  }
}

// With 2 decimals and thousands the format is "#,##0.00" when padding and "#,##0.##" when not, so
// 1234.5 shows as "1,234.50" or "1,234.5". Without decimals of its own the field falls back to its
// DisplayFormat, or to the plain number if that is empty.
AnsiString TdmBase::FormatNumber(TField* Sender, int Decimals, bool Thousands, bool ZeroPadding, bool Round) {
  double value = Sender->AsFloat();
  if (Decimals < 0) {
    auto* numeric = As<TNumericField>(Sender);
    return numeric != nullptr && !numeric->DisplayFormat.empty() ? FormatFloat(numeric->DisplayFormat, value)
                                                                 : FloatToStr(value);
  }
  // Money is rounded to the currency's decimals before formatting; quantities pass false and leave
  // the rounding to FormatFloat.
  if (Round) value = double(RoundFloat(Decimals, value));
  AnsiString format = AnsiString("#") + (Thousands ? "," : "") + "##0";
  if (Decimals > 0) format += "." + AnsiString(std::size_t(Decimals), ZeroPadding ? '0' : '#');
  return FormatFloat(format, value);
}

// A null field shows an empty text rather than 0. A field in neither the quantity list nor a group
// has Group -1, which makes FormatNumber use the field's own format.
void TdmBase::QuantityFieldGetText(TField* Sender, AnsiString& Text, bool) {
  Text.clear();
  if (Sender->IsNull()) return;
  const TDecimalsSource source = DecimalsSource(Sender->FieldName);
  const int decimals = source.Quantity ? QuantityDecimals() : source.Group;
  Text = FormatNumber(Sender, decimals, QuantityThousands, QuantityZeroPadding, false);
}

void TdmBase::MoneyFieldGetText(TField* Sender, AnsiString& Text, bool) {
  Text.clear();
  if (Sender->IsNull()) return;
  Text = FormatNumber(Sender, MoneyDecimals(Sender->FieldName), MoneyThousands, MoneyZeroPadding, true);
}

#if EDITION != 50
// Turns a definition into its limit and caches it per pair of definition and decimals. "10.3" with
// 2 decimals gives the text "9999999.99" and the same value as a number. An unreadable precision
// counts as 0, which leaves the text empty and so sets no limit.
const TdmBase::TNumericLimit& TdmBase::NumericLimit(const AnsiString& Definition, int Decimals) {
  auto key = std::make_pair(Definition, Decimals);
  auto it = numericLimits_.find(key);
  if (it != numericLimits_.end()) return it->second;
  const auto point = Definition.find('.');
  const int precision = StrToIntDef(Definition.substr(0, point), 0);
  const int defDecimals = point == AnsiString::npos ? 0 : StrToIntDef(Definition.substr(point + 1), 0);
  TNumericLimit range;
  range.Text = NumericLimitText(precision, defDecimals, Decimals);
  if (!range.Text.empty()) range.Largest = StrToFloat(range.Text);
  return numericLimits_.emplace(std::move(key), std::move(range)).first->second;
}

// Converts a typed number in a fixed order: drop separators, parse, round, check the range, store.
// The separators have to go because the text handlers may have put them in.
void TdmBase::NumberFieldSetText(TField* Sender, const AnsiString& Text) {
  if (!IsNumericFieldType(Sender->DataType())) {
    Sender->SetAsString(Text);
    return;
  }
  // An empty entry keeps this 0 and is stored as zero, not as null.
  double value = 0;
  // The thousands separators dropped (a text without one is read as it is).
  const AnsiString typed = Trim(Text.find(',') == AnsiString::npos ? Text : ReplaceAllText(Text, ",", ""));
  if (!typed.empty() && !TryStrToFloat(typed, value))
    throw EConvertError("'" + Text + "' is not a valid number for " + Sender->DisplayLabel());
  const int decimals = GetFieldDecimals(Sender->FieldName);
  // Rounding comes before the range check so that the value tested is the one stored. With the
  // limit 9999999.99 and 2 decimals, 9999999.996 rounds up to 10000000 and is refused.
  if (decimals >= 0) value = double(RoundFloat(decimals, value));
  const AnsiString definition = NumericDefinition(Sender->FieldName);
  if (!definition.empty()) {
    const TNumericLimit& range = NumericLimit(definition, decimals);
    const AnsiString& limit = range.Text;
    if (!limit.empty()) {
      const double largest = range.Largest;
      const char* code = nullptr;
      AnsiString shown = limit;
      if (CompareFloat(value, largest) > 0) {
        code = "100280";
      } else if (CompareFloat(value, -largest) < 0) {
        code = "100288";
        shown = "-" + limit;
      }
      if (code != nullptr) {
        // The old value stays: an entry out of range is never stored.
        if (Broker != nullptr) Broker->MsgBox("E", code, {Sender->DisplayLabel(), shown});
        // Abort raises an exception without a message of its own, so the assignment at the end is
        // not reached and the user sees just the box above.
        Abort();
      }
    }
  }
  Sender->SetAsFloat(value);
}
#endif

// ---------------------------------------------------------------------------
// Sorting

void TdmBase::RefreshMaster(TDataSet* Master, TDataSet* Other) {
  // Moves the master one record away and back so that what depends on its position is brought up
  // to date, with the events of both datasets suspended. The test for Other being the Master keeps
  // one dataset from being suspended and disabled twice.
  TDataSetEvents savedMaster, savedOther;
  SuspendDataSetEvents(Master, savedMaster);
  if (Other != nullptr && Other != Master) SuspendDataSetEvents(Other, savedOther);
  Master->DisableControls();
  if (Other != nullptr && Other != Master) Other->DisableControls();
  auto restore = [&] {
    if (Other != nullptr && Other != Master) {
      Other->EnableControls();
      ResumeDataSetEvents(Other, savedOther);
    }
    Master->EnableControls();
    ResumeDataSetEvents(Master, savedMaster);
  };
  try {
    // MoveBy returns the number of records actually moved. On the last record it gives 0, so the
    // step goes back and then forward instead; either way the master ends where it began.
    if (Master->MoveBy(1) == 1) {
      Master->Prior();
    } else {
      Master->Prior();
      Master->Next();
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// Sorts by one field and reverses on repetition: the first call sorts ascending, the next on the
// same field descending, a third ascending again, since IsIndexAscending is then false.
void TdmBase::SortByField(TCustomClientDataSet* DataSet, const AnsiString& FieldName,
                          TCustomClientDataSet* MasterDataSet) {
  if (DataSet == nullptr || !DataSet->Active()) return;
  TField* field = DataSet->FindField(FieldName);
  if (!IsSortableField(field)) return;
  const int before = DataSet->RecordCount();
  // The first field of the current order.
  AnsiString order = DataSet->IndexFieldNames();
  if (order.empty() && !DataSet->IndexName().empty() &&
      DataSet->IndexDefs().IndexOf(DataSet->IndexName()) >= 0)
    order = DataSet->IndexDefs().Find(DataSet->IndexName())->Fields;
  const AnsiString first = Trim(GetToken(order, ";", 1));
  if (SameText(first, field->FieldName) && IsIndexAscending(DataSet)) {
    const AnsiString name = "Index" + field->FieldName;
    // The descending index is reused when it exists, so repeated sorting does not add a second
    // definition under the same name. Its fields and options are set again in both cases.
    TIndexDef* def = DataSet->IndexDefs().IndexOf(name) >= 0
                         ? DataSet->IndexDefs().Find(name)
                         : DataSet->IndexDefs().Add(name, field->FieldName);
    def->Fields = field->FieldName;
    def->DescFields = field->FieldName;
    def->Options = TIndexOptions{ixDescending};
    // A client dataset is ordered either by IndexFieldNames or by IndexName, so the field order is
    // cleared before the named index is selected.
    DataSet->SetIndexFieldNames("");
    DataSet->SetIndexName("");
    DataSet->SetIndexName(name);
  } else {
    DataSet->SetIndexName("");
    DataSet->SetIndexFieldNames(field->FieldName);
  }
  // An unchanged record count means that the sort only reordered the rows. A different count leads
  // to a refresh of the master.
  if (MasterDataSet == nullptr || !MasterDataSet->Active() || DataSet->RecordCount() == before) return;
  const bool fetch = FetchFlag;
  // cdsMainBeforeScroll fetches a packet only while this flag is on, so moving the master to and
  // fro must not find it set. The earlier value is put back after the refresh, also when that
  // failed and was logged.
  FetchFlag = false;
  try {
    RefreshMaster(MasterDataSet, DataSet);
  } catch (const Exception& e) {
    LogToProgram(AnsiString(BaseSortLogPrefix) + e.Message);
  }
  FetchFlag = fetch;
}

// Gives the field only for an order by a single field; for none or for several, such as "A;B", the
// result is null.
TField* TdmBase::GetIndexField(TCustomClientDataSet* DataSet) {
  if (DataSet == nullptr) return nullptr;
  AnsiString names = DataSet->IndexFieldNames();
  if (names.empty() && !DataSet->IndexName().empty() &&
      DataSet->IndexDefs().IndexOf(DataSet->IndexName()) >= 0)
    names = DataSet->IndexDefs().Find(DataSet->IndexName())->Fields;
  if (names.empty() || names.find(';') != AnsiString::npos) return nullptr;
  return DataSet->FindField(Trim(names));
}

// Field names as order always sort ascending. No order at all counts as not ascending, while an
// index name without a definition counts as ascending.
bool TdmBase::IsIndexAscending(TCustomClientDataSet* DataSet) {
  if (DataSet == nullptr) return false;
  if (!DataSet->IndexFieldNames().empty()) return true;
  if (DataSet->IndexName().empty()) return false;
  if (DataSet->IndexDefs().IndexOf(DataSet->IndexName()) < 0) return true;
  return !DataSet->IndexDefs().Find(DataSet->IndexName())->Options.Contains(ixDescending);
}

// ---------------------------------------------------------------------------
// Base-data permissions

bool TdmBase::CheckBaseLimited(TDataSet* DataSet, const AnsiString& Prefix, AnsiString& List) {
  // True lets the action go on; false refuses it, with List holding the refused keys or "ALL". An
  // inactive or empty dataset has nothing to refuse and passes.
  List.clear();
  if (DataSet == nullptr || !DataSet->Active() || DataSet->IsEmpty() || Broker == nullptr) return true;
  AnsiString prefix = Prefix;
  // "D11" and "D11_" are both accepted; the underscore is needed because names such as "D11_KEY"
  // are built from the prefix.
  if (prefix.empty() || prefix.back() != '_') prefix += "_";
  const AnsiString keyFields = Broker->GetServerValue(prefix + "KEY");
  AnsiString condition;
  if (!prefix.empty() && (prefix[0] == 'F' || prefix[0] == 'f')) {
    // The component lines of the current body line, named in their own table.
    auto* body = As<TDataSet>(FindComponent("cdsBody1"));
    BuildKeyCondition(body, Broker->GetServerValue("D11_KEY"), condition, Broker->GetServerValue("F11_TABLE"),
                      Broker->GetServerValue("F11_KEY"));
  } else {
    BuildKeyCondition(cdsMain, MainKeyFields, condition, Broker->GetServerValue(prefix + "TABLE"), keyFields);
  }
  Variant answer;
  try {
    OleObject server = AppServer;
    answer = server.Invoke("GetBaseLimitedRecs", {prefix, condition, DataSet->RecordCount()});
  } catch (const std::exception& e) {
    // Fails closed: without the server's answer the action is refused; the
    // server enforces the same rights when the document is saved.
    LogToProgram(AnsiString(BaseLimitedAskPrefix) + e.what());
    List = "ALL";
    return false;
  }
  try {
    if (!answer.IsArray() || answer.ElementCount() < 1) return true;
    const int low = answer.LowBound(1);
    // The first element is the number of permitted records: 0 refuses all, a negative number or
    // the full record count passes. Any other number leads to the scan below, which compares with
    // the keys in the second element.
    const Integer permitted = answer.GetElement({low}).AsInteger();
    if (permitted == 0) {
      List = "ALL";
      return false;
    }
    if (permitted < 0 || permitted == DataSet->RecordCount()) return true;
    std::vector<AnsiString> keys;
    if (answer.ElementCount() > 1) {
      Variant allowed = answer.GetElement({low + 1});
      if (allowed.IsArray())
        for (int i = allowed.LowBound(1); i <= allowed.HighBound(1); ++i)
          keys.push_back(VarToStr(allowed.GetElement({i})));
    }
    DataSet->DisableControls();
    // The scan moves the cursor, so the starting place is kept. At the end the cursor stands on
    // the first refused record, or back at the start if none was named.
    TBookmark start = DataSet->GetBookmark();
    TBookmark firstRefused;
    int refused = 0;
    try {
      for (DataSet->First(); !DataSet->Eof(); DataSet->Next()) {
        AnsiString key;
        for (int n = 1; n <= TokenCount(keyFields, ","); ++n) {
          TField* f = DataSet->FindField(Trim(GetToken(keyFields, ",", n)));
          if (f == nullptr) continue;
          // Key parts are padded to the field size and joined with "-", so "A1" of size 4 and "7"
          // of size 3 give "A1  -7  ". The comparison is exact, so the padding has to match the
          // server's keys.
          key += (n > 1 ? "-" : "") + PadRight(f->AsString(), f->Size());
        }
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
        if (refused == 0) firstRefused = DataSet->GetBookmark();
        List += (List.empty() ? "" : ";") + key;
        // At most four keys are named: the fourth is followed by ";..." and ends the scan, which
        // keeps the list short.
        if (++refused == 4) {
          List += ";...";
          break;
        }
      }
      DataSet->GotoBookmark(refused > 0 ? firstRefused : start);
    } catch (...) {
      // Controls are enabled again before the exception goes on to the outer handler, as each
      // DisableControls needs its counterpart.
      DataSet->EnableControls();
      throw;
    }
    DataSet->EnableControls();
    // The server counted otherwise than the dataset holds: refused, also when
    // no key could be named.
    return false;
  } catch (const std::exception& e) {
    LogToProgram(AnsiString(BaseLimitedReadPrefix) + e.what());
    // Replaces whatever keys were gathered before the failure, so a partial list is not taken for
    // the complete one.
    List = "ALL";
    return false;
  }
}

// ---------------------------------------------------------------------------
// Head events

void TdmBase::cdsMainNewRecord(TDataSet* DataSet) {
  // FillNullDefaults comes last so that SetDefaultValues has had its turn before the remaining
  // nulls are dealt with.
  StampSystemFields(DataSet);
  SetDefaultValues();
  FillNullDefaults(DataSet);
}

void TdmBase::cdsMainAfterEdit(TDataSet* DataSet) {
  if (FormEditState() == 1) StampSystemFields(DataSet);
}

// Runs before the record is posted, so an exception from the owner's check keeps the record in its
// edit state.
void TdmBase::cdsMainBeforePost(TDataSet* DataSet) {
  if (IDataModuleOwner* owner = OwnerForm()) owner->CheckRequiredFields(DataSet);
}

#if EDITION != 50
void TdmBase::cdsMainBeforeScroll(TDataSet* DataSet) {
  // SortByField switches the flag off while it moves the master.
  if (FetchFlag) FetchNextPacketQuiet(DataSet, dsMain);
}
#endif

void TdmBase::cdsMainAfterScroll(TDataSet* DataSet) {
  try {
    if (IDataModuleOwner* owner = OwnerForm()) owner->RecordChanged(DataSet);
  } catch (const std::exception&) {
    // The window's hook must not stop the scroll.
  }
}

void TdmBase::cdsMainAfterOpen(TDataSet* DataSet) {
  // A reopened head has new fields: they convert as the first ones did.
  InstallFieldConversion(this, DataSet);
  for (int i = 0; i < CurrencyFieldLists.Count(); ++i) {
    const AnsiString name = CurrencyFieldLists.Names(i);
    // The part before "||" names the currency field; without the bars substr takes the whole name.
    // An empty code gives -1 decimals, which sets the open edit format.
    const AnsiString field = name.substr(0, name.find("||"));
    AnsiString code;
    if (SameText(field, "SYS003"))
      code = Broker != nullptr ? Broker->GetSysValue("SYS003") : AnsiString();
    else if (TField* f = DataSet->FindField(field))
      code = f->AsString();
    ApplyCurrencyFormats(DataSet, field, code);
  }
  // Reset first, so a missing server or a failed call leaves 0 and not the count of the previous
  // opening. The failure is only logged, and the opened dataset stays usable.
  ServerRecCount = 0;
  OleObject server = AppServer;
  if (!server.HasObject()) return;
  try {
    ServerRecCount = server.Invoke("GetRecCount").AsInteger();
  } catch (const std::exception& e) {
    LogToProgram(AnsiString("GetRecCount: ") + e.what());
  }
}

}  // namespace dizo
