// The single-table window's XML import (open mode 11): the host hands an
// import document instead of a query condition; each of its documents is
// entered as a new head with its body lines and saved, and the window
// closes when the import is over.
#include <algorithm>

#include "datamodules/dmRadical.h"
#include "datamodules/dmSingle.h"
#include "forms/frmSingle.h"
#include "kernel/MT_Doc.h"
#include "kernel/knlLog.h"
#include "kernel/knlProps.h"
#include "platform/automation/XMLDOM.h"
#include "platform/rtl/SysUtils.h"

namespace dizo {

using namespace vcl;

namespace {

// The names of a "|"-separated field list, trimmed, blanks dropped.
std::vector<AnsiString> BarSeparatedNames(const Variant& List) {
  std::vector<AnsiString> names;
  if (VarIsNull(List) || List.IsEmpty()) return names;
  const AnsiString text = VarToStr(List);
  size_t start = 0;
  while (start <= text.size()) {
    size_t bar = text.find('|', start);
    if (bar == AnsiString::npos) bar = text.size();
    const AnsiString name = Trim(text.substr(start, bar - start));
    if (!name.empty()) names.push_back(name);
    start = bar + 1;
  }
  return names;
}

// A system column is the server's to write, never an import's.
void RefuseSystemColumns(const std::vector<AnsiString>& Names, const char* List) {
  for (const AnsiString& name : Names)
    if (IsSystemFieldName(name))
      throw Exception(Format("Import: the system column '%s' in \"%s\" cannot be imported", {name, List}));
}

std::vector<IXMLDOMNodePtr> ChildElementsOf(const IXMLDOMNodePtr& Node) {
  std::vector<IXMLDOMNodePtr> out;
  if (Node == nullptr) return out;
  for (IXMLDOMNodePtr child = Node->firstChild(); child != nullptr; child = child->nextSibling())
    if (child->nodeType() == NODE_ELEMENT) out.push_back(child);
  return out;
}

// Row's attribute of every name, in order; a missing one raises, naming it
// and where it is missing (Where: "document 2 head/row").
std::vector<AnsiString> RowValues(const IXMLDOMNodePtr& Row, const std::vector<AnsiString>& Names,
                                  const AnsiString& Where) {
  std::vector<AnsiString> values;
  for (const AnsiString& name : Names) {
    const Variant value = Row->getAttribute(name);
    if (VarIsNull(value)) throw Exception(Format("Import: %s lacks the attribute '%s'", {Where, name}));
    values.push_back(VarToStr(value));
  }
  return values;
}

// Writes the values into the fields of those names (the field's own text
// conversion applies, read-only lifted); a field the dataset lacks raises
// its field-not-found error.
void WriteValues(TDataSet* DataSet, const std::vector<AnsiString>& Names,
                 const std::vector<AnsiString>& Values) {
  for (size_t i = 0; i < Names.size(); ++i) SetFieldText(DataSet->FieldByName(Names[i]), Values[i], true);
}

}  // namespace

TImportData ReadImportData(const AnsiString& Text) {
  IXMLDOMDocumentPtr doc = LoadXmlText(Text);
  IXMLDOMNodePtr root = doc->selectSingleNode("//dataimport");
  if (root == nullptr) throw Exception("Import: the text has no element 'dataimport'");
  TImportData data;
  data.HeadFields = BarSeparatedNames(root->getAttribute("headfields"));
  data.BodyFields = BarSeparatedNames(root->getAttribute("bodyfields"));
  RefuseSystemColumns(data.HeadFields, "headfields");
  RefuseSystemColumns(data.BodyFields, "bodyfields");
  int number = 0;
  for (const IXMLDOMNodePtr& element : ChildElementsOf(root)) {
    ++number;
    TImportDocument document;
    document.Element = element->nodeName();
    const AnsiString where = Format("document %d (%s)", {number, document.Element});
    IXMLDOMNodePtr row = element->selectSingleNode("head/row");
    if (row == nullptr) throw Exception("Import: " + where + " lacks 'head/row'");
    document.Head = RowValues(row, data.HeadFields, where + " head/row");
    int line = 0;
    for (const IXMLDOMNodePtr& bodyRow : ChildElementsOf(element->selectSingleNode("body"))) {
      ++line;
      document.Lines.push_back(RowValues(bodyRow, data.BodyFields, Format("%s body line %d", {where, line})));
    }
    data.Documents.push_back(std::move(document));
  }
  return data;
}

void TfrmSingle::ImportData(const AnsiString& Text) {
  if (Trim(Text).empty()) return;
  IsKeepOnAdd = false;
  // From here on the window closes at the end of its show, whatever happens.
  CloseAfterShow = true;
  int saved = 0, failed = 0;
  auto report = [&](const AnsiString& Outcome) {
    ResultValue = VarArrayOf({Integer(saved), Integer(failed)});
    WriteAlertLog(ImportLogName,
                  Format("%s: %d saved, %d failed%s",
                         {Broker != nullptr ? Broker->ProgramID : AnsiString(), saved, failed, Outcome}));
  };
  try {
    const TImportData data = ReadImportData(Text);
    auto* dm = As<TdmSingle>(DataModule);
    if (dm == nullptr) throw Exception("Import: the window has no data module");
    if (!CheckCommandRight(TDocCommand::Add)) {
      report("; no right to add documents");
      return;
    }
    TDataSet* body = nullptr;
    const bool anyLines = std::any_of(data.Documents.begin(), data.Documents.end(),
                                      [](const TImportDocument& d) { return !d.Lines.empty(); });
    if (anyLines) {
      body = As<TDataSet>(dm->FindComponent("cdsBody1"));
      if (body == nullptr) throw Exception("Import: body lines need the dataset 'cdsBody1'");
    }
    for (const TImportDocument& document : data.Documents) {
      if (!AddRecord(true))
        throw Exception("Import: a new document of " + document.Element + " cannot be started");
      try {
        WriteValues(dm->cdsMain, data.HeadFields, document.Head);
        for (const std::vector<AnsiString>& line : document.Lines) {
          body->Append();
          WriteValues(body, data.BodyFields, line);
          body->Post();
        }
      } catch (...) {
        // Nothing half-written is kept.
        if (body != nullptr && (body->State() == dsInsert || body->State() == dsEdit)) body->Cancel();
        CancelEdit(false);
        throw;
      }
      bool ok = false;
      try {
        ok = SaveRecord();
      } catch (const EAbort&) {
        // The save told its reason itself.
      } catch (const Exception& e) {
        WriteAlertLog(ImportLogName, "SaveRecord: " + e.Message);
        Broker->MsgBox("E", "000008", {});
      }
      if (ok) {
        ++saved;
      } else {
        // The refused document leaves the change log before the next one.
        ++failed;
        if (body != nullptr && (body->State() == dsInsert || body->State() == dsEdit)) body->Cancel();
        CancelEdit(false);
      }
    }
  } catch (const Exception& e) {
    report("; stopped: " + e.Message);
    throw;
  }
  report("");
}

}  // namespace dizo
