/*
 * Implements the automation objects that callers reach through published names: one checks and
 * looks up values, one passes counter calls on, and one shows choice windows. Their server calls
 * go through the shell's TServerLink, whose Services raises when there is no connection. The
 * window methods share a pattern: set the interface language, gather what is to be offered, let
 * the user choose, and return the choice. A cancelled window gives an empty result, -1 or the
 * unchanged text.
 */
#include "standins/razorodesk/ServiceObjects.h"

#include "platform/automation/XMLDOM.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/SysUtils.h"
#include "standins/razorodesk/Arguments.h"
#include "standins/razorodesk/LookupForms.h"

namespace razorodesk {

using namespace vcl;

namespace {

// Missing values and values that cannot be read as a boolean count as false, so optional arguments
// need no check at the call.
bool AsFlag(const Variant& v) {
  try {
    return !v.IsEmpty() && !v.IsNull() && v.AsBoolean();
  } catch (const Exception&) {
    return false;
  }
}

// Where the user's phrases are kept on the server (the counter's user settings).
constexpr const char* kPhraseProgram = "RAZORODESK";
// The user's phrases: one text of lines under the settings' section and key.
constexpr const char* kPhraseSection = "PHRASES";
// Reading asks for the whole section and StoredPhrases picks its "List" node; writing addresses
// that node by this path. The section, this path and the node's name must therefore change
// together.
constexpr const char* kPhraseKeyPath = "PHRASES/List";

// The answer is expected to be XML. A blank text, one that does not parse or one without a "List"
// directly under its root gives no phrases instead of an error.
AnsiString StoredPhrases(const Variant& answer) {
  const AnsiString text = VarToStr(answer);
  if (Trim(text).empty()) return AnsiString();
  IXMLDOMDocumentPtr doc = CoDOMDocument::Create();
  if (!doc->loadXML(text) || !doc->documentElement()) return AnsiString();
  IXMLDOMNodePtr list = doc->documentElement()->selectSingleNode("List");
  return list ? list->text() : AnsiString();
}

}  // namespace

// ---------------------------------------------------------------------------

TValidator::TValidator(IHostShell& shell) : shell_(shell) {
  // The two properties are published by hand as pairs of a get and a put entry under one name;
  // self is this same object, hence the casts.
  Publish({AutoMethod("CheckValue", &TValidator::CheckValue),
           AutoMethod("QueryData", &TValidator::QueryData),
           AutoMethod("QueryMaxSeq", &TValidator::QueryMaxSeq),
           {{"ProductID", DISPATCH_PROPERTYGET,
             [](TAutoObject& self, std::vector<Variant>&) {
               return Variant(static_cast<TValidator&>(self).ProductID);
             }},
            {"ProductID", DISPATCH_PROPERTYPUT,
             [](TAutoObject& self, std::vector<Variant>& args) {
               // A property put carries the new value as its last argument.
               static_cast<TValidator&>(self).ProductID = args.back().AsInteger();
               return Variant();
             }},
            {"BaseLimited", DISPATCH_PROPERTYGET,
             [](TAutoObject& self, std::vector<Variant>&) {
               return Variant(static_cast<TValidator&>(self).BaseLimited);
             }},
            {"BaseLimited", DISPATCH_PROPERTYPUT, [](TAutoObject& self, std::vector<Variant>& args) {
               static_cast<TValidator&>(self).BaseLimited = VarToStr(args.back());
               return Variant();
             }}}});
}

bool TValidator::CheckValue(const AnsiString& name, const AnsiString& code, const Variant& database,
                            const Variant& params, Variant& result) {
  // The server fills this local through the reference, so result stays untouched if the call
  // raises. Otherwise it is overwritten, even when nothing was found.
  Variant answer;
  bool found =
      shell_.Server().Services().Invoke("CheckValue", {name, code, params, VarRef(answer)}).AsBoolean();
  result = std::move(answer);
  return found;
}

bool TValidator::QueryData(const AnsiString& name, const AnsiString& code, const Variant& database,
                           const Variant& params, Variant& result) {
  // Handled as in CheckValue: result changes only once the call has returned.
  Variant answer;
  bool found =
      shell_.Server().Services().Invoke("QueryData", {name, code, params, VarRef(answer)}).AsBoolean();
  result = std::move(answer);
  return found;
}

bool TValidator::QueryMaxSeq(Variant& table, Variant& keyFields, Variant& keyValues, Variant& dateText,
                             Variant& program, Variant& database, Variant& number) {
  Variant answer;
  bool found = shell_.Server()
                   .Services()
                   .Invoke("QueryMaxSeq", {VarToStr(table), VarToStr(keyFields), keyValues,
                                           VarToStr(dateText), VarRef(answer)})
                   .AsBoolean();
  // Set only on success and always as text; otherwise the caller's number keeps its value.
  if (found) number = Variant(VarToStr(answer));
  return found;
}

// ---------------------------------------------------------------------------

TCounter::TCounter(IHostShell& shell) : shell_(shell) {
  Publish({AutoMethod("GETCOUNTER", &TCounter::GetCounter), AutoMethod("GetSysInfo", &TCounter::GetSysInfo)});
}

Variant TCounter::GetCounter(const Variant& name, const Variant& params, const Variant& login) {
  return shell_.Server().Services().Invoke("GetCounter", {VarToStr(name), params});
}

Variant TCounter::GetSysInfo(Variant& company) { return shell_.Server().Services().Invoke("GetSysInfo"); }

// ---------------------------------------------------------------------------

void TLookupWindow::UseInterfaceLanguage() { SetHostWindowsEnglish(shell_.Settings().UICodePage == "437"); }

TLookupWindow::TLookupWindow(IHostShell& shell) : shell_(shell) {
  Publish({AutoMethod("F2GetData", &TLookupWindow::F2GetData),
           AutoMethod("ShowInputDay", &TLookupWindow::ShowInputDay),
           AutoMethod("GetPhrase2", &TLookupWindow::GetPhrase2),
           AutoMethod("ShowCharaters", &TLookupWindow::ShowCharaters),
           AutoMethod("GetCalcValue", &TLookupWindow::GetCalcValue)});
}

// Reads from args the name (0), code (1), parameters (2), multiple choice (3), search text (4) and
// the single-match flag (9). Returns an array of the chosen rows as the server sent them, even for
// one row, or Empty when there is nothing to choose or nothing was chosen.
Variant TLookupWindow::F2GetData(Variant& args) {
  // Done at the start of each window method, so that the window's texts follow the current
  // setting; code page "437" selects English.
  UseInterfaceLanguage();
  const AnsiString name = VarToStr(Element(args, 0)), code = VarToStr(Element(args, 1));
  if (name.empty()) throw EOleError("F2GetData: the lookup has no name");
  const Variant params = Element(args, 2);
  const bool multiple = AsFlag(Element(args, 3));
  const AnsiString search = VarToStr(Element(args, 4));
  const bool takeSingle = AsFlag(Element(args, 9));
  Variant rows = shell_.Server().Services().Invoke("F2GetData", {name, code, params});
  if (!rows.IsArray() || rows.HighBound(1) < rows.LowBound(1)) return Variant();
  // rowValues and texts run in parallel: the window shows the texts, and the index it returns
  // picks the original row. Each row must therefore be added to both.
  std::vector<Variant> rowValues;
  TLookupRows texts;
  for (int i = rows.LowBound(1); i <= rows.HighBound(1); ++i) {
    Variant row = rows.GetElement({i});
    rowValues.push_back(row);
    std::vector<AnsiString> cells;
    if (row.IsArray())
      for (int c = row.LowBound(1); c <= row.HighBound(1); ++c)
        cells.push_back(VarToStr(row.GetElement({c})));
    else
      cells.push_back(VarToStr(row));
    texts.push_back(std::move(cells));
  }
  // A search text that is exactly one row's key is taken without asking.
  if (takeSingle && !search.empty()) {
    // All rows are counted, because only a unique match may skip the window. With the keys "A1"
    // and "a1", the search "a1" hits twice, as case is ignored, and the user is asked.
    int hit = -1, hits = 0;
    for (size_t i = 0; i < texts.size(); ++i)
      if (!texts[i].empty() && SameText(texts[i][0], search)) hit = int(i), ++hits;
    if (hits == 1) return VarArrayOf({rowValues[hit]});
  }
  std::vector<int> chosen =
      ChooseLookupRows(HostWindowText("开窗查询") + " - " + name + " " + code, texts, multiple, search);
  if (chosen.empty()) return Variant();
  std::vector<Variant> out;
  for (int i : chosen) out.push_back(rowValues[i]);
  return VarArrayOf(out);
}

AnsiString TLookupWindow::ShowInputDay(const Variant& args) {
  UseInterfaceLanguage();
  const bool roc = AsFlag(Element(args, 0));
  AnsiString date = Trim(VarToStr(Element(args, 1)));
  // PickDay changes date in place; when it answers false, the result is empty and not the date
  // passed in.
  if (!PickDay(date, roc)) return AnsiString();
  return date;
}

// Returns 0 with the picked phrase in text, or -1 with text left as it was.
Integer TLookupWindow::GetPhrase2(const AnsiString& user, const AnsiString& company, const Variant& handle,
                                  Variant& text) {
  UseInterfaceLanguage();
  TServerLink& server = shell_.Server();
  // An empty user means the one logged in. Reading and saving both use this owner.
  const AnsiString owner = user.empty() ? server.User() : user;
  Variant stored = server.Services().Invoke(
      "GetCounter", {"GetUserDefine", VarArrayOf({server.Company(), owner, kPhraseProgram, kPhraseSection})});
  TStringList list;
  list.SetText(StoredPhrases(stored));
  std::vector<AnsiString> phrases;
  // Blank lines are dropped; the others keep their leading and trailing blanks.
  for (int i = 0; i < list.Count(); ++i)
    if (!Trim(list.Get(i)).empty()) phrases.push_back(list.Get(i));
  AnsiString chosen = VarToStr(text);
  bool changed = false;
  bool ok = PickPhrase(phrases, chosen, changed);
  // Saved before ok is looked at, so edits to the list are kept even when no phrase is picked.
  if (changed) {
    AnsiString joined;
    // The whole list is rewritten, one line per phrase: "A" and "B" are stored as "A", CR LF, "B",
    // CR LF.
    for (const auto& p : phrases) joined += p + "\r\n";
    server.Services().Invoke(
        "GetCounter",
        {"SetUserDefine", VarArrayOf({server.Company(), owner, kPhraseProgram, kPhraseKeyPath, joined})});
  }
  if (!ok) return -1;
  text = Variant(chosen);
  return 0;
}

Variant TLookupWindow::ShowCharaters(Variant& user, Variant& company, Variant& mode, const Variant& flag,
                                     Variant& handle) {
  UseInterfaceLanguage();
  AnsiString chosen;
  // Empty, not an empty text, tells the caller that no character was picked.
  if (!PickCharacter(chosen)) return Variant();
  return Variant(chosen);
}

AnsiString TLookupWindow::GetCalcValue(Variant& text, const Variant& handle) {
  UseInterfaceLanguage();
  AnsiString value = VarToStr(text);
  // Calculate works on a copy, so without a result the caller's text is unchanged and is returned
  // as it stands. With one, the value goes back both in text and as the return value.
  if (!Calculate(value)) return VarToStr(text);
  text = Variant(value);
  return value;
}

}  // namespace razorodesk
