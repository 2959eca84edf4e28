/*
 * Turns a request array into the confirmation or unconfirmation of one change order and keeps the
 * outcome for the caller to read afterwards. Both public calls go through Run, which clears the
 * last answer, checks the arrays, fills a Call and hands it to Execute. Execute finds the login's
 * database, checks the user's right, then works inside one transaction; the two calls differ only
 * in whether it is committed. Failures travel up as exceptions, and Run turns them into False plus
 * the answer fields. Read those fields before the next call or CloseCOM, since both clear them.
 */
#include "standins/appserver/TxnManager.h"

#include <filesystem>
#include <memory>

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "standins/appserver/BillChange.h"
#include "standins/appserver/DocumentRights.h"
#include "standins/appserver/HostServices.h"

namespace appserver {

using vcl::AnsiString;
using vcl::Integer;
using vcl::Variant;

namespace {

// The programs whose change orders this object confirms.
const char* const kServedPrograms[] = {"DIZO27"};

constexpr Integer kUncodedFailure = -1;
// Positions behind the keys in the detail are counted from this: FLAG at 2 + 3 = 5, the date at 7,
// the program id at 8, nine elements in all.
constexpr int kHeadKeyCount = 2;  // TA001, TA002

// A refusal with a coded message.
struct CodedRefusal {
  // Kept as text so that ResultDesc can answer "000004" with its zeros, while ErrorCode becomes
  // the number 4.
  std::string code;
  std::string argument;
};

// A failure of the call itself.
[[noreturn]] void Malformed(const std::string& what) { throw vcl::EOleError("Quorvane.TxnManager: " + what); }

// Answers -1 for anything but a one-dimensional array, so a scalar or Empty fails every length
// test in Run. Bounds 0 to 1 count as 2, and so do 1 to 2.
int CountOf(const Variant& v) {
  return vcl::VarArrayDimCount(v) == 1 ? v.HighBound(1) - v.LowBound(1) + 1 : -1;
}

// The index counts from zero whatever the array's low bound. There is no range check here: Run
// compares CountOf first.
Variant At(const Variant& array, int index) { return array.GetElement({array.LowBound(1) + index}); }

std::string TextAt(const Variant& array, int index) {
  Variant v = At(array, index);
  if (v.IsArray()) Malformed("element " + std::to_string(index) + " must not be an array");
  return vcl::Trim(vcl::VarToStr(v));
}

// The digit test comes first so that stoi cannot throw. The calendar decides the rest: "20240229"
// passes, "20240230" does not.
bool IsStoredDate(const std::string& text) {
  if (text.size() != 8) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  vcl::TDateTime date;
  return vcl::TryEncodeDate(vcl::Word(std::stoi(text.substr(0, 4))), vcl::Word(std::stoi(text.substr(4, 2))),
                            vcl::Word(std::stoi(text.substr(6, 2))), date);
}

// Answers -1 for blank, non-numeric, negative or fractional values: "3" gives 3, "3.5" gives -1.
// Run refuses a negative FLAG in the request, so a blank FLAG in the stored row can never match
// one.
int FlagOf(const Variant& v) {
  const std::string text = vcl::Trim(vcl::VarToStr(v));
  const double d = vcl::StrToFloatDef(text, -1);
  return text.empty() || d < 0 || d != double(int(d)) ? -1 : int(d);
}

}  // namespace

// The checked request.
struct TxnManager::Call {
  std::string program, company, user;
  bool confirm = false;  // DO; UNDO otherwise
  std::string type, number;
  int flag = -1;
  std::string date;
};

TxnManager::TxnManager(SessionContext context) : context_(std::move(context)) {
  Publish({vcl::AutoMethod("DoIt2", &TxnManager::DoIt2), vcl::AutoMethod("DoCheck", &TxnManager::DoCheck),
           vcl::AutoProperty("ReturnSeq", &TxnManager::ReturnSeq),
           vcl::AutoProperty("ErrorCode", &TxnManager::ErrorCode),
           vcl::AutoProperty("ResultDesc", &TxnManager::ResultDesc),
           vcl::AutoProperty("ErrorDescript", &TxnManager::ErrorDescript),
           vcl::AutoMethod("CloseCOM", &TxnManager::CloseCOM)});
}

bool TxnManager::DoIt2(const Variant& request, const Variant& params) { return Run(request, params, true); }

bool TxnManager::DoCheck(const Variant& request, const Variant& params) {
  // Runs the same statements as DoIt2, updates included, so it also meets refusals that arise only
  // while the bill is being changed. Leaving out Commit is what keeps the data as it was.
  return Run(request, params, false);
}

// Leaves vouched_ alone: a connection that has once proved its login keeps that standing after the
// answer is cleared.
void TxnManager::CloseCOM() {
  returnSeq_.clear();
  errorCode_ = 0;
  resultDesc_ = Variant();
  errorDescript_.clear();
}

bool TxnManager::Run(const Variant& request, const Variant& params, bool commit) {
  // Must come before any check, or a successful call would still show the error of the one before.
  CloseCOM();
  try {
    if (CountOf(params) != 2) Malformed("the transaction parameters must be an array of two elements");
    const std::string progId = TextAt(params, 0);
    Call call;
    // Upper case because the comparison with kServedPrograms is exact; "dizo27" is therefore
    // accepted.
    call.program = vcl::UpperCase(TextAt(params, 1));
    if (!vcl::SameText(progId, kTxnManagerProgID))
      Malformed("the transaction object '" + progId.substr(0, 60) + "' is not served");
    bool served = false;
    for (const char* p : kServedPrograms) served = served || call.program == p;
    if (!served) Malformed("the program '" + call.program.substr(0, 20) + "' has no transaction here");

    const int count = CountOf(request);
    // Both lengths share the positions read below (0, 1, 3 and 5); only the tail differs.
    if (count != 10 && count != 9) Malformed("the request must be an array of ten elements (nine from 5.0)");
    if (!vcl::SameText(TextAt(request, 0), "TXN" + call.program))
      Malformed("the transaction '" + TextAt(request, 0).substr(0, 30) + "' is not TXN" + call.program);
    call.company = TextAt(request, 1);
    call.user = TextAt(request, 3);
    if (call.company.empty() || call.user.empty()) Malformed("the request names no company or no user");
    const Variant detail = At(request, 5);
    if (CountOf(detail) != kHeadKeyCount + 7)
      Malformed("the detail must be an array of " + std::to_string(kHeadKeyCount + 7) + " elements");
    const std::string action = vcl::UpperCase(TextAt(detail, 2));
    if (action != "DO" && action != "UNDO") Malformed("the action '" + action.substr(0, 10) + "' is unknown");
    call.confirm = action == "DO";
    call.type = TextAt(detail, 3);
    call.number = TextAt(detail, 4);
    call.flag = FlagOf(At(detail, kHeadKeyCount + 3));
    if (call.type.empty() || call.number.empty() || call.flag < 0)
      Malformed("the detail needs the document's type, number and FLAG");
    // Checked as a date only for DO. An UNDO may carry anything here, because Execute does not use
    // the date when unconfirming.
    call.date = TextAt(detail, kHeadKeyCount + 5);
    // Edition 5.0 confirms a new document without the date question and
    // sends no date: the document keeps its own.
    if (call.confirm && !call.date.empty() && !IsStoredDate(call.date))
      Malformed("the confirm date '" + call.date.substr(0, 20) + "' is not a date YYYYMMDD");
    if (!vcl::SameText(TextAt(detail, kHeadKeyCount + 6), call.program))
      Malformed("the detail's program id is not " + call.program);
    // No database is opened until the whole request has passed. Execute returns only on success
    // and throws otherwise, so no result needs testing.
    Execute(call, commit);
    return true;
  } catch (const CodedRefusal&) {
    // the answer is set
  } catch (const vcl::Exception& e) {
    // ResultDesc stays Empty from CloseCOM, which lets a client tell these failures from coded
    // refusals.
    errorCode_ = kUncodedFailure;
    errorDescript_ = e.Message;
  } catch (const std::exception& e) {
    errorCode_ = kUncodedFailure;
    errorDescript_ = e.what();
  }
  return false;
}

void TxnManager::Execute(const Call& call, bool commit) {
  std::unique_ptr<Database> db = context_.storage.Open(LoginDatabase(call.user, call.company));
  // Set before the rights are checked: a user who is refused the transaction has still proved the
  // login. Nothing here sets it back.
  vouched_ = true;
  HostServices services(*db, {call.user, call.company, db->File().stem().string()});
  // Fills the answer and throws, so it never returns. Later lines rely on that, for example when
  // reading head[0] after the test for an empty result.
  auto refuse = [&](const CodedRefusal& r) {
    AnsiString text = services.GetMessage("E", r.code);
    // Only the first "%s" takes the argument. A text without one stays as it is, and the argument
    // then appears only in ResultDesc.
    const size_t mark = text.find("%s");
    if (mark != std::string::npos) text.replace(mark, 2, r.argument);
    errorCode_ = vcl::StrToIntDef(r.code, kUncodedFailure);
    resultDesc_ = vcl::VarArrayOf({Variant(AnsiString("E")), Variant(AnsiString(r.code)),
                                   vcl::VarArrayOf({Variant(AnsiString(r.argument))})});
    errorDescript_ = text;
    throw CodedRefusal(r);
  };
  auto rights = db->Query("SELECT MG003 FROM ADMMG WHERE MG001 = ? AND MG002 = ? AND COMPANY = ?",
                          {call.user, call.program, call.company});
  auto group = db->Query("SELECT MA003 FROM ADMMA WHERE MA001 = ?", {call.user});
  auto document =
      db->Query("SELECT CREATOR, USR_GROUP FROM BOMTA WHERE TA001 = ? AND TA002 = ? AND COMPANY = ?",
                {call.type, call.number, call.company});
  // A missing document is judged with a blank creator and group, so the right is settled first;
  // only a user who passes learns below that the document does not exist.
  const DocumentRights granted(rights.empty() ? std::string() : vcl::VarToStr(rights[0][0]));
  if (rights.empty() ||
      !granted.Allows(call.confirm ? DocumentAction::Confirm : DocumentAction::Unconfirm,
                      document.empty() ? std::string() : vcl::Trim(vcl::VarToStr(document[0][0])),
                      document.empty() ? std::string() : vcl::Trim(vcl::VarToStr(document[0][1])), call.user,
                      group.empty() ? std::string() : vcl::Trim(vcl::VarToStr(group[0][0]))))
    refuse({"000004", ""});

  // The head is read again inside the transaction, so the state and FLAG tests and the updates
  // that depend on them belong to one unit.
  Transaction tx(*db);
  auto head = db->Query("SELECT TA007, FLAG FROM BOMTA WHERE TA001 = ? AND TA002 = ? AND COMPANY = ?",
                        {call.type, call.number, call.company});
  if (head.empty()) refuse({"200129", "单据 " + call.type + "-" + call.number + " 不存在"});
  const std::string state = vcl::Trim(vcl::VarToStr(head[0][0]));
  // Detects a change since the client read the document: if it saw FLAG 4 and the row now holds 5,
  // the call is refused instead of overwriting the other user's work.
  if (FlagOf(head[0][1]) != call.flag) refuse({"200129", "单据已被其他用户修改"});
  const ChangeOrderKey key{call.company, call.type, call.number};
  const std::vector<Variant> where = {call.type, call.number, call.company};
  try {
    if (call.confirm) {
      // A blank or null state counts as not yet confirmed, like "N" and "U".
      if (state != "N" && state != "U" && !state.empty())
        refuse({"200129", state == "Y" ? "单据已审核" : "单据状态为 " + state});
      ApplyBillChange(*db, key, call.user);
      // NULLIF turns a blank date into null and COALESCE then keeps the stored TA003; "20240315"
      // would replace it.
      db->Exec(
          "UPDATE BOMTA SET TA007 = 'Y', TA010 = ?, TA003 = COALESCE(NULLIF(?, ''), TA003), FLAG = ?, "
          "MODIFIER = ?, MODI_DATE = ? "
          "WHERE TA001 = ? AND TA002 = ? AND COMPANY = ?",
          {call.user, call.date, double(NextFlag(head[0][1])), call.user,
           vcl::FormatDateTime("yyyymmdd", vcl::Date()), call.type, call.number, call.company});
    } else {
      if (state != "Y") refuse({"200129", "单据未审核"});
      RestoreBillChange(*db, key);
      // TA010 is emptied, but TA003 keeps the date it had while confirmed.
      db->Exec(
          "UPDATE BOMTA SET TA007 = 'N', TA010 = '', FLAG = ?, MODIFIER = ?, MODI_DATE = ? "
          "WHERE TA001 = ? AND TA002 = ? AND COMPANY = ?",
          {double(NextFlag(head[0][1])), call.user, vcl::FormatDateTime("yyyymmdd", vcl::Date()), call.type,
           call.number, call.company});
    }
  } catch (const BillChangeRefused& e) {
    // Gives a refusal from the bill change the same coded form as the others. Refusals thrown by
    // refuse inside the try are of another type and pass this handler by.
    refuse({"200129", e.what()});
  }
  // The document's lines follow the head's new state. Their FLAG runs from 1 to 999 and wraps
  // without reaching 0: null gives 1, 998 gives 999, 999 gives 1.
  db->Exec(std::string("UPDATE BOMTB SET TB012 = '") + (call.confirm ? "Y" : "N") +
               "', FLAG = CAST(IFNULL(FLAG, 0) AS INTEGER) % 999 + 1 "
               "WHERE TB001 = ? AND TB002 = ? AND COMPANY = ?",
           where);
  // The only commit; a refusal or error above leaves before reaching it.
  if (commit) tx.Commit();
}

std::string TxnManager::LoginDatabase(const std::string& user, const std::string& company) const {
  // The databases in which the user is active in that company and, over a
  // socket, for which the presented ticket is that of the host's login.
  std::vector<std::string> found;
  std::error_code ec;
  // With the error code overload, a folder that cannot be opened yields no entries, so the caller
  // gets the "no host has logged in" failure below.
  for (const auto& entry : std::filesystem::directory_iterator(context_.storage.Dir(), ec)) {
    if (entry.path().extension() != ".db") continue;
    const std::string name = entry.path().stem().string();
    try {
      Storage::CheckName(name);
      // The ticket is tested first, so over a socket a database is opened only if the ticket fits
      // it.
      if ((context_.inProcess || HostSessionLoggedIn(context_.ticket, user, company, name)) &&
          HostServices::UserInCompany(*context_.storage.Open(name), user, company))
        found.push_back(name);
    } catch (const vcl::Exception&) {
      continue;  // not one of the server's databases
    }
  }
  if (found.empty())
    Malformed("no host has logged in user '" + user.substr(0, 10) + "' of company '" + company.substr(0, 10) +
              "'" + (context_.inProcess ? std::string() : " with the ticket this connection presented"));
  // The request names no database, so with two matches there is no telling which one to change.
  if (found.size() > 1)
    Malformed("user '" + user.substr(0, 10) + "' of company '" + company.substr(0, 10) +
              "' is in more than one database");
  return found.front();
}

namespace {
const ServerClassRegistrar registrar(kTxnManagerProgID, [](const SessionContext& c) -> vcl::IDispatchPtr {
  return std::make_shared<TxnManager>(c);
});
}  // namespace

}  // namespace appserver
