// Colour management: rules, kept in an XML text, that colour the controls
// and grid cells of a document window. Per section ("head", "body", ...) the
// rules name their components and list conditions (a value with a font
// colour, a background colour and a message):
//
//   <colormanager><body>
//     <component name="TB004" enable="Y">
//       <condition value="..." colorx="255" bkcolor="65535" msg="..."/>
//     </component>
//   </body></colormanager>
//
// The colours themselves arrive as style texts in the window's colour
// datasets, one field per coloured control or column, such as
// "bkcolor=255;colorx=0;bold=Y;italic=N".
#pragma once

#include <memory>

#include "platform/rtl/Collection.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/Variant.h"
#include "platform/vcl/Graphics.h"

namespace vcl {
class TDataSet;
class TField;
}  // namespace vcl

namespace dizo {

using vcl::AnsiString;
using vcl::TColor;

// The RGB complement of the colour (255 minus each of red, green and blue),
// of its RGB value for a system colour.
TColor InverseColor(TColor Colour);

// The value of one setting of a style text: the text after "Name=" of the
// setting of that name up to the next ";"; a lone "'" counts as empty.
AnsiString StyleValue(const AnsiString& Style, const AnsiString& Name);

class TColorCondition : public vcl::TCollectionItem {
  VCL_CLASS(TColorCondition, vcl::TCollectionItem)
  explicit TColorCondition(vcl::TCollection* Collection = nullptr) : vcl::TCollectionItem(Collection) {}
  void Assign(const vcl::TPersistent* Source) override;

  AnsiString Value;
  AnsiString ColorX;   // font colour
  AnsiString BkColor;  // background colour
  AnsiString Msg;
  // Marks the condition (the colour filter's selection); copied along.
  vcl::Byte Selected = 0;
};

class TColorConditions : public vcl::TCollection {
  VCL_CLASS(TColorConditions, vcl::TCollection)
  explicit TColorConditions(vcl::TPersistent* Owner = nullptr);
  TColorCondition* Add();
  TColorCondition* GetItem(int Index) const;
};

class TColorComponent : public vcl::TCollectionItem {
  VCL_CLASS(TColorComponent, vcl::TCollectionItem)
  explicit TColorComponent(vcl::TCollection* Collection = nullptr);
  ~TColorComponent() override;

  // The coloured component (nullptr when the window has none of the name).
  vcl::TComponent* Component = nullptr;
  TColorConditions* Conditions() const { return FConditions.get(); }
  AnsiString Name;
  // The control's own look while rules colour it.
  vcl::TFont* SavedFont() const { return FSavedFont.get(); }
  TColor SavedColor = vcl::clWhite;
  // For a column rule of the body grid: the column's field name; else empty.
  AnsiString Key;

 private:
  std::unique_ptr<TColorConditions> FConditions;
  std::unique_ptr<vcl::TFont> FSavedFont;
};

class TColorComponents : public vcl::TCollection {
  VCL_CLASS(TColorComponents, vcl::TCollection)
  explicit TColorComponents(vcl::TComponent* Form = nullptr);

  // The enabled components of the section, in document order. In the
  // section "body" a rule of another name than "gdBody1" colours a column
  // of "gdBody1": its target is that grid and its key the name. A text
  // that does not parse raises Exception "颜色管理xml格式错误".
  static std::unique_ptr<TColorComponents> CreateFromXml(vcl::TComponent* Form, const AnsiString& SectionName,
                                                         const AnsiString& XmlText);

  vcl::TComponent* Form() const { return FForm; }
  TColorComponent* Add();
  TColorComponent* GetItem(int Index) const;

  // The first rule whose target is named ComponentName and whose key is Key.
  TColorComponent* FindRule(const AnsiString& ComponentName, const AnsiString& Key) const;
  // The first rule with that key; none for an empty key.
  TColorComponent* FindByField(const AnsiString& Key) const;

  // Saves (and puts back) the font colour, font style and colour of every
  // target that is not a grid; a target without a colour counts as white.
  void SaveControls();
  void RestoreControls();
  // Applies to every target that is not a grid the style text of the
  // colour dataset's field named after it. Never raises: a style that fails
  // puts the control's saved look back.
  void ApplyControlColors(vcl::TDataSet* ColourDataSet);
  // While a cell of Field in Grid is drawn: colours Brush and Font from the
  // colour dataset's row of the key values (KeyFields separated by ","). A
  // rule with a key colours its column; a rule without one colours the
  // whole row when no rule is keyed by the drawn field and the colour
  // dataset has a field named like the grid. False when a rule failed (a
  // colour that is no number, key fields or a style column that the colour
  // dataset lacks; the cell keeps what was set before it); the other rules
  // still apply.
  bool ApplyGridColors(vcl::TComponent* Grid, vcl::TField* Field, vcl::TBrush* Brush, vcl::TFont* Font,
                       vcl::TDataSet* ColourDataSet, const vcl::Variant& KeyValues,
                       const AnsiString& KeyFields);

 private:
  vcl::TComponent* FForm;
};

}  // namespace dizo
