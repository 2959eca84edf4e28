// Language packages: XML files "<package>.Lng" in the language folder of the
// interface code page (client or server path + "MultiLanguage\CHS\", "CHT\"
// or "ENG\"), applied at run time to a form or data module and everything it
// owns, and single texts read from them by message name.
//
// A package's document element carries the texts of the form or data module
// being read; the first element named after a component (anywhere in the
// document) carries that component's. Each attribute sets one value: its
// name is a property path, its text the value.
//
//   <TfrmDizo27 Caption="工程变更单录入作业">
//     <cboKind Items_0="一般" Items_1="紧急"/>          lines of a string list
//     <sbStatus Panels.Items_0.Text="就绪"/>            an item of a collection
//     <lblTitle Caption="标题" Font.Name="宋体"/>        a property of an object property
//     <sTitle Msg="变更单"/>                            a message for GetLangMessage
//   </TfrmDizo27>
//
// Safety: a package is data beside the program, so it sets only texts: the
// properties Caption, Hint, ButtonHint (of a look-up edit's button), Text
// (not on a data-aware control), Title, DisplayLabel and SimpleText, the
// lines of the lists Items, Lines, Tabs and Hints (a navigator's buttons),
// the captions of list-view columns and items and the texts of tree nodes
// ("Columns_1.Caption", "Items_2.Text"), and a font's Name, Charset and Size. Every other attribute (names,
// connections, datasets, SQL, events, geometry) is ignored, and a list grows
// by at most kLangMaxListLines lines. The texts are handed to the form in the
// code page of the interface, as the form shows them after its converter ran.
#pragma once

#include <memory>
#include <vector>

#include "localisation/DesignType.h"
#include "localisation/LangPackages.h"
#include "platform/automation/XMLDOM.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/Events.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TypInfo.h"

namespace dizo {

using vcl::AnsiString;
using vcl::IXMLDOMDocumentPtr;
using vcl::IXMLDOMNodePtr;
using vcl::TComponent;
using vcl::TObject;
using vcl::Variant;

using vcl::Exception;
VCL_EXCEPTION(LanguageControllerError, Exception)

// Fired before and after a component gets the texts of its node.
using TLoadComponentEvent = vcl::TEvent<void(TComponent* xComponent, const IXMLDOMNodePtr& xComponentNode)>;

// A string list grows to at most this many lines from a package.
inline constexpr int kLangMaxListLines = 4096;

// "936" CHS, "950" CHT, "437" ENG; anything else the empty text.
AnsiString CodePageLangName(const AnsiString& CodePage);
// The language folder of the configuration (ending with a backslash), or
// the empty text for another code page or a folder that does not exist.
AnsiString GetLangFolder(TDesignType DesignType);
// The package file: the language folder + Package + ".Lng" (a bare name with
// no folder). Raises LanguageControllerError for a name that could leave the
// folder (a path character, "..", a control character).
AnsiString LangPackageFile(TDesignType DesignType, const AnsiString& Package);
// The text of the attribute "Msg" of the first element MsgName of the
// package, in the interface's code page; Default when the package, the
// element or the attribute is missing or the package does not load. A
// package whose file has not changed since it was last read is not read
// again; never raises.
AnsiString GetLangMessage(TDesignType DesignType, const AnsiString& Package, const AnsiString& MsgName,
                          const AnsiString& Default);
// A package text, as the DOM gives it in the process code page, converted to
// the code page of an interface code page ("950" Big5, "936" GB; any other
// unchanged). The one place where package texts are converted.
AnsiString LangTextForInterface(const AnsiString& Text, const AnsiString& UICodePage);

// New DOM documents loaded from XML text or a file. The load's outcome is
// left in the document's parseError.
IXMLDOMDocumentPtr LangLoadXMLText(const AnsiString& Text);
IXMLDOMDocumentPtr LangLoadXMLFile(const AnsiString& FileName);

// What a reading found out about the classes of the components it read:
// the properties the texts name (defined in the reader's unit).
class TLangProperties;

// Reading one component from its node.
inline constexpr const char* IID_ILangRead = "{B0CB6881-FA13-4102-805C-97686F87497B}";
class ILangRead {
 public:
  virtual ~ILangRead() = default;
  virtual TComponent* GetComponent() const = 0;
  virtual IXMLDOMNodePtr GetNode() const = 0;
  virtual void SetComponent(TComponent* Value) = 0;
  virtual void SetNode(const IXMLDOMNodePtr& Value) = 0;
  // Applies one attribute, by position (an integer) or by name (a text).
  virtual void ReadItem(const Variant& IndexOrName) = 0;
  // Applies every attribute of the node, in order.
  virtual void ReadAll() = 0;
};
using ILangReadPtr = std::shared_ptr<ILangRead>;

class TComponentRead : public TObject, public ILangRead {
  VCL_CLASS(TComponentRead, TObject)
  // UICodePage: the interface code page the texts are converted for.
  TComponentRead(TComponent* AComponent, const IXMLDOMNodePtr& ANode, const AnsiString& UICodePage = "");

