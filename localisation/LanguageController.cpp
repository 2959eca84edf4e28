#include "localisation/LanguageController.h"

#include <cstdint>
#include <iterator>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "kernel/ZaradaIniC.h"
#include "kernel/ZaradaIniS.h"
#include "kernel/knlLog.h"
#include "kernel/knlProps.h"
#include "localisation/Language_Convert.h"
#include "platform/db/DataModule.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Collection.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ListView.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TreeView.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(LanguageControllerError)
VCL_IMPLEMENT_ENUM(TDesignType, "dtClient", "dtServer")
VCL_IMPLEMENT_CLASS(TComponentRead)
VCL_IMPLEMENT_CLASS(TCustomComboBoxRead)
VCL_IMPLEMENT_CLASS(TwwDBCustomComboBoxRead)
VCL_IMPLEMENT_CLASS(TLangReader)
VCL_IMPLEMENT_CLASS(TLanguageController)
VCL_IMPLEMENT_CLASS(TMzLangController)

VCL_PUBLISHED(TMzLangController) {
  Prop(
      "Active", [](TMzLangController& c) { return c.GetActive(); },
      [](TMzLangController& c, bool v) { c.SetActive(v); });
  Prop(
      "LangPackageName", [](TMzLangController& c) { return c.LangPackageName(); },
      [](TMzLangController& c, AnsiString v) { c.SetLangPackageName(v); });
  Prop(
      "DesignType", [](TMzLangController& c) { return c.DesignType; },
      [](TMzLangController& c, TDesignType v) { c.DesignType = v; });
  Prop(
      "ExcludeControls", [](TMzLangController& c) { return c.ExcludeControls(); },
      [](TMzLangController& c, TStrings* v) { c.SetExcludeControls(v); });
  Prop("BeforeOpen", &TMzLangController::BeforeOpen);
  Prop("AfterOpen", &TMzLangController::AfterOpen);
  Prop("BeforeClose", &TMzLangController::BeforeClose);
  Prop("AfterClose", &TMzLangController::AfterClose);
  Prop("BeforeLoadComponent", &TMzLangController::BeforeLoadComponent);
  Prop("AfterLoadComponent", &TMzLangController::AfterLoadComponent);
}

// ---------------------------------------------------------------------------
// Folders, files and texts

namespace {

// The alert log of what a package could not give: a text a component
// refused (the package goes on with its next attribute) or a message of a
// broken package (the built-in text is used).
const char* const LangLogName = "LanguageController";

void LogRefused(const TComponent* Component, const AnsiString& What, const std::exception& E) {
  WriteAlertLog(LangLogName,
                (Component != nullptr ? Component->Name() : AnsiString()) + ": " + What + ": " + E.what());
}

struct TLangConfig {
  AnsiString Folder;      // the language folder, or empty
  AnsiString UICodePage;  // the interface code page of the configuration
};

// The language folder the configuration names, whether or not it exists.
TLangConfig NamedLangConfig(TDesignType DesignType) {
  const TConfigSnapshot config = DesignType == dtServer ? ServerConfig() : ClientConfig();
  const AnsiString lang = CodePageLangName(config.UICodePage);
  if (lang.empty()) return {"", config.UICodePage};
  return {config.Path + "MultiLanguage\\" + lang + "\\", config.UICodePage};
}

TLangConfig ReadLangConfig(TDesignType DesignType) {
  TLangConfig config = NamedLangConfig(DesignType);
  if (!config.Folder.empty() && !DirectoryExists(config.Folder)) config.Folder.clear();
  return config;
}

// A package name stays inside its folder.
void CheckPackageName(const AnsiString& Package) {
  bool bad = Package.find("..") != AnsiString::npos;
  for (unsigned char c : Package)
    if (c < 0x20 || c == '\\' || c == '/' || c == ':') bad = true;
  if (bad) throw LanguageControllerError("Invalid language package name: " + Package);
}

AnsiString PackageFileIn(const AnsiString& Folder, const AnsiString& Package) {
  CheckPackageName(Package);
  return Folder + Package + ".Lng";
}

// The text of the attribute "Msg" of the first element MsgName (a name
// IsLangElementName accepts) of a package file; false when the file, the element
// or the attribute is missing or the file does not load. Exists tells
// whether there is such a file. The documents are kept with the version of
// their file, and a package is read again only when its file has changed (or
// had not settled, see TFileVersion::Settled).
bool PackageMessage(const AnsiString& File, const AnsiString& MsgName, AnsiString& Text, bool& Exists) {
  struct TLoaded {
    TFileVersion Version;
    bool Settled = false;
    IXMLDOMDocumentPtr Document;
  };
  static std::mutex mutex;
  static std::unordered_map<AnsiString, TLoaded> packages;
  constexpr std::size_t kMaxPackages = 256;
  const long long seenAt = TFileVersion::Now();
  const TFileVersion version = TFileVersion::Of(File);
  Exists = version.Exists;
  if (!version.Exists) return false;
  // The documents are shared by the callers: one at a time.
  std::lock_guard<std::mutex> lock(mutex);
  if (packages.size() >= kMaxPackages && packages.find(File) == packages.end()) packages.clear();
  TLoaded& loaded = packages[File];
  if (loaded.Document == nullptr || !loaded.Settled || !(loaded.Version == version)) {
    loaded.Document = LangLoadXMLFile(File);
    loaded.Version = version;
    loaded.Settled = version.Settled(seenAt);
  }
  const IXMLDOMDocumentPtr& document = loaded.Document;
  if (document->parseError()->errorCode() != 0 || document->documentElement() == nullptr) return false;
  IXMLDOMNodePtr attribute =
      document->documentElement()->selectSingleNode(Format("//%s/@%s", {MsgName, "Msg"}));
  if (attribute == nullptr) return false;
  Text = attribute->text();
  return true;
}

// The first element of the document with this tag name, or none.
IXMLDOMNodePtr FindElement(const IXMLDOMDocumentPtr& Document, const AnsiString& Name) {
  if (Document == nullptr || !IsLangElementName(Name)) return nullptr;
  try {
    return Document->selectSingleNode("//" + Name);
  } catch (const EOleError&) {
    return nullptr;
  }
}

}  // namespace

