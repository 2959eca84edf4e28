/*
 * Connects a data module to its application server, logs in and opens its data, then serves its
 * datasets by stamping system columns, saving, converting field texts and checking codes. FLAG
 * ties stamping to saving: StampSystemFields normally writes it negative, and the settle pass
 * makes it positive just before ApplyUpdates. Set-text handlers turn an entry into its stored
 * form, and validate handlers refuse bad stored values through FailRule, which aborts. The owner
 * supplies text conversion and messages when it implements IDataModuleOwner; the broker supplies
 * the login identity, settings and lookups.
 */
#include "datamodules/dmRadical.h"

#include <cstdlib>

#include "datamodules/FieldHandlers.h"
#include "kernel/ZaradaIniC.h"
#include "kernel/knlDataSets.h"
#include "kernel/knlDates.h"
#include "kernel/knlLog.h"
#include "kernel/knlProps.h"
#include "kernel/knlStrings.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Definitions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TdmRadical)
VCL_DEFINITION(TdmRadical, Define)

VCL_PUBLISHED(TdmRadical) {
  // Each handler is paired with its name as a string. The compiler checks the pointer but not the
  // text, so renaming a method means changing both by hand.
  Method("DOGetText", &TdmRadical::DOGetText);
  Method("DOSetText", &TdmRadical::DOSetText);
  Method("TimeFieldGetText", &TdmRadical::TimeFieldGetText);
  Method("TimeFieldSetText", &TdmRadical::TimeFieldSetText);
  Method("TimeFieldValidate", &TdmRadical::TimeFieldValidate);
  Method("DayFieldSetText", &TdmRadical::DayFieldSetText);
  Method("DayFieldValidate", &TdmRadical::DayFieldValidate);
  Method("MonthFieldSetText", &TdmRadical::MonthFieldSetText);
  Method("MonthFieldValidate", &TdmRadical::MonthFieldValidate);
  Method("DateFieldGetText", &TdmRadical::DateFieldGetText);
  Method("DateFieldSetText", &TdmRadical::DateFieldSetText);
  Method("DateFieldValidate", &TdmRadical::DateFieldValidate);
  Method("MDFieldGetText", &TdmRadical::MDFieldGetText);
  Method("MDFieldSetText", &TdmRadical::MDFieldSetText);
  Method("MDFieldValidate", &TdmRadical::MDFieldValidate);
  Method("YMFieldGetText", &TdmRadical::YMFieldGetText);
  Method("YMFieldSetText", &TdmRadical::YMFieldSetText);
  Method("YMFieldValidate", &TdmRadical::YMFieldValidate);
  Method("YearFieldGetText", &TdmRadical::YearFieldGetText);
  Method("YearFieldSetText", &TdmRadical::YearFieldSetText);
  Method("SecondFldGetText", &TdmRadical::SecondFldGetText);
  Method("SecondFldSetText", &TdmRadical::SecondFldSetText);
  Method("PercentFieldGetText", &TdmRadical::PercentFieldGetText);
  Method("PercentFieldSetText", &TdmRadical::PercentFieldSetText);
  Method("DateTimeFieldGetText", &TdmRadical::DateTimeFieldGetText);
  Method("DataModuleCreate", &TdmRadical::DataModuleCreate);
  Method("DataModuleDestroy", &TdmRadical::DataModuleDestroy);
}

namespace {

// Holds the same seven names as kSystemLabels. A column added only here would be shown and hidden
// with the others but would get no label; one added only there would be labelled but not treated
// as a system column.
const char* const kSystemFields[] = {"COMPANY",  "CREATOR",   "USR_GROUP", "CREATE_DATE",
                                     "MODIFIER", "MODI_DATE", "FLAG"};

// Key finds the label among the owner's messages, and Default stands in when the owner offers
// none. Edition 5.0's two-argument SetupSystemFields uses Default directly.
struct TSystemLabel {
  const char* Field;
  const char* Key;
  const char* Default;
};
const TSystemLabel kSystemLabels[] = {{"COMPANY", "sCompany", "公司编号"},
                                      {"CREATOR", "sCreator", "录入者"},
                                      {"USR_GROUP", "sGroup", "组编号"},
                                      {"CREATE_DATE", "sCreateDate", "录入日期"},
                                      {"MODIFIER", "sModifier", "更改者"},
                                      {"MODI_DATE", "sModiDate", "更改日期"},
                                      {"FLAG", "sFlag", "标识"}};

// Year, month and day as eight digits without separators, from this machine's clock. It stands in
// for Today when the server gives no date.
AnsiString LocalDate() { return FormatDateTime("yyyymmdd", Date()); }

// BuildKeyCondition writes all three types as one quoted date and time, so a pure date is compared
// with a midnight time attached.
bool Temporal(TFieldType type) { return type == ftDate || type == ftTime || type == ftDateTime; }

// The keys of a lookup as an array: unassigned, null or blank keys become
// the field's text; a single value becomes a one-element array.
Variant KeyArray(const Variant& keys, const AnsiString& fieldText) {
  // The blank test looks inside single values only. An array is passed on as it is, even when its
  // elements are blank.
  if (VarIsBlank(keys) || (!keys.IsArray() && Trim(VarToStr(keys)).empty())) return VarArrayOf({fieldText});
  if (!keys.IsArray()) return VarArrayOf({keys});
  return keys;
}

// Runs body with the dataset's controls disabled and its ten events
// suspended; both are restored also when body raises.
template <class F>
void Quietly(TDataSet* ds, F&& body) {
  // The saved handlers exist only in this local, so a path that left without ResumeDataSetEvents
  // would lose them for good. Suspending them matters because the settle pass edits and posts
  // rows, which would otherwise run the dataset's own edit and post handlers again during a save.
  TDataSetEvents saved;
  ds->DisableControls();
  SuspendDataSetEvents(ds, saved);
  try {
    body();
  } catch (...) {
    ResumeDataSetEvents(ds, saved);
    ds->EnableControls();
    throw;
  }
  ResumeDataSetEvents(ds, saved);
  ds->EnableControls();
}

// Turns a pending counter into its final form: "-4" becomes "4". A missing FLAG, or one that is
// blank, not a number or already positive, leaves the row untouched. This also covers an empty
// dataset, whose FLAG reads blank, so Edit is not reached there and cannot start a new row.
void SettleCurrent(TDataSet* ds) {
  TField* flag = ds->FindField("FLAG");
  if (flag == nullptr) return;
  Integer value = StrToIntDef(Trim(flag->AsString()), 0);
  if (value >= 0) return;
  ds->Edit();
  SetFieldText(flag, IntToStr(std::abs(value)), false);
  ds->Post();
}

// True when the current row's change counter already holds a change that
// has not reached the server: a row inserted since the last save, or one
// whose FLAG differs from its stored value. The settle pass leaves such
// counters positive, and a save that failed keeps them in the change log;
// an edit before the retry must not count the row again.
bool CountedSinceLastSave(TDataSet* ds, TField* flag) {
  auto* cds = As<TCustomClientDataSet>(ds);
  if (cds == nullptr || flag == nullptr) return false;
  switch (cds->UpdateStatus()) {
    case usInserted:
      return true;
    case usModified:
      // Example: a row stored with FLAG 3 is stamped -4 and settled to 4, then the save fails.
      // OldValue is still 3, so the row counts as stamped and the next edit leaves it at 4 instead
      // of moving on to 5.
      return !VarSameValue(flag->OldValue(), flag->Value());
    default:
      return false;
  }
}

// Recurses with SettleChangeFlags, so lines nested at deeper levels are settled too. Closed nested
// datasets are skipped.
void SettleNested(TDataSet* ds) {
  for (TDataSet* nested : ds->NestedDataSets())
    if (nested->Active()) SettleChangeFlags(nested, true);
}

// Posts every level that is being edited, with its events, so that the
// required-field checks of those rows run before the settle pass.
void PostPending(TDataSet* ds) {
  // Works from the innermost level outwards. Posting a line can put its head into edit state, as
  // TdmDouble does through EditMainRecord, so the head's own state is tested only after its lines
  // are posted.
  if (ds == nullptr || !ds->Active()) return;
  for (TDataSet* nested : ds->NestedDataSets()) PostPending(nested);
  if (ds->State() == dsEdit || ds->State() == dsInsert) ds->Post();
}

}  // namespace

