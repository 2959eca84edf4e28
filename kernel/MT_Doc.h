// The user customisation document of a program window: an XML document per
// company and program that moves, hides and relabels the window's controls,
// gives combo boxes their items and defaults, and relabels, hides, reorders
// and presets the columns of its grids.
//
//   <MT_User CompanyID="01" ProgID="DIZO27">
//     <Components>
//       <Component ID="edTA005"><DisplayLabel>...</DisplayLabel><Parent>Tail</Parent></Component>
//     </Components>
//     <gdBody1>
//       <Field ID="TB004"><DisplayLabel>...</DisplayLabel><Index>2</Index></Field>
//     </gdBody1>
//   </MT_User>
//
// Each child element of a Component or Field is one setting: its name is a
// published property or one of the special names (Parent, DCVisible,
// DisplayLabel, Items, DefaultText, ControlType, Index), its text the value.
//
// The window applies the document before it works out the user's rights,
// so that rights always have the last word; the defaults never write into a
// read-only field.
#pragma once

#include <memory>

#include "platform/automation/XMLDOM.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Types.h"

namespace vcl {
class TDataSet;
}

namespace dizo {

using vcl::AnsiString;

// The window's code-page converter (localisation).
class TCodeConverter;

// Text converted for the window's interface by its converter (unchanged
// without one).
AnsiString ConvertForInterface(TCodeConverter* Converter, const AnsiString& Text);

// XML routines. A text that does not parse raises EOleException with the
// parser's reason, line and position.
vcl::IXMLDOMDocumentPtr NewXmlDocument();
vcl::IXMLDOMDocumentPtr LoadXmlText(const AnsiString& Text);
// Loads Xml; Result is the text of the attribute AttributeName (trimmed
// name; when it is not blank) of the node Path below the document element,
// else the text of that node; Default when the node or attribute is missing.
void ReadXmlValue(const AnsiString& Xml, const AnsiString& Path, const AnsiString& AttributeName,
                  const AnsiString& Default, AnsiString& Result);

// True for the Boolean setting texts that mean false: a non-empty part of
// "N||FALSE||0" in capitals (N, FALSE, 0, ...).
bool SettingIsFalse(const AnsiString& Value);

// Applies one setting to a component or field: first by its published
// property (integers as integer text, raising for any other text; text
// properties as they stand; Booleans by SettingIsFalse; other enumerations
// by identifier), fields also through their own settings (DisplayLabel,
// DisplayWidth, Visible, EditMask, Required), then the special names.
void ApplyProperty(vcl::TComponent* Component, const AnsiString& Name, const AnsiString& Value,
                   TCodeConverter* Converter = nullptr);

// Whether the component is a combo box of the grid package.
bool IsGridComboBox(const vcl::TComponent* Component);

class TMT_Doc : public vcl::TObject {
  VCL_CLASS(TMT_Doc, vcl::TObject)
  // The empty document.
  TMT_Doc();
  // The empty document, then Text loaded in its place.
  static std::unique_ptr<TMT_Doc> CreateFromXml(const AnsiString& Text);

  // Loads Text (raises EOleException when it does not parse, leaving the
  // document as it was); finds the document element and its Components
  // child again, creating Components when it is missing.
  void LoadXml(const AnsiString& Text);

  // Every Component element, in document order, applied to the window
  // (ID = the window's name) or to its component of that name; settings
  // in document order, their texts converted for the interface.
  void ApplyToForm(vcl::TComponent* Form);
  // Defaults of the grid package's combo boxes that are visible, placed
  // (Left > 0) and bound to a dataset: every non-empty DefaultText is
  // written into the combo's field with its edit-text conversion.
  void ApplyComboDefaults(vcl::TComponent* Form);
  // In the section named after the grid: every Field whose ID contains
  // "UDF", whose ControlType is "Combo" and whose DefaultText is not blank
  // writes that text into the grid dataset's visible field of that name.
  void ApplyGridDefaults(vcl::TComponent* Grid);
  // The settings of the section's Field elements applied to the grid
  // dataset's fields (not to memo fields), then their Index settings as
  // column positions, in numeric order. Nothing without the section.
  void ApplyToGridFields(vcl::TComponent* Grid, const AnsiString& SectionName);

  AnsiString GetComponentValue(const AnsiString& ID, const AnsiString& Name) const;
  AnsiString GetFieldValue(const AnsiString& SectionName, const AnsiString& FieldID,
                           const AnsiString& Name) const;
  // The last five characters of the ID of every node XPath selects below
  // the document element, joined with commas in document order.
  AnsiString ListIds(const AnsiString& XPath) const;

  // Element lookup below Parent: the first child element named Name (and,
  // with an ID, whose ID attribute equals it); with Create a missing one is
  // made (with its ID) and appended. nullptr when missing and not created.
  static vcl::IXMLDOMNodePtr FindChild(const vcl::IXMLDOMNodePtr& Parent, const AnsiString& Name,
                                       bool Create);
  static vcl::IXMLDOMNodePtr FindChild(const vcl::IXMLDOMNodePtr& Parent, const AnsiString& Name,
                                       const AnsiString& ID, bool Create);

  const vcl::IXMLDOMDocumentPtr& Document() const { return FDocument; }
  const vcl::IXMLDOMNodePtr& DocumentElement() const { return FRoot; }
  const vcl::IXMLDOMNodePtr& Components() const { return FComponents; }
  // The document as XML text.
  AnsiString Xml() const { return FDocument->xml(); }

  // Set by the window that uses the document.
  TCodeConverter* MzConverter = nullptr;

 private:
  struct TNoDocument {};
  explicit TMT_Doc(TNoDocument);
  void FindElements();
  vcl::TDataSet* GridDataSet(vcl::TComponent* Grid) const;

  vcl::IXMLDOMDocumentPtr FDocument;
  vcl::IXMLDOMNodePtr FRoot;
  vcl::IXMLDOMNodePtr FComponents;
};

}  // namespace dizo
