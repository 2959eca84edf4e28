/*
 * Carries a document window's requests to the late-bound host manager and the service objects
 * fetched from it, and turns their answers into plain results. WorkManager must be set before
 * ConnectServices, which fetches the services that are missing and then reads the program master
 * record through the validator. The identity fields, such as CompanyID and DataBase, go along with
 * many of the calls, so they have to be filled in before those are made. Answers come back through
 * by-reference variants, which is why fields and constant arguments are first copied into locals.
 * What depends on the window, such as rights, handle, code page and text conversion, is asked of
 * owner_, with defaults when there is none.
 */
#include "kernel/Brokers.h"

#include "kernel/MsgDialog.h"
#include "kernel/knlLog.h"
#include "localisation/Language_Convert.h"
#include "platform/automation/ComServer.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TBrokers)

#if EDITION == 50
// Edition 5.0 publishes the identity and service fields.
VCL_PUBLISHED(TBrokers) {
  Prop("ProgramID", &TBrokers::ProgramID);
  Prop("UserID", &TBrokers::UserID);
  Prop("UserGroup", &TBrokers::UserGroup);
  Prop("CompanyID", &TBrokers::CompanyID);
  Prop("DataBase", &TBrokers::DataBase);
  Prop("QuendaDataBase", &TBrokers::QuendaDataBase);
  Prop("QuendaIP", &TBrokers::QuendaIP);
  Prop("QuendaSite", &TBrokers::QuendaSite);
  Prop("ComList", &TBrokers::ComList);
  Prop("TaskRecord", &TBrokers::TaskRecord);
  // The host manager and the task manager as variants.
  Prop(
      "WorkManager", [](TBrokers& b) -> Variant { return b.WorkManager; },
      [](TBrokers& b, Variant v) { b.WorkManager = std::move(v); });
  Prop(
      "TaskMgr", [](TBrokers& b) -> Variant { return b.TaskMgr; },
      [](TBrokers& b, Variant v) { b.TaskMgr = std::move(v); });
  Prop("Count", &TBrokers::Count);
}
#endif

// A setting of "100" gives 40 records, or 20 in edition 5.0, while "15" gives 15 in both. Trim
// lets " 30 " count as 30, and an empty text becomes 0 and so falls to the default.
int MaxRecordFromSetting(const AnsiString& setting, int edition) {
  const int cap = edition == 50 ? 20 : 40;
  const Integer value = StrToIntDef(Trim(setting), 0);
  if (value <= 0) return kDefaultPacketRecords;
  return value > cap ? cap : value;
}

// Each comma closes one name, so text after the last comma is not taken. For "TA001, TA002," the
// comma at 5 gives "TA001", start moves to 6, the comma at 12 gives "TA002" without its blank, and
// the search from 13 finds nothing more. Two commas in a row give an empty name.
std::vector<AnsiString> MaxSeqKeyNames(const AnsiString& keyFields) {
  std::vector<AnsiString> names;
  std::size_t start = 0;
  for (std::size_t comma = keyFields.find(','); comma != AnsiString::npos;
       comma = keyFields.find(',', start)) {
    names.push_back(Trim(std::string_view(keyFields).substr(start, comma - start)));
    start = comma + 1;
  }
  return names;
}

namespace {
// Element i of a one-dimensional array as text; empty when the array does
// not reach it, so that a short record cannot fail the reader.
AnsiString ElementText(const Variant& a, int i) {
  if (i < a.LowBound(1) || i > a.HighBound(1)) return {};
  return VarToStr(a[i]);
}

// A failure the broker goes on after: written to the broker's alert log.
void LogBrokerFailure(const AnsiString& What, const std::exception& E) {
  WriteAlertLog(BrokerLogName, What + ": " + E.what());
}
}  // namespace

// The cast gives nullptr both for no owner and for an owner without the interface, so code that
// uses owner_ has to test it first.
TBrokers::TBrokers(TComponent* AOwner) : TComponent(AOwner), owner_(dynamic_cast<IBrokerOwner*>(AOwner)) {}

TBrokers::~TBrokers() {
  // The service objects are let go before the host manager that handed them out.
  F2Window.Clear();
  Validator.Clear();
  Counter.Clear();
  WorkManager.Clear();
}