// Compares whole names without regard to case, so a field whose name merely starts with FLAG is
// not a system column.
bool IsSystemFieldName(const AnsiString& Name) {
  for (const char* name : kSystemFields)
    if (SameText(Name, name)) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Creation

TdmRadical::TdmRadical(TComponent* AOwner) : TDataModule(AOwner) {}

TdmRadical::~TdmRadical() = default;

// Builds the components in code with the module as their owner, so they are freed with it and are
// found by the loops over Components. Nothing connects here: ConnectServer sets the address and
// port of MIDAS, and ConnectLookupServer replaces the local address given to scLookUpData.
void TdmRadical::Define() {
  SOB = new TComponent(this);
  SOB->SetName("SOB");
  MIDAS = new TSocketConnection(this);
  MIDAS->SetName("MIDAS");
  MIDAS->SetServerName(AppServerClassName);
#if EDITION != 50
  MIDAS->SetSupportCallbacks(false);
  cdsSaveCondition = new TwwClientDataSet(this);
  cdsSaveCondition->SetName("cdsSaveCondition");
  cdsSaveCondition->ValidateWithMask = true;
  cdsSaveCondition->ProviderName = "pvdConSave";
  cdsSaveCondition->SetRemoteServer(MIDAS);
  // The index is defined before SetIndexName selects it by the same name; the two strings must
  // stay equal.
  cdsSaveCondition->IndexDefs().Add("Index1", "NCONDITION;CREATOR;PROGRAMME");
  cdsSaveCondition->SetIndexName("Index1");
  scLookUpData = new TSocketConnection(this);
  scLookUpData->SetName("scLookUpData");
  scLookUpData->SetServerName(LookupServerClassName);
  scLookUpData->SetAddress(TSocketConnection::LocalAddress);
  scLookUpData->SetSupportCallbacks(false);
#endif
  OnCreate = Bind(this, &TdmRadical::DataModuleCreate);
  OnDestroy = Bind(this, &TdmRadical::DataModuleDestroy);
}

// ConnectFlag is sent to the server as element 4 of the login array, so it must be set before
// ConnectServer runs.
void TdmRadical::DataModuleCreate(TObject*) { ConnectFlag = true; }

// Display texts ask for the owner at every field read; the cross cast is
// made again only when the owner's address or class changes.
IDataModuleOwner* TdmRadical::OwnerForm() const {
  // The class is compared as well as the address because typeid changes while an owner is being
  // constructed or destroyed, and an address can be used again by another object. A failed cast is
  // cached too, as null, so an owner without the interface is not cast at every read.
  TComponent* owner = Owner();
  if (owner == nullptr) return nullptr;
  const std::type_info* type = &typeid(*owner);
  if (owner != castOwner_ || type != castOwnerType_) {
    ownerForm_ = dynamic_cast<IDataModuleOwner*>(owner);
    castOwner_ = owner;
    castOwnerType_ = type;
  }
  return ownerForm_;
}

AnsiString TdmRadical::ConvertToUI(const AnsiString& Text) const {
  IDataModuleOwner* owner = OwnerForm();
  return owner != nullptr ? owner->ConvertToUI(Text) : Text;
}

AnsiString TdmRadical::ConvertToDB(const AnsiString& Text) const {
  IDataModuleOwner* owner = OwnerForm();
  return owner != nullptr ? owner->ConvertToDB(Text) : Text;
}

// Messages are looked up under the fixed name "TdmRadical", also when the module is of a derived
// class.
AnsiString TdmRadical::GetLangMessage(const AnsiString& Key, const AnsiString& Default) const {
  IDataModuleOwner* owner = OwnerForm();
  return owner != nullptr ? owner->GetLangMessage("TdmRadical", Key, Default) : Default;
}

// ---------------------------------------------------------------------------
// Connection

bool TdmRadical::ConnectServer() {
  // Returns false when there is no server object or the login is refused; a missing broker raises,
  // and so does a connection that cannot be opened. The order is fixed: connect, log in, load the
  // server settings, log in to the lookup server (not in edition 5.0), then open the data.
  if (Broker == nullptr) throw EComponentError("The data module has no broker to connect with");
  AnsiString address;
  int port = TSocketConnection::DefaultPort;
  {
    TZaradaIniC config;
    // Element {0, 0} of the list is read as the address and {1, 0} as the port. When the
    // configuration reports a status or has no usable list, the address stays empty and the port
    // keeps its default; a port text that is no number gives the default as well.
    if (config.Status.empty() && config.ServerList.IsArray() && config.ServerList.ElementCount() >= 2) {
      address = VarToStr(config.ServerList.GetElement({0, 0}));
      port = StrToIntDef(VarToStr(config.ServerList.GetElement({1, 0})), TSocketConnection::DefaultPort);
    }
  }
  // Closed before the address and port change, so that the Open below connects to the configured
  // server instead of an earlier connection being kept.
  MIDAS->Close();
  MIDAS->SetAddress(address);
  MIDAS->SetObjectBroker(nullptr);
  MIDAS->SetPort(port);
  if (!MIDAS->Connected()) {
    MIDAS->Open();
    AppServer = MIDAS->AppServer();
  }
  OleObject server = AppServer;
  if (!server.HasObject()) return false;

#if EDITION == 50
  // Array bounds are inclusive, so this makes five elements. The other editions make six, because
  // they also send NeedConfirm as element 5; the bounds and the PutElement calls below must change
  // together.
  Variant login = VarArrayCreate({0, 4}, varOleStr);
#else
  Variant login = VarArrayCreate({0, 5}, varOleStr);
#endif
  login.PutElement({0}, Broker->ProgramID);
  login.PutElement({1}, Broker->UserID);
  login.PutElement({2}, Broker->CompanyID);
  login.PutElement({3}, Broker->DataBase);
  login.PutElement({4}, ConnectFlag);
#if EDITION != 50
  login.PutElement({5}, Broker->NeedConfirm);
#endif
  ConnectResult = server.Invoke("Connect", {login}).AsInteger();
  if (ConnectResult != 0) {
    // The server gives a refused session nothing; nothing is opened.
    WriteAlertLog(ConnectLogName, "Connect refused the login of user " + Broker->UserID + " for company " +
                                      Broker->CompanyID + " and database " + Broker->DataBase + ": result " +
                                      IntToStr(ConnectResult));
    return false;
  }
  // Done before OpenData, since an override may ask the broker for server values while opening:
  // TdmDouble reads its body key list, D11_KEY, there.
  Broker->SetServerSettings(VarToStr(server.Invoke("SvrData")));
#if EDITION != 50
  ConnectLookupServer();
  LogInLookupServer(login);
#endif
  OpenData();
  OpenOtherDataSets();
  return true;
}

#if EDITION != 50
// The lookup server is reached at the address and port that MIDAS uses, so MIDAS must have been
// set up first. The result is true whenever the method returns; an Open that fails raises instead.
bool TdmRadical::ConnectLookupServer() {
  scLookUpData->Close();
  scLookUpData->SetAddress(MIDAS->Address());
  scLookUpData->SetPort(MIDAS->Port());
  scLookUpData->SetObjectBroker(nullptr);
  if (!scLookUpData->Connected()) scLookUpData->Open();
  return true;
}

void TdmRadical::LogInLookupServer(const Variant& Login) {
  // The lookup server serves only a session whose login it accepted; a
  // refusal leaves the lookup controls without rows, not the window unopened.
  try {
    OleObject lookup = scLookUpData->Connected() ? OleObject(scLookUpData->AppServer()) : OleObject();
    if (!lookup.HasObject()) return;
    const Integer result = lookup.Invoke("Connect", {Login}).AsInteger();
    if (result != 0)
      WriteAlertLog(ConnectLogName, "The lookup server refused the login of user " + Broker->UserID +
                                        ": result " + IntToStr(result));
  } catch (const std::exception& e) {
    WriteAlertLog(ConnectLogName, AnsiString("The lookup server could not log in: ") + e.what());
  }
}
#endif

// Opens the nested client datasets that are still closed. A dataset with a DataSetField takes its
// rows from a field of its parent, so ConnectServer calls this after OpenData. Datasets without
// such a field are left as they are.
void TdmRadical::OpenOtherDataSets() {
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* ds = As<TCustomClientDataSet>(Components(i));
    if (ds != nullptr && ds->DataSetField() != nullptr && !ds->Active()) ds->Open();
  }
}

