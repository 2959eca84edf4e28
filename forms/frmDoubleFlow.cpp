// The master-detail window's workflow sign-off: the per-document-type flow
// settings, when the sign-off commands are offered, the sending of a
// document (its check by the transaction object, the send dialog, its
// pictures and the job handed to the host), the sign-off information and
// the approval opinion page, and confirming an approved document.
#include <algorithm>
#include <filesystem>

#include "datamodules/dmDouble.h"
#include "forms/SignOffDialogs.h"
#include "forms/frmDouble.h"
#include "kernel/MT_Doc.h"
#include "kernel/UserDefIni.h"
#include "kernel/ZaradaIniC.h"
#include "kernel/knlLog.h"
#include "kernel/knlProps.h"
#include "kernel/knlStrings.h"
#include "platform/automation/ComServer.h"
#include "platform/automation/XMLDOM.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/ShellAPI.h"

namespace dizo {

using namespace vcl;

namespace {

// Joins the nine values of a FlowSettings row. Both loading routines write it and SettingsValues
// splits on it, so the two sides must keep the same character.
constexpr char FlowSeparator = char(3);
// Goes between key values and between field descriptions. FlowPictureStem turns it into "-",
// because a bar cannot stand in a file name.
const char* const DoubleBar = "||";
// The row that serves document types in general. FindFlowSettingsRow decides whether it comes
// before or after a type's own row.
const char* const AnyDocType = "****";

// The values of a settings row, elements 0 to 8 (missing ones empty).
std::vector<AnsiString> SettingsValues(const AnsiString& Row) {
  std::vector<AnsiString> out;
  size_t start = 0;
  for (;;) {
    const size_t at = Row.find(FlowSeparator, start);
    out.push_back(Row.substr(start, at == AnsiString::npos ? AnsiString::npos : at - start));
    // The piece after the last separator is stored before the loop ends, so an empty row gives one
    // empty value and a trailing separator gives an empty last one.
    if (at == AnsiString::npos) break;
    start = at + 1;
  }
  // Padding to nine lets callers read elements 0 to 8 without a length test. A row holding "Y", ""
  // and "N" comes back with six more empty values; a longer row keeps its extra ones.
  out.resize(std::max<size_t>(out.size(), 9));
  return out;
}

// A status "occurs in" a text when it is a non-empty part of it.
bool OccursIn(const AnsiString& Status, const char* Text) {
  // The empty status is excluded first because find locates an empty text at position 0 of any
  // text. With "02N" the statuses "0", "2" and "N" match, and so would "02", since this is a
  // substring test.
  return !Status.empty() && AnsiString(Text).find(Status) != AnsiString::npos;
}

// An SQL text literal, embedded quotes doubled.
AnsiString Literal(const AnsiString& Text) { return QuotedStr(Text); }

// The rows of a "SimpleSql" answer (empty when it answered none).
std::vector<std::vector<Variant>> SqlRows(TBrokers* Broker, const AnsiString& Sql, const AnsiString& Columns,
                                          const AnsiString& DataBase) {
  Variant answer;
  Broker->CallCounter("SimpleSql", VarArrayOf({Sql, Columns, DataBase, "N"}), answer);
  std::vector<std::vector<Variant>> rows;
  if (!VarIsArray(answer)) return rows;
  for (int r = answer.LowBound(1); r <= answer.HighBound(1); ++r) {
    const Variant row = answer[r];
    std::vector<Variant> values;
    // A row that is not itself an array is taken as a row of one value, so callers can read column
    // 0 the same way in both cases.
    if (VarIsArray(row))
      for (int c = row.LowBound(1); c <= row.HighBound(1); ++c) values.push_back(row[c]);
    else
      values.push_back(row);
    rows.push_back(values);
  }
  return rows;
}

AnsiString RowText(const std::vector<Variant>& Row, size_t Index) {
  return Index < Row.size() ? VarToStr(Row[Index]) : AnsiString();
}

// Element Index of a validator answer's row (empty when missing).
AnsiString Element(const Variant& Row, int Index) {
  if (!VarIsArray(Row)) return AnsiString();
  // Index counts from 0 whatever the array's own lower bound is; an array starting at 1 has its
  // element 3 at position 4.
  const int at = Row.LowBound(1) + Index;
  return at <= Row.HighBound(1) ? VarToStr(Row[at]) : AnsiString();
}

// Restores the current cursor on every path.
class TFlowHourGlass {
 public:
  TFlowHourGlass() : saved_(Screen->Cursor()) { Screen->SetCursor(crHourGlass); }
  ~TFlowHourGlass() { Screen->SetCursor(saved_); }
  // A copy would restore the cursor a second time when it is destroyed, so copying is ruled out.
  TFlowHourGlass(const TFlowHourGlass&) = delete;
  TFlowHourGlass& operator=(const TFlowHourGlass&) = delete;