// ---------------------------------------------------------------------------
// Identity and lists

AnsiString TBrokers::GetSysValue(const AnsiString& Name) const {
  return Name.empty() ? "" : sysInfo_.Values(Name);
}

void TBrokers::SetSysValue(const AnsiString& Name, const AnsiString& Value) {
  if (!Name.empty()) sysInfo_.SetValues(Name, Value);
}

void TBrokers::SetServerSettings(const AnsiString& Text) {
  serverSettings_.SetText(Text);
  serverValues_.clear();
}

// Looks a name up in the settings text once and then answers from serverValues_. Names the
// settings lack are kept too, as empty text. The method is const, so the cache and its code page
// are mutable.
AnsiString TBrokers::GetServerValue(const AnsiString& Name) const {
  if (Name.empty()) return "";
  // The remembered code page starts at 0, so the first call clears a map that is still empty and
  // records the current page. Later calls clear it only after a change of page.
  if (serverValuesCodePage_ != GetACP()) {
    serverValues_.clear();
    serverValuesCodePage_ = GetACP();
  }
  auto it = serverValues_.find(Name);
  if (it == serverValues_.end()) it = serverValues_.emplace(Name, serverSettings_.Values(Name)).first;
  return it->second;
}

void TBrokers::SetServerValue(const AnsiString& Name, const AnsiString& Value) {
  if (Name.empty()) return;
  serverSettings_.SetValues(Name, Value);
  // The whole cache goes, not just this name: its keys are the spellings that callers used, while
  // the list compares names without regard to case, so one setting can be cached under several
  // keys.
  serverValues_.clear();
}

int TBrokers::MaxRecord() const { return MaxRecordFromSetting(GetServerValue("MAX_RECORD"), EDITION); }

Integer TBrokers::ProductID() const { return WorkManager.Invoke("ProductID").AsInteger(); }

HWND TBrokers::OwnerWindow() const { return owner_ != nullptr ? owner_->OwnerHandle() : 0; }
Integer TBrokers::OwnerProduct() const { return owner_ != nullptr ? owner_->OwnerProductID() : 3; }
bool TBrokers::OwnerRight(int element) const { return owner_ != nullptr && owner_->OwnerHasRight(element); }

// ---------------------------------------------------------------------------
// Service binding

bool TBrokers::ConnectServices() {
  if (!WorkManager.HasObject()) return false;
  try {
    // Fetches a service only when its bit is set in ComList and no object is held yet. A repeated
    // ConnectServices therefore keeps what it has and asks only for the rest.
    auto fetch = [this](Byte bit, OleObject& service, const char* name) {
      if ((ComList & bit) != 0 && !service.HasObject()) service = WorkManager.Invoke(name);
    };
#if EDITION == 50
    fetch(csInputDate, InputDate, "Com_InputDate");
    fetch(csVarManager, VarManager, "Com_VarManager");
    if ((ComList & csValidator) != 0 && !Validator.HasObject()) {
      Validator = WorkManager.Invoke("Com_Validator");
      try {
        // Edition 5.0 hands the product over once, here, because SetValidatorContext does nothing
        // in that edition. A failure is logged and the remaining services are still fetched.
        Validator.Set("ProductID", OwnerProduct());
      } catch (const std::exception& e) {
        LogBrokerFailure("Validator ProductID", e);
      }
    }
    fetch(csF2Window, F2Window, "Com_F2Window");
    fetch(csPhrase, Phrase, "Com_Phrase");
    fetch(csCounter, Counter, "Com_Counter");
#else
    fetch(csValidator, Validator, "Com_Validator");
    fetch(csF2Window, F2Window, "Com_F2Window");
    fetch(csCounter, Counter, "Com_Counter");
#endif
    // Has to come after the fetches, because the record is read through the validator. A record
    // that is not found does not make the connection fail; only an exception does.
    LoadProgramInfo();
    return true;
  } catch (const std::exception&) {
    // Services fetched before the failure stay in their fields, so another attempt continues from
    // there.
    for (int i = 0; i < 3; ++i) MessageBeep(0);
    return false;
  }
}

