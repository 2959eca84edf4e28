/*
 * Loads a program window's customisation document and carries its settings over to the window's
 * components and to the fields of its grids. LoadXml parses or copies the tree, and FindElements
 * keeps pointers to the root and its Components child, from which the Apply methods walk.
 * ApplyToForm and ApplyToGridFields pass settings to ApplyProperty, which tries the published
 * property first and the special names after it; the default methods write texts into dataset
 * fields instead. Visibility, place and read-only state are looked at when the defaults run, so
 * call those after the settings and rights are applied.
 */
#include "kernel/MT_Doc.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kernel/knlProps.h"
#include "localisation/CodeConverter.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Fields.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/wwDBGrid.h"

namespace dizo {

using namespace vcl;

AnsiString ConvertForInterface(TCodeConverter* Converter, const AnsiString& Text) {
  if (Converter == nullptr) return Text;
  return VarToStr(Converter->ConvertUIValue(Variant(Text)));
}

// ---------------------------------------------------------------------------
// XML routines

namespace {

[[noreturn]] void RaiseParseError(const IXMLDOMDocumentPtr& doc) {
  auto err = doc->parseError();
  throw EOleException(Format("Malformed XML document: %s (line %d, position %d)",
                             {err->reason(), err->line(), err->linepos()}),
                      err->errorCode(), "DOMDocument");
}

AnsiString AttributeText(const IXMLDOMNodePtr& node, const AnsiString& name) {
  if (node == nullptr || node->nodeType() != NODE_ELEMENT) return {};
  Variant v = node->getAttribute(name);
  return VarIsNull(v) ? AnsiString() : VarToStr(v);
}

bool IsElement(const IXMLDOMNodePtr& node) { return node != nullptr && node->nodeType() == NODE_ELEMENT; }

// The child elements of node, in document order.
std::vector<IXMLDOMNodePtr> ChildElements(const IXMLDOMNodePtr& node) {
  std::vector<IXMLDOMNodePtr> out;
  if (node == nullptr) return out;
  for (IXMLDOMNodePtr child = node->firstChild(); child != nullptr; child = child->nextSibling())
    if (IsElement(child)) out.push_back(child);
  return out;
}

const char* const kEmptyDocument =
    "<?xml version=\"1.0\" encoding=\"GB2312\"?>"
    "<!-- VavudoERP用户设置 -->"
    "<MT_User CompanyID=\"\" ProgID=\"\"><Components/></MT_User>";

}  // namespace

IXMLDOMDocumentPtr NewXmlDocument() {
  IXMLDOMDocumentPtr doc = CoDOMDocument::Create();
  doc->async = false;
  return doc;
}

IXMLDOMDocumentPtr LoadXmlText(const AnsiString& Text) {
  IXMLDOMDocumentPtr doc = NewXmlDocument();
  if (!doc->loadXML(Text)) RaiseParseError(doc);
  return doc;
}

void ReadXmlValue(const AnsiString& Xml, const AnsiString& Path, const AnsiString& AttributeName,
                  const AnsiString& Default, AnsiString& Result) {
  IXMLDOMDocumentPtr doc = LoadXmlText(Xml);
  // Set only after the parse, so a text that does not parse leaves Result as the caller had it.
  // From here on Default stands until a match replaces it; a node or attribute that exists but is
  // empty replaces it with an empty text.
  Result = Default;
  IXMLDOMNodePtr root = doc->documentElement();
  if (root == nullptr) return;
  AnsiString attr = Trim(AttributeName);
  if (attr.empty()) {
    IXMLDOMNodePtr node = root->selectSingleNode(Path);
    if (node != nullptr) Result = node->text();
    return;
  }
  // The attribute is read from the nodes rather than through an XPath built
  // from the name, so that a name cannot change the query: the first of the
  // nodes Path selects that has it.
  IXMLDOMNodeListPtr nodes = root->selectNodes(Path);
  for (int i = 0; i < nodes->length(); ++i) {
    IXMLDOMNodePtr node = nodes->item(i);
    if (!IsElement(node)) continue;
    Variant v = node->getAttribute(attr);
    if (VarIsNull(v)) continue;
    Result = VarToStr(v);
    return;
  }
}

// ---------------------------------------------------------------------------
// Settings

bool SettingIsFalse(const AnsiString& Value) {
  AnsiString upper = UpperCase(Value);
  // The text is looked for inside the list, not the other way round: n and False are found and
  // mean false, while No, 00 and an empty text count as true. The double bars keep the words
  // apart, so that a text made of letters cannot span two of them.
  return !upper.empty() && Pos(upper, "N||FALSE||0") > 0;
}

bool IsGridComboBox(const TComponent* Component) {
  if (Component == nullptr) return false;
  for (TClass c = Component->ClassType(); c != nullptr; c = c->ClassParent())
    if (c->ClassName() == "TwwDBComboBox") return true;
  return false;
}

namespace {

// Settings of fields that the field keeps as plain members.
bool ApplyFieldSetting(TField* field, const AnsiString& name, const AnsiString& value) {
  if (SameText(name, "DisplayLabel")) {
    field->SetDisplayLabel(value);
  } else if (SameText(name, "DisplayWidth")) {
    field->SetDisplayWidth(StrToInt(Trim(value)));
  } else if (SameText(name, "Visible")) {
    field->Visible = !SettingIsFalse(value);
  } else if (SameText(name, "EditMask")) {
    field->EditMask = value;
  } else if (SameText(name, "Required")) {
    field->Required = !SettingIsFalse(value);
  } else {
    return false;
  }
  return true;
}

void ApplyPublished(TComponent* component, const AnsiString& name, const AnsiString& value) {
  // A name without a published property is passed over unless the component is a field, which
  // keeps some settings as plain members; ApplyProperty still gets to try the special names.
  PPropInfo prop = GetPropInfo(component, name);
  if (prop == nullptr) {
    if (auto* field = As<TField>(component)) ApplyFieldSetting(field, name, value);
    return;
  }
  if (!prop->IsWritable()) return;
  switch (prop->PropType->Kind) {
    case tkInteger:
    case tkInt64:
      // StrToInt raises for other text, and no caller here catches it, so the settings that follow
      // in the document are not applied.
      SetInt64Prop(component, prop, StrToInt(Trim(value)));
      break;
    case tkChar:
    case tkWChar:
    case tkString:
    case tkLString:
    case tkWString:
      // A character property takes the first byte, or 0 for an empty text; the unsigned cast keeps
      // a byte of 0x80 or more from turning into a negative ordinal.
      if (prop->PropType->Kind == tkChar || prop->PropType->Kind == tkWChar)
        SetOrdProp(component, prop, value.empty() ? 0 : static_cast<unsigned char>(value[0]));
      else
        SetStrProp(component, prop, value);
      break;
    case tkEnumeration:
      // Booleans are enumerations in the type information, so they are picked out first:
      // SetEnumProp expects an identifier, and texts such as N or 0 are none.
      if (prop->PropType == TypeInfo<bool>())
        SetOrdProp(component, prop, SettingIsFalse(value) ? 0 : 1);
      else
        SetEnumProp(component, prop, Trim(value));
      break;
    default:
      break;
  }
}

// The window that owns the component (or the component itself when it is one).
TComponent* WindowOf(TComponent* component) {
  TComponent* c = component;
  while (c != nullptr && !Is<TCustomForm>(c)) c = c->Owner();
  return c != nullptr ? c : component->Owner();
}

void MoveToParent(TControl* control, const AnsiString& value, TCodeConverter* converter) {
  TComponent* window = WindowOf(control);
  if (window == nullptr) return;
  TWinControl* target = nullptr;
  // Value arrives converted for the interface, so the Chinese words are converted the same way
  // before the comparison; the English ones are compared as they stand.
  if (value == ConvertForInterface(converter, "单头") || value == "Header") {
    target = As<TWinControl>(window->FindComponent("pnlHead"));
  } else if (value == ConvertForInterface(converter, "单尾") || value == "Tail") {
    target = As<TWinControl>(window->FindComponent("pnlFoot"));
  } else if (auto* pages = As<TPageControl>(window->FindComponent("pgHead"))) {
    // A page matches by name without regard to case or by its exact caption; the loop does not
    // stop at a match, so the last matching page wins.
    for (int i = 0; i < pages->PageCount(); ++i) {
      TTabSheet* page = pages->Pages(i);
      if (SameText(page->Name(), value) || page->Caption() == value) target = page;
    }
  }
  if (target != nullptr && target != control) control->SetParent(target);
}

// Line breaks (CR LF, CR or LF) become tab characters.
AnsiString LinesToTabs(const AnsiString& value) {
  AnsiString out;
  for (size_t i = 0; i < value.size(); ++i) {
    char ch = value[i];
    if (ch == '\r') {
      out += '\t';
      if (i + 1 < value.size() && value[i + 1] == '\n') ++i;
    } else if (ch == '\n') {
      out += '\t';
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace

void ApplyProperty(TComponent* Component, const AnsiString& Name, const AnsiString& Value,
                   TCodeConverter* Converter) {
  if (Component == nullptr) return;
  ApplyPublished(Component, Name, Value);

  if (SameText(Name, "Parent")) {
    if (auto* control = As<TControl>(Component)) MoveToParent(control, Value, Converter);
  } else if (SameText(Name, "DCVisible")) {
    bool visible = !SettingIsFalse(Value);
    // A tab sheet is also a control, so it is tested first; it is hidden through its tab.
    if (auto* sheet = As<TTabSheet>(Component))
      sheet->SetTabVisible(visible);
    else if (auto* control = As<TControl>(Component))
      control->SetVisible(visible);
    else if (auto* field = As<TField>(Component))
      field->Visible = visible;
  } else if (SameText(Name, "DisplayLabel")) {
    PPropInfo caption = GetPropInfo(Component, "Caption");
    if (caption != nullptr && caption->IsWritable() && tkStrings.Contains(caption->PropType->Kind))
      SetStrProp(Component, caption, Value);
  } else if (SameText(Name, "Items")) {
    if (IsGridComboBox(Component) && Pos("UDF", Component->Name()) > 0) {
      if (auto* items = dynamic_cast<TStrings*>(GetObjectPropByName(Component, "Items")))
        items->SetText(LinesToTabs(Value));
    }
  }
}

// ---------------------------------------------------------------------------
// TMT_Doc

VCL_IMPLEMENT_CLASS(TMT_Doc)

TMT_Doc::TMT_Doc() {
  FDocument = NewXmlDocument();
  if (!FDocument->loadXML(AnsiString(kEmptyDocument))) RaiseParseError(FDocument);
  FindElements();
}

// Leaves the document and both element pointers null, so LoadXml has to follow before other use.
TMT_Doc::TMT_Doc(TNoDocument) {}

std::unique_ptr<TMT_Doc> TMT_Doc::CreateFromXml(const AnsiString& Text) {
  // The empty document would be replaced at once.
  std::unique_ptr<TMT_Doc> doc(new TMT_Doc(TNoDocument{}));
  doc->LoadXml(Text);
  return doc;
}

void TMT_Doc::LoadXml(const AnsiString& Text) {
  // The windows of a program load the same document text one after the
  // other: the text loaded last is kept parsed (with the code page its
  // bytes were read in), and the same text again is loaded as a copy of its
  // tree. The kept document is never handed out, so it stays as parsed.
  struct TParsed {
    AnsiString Text;
    UINT CodePage = 0;
    IXMLDOMDocumentPtr Document;
  };
  static std::mutex mutex;
  static TParsed last;
  const UINT codePage = GetACP();
  IXMLDOMDocumentPtr doc = NewXmlDocument();
  bool copied = false;
  {
    // The lock is held through the copy, since another thread could otherwise replace the kept
    // document while its tree is read.
    std::lock_guard<std::mutex> lock(mutex);
    if (last.Document != nullptr && last.CodePage == codePage && last.Text == Text) {
      doc->loadCopyOf(*last.Document);
      copied = true;
    }
  }
  if (!copied) {
    // Parsing runs outside the lock, so two threads may parse the same text at once; the one that
    // stores its result last is kept. FDocument is not touched until the parse has succeeded,
    // which is why a raise leaves the old document in use.
    IXMLDOMDocumentPtr parsed = NewXmlDocument();
    if (!parsed->loadXML(Text)) RaiseParseError(parsed);
    if (parsed->documentElement() == nullptr)
      throw EOleException("Malformed XML document: no document element", 0, "DOMDocument");
    // The copy is taken before parsed is moved into the cache; handing out parsed itself would let
    // later edits, such as a created Components element, change the kept tree.
    doc->loadCopyOf(*parsed);
    std::lock_guard<std::mutex> lock(mutex);
    last = {Text, codePage, std::move(parsed)};
  }
  FDocument = doc;
  // FRoot and FComponents still point into the old tree until this call.
  FindElements();
}

void TMT_Doc::FindElements() {
  FRoot = FDocument->documentElement();
  FComponents = FindChild(FRoot, "Components", true);
}

IXMLDOMNodePtr TMT_Doc::FindChild(const IXMLDOMNodePtr& Parent, const AnsiString& Name, bool Create) {
  if (Parent == nullptr) return nullptr;
  for (const auto& child : ChildElements(Parent))
    if (child->nodeName() == Name) return child;
  if (!Create) return nullptr;
  IXMLDOMDocumentPtr owner;
  // Only a document can create elements, so the climb looks for the one that Parent belongs to; a
  // detached Parent has none and gets nullptr.
  for (IXMLDOMNodePtr n = Parent; n != nullptr; n = n->parentNode())
    if (n->nodeType() == NODE_DOCUMENT) owner = std::static_pointer_cast<IXMLDOMDocument>(n);
  if (owner == nullptr) return nullptr;
  return Parent->appendChild(owner->createElement(Name));
}

IXMLDOMNodePtr TMT_Doc::FindChild(const IXMLDOMNodePtr& Parent, const AnsiString& Name, const AnsiString& ID,
                                  bool Create) {
  if (Parent == nullptr) return nullptr;
  // The ID is compared as an attribute value, never spliced into a query,
  // so that any character in it (a quote, a bracket) is just a character.
  for (const auto& child : ChildElements(Parent)) {
    if (child->nodeName() != Name) continue;
    Variant id = child->getAttribute("ID");
    // An element without an ID attribute does not match even an empty ID, while one whose
    // attribute is empty does.
    if (!VarIsNull(id) && VarToStr(id) == ID) return child;
  }
  if (!Create) return nullptr;
  IXMLDOMDocumentPtr owner;
  for (IXMLDOMNodePtr n = Parent; n != nullptr; n = n->parentNode())
    if (n->nodeType() == NODE_DOCUMENT) owner = std::static_pointer_cast<IXMLDOMDocument>(n);
  if (owner == nullptr) return nullptr;
  IXMLDOMNodePtr node = owner->createElement(Name);
  // The ID is set so that the next lookup finds this element instead of adding a second one.
  node->setAttribute("ID", Variant(ID));
  return Parent->appendChild(node);
}

void TMT_Doc::ApplyToForm(TComponent* Form) {
  if (Form == nullptr) return;
  for (const auto& element : ChildElements(FComponents)) {
    if (element->nodeName() != "Component") continue;
    AnsiString id = AttributeText(element, "ID");
    // The window does not own itself, so FindComponent would not find it; its own name is tested
    // first.
    TComponent* target = SameText(id, Form->Name()) ? Form : Form->FindComponent(id);
    if (target == nullptr) continue;
    for (const auto& setting : ChildElements(element))
      ApplyProperty(target, setting->nodeName(), ConvertForInterface(MzConverter, setting->text()),
                    MzConverter);
  }
}

void TMT_Doc::ApplyComboDefaults(TComponent* Form) {
  if (Form == nullptr) return;
  for (const auto& element : ChildElements(FComponents)) {
    if (element->nodeName() != "Component") continue;
    AnsiString id = AttributeText(element, "ID");
    TComponent* target = SameText(id, Form->Name()) ? Form : Form->FindComponent(id);
    auto* combo = As<TControl>(target);
    if (combo == nullptr || !IsGridComboBox(combo) || !combo->Visible() || combo->Left() <= 0) continue;
    auto* source = As<TDataSource>(GetObjectPropByName(combo, "DataSource"));
    TDataSet* dataSet = source != nullptr ? source->DataSet() : nullptr;
    if (dataSet == nullptr) continue;
    TField* field = dataSet->FindField(GetStrPropByName(combo, "DataField"));
    // A field that rights or the program made read-only keeps its value.
    if (field == nullptr || field->ReadOnly) continue;
    for (const auto& setting : ChildElements(element)) {
      if (!SameText(setting->nodeName(), "DefaultText")) continue;
      // Unlike in ApplyToForm, the text is written without interface conversion. A text of blanks
      // counts as a default here, and with several DefaultText settings the last non-empty one
      // stays.
      AnsiString text = setting->text();
      if (!text.empty()) SetFieldText(field, text, true);
    }
  }
}

TDataSet* TMT_Doc::GridDataSet(TComponent* Grid) const {
  if (auto* grid = As<TwwDBGrid>(Grid)) return grid->DataSet();
  auto* source = As<TDataSource>(GetObjectPropByName(Grid, "DataSource"));
  return source != nullptr ? source->DataSet() : nullptr;
}

void TMT_Doc::ApplyGridDefaults(TComponent* Grid) {
  if (Grid == nullptr) return;
  IXMLDOMNodePtr section = FindChild(FRoot, Grid->Name(), false);
  TDataSet* dataSet = GridDataSet(Grid);
  if (section == nullptr || dataSet == nullptr) return;
  for (const auto& element : ChildElements(section)) {
    if (element->nodeName() != "Field") continue;
    AnsiString id = AttributeText(element, "ID");
    if (Pos("UDF", id) == 0) continue;
    IXMLDOMNodePtr type = FindChild(element, "ControlType", false);
    IXMLDOMNodePtr value = FindChild(element, "DefaultText", false);
    if (type == nullptr || type->text() != "Combo" || value == nullptr) continue;
    AnsiString text = value->text();
    if (Trim(text).empty()) continue;
    TField* field = dataSet->FindField(id);
    if (field == nullptr || !field->Visible || field->ReadOnly) continue;
    SetFieldText(field, text, true);
  }
}

void TMT_Doc::ApplyToGridFields(TComponent* Grid, const AnsiString& SectionName) {
  IXMLDOMNodePtr section = FindChild(FRoot, SectionName, false);
  TDataSet* dataSet = Grid != nullptr ? GridDataSet(Grid) : nullptr;
  if (section == nullptr || dataSet == nullptr) return;

  struct Position {
    TField* field;
    int index;
  };
  // Positions are gathered here and applied after the loop, because a move during it would shift
  // fields whose positions are still to come.
  std::vector<Position> positions;
  // The first "Field" element of each ID, as FindChild finds it, looked up once.
  std::unordered_map<AnsiString, IXMLDOMNodePtr> elements;
  for (const auto& child : ChildElements(section)) {
    if (child->nodeName() != "Field") continue;
    Variant id = child->getAttribute("ID");
    // emplace keeps the element already there, so the first of several with the same ID wins.
    if (!VarIsNull(id)) elements.emplace(VarToStr(id), child);
  }
  // A copy, so that a setting that changes the dataset's field list does not disturb the loop.
  std::vector<TField*> fields(dataSet->Fields().begin(), dataSet->Fields().end());
  for (TField* field : fields) {
    auto found = elements.find(field->FieldName);
    if (found == elements.end()) continue;
    const IXMLDOMNodePtr& element = found->second;
    bool memo = field->DataType() == ftMemo || field->DataType() == ftFmtMemo;
    for (const auto& setting : ChildElements(element)) {
      AnsiString text = ConvertForInterface(MzConverter, setting->text());
      // Tested before memo, so a memo field can still be moved although its other settings are
      // skipped.
      if (SameText(setting->nodeName(), "Index")) {
        positions.push_back({field, StrToInt(Trim(text))});
      } else if (!memo) {
        ApplyProperty(field, setting->nodeName(), text, MzConverter);
      }
    }
  }
  if (positions.empty()) return;

  // Every positioned field goes to its place in numeric order of the
  // positions; the other fields keep their order around them.
  std::stable_sort(positions.begin(), positions.end(),
                   [](const Position& a, const Position& b) { return a.index < b.index; });
  std::vector<TField*> order(dataSet->Fields().begin(), dataSet->Fields().end());
  // Example: fields A B C D with A at 9 and D at 1. Without them the list is B C; D goes in at 1,
  // giving B D C, and A is clamped from 9 to 3, giving B D C A. Of two fields with the same
  // position, the later one in dataset order ends up in front.
  for (const auto& p : positions) std::erase(order, p.field);
  for (const auto& p : positions) {
    auto at = std::clamp(p.index, 0, int(order.size()));
    // A field with two Index settings is listed twice; the lower position has been used by now and
    // the second is passed over.
    if (std::find(order.begin(), order.end(), p.field) != order.end()) continue;
    order.insert(order.begin() + at, p.field);
  }
  // Going from left to right, a field moves only from a later place to i, so those already set
  // stay where they are.
  for (int i = 0; i < int(order.size()); ++i)
    if (order[i]->Index() != i) order[i]->SetIndex(i);
}

AnsiString TMT_Doc::GetComponentValue(const AnsiString& ID, const AnsiString& Name) const {
  // FindChild gives nullptr for a null parent, so the chain needs no tests, and with Create false
  // the document is not changed. A missing setting reads the same as an empty one.
  IXMLDOMNodePtr element = FindChild(FComponents, "Component", ID, false);
  IXMLDOMNodePtr setting = FindChild(element, Name, false);
  return setting != nullptr ? setting->text() : AnsiString();
}

AnsiString TMT_Doc::GetFieldValue(const AnsiString& SectionName, const AnsiString& FieldID,
                                  const AnsiString& Name) const {
  IXMLDOMNodePtr section = FindChild(FRoot, SectionName, false);
  IXMLDOMNodePtr element = FindChild(section, "Field", FieldID, false);
  IXMLDOMNodePtr setting = FindChild(element, Name, false);
  return setting != nullptr ? setting->text() : AnsiString();
}

AnsiString TMT_Doc::ListIds(const AnsiString& XPath) const {
  AnsiString out;
  if (FRoot == nullptr) return out;
  IXMLDOMNodeListPtr nodes = FRoot->selectNodes(XPath);
  for (int i = 0; i < nodes->length(); ++i) {
    AnsiString id = AttributeText(nodes->item(i), "ID");
    if (id.size() > 5) id = id.substr(id.size() - 5);
    // The comma depends on the node's place, not on its ID, so a node without an ID leaves an
    // empty entry: TA005,,TB004.
    if (i > 0) out += ",";
    out += id;
  }
  return out;
}

}  // namespace dizo
