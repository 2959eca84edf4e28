/*
 * Plays the workflow server that signs off documents. A background thread polls the databases for
 * queued jobs: TakeUp turns a job into a sheet in XQSME and a first pending record in XQAPPROVE.
 * The HTTP handler answers the client's request with the address of an opinion page, and the
 * buttons on that page come back as "sign" requests, which SignPendingStep turns into the next
 * pending pass or the document's final state. The database carries the state between the two
 * sides; each opens its own connection by name.
 */
#include "standins/appserver/ApprovalService.h"

#include <unistd.h>

#include <cstdio>
#include <optional>

#include <sodium.h>

#include "platform/automation/XMLDOM.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/VariantStream.h"
#include "standins/appserver/ConfirmSaveRule.h"
#include "standins/appserver/Schema.h"
#include "standins/appserver/WorkflowRecords.h"

namespace appserver {

using vcl::VarToStr;

namespace {

// These texts are stored in XA009 as well as shown. SignPendingStep and the opinion page find open
// steps by comparing with kPending, so a changed text would no longer match the records already
// stored.
constexpr const char* kPending = "签核中";
constexpr const char* kApproved = "同意";
constexpr const char* kReturned = "退回";
constexpr const char* kServiceName = "QUENDA";

// Splits at "||" and keeps empty parts: "A||B" gives A and B, "A||" gives A and an empty string,
// and an empty text gives one empty string. The result therefore has at least one element.
std::vector<std::string> SplitKeys(const std::string& text) {
  std::vector<std::string> keys;
  size_t start = 0;
  for (size_t at; (at = text.find("||", start)) != std::string::npos; start = at + 2)
    keys.push_back(text.substr(start, at - start));
  keys.push_back(text.substr(start));
  return keys;
}

// The records' times, and the system columns' stamp.
std::string Now() { return vcl::FormatDateTime("yyyy-mm-dd hh:nn:ss", vcl::Now()); }
// The parts run from year to second at fixed width, so two stamps compare as text in the order of
// their times; TakeUp relies on that.
std::string Stamp() { return vcl::FormatDateTime("yyyymmdd hh:nn:ss", vcl::Now()); }

// A missing node and an empty one both give an empty string, so callers test for emptiness only.
std::string NodeText(const vcl::IXMLDOMNodePtr& root, const char* xpath) {
  auto node = root->selectSingleNode(xpath);
  return node ? vcl::Trim(node->text()) : std::string();
}

// " AND K1=? AND K2=? ..." of a table's key, its values appended to args.
std::string KeyFilter(const TableDef& table, const std::vector<std::string>& keys,
                      std::vector<Variant>& args) {
  std::string sql;
  // The values go to the end of args, so the caller must already have put in those of the
  // placeholders that stand earlier in its statement. keys needs at least as many elements as the
  // table's key; the callers compare the two counts first.
  for (size_t k = 0; k < table.key.size(); ++k) {
    sql += " AND " + table.key[k] + "=?";
    args.emplace_back(keys[k]);
  }
  return sql;
}

// The workflow's person for a pass: its people that are not users of the
// system, in order of their ids; the sender when there are none.
std::pair<std::string, std::string> Recipient(Database& db, const std::string& company, int pass,
                                              const std::string& sender) {
  auto rows = db.Query(
      "SELECT MA001, MA002 FROM MZTMA WHERE COMPANY=? AND MA001 NOT IN (SELECT MA001 FROM ADMMA) "
      "ORDER BY MA001",
      {company});
  if (rows.empty()) return {sender, sender};
  // Passes count from 1 and go round the people: with two people, passes 1, 2 and 3 take rows 0, 1
  // and 0.
  const auto& row = rows[size_t(pass - 1) % rows.size()];
  return {VarToStr(row[0]), VarToStr(row[1])};
}

// Writes one open step: XA003 is the pass, XA006 its role, XA010 and XA011 the recipient. The time
// of signing (XA008) and the signer (XA012, XA013) stay blank until SignPendingStep fills them in.
void InsertPending(Database& db, const std::string& company, const std::string& form, const std::string& keys,
                   int pass, const std::string& sender, const std::string& when) {
  const auto [id, name] = Recipient(db, company, pass, sender);
  db.Exec(
      "INSERT OR REPLACE INTO XQAPPROVE (COMPANY, CREATOR, CREATE_DATE, FLAG, XA001, XA002, XA003, XA004, "
      "XA005, "
      "XA006, XA007, XA008, XA009, XA010, XA011, XA012, XA013) VALUES (?, 'workflow', ?, 1, ?, ?, ?, 1, 1, "
      "?, ?, "
      "'', ?, ?, ?, '', '')",
      {company, Stamp(), form, keys, pass, kApprovalRoles[(pass - 1) % kApprovalPasses], when, kPending, id,
       name});
}

// A document's sheet: the program, its form and the key values.
struct Sheet {
  // form and sheet are the texts a request names the sheet by; keys are the values that lead to
  // the document's head record and its job.
  std::string program, form, sheet;
  std::vector<std::string> keys;
};

// The form and sheet number stand only inside the stored XML, so the company's rows are parsed one
// after another until one matches. The cost grows with the number of sheets.
std::optional<Sheet> FindSheet(Database& db, const std::string& company, const std::string& form,
                               const std::string& sheet) {
  auto rows = db.Query("SELECT ME001, ME002, ME003, ME004, ME005, ME006, ME007 FROM XQSME WHERE COMPANY=?",
                       {company});
  for (const auto& row : rows) {
    auto doc = vcl::CoDOMDocument::Create();
    // A row whose XML does not load is passed over, so that it does not hide the sheets after it.
    if (!doc->loadXML(VarToStr(row[6])) || !doc->documentElement()) continue;
    auto top = doc->documentElement();
    if (NodeText(top, "ResponseContent/ContentText/Form/TargetFormID") != form ||
        NodeText(top, "ResponseContent/ContentText/Form/TargetSheetNo") != sheet)
      continue;
    Sheet s{VarToStr(row[0]), form, sheet, {}};
    // TakeUp fills unused key columns with empty strings. Dropping them here brings the count back
    // to that of the table's key, which SetDocumentState and DocumentFields compare.
    for (int k = 1; k <= 5; ++k)
      if (!VarToStr(row[k]).empty()) s.keys.push_back(VarToStr(row[k]));
    return s;
  }
  return std::nullopt;
}

// Sets the document's status field and the job's state together.
void SetDocumentState(Database& db, const std::string& company, const Sheet& s, const std::string& state) {
  // The head record is updated only if the program has a head table, the key counts agree and the
  // table has a sign-off column. The job's state below is set in any case. TakeUp passes "1",
  // SignPendingStep "3" after the last approval and "2" after a return.
  if (const TableDef* table = ProgramHeadTable(s.program); table && s.keys.size() == table->key.size())
    if (const char* column = SignOffStateColumn(table->name)) {
      std::vector<Variant> args = {state, company};
      db.Exec(
          "UPDATE " + table->name + " SET " + column + "=? WHERE COMPANY=?" + KeyFilter(*table, s.keys, args),
          args);
    }
  // The job is found by the joined keys, so JoinKeys must give back the very text that XQ003
  // holds. XQ001 repeats the company.
  db.Exec("UPDATE XQJOBQUE SET XQ004=? WHERE COMPANY=? AND XQ001=? AND XQ002=? AND XQ003=?",
          {state, company, company, s.program, JoinKeys(s.keys)});
}

// The pictures of the sheet's job: the bytes and the size of each page.
std::vector<std::string> JobPictures(Database& db, const std::string& company, const Sheet& s) {
  // XQ007 holds a serialized array of two elements: the bytes of the pages run together, and a
  // list of their sizes separated by ";".
  auto rows = db.Query("SELECT XQ007 FROM XQJOBQUE WHERE COMPANY=? AND XQ001=? AND XQ002=? AND XQ003=?",
                       {company, company, s.program, JoinKeys(s.keys)});
  std::vector<std::string> pages;
  if (rows.empty() || VarToStr(rows[0][0]).empty()) return pages;
  Variant pair;
  // A value that cannot be read counts as a job without pictures, so the opinion page still
  // appears.
  try {
    pair = vcl::DeserializeVariant(VarToStr(rows[0][0]));
  } catch (const std::exception&) {
    return pages;
  }
  // A difference of 1 between the bounds means exactly two elements, whatever the lower bound is.
  if (!pair.IsArray() || pair.HighBound(1) - pair.LowBound(1) != 1) return pages;
  const Variant data = pair.GetElement({pair.LowBound(1)});
  std::string bytes;
  // The bytes come either as an array of numbers, cut to eight bits each, or as a string.
  if (data.IsArray()) {
    for (int i = data.LowBound(1); i <= data.HighBound(1); ++i)
      bytes += char(data.GetElement({i}).AsInteger() & 0xFF);
  } else {
    bytes = VarToStr(data);
  }
  // Walks through the sizes and cuts the pages off in turn: with 500 bytes and "300;200", the
  // first page is bytes 0 to 299 and the second 300 to 499. The ";" becomes "||" so that SplitKeys
  // can do the splitting.
  size_t at = 0;
  for (const std::string& size : SplitKeys(vcl::StringReplace(
           VarToStr(pair.GetElement({pair.LowBound(1) + 1})), ";", "||", {vcl::rfReplaceAll}))) {
    const std::string digits = vcl::Trim(size);
    // An empty part, as after a closing ";", ends the list. The limit of nine digits keeps
    // std::stoul from overflowing.
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
      break;
    const size_t n = std::stoul(digits);
    // A size that reaches past the data ends the list too; the pages cut so far are kept.
    if (at + n > bytes.size()) break;
    pages.push_back(bytes.substr(at, n));
    at += n;
  }
  return pages;
}

// The document's sign-off fields of its head, read by its keys: the field
// list of its document type, else of "****"; [label, value] pairs.
std::vector<std::pair<std::string, std::string>> DocumentFields(Database& db, const std::string& company,
                                                                const Sheet& s) {
  std::vector<std::pair<std::string, std::string>> out;
  const TableDef* table = ProgramHeadTable(s.program);
  if (!table || s.keys.size() != table->key.size()) return out;
  Rows fields;
  // The first key value serves as the document type. The general list "****" is read only when the
  // type has no list of its own; the two are never mixed.
  for (const std::string& type : {s.keys[0], std::string("****")}) {
    fields = db.Query(
        "SELECT MF003, MF005 FROM ADMMF WHERE MF001=? AND MF002=? AND MF004=? AND COMPANY=? ORDER BY MF006",
        {s.program, type, table->name, company});
    if (!fields.empty()) break;
  }
  for (const auto& f : fields) {
    const std::string column = VarToStr(f[0]);
    if (!table->Find(column)) continue;  // only the table's own columns
    std::vector<Variant> args = {company};
    // A column name cannot be bound as a parameter, so it becomes part of the statement; the Find
    // above limits it to names the table definition knows. The company comes first in args, before
    // the keys that KeyFilter adds.
    auto value = db.Query(
        "SELECT " + column + " FROM " + table->name + " WHERE COMPANY=?" + KeyFilter(*table, s.keys, args),
        args);
    if (!value.empty()) out.emplace_back(VarToStr(f[1]), VarToStr(value[0][0]));
  }
  return out;
}

// Takes ANSI text, as the program's strings are, and converts it to the UTF-8 that the content
// type announces.
HttpResponse Text(int status, const std::string& text) {
  HttpResponse r;
  r.status = status;
  r.contentType = "text/plain; charset=utf-8";
  r.body = vcl::AnsiToUtf8(text);
  return r;
}

// The text must still be ANSI: text already in UTF-8 would be converted a second time.
std::string Utf8Html(const std::string& ansi) { return Escaped(vcl::AnsiToUtf8(ansi)); }

}  // namespace

// Signs the earliest open step of a sheet and moves the document on. Returns false, with nothing
// written, when the sheet is unknown or has no open step.
bool SignPendingStep(Database& db, const std::string& company, const std::string& form,
                     const std::string& sheet, bool approve, const std::string& when) {
  auto found = FindSheet(db, company, form, sheet);
  if (!found) return false;
  const std::string keys = JoinKeys(found->keys);
  // The signed step and what follows from it, a new step or the final state, are committed
  // together, so a sheet is not left signed with neither.
  Transaction tx(db);
  auto pending = db.Query(
      "SELECT XA003, XA004, XA005 FROM XQAPPROVE WHERE COMPANY=? AND XA001=? AND XA002=? AND XA009=? "
      "ORDER BY XA003, XA004, XA005 LIMIT 1",
      {company, form, keys, kPending});
  if (pending.empty()) return false;
  const int pass = pending[0][0].AsInteger();
  // The recipient's id and name are copied into the signer's columns: whoever uses the page, the
  // step counts as signed by the person it was addressed to.
  db.Exec(
      "UPDATE XQAPPROVE SET XA008=?, XA009=?, XA012=XA010, XA013=XA011 WHERE COMPANY=? AND XA001=? AND "
      "XA002=? "
      "AND XA003=? AND XA004=? AND XA005=?",
      {when, approve ? kApproved : kReturned, company, form, keys, pending[0][0], pending[0][1],
       pending[0][2]});
  // An approval before the last pass opens the next one. With three passes, approving pass 1 adds
  // pass 2, and approving pass 3 sets state "3". A return ends the sign-off at whatever pass it
  // comes, with state "2".
  if (approve && pass < kApprovalPasses)
    InsertPending(db, company, form, keys, pass + 1, "", when);
  else
    SetDocumentState(db, company, *found, approve ? "3" : "2");
  tx.Commit();
  return true;
}

ApprovalService::ApprovalService(std::filesystem::path dir, int port)
    : dir_(std::move(dir)), storage_(dir_), http_(port, [this](const HttpRequest& r) { return Handle(r); }) {
  // sodium_init gives 1 when the library was already initialized, so only a negative result is a
  // failure.
  if (sodium_init() < 0) throw vcl::EInOutError("approval service: no random source");
  // The key is drawn anew for each service object, so a page served before a restart carries a
  // token that is no longer accepted and has to be loaded again.
  secret_.resize(crypto_generichash_KEYBYTES);
  randombytes_buf(secret_.data(), secret_.size());
}

// A keyed hash of form and sheet number as 32 hex digits. Nothing is stored: the "sign" request
// computes the token again and compares.
std::string ApprovalService::SignToken(const std::string& form, const std::string& sheet) const {
  // The separator keeps different pairs apart: without it, "AB" with "C" and "A" with "BC" would
  // give the same message.
  const std::string message = form + '\x1f' + sheet;
  unsigned char hash[16];
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(message.data()),
                     message.size(), reinterpret_cast<const unsigned char*>(secret_.data()), secret_.size());
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  // The high four bits come first: the byte 0xA7 becomes "a7".
  for (unsigned char c : hash) hex += {digits[c >> 4], digits[c & 15]};
  return hex;
}