void TBrokers::LoadProgramInfo() {
  // Edition 9.0 forgets the old name before asking, so a failed query leaves it empty. The other
  // fields of the record keep their earlier values in that case.
  if (EDITION != 50) programName_.clear();
  Variant record;
  // CheckValue also gives false without a validator or when the call raises, so these cases end
  // here quietly as well.
  if (!CheckValue("ADMMB", "06", VarArrayOf({ProgramID, DataBase}), record)) return;
  if (VarArrayDimCount(record) != 1 || record.ElementCount() == 0) return;
  programName_ = ElementText(record, 0);
  programAttr_ = ElementText(record, 1);
  confirmObject_ = ElementText(record, 2);
  confirmProgram_ = ElementText(record, 3);
  QuendaDataBase = ElementText(record, 4);
  QuendaSite = ElementText(record, 5);
  QuendaIP = ElementText(record, 6);
  // Edition 5.0 reads elements 0 to 6 only; the confirm flag, the body rule and the second name
  // belong to edition 9.0.
  if (EDITION == 50) return;
  NeedConfirm = ElementText(record, 7) == "Y";
  const AnsiString rule = ElementText(record, 8);
  EmptyBodyRule = rule == "W" ? 1 : rule == "E" ? 2 : rule == "Z" ? 3 : 0;
  // Under interface code page "437" element 9 replaces the name from element 0. A record that ends
  // at element 8 or earlier keeps the first name.
  if (record.HighBound(1) > 8 && owner_ != nullptr && owner_->OwnerInterfaceCodePage() == "437")
    programName_ = ElementText(record, 9);
}

bool TBrokers::LoadSysInfo() {
  if (Counter.IsEmpty()) return false;
  // The company goes by reference, so the host is given a copy and cannot write into CompanyID.
  Variant company = CompanyID;
  const Variant info = Counter.Invoke("GetSysInfo", {VarRef(company)});
  if (info.IsEmpty() || info.IsNull()) return false;
  if (VarArrayDimCount(info) != 2 || info.LowBound(1) > 0 || info.HighBound(1) < 1)
    throw EOleError("GetSysInfo answered no array of names (row 0) and values (row 1)");
  // Each column is one pair: with names "A" and "B" in row 0 and "1" and "2" in row 1, A=1 and B=2
  // are stored. A pair with an empty value removes that name from the list, and names the answer
  // lacks keep what they had.
  for (int column = std::max(0, info.LowBound(2)); column <= info.HighBound(2); ++column)
    SetSysValue(VarToStr(info.GetElement({0, column})), VarToStr(info.GetElement({1, column})));
  return true;
}

// ---------------------------------------------------------------------------
// Validator

void TBrokers::SetValidatorContext() {
  // Edition 5.0 gave the validator its product in ConnectServices and has no BaseLimited to pass.
  if (EDITION == 50) return;
  // Neither failure stops the call that follows.
  try {
    Validator.Set("ProductID", OwnerProduct());
  } catch (const std::exception& e) {
    LogBrokerFailure("Validator ProductID", e);
  }
  // A try block of its own, so that a validator refusing ProductID is still given BaseLimited.
  try {
    Validator.Set("BaseLimited", GetServerValue("BaseLimited"));
  } catch (const std::exception& e) {
    LogBrokerFailure("Validator BaseLimited", e);
  }
}

bool TBrokers::CheckValue(const AnsiString& Name, const AnsiString& Code, const Variant& Params,
                          Variant& Result) {
  // The test comes before SetValidatorContext, which sets properties on the object without
  // checking that there is one. A false result can mean a missing validator, a raised exception or
  // the validator's own answer; the caller cannot tell them apart.
  if (!Validator.HasObject()) return false;
  SetValidatorContext();
  try {
    Variant database = DataBase, params = Params;
    return Validator.Invoke("CheckValue", {Name, Code, VarRef(database), VarRef(params), VarRef(Result)})
        .AsBoolean();
  } catch (const std::exception&) {
    return false;
  }
}

