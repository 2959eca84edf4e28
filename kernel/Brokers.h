// TBrokers: the one gateway between a document window and the workstation
// host. It holds the login identity, the program master record, the system
// information and the application server's settings, wraps the late-bound
// calls to the host manager and its three service objects (validator, lookup
// window, number counter), and shows the host's coded messages (MsgBox).
//
// A wrapper whose service object is missing never raises: Boolean wrappers
// give false, text wrappers empty text, variant wrappers Unassigned. Which
// calls let the host's exceptions pass is said at each call.
#pragma once

#include <array>
#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "kernel/BrokerOwner.h"
#include "platform/automation/Automation.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"

namespace dizo {

using vcl::OleObject;
using vcl::TStringList;
using vcl::TVarRec;

// The service set: which of the host's service objects ConnectServices fetches.
#if EDITION == 50
constexpr Byte csVarManager = 0x02, csValidator = 0x04, csF2Window = 0x08, csInputDate = 0x10,
               csPhrase = 0x20, csCounter = 0x80;
constexpr Byte csAllServices = 0xFF;
#else
constexpr Byte csValidator = 0x02, csF2Window = 0x04, csCounter = 0x08;
constexpr Byte csAllServices = 0x0F;
#endif

// The head records fetched per request: MAX_RECORD of the server settings,
// capped at 40 (edition 5.0: 20). A missing, non-numeric, zero or negative
// value gives the designed packet size, 20, as a packet of no records is
// no packet.
constexpr int kDefaultPacketRecords = 20;
// The alert log of the failures the broker goes on after.
inline constexpr const char* BrokerLogName = "Class Brokers";
int MaxRecordFromSetting(const AnsiString& setting, int edition);

// The key fields of QueryMaxSeq: the names of the text that are followed by
// a comma ("TA001,TA002," gives both, "TA001,TA002" only TA001).
std::vector<AnsiString> MaxSeqKeyNames(const AnsiString& keyFields);

// The built-in (GB) text of a start error that the host's ExecWork answers:
// -1 to -7 each have one in each edition, with "%s" for the program's name;
// any other code has the empty text.
AnsiString StartErrorText(int code, int edition = 90);

// The parameters of the counter's "INSERTXQJOB" that queue a workflow
// sign-off job (SendNotice kind 1), as one outer array holding the call's
// array. Data is what the sign-off command prepares: 14 or 16 elements from
// index 0 (edition 5.0: at least 12, of which the first 12 are read).
// EVariantError for any other shape, so that a short array never queues a
// job with missing values.
Variant WorkflowJobParams(const Variant& Data, const AnsiString& UserID, const AnsiString& CompanyID,
                          const AnsiString& ProgramID, const AnsiString& QuendaSite, int edition);

class TBrokers : public vcl::TComponent {
  VCL_CLASS(TBrokers, vcl::TComponent)
  // The owner is the document window; when it implements IBrokerOwner the
  // broker asks it for rights, caption, handle and code pages.
  explicit TBrokers(vcl::TComponent* AOwner);
  ~TBrokers() override;

  // Identity.
  AnsiString ProgramID;  // upper case, from the library file name
  AnsiString UserID;
  AnsiString UserGroup;
  AnsiString CompanyID;
  AnsiString DataBase;

  // The program master record (LoadProgramInfo).
  AnsiString QuendaDataBase;  // the sign-off system's database
  AnsiString QuendaSite;      // its site
  AnsiString QuendaIP;        // its address
  bool NeedConfirm = false;   // element 7 is "Y"
  Byte EmptyBodyRule = 0;     // element 8: "W" 1, "E" 2, "Z" 3, else 0

  Byte ComList = csAllServices;
  OleObject WorkManager;  // the host manager, copied in by the controller
  OleObject F2Window;     // Com_F2Window
  OleObject Validator;    // Com_Validator
  OleObject Counter;      // Com_Counter
#if EDITION == 50
  OleObject VarManager;  // Com_VarManager
  OleObject InputDate;   // Com_InputDate
  OleObject Phrase;      // Com_Phrase
  OleObject TaskMgr;
  bool TaskRecord = true;
#endif

  // The owner's interface, or nullptr.
  IBrokerOwner* OwnerForm() const { return owner_; }

  // System information: the ERP's system parameters by name (names compared
  // without regard to case; missing names give empty text).
  AnsiString GetSysValue(const AnsiString& Name) const;
  // Stores Name=Value; an empty Value removes Name; an empty Name is ignored.
  void SetSysValue(const AnsiString& Name, const AnsiString& Value);
  int Count() const { return sysInfo_.Count(); }  // read-only (published in edition 5.0)

  // The application server's settings: its SvrData text, line by line.
  void SetServerSettings(const AnsiString& Text);
  AnsiString GetServerValue(const AnsiString& Name) const;
  void SetServerValue(const AnsiString& Name, const AnsiString& Value);
  int MaxRecord() const;

  AnsiString ProgramName() const { return programName_; }
  AnsiString GetProgramAttr() const { return programAttr_; }
  AnsiString GetConfirmTarget() const { return confirmObject_ + ";" + confirmProgram_; }
  // The host manager's ProductID; the host's exceptions pass.
  Integer ProductID() const;

  // Service binding: fetches the missing service objects of ComList from the
  // host manager and loads the program master record. False at once without
  // a host manager; any failure beeps three times and gives false.
  bool ConnectServices();
  void LoadProgramInfo();
  // Fills the system information from the counter's GetSysInfo; false when
  // the counter is missing or answers nothing. The host's exceptions pass.
  bool LoadSysInfo();