AnsiString CodePageLangName(const AnsiString& CodePage) {
  if (CodePage == "936") return "CHS";
  if (CodePage == "950") return "CHT";
  if (CodePage == "437") return "ENG";
  return {};
}

AnsiString GetLangFolder(TDesignType DesignType) { return ReadLangConfig(DesignType).Folder; }

AnsiString LangPackageFile(TDesignType DesignType, const AnsiString& Package) {
  return PackageFileIn(GetLangFolder(DesignType), Package);
}

AnsiString LangTextForInterface(const AnsiString& Text, const AnsiString& UICodePage) {
  const UINT target = UICodePage == "950" ? 950 : UICodePage == "936" ? 936 : 0;
  const UINT acp = GetACP();
  if (target == 0 || target == acp || Text.empty()) return Text;
  if (acp == 936 && target == 950) return ConvertGBToBIG5(Text);
  if (acp == 950 && target == 936) return ConvertBIG5ToGB(Text);
  return WideToAnsi(AnsiToWide(Text, acp), target);
}

AnsiString GetLangMessage(TDesignType DesignType, const AnsiString& Package, const AnsiString& MsgName,
                          const AnsiString& Default) {
  try {
    const TLangConfig config = NamedLangConfig(DesignType);
    const AnsiString file = PackageFileIn(config.Folder, Package);
    if (!IsLangElementName(MsgName)) return Default;
    AnsiString text;
    bool exists = false;
    bool found = PackageMessage(file, MsgName, text, exists);
    // A package in the folder shows that the folder exists; without the
    // folder the package is looked up by its bare name, as ReadLangConfig has it.
    if (!exists && !config.Folder.empty() && !DirectoryExists(config.Folder))
      found = PackageMessage(PackageFileIn("", Package), MsgName, text, exists);
    if (!found) return Default;
    return LangTextForInterface(text, config.UICodePage);
  } catch (const std::exception& e) {
    // A broken package gives the built-in text; the failure is logged.
    WriteAlertLog(LangLogName, Package + ": message " + MsgName + ": " + e.what());
    return Default;
  }
}

IXMLDOMDocumentPtr LangLoadXMLText(const AnsiString& Text) {
  IXMLDOMDocumentPtr document = CoDOMDocument::Create();
  document->async = false;
  document->loadXML(Text);
  return document;
}