// The sizes are compared first because sodium_memcmp reads the same number of bytes from both. Its
// time does not depend on where the texts differ. A missing token arrives as an empty string and
// fails on its size.
bool ApprovalService::SameToken(const std::string& given, const std::string& expected) {
  return given.size() == expected.size() && sodium_memcmp(given.data(), expected.data(), given.size()) == 0;
}

// Stop joins the thread; destroying a std::thread that is still joinable would end the process.
ApprovalService::~ApprovalService() { Stop(); }

std::string ApprovalService::ServiceUrl(const std::string& database, const std::string& company) const {
  return "http://127.0.0.1:" + std::to_string(Port()) + "/quenda/" + UrlEncode(database) + "/" +
         UrlEncode(company) + "/ApproveService";
}

// Database names come from file names and from request paths, and both pass CheckName here. Each
// call gives its caller a Database of its own, so the take-up thread and the request handler do
// not share one.
std::unique_ptr<Database> ApprovalService::OpenNamed(const std::string& name) const {
  return storage_.Open(Storage::CheckName(name));
}

// Writes this service's address into the company records of each database before the server
// starts, so Port() must already give the final port.
void ApprovalService::StartServing() {
  std::error_code ec;
  // With an error code given, a directory that cannot be opened yields no entries instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
    if (entry.path().extension() != ".db") continue;
    const std::string name = entry.path().stem().string();
    auto db = OpenNamed(name);
    for (const auto& row : db->Query("SELECT MB001 FROM MZTMB"))
      db->Exec("UPDATE MZTMB SET MB008=?, MB009=?, MB011='127.0.0.1' WHERE MB001=?",
               {ServiceUrl(name, VarToStr(row[0])), kServiceName, row[0]});
  }
  http_.Start();
}

