// Edition 5.0's head level: twelve fixed number-field classes with their
// decimals instead of the decimal groups, entries rounded to their class,
// the head opened without selects, numeric definitions or row colours, and
// the system columns labelled by the window's language type.
#include "datamodules/dmBase.h"

#include "kernel/knlDataSets.h"
#include "kernel/knlStrings.h"
#include "platform/rtl/SysUtils.h"

namespace dizo {

using namespace vcl;

namespace {

// Only commas go; sign, point and blanks stay, and the places of the commas are not checked:
// "1,234.50" becomes "1234.50" and "1,2,3" becomes "123".
AnsiString WithoutGroupSeparators(const AnsiString& Text) {
  AnsiString out;
  for (char c : Text)
    if (c != ',') out += c;
  return out;
}

}  // namespace

int NumberClassDecimals(int n) {
  if (n < 0 || n >= NumberClassCount)
    throw EVariantError(Format("Variant array index out of bounds -- %s", {AnsiString("FNumberLength")}));
  // Classes 5 to 10 (-1) and class 11 (7) get the same formats from NumberClassFormats but differ
  // on entry: NumberClassValue rounds to 7 places for class 11 and leaves the value unrounded for
  // -1.
  if (n <= 4) return n;
  return n == 11 ? 7 : -1;
}

void NumberClassFormats(int Decimals, AnsiString& DisplayFormat, AnsiString& EditFormat) {
  // Two decimals give "#,##0.##" and "##0.##". A "#" place shows no trailing zero, so 1.50 appears
  // as 1.5 under either format.
  const AnsiString places(std::size_t(Decimals < 0 ? 7 : Decimals), '#');
  DisplayFormat = "#,##0." + places;
  EditFormat = "##0." + places;
}

bool NumberClassValue(const AnsiString& Text, int Decimals, double& Value) {
  // The commas go before the trim, so an entry of only blanks and commas, such as " , ", also ends
  // up empty and counts as 0.
  const AnsiString typed = Trim(WithoutGroupSeparators(Text));
  Value = 0;
  if (typed.empty()) return true;
  if (!TryStrToFloat(typed, Value)) return false;
  // The edition is passed as the constant 50 because this function stands outside the EDITION
  // block below and must round the same way whichever edition is built.
  if (Decimals >= 0) Value = double(RoundFloatOfEdition(Decimals, Value, 50));
  return true;
}

#if EDITION == 50

void TdmBase::Define() {
  cdsMain = new TwwClientDataSet(this);
  cdsMain->SetName("cdsMain");
  cdsMain->ValidateWithMask = true;
  cdsMain->FetchOnDemand = false;
  // A starting size only: OpenData replaces it with the broker's MaxRecord before the head is
  // opened.
  cdsMain->PacketRecords = 20;
  cdsMain->SetRemoteServer(MIDAS);
  cdsMain->AfterEdit = Bind(this, &TdmBase::cdsMainAfterEdit);
  cdsMain->BeforePost = Bind(this, &TdmBase::cdsMainBeforePost);
  cdsMain->BeforeScroll = Bind(this, &TdmBase::cdsMainBeforeScroll);
  cdsMain->AfterScroll = Bind(this, &TdmBase::cdsMainAfterScroll);
  cdsMain->OnNewRecord = Bind(this, &TdmBase::cdsMainNewRecord);
  dsMain = new TwwDataSource(this);
  dsMain->SetName("dsMain");
  dsMain->SetDataSet(cdsMain);
  // The shared window code reaches the row-colour datasets by name; in this
  // edition they exist but are never opened.
  cdsMainColor = new TwwClientDataSet(this);
  cdsMainColor->SetName("cdsMainColor");
  dsMainColor = new TwwDataSource(this);
  dsMainColor->SetName("dsMainColor");
  // SetDecimalGroup and NumberFieldSetText take the decimals from this array. Left unfilled it
  // holds zeros, and each class would format and round to whole numbers.
  for (int n = 0; n < NumberClassCount; ++n) FNumberLength[n] = NumberClassDecimals(n);
  OnCreate = Bind(this, &TdmBase::DataModuleCreate);
  OnDestroy = Bind(this, &TdmBase::DataModuleDestroy);
}

bool TdmBase::OpenData() {
  if (Broker == nullptr) throw EComponentError("The data module has no broker to open its data with");
  cdsMain->PacketRecords = Broker->MaxRecord();
  MainTable = Broker->GetServerValue("M11_TABLE");
  // The table name and key list are in place before Open, so code that the opening triggers can
  // already read them.
  SetMainKeyFields(Broker->GetServerValue("M11_KEY"));
  cdsMain->Open();
  IDataModuleOwner* owner = OwnerForm();
  SetupSystemFields(cdsMain, owner != nullptr ? owner->WindowLanguageType() : AnsiString());
  return cdsMain->Active();
}

// The list is kept in upper case and compared without regard to case, so "a,b" after "A,B" changes
// nothing.
void TdmBase::SetMainKeyFields(const AnsiString& List) {
  if (!SameText(List, MainKeyFields)) MainKeyFields = UpperCase(List);
}

void TdmBase::CheckNumberClass(int n, const char* What) {
  if (n < 0 || n >= NumberClassCount)
    throw EVariantError(Format("Variant array index out of bounds -- %s", {AnsiString(What)}));
}

void TdmBase::SetDecimalGroup(int n, const AnsiString& List) {
  CheckNumberClass(n, "FNumberFields");
  // The same list given again returns here without touching a field; formats go only to the
  // datasets and fields that exist at the time of the call.
  if (List == FNumberFields[n]) return;
  FNumberFields[n] = List;
  CheckNumberClass(n, "FNumberLength");
  AnsiString display, edit;
  NumberClassFormats(FNumberLength[n], display, edit);
  for (int s = 1; s <= TokenCount(List, ";"); ++s) {
    const AnsiString entry = GetToken(List, ";", s);
    const auto colon = entry.find(':');
    if (colon == AnsiString::npos) continue;
    // An entry reads "dataset:field,field". The name is looked up among this module's own
    // components, and an unknown dataset or an entry without a colon is passed over.
    auto* ds = As<TDataSet>(FindComponent(Trim(entry.substr(0, colon))));
    if (ds == nullptr) continue;
    const AnsiString fields = entry.substr(colon + 1);
    for (int f = 1; f <= TokenCount(fields, ","); ++f) {
      auto* field = As<TNumericField>(ds->FindField(Trim(GetToken(fields, ",", f))));
      if (field == nullptr || !IsNumericFieldType(field->DataType())) continue;
      field->DisplayFormat = display;
      field->EditFormat = edit;
      // A handler that is already set is kept. The shared handler is not told the class; it looks
      // it up by dataset and field name at each entry.
      if (!field->OnSetText) field->OnSetText = Bind(this, &TdmBase::NumberFieldSetText);
    }
  }
}

AnsiString TdmBase::GetDecimalGroup(int n) const {
  CheckNumberClass(n, "FNumberFields");
  return FNumberFields[n];
}

int TdmBase::NumberClassOf(const AnsiString& DataSetName, const AnsiString& FieldName) const {
  // Classes are searched upwards, so a field named in both class 2 and class 5 counts as class 2.
  for (int n = 0; n < NumberClassCount; ++n) {
    const AnsiString& list = FNumberFields[n];
    for (int s = 1; s <= TokenCount(list, ";"); ++s) {
      const AnsiString entry = GetToken(list, ";", s);
      const auto colon = entry.find(':');
      if (colon == AnsiString::npos || !SameText(Trim(entry.substr(0, colon)), DataSetName)) continue;
      const AnsiString fields = entry.substr(colon + 1);
      for (int f = 1; f <= TokenCount(fields, ","); ++f)
        if (SameText(Trim(GetToken(fields, ",", f)), FieldName)) return n;
    }
  }
  return -1;
}

// A class field stores the entry rounded to its class as text. A text that
// is no number is refused and the field keeps its value.
void TdmBase::NumberFieldSetText(TField* Sender, const AnsiString& Text) {
  TDataSet* ds = Sender->DataSet();
  // Outside edit and insert the entry is dropped without a message.
  if (ds == nullptr || (ds->State() != dsEdit && ds->State() != dsInsert)) return;
  const int n = NumberClassOf(ds->Name(), Sender->FieldName);
  if (n < 0) return;
  double value = 0;
  // With class 2, "1,234.567" is read as 1234.567, rounded to 1234.57 and stored as that text. The
  // exception leaves before the store, so a refused entry changes nothing.
  if (!NumberClassValue(Text, FNumberLength[n], value))
    throw EConvertError("'" + Text + "' is not a valid number for " + Sender->DisplayLabel());
  Sender->SetAsString(FloatToStr(value));
}

// Define turns FetchOnDemand off, so further head packets have to be asked for; this is done
// before each move.
void TdmBase::cdsMainBeforeScroll(TDataSet* DataSet) { FetchNextPacketQuiet(DataSet, dsMain); }

#endif

}  // namespace dizo