 private:
  TCursor saved_;
};

bool IsHttpAddress(const AnsiString& Url) {
  const AnsiString lower = LowerCase(Trim(Url));
  return (lower.rfind("http://", 0) == 0 && lower.size() > 7) ||
         (lower.rfind("https://", 0) == 0 && lower.size() > 8);
}

// The bytes of a file as a byte array's part.
void AppendBytes(std::string& Stream, const AnsiString& FileName) { Stream += ReadFileBytes(FileName); }

}  // namespace

// --- Routines

TFlowStatusClass FlowStatusClassOf(const AnsiString& Status) {
  // The comparison is exact. A status in neither list, the empty one and "N" among them, falls
  // through to Nothing, which takes the sign-off commands away in UpdateFlowActions.
  if (Status == "0" || Status == "2" || Status == "3") return TFlowStatusClass::Open;
  if (Status == "1" || Status == "4" || Status == "5" || Status == "6" || Status == "S")
    return TFlowStatusClass::UnderSignOff;
  return TFlowStatusClass::Nothing;
}

int FindFlowSettingsRow(const TStringList& DocTypes, const AnsiString& DocType, bool WorkflowTables) {
  auto find = [&DocTypes](const AnsiString& Name) {
    for (int i = 0; i < DocTypes.Count(); ++i)
      if (DocTypes.Strings(i) == Name) return i;
    return -1;
  };
  // Both rows are looked up first and WorkflowTables then only sets the preference. With the types
  // "****" and "A1" and a document of type "A1", the result is row 0 with workflow tables and row
  // 1 without. It is -1 when neither row exists.
  const int own = find(DocType), any = find(AnyDocType);
  if (WorkflowTables) return any >= 0 ? any : own;
  return own >= 0 ? own : any;
}

bool FlowKindAllowed(Byte Kind, const AnsiString& Settings, const AnsiString& Status,
                     const AnsiString& Confirm) {
  // Each kind reads its own element of the row: 3 (confirm) element 0, 2 (unconfirm) element 6, 1
  // (invalidate) element 7 and 0 (restore) element 8. The kind must also fit the sign-off status
  // and the confirm mark, so a confirm with status "2" and mark "N" passes, but with mark "Y" it
  // does not.
  const std::vector<AnsiString> v = SettingsValues(Settings);
  switch (Kind) {
    case 3:
      // All three letters permit the sending. CanSendToFlow passes the letter on in FlowAutoSend,
      // where just the capital "Y" makes a new document go without the dialog.
      return (v[0] == "Y" || v[0] == "C" || v[0] == "y") && OccursIn(Status, "02N") && Confirm == "N";
    case 2:
      return v[6] == "Y" && OccursIn(Status, "03N") && Confirm == "Y";
    case 1:
      return v[7] == "Y" && OccursIn(Status, "02N") && Confirm == "N";
    case 0:
      return v[8] == "Y" && OccursIn(Status, "0N") && Confirm == "V";
    default:
      return false;
  }
}

AnsiString FlowActionCode(Byte Kind) {
  // The code runs opposite to the kind: 3 becomes "0" and 0 becomes "3". The default branch also
  // gives "3" for a kind outside 0 to 3.
  switch (Kind) {
    case 3:
      return "0";
    case 2:
      return "1";
    case 1:
      return "2";
    default:
      return "3";
  }
}

AnsiString FlowPictureStem(const AnsiString& KeyText) {
  // These two replacements must come before the character loop, which would turn each bar and each
  // star into "_". The key text "A1||20/5" becomes "A1-20_5": the bars give "-" here and the slash
  // gives "_" below.
  const AnsiString joined =
      StringReplace(StringReplace(KeyText, DoubleBar, "-", {rfReplaceAll}), "*", " ", {rfReplaceAll});
  AnsiString out;
  for (size_t i = 0; i < joined.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(joined[i]);
    // Both bytes of a pair are handled in one step, because the second byte can have the value of
    // a backslash and would be replaced on its own. A lead byte at the very end of the text has no
    // partner and is copied as it is.
    if (c >= 0x81 && c <= 0xFE && i + 1 < joined.size()) {
      // A double-byte character stays whole unless its second byte could
      // name a folder.
      const char trail = joined[i + 1];
      out += trail == '\\' || trail == '/' || trail == ':' ? AnsiString("_") : joined.substr(i, 2);
      ++i;
    } else if (c < 0x20 || c == 0x7F || AnsiString("\\/:*?\"<>|").find(char(c)) != AnsiString::npos) {
      out += '_';
    } else {
      out += char(c);
    }
  }
  return out;
}

std::vector<AnsiString> FlowPictureFiles(const AnsiString& Folder, const AnsiString& Stem,
                                         const AnsiString& Extension) {
  // Pages are sorted by their number, not by name: as text, "_10" would come before "_2" and the
  // joined picture would have its pages out of order.
  std::vector<std::pair<long long, AnsiString>> pages;
  std::error_code ec;
  const AnsiString folder = IncludeTrailingBackslash(Folder);
  const AnsiString prefix = Stem + "_";
  // With the error code passed in, a folder that cannot be opened gives an empty iteration instead
  // of an exception, and the result is an empty list.
  for (const auto& entry : std::filesystem::directory_iterator(MapPath(folder), ec)) {
    if (!entry.is_regular_file(ec)) continue;
    const AnsiString name = entry.path().filename().string();
    // The name must be longer than prefix and extension together, which leaves room for at least
    // one digit and keeps the length computed for the digits from going below zero.
    if (name.size() <= prefix.size() + Extension.size() || name.compare(0, prefix.size(), prefix) != 0)
      continue;
    if (!SameText(name.substr(name.size() - Extension.size()), Extension)) continue;
    const AnsiString digits = name.substr(prefix.size(), name.size() - prefix.size() - Extension.size());
    // Only digits may stand between prefix and extension, which keeps out other documents whose
    // stem begins alike: for the stem "A1-2", the file "A1-2_3_1.GIF" leaves "3_1" and is skipped.
    // Nine digits at most also keep stoll within its range.
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    pages.push_back({std::stoll(digits), folder + name});
  }
  std::sort(pages.begin(), pages.end());
  std::vector<AnsiString> out;
  for (auto& page : pages) out.push_back(page.second);
  return out;
}

// Cuts the first complete element out of Text and returns what it enclosed, so repeated calls walk
// through a list: "<A>1</A><A>2</A>" gives "1" and leaves "<A>2</A>". The opening tag must match
// exactly, without attributes. An empty result means either an empty element or none at all; Text
// gets shorter in the first case only.
AnsiString TakeXmlElement(AnsiString& Text, const AnsiString& Name) {
  const AnsiString open = "<" + Name + ">", close = "</" + Name + ">";
  const size_t at = Text.find(open);
  if (at == AnsiString::npos) return AnsiString();
  const size_t end = Text.find(close, at + open.size());
  if (end == AnsiString::npos) return AnsiString();
  const AnsiString inner = Text.substr(at + open.size(), end - at - open.size());
  Text.erase(at, end + close.size() - at);
  return inner;
}

namespace {

// The order here fixes columns 3 to 9 of an approval row, after pass number, branch number and
// role. The sign-off status dialog receives the rows in this layout.
const char* const kApproveRecordTags[] = {"RecTime",          "ApproveTime",   "ApproveRet",
                                          "RecPersonId",      "RecPersonName", "ApprovePersonId",
                                          "ApprovePersonName"};

// The number of times Tag occurs in Text.
int TagCount(const AnsiString& Text, const char* Tag) {
  int count = 0;
  for (size_t at = Text.find(Tag); at != AnsiString::npos; at = Text.find(Tag, at + 1)) ++count;
  return count;
}

// A row of the pass and branch columns, then the next approval record's
// values taken from Branch.
std::vector<AnsiString> ApproveRow(const AnsiString& PassNo, const AnsiString& BranchNo,
                                   const AnsiString& Role, AnsiString& Branch) {
  // Branch is passed by reference and loses the elements read here, so the next call for the same
  // branch finds the values of the following record.
  std::vector<AnsiString> row = {PassNo, BranchNo, Role};
  for (const char* tag : kApproveRecordTags) row.push_back(TakeXmlElement(Branch, tag));
  return row;
}

// Every branch of every pass, one row per approval record ("<RecPersonId>")
// of a branch.
void ReadApprovePasses(AnsiString Passes, std::vector<std::vector<AnsiString>>& Rows) {
  while (!Trim(Passes).empty()) {
    // The length tells an empty element from no element, since both return an empty text. Without
    // this test, leftover text that holds no complete element would keep the loop running for
    // ever.
    const size_t before = Passes.size();
    AnsiString pass = TakeXmlElement(Passes, "PassNoInfo");
    if (Passes.size() == before) break;  // no more complete element
    if (Trim(pass).empty()) continue;
    const AnsiString passNo = TakeXmlElement(pass, "PassNo");
    AnsiString branches = TakeXmlElement(pass, "BranchInfoList");
    while (!Trim(branches).empty()) {
      const size_t left = branches.size();
      AnsiString branch = TakeXmlElement(branches, "BranchInfo");
      if (branches.size() == left) break;
      if (Trim(branch).empty()) continue;
      const AnsiString branchNo = TakeXmlElement(branch, "BranchNo");
      const AnsiString role = TakeXmlElement(branch, "FlowRole");
      // The records are counted before the first is taken, because each ApproveRow call removes a
      // "<RecPersonId>" tag from the branch. A branch without records adds no row.
      for (int r = TagCount(branch, "<RecPersonId>"); r > 0; --r)
        Rows.push_back(ApproveRow(passNo, branchNo, role, branch));
    }
  }
}

// Edition 5.0's narrower reading: of each pass only the first branch, one
// row per "<BranchNo>" it holds, each with the branch's next values; further
// branches and further records of a branch are not read.
void ReadApprovePasses50(AnsiString Passes, std::vector<std::vector<AnsiString>>& Rows) {
  while (!Trim(Passes).empty()) {
    const size_t before = Passes.size();
    AnsiString pass = TakeXmlElement(Passes, "PassNoInfo");
    if (Passes.size() == before) break;  // no more complete element
    const AnsiString passNo = TakeXmlElement(pass, "PassNo");
    AnsiString branches = TakeXmlElement(pass, "BranchInfoList");
    AnsiString branch = TakeXmlElement(branches, "BranchInfo");
    // An empty pass needs no test of its own: its branch is empty too, the count is 0 and no row
    // is added.
    for (int n = TagCount(branch, "<BranchNo>"); n > 0; --n) {
      const AnsiString branchNo = TakeXmlElement(branch, "BranchNo");
      const AnsiString role = TakeXmlElement(branch, "FlowRole");
      Rows.push_back(ApproveRow(passNo, branchNo, role, branch));
    }
  }
}

}  // namespace

TApproveInfo SplitApproveInfo(const AnsiString& Text, int Edition) {
  TApproveInfo info;
  AnsiString text = Text;
  AnsiString retVal = TakeXmlElement(text, "RetVal");
  // ApproveInfo is cut out first, so RetInfo is then looked for in the remainder and not among the
  // approval data.
  AnsiString approve = TakeXmlElement(retVal, "ApproveInfo");
  AnsiString retInfo = TakeXmlElement(retVal, "RetInfo");
  info.ErrNum = TakeXmlElement(retInfo, "ErrNum");
  info.ErrDis = TakeXmlElement(retInfo, "ErrDis");
  // Rows are read for the error number "0" alone. An answer without the expected elements leaves
  // ErrNum empty, which callers therefore see as a failure.
  if (info.ErrNum != "0") return info;
  const AnsiString passes = TakeXmlElement(approve, "PassNoInfoList");
  if (Edition == 50)
    ReadApprovePasses50(passes, info.Rows);
  else
    ReadApprovePasses(passes, info.Rows);
  return info;
}

AnsiString ApproveOpinionRequest(const AnsiString& SenderIP, const AnsiString& ReceiverIP,
                                 const AnsiString& SiteName, const AnsiString& UserID,
                                 const AnsiString& FormID, const AnsiString& SheetNo) {
  IXMLDOMDocumentPtr doc = NewXmlDocument();
  IXMLDOMNodePtr request = doc->appendChild(doc->createElement("Request"));
  // Without a text the node is a mere container. The new node is returned so that calls can be
  // nested to build a path downwards.
  auto add = [&doc](const IXMLDOMNodePtr& Parent, const char* Name, const AnsiString* Text = nullptr) {
    IXMLDOMNodePtr node = Parent->appendChild(doc->createElement(Name));
    if (Text != nullptr) node->setText(*Text);
    return node;
  };
  const AnsiString method = "GetApproveOpinion", system = "Vavudo";
  add(request, "RequestMethod", &method);
  IXMLDOMNodePtr logOn = add(request, "LogOnInfo");
  add(logOn, "SenderIP", &SenderIP);
  add(logOn, "ReceiverIP", &ReceiverIP);
  add(logOn, "XqSiteName", &SiteName);
  add(logOn, "XqLogonID", &UserID);
  add(logOn, "SystemID", &system);
  // Read from the inside out: RequestContent is added to the request, ContentText to that, and
  // Form to ContentText.
  IXMLDOMNodePtr form = add(add(add(request, "RequestContent"), "ContentText"), "Form");
  add(form, "TargetFormID", &FormID);
  add(form, "TargetSheetNo", &SheetNo);
  return request->xml();
}

AnsiString ApproveOpinionUrl(const AnsiString& Answer) {
  AnsiString text = TrimLeft(Answer);
  // XML without a declaration is read as UTF-8 by default, so an answer lacking one gets GB2312
  // stated here. The leading blanks are trimmed beforehand because a declaration must stand at the
  // very start.
  if (text.rfind("<?xml", 0) != 0) text = "<?xml version=\"1.0\" encoding=\"GB2312\"?>" + text;
  AnsiString url;
  ReadXmlValue(text, "//Response/ResponseContent/ContentText/URL", "", "", url);
  url = Trim(url);
  // Anything that is not an http or https address comes back empty, and ShowApproveOpinion then
  // opens nothing.
  return IsHttpAddress(url) ? url : AnsiString();
}

// --- Settings

bool TfrmDouble::FlowButtonVisible() const {
  // The button needs a flow field and SYS060 set to "Y". After that either the workflow tables are
  // in use or both the address and the site of the sign-off server must be filled in.
  if (FlowField.empty()) return false;
  if (Broker->GetSysValue("SYS060") != "Y") return false;
  // Edition 5.0 has no workflow tables.
  if (EDITION != 50 && Broker->GetSysValue("SYS174") == "Y") return true;
  return !Broker->QuendaIP.empty() && !Broker->QuendaSite.empty();
}

void TfrmDouble::LoadFlowSettings() {
  if (EDITION != 50 && Broker->GetSysValue("SYS174") == "Y") {
    LoadFlowSettingsXq();
    return;
  }
  // FlowDocTypes and FlowSettings are parallel lists: the row index found in the first is used to
  // read the second, so both are cleared together and each row adds one entry to each.
  FlowDocTypes->Clear();
  FlowSettings->Clear();
  // The left join keeps a document type that has no matching ADMMR row. Columns 1 to 9 become
  // settings elements 0 to 8, so FlowKindAllowed reads MQ003 for a confirm, MQ006 for an
  // unconfirm, MQ007 for invalidating and MQ008 for restoring. Changing the column order would
  // shift these meanings.
  const AnsiString sql =
      "SELECT Q.MQ002,Q.MQ003,Q.MQ004,R.MR003,R.MR004,R.MR005,R.MR007,Q.MQ006,Q.MQ007,Q.MQ008 "
      "FROM $$ADMMQ Q LEFT JOIN $$ADMMR R ON R.MR001=Q.MQ001 AND R.MR002=Q.MQ002 WHERE Q.MQ001=" +
      Literal(Broker->ProgramID) + " ORDER BY Q.MQ002";
  for (const auto& row : SqlRows(Broker, sql, "MQ002,MQ003,MQ004,MR003,MR004,MR005,MR007,MQ006,MQ007,MQ008",
                                 Broker->DataBase)) {
    FlowDocTypes->Add(RowText(row, 0));
    AnsiString settings;
    for (size_t i = 1; i <= 9; ++i) settings += (i > 1 ? AnsiString(1, FlowSeparator) : "") + RowText(row, i);
    FlowSettings->Add(settings);
  }
}

void TfrmDouble::LoadFlowSettingsXq() {
  FlowDocTypes->Clear();
  FlowSettings->Clear();
  const AnsiString sql =
      "SELECT MC002,MC006,MC007,MC008 FROM $$XQSMC WHERE MC001=" + Literal(Broker->ProgramID) +
      " ORDER BY MC002";
  for (const auto& row :
       SqlRows(Broker, sql, "MC002,MC006,AAA,MD003,MD005,MD004,BBB,MC007,MC008,CCC", Broker->DataBase)) {
    FlowDocTypes->Add(RowText(row, 0));
    // The six separators in a row below leave elements 1 to 5 empty, which puts MC007 at element 6
    // and MC008 at element 7, where FlowKindAllowed expects them. The fixed "N" at element 8 means
    // that restoring is not offered with these settings.
    const AnsiString sep(1, FlowSeparator);
    // MC006, four empty texts (AAA, MD003, MD005, MD004), BBB empty, MC007,
    // MC008 and "N" for restoring.
    FlowSettings->Add(RowText(row, 1) + sep + sep + sep + sep + sep + sep + RowText(row, 2) + sep +
                      RowText(row, 3) + sep + "N");
  }
}

AnsiString TfrmDouble::FlowStatus() const {
  TField* field = GetFlowField();
  // A missing or unreadable field gives the empty status, which counts as Nothing for the commands
  // and is refused by FlowKindAllowed.
  if (field == nullptr) return AnsiString();
  try {
    return field->AsString();
  } catch (const Exception&) {
    return AnsiString();
  }
}

// Identifies a document in the job queue: IsJobQueued, the sent job and the check after sending
// all use this text, so its form must stay the same for all of them. KeyValues counts from 1 and
// at most ten keys are used; "A1" and "1001" give "A1||1001". The callers run SaveKeyValues
// beforehand so that the values belong to the current document.
AnsiString TfrmDouble::FlowKeyText() const {
  AnsiString out;
  const int keys = std::min(KeyCount(Dm()->MainKeyFields), 10);
  for (int i = 1; i <= keys; ++i) out += (i > 1 ? DoubleBar : "") + VarToStr(Dm()->KeyValues[i]);
  return out;
}

// Besides answering, this sets FlowAutoSend, which CanSaveWithoutFlow reads later. Each call that
// finds a settings row clears it, and an allowed confirm (kind 3) fills it again, so its content
// belongs to the latest such call.
bool TfrmDouble::CanSendToFlow(Byte Kind) {
  if (Dm() == nullptr) return false;
  Dm()->SaveKeyValues();
  // The first key value is the document type, by which the settings row is chosen.
  const AnsiString docType = VarToStr(Dm()->KeyValues[1]);
  if (!btnQuenda->Visible() || FlowDocTypes->Count() == 0 || FlowSettings->Count() == 0) return false;
  // Edition 5.0 always searches the type's own row, then "****".
  const bool tables =
      EDITION != 50 && Broker->GetSysValue("SYS060") == "Y" && Broker->GetSysValue("SYS174") == "Y";
  const int row = FindFlowSettingsRow(*FlowDocTypes, docType, tables);
  if (row < 0 || row >= FlowSettings->Count()) return false;
  FlowAutoSend.clear();
  AnsiString status, confirm;
  try {
    status = FlowStatus();
    TField* field = GetConfirmField();
    confirm = field != nullptr ? field->AsString() : AnsiString();
  } catch (const Exception&) {
    // Both values are cleared together, so an unreadable confirm field cannot leave a status
    // standing that would pass by itself. FlowKindAllowed refuses an empty status for each kind.
    status.clear();
    confirm.clear();
  }
  const AnsiString settings = FlowSettings->Strings(row);
  if (!FlowKindAllowed(Kind, settings, status, confirm)) return false;
  if (Kind == 3) FlowAutoSend = SettingsValues(settings)[0];
  return true;
}

// False just for a new document whose settings say "Y", which is to be sent automatically.
// PrepareFlowJob then skips the send dialog; with "C" or "y" the dialog still appears.
bool TfrmDouble::CanSaveWithoutFlow() { return !(EditState() == esInsert && FlowAutoSend == "Y"); }

// --- Commands

void TfrmDouble::UpdateFlowActions() {
  if (Dm() == nullptr) return;
  btnQuenda->SetEnabled(btnQuenda->Visible() && btnFirst->Enabled());
  if (!btnQuenda->Visible() || GetFlowField() == nullptr) return;
  // Viewing stays possible for open documents and for those under sign-off; the Nothing case below
  // takes it back.
  miViewQuenda->SetEnabled(true);
  switch (FlowStatusClassOf(FlowStatus())) {
    case TFlowStatusClass::UnderSignOff:
      // A document under sign-off can be neither changed nor sent again, so the direct commands
      // and the sending items are switched off together.
      for (TControl* c :
           std::initializer_list<TControl*>{btnEdit, btnDelete, btnConfirm, btnUnConfirm, btnInvalid})
        c->SetEnabled(false);
      for (TMenuItem* m :
           {miEdit, miDelete, miConfirm, miUnConfirm, miInvalid, miGoConfirm, miGoUnConfirm, miGoInvalid})
        m->SetEnabled(false);
      break;
    case TFlowStatusClass::Open: {
      const struct {
        TMenuItem* Go;
        TToolButton* Button;
        TMenuItem* Item;
        Byte Kind;
      } kinds[] = {{miGoConfirm, btnConfirm, miConfirm, 3},
                   {miGoUnConfirm, btnUnConfirm, miUnConfirm, 2},
                   {miGoInvalid, btnInvalid, miInvalid, 1}};
      for (const auto& k : kinds) {
        // Edition 5.0's confirm commands leave the sign-off items alone:
        // they are offered where the direct command is.
        const bool offered = EDITION == 50 ? k.Button->Enabled() : k.Go->Enabled();
        // The sign-off item is settled first, because the direct button then gives way to it:
        // where a confirm can be sent, the direct confirm is switched off, and the menu item
        // follows the button. These lines narrow what is already enabled and do not switch a
        // disabled button on, so the general states must be set before this runs.
        k.Go->SetEnabled(offered && CanSendToFlow(k.Kind));
        k.Button->SetEnabled(k.Button->Enabled() && !k.Go->Enabled());
        k.Item->SetEnabled(k.Button->Enabled());
      }
      break;
    }
    case TFlowStatusClass::Nothing:
      for (TMenuItem* m : {miGoConfirm, miGoUnConfirm, miGoInvalid, miViewQuenda}) m->SetEnabled(false);
      break;
  }
}

void TfrmDouble::btnQuendaClick(TObject* Sender) {
  // When a confirm can be sent, a click starts it at once; in the other cases the menu offers the
  // choice.
  if (miGoConfirm->Enabled()) {
    miGoConfirmClick(Sender);
    return;
  }
  // The button's menu drops down below it.
  const TPoint at = btnQuenda->ClientToScreen(TPoint{0, btnQuenda->Height()});
  popQuenda->Popup(at.x, at.y);
}

// The three commands differ in the kind alone: 3 confirms, 2 unconfirms, 1 invalidates. Send 1
// marks an explicit request, which skips the test for automatic sending in PrepareFlowJob, and
// Warn 1 has missing settings reported to the user.
void TfrmDouble::miGoConfirmClick(TObject*) { SendToFlow(1, 3, 1); }
void TfrmDouble::miGoUnConfirmClick(TObject*) { SendToFlow(1, 2, 1); }
void TfrmDouble::miGoInvalidClick(TObject*) { SendToFlow(1, 1, 1); }

bool TfrmDouble::IsJobQueued() {
  if (Dm() == nullptr) return false;
  Dm()->SaveKeyValues();
  Variant answer;
  // A successful check is not enough: the answer must also hold a value before the document counts
  // as queued.
  return Broker->CheckValue("XQJOBQUE", "02",
                            VarArrayOf({Broker->CompanyID, Broker->ProgramID, FlowKeyText()}), answer) &&
         !answer.IsEmpty() && !answer.IsNull();
}

void TfrmDouble::SendToFlow(int Send, int Kind, int Warn) {
  // ConfirmKind is set first because PrepareFlowJob takes the kind from this member and not from a
  // parameter. The three steps then run in order, and a refusal in either of the first two leaves
  // the document unsent and its status unchanged.
  ConfirmKind = static_cast<Byte>(Kind);
  if (Dm() == nullptr || !MayStartFlow(ConfirmKind)) return;
  TFlowJobParts parts;
  if (!PrepareFlowJob(Send, Warn, parts)) return;
  SendFlowJob(parts);
}

#if EDITION != 50
bool TfrmDouble::MayStartFlow(Byte Kind) {
  // With SYS060 off, none of the checks below applies and the sending goes on.
  if (Broker->GetSysValue("SYS060") != "Y") return true;
  if (IsJobQueued()) {
    Broker->MsgBox("E", "200130", {AnsiString()});
    return false;
  }
  const bool connected =
      Broker->GetSysValue("SYS174") == "Y" || (!Broker->QuendaIP.empty() && !Broker->QuendaSite.empty());
  // The order matters: CanSendToFlow also sets FlowAutoSend for this kind, and the last check runs
  // only when the first two have passed.
  return connected && CanSendToFlow(Kind) && Dm()->CheckAllBaseLimited();
}
#endif

// Collects in Parts what SendFlowJob needs, in this order: the field values from the sign-off
// list, the key condition, the transaction object's check and the user's choice. False means that
// nothing is to be sent; a failed check can also leave by Abort.
bool TfrmDouble::PrepareFlowJob(int Send, int Warn, TFlowJobParts& Parts) {
  TdmDouble* dm = Dm();
  if (!CanChangeConfirm(ConfirmKind)) return false;

  // The sign-off field list of the program and the document's own type.
  dm->SaveKeyValues();
  const AnsiString docType = VarToStr(dm->KeyValues[1]);
  Variant list;
  if (!Broker->CheckValue("ADMMQ", "02", VarArrayOf({Broker->ProgramID, docType}), list) ||
      !VarIsArray(list) || list.ElementCount() == 0) {
    if (Warn != 0) Broker->MsgBox("E", "200132", {AnsiString()});
    return false;
  }
  // The first row also carries what applies to the whole document: element 0 is the mark for
  // automatic sending and element 1 the form id. In each row, elements 3, 4 and 5 give a field's
  // name, its table and its descriptive text.
  const Variant first = list[list.LowBound(1)];
  Parts.FormID = Element(first, 1);
  const AnsiString headTable = Broker->GetServerValue("M11_TABLE");
  const AnsiString bodyTable = Broker->GetServerValue("D11_TABLE");
  std::vector<Variant> pairs;
  for (int r = list.LowBound(1); r <= list.HighBound(1); ++r) {
    const Variant row = list[r];
    const AnsiString name = Trim(Element(row, 3));
    // The first row without a field name ends the list, so fields listed after it are not sent.
    // Rows of other tables are merely skipped.
    if (!VarIsArray(row) || name.empty()) break;
    const AnsiString table = Trim(Element(row, 4));
    const bool head = SameText(table, headTable);
    if (!head && !SameText(table, bodyTable)) continue;
    // Body fields are read from the current line of cdsBody1, so one value per field is sent and
    // not one per line.
    TField* field = (head ? static_cast<TDataSet*>(dm->cdsMain) : dm->cdsBody1)->FindField(name);
    if (field == nullptr) continue;
    const TFieldType type = field->DataType();
    const AnsiString kind = type == ftSmallint || type == ftInteger || type == ftFloat ? "N" : "C";
    AnsiString value = field->AsString();
    // For a new document with automatic numbering, the number it was saved under takes the place
    // of the value in the field.
    if (head && EditState() == esInsert && dm->AutoKeyFlag && SameText(name, dm->AutoKeyField) &&
        !SavedDocumentNumber().empty())
      value = SavedDocumentNumber();
    // The two texts are delimited differently. Values end with ";" each, as in "F1,C,A1;F2,N,5;",
    // while descriptions have "||" between them, as in "M;F1,C,Type||D;F2,N,Quantity", where M
    // marks the head and D the body.
    Parts.FieldValues += name + "," + kind + "," + value + ";";
    Parts.FieldDescription += AnsiString(Parts.FieldDescription.empty() ? "" : DoubleBar) +
                              (head ? "M;" : "D;") + name + "," + kind + "," + Element(row, 5);
    pairs.push_back(VarArrayOf({name, value}));
  }
  ResultValue = pairs.empty() ? Variant() : VarArrayOf(pairs);

  // A request with Send 0 goes on only for a new document whose settings ask for automatic
  // sending; it ends here without a message.
  if (Send == 0 && !(Element(first, 0) == "Y" && EditState() == esInsert)) return false;
  if (!dm->BuildKeyWhere(Parts.KeyWhere)) return false;
  Parts.Action = FlowActionCode(ConfirmKind);

  Variant request;
  if (!PrepareConfirm(ConfirmKind, true, Parts.TxnParams, request)) return false;
  {
    // The transaction object checks the change before it is sent.
    const Variant& txnParams = Parts.TxnParams;
    OleObject txn = CreateOleObject("QuorvaneC.Class1");
    // Element 0 takes the error code, 1 its description and 2 either the returned sequence or the
    // error text. After a passed check, elements 0 and 1 stay unassigned.
    Variant result = VarArrayCreate({0, 2}, varVariant);
    bool ok = false;
    {
      // The inner block ends before ApplyConfirmResult, so the normal cursor is back when a
      // message appears. The object's answers are read before CloseCOM is called.
      TFlowHourGlass hourGlass;
      ok = txn.Invoke("DoCheck", {request, VarArrayOf({VarToStr(txnParams[txnParams.LowBound(1)]),
                                                       VarToStr(txnParams[txnParams.LowBound(1) + 1])})})
               .AsBoolean();
      if (ok) {
        result.PutElement({2}, txn.Get("ReturnSeq"));
      } else {
        result.PutElement({0}, txn.Get("ErrorCode"));
        result.PutElement({1}, txn.Get("ResultDesc"));
        result.PutElement({2}, txn.Get("ErrorDescript"));
      }
      txn.Invoke("CloseCOM", {});
    }
    // Shown as a confirm's answer (an "E" message aborts); a check that
    // could not run at all (no coded answer) sends nothing either: the
    // document would go for sign-off unchecked.
    ApplyConfirmResult(result, ok);
    if (!ok && !VarIsArray(result[1])) Abort();
  }

  if (CanSaveWithoutFlow()) {
    // Leaving the dialog without sending stops here, before any job exists or the status is
    // touched.
    if (!RunSendSignOffDialog(this, Parts.Choice)) return false;
  } else {
    // The automatic send of a new document: normal urgency, the sender.
    Parts.Choice = VarArrayOf({1, Broker->UserID});
  }
  Parts.KeyText = FlowKeyText();
  return true;
}

#if EDITION != 50
void TfrmDouble::SendFlowJob(const TFlowJobParts& Parts) {
  AnsiString voucherKey;
  GetVoucherKey(voucherKey);
  const AnsiString format = TUserDefIni().GetFormat(ReportProgram, voucherKey);
  const AnsiString tables = Broker->GetServerValue("M11_TABLE") + ";" + Broker->GetServerValue("M11_KEY") +
                            DoubleBar + Broker->GetServerValue("D11_TABLE") + ";" +
                            Broker->GetServerValue("D11_KEY");
  const int low = Parts.TxnParams.LowBound(1), c = Parts.Choice.LowBound(1);
  // The job is an array told apart by position alone. These twelve values come first, then picture
  // and sizes if one was made, then the tables and the field descriptions, so it has 14 or 16
  // elements. A new value in between would shift those behind it.
  std::vector<Variant> job = {Parts.FormID,    Parts.KeyWhere,       Parts.FieldValues,
                              Parts.Action,    ReportProgram,        FlowStatus(),
                              Parts.KeyText,   Parts.TxnParams[low], Parts.TxnParams[low + 1],
                              Parts.Choice[c], Parts.Choice[c + 1],  format};
  // Pictures are made unless the setting is "N" or the workflow tables are in use.
  if (CreateGifBeforeSend != "N" && Broker->GetSysValue("SYS174") != "Y") {
    Variant picture;
    AnsiString sizes;
    // A failed picture is tried once more. A second failure is logged and shown, and Abort then
    // ends the sending before SendNotice, so neither a job nor a changed status is left behind.
    try {
      MakeFlowPicture(format, picture, sizes);
    } catch (const Exception&) {
      try {
        MakeFlowPicture(format, picture, sizes);
      } catch (const Exception& e) {
        WriteAlertLog(Broker->ProgramID, FormatDateTime("yyyy-mm-dd hh:nn:ss", Now()) + " " + e.Message, "D");
        ShowMessage(ConvertInterfaceText(
            "送签生成图片失败，请检查相关设置，\r并把log文件发给研发相关人员进行分析！"));
        Abort();
      }
    }
    job.push_back(picture);
    job.push_back(sizes);
  }
  job.push_back(tables);
  job.push_back(Parts.FieldDescription);
  if (!Broker->SendNotice(1, VarArrayOf(job))) return;

  // The document is marked only once the job queue holds its job.
  const AnsiString check = "SELECT XQ001 FROM XQJOBQUE WHERE XQ001=" + Literal(Broker->CompanyID) +
                           " AND XQ002=" + Literal(Broker->ProgramID) +
                           " AND XQ003=" + Literal(Parts.KeyText);
  // Without a queued row the status stays as it was, so the document does not look sent when no
  // job stands for it.
  if (SqlRows(Broker, check, "REC", "").empty()) return;
  MarkSentToFlow();
}
#endif

void TfrmDouble::MarkSentToFlow() {
  TField* flow = GetFlowField();
  if (flow == nullptr || Dm() == nullptr) return;
  TdmDouble* dm = Dm();
  dm->cdsMain->Edit();
  // FlowStatusClassOf counts "S" as under sign-off, so once the actions are updated, editing,
  // deleting and confirming are closed for this document.
  SetFieldText(flow, "S", false);
  dm->cdsMain->Post();
  UpdateActions();
  dm->SaveChanges(dm->cdsMain);
}

void TfrmDouble::MakeFlowPicture(const AnsiString& VoucherFormat, Variant& Picture, AnsiString& Sizes) {
  // Both results are reset first, so the second attempt in SendFlowJob does not add to sizes
  // collected by the first.
  Picture = Variant();
  Sizes.clear();
  // The sign in the site name selects JPG instead of GIF. The same flag sets the extension
  // searched for and the format number given to the report program, and the two must agree or the
  // pages are not found.
  const bool jpg = AnsiPos(vcl::WideToAnsi(u"§"), Broker->QuendaSite) > 0;
  const AnsiString extension = jpg ? ".JPG" : ".GIF";
  // The company id becomes a folder name in the path below, so a value that could mean anything
  // else is refused before the path is built.
  if (!IsPlainFileName(Broker->CompanyID))
    throw EInOutError("The company id '" + Broker->CompanyID + "' cannot name a picture folder");
  const AnsiString folder = IncludeTrailingBackslash(ClientFolder) + "c_temp\\" + Broker->CompanyID + "\\";
  const bool hasFolder = DirectoryExists(folder) || ForceDirectories(folder);
  const AnsiString stem = FlowPictureStem(FlowKeyText());

  std::vector<Variant> keys;
  const int keyCount = std::min(KeyCount(Dm()->MainKeyFields), 10);
  for (int i = 1; i <= keyCount; ++i) keys.push_back(Variant(VarToStr(Dm()->KeyValues[i])));
  Variant params =
      VarArrayOf({VarArrayOf(keys), jpg ? 1 : 2, hasFolder ? folder + stem : stem, 96, VoucherFormat});
  Variant login = VarArrayOf({Broker->UserID, Broker->CompanyID, ReportProgram});
  Variant options = VarArrayOf({11, 0, params});
  Variant result;
  // Pages of an earlier run must go first. If that run left three pages and this one writes two,
  // the old third page would otherwise be joined to the new picture.
  for (const AnsiString& file : FlowPictureFiles(folder, stem, extension)) DeleteFile(file);
  if (Broker->WorkManager.IsEmpty() || Broker->WorkManager.IsNull())
    throw EOleError("No host manager runs the report program");
  const Variant code =
      Broker->WorkManager.Invoke("ExecWork", {VarRef(login), Variant(), VarRef(options), 0, VarRef(result)});
  // The object handed back is told to quit before the code is examined, so it is closed on the
  // failure path too.
  if (!result.IsEmpty() && !result.IsNull() && result.Type() == varDispatch)
    OleObject(result).Invoke("Quit", {});
  if (VarIsNumeric(code) && code.AsInteger() < 0)
    throw EOleError("The report program " + ReportProgram + " did not start (" + VarToStr(code) + ")");

  const std::vector<AnsiString> files = FlowPictureFiles(folder, stem, extension);
  // A run that reports no error but leaves no file also counts as a failure, which brings
  // SendFlowJob to its second attempt.
  if (files.empty())
    throw EInOutError("The report program " + ReportProgram + " wrote no picture " + folder + stem + "_*" +
                      extension);
  // All pages are joined into one byte sequence, and Sizes records where to cut it: pages of 1200
  // and 800 bytes give a picture of 2000 bytes and the sizes "1200;800".
  std::string bytes;
  for (const AnsiString& file : files) {
    const size_t before = bytes.size();
    AppendBytes(bytes, file);
    Sizes += (Sizes.empty() ? "" : ";") + IntToStr(static_cast<int>(bytes.size() - before));
  }
  for (const AnsiString& file : files) DeleteFile(file);
  Variant array = VarArrayCreate({0, static_cast<int>(bytes.size()) - 1}, varByte);
  for (size_t i = 0; i < bytes.size(); ++i)
    array.PutElement({static_cast<int>(i)}, Variant(static_cast<unsigned char>(bytes[i])));
  Picture = array;
}

// --- Sign-off information

bool TfrmDouble::ParseApproveInfo(const AnsiString& Text, Variant& Rows) {
  // The return value and Rows say different things: false means the answer reported an error,
  // which has been shown, while true with unassigned Rows means success without any approval
  // record. Callers therefore test both.
  const TApproveInfo info = SplitApproveInfo(Text, EDITION);
  if (info.ErrNum != "0") {
#if EDITION == 50
    ShowMessage(ApproveErrorText50(info.ErrNum, info.ErrDis));
#else
    const AnsiString text =
        GetLangMessage("TfrmDouble", "sQuendaErrorInfo", "取签核信息失败 !\n\r错误代号: %s\n\r错误消息: %s");
    MessageDlg(Format(text, {info.ErrNum, info.ErrDis}), mtError, TMsgDlgButtons{mbOK});
#endif
    Rows = Variant();
    return false;
  }
  std::vector<Variant> rows;
  for (const auto& row : info.Rows) {
    std::vector<Variant> values;
    for (const AnsiString& v : row) values.push_back(Variant(v));
    rows.push_back(VarArrayOf(values));
  }
  Rows = rows.empty() ? Variant() : VarArrayOf(rows);
  return true;
}

void TfrmDouble::miViewQuendaClick(TObject*) {
  if (Dm() == nullptr) return;
#if EDITION != 50
  // Edition 5.0 asks whatever the status, and has no opinion page.
  const AnsiString status = FlowStatus();
  // These statuses mean not sent or still on the way, so there is nothing to ask for yet.
  if (status == "0" || status == "S" || status == "N") {
    MessageDlg(GetLangMessage("TfrmDouble", "sNoQuendaInfo", "表单未送签或在传送中，无签核信息 !"), mtError,
               TMsgDlgButtons{mbOK});
    return;
  }
  if (Broker->GetSysValue("SYS174") == "Y") {
    ShowApproveOpinion();
    return;
  }
#endif
  Dm()->SaveKeyValues();
  Variant setting;
  if (!Broker->CheckValue("ADMMQ", "02", VarArrayOf({Broker->ProgramID, VarToStr(Dm()->KeyValues[1])}),
                          setting) ||
      !VarIsArray(setting) || setting.ElementCount() == 0)
    return;
  AnsiString where;
  if (!Dm()->BuildKeyWhere(where)) return;
  Variant answer;
  Broker->CallCounter("GetXqApprove",
                      VarArrayOf({Broker->UserID, Element(setting[setting.LowBound(1)], 1), where, "936"}),
                      answer);
  const AnsiString text = VarToStr(answer);
  // An empty answer ends the command without a message; ParseApproveInfo would report it as an
  // error with an empty number.
  if (text.empty()) return;
  Variant rows;
  if (ParseApproveInfo(text, rows) && VarIsArray(rows)) RunSignOffStatusDialog(rows);
}

void TfrmDouble::ShowApproveOpinion() {
  if (Dm() == nullptr) return;
  Dm()->SaveKeyValues();
  const int keyCount = std::min(KeyCount(Dm()->MainKeyFields), 10);
  // The table has five key columns, ME002 to ME006. From the sixth on, keys are appended to the
  // fifth: with seven keys the last column is compared with "k5||k6||k7". With two keys the other
  // three columns are compared with empty texts.
  AnsiString keys[5];
  for (int i = 1; i <= keyCount; ++i) {
    const AnsiString value = VarToStr(Dm()->KeyValues[i]);
    if (i <= 5)
      keys[i - 1] = value;
    else
      keys[4] += DoubleBar + value;
  }
  AnsiString sheetSql = "SELECT ME007 FROM $$XQSME WHERE ME001=" + Literal(Broker->ProgramID);
  for (int i = 0; i < 5; ++i) sheetSql += " AND ME00" + IntToStr(i + 2) + "=" + Literal(keys[i]);
  const auto sheets = SqlRows(Broker, sheetSql, "ME007", Broker->DataBase);
  AnsiString formId, sheetNo;
  // ME007 holds an XML text from which the form id and sheet number are taken. Without a row both
  // stay empty and the request is still made.
  if (!sheets.empty()) {
    const AnsiString xml = RowText(sheets[0], 0);
    ReadXmlValue(xml, "//Response/ResponseContent/ContentText/Form/TargetFormID", "", "", formId);
    ReadXmlValue(xml, "//Response/ResponseContent/ContentText/Form/TargetSheetNo", "", "", sheetNo);
  }
  const auto sites =
      SqlRows(Broker, "SELECT MB008,MB009,MB010,MB011 FROM $$MZTMB WHERE MB001=" + Literal(Broker->CompanyID),
              "MB008,MB009,MB010,MB011", Broker->DataBase);
  // Without a row for the company the site is an empty list, and RowText then gives empty texts.
  // Columns 0 and 1 go to the web service call, 2 is the site name and 3 the receiver's address in
  // the request.
  const std::vector<Variant> site = sites.empty() ? std::vector<Variant>() : sites[0];
  const AnsiString request = ApproveOpinionRequest(TZaradaIniC().SignOffSenderIP, RowText(site, 3),
                                                   RowText(site, 2), Broker->UserID, formId, sheetNo);
  Variant answer;
  Broker->CallCounter("CallWebService", VarArrayOf({RowText(site, 0), RowText(site, 1), request, "N"}),
                      answer);
  const AnsiString url = ApproveOpinionUrl(VarToStr(answer));
  // Only a web address is handed to the desktop's opener (the browser).
  if (!url.empty()) ShellExecute(Handle(), "open", url, "", "", SW_SHOWNORMAL);
}

// --- Approved documents

void TfrmDouble::mConfirmErpClick(TObject*) {
  TField* confirm = GetConfirmField();
  if (confirm == nullptr) return;
  // The present mark decides the direction: a confirmed document ("Y") is unconfirmed with kind 2,
  // any other is confirmed with kind 3. The matching right is tested for that direction.
  const bool unconfirm = confirm->AsString() == "Y";
  // The user's right and the host's permission bit of the change.
  const bool allowed = unconfirm ? CanUnconfirm && (Permissions & pmUnconfirm) != 0
                                 : CanConfirm && (Permissions & pmConfirm) != 0;
  if (!allowed) return;
  ChangeConfirm(unconfirm ? 2 : 3, false);
}

void TfrmDouble::mUpdateConfirmClick(TObject*) {
  TField* flow = GetFlowField();
  // Reopening an approved document for changes is a sign-off right.
  if (flow == nullptr || !CanSignOff) return;
  TDataSet* head = Dm()->cdsMain;
  head->Edit();
  // Status "0" belongs to the open ones, so UpdateFlowActions no longer locks the editing
  // commands. The change is posted before SaveChanges, as in MarkSentToFlow.
  SetFieldText(flow, "0", false);
  head->Post();
  UpdateActions();
  Dm()->SaveChanges(head);
}

}  // namespace dizo