void ApprovalService::Start() {
  StartServing();
  // A second Start writes the addresses again but adds no second thread.
  if (takeUp_.joinable()) return;
  // An earlier Stop left the flag set; unless it is cleared before the thread begins, the loop
  // would end at once.
  stop_ = false;
  takeUp_ = std::thread([this] {
    while (!stop_) {
      // An exception leaving the thread function would end the process. Caught here, it costs the
      // rest of this round, and the next round begins again with the first database.
      try {
        TakeUpAll();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "appserver: approval service: %s\n", e.what());
      }
      // About 200 ms between rounds, slept in steps of 50 ms so that Stop does not wait for the
      // whole pause.
      for (int i = 0; i < 4 && !stop_; ++i) usleep(50 * 1000);
    }
  });
}

// The flag must be set before the join, or the loop would not end. Stop may be called without a
// Start and again by the destructor: the thread is joined only while joinable.
void ApprovalService::Stop() {
  stop_ = true;
  if (takeUp_.joinable()) takeUp_.join();
  http_.Stop();
}

// One round over the databases of the directory; the result is the number of jobs taken up in
// them.
int ApprovalService::TakeUpAll() {
  int taken = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir_, ec))
    if (entry.path().extension() == ".db") taken += TakeUp(*OpenNamed(entry.path().stem().string()));
  return taken;
}