bool TBrokers::QueryData(const AnsiString& Name, const AnsiString& Code, const Variant& Params,
                         Variant& Result) {
  if (!Validator.HasObject()) return false;
  SetValidatorContext();
  try {
    // Local copies again, so whatever the validator writes to its by-reference arguments reaches
    // Result alone.
    Variant database = DataBase, params = Params;
    return Validator.Invoke("QueryData", {Name, Code, VarRef(database), VarRef(params), VarRef(Result)})
        .AsBoolean();
  } catch (const std::exception&) {
    return false;
  }
}

void TBrokers::QueryMaxSeqValues(const std::vector<AnsiString>& KeyValues, const AnsiString& Table,
                                 const AnsiString& KeyFields, const AnsiString& DateText,
                                 AnsiString& Number) {
  // Set before anything can fail, so a missing validator or an answer of false leaves this marker
  // and not an older number.
  Number = "unKnow";
  if (!Validator.HasObject()) return;
  try {
    // The values, then one empty element after the last.
    Variant keys = VarArrayCreate({0, int(KeyValues.size())}, varVariant);
    // Two key values make an array from 0 to 2: elements 0 and 1 are filled here and element 2
    // stays unassigned. The values stand in the order of the names in KeyFields, as QueryMaxSeq
    // reads them.
    for (std::size_t i = 0; i < KeyValues.size(); ++i) keys.PutElement({int(i)}, KeyValues[i]);
    SetValidatorContext();
    Variant table = Table, fields = KeyFields, date = DateText, program = ProgramID, database = DataBase,
            text;
    const Variant ok =
        Validator.Invoke("QueryMaxSeq", {VarRef(table), VarRef(fields), VarRef(keys), VarRef(date),
                                         VarRef(program), VarRef(database), VarRef(text)});
    if (ok.AsBoolean()) Number = VarToStr(text);
  } catch (const std::exception&) {
    Number = "unKnow";
  }
}

// ---------------------------------------------------------------------------
// Counter

void TBrokers::CallCounter(const AnsiString& Name, const Variant& Params, Variant& Result) {
  if (!Counter.HasObject()) {
    // Clears an earlier answer. SendNotice and GetProgramName rely on this: Unassigned is neither
    // a number nor an array, so they take their failure paths without testing the counter
    // themselves.
    Result = Unassigned();
    return;
  }
  Variant name = Name, params = Params;
  // The login's company and database go with every function as the third argument, so callers need
  // not put the company into Params.
  Result = Counter.Invoke("GETCOUNTER", {VarRef(name), VarRef(params), VarArrayOf({CompanyID, DataBase})});
}

// ---------------------------------------------------------------------------
// Lookup window

void TBrokers::F2GetData(const Variant& A0, const Variant& A1, const Variant& Params,
                         const AnsiString& CurrentText, bool FlagA, bool FlagB, const AnsiString& Extra,
                         Integer WindowHandle, const AnsiString& Text1, const AnsiString& Text2,
                         const AnsiString& Text3, Variant& Result) {
  // A handle of 0 means the document window itself. Asking the owner for it can create the
  // window's handle.
  const Integer handle = WindowHandle != 0 ? WindowHandle : static_cast<Integer>(OwnerWindow());
  Integer product = 3;
  auto askProduct = [&] {
    // The lookup still opens when the host cannot tell its product; it is then called with 3.
    try {
      product = ProductID();
    } catch (const std::exception&) {
      product = 3;
    }
  };
#if EDITION == 50
  if (!F2Window.HasObject()) {
    Result = Unassigned();
    return;
  }
  askProduct();
  Variant args = VarArrayOf({A0, A1, Params, FlagA, CurrentText, CompanyID, DataBase, handle, 1, FlagB,
                             product, OwnerRight(33) || OwnerRight(35), OwnerRight(32) || OwnerRight(34)});
#else
  // Without an owner the hand-shake counts as 0, so the branches for 1 and 2 can use owner_
  // without a further test.
  const Byte handshake = owner_ != nullptr ? owner_->OwnerLookupHandshake() : 0;
  if (handshake == 1) {
    // Text1 decides for all three: when it is empty, Text2 and Text3 are withheld too, even if
    // they are filled.
    const bool texts = !Text1.empty();
    owner_->OwnerSetLookupParams(
        VarArrayOf({A0, A1, Params, 1, CurrentText, DataBase, ProductID(), texts ? Text1 : "",
                    texts ? Text2 : "", texts ? Text3 : "", GetServerValue("BaseLimited"), "", "", "9"}));
    // The captured list has its own layout, without company, window handle or rights. The window
    // is not called and Result keeps what the caller had in it.
    return;
  }
  if (handshake == 2) {
    Result = owner_->OwnerLookupReturn();
    return;
  }
  if (handshake != 0) return;
  if (!F2Window.HasObject()) {
    Result = Unassigned();
    return;
  }
  // Asked only once a lookup window is known to exist. The list that follows is read by position:
  // up to the product at index 10 it matches edition 5.0, which has the two rights at 11 and 12.
  // Edition 9.0 puts the three texts at 11 to 13 and BaseLimited at 14, so the rights move to 15
  // and 16. A new value must not shift these places.
  askProduct();
  Variant args =
      VarArrayOf({A0, A1, Params, FlagA, CurrentText, CompanyID, DataBase, handle, 1, FlagB, product, Text1,
                  Text2, Text3, GetServerValue("BaseLimited"), OwnerRight(33) || OwnerRight(35),
                  OwnerRight(32) || OwnerRight(34), WorkManager, UserID});
#endif
  Result = F2Window.Invoke("F2GetData", {VarRef(args)});
}