IXMLDOMDocumentPtr LangLoadXMLFile(const AnsiString& FileName) {
  IXMLDOMDocumentPtr document = CoDOMDocument::Create();
  document->async = false;
  document->load(FileName);
  return document;
}

// ---------------------------------------------------------------------------
// Component readers

namespace {

bool IsOneOf(const AnsiString& Name, std::initializer_list<const char*> Names) {
  for (const char* n : Names)
    if (SameText(Name, n)) return true;
  return false;
}

// The property Name of Obj when a package may write it (see the header), or none.
PPropInfo TextProperty(TObject* Obj, const AnsiString& Name) {
  PPropInfo prop = GetPropInfo(Obj, Name);
  if (prop == nullptr || !prop->IsWritable()) return nullptr;
  if (Is<TFont>(Obj)) return IsOneOf(Name, {"Name", "Charset", "Size"}) ? prop : nullptr;
  if (!tkStrings.Contains(prop->PropType->Kind)) return nullptr;
  if (IsOneOf(Name, {"Caption", "Hint", "ButtonHint", "Title", "DisplayLabel", "SimpleText"})) return prop;
  return SameText(Name, "Text") && GetPropInfo(Obj, "DataField") == nullptr ? prop : nullptr;
}

// Replaces line N of a text list, appending empty lines up to it. The lines
// are grown in a copy and put back whole (as text when the list keeps only
// text, as a memo does: it cannot hold empty lines one by one). A list that
// refuses the lines keeps its own.
void StoreLine(const TComponent* Component, TStrings* List, int N, const AnsiString& Value) {
  if (N < 0 || N >= kLangMaxListLines) return;
  try {
    if (N < List->Count()) {
      List->SetStrings(N, Value);
      return;
    }
    TStringList lines;
    lines.AddStrings(List);
    while (lines.Count() <= N) lines.Add("");
    lines.SetStrings(N, Value);
    List->Assign(&lines);
    if (List->Count() <= N) List->SetText(lines.Text());
  } catch (const Exception& e) {
    LogRefused(Component, "line " + IntToStr(N) + " refused", e);
  }
}

bool InheritsFromClassNamed(const TObject* Obj, const char* Name) {
  for (TClass c = Obj->ClassType(); c != nullptr; c = c->ClassParent())
    if (c->ClassName() == Name) return true;
  return false;
}

// The reader TReaderFactory makes for a component.
enum class TReaderKind { Component, ComboBox, GridComboBox };

TReaderKind ReaderKindOf(const TComponent* Component) {
  if (Component != nullptr && InheritsFromClassNamed(Component, "TwwDBCustomComboBox"))
    return TReaderKind::GridComboBox;
  if (Is<TCustomComboBox>(Component)) return TReaderKind::ComboBox;
  return TReaderKind::Component;
}

// ItemIndex of a combo box, kept around ReadAll.
int ComboIndex(TComponent* Combo) {
  if (auto* c = As<TCustomComboBox>(Combo)) return c->ItemIndex();
  return int(GetOrdPropByName(Combo, "ItemIndex"));
}
void SetComboIndex(TComponent* Combo, int Index) {
  if (auto* c = As<TCustomComboBox>(Combo)) {
    c->SetItemIndex(Index);
  } else if (HasProperty(Combo, "ItemIndex")) {
    try {
      SetOrdPropByName(Combo, "ItemIndex", Index);
    } catch (const Exception& e) {
      LogRefused(Combo, "item index " + IntToStr(Index) + " not restored", e);
    }
  }
}

}  // namespace

// What depends only on a component's class, found once per class and name:
// a window has runs of components of one class (buttons, menu items), and
// every package of its class chain sets the form's own texts again.
class TLangProperties {
 public:
  // TextProperty(Obj, Name).
  PPropInfo Text(TObject* Obj, const AnsiString& Name) {
    TFound& found = Find(Obj->ClassType(), Name);
    if (!found.TextKnown) {
      found.Text = TextProperty(Obj, Name);
      found.TextKnown = true;
    }
    return found.Text;
  }
  // The property Name of Obj when it holds an object, or none.
  PPropInfo Object(const TObject* Obj, const AnsiString& Name) {
    TFound& found = Find(Obj->ClassType(), Name);
    if (!found.ObjectKnown) {
      found.Object = ObjectPropInfo(Obj, Name);
      found.ObjectKnown = true;
    }
    return found.Object;
  }
  TReaderKind Reader(const TComponent* Component) {
    TClassFound& found = classes_[Component->ClassType()];
    if (!found.ReaderKnown) {
      found.Reader = ReaderKindOf(Component);
      found.ReaderKnown = true;
    }
    return found.Reader;
  }