// Without a server object Today is left unchanged, and StampSystemFields falls back to the local
// date itself. When the call fails, the local date is used here and logged, so that a stamp does
// not fail because the date is missing.
void TdmRadical::FetchServerDate() {
  OleObject server = AppServer;
  if (!server.HasObject()) return;
  try {
    Today = VarToStr(server.Invoke("WhatIs", {"TODAY"}));
  } catch (const std::exception& e) {
    Today = LocalDate();
    WriteAlertLog(ServerDateLogName, AnsiString("The server date could not be read (") + e.what() +
                                         "); the local date " + Today + " is used");
  }
}

// ---------------------------------------------------------------------------
// Saving and stamping

bool TdmRadical::SaveChanges(TDataSet* DataSet) { return ApplyUpdatesWithLog(DataSet); }

// A nested dataset is walked row by row, each row after the lines nested in it. A top-level
// dataset, or any dataset when Nested is false, has just its current record settled, with the
// lines nested under that record.
void SettleChangeFlags(TDataSet* DataSet, bool Nested) {
  if (DataSet == nullptr || !DataSet->Active()) return;
  if (Nested && DataSet->DataSetField() != nullptr) {
    Quietly(DataSet, [&] {
      // Every pending row counts, also those the filter hides now.
      const bool filtered = DataSet->Filtered();
      if (filtered) DataSet->SetFiltered(false);
      try {
        DataSet->Last();
        while (!DataSet->Bof()) {
          SettleNested(DataSet);
          SettleCurrent(DataSet);
          DataSet->Prior();
        }
      } catch (...) {
        if (filtered) DataSet->SetFiltered(true);
        throw;
      }
      // The filter comes back before First, so the cursor ends on the first row the filter lets
      // through. The cursor's earlier position is not restored.
      if (filtered) DataSet->SetFiltered(true);
      DataSet->First();
    });
    return;
  }
  SettleNested(DataSet);
  Quietly(DataSet, [&] { SettleCurrent(DataSet); });
}

