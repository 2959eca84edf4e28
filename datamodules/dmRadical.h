// TdmRadical: the root of the data-module chain (TdmRadical -> TdmBase ->
// TdmSingle -> TdmDouble -> a program's module). One data module per
// document window, owned by it. The root connects to the application
// server (a socket, or the server module in process for "127.0.0.1") and to
// the lookup server, hands the login to the server and keeps its settings in
// the broker, runs the hooks that open the record sets, saves a document in
// one update of the head dataset after settling the change counters,
// stamps the system columns, and publishes the field display and entry
// handlers and the lookup checks that the module's form definitions and
// field rules use.
//
// The data module reaches the host only through its owner form's broker
// and calls the owner (IDataModuleOwner) for text conversion and the texts
// of the language package.
#pragma once

#include <typeinfo>

#include "datamodules/DataModuleOwner.h"
#include "kernel/Brokers.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataModule.h"
#include "platform/db/SocketConnection.h"
#include "platform/db/wwClientDataSet.h"

namespace dizo {

using vcl::TDataSet;
using vcl::TField;

class TFieldCache;

// The system columns every table has.
bool IsSystemFieldName(const AnsiString& Name);

// The daily diagnostic logs of the data module.
inline constexpr const char* SaveLogName = "Class knlRadical-311";
inline constexpr const char* ConnectLogName = "Class knlRadical-312";
inline constexpr const char* ServerDateLogName = "Class knlRadical-313";

// The server classes the root connects to.
inline constexpr const char* AppServerClassName = "RAVUN52T.Class1";
inline constexpr const char* LookupServerClassName = "Helvorab.Class1";

class TdmRadical : public vcl::TDataModule {
  VCL_CLASS(TdmRadical, vcl::TDataModule)
  explicit TdmRadical(vcl::TComponent* AOwner);
  ~TdmRadical() override;

  // --- Components (created by the definition, owned by the module).
  vcl::TComponent* SOB = nullptr;  // the object broker; always cleared from the connections
  vcl::TSocketConnection* MIDAS = nullptr;
#if EDITION != 50
  vcl::TwwClientDataSet* cdsSaveCondition = nullptr;
  vcl::TSocketConnection* scLookUpData = nullptr;
#endif

  // --- State.
  int DateType = 0;  // the date layout 1 to 5; 0 until the owner sets it from SYS001
  AnsiString DateSeparator;
  bool ConnectFlag = false;    // set by DataModuleCreate; element 4 of Connect
  AnsiString Today;            // the server's date, YYYYMMDD
  Variant AppServer;           // the application server's automation interface
  TBrokers* Broker = nullptr;  // the owner form's broker; not owned
  // The result of the last Connect (-1 before one ran).
  vcl::Integer ConnectResult = -1;
  // InstallDataModuleConversion ran: reopened datasets get it too.
  bool FieldConversion = false;

  // --- Virtual operations, in their order.
  virtual void SetDefaultValues() {}
  // Stamps the system columns of an inserted or edited record and counts the
  // change in FLAG (kept negative until the save settles it). A record whose
  // change is already counted and not yet saved (FLAG negative, or settled
  // by a save that failed) is left alone.
  virtual void StampSystemFields(TDataSet* DataSet);
  virtual bool IsLocalServer() = 0;

  // --- Further overridable operations, in their order.
  virtual bool OpenData() { return false; }
  // The module's own cache of a dataset's fields where it keeps one (the
  // windows over its datasets ask there instead of making their own), else
  // nullptr.
  virtual TFieldCache* FieldCacheOf(TDataSet* DataSet) { return nullptr; }
  // Connects, logs in and opens the record sets; True when the server
  // accepted the login. A refused login stops here: no settings are fetched,
  // no lookup server is connected, no dataset is opened, and the refusal is
  // logged with its result code (ConnectResult).
  virtual bool ConnectServer();
#if EDITION != 50
  // Connects the lookup server at the application server's address and port.
  virtual bool ConnectLookupServer();
  // Logs the session in on the lookup server with the application server's
  // login; a refusal or failure is logged.
  void LogInLookupServer(const Variant& Login);
#endif
  virtual bool SaveChanges(TDataSet* DataSet);
  virtual void OpenOtherDataSets();