 private:
  struct TFound {
    AnsiString Name;
    PPropInfo Text = nullptr, Object = nullptr;
    bool TextKnown = false, ObjectKnown = false;
  };
  struct TClassFound {
    std::vector<TFound> Names;  // a class meets few names
    TReaderKind Reader = TReaderKind::Component;
    bool ReaderKnown = false;
  };
  TFound& Find(TClass Class, const AnsiString& Name) {
    std::vector<TFound>& names = classes_[Class].Names;
    for (TFound& found : names)
      if (found.Name == Name) return found;
    return names.emplace_back(TFound{Name});
  }
  std::unordered_map<TClass, TClassFound> classes_;
};

TComponentRead::TComponentRead(TComponent* AComponent, const IXMLDOMNodePtr& ANode,
                               const AnsiString& UICodePage)
    : component_(AComponent), node_(ANode), uiCodePage_(UICodePage) {}

void TComponentRead::ReadItem(const Variant& IndexOrName) {
  if (node_ == nullptr) return;
  IXMLDOMNamedNodeMapPtr attributes = node_->attributes();
  if (attributes == nullptr) return;
  IXMLDOMNodePtr attribute;
  if (VarIsOrdinal(IndexOrName))
    attribute = attributes->item(IndexOrName.AsInteger());
  else if (VarIsStr(IndexOrName))
    attribute = attributes->getNamedItem(IndexOrName.AsString());
  if (attribute != nullptr) ApplyNode(attribute);
}

void TComponentRead::ReadAll() {
  if (texts_ != nullptr) {
    for (const TLangText& text : *texts_) ApplyPath(text.Path, text.Text);
    return;
  }
  if (node_ == nullptr) return;
  IXMLDOMNamedNodeMapPtr attributes = node_->attributes();
  if (attributes == nullptr) return;
  const int count = attributes->length();
  for (int i = 0; i < count; ++i) ReadItem(i);
}

void TComponentRead::ApplyNode(const IXMLDOMNodePtr& Attribute) {
  if (Attribute == nullptr || component_ == nullptr) return;
  ApplyText(Attribute->nodeName(), Attribute->text());
}

void TComponentRead::ApplyText(const AnsiString& Path, const AnsiString& Text) {
  ApplyPath(TLangPath::Of(Path), Text);
}

TObject* TComponentRead::ObjectProp(TObject* Obj, const AnsiString& Name) const {
  if (properties_ == nullptr || Obj == nullptr) return GetObjectPropByName(Obj, Name);
  PPropInfo prop = properties_->Object(Obj, Name);
  return prop != nullptr ? GetObjectProp(Obj, prop) : nullptr;
}