// The pending rows are posted with their events first, so their checks and stamps are done before
// the settle pass, which runs with events suspended. A platform exception is logged and raised
// again; rejected updates give False without a log entry here.
bool ApplyUpdatesWithLog(TDataSet* DataSet) {
  try {
    if (DataSet == nullptr) throw EDatabaseError("No dataset to save");
    PostPending(DataSet);
    SettleChangeFlags(DataSet, true);
    // The settle pass leaves a row alone when its FLAG is not negative, so a head can still be in
    // edit state at this point. Unposted values would not be part of the changes that ApplyUpdates
    // sends.
    if (DataSet->State() == dsEdit || DataSet->State() == dsInsert) DataSet->Post();
    auto* cds = As<TCustomClientDataSet>(DataSet);
    if (cds == nullptr) throw EDatabaseError("Dataset '" + DataSet->Name() + "' is not a client dataset");
    // The argument is the number of errors tolerated, so the first one stops the update. The call
    // returns the number of errors met, which makes 0 the only success.
    return cds->ApplyUpdates(0) == 0;
  } catch (const Exception& e) {
    // Every platform exception, the silent abort of a record check too.
    WriteAlertLog(SaveLogName, e.Message);
    throw;
  }
}

// Stamps only a row being inserted or edited, and only once between saves. A row without a FLAG
// field has nothing to carry the counter: its value reads as 0 here and CountedSinceLastSave
// answers False, so it is stamped again at every edit.
void TdmRadical::StampSystemFields(TDataSet* DataSet) {
  if (DataSet == nullptr) return;
  const TDataSetState state = DataSet->State();
  if (state != dsInsert && state != dsEdit) return;
  TField* flag = DataSet->FindField("FLAG");
  const Integer value = flag != nullptr ? StrToIntDef(Trim(flag->AsString()), 0) : 0;
  if (value < 0) return;  // stamped already since the last save
  if (state == dsEdit && CountedSinceLastSave(DataSet, flag)) return;
  if (Today.empty()) FetchServerDate();
  if (Today.empty()) {
    Today = LocalDate();
    WriteAlertLog(ServerDateLogName,
                  "No server date for the system columns; the local date " + Today + " is used");
  }
  auto set = [&](const char* name, const AnsiString& text) {
    if (TField* f = DataSet->FindField(name)) SetFieldText(f, text, false);
  };
  const AnsiString user = Broker != nullptr ? Broker->UserID : AnsiString();
  // A new row gets FLAG -1, which the settle pass makes 1; the next saved edit goes by way of -2
  // to 2. The counter wraps at 1000: from 999 it becomes 0 instead of a negative number, and then
  // CountedSinceLastSave, seeing 0 differ from the stored 999, keeps the row from being counted
  // twice.
  if (state == dsInsert) {
    set("COMPANY", Broker != nullptr ? Broker->CompanyID : AnsiString());
    set("CREATOR", user);
    set("CREATE_DATE", Today);
    set("USR_GROUP", Broker != nullptr ? Broker->UserGroup : AnsiString());
    set("FLAG", "-1");
  } else {
    set("MODIFIER", user);
    set("MODI_DATE", Today);
    set("FLAG", IntToStr(-((value + 1) % 1000)));
  }
}

void TdmRadical::FillNullDefaults(TDataSet* DataSet) { FillNullFields(DataSet); }

// ---------------------------------------------------------------------------
// System columns

void TdmRadical::SetSystemFieldsVisible(TDataSet* DataSet, bool Show) {
  if (DataSet == nullptr) return;
  DataSet->DisableControls();
  for (TField* f : DataSet->Fields())
    if (IsSystemFieldName(f->FieldName)) {
      // Columns on show are also made read-only, so that the stamps can be read but not typed
      // over. Hiding them clears both properties again.
      f->Visible = Show;
      f->ReadOnly = Show;
    }
  DataSet->EnableControls();
}

void TdmRadical::SetupSystemFields(TDataSet* DataSet) {
  if (DataSet == nullptr) return;
  DataSet->DisableControls();
  // Fetching a label calls into the owner and may raise; the handler enables the controls again so
  // that the window is not left frozen.
  try {
    for (const TSystemLabel& label : kSystemLabels) {
      TField* f = DataSet->FindField(label.Field);
      if (f == nullptr) continue;
      f->SetDisplayLabel(GetLangMessage(label.Key, label.Default));
      // The two date columns get the date-and-time display. Run before ConvertFields, this also
      // keeps the plain text conversion off them, because ConvertFields leaves an existing
      // OnGetText alone.
      if (SameText(label.Field, "CREATE_DATE") || SameText(label.Field, "MODI_DATE"))
        f->OnGetText = Bind(this, &TdmRadical::DateTimeFieldGetText);
    }
  } catch (...) {
    DataSet->EnableControls();
    throw;
  }
  DataSet->EnableControls();
}