int ApprovalService::TakeUp(Database& db) {
  int taken = 0;
  // A job queued within the last seconds waits until the window has marked
  // its document under sign-off ("S"), which it does right after the queue
  // confirmed the job: the window's mark never lands on the workflow's own
  // state. A document left unmarked is taken up once the job is older.
  const std::string settled = vcl::FormatDateTime("yyyymmdd hh:nn:ss", vcl::Now() - kUnmarkedWait / 86400.0);
  // The state "S" marks a waiting job. A job skipped below keeps it and is looked at again in the
  // next round.
  for (const auto& job :
       db.Query("SELECT COMPANY, XQ002, XQ003, CREATOR, XQ005 FROM XQJOBQUE WHERE XQ004='S'")) {
    const std::string company = VarToStr(job[0]), program = VarToStr(job[1]), keyText = VarToStr(job[2]);
    const TableDef* table = ProgramHeadTable(program);
    auto forms = db.Query("SELECT MQ005 FROM ADMMQ WHERE MQ001=? AND COMPANY=? AND MQ005<>'' ORDER BY MQ002",
                          {program, company});
    const std::vector<std::string> keys = SplitKeys(keyText);
    // More than five keys cannot be stored, since XQSME has five key columns, ME002 to ME006.
    if (!table || forms.empty() || keys.size() != table->key.size() || keys.size() > 5) continue;
    // With a wait of 10 seconds, for example, settled is 10:00:20 at 10:00:30. A job of 10:00:25
    // is then taken only if its document shows "S", one of 10:00:15 in any case. Tables without a
    // sign-off column have no mark to wait for.
    if (const char* column = SignOffStateColumn(table->name);
        column != nullptr && VarToStr(job[4]) > settled) {
      std::vector<Variant> args = {company};
      auto state = db.Query("SELECT " + std::string(column) + " FROM " + table->name + " WHERE COMPANY=?" +
                                KeyFilter(*table, keys, args),
                            args);
      if (state.empty() || VarToStr(state[0][0]) != "S") continue;
    }
    // When the program has several forms, the first in the order of MQ002 is used.
    const std::string form = VarToStr(forms[0][0]);
    // Keys "A1" and "0007" give the sheet number "QD-A1-0007".
    std::string sheetNo = "QD";
    for (const auto& k : keys) sheetNo += "-" + k;
    auto doc = vcl::CoDOMDocument::Create();
    // The elements lie on the paths that FindSheet reads. Setting the texts through the DOM leaves
    // the escaping of special characters to it.
    doc->loadXML(
        "<Response><ResponseContent><ContentText><Form><TargetFormID/><TargetSheetNo/></Form>"
        "</ContentText></ResponseContent></Response>");
    doc->selectSingleNode("//TargetFormID")->setText(form);
    doc->selectSingleNode("//TargetSheetNo")->setText(sheetNo);
    // Seven values in the order of the DELETE's placeholders: company, program and five keys, the
    // unused ones empty. The INSERT takes the same list with the stamp put in second place and the
    // XML at the end.
    std::vector<Variant> meKeys = {company, program};
    for (size_t k = 0; k < 5; ++k) meKeys.emplace_back(k < keys.size() ? keys[k] : std::string());
    const std::string when = Now();
    // The sheet, its first step and the new state belong together: if the state stayed "S" after
    // the rest was stored, the next round would take the job up again.
    Transaction tx(db);
    db.Exec(
        "DELETE FROM XQSME WHERE COMPANY=? AND ME001=? AND ME002=? AND ME003=? AND ME004=? AND ME005=? AND "
        "ME006=?",
        meKeys);
    std::vector<Variant> insert = meKeys;
    insert.insert(insert.begin() + 1, Stamp());
    insert.emplace_back(doc->xml());
    db.Exec(
        "INSERT INTO XQSME (COMPANY, CREATE_DATE, CREATOR, FLAG, ME001, ME002, ME003, ME004, ME005, ME006, "
        "ME007) "
        "VALUES (?, ?, 'workflow', 1, ?, ?, ?, ?, ?, ?, ?)",
        insert);
    // A document sent again starts over: the records of its earlier sign-off go, and pass 1 is
    // opened anew.
    db.Exec("DELETE FROM XQAPPROVE WHERE COMPANY=? AND XA001=? AND XA002=?", {company, form, keyText});
    InsertPending(db, company, form, keyText, 1, VarToStr(job[3]), when);
    SetDocumentState(db, company, Sheet{program, form, sheetNo, keys}, "1");
    tx.Commit();
    ++taken;
  }
  return taken;
}