void TComponentRead::ApplyPath(const TLangPath& Path, const AnsiString& Text) {
  if (component_ == nullptr) return;
  const std::vector<TLangPathPart>& parts = Path.Parts;

  // Walk the parts before the last one that still has text after it.
  TObject* current = component_;
  std::size_t i = 0;
  for (; i + 1 < parts.size(); ++i) {
    if (!Path.RemainsAfter(i)) break;
    const TLangPathPart& part = parts[i];
    if (!part.HasUnderscore) {
      current = ObjectProp(current, part.Whole);
      if (current == nullptr) return;
      continue;
    }
    if (!part.HasNumber || !IsOneOf(part.Name, {"Items", "Columns"})) break;
    if (auto* collection = As<TCollection>(current)) {
      if (part.Number < collection->Count()) current = collection->Items(part.Number);
      continue;
    }
    if (auto* listView = As<TCustomListView>(current)) {
      if (SameText(part.Name, "Columns")) {
        if (part.Number < listView->Columns()->Count()) current = listView->Columns()->Items(part.Number);
      } else if (part.Number < listView->Items()->Count()) {
        current = listView->Items()->Item(part.Number);
      }
      continue;
    }
    if (auto* treeView = As<TCustomTreeView>(current); treeView != nullptr && SameText(part.Name, "Items")) {
      if (part.Number < treeView->Items()->Count()) current = treeView->Items()->Item(part.Number);
      continue;
    }
    if (Is<TListItems>(current)) continue;
    current = ObjectProp(current, part.Name);
    if (current == nullptr) return;
  }

  const TLangPathPart& last = parts[i];
  const AnsiString value = LangTextForInterface(Text, uiCodePage_);
  if (current == component_ && last.HasNumber) {
    // A line of the component's text list.
    if (!IsOneOf(last.Name, {"Items", "Lines", "Tabs", "Hints"})) return;
    auto* list = As<TStrings>(ObjectProp(current, last.Name));
    if (list != nullptr) StoreLine(component_, list, last.Number, value);
    return;
  }
  if (Is<TStrings>(current)) {
    if (last.HasNumber) StoreLine(component_, static_cast<TStrings*>(current), last.Number, value);
    return;
  }
  if (auto* item = As<TListItem>(current); item != nullptr && SameText(last.Name, "Caption")) {
    item->SetCaption(value);
    return;
  }
  if (auto* column = As<TListColumn>(current); column != nullptr && SameText(last.Name, "Caption")) {
    column->SetCaption(value);
    return;
  }
  if (auto* node = As<TTreeNode>(current); node != nullptr && SameText(last.Name, "Text")) {
    node->SetText(value);
    return;
  }
  // The property as SetPropPath would find it again by its name (a part has no dot).
  if (PPropInfo prop =
          properties_ != nullptr ? properties_->Text(current, last.Name) : TextProperty(current, last.Name)) {
    try {
      SetPropByInfo(current, prop, value);
    } catch (const Exception&) {
      // A text the property refuses is left out, as TrySetPropPath leaves it.
    }
  }
}

void TCustomComboBoxRead::ReadAll() {
  const int index = ComboIndex(component_);
  TComponentRead::ReadAll();
  SetComboIndex(component_, index);
}

void TwwDBCustomComboBoxRead::ReadAll() {
  const int index = ComboIndex(component_);
  TComponentRead::ReadAll();
  SetComboIndex(component_, index);
}

ILangReadPtr TReaderFactory::CreateReader(TComponent* Component, const IXMLDOMNodePtr& Node,
                                          const AnsiString& UICodePage) {
  switch (ReaderKindOf(Component)) {
    case TReaderKind::GridComboBox:
      return std::make_shared<TwwDBCustomComboBoxRead>(Component, Node, UICodePage);
    case TReaderKind::ComboBox:
      return std::make_shared<TCustomComboBoxRead>(Component, Node, UICodePage);
    case TReaderKind::Component:
      break;
  }
  return std::make_shared<TComponentRead>(Component, Node, UICodePage);
}

// ---------------------------------------------------------------------------
// TLangReader

TLangReader::TLangReader(const IXMLDOMDocumentPtr& Document, const AnsiString& UICodePage)
    : document_(Document), uiCodePage_(UICodePage) {}

TLangReader::~TLangReader() = default;

bool TLangReader::Excluded(const AnsiString& Name) const {
  for (int i = 0; i < ExcludeControls.Count(); ++i)
    if (SameText(Trim(ExcludeControls[i]), Name)) return true;
  return false;
}

void TLangReader::Apply(TComponent* Component, const IXMLDOMNodePtr& Node) {
  DoBeforeLoad(Component, Node);
  TReaderFactory::CreateReader(Component, Node, uiCodePage_)->ReadAll();
  DoAfterLoad(Component, Node);
}

void TLangReader::ReadComponent(TComponent* Component) {
  if (Component == nullptr || document_ == nullptr) return;
  if (Is<TCustomForm>(Component) || Is<TDataModule>(Component)) {
    if (IXMLDOMNodePtr root = document_->documentElement()) Apply(Component, root);
  }
  const AnsiString name = Component->Name();
  if (!name.empty() && !Excluded(name)) {
    if (IXMLDOMNodePtr node = FindElement(document_, name)) Apply(Component, node);
  }
  // The count is read again on every turn: a handler may add components.
  for (int i = 0; i < Component->ComponentCount(); ++i) ReadComponent(Component->Components(i));
}

void TLangReader::DoBeforeLoad(TComponent* Component, const IXMLDOMNodePtr& Node) {
  if (BeforeLoadComponent) BeforeLoadComponent(Component, Node);
}