#if EDITION == 50
// Any language type other than "CHT" leaves labels and handlers untouched. The labels come from
// the table, not from the owner's messages.
void TdmRadical::SetupSystemFields(TDataSet* DataSet, const AnsiString& LanguageType) {
  if (DataSet == nullptr || LanguageType != "CHT") return;
  for (const TSystemLabel& label : kSystemLabels) {
    TField* f = DataSet->FindField(label.Field);
    if (f == nullptr) continue;
    f->SetDisplayLabel(label.Default);
    if (SameText(label.Field, "CREATE_DATE") || SameText(label.Field, "MODI_DATE"))
      f->OnGetText = Bind(this, &TdmRadical::SystemDateGetText);
  }
}

// Displays the first eight characters only, the date part: of a 14-digit stamp the last six digits
// are dropped.
void TdmRadical::SystemDateGetText(TField* Sender, AnsiString& Text, bool) {
  Text.clear();
  if (Sender->IsNull()) return;
  Text = DBDateToDisplay(Sender->AsString().substr(0, 8), DateType, DateSeparator);
}
#endif

namespace {

// Every field's label is converted, but only text fields get handlers, and memos are not counted
// as text in edition 5.0. Handlers already assigned are kept. Labels are converted in place, so a
// second pass would convert converted text; InstallFieldConversion tests for that before calling.
void ConvertFields(TdmRadical* DataModule, TDataSet* ds) {
  ds->DisableControls();
  for (TField* f : ds->Fields()) {
    f->SetDisplayLabel(DataModule->ConvertToUI(f->DisplayLabel()));
    const bool text = Is<TStringField>(f) || (EDITION != 50 && Is<TMemoField>(f));
    if (!text) continue;
    if (!f->OnGetText) f->OnGetText = Bind(DataModule, &TdmRadical::DOGetText);
    if (!f->OnSetText) f->OnSetText = Bind(DataModule, &TdmRadical::DOSetText);
  }
  // Controls that already show an open dataset show it again, converted.
  if (ds->Active()) ds->DataEvent(deDataSetChange);
  ds->EnableControls();
}

}  // namespace

// FieldConversion is set so that InstallFieldConversion will treat datasets whose fields are
// created later. Until this has run, that function does nothing.
void InstallDataModuleConversion(TdmRadical* DataModule) {
  if (DataModule == nullptr) return;
  for (int i = 0; i < DataModule->ComponentCount(); ++i)
    if (auto* ds = As<TwwClientDataSet>(DataModule->Components(i))) ConvertFields(DataModule, ds);
  DataModule->FieldConversion = true;
}

void InstallFieldConversion(TdmRadical* DataModule, TDataSet* DataSet) {
  if (DataModule == nullptr || DataSet == nullptr || !DataModule->FieldConversion) return;
  // Fields kept from before (their text fields converting already) keep
  // their converted labels.
  bool fresh = false;
  // One text field without OnGetText is enough to mark the fields as newly made, and then the
  // whole dataset is converted. A dataset without text fields is never taken as new, so its labels
  // stay as they are.
  for (TField* f : DataSet->Fields())
    if ((Is<TStringField>(f) || (EDITION != 50 && Is<TMemoField>(f))) && !f->OnGetText) fresh = true;
  if (fresh) ConvertFields(DataModule, DataSet);
}

void TdmRadical::DOGetText(TField* Sender, AnsiString& Text, bool) { Text = ConvertToUI(Sender->AsString()); }

void TdmRadical::DOSetText(TField* Sender, const AnsiString& Text) { Sender->SetAsString(ConvertToDB(Text)); }

// ---------------------------------------------------------------------------
// Key conditions

void TdmRadical::BuildKeyCondition(TDataSet* DataSet, const AnsiString& KeyFields, AnsiString& Condition,
                                   const AnsiString& Alias, const AnsiString& Targets) {
  // Joins one term per key with " and ". Keys "T1.K1,K2" with alias "A", no targets and the values
  // x and null give: T1.K1='x' and A.K2 IS NULL. A prefix in the target wins over the alias. When
  // no key names a field, Condition is left empty, so a caller must not take it as a restriction.
  Condition.clear();
  const AnsiString targets = Targets.empty() ? KeyFields : Targets;
  int targetIndex = 0;
  for (int n = 1; n <= TokenCount(KeyFields, ","); ++n) {
    AnsiString key = Trim(GetToken(KeyFields, ",", n));
    if (auto dot = key.find('.'); dot != AnsiString::npos) key = key.substr(dot + 1);
    TField* field = DataSet != nullptr ? DataSet->FindField(key) : nullptr;
    if (field == nullptr) continue;
    AnsiString target = Trim(GetToken(targets, ",", ++targetIndex));
    if (target.empty()) target = key;
    AnsiString qualifier = Alias;
    if (auto dot = target.find('.'); dot != AnsiString::npos) {
      qualifier = target.substr(0, dot);
      target = target.substr(dot + 1);
    }
    const AnsiString name = qualifier.empty() ? target : qualifier + "." + target;
    AnsiString term;
    // In SQL a comparison with NULL by "=" is never true, so a null key needs its own form.
    if (field->IsNull()) {
      term = name + " IS NULL";
    } else if (IsNumericFieldType(field->DataType())) {
      term = name + "=" +
             (field->DataType() == ftFloat || field->DataType() == ftCurrency || field->DataType() == ftBCD
                  ? FloatToStr(field->AsFloat())
                  : IntToStr(field->AsLargeInt()));
    } else if (Temporal(field->DataType())) {
      term = name + "=" + QuotedStr(FormatDateTime("yyyy-mm-dd hh:nn:ss", field->AsDateTime()));
    } else if (field->DataType() == ftBytes || field->DataType() == ftVarBytes) {
      static const char digits[] = "0123456789ABCDEF";
      AnsiString hex;
      // The high four bits give the first digit and the low four the second, so byte 31 becomes
      // 1F. The loop variable is unsigned because a negative char would index outside the digit
      // table.
      for (unsigned char b : field->AsString()) hex += AnsiString{digits[b >> 4], digits[b & 15]};
      term = name + "=X'" + hex + "'";
    } else {
      // QuotedStr doubles a quote inside the value: 5'A is written as '5''A', so the value cannot
      // end the literal early.
      term = name + "=" + QuotedStr(field->AsString());
    }
    Condition += (Condition.empty() ? "" : " and ") + term;
  }
}