AnsiString TBrokers::ShowInputDay(bool ROCYears, const AnsiString& Text) {
  if (!F2Window.HasObject()) return {};
  return VarToStr(F2Window.Invoke("ShowInputDay", {VarArrayOf({ROCYears, Text, DataBase})}));
}

AnsiString TBrokers::GetPhrase(const AnsiString& Text) {
  if (!F2Window.HasObject()) return {};
  // This variant works both ways: the current text goes in and the phrase is read back from it.
  // The call's own result is only a status, and a negative one gives empty text.
  Variant text = Text;
  const Variant r =
      F2Window.Invoke("GetPhrase2", {UserID, CompanyID, static_cast<Integer>(OwnerWindow()), VarRef(text)});
  if (r.AsInteger() < 0) return {};
  return VarToStr(text);
}

void TBrokers::ShowCharacters(Integer Mode, bool Flag, const AnsiString& User, const AnsiString& Company,
                              const Variant& Extra, Integer Handle, Variant& Result) {
  if (!F2Window.HasObject()) {
    Result = Unassigned();
    return;
  }
  // An empty user or company stands for the one logged in.
  Variant user = User.empty() ? UserID : User;
  Variant company = Company.empty() ? CompanyID : Company;
  Variant mode = Mode;
  // This call takes the window handle as text, unlike the other lookup calls, which pass a number.
  Variant handle = IntToStr(Handle != 0 ? Handle : static_cast<Integer>(OwnerWindow()));
  // The method is found by this string at run time, so a changed spelling would show up only as a
  // failing call.
  Result =
      F2Window.Invoke("ShowCharaters", {VarRef(user), VarRef(company), VarRef(mode), Flag, VarRef(handle)});
}

AnsiString TBrokers::GetCalcValue(const AnsiString& Text) {
  if (!F2Window.HasObject()) return {};
  try {
    Variant text = Text;
    return VarToStr(F2Window.Invoke("GetCalcValue", {VarRef(text), static_cast<Integer>(OwnerWindow())}));
  } catch (const EAbort&) {
    // A silent abort has to pass on as it is; the handler below would turn it into an error
    // message.
    throw;
  } catch (const std::exception&) {
    const AnsiString hint = "请更新Tesquin.dll";
    // MsgBox converts the host's text but not its arguments, so the hint is converted before it is
    // passed.
    MsgBox("E", "000032", {owner_ != nullptr ? owner_->OwnerConvertToUI(hint) : hint});
    return {};
  }
}

void TBrokers::CallHelp(const Variant& Command) {
  if (!WorkManager.HasObject()) return;
  WorkManager.Invoke("CallHelp", {Command});
}

// ---------------------------------------------------------------------------
// Message facility