void TLangReader::DoAfterLoad(TComponent* Component, const IXMLDOMNodePtr& Node) {
  if (AfterLoadComponent) AfterLoadComponent(Component, Node);
}

namespace {

// Whether a component is a form or a data module (Is<> of either): found
// by one walk up its classes, and kept for the last classes seen (a
// window's components come in runs of one class).
class TFormOrDataModule {
 public:
  TFormOrDataModule(TClass Form, TClass DataModule) : form_(Form), dataModule_(DataModule) {}
  bool Of(const TComponent* Component) {
    const TClass cls = Component->ClassType();
    TSeen& seen = seen_[(reinterpret_cast<std::uintptr_t>(cls) >> 4) % std::size(seen_)];
    if (seen.Class != cls) {
      seen.Class = cls;
      seen.Is = false;
      for (TClass c = cls; c != nullptr && !seen.Is; c = c->ClassParent())
        seen.Is = c == form_ || c == dataModule_;
    }
    return seen.Is;
  }

 private:
  struct TSeen {
    TClass Class = nullptr;
    bool Is = false;
  };
  TClass form_, dataModule_;
  TSeen seen_[16];
};

// Applies texts read before to a component with the reader the factory
// makes for it (made here, for the call).
void ReadTexts(TComponent* Component, const TLangTexts& Texts, const AnsiString& UICodePage,
               TLangProperties& Properties) {
  auto read = [&](TComponentRead& reader) {
    reader.SetTexts(&Texts, &Properties);
    reader.ReadAll();
  };
  switch (Properties.Reader(Component)) {
    case TReaderKind::GridComboBox: {
      TwwDBCustomComboBoxRead reader(Component, nullptr, UICodePage);
      read(reader);
      return;
    }
    case TReaderKind::ComboBox: {
      TCustomComboBoxRead reader(Component, nullptr, UICodePage);
      read(reader);
      return;
    }
    case TReaderKind::Component: {
      TComponentRead reader(Component, nullptr, UICodePage);
      read(reader);
      return;
    }
  }
}

// The reading of TLangReader::ReadComponent (with no component excluded and
// no events) from a package read before.
void ReadPackageTexts(const TLangPackage& Package, TComponent* Component, const AnsiString& UICodePage,
                      TFormOrDataModule& FormOrDataModule, TLangProperties& Properties) {
  if (Component == nullptr) return;
  if (FormOrDataModule.Of(Component)) {
    if (const TLangTexts* root = Package.Root()) ReadTexts(Component, *root, UICodePage, Properties);
  }
  if (const TLangTexts* texts = Package.FirstNamed(Component->Name()))
    ReadTexts(Component, *texts, UICodePage, Properties);
  for (int i = 0; i < Component->ComponentCount(); ++i)
    ReadPackageTexts(Package, Component->Components(i), UICodePage, FormOrDataModule, Properties);
}

}  // namespace

// ---------------------------------------------------------------------------
// TLanguageController

TLanguageController::TLanguageController(TComponent* AOwner) : TComponent(AOwner) {
  xmlText_.OnChange = TNotifyEvent(this, &TLanguageController::XMLTextChanged);
  excludeControls_.OnChange = TNotifyEvent(this, &TLanguageController::ExcludeChanged);
}

TLanguageController::~TLanguageController() {
  xmlText_.OnChange = nullptr;
  excludeControls_.OnChange = nullptr;
}

bool TLanguageController::Loading() const {
  return ComponentState().Contains(csLoading) ||
         (Owner() != nullptr && Owner()->ComponentState().Contains(csLoading));
}

void TLanguageController::SetFileName(const AnsiString& Value) {
  if (Value == fileName_) return;
  fileName_ = Value;
  clearing_ = true;
  xmlText_.Clear();
  clearing_ = false;
  if (document_ != nullptr || reader_ != nullptr) Close();
}

void TLanguageController::XMLTextChanged(TObject*) {
  if (clearing_) return;
  fileName_.clear();
  if (document_ != nullptr || reader_ != nullptr) Close();
}

void TLanguageController::ExcludeChanged(TObject*) {
  if (reader_ != nullptr) reader_->ExcludeControls.Assign(&excludeControls_);
}