// ---------------------------------------------------------------------------
// Field handlers

void TdmRadical::FailRule(const AnsiString& Code, const AnsiString& Argument) {
  // Never returns: Abort raises the silent exception, so the user sees only the broker's message.
  // Callers depend on this and go on without an else, as DateFieldSetText does before it stores
  // the converted date. Without a broker the abort still happens, with no message.
  if (Broker != nullptr) Broker->MsgBox("E", Code, {Argument});
  Abort();
}

bool TdmRadical::Editing(const TField* Field) const {
  TDataSet* ds = Field->DataSet();
  return ds != nullptr && (ds->State() == dsEdit || ds->State() == dsInsert);
}

AnsiString TdmRadical::Stored(const TField* Field) {
  // AsString is empty for a null value: one read of the value.
  return Field->AsString();
}

void TdmRadical::TimeFieldEditMask(AnsiString& Mask) { Mask = TimeEditMask; }
void TdmRadical::TimeFieldGetText(TField* Sender, AnsiString& Text, bool) {
  Text = TimeToDisplay(Stored(Sender));
}
void TdmRadical::TimeFieldSetText(TField* Sender, const AnsiString& Text) {
  Sender->SetAsString(TimeToDB(Text));
}
// The checkers return a message code, empty for an acceptable value. Only values in a row being
// edited or inserted are checked, so assignments in other states pass. The other validate handlers
// follow the same pattern.
void TdmRadical::TimeFieldValidate(TField* Sender) {
  if (!Editing(Sender)) return;
  AnsiString code = TimeValueError(Stored(Sender));
  if (!code.empty()) FailRule(code);
}

void TdmRadical::DayFieldEditMask(AnsiString& Mask) { Mask = DayEditMask; }
// Days and months share one entry conversion; only their validate handlers apply different checks.
void TdmRadical::DayFieldSetText(TField* Sender, const AnsiString& Text) {
  Sender->SetAsString(DayMonthToDB(Text));
}
void TdmRadical::DayFieldValidate(TField* Sender) {
  if (!Editing(Sender)) return;
  AnsiString code = DayValueError(Stored(Sender));
  if (!code.empty()) FailRule(code);
}

void TdmRadical::MonthFieldEditMask(AnsiString& Mask) { Mask = MonthEditMask; }
void TdmRadical::MonthFieldSetText(TField* Sender, const AnsiString& Text) {
  Sender->SetAsString(DayMonthToDB(Text));
}
void TdmRadical::MonthFieldValidate(TField* Sender) {
  if (!Editing(Sender)) return;
  AnsiString code = MonthValueError(Stored(Sender));
  if (!code.empty()) FailRule(code);
}

void TdmRadical::DateFieldEditMask(AnsiString& Mask) { Mask = DateEditMask(DateType, DateSeparator); }

// Date fields come in two kinds: real date-time fields, formatted from their value, and text
// fields holding a stored date that must first be read. DateFieldSetText and DateTimeFieldGetText
// branch the same way.
void TdmRadical::DateFieldGetText(TField* Sender, AnsiString& Text, bool) {
  Text.clear();
  if (Sender->IsNull()) return;
  if (Is<TDateTimeField>(Sender)) {
    FormatDateByType(DateType, DateSeparator, Text, Sender->AsDateTime());
    return;
  }
  Text = DBDateToDisplay(Sender->AsString(), DateType, DateSeparator);
}

void TdmRadical::DateFieldSetText(TField* Sender, const AnsiString& Text) {
  if (Is<TDateTimeField>(Sender)) {
    // A blank entry clears the field to null. It has to be caught before the conversion, whose
    // result of 0 is treated as an invalid date.
    if (IsBlankEntry(Text, DateSeparator)) {
      Sender->Clear();
      return;
    }
    TDateTime date = DisplayDateToDate(Text, DateType, DateSeparator);
    if (date == 0) FailRule(MsgInvalidDate);
    Sender->SetAsDateTime(date);
    return;
  }
  AnsiString stored;
  if (!DateEntryToDB(Text, DateType, DateSeparator, stored)) FailRule(MsgInvalidDate);
  Sender->SetAsString(stored);
}

void TdmRadical::DateFieldValidate(TField* Sender) {
  // Date-time fields are skipped because DateFieldSetText has already refused an entry that is no
  // date; the check below works on stored text.
  if (!Editing(Sender) || Is<TDateTimeField>(Sender)) return;
  AnsiString code = DateValueError(Stored(Sender), EDITION);
  if (!code.empty()) FailRule(code);
}

void TdmRadical::MDFieldEditMask(AnsiString& Mask) { Mask = MDEditMask(DateSeparator); }
void TdmRadical::MDFieldGetText(TField* Sender, AnsiString& Text, bool) {
  Text = MDToDisplay(Stored(Sender), DateType, DateSeparator);
}
void TdmRadical::MDFieldSetText(TField* Sender, const AnsiString& Text) {
  Sender->SetAsString(MDToDB(Text, DateType, DateSeparator));
}
void TdmRadical::MDFieldValidate(TField* Sender) {
  if (!Editing(Sender)) return;
  AnsiString code = MDValueError(Stored(Sender));
  if (!code.empty()) FailRule(code);
}

void TdmRadical::YMFieldEditMask(AnsiString& Mask) { Mask = YMEditMask(DateType, DateSeparator); }
void TdmRadical::YMFieldGetText(TField* Sender, AnsiString& Text, bool) {
  Text = YMToDisplay(Stored(Sender), DateType, DateSeparator);
}
void TdmRadical::YMFieldSetText(TField* Sender, const AnsiString& Text) {
  Sender->SetAsString(YearMonthToDB(Text, DateType, DateSeparator));
}
void TdmRadical::YMFieldValidate(TField* Sender) {
  if (!Editing(Sender)) return;
  AnsiString code = YMValueError(Stored(Sender), EDITION);
  if (!code.empty()) FailRule(code);
}