  // Today := the server's date; the local date (logged) when the server
  // cannot answer.
  void FetchServerDate();
  void SetSystemFieldsVisible(TDataSet* DataSet, bool Show);
  void SetupSystemFields(TDataSet* DataSet);
#if EDITION == 50
  // Edition 5.0: only for the language type "CHT", the seven built-in
  // labels, and the record dates shown as dates (of a longer stored value,
  // its date).
  void SetupSystemFields(TDataSet* DataSet, const AnsiString& LanguageType);
  void SystemDateGetText(TField* Sender, AnsiString& Text, bool DisplayText);
#endif
  // Condition := "name=value" per key field, joined by " and ". Values come
  // from the stored value (the database's encoding, never the display text)
  // and are written by their type: numbers as numbers, dates quoted as
  // 'YYYY-MM-DD hh:nn:ss', bytes as a hex literal X'..', everything else
  // quoted with inner quotes doubled, a null value as "IS NULL".
  void BuildKeyCondition(TDataSet* DataSet, const AnsiString& KeyFields, AnsiString& Condition,
                         const AnsiString& Alias, const AnsiString& Targets);
  void FillNullDefaults(TDataSet* DataSet);

  // The owner form's interface, or nullptr.
  IDataModuleOwner* OwnerForm() const;
  AnsiString ConvertToUI(const AnsiString& Text) const;
  AnsiString ConvertToDB(const AnsiString& Text) const;
  AnsiString GetLangMessage(const AnsiString& Key, const AnsiString& Default) const;

  // --- Published field handlers (Sender, var Text, DisplayText) /
  // (Sender, Text) / (Sender) / (var Mask).
  void DOGetText(TField* Sender, AnsiString& Text, bool DisplayText);
  void DOSetText(TField* Sender, const AnsiString& Text);

  void TimeFieldEditMask(AnsiString& Mask);
  void TimeFieldGetText(TField* Sender, AnsiString& Text, bool DisplayText);
  void TimeFieldSetText(TField* Sender, const AnsiString& Text);
  void TimeFieldValidate(TField* Sender);
  void DayFieldEditMask(AnsiString& Mask);
  void DayFieldSetText(TField* Sender, const AnsiString& Text);
  void DayFieldValidate(TField* Sender);
  void MonthFieldEditMask(AnsiString& Mask);
  void MonthFieldSetText(TField* Sender, const AnsiString& Text);
  void MonthFieldValidate(TField* Sender);
  void DateFieldEditMask(AnsiString& Mask);
  void DateFieldGetText(TField* Sender, AnsiString& Text, bool DisplayText);
  // An entry that is not a date of the layout shows E 000005 and aborts;
  // the field keeps its value.
  void DateFieldSetText(TField* Sender, const AnsiString& Text);
  void DateFieldValidate(TField* Sender);
  void MDFieldEditMask(AnsiString& Mask);
  void MDFieldGetText(TField* Sender, AnsiString& Text, bool DisplayText);
  void MDFieldSetText(TField* Sender, const AnsiString& Text);
  void MDFieldValidate(TField* Sender);
  void YMFieldEditMask(AnsiString& Mask);
  void YMFieldGetText(TField* Sender, AnsiString& Text, bool DisplayText);
  void YMFieldSetText(TField* Sender, const AnsiString& Text);
  void YMFieldValidate(TField* Sender);
  void YearFieldEditMask(AnsiString& Mask);
  void YearFieldGetText(TField* Sender, AnsiString& Text, bool DisplayText);
  void YearFieldSetText(TField* Sender, const AnsiString& Text);
  void SecondFieldEditMask(AnsiString& Mask);
  void SecondFldGetText(TField* Sender, AnsiString& Text, bool DisplayText);
  void SecondFldSetText(TField* Sender, const AnsiString& Text);
  void PercentFieldEditMask(AnsiString& Mask);
  void PercentFieldGetText(TField* Sender, AnsiString& Text, bool DisplayText);
  void PercentFieldSetText(TField* Sender, const AnsiString& Text);
  void DateTimeFieldGetText(TField* Sender, AnsiString& Text, bool DisplayText);