bool TLanguageController::GetActive() const {
  return document_ != nullptr && document_->documentElement() != nullptr;
}

void TLanguageController::SetActive(bool Value) {
  if (Loading()) {
    storedActive_ = Value;
    return;
  }
  if (Value == GetActive()) return;
  if (Value)
    Open();
  else
    Close();
}

void TLanguageController::Loaded() {
  TComponent::Loaded();
  if (storedActive_ && !GetActive()) Open();
}

void TLanguageController::Open() {
  if (BeforeOpen) BeforeOpen(this);
  document_.reset();
  reader_.reset();
  IXMLDOMDocumentPtr document;
  if (xmlText_.Count() > 0)
    document = LangLoadXMLText(xmlText_.Text());
  else if (fileName_.empty())
    throw LanguageControllerError(Format("Cannot Find File %s!", {fileName_}));
  else
    document = LangLoadXMLFile(fileName_);
  // The parser's reason, as it stands (a missing file's names the file).
  if (document->parseError()->errorCode() != 0) throw LanguageControllerError(document->parseError()->reason());
  auto reader = std::make_unique<TLangReader>(document, UICodePage);
  reader->ExcludeControls.Assign(&excludeControls_);
  reader->BeforeLoadComponent = BeforeLoadComponent;
  reader->AfterLoadComponent = AfterLoadComponent;
  document_ = document;
  reader_ = std::move(reader);
  if (AfterOpen) AfterOpen(this);
}

void TLanguageController::Close() {
  if (BeforeClose) BeforeClose(this);
  document_.reset();
  reader_.reset();
  if (AfterClose) AfterClose(this);
}

bool TLanguageController::Unobserved() const {
  return !BeforeOpen && !AfterOpen && !BeforeClose && !AfterClose && !BeforeLoadComponent &&
         !AfterLoadComponent && excludeControls_.Count() == 0 && xmlText_.Count() == 0 &&
         !fileName_.empty() && document_ == nullptr && reader_ == nullptr && !Loading();
}

void TLanguageController::ReadPackage(TComponent* Component) {
  if (!Unobserved()) {
    SetActive(true);
    GetLangReader()->ReadComponent(Component);
    SetActive(false);
    return;
  }
  const std::shared_ptr<const TLangPackage> package = ReadLangPackage(fileName_);
  if (package->Failed()) throw LanguageControllerError(package->Reason());
  if (package->Root() == nullptr) throw LanguageControllerError("No active LanguageController!");
  TFormOrDataModule formOrDataModule(TCustomForm::StaticClass(), TDataModule::StaticClass());
  if (properties_ == nullptr) properties_ = std::make_unique<TLangProperties>();
  ReadPackageTexts(*package, Component, UICodePage, formOrDataModule, *properties_);
}

TLangReader* TLanguageController::GetLangReader() const {
  if (!GetActive() || reader_ == nullptr) throw LanguageControllerError("No active LanguageController!");
  return reader_.get();
}

// ---------------------------------------------------------------------------
// TMzLangController

TMzLangController::TMzLangController(TComponent* AOwner) : TLanguageController(AOwner) {}

void TMzLangController::SetLangPackageName(const AnsiString& Value) {
  if (Value == langPackageName_) return;
  CheckPackageName(Value);
  const TLangConfig config = ReadLangConfig(DesignType);
  SetPackageIn(Value, config.Folder, config.UICodePage);
}

void TMzLangController::SetPackageIn(const AnsiString& Value, const AnsiString& Folder,
                                     const AnsiString& CodePage) {
  langPackageName_ = Value;
  UICodePage = CodePage;
  SetFileName(Value.empty() ? AnsiString() : PackageFileIn(Folder, Value));
}

void TMzLangController::ReadPackages(TComponent* Component, const std::vector<AnsiString>& Names) {
  std::optional<TLangConfig> config;
  for (const AnsiString& name : Names) {
    if (name != langPackageName_) {
      CheckPackageName(name);
      if (!config) config = ReadLangConfig(DesignType);
      SetPackageIn(name, config->Folder, config->UICodePage);
    }
    const AnsiString file = FileName();
    if (file.empty() || !FileExists(file)) continue;
    // A handler may change what the configuration names.
    const bool observed = !Unobserved();
    ReadPackage(Component);
    if (observed || !Unobserved()) config.reset();
  }
}

}  // namespace dizo