void TdmRadical::YearFieldEditMask(AnsiString& Mask) { Mask = YearEditMask(DateType); }
void TdmRadical::YearFieldGetText(TField* Sender, AnsiString& Text, bool) {
  Text = YearToDisplay(Stored(Sender), DateType);
}
void TdmRadical::YearFieldSetText(TField* Sender, const AnsiString& Text) {
  Sender->SetAsString(YearToDB(Text, DateType));
}

void TdmRadical::SecondFieldEditMask(AnsiString& Mask) { Mask = SecondEditMask; }
void TdmRadical::SecondFldGetText(TField* Sender, AnsiString& Text, bool) {
  // A null reads as 0 through AsLargeInt, so without this test an empty field would be shown as a
  // duration of zero. PercentFieldGetText guards its value for the same reason.
  Text = Sender->IsNull() ? AnsiString() : SecondsToDisplay(Sender->AsLargeInt());
}
void TdmRadical::SecondFldSetText(TField* Sender, const AnsiString& Text) {
  Int64 seconds = 0;
  if (!SecondsEntryToDB(Text, seconds)) FailRule(MsgInvalidTime);
  Sender->SetValue(Variant(static_cast<long long>(seconds)));
}

void TdmRadical::PercentFieldEditMask(AnsiString& Mask) { Mask = PercentEditMask; }
void TdmRadical::PercentFieldGetText(TField* Sender, AnsiString& Text, bool) {
  Text = Sender->IsNull() ? AnsiString() : PercentToDisplay(Sender->AsFloat());
}
void TdmRadical::PercentFieldSetText(TField* Sender, const AnsiString& Text) {
  Sender->SetAsFloat(PercentToDB(Text));
}

void TdmRadical::DateTimeFieldGetText(TField* Sender, AnsiString& Text, bool) {
  Text.clear();
  if (Sender->IsNull()) return;
  if (Is<TDateTimeField>(Sender)) {
    FormatDateTimeByType(DateType, DateSeparator, Text, Sender->AsDateTime());
    return;
  }
  Text = DBDateTimeToDisplay(Sender->AsString(), DateType, DateSeparator);
}

// ---------------------------------------------------------------------------
// Code entry

AnsiString NextCheckCode(const AnsiString& Code) {
  // Keeps the width of the code: "61" gives "62" and "061" gives "062". A code that is not a
  // number counts as 0, so "AB" gives "01".
  const AnsiString code = Trim(Code);
  return ZeroPad(int(code.size()), StrToIntDef(code, 0) + 1);
}

// The system setting SysName decides how an entry is stored. With "1", or without a broker, the
// converted text is stored as typed. With "2" the broker is asked using the next check code, and
// with any other value using Code itself. When the broker returns nothing, the converted text is
// stored after all.
void TdmRadical::CodeEntry(TField* Sender, const AnsiString& Text, const AnsiString& SysName,
                           const AnsiString& Table, const AnsiString& Code, const Variant& Keys) {
  if (Text.empty()) {
    Sender->SetAsString("");
    return;
  }
  const AnsiString converted = ConvertToDB(Text);
  const AnsiString mode = Broker != nullptr ? Broker->GetSysValue(SysName) : AnsiString("1");
  if (mode == "1" || Broker == nullptr) {
    Sender->SetAsString(converted);
    return;
  }
  // Without keys the raw Text is the key, not the converted one, because the loop below converts
  // every element; the converted text would go through ConvertToDB twice.
  Variant keys = VarIsBlank(Keys) || (!Keys.IsArray() && VarToStr(Keys).empty()) ? VarArrayOf({Text}) : Keys;
  if (!keys.IsArray()) keys = VarArrayOf({keys});
  for (int i = keys.LowBound(1); i <= keys.HighBound(1); ++i)
    keys.PutElement({i}, Variant(ConvertToDB(VarToStr(keys.GetElement({i})))));
  const AnsiString code = mode == "2" ? NextCheckCode(Code) : Code;
  Variant result;
  Broker->F2GetData(Table, code, keys, "", false, true, "", 0, "", "", "", result);
  AnsiString value = converted;
  // The result may be a list of rows or a flat list. Both {{"C01", "North"}} and {"C01", "North"}
  // store C01, the first value of the first element.
  if (result.IsArray() && result.ElementCount() > 0) {
    Variant row = result.GetElement({result.LowBound(1)});
    value =
        row.IsArray() && row.ElementCount() > 0 ? VarToStr(row.GetElement({row.LowBound(1)})) : VarToStr(row);
  }
  Sender->SetAsString(value);
  Sender->FocusControl();
}

// Empty text is let through whatever the setting is, so that CodeEntry can clear the field.
// Without a broker the setting counts as "1" and the entry is stored as typed.
void TdmRadical::BarCodeFieldSetText(TField* Sender, const AnsiString& Text, const Variant& Keys,
                                     const AnsiString& Code, const AnsiString& Table) {
  const AnsiString mode = Broker != nullptr ? Broker->GetSysValue("SYS053") : AnsiString("1");
  // Any other setting stores nothing and leaves the field as it was.
  if (!Text.empty() && mode != "1" && mode != "2" && mode != "3") return;
  CodeEntry(Sender, Text, "SYS053", Table.empty() ? AnsiString("INVMB") : Table,
            Code.empty() ? AnsiString("63") : Code, Keys);
}

void TdmRadical::CustomerFieldSetText(TField* Sender, const AnsiString& Text) {
  // Setting "2" asks with the check code plus one (62), any other with 61.
  CodeEntry(Sender, Text, "SYS054", "COPMA", "61", Variant());
}

// Unlike the bar code and cost handlers, this one has no default check code: the caller's Code is
// passed on even when empty.
void TdmRadical::ProviderFieldSetText(TField* Sender, const AnsiString& Text, const AnsiString& Code) {
  CodeEntry(Sender, Text, "SYS055", "PURMA", Code, Variant());
}