AnsiString TBrokers::GetMessageText(const AnsiString& Kind, const AnsiString& MsgID) {
  if (!WorkManager.HasObject()) return {};
  return VarToStr(WorkManager.Invoke("GetMessage", {Kind, MsgID}));
}

int TBrokers::MsgBox(const AnsiString& Kind, const AnsiString& MsgID, std::initializer_list<TVarRec> Args,
                     bool AbortOnCancel, TMsgDlgBtn DefaultButton) {
  // The vector is built explicitly to reach the other overload; passing Args on as it is would
  // call this one again without end.
  return MsgBox(Kind, MsgID, std::vector<TVarRec>(Args), AbortOnCancel, DefaultButton);
}

int TBrokers::MsgBox(const AnsiString& Kind, const AnsiString& MsgID, const std::vector<TVarRec>& Args,
                     bool AbortOnCancel, TMsgDlgBtn DefaultButton) {
  // The kind is translated first because the host may know it under another letter than the
  // caller's; HostKind goes to the host, while the buttons and dialog type come from the same
  // record.
  const TMessageKind kind = MessageKindOf(Kind, EDITION);
  AnsiString text = GetMessageText(kind.HostKind, MsgID);
  const int mode = owner_ != nullptr ? owner_->OwnerInterfaceMode() : 0;
  auto convert = [&](const AnsiString& s) {
#if EDITION == 50
    // Edition 5.0 converts through the code tables by its own rules.
    return mode == 1 ? ConvertBIG5ToGBByEdition(s, 50) : mode == 2 ? ConvertGBToBIG5ByEdition(s, 50) : s;
#else
    return (mode == 1 || mode == 2) && owner_ != nullptr ? owner_->OwnerConvert(mode, s) : s;
#endif
  };
  // Conversion comes before Format, so only the host's text is converted. Arguments must already
  // be in the interface's encoding, or they would appear beside it in another one.
  text = convert(text);
  if (owner_ != nullptr &&
      (owner_->OwnerInterfaceCodePage() == "950" || owner_->OwnerSystemCodePage() == "950"))
    text += "    ";
  text = Format(text + " ", Args);
  // Added after Format, so the question is not read as part of the format text. It is a built-in
  // text and needs the same conversion as the host's.
  if (kind.Question) text += "\r\n" + convert("是否继续?");
  const int result = MsgDialog(text, kind.DlgType, kind.Buttons, mode, DefaultButton, owner_, EDITION);
  // The caller's flag can only switch the abort off; a kind that does not abort by itself returns
  // its result whatever the flag says.
  if (kind.AbortOnCancel && AbortOnCancel && result != mrOk) Abort();
  if (owner_ != nullptr) owner_->AfterMessage();
  return result;
}

// ---------------------------------------------------------------------------
// Program start, printing and notices

AnsiString StartErrorText(int code, int edition) {
  // Edition 5.0 says "程序" where edition 9.0 says "作业程序".
  static const char* const texts90[] = {"[%s]作业程序文档不存在!",
                                        "[%s]作业程序文档装入失败!",
                                        "[%s]作业程序启动时无法录入公用元件!",
                                        "[%s]作业程序启动时取作业权限错误!",
                                        "[%s]作业程序无运行作业权限!",
                                        "[%s]作业程序起始化错误!",
                                        "[%s]作业程序发生不可预知的错误!"};
  static const char* const texts50[] = {"[%s]程序不存在!",
                                        "[%s]程序装入失败!",
                                        "[%s]程序启动时无法录入公用元件!",
                                        "[%s]程序启动时取程序权限错误!",
                                        "[%s]程序无运行权限!",
                                        "[%s]程序起始化错误!",
                                        "[%s]程序发生不可预知的错误!"};
  // Keeps the index below within the seven texts: -1 reads entry 0, -3 entry 2 and -7 entry 6.
  // Both tables must keep the same order and length.
  if (code > -1 || code < -7) return {};
  return (edition == 50 ? texts50 : texts90)[-code - 1];
}