  TComponent* GetComponent() const override { return component_; }
  IXMLDOMNodePtr GetNode() const override { return node_; }
  void SetComponent(TComponent* Value) override { component_ = Value; }
  void SetNode(const IXMLDOMNodePtr& Value) override { node_ = Value; }
  void ReadItem(const Variant& IndexOrName) override;
  void ReadAll() override;

  // Sets the value of one attribute node along its property path.
  virtual void ApplyNode(const IXMLDOMNodePtr& Attribute);
  // The same for an attribute's name (the path) and its text as the DOM
  // gives it.
  void ApplyText(const AnsiString& Path, const AnsiString& Text);
  // The same for a path taken apart before.
  void ApplyPath(const TLangPath& Path, const AnsiString& Text);
  // Texts read before from the node (TLangPackage): ReadAll applies them,
  // in their order, instead of the node's attributes. Properties, when
  // given, finds the properties they name once for each class.
  void SetTexts(const TLangTexts* Texts, TLangProperties* Properties = nullptr) {
    texts_ = Texts;
    properties_ = Properties;
  }

 protected:
  TComponent* component_;
  IXMLDOMNodePtr node_;
  AnsiString uiCodePage_;
  const TLangTexts* texts_ = nullptr;
  TLangProperties* properties_ = nullptr;

 private:
  // The object property Name of Obj, as GetObjectPropByName finds it.
  TObject* ObjectProp(TObject* Obj, const AnsiString& Name) const;
};

// Combo boxes keep their selected item while their items are replaced.
class TCustomComboBoxRead : public TComponentRead {
  VCL_CLASS(TCustomComboBoxRead, TComponentRead)
  using TComponentRead::TComponentRead;
  void ReadAll() override;
};
class TwwDBCustomComboBoxRead : public TComponentRead {
  VCL_CLASS(TwwDBCustomComboBoxRead, TComponentRead)
  using TComponentRead::TComponentRead;
  void ReadAll() override;
};

class TReaderFactory {
 public:
  // The grid package's combo box gets a TwwDBCustomComboBoxRead, another
  // combo box a TCustomComboBoxRead, every other component a TComponentRead.
  static ILangReadPtr CreateReader(TComponent* Component, const IXMLDOMNodePtr& Node,
                                   const AnsiString& UICodePage = "");
};

// Applies an open package to components.
class TLangReader : public TObject {
  VCL_CLASS(TLangReader, TObject)
  explicit TLangReader(const IXMLDOMDocumentPtr& Document, const AnsiString& UICodePage = "");
  ~TLangReader() override;

  // A form or data module gets the document element's texts; every named
  // component that is not excluded gets its element's; then every component
  // it owns is read the same way, in component order.
  virtual void ReadComponent(TComponent* Component);

  IXMLDOMDocumentPtr Document() const { return document_; }
  // Names of components to skip (compared trimmed, without regard to case).
  vcl::TStringList ExcludeControls;
  TLoadComponentEvent BeforeLoadComponent;
  TLoadComponentEvent AfterLoadComponent;