void TdmRadical::CostFieldSetText(TField* Sender, const AnsiString& Text, const Variant& Keys,
                                  const AnsiString& Code, const AnsiString& Table) {
  CodeEntry(Sender, Text, "SYS056", Table.empty() ? AnsiString("ACTMA") : Table,
            Code.empty() ? AnsiString("66") : Code, Keys);
}

// ---------------------------------------------------------------------------
// Lookup checks

bool TdmRadical::LookupCheck(TField* Field, const AnsiString& Table, const AnsiString& Code,
                             const Variant& Keys, Variant& Result, const AnsiString& Kind) {
  const AnsiString text = Field->AsString();
  // An empty field passes without a lookup and leaves Result untouched, so True does not mean that
  // Result holds values.
  if (text.empty()) return true;
  Variant keys = KeyArray(Keys, text);
  if (Broker != nullptr && Broker->CheckValue(Table, Code, keys, Result)) return true;
  // Not found, or no broker to ask. "E" always aborts; "W" returns False once the user has
  // accepted the warning; any other kind, such as the "N" of LookupValues, returns False without a
  // message.
  if (Kind == "E") {
    FailRule("000001", Field->DisplayLabel());
  } else if (Kind == "W") {
    // Aborts by itself unless the user answers OK.
    if (Broker == nullptr) Abort();
    Broker->MsgBox("W", "000004", {Field->DisplayLabel()}, true);
  }
  return false;
}

bool TdmRadical::LookupAndFill(TField* Field, const AnsiString& Table, const AnsiString& Code,
                               const Variant& Keys, const AnsiString& Targets, const AnsiString& Kind) {
  Variant result;
  const bool found = LookupCheck(Field, Table, Code, Keys, result, Kind);
  // Targets are written only when the row is being edited. A value that was not found, even one
  // accepted after a warning, leaves the targets with their earlier contents.
  if (!found || !Editing(Field)) return found;
  TDataSet* ds = Field->DataSet();
  const int count = TokenCount(Targets, ",");
  for (int n = 1; n <= count; ++n) {
    TField* target = ds->FindField(Trim(GetToken(Targets, ",", n)));
    if (target == nullptr) continue;
    // An emptied code also empties the fields derived from it. LookupCheck reports True for empty
    // text, so this case does arrive here.
    if (Field->AsString().empty()) {
      SetFieldText(target, "", false);
    } else if (result.IsArray()) {
      // The n-th target takes the n-th value: with a lower bound of 0, the second target reads
      // element 1. Targets beyond the last value are left unchanged.
      const int index = result.LowBound(1) + n - 1;
      if (index <= result.HighBound(1)) SetFieldText(target, VarToStr(result.GetElement({index})), false);
    }
  }
  return found;
}

bool TdmRadical::ValidateAndFill(TField* Field, const AnsiString& Table, const AnsiString& Code,
                                 const AnsiString& Targets, const AnsiString& Kind) {
  return LookupAndFill(Field, Table, Code, Variant(), Targets, Kind);
}

bool TdmRadical::LookupValues(TField* Field, const AnsiString& Table, Variant& Result, const Variant& Keys,
                              const AnsiString& Code) {
  return LookupCheck(Field, Table, Code, Keys, Result, "N");
}

bool TdmRadical::LookupCounted(TField* Field, const AnsiString& Table, Variant& Result, const Variant& Keys,
                               const AnsiString& Code) {
  // Puts the number of values in front of them: "A" and "B" come back as {2, "A", "B"}. When the
  // lookup gives no array the result stays {0}, so a caller can read the first element in every
  // case.
  Result = VarArrayOf({0});
  Variant values;
  const bool found = LookupValues(Field, Table, values, Keys, Code);
  if (values.IsArray()) {
    const int n = values.ElementCount();
    std::vector<Variant> items{Variant(n)};
    for (int i = values.LowBound(1); i <= values.HighBound(1); ++i) items.push_back(values.GetElement({i}));
    Result = VarArrayOf(items);
  }
  return found;
}

bool TdmRadical::CheckDuplicateKey(TField* Field, const AnsiString& Table, const AnsiString& Code,
                                   const AnsiString& KeyFields, const AnsiString& Kind) {
  // True means that the key is free, or that there is nothing to check: the row is not being
  // edited or the field is empty. False means that a duplicate exists and the kind of check did
  // not abort.
  if (!Editing(Field) || Field->AsString().empty()) return true;
  const AnsiString names = KeyFields.empty() ? Field->FieldName : KeyFields;
  std::vector<Variant> values;
  // FieldByName raises on an unknown name, so a misspelt key field stops the check instead of
  // dropping out of the key.
  for (int n = 1; n <= TokenCount(names, ","); ++n)
    values.push_back(Variant(Field->DataSet()->FieldByName(Trim(GetToken(names, ",", n)))->AsString()));
  const AnsiString fault = "The duplicate check of " + Field->DisplayLabel() + " could not run";
  // A check that cannot run raises, because either answer would mislead: True would let a possible
  // duplicate through and False would report one that was not found.
  if (Broker == nullptr || !Broker->Validator.HasObject()) throw EOleError(fault + ": no validator");
  bool exists = false;
  try {
    // The validator receives these by reference and may write to them. Local copies keep such a
    // change away from the broker's own DataBase.
    Variant database = Broker->DataBase, params = VarArrayOf(values), result;
    exists = Broker->Validator
                 .Invoke("CheckValue", {Table, Code, VarRef(database), VarRef(params), VarRef(result)})
                 .AsBoolean();
  } catch (const std::exception& e) {
    throw EOleError(fault + ": " + e.what());
  }
  if (!exists) return true;
  if (Kind == "E") FailRule("000002", Field->DisplayLabel());
  if (Kind == "W") Broker->MsgBox("W", "000005", {Field->DisplayLabel()}, true);
  return false;
}

}  // namespace dizo