// Opens the database the path names, then branches on the last part: "ApproveService" answers the
// client's XML request, while "sign", "picture" and "opinion" serve the browser and name their
// sheet by the fields form and sheet.
HttpResponse ApprovalService::Handle(const HttpRequest& request) {
  // /quenda/<database>/<company>/<what>
  std::vector<std::string> parts;
  // Starts behind the leading slash. Empty parts count, so a trailing slash adds a fifth part and
  // the address is refused below.
  for (size_t start = 1; start <= request.path.size();) {
    size_t end = request.path.find('/', start);
    if (end == std::string::npos) end = request.path.size();
    parts.push_back(request.path.substr(start, end - start));
    start = end + 1;
  }
  if (parts.size() != 4 || parts[0] != "quenda") return Text(404, "no such page");
  std::unique_ptr<Database> db;
  try {
    db = OpenNamed(parts[1]);
  } catch (const std::exception&) {
    return Text(404, "no such database");
  }
  const std::string& company = parts[2];
  const std::string& what = parts[3];
  const std::string base = "/quenda/" + UrlEncode(parts[1]) + "/" + UrlEncode(company) + "/";
  // Reads a POST's fields from its body and those of other methods from the address. A missing
  // field gives an empty string; values are converted to ANSI to compare with the database's
  // texts.
  auto field = [&](const char* name) {
    const auto& fields = request.method == "POST" ? request.form : request.query;
    auto it = fields.find(name);
    return it == fields.end() ? std::string() : vcl::Utf8ToAnsi(it->second);
  };
  // The counterpart of field: ANSI to UTF-8, then URL encoding. The "&" stays bare because the
  // address also serves as the redirect's location; markup needs it escaped.
  auto pageAddress = [&](const std::string& form, const std::string& sheet) {
    return base + "opinion?form=" + UrlEncode(vcl::AnsiToUtf8(form)) +
           "&sheet=" + UrlEncode(vcl::AnsiToUtf8(sheet));
  };

  if (what == "ApproveService") {
    if (request.method != "POST") return Text(405, "the service takes POST");
    auto doc = vcl::CoDOMDocument::Create();
    if (!doc->loadXML(request.body))
      return Text(400, "the request is not well-formed XML: " + doc->parseError()->reason());
    auto root = doc->documentElement();
    if (!root || root->nodeName() != "Request") return Text(400, "the request's root element is not Request");
    const std::string method = NodeText(root, "RequestMethod");
    if (method != "GetApproveOpinion")
      return Text(400, "request method '" + method.substr(0, 40) + "' is not served");
    const std::string form = NodeText(root, "RequestContent/ContentText/Form/TargetFormID");
    const std::string sheet = NodeText(root, "RequestContent/ContentText/Form/TargetSheetNo");
    if (form.empty() || sheet.empty())
      return Text(400, "the request names no TargetFormID and TargetSheetNo");
    // An address is given out only for a sheet that exists, so the client learns of a wrong number
    // here and not from the page.
    if (!FindSheet(*db, company, form, sheet))
      return Text(400, "the workflow has no sheet '" + sheet.substr(0, 40) + "' of form '" +
                           form.substr(0, 20) + "'");
    auto answer = vcl::CoDOMDocument::Create();
    answer->loadXML(
        "<Response><ResponseContent><ContentText><URL/></ContentText></ResponseContent></Response>");
    // setText takes the bare "&" of the address, and the DOM escapes it when the answer is written
    // as XML.
    answer->selectSingleNode("//URL")->setText("http://127.0.0.1:" + std::to_string(Port()) +
                                               pageAddress(form, sheet));
    HttpResponse r;
    r.contentType = "text/xml";
    r.body = answer->documentElement()->xml();
    return r;
  }

  const std::string form = field("form"), sheetNo = field("sheet");
  auto sheet = FindSheet(*db, company, form, sheetNo);
  if (!sheet) return Text(404, "the workflow has no such sheet");

  if (what == "sign") {
    if (request.method != "POST") return Text(405, "signing takes POST");
    // The token must have been made for this very form and sheet, as the opinion page does for its
    // buttons. It is checked before the action is read or anything is written.
    if (!SameToken(field("token"), SignToken(form, sheetNo)))
      return Text(403, "the page's sign token is missing");
    const std::string action = field("action");
    if (action != "approve" && action != "return") return Text(400, "unknown action");
    // The result is not needed: if the step was signed in the meantime, nothing changes and the
    // redirect shows the records as they stand.
    SignPendingStep(*db, company, form, sheetNo, action == "approve", Now());
    HttpResponse r;
    // 303 makes the browser fetch the page with GET, so reloading it does not send the signature
    // again.
    r.status = 303;
    r.location = pageAddress(form, sheetNo);
    return r;
  }
  if (what == "picture") {
    const auto pages = JobPictures(*db, company, *sheet);
    const std::string page = field("page");
    // Pages count from 0. The digits and the length are checked before std::stoul, which would
    // throw on other text or on too large a number.
    if (page.empty() || page.size() > 4 || page.find_first_not_of("0123456789") != std::string::npos ||
        std::stoul(page) >= pages.size())
      return Text(404, "no such picture");
    HttpResponse r;
    r.body = pages[std::stoul(page)];
    // Both GIF versions begin with "GIF8"; any other picture is sent as JPEG.
    r.contentType = r.body.rfind("GIF8", 0) == 0 ? "image/gif" : "image/jpeg";
    return r;
  }
  if (what != "opinion") return Text(404, "no such page");

  Rows rows = ApprovalRecords(*db, company, form, JoinKeys(sheet->keys));
  std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + Utf8Html("签核意见") +
                     " " + Utf8Html(sheetNo) + "</title></head>\n<body><h1>" + Utf8Html("签核意见") +
                     "</h1>\n<p>" + Utf8Html("表单") + " " + Utf8Html(form) + " " + Utf8Html("单号") + " " +
                     Utf8Html(sheetNo) + "</p>\n";
  if (const auto fields = DocumentFields(*db, company, *sheet); !fields.empty()) {
    html += "<table>\n";
    for (const auto& [label, value] : fields)
      html += "<tr><th>" + Utf8Html(label) + "</th><td>" + Utf8Html(value) + "</td></tr>\n";
    html += "</table>\n";
  }
  // The headings must follow the column order of ApprovalRecords. The sixth is the status, which
  // the loop below reads as row[5].
  static const char* const headers[] = {"关号",     "支号",       "流程角色", "要求时间",   "签核时间",
                                        "签核状态", "收件者编号", "收件者",   "签核者编号", "签核者"};
  bool pending = false;
  if (rows.empty()) {
    html += "<p>" + Utf8Html("尚无签核记录") + "</p>\n";
  } else {
    html += "<table border=\"1\">\n<tr>";
    for (const char* h : headers) html += "<th>" + Utf8Html(h) + "</th>";
    html += "</tr>\n";
    for (const auto& row : rows) {
      html += "<tr>";
      for (const auto& v : row) html += "<td>" + Utf8Html(VarToStr(v)) + "</td>";
      html += "</tr>\n";
      // One open step among the records is enough to bring up the buttons.
      pending = pending || VarToStr(row[5]) == kPending;
    }
    html += "</table>\n";
  }
  const auto pictures = JobPictures(*db, company, *sheet);
  // The text shown counts from 1, the link from 0: the first picture has alt "1" and page=0.
  for (size_t p = 0; p < pictures.size(); ++p)
    html += "<p><img alt=\"" + std::to_string(p + 1) + "\" src=\"" + Escaped(base) +
            "picture?form=" + Escaped(UrlEncode(vcl::AnsiToUtf8(form))) +
            "&amp;sheet=" + Escaped(UrlEncode(vcl::AnsiToUtf8(sheetNo))) + "&amp;page=" + std::to_string(p) +
            "\"></p>\n";
  // The hidden fields bring form, sheet and token back to "sign", and the button pressed supplies
  // the action. The token is made from the ANSI texts, the form in which "sign" has them after
  // field().
  if (pending)
    html += "<form method=\"post\" action=\"" + Escaped(base) +
            "sign\"><input type=\"hidden\" name=\"form\" value=\"" + Utf8Html(form) +
            "\"><input type=\"hidden\" name=\"sheet\" value=\"" + Utf8Html(sheetNo) +
            "\"><input type=\"hidden\" name=\"token\" value=\"" + SignToken(form, sheetNo) +
            "\"><button name=\"action\" value=\"approve\">" + Utf8Html(kApproved) +
            "</button> <button name=\"action\" value=\"return\">" + Utf8Html(kReturned) +
            "</button></form>\n";
  html += "</body></html>\n";
  HttpResponse r;
  r.body = html;
  return r;
}

}  // namespace appserver