Variant WorkflowJobParams(const Variant& Data, const AnsiString& UserID, const AnsiString& CompanyID,
                          const AnsiString& ProgramID, const AnsiString& QuendaSite, int edition) {
  // The dimension count is tested first, so the bound is asked only of a one-dimensional array.
  if (VarArrayDimCount(Data) != 1 || Data.LowBound(1) != 0)
    throw EVariantError("The sign-off job data is not an array from index 0");
  const int high = Data.HighBound(1);
  const bool edition5 = edition == 50;
  // The test is on the highest index, so 13 and 15 stand for 14 and 16 elements. Edition 5.0
  // accepts longer arrays and ignores what follows element 11.
  if (edition5 ? high < 11 : high != 13 && high != 15)
    throw EVariantError("The sign-off job data has " + IntToStr(high + 1) + " elements");
  // The job: the login, the document's texts, then Data[3] to Data[11] and,
  // in edition 9.0, the two closing values.
  std::vector<Variant> job = {UserID, CompanyID, ProgramID, VarToStr(Data[1]), VarToStr(Data[2]), Data[0]};
  // Six values are in place already, so elements 3 to 11 become job entries 6 to 14.
  for (int i = 3; i <= 11; ++i) job.push_back(Data[i]);
  if (!edition5) {
    // The two closing values are the last two of Data: 12 and 13 of 14 elements, or 14 and 15 of
    // 16. In the longer form 12 and 13 are no part of the job and go into the outer parameters
    // below.
    const int tail = high == 13 ? 12 : 14;
    job.push_back(Data[tail]);
    job.push_back(Data[tail + 1]);
  }
  std::vector<Variant> params = {CompanyID, ProgramID, Data[6], UserID, VarArrayOf(job), "N", "",
                                 Null(),    Null(),    "",      "936"};
  if (!edition5) {
    // These two shift what follows: the "SP7" or "SP8" entry is at index 11 for 14 elements and at
    // index 13 for 16.
    if (high == 15) {
      params.push_back(Data[12]);
      params.push_back(Data[13]);
    }
    // The site names the stored procedure; "§" is compared in the process
    // code page, in which the host's texts arrive.
    params.push_back(AnsiPos(WideToAnsi(u"§"), QuendaSite) > 0 ? "SP8" : "SP7");
  }
  return VarArrayOf({VarArrayOf(params)});
}

int TBrokers::ExecWork(const AnsiString& ProgramID, const Variant& Condition, const Variant& Options,
                       Variant& Result, bool ShowError) {
  if (WorkManager.IsEmpty() || WorkManager.IsNull()) return -1;
  // ProgramID is the parameter here and hides the broker's field: it names the program to start,
  // not the one that is running.
  Variant login = VarArrayOf({UserID, CompanyID, ProgramID, static_cast<Integer>(OwnerWindow())});
  Variant condition = Condition;
  Variant options = Options.IsEmpty() || Options.IsNull() ? VarArrayOf({0, 4, Unassigned()}) : Options;
  Variant mode = 2;
  // Clears the caller's variant, so an answer from an earlier start cannot be taken for this
  // one's.
  Result = Unassigned();
  const int code = WorkManager
                       .Invoke("ExecWork", {VarRef(login), VarRef(condition), VarRef(options), VarRef(mode),
                                            VarRef(Result)})
                       .AsInteger();
  if (EDITION == 50 || !ShowError || code >= 0) return code;
  const int uiMode = owner_ != nullptr ? owner_->OwnerInterfaceMode() : 0;
  auto convert = [&](const AnsiString& s) {
    return (uiMode == 1 || uiMode == 2) && owner_ != nullptr ? owner_->OwnerConvert(uiMode, s) : s;
  };
  // The default edition of StartErrorText fits, as edition 5.0 has returned by now. A code below
  // -7 has no text, so the message then appears with an empty argument.
  const AnsiString text = convert(StartErrorText(code));
  const AnsiString name = convert(GetProgramName(ProgramID));
  // Two steps of formatting: the name goes into the error text here, and the finished line becomes
  // the single argument of the host's message. Both parts were converted above because MsgBox
  // leaves arguments alone.
  MsgBox("E", "000032", {Format(text, {name})});
  return code;
}

void TBrokers::ExecWorkEx(const Variant& Login, const Variant& Params) {
  Variant login = Login;
  // The same host call as ExecWork but with other options, no condition and mode 0. The print
  // parameters travel as the third option.
  Variant options = VarArrayOf({6, 0, Params});
  Variant result;
  WorkManager.Invoke("ExecWork", {VarRef(login), Unassigned(), VarRef(options), 0, VarRef(result)});
}

