// The host's three service objects that the programs fetch from the host
// manager: the validator (Com_Validator), the lookup window (Com_F2Window)
// and the number counter (Com_Counter). The validator and the counter
// forward to the application server's host services; the lookup window
// shows the host's own windows (LookupForms.h) over the server's rows.
#pragma once

#include "platform/automation/Automation.h"
#include "standins/razorodesk/HostShell.h"

namespace razorodesk {

using vcl::Integer;

class TValidator : public vcl::TAutoObject {
 public:
  explicit TValidator(IHostShell& shell);
  // CheckValue(Name, Code, var Database, var Params, var Result): true and
  // the row in Result when the check finds one. Database and Params are
  // only read: the caller's stay as they are, not copied in and back.
  bool CheckValue(const AnsiString& name, const AnsiString& code, const Variant& database,
                  const Variant& params, Variant& result);
  bool QueryData(const AnsiString& name, const AnsiString& code, const Variant& database,
                 const Variant& params, Variant& result);
  // QueryMaxSeq(var Table, var KeyFields, var KeyValues, var DateText,
  // var ProgramID, var Database, var Number).
  bool QueryMaxSeq(Variant& table, Variant& keyFields, Variant& keyValues, Variant& dateText,
                   Variant& program, Variant& database, Variant& number);
  Integer ProductID = 0;
  AnsiString BaseLimited;

 private:
  IHostShell& shell_;
};

class TCounter : public vcl::TAutoObject {
 public:
  explicit TCounter(IHostShell& shell);
  // GETCOUNTER(var Name, var Params, Login [company, database]); Name and
  // Params are only read.
  Variant GetCounter(const Variant& name, const Variant& params, const Variant& login);
  // GetSysInfo(var Company): names in row 0, values in row 1.
  Variant GetSysInfo(Variant& company);

 private:
  IHostShell& shell_;
};

class TLookupWindow : public vcl::TAutoObject {
 public:
  explicit TLookupWindow(IHostShell& shell);
  // F2GetData(var Args): Args[0] lookup name, [1] kind code, [2] key or
  // condition values, [3] multiple choice, [4] the search text, [9] take a
  // single match without asking. The chosen rows (an array of row arrays),
  // Empty when cancelled or when there is nothing to choose.
  Variant F2GetData(Variant& args);
  // ShowInputDay([ROCYears, Text YYYYMMDD, Database]): the chosen date as
  // YYYYMMDD, empty when cancelled.
  AnsiString ShowInputDay(const Variant& args);
  // GetPhrase2(User, Company, Handle, var Text): 0 and the chosen phrase in
  // Text, -1 when cancelled. The phrases are the user's own (kept on the
  // server, edited in the window).
  Integer GetPhrase2(const AnsiString& user, const AnsiString& company, const Variant& handle, Variant& text);
  // ShowCharaters(var User, var Company, var Mode, Flag, var Handle): the
  // chosen character, Empty when cancelled.
  Variant ShowCharaters(Variant& user, Variant& company, Variant& mode, const Variant& flag, Variant& handle);
  // GetCalcValue(var Text, Handle): the calculator's result as text, the
  // text itself when cancelled.
  AnsiString GetCalcValue(Variant& text, const Variant& handle);

 private:
  // The windows speak the interface's language.
  void UseInterfaceLanguage();
  IHostShell& shell_;
};

}  // namespace razorodesk