 protected:
  virtual void DoBeforeLoad(TComponent* Component, const IXMLDOMNodePtr& Node);
  virtual void DoAfterLoad(TComponent* Component, const IXMLDOMNodePtr& Node);

 private:
  bool Excluded(const AnsiString& Name) const;
  void Apply(TComponent* Component, const IXMLDOMNodePtr& Node);

  IXMLDOMDocumentPtr document_;
  AnsiString uiCodePage_;
};

// Loads one package at a time, from a file or from XML text.
class TLanguageController : public TComponent {
  VCL_CLASS(TLanguageController, TComponent)
  explicit TLanguageController(TComponent* AOwner);
  ~TLanguageController() override;

  AnsiString FileName() const { return fileName_; }
  // A new name clears the XML text and closes the controller.
  void SetFileName(const AnsiString& Value);
  // When not empty it is loaded instead of the file; a change clears the
  // file name and closes the controller.
  vcl::TStrings* XMLText() { return &xmlText_; }
  void SetXMLText(const vcl::TStrings* Value) { xmlText_.Assign(Value); }
  // Skipped components; a change refreshes the open reader's list.
  vcl::TStrings* ExcludeControls() { return &excludeControls_; }
  void SetExcludeControls(const vcl::TStrings* Value) { excludeControls_.Assign(Value); }

  // True when a document with a document element is loaded.
  bool GetActive() const;
  // Opens or closes the package. Opening raises LanguageControllerError
  // "Cannot Find File %s!" with neither XML text nor a file name, and with
  // the parser's reason for a package that does not load.
  void SetActive(bool Value);
  IXMLDOMDocumentPtr Document() const { return document_; }
  // The open reader; LanguageControllerError "No active LanguageController!"
  // when none is open.
  TLangReader* GetLangReader() const;
  // Opens the package, reads Component with it (TLangReader::ReadComponent)
  // and closes it again, raising what SetActive and GetLangReader raise.
  // While nothing can tell a document was opened (no event handler, no
  // excluded component, no XML text, closed and not loading), the package's
  // texts come from the packages read before (ReadLangPackage) instead.
  void ReadPackage(TComponent* Component);

  // The interface code page the package's texts are converted for; empty
  // leaves them as the DOM gives them.
  AnsiString UICodePage;

  vcl::TNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TLoadComponentEvent BeforeLoadComponent, AfterLoadComponent;

  void Loaded() override;

 protected:
  bool Unobserved() const;

 private:
  bool Loading() const;
  void Open();
  void Close();
  void XMLTextChanged(TObject* Sender);
  void ExcludeChanged(TObject* Sender);

  AnsiString fileName_;
  vcl::TStringList xmlText_;
  vcl::TStringList excludeControls_;
  IXMLDOMDocumentPtr document_;
  std::unique_ptr<TLangReader> reader_;
  // The properties the packages read before name, by class.
  std::unique_ptr<TLangProperties> properties_;
  bool storedActive_ = false;
  bool clearing_ = false;
};

// The forms' controller: the package by name in the language folder of its
// design type.
class TMzLangController : public TLanguageController {
  VCL_CLASS(TMzLangController, TLanguageController)
  explicit TMzLangController(TComponent* AOwner);

  AnsiString LangPackageName() const { return langPackageName_; }
  // A changed name sets the file name to the package file of DesignType
  // (which closes the controller) and takes the interface code page of the
  // configuration for the texts.
  void SetLangPackageName(const AnsiString& Value);
  TDesignType DesignType = dtClient;

  // Reads Component with the package of each name in turn, as
  // SetLangPackageName and ReadPackage do, leaving out a name whose package
  // file does not exist. While nothing observes the reading, the
  // configuration is read once for all the names.
  void ReadPackages(TComponent* Component, const std::vector<AnsiString>& Names);

 private:
  void SetPackageIn(const AnsiString& Value, const AnsiString& Folder, const AnsiString& CodePage);
  AnsiString langPackageName_;
};

}  // namespace dizo