AnsiString TBrokers::GetProgramName(const AnsiString& ProgramID) {
  // QuotedStr puts the id in quotes and doubles any quote inside it, so the id stays one literal
  // of the statement.
  const AnsiString sql = "SELECT MB002,MB011,MB012,MB013 FROM ADMMB WHERE MB001=" + QuotedStr(ProgramID);
  Variant answer;
  CallCounter("SimpleSQL", VarArrayOf({sql, "MB002,MB011,MB012,MB013", DataBase, "N"}), answer);
  // No counter, no array and no rows all end here, and the caller gets the id as a name it can
  // still show.
  if (!VarIsArray(answer) || VarArrayDimCount(answer) != 1 || answer.ElementCount() == 0) return ProgramID;
  const Variant row = answer[answer.LowBound(1)];
  if (!VarIsArray(row) || VarArrayDimCount(row) != 1)
    throw EOleError("SimpleSQL answered no row of program names for " + ProgramID);
  const bool english = owner_ != nullptr && owner_->OwnerInterfaceCodePage() == "437";
  // Only the column that is read must be there.
  const int column = row.LowBound(1) + (english ? 1 : 0);
  // For a row from 0 to 3 the name is column 0, or column 1 in English. A row with a single column
  // still serves the normal case, and in English it gives the id.
  if (column > row.HighBound(1)) return ProgramID;
  return VarToStr(row[column]);
}

#if EDITION == 50
// The pager notice: the pager window "Velmarc.Class1" with a copy of the
// user id, the company and program, and the document's key (Data[0]).
bool TBrokers::SendPagerNotice(const Variant& Data) {
  // The shape check is inside the try block, so wrong data is logged and answered with false just
  // like a pager that cannot be created, and SendNotice does not raise.
  try {
    if (!VarIsArray(Data) || VarArrayDimCount(Data) != 1 || Data.ElementCount() == 0)
      throw EVariantError("The pager notice needs the document's key as element 0");
    OleObject pager = CreateOleObject("Velmarc.Class1");
    if (!pager.HasObject()) throw EOleError("Velmarc.Class1 gave no automation interface");
    Variant user = UserID;
    pager.Invoke("ShowSendRazoro",
                 {VarRef(user), VarArrayOf({CompanyID, ProgramID}), Data[Data.LowBound(1)], Variant()});
    return true;
  } catch (const std::exception& e) {
    LogBrokerFailure("SendNotice pager", e);
    return false;
  }
}
#endif

bool TBrokers::SendNotice(int Kind, const Variant& Data) {
#if EDITION == 50
  if (Kind == 2) return SendPagerNotice(Data);
#endif
  if (Kind != 1) return false;
  int answer = -1;
  try {
    Variant result;
    // WorkflowJobParams raises for data of the wrong shape before the counter is called, so
    // nothing is queued then and the handler below gives false.
    CallCounter("INSERTXQJOB", WorkflowJobParams(Data, UserID, CompanyID, ProgramID, QuendaSite, EDITION),
                result);
    if (!VarIsNumeric(result)) return false;
    const double value = result.AsDouble();
    // Compared as a double before the cast: an answer of 0.5 would otherwise be cut to 0 and count
    // as queued.
    if (value != 0 && value != 1 && value != 2) return false;
    answer = static_cast<int>(value);
  } catch (const std::exception&) {
    return false;
  }
  // The answer decides the result; a message that cannot be shown does not
  // turn a queued job into a failure.
  const bool queued = answer == 0;
  try {
    // One empty argument, as every message of the program has: the host's
    // texts end in "%s".
    if (answer == 0)
      MsgBox("I", "200007", {AnsiString()});
    else if (answer == 1)
      MsgBox("E", "200128", {AnsiString()});
    else if (answer == 2)
      MsgBox("E", "200129", {AnsiString()});
  } catch (const std::exception& e) {
    LogBrokerFailure("SendNotice message", e);
  }
  return queued;
}

}  // namespace dizo