  // Code entry through the host's lookup service (system parameters SYS053
  // to SYS056 choose how a typed code becomes the stored key).
  void BarCodeFieldSetText(TField* Sender, const AnsiString& Text, const Variant& Keys = Variant(),
                           const AnsiString& Code = "", const AnsiString& Table = "");
  void CustomerFieldSetText(TField* Sender, const AnsiString& Text);
  void ProviderFieldSetText(TField* Sender, const AnsiString& Text, const AnsiString& Code);
  void CostFieldSetText(TField* Sender, const AnsiString& Text, const Variant& Keys = Variant(),
                        const AnsiString& Code = "", const AnsiString& Table = "");

  // --- Lookup checks (message kinds "E", "W", anything else silent).
  bool LookupCheck(TField* Field, const AnsiString& Table, const AnsiString& Code, const Variant& Keys,
                   Variant& Result, const AnsiString& Kind);
  bool LookupAndFill(TField* Field, const AnsiString& Table, const AnsiString& Code, const Variant& Keys,
                     const AnsiString& Targets, const AnsiString& Kind);
  bool ValidateAndFill(TField* Field, const AnsiString& Table, const AnsiString& Code,
                       const AnsiString& Targets, const AnsiString& Kind);
  bool LookupValues(TField* Field, const AnsiString& Table, Variant& Result, const Variant& Keys,
                    const AnsiString& Code);
  bool LookupCounted(TField* Field, const AnsiString& Table, Variant& Result, const Variant& Keys,
                     const AnsiString& Code);
  // True when no record with the key exists. A validator that is missing or
  // fails raises EOleError naming the field: a duplicate is never accepted
  // because the check could not run.
  bool CheckDuplicateKey(TField* Field, const AnsiString& Table, const AnsiString& Code,
                         const AnsiString& KeyFields, const AnsiString& Kind);

  void DataModuleCreate(vcl::TObject* Sender);
  void DataModuleDestroy(vcl::TObject* Sender) {}
  // The definition of this class level: components, settings, events.
  void Define();

 protected:
  // Shows the coded message E Code with Argument, then aborts silently.
  [[noreturn]] void FailRule(const AnsiString& Code, const AnsiString& Argument = "");
  bool Editing(const TField* Field) const;
  // The stored value of a field as text (no display handler).
  static AnsiString Stored(const TField* Field);

 private:
  void CodeEntry(TField* Sender, const AnsiString& Text, const AnsiString& SysName, const AnsiString& Table,
                 const AnsiString& Code, const Variant& Keys);

  // The last owner cast: the interface of an owner of that address and
  // class is the same, whatever object holds the address now.
  mutable const vcl::TComponent* castOwner_ = nullptr;
  mutable const std::type_info* castOwnerType_ = nullptr;
  mutable IDataModuleOwner* ownerForm_ = nullptr;
};

// Installs DOGetText and DOSetText on the string and memo fields of every
// TwwClientDataSet of the module that have no handlers of their own, and
// converts every field's label for the interface.
void InstallDataModuleConversion(TdmRadical* DataModule);
// The same for one dataset's fields, for fields made again when the
// dataset is reopened; nothing until the module's conversion is installed.
void InstallFieldConversion(TdmRadical* DataModule, TDataSet* DataSet);
// The save path: posts what is being edited (so that its checks run), turns
// the pending change counters of the current document into stored ones and
// sends one update; True when it had no errors. A platform exception (the
// silent abort included) is logged to SaveLogName and raised again; any
// other exception is raised again without a log line.
bool ApplyUpdatesWithLog(TDataSet* DataSet);
// Turns negative FLAG values into their absolute values: for a nested
// dataset every row (filters lifted for the pass), for the head its current
// record, each after the rows nested in it.
void SettleChangeFlags(TDataSet* DataSet, bool Nested);
// The check code after Code, zero-filled to Code's width ("05" gives "06",
// "63" gives "64", "99" gives "100"): the lookup of setting "2" of the code
// entry handlers.
AnsiString NextCheckCode(const AnsiString& Code);

}  // namespace dizo