  // Validator calls; every failure gives false.
  bool CheckValue(const AnsiString& Name, const AnsiString& Code, const Variant& Params, Variant& Result);
  bool QueryData(const AnsiString& Name, const AnsiString& Code, const Variant& Params, Variant& Result);
  // The next document number; "unKnow" on any failure. DataSet is any
  // dataset with FieldByName(name)->AsString().
  template <class TDataSetT>
  void QueryMaxSeq(TDataSetT* DataSet, const AnsiString& Table, const AnsiString& KeyFields,
                   const AnsiString& DateText, AnsiString& Number) {
    try {
      std::vector<AnsiString> values;
      for (const AnsiString& name : MaxSeqKeyNames(KeyFields))
        values.push_back(DataSet->FieldByName(name)->AsString());
      QueryMaxSeqValues(values, Table, KeyFields, DateText, Number);
    } catch (const std::exception&) {
      Number = "unKnow";
    }
  }
  // The same with the key values already read.
  void QueryMaxSeqValues(const std::vector<AnsiString>& KeyValues, const AnsiString& Table,
                         const AnsiString& KeyFields, const AnsiString& DateText, AnsiString& Number);

  // Counter: the named server function Name; Unassigned without a counter.
  // The host's exceptions pass.
  void CallCounter(const AnsiString& Name, const Variant& Params, Variant& Result);

  // Lookup window calls (the host's exceptions pass, except GetCalcValue's).
  void F2GetData(const Variant& A0, const Variant& A1, const Variant& Params, const AnsiString& CurrentText,
                 bool FlagA, bool FlagB, const AnsiString& Extra, Integer WindowHandle,
                 const AnsiString& Text1, const AnsiString& Text2, const AnsiString& Text3, Variant& Result);
  AnsiString ShowInputDay(bool ROCYears, const AnsiString& Text);
  AnsiString GetPhrase(const AnsiString& Text);
  void ShowCharacters(Integer Mode, bool Flag, const AnsiString& User, const AnsiString& Company,
                      const Variant& Extra, Integer Handle, Variant& Result);
  AnsiString GetCalcValue(const AnsiString& Text);
  // The host manager's help window for Command [program, context]; nothing
  // without a host manager. The host's exceptions pass.
  void CallHelp(const Variant& Command);

  // The message facility. The host's text of kind and number, empty without
  // a host manager (the host's exceptions pass).
  AnsiString GetMessageText(const AnsiString& Kind, const AnsiString& MsgID);
  // Fetches the coded message, formats it with Args (the platform's
  // type-checked Format: a host text is never a printf format), shows it
  // with the kind's buttons and returns the modal result. Kind "W" answered
  // with anything but OK raises the silent abort when AbortOnCancel is true.
  int MsgBox(const AnsiString& Kind, const AnsiString& MsgID, std::initializer_list<TVarRec> Args,
             bool AbortOnCancel = true, vcl::TMsgDlgBtn DefaultButton = vcl::mbOK);
  int MsgBox(const AnsiString& Kind, const AnsiString& MsgID, const std::vector<TVarRec>& Args,
             bool AbortOnCancel = true, vcl::TMsgDlgBtn DefaultButton = vcl::mbOK);

  // Program start, printing and notices through the host.
  //
  // Runs another program of the ERP through the host manager's ExecWork with
  // the login, Condition and Options (empty or Null: [0, 4, Unassigned]); the
  // program's answer lands in Result. Returns the host's code, -1 at once
  // without a host manager. A start error (a negative code) is shown as
  // E 000032 with the error's text for the program when ShowError is set
  // (edition 5.0 never shows it). The host's exceptions pass.
  int ExecWork(const AnsiString& ProgramID, const Variant& Condition, const Variant& Options, Variant& Result,
               bool ShowError = false);
  // Asks the host to run the report program with print parameters; the
  // host's answer is not looked at and its exceptions pass.
  void ExecWorkEx(const Variant& Login, const Variant& Params);
  // The name of a program of the ERP from the program master table (the
  // English name under interface code page "437"); the id itself when the
  // table does not hold it. The host's exceptions pass; an answer that is
  // not an array of rows of at least two columns raises EOleError.
  AnsiString GetProgramName(const AnsiString& ProgramID);
  // Kind 1 queues a workflow sign-off job through "INSERTXQJOB" and shows
  // the counter's answer (I 200007 queued, E 200128, E 200129). Never raises:
  // true only when the counter answered that the job was queued. Edition
  // 5.0's kind 2 shows the pager window "Velmarc.Class1" for the document
  // whose key is Data[0]: true when it was created and returned normally.
  bool SendNotice(int Kind, const Variant& Data);

 private:
#if EDITION == 50
  bool SendPagerNotice(const Variant& Data);
#endif
  void SetValidatorContext();
  vcl::HWND OwnerWindow() const;
  Integer OwnerProduct() const;
  bool OwnerRight(int element) const;

  IBrokerOwner* owner_;
  TStringList sysInfo_;
  TStringList serverSettings_;
  // Values of serverSettings_ by the name asked for, kept until the settings
  // or the process code page (which compares the names) change.
  mutable std::unordered_map<AnsiString, AnsiString> serverValues_;
  mutable vcl::UINT serverValuesCodePage_ = 0;
  AnsiString programName_, programAttr_, confirmObject_, confirmProgram_;
};

}  // namespace dizo
