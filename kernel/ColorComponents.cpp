/*
 * Turns XML rules into a collection that links each rule to a component of a form, then colours
 * those components from style texts read out of a dataset. Ordinary controls and grids take
 * separate paths. Controls go through SaveControls, ApplyControlColors and RestoreControls, which
 * share the look saved in each rule, so saving has to come before applying or restoring. Grid
 * cells go through ApplyGridColors, which changes only the brush and font passed in and saves
 * nothing. Both paths read their settings through StyleValue and StyleColor.
 */
#include "kernel/ColorComponents.h"

#include <optional>

#include "kernel/MT_Doc.h"
#include "kernel/knlProps.h"
#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Grids.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TColorCondition)
VCL_IMPLEMENT_CLASS(TColorConditions)
VCL_IMPLEMENT_CLASS(TColorComponent)
VCL_IMPLEMENT_CLASS(TColorComponents)

TColor InverseColor(TColor Colour) {
  // A system colour is an index, not red, green and blue parts, so it is resolved before the parts
  // are taken. For example, 255 (pure red) gives RGB(0, 255, 255), which is 16776960.
  TColor rgb = ColorToRGB(Colour);
  return RGB(Byte(255 - GetRValue(rgb)), Byte(255 - GetGValue(rgb)), Byte(255 - GetBValue(rgb)));
}

// Walks the settings from left to right and returns the first match, ignoring the case of the
// name. In "bkcolor=255;bold=Y" a search for "bold" passes over the first setting, which ends at
// 11, and goes on at 12 to return "Y". The value is not trimmed, so callers that compare it with
// "Y" need that exact text.
AnsiString StyleValue(const AnsiString& Style, const AnsiString& Name) {
  // Settings are matched by their whole name, so that one name inside
  // another ("xbkcolor") or inside a message does not answer for it.
  size_t pos = 0;
  // The position moves past the separator on each pass, so it ends at size + 1 and the loop stops
  // even when the text is empty or ends in ";".
  while (pos <= Style.size()) {
    size_t end = Style.find(';', pos);
    if (end == AnsiString::npos) end = Style.size();
    AnsiString setting = Style.substr(pos, end - pos);
    pos = end + 1;
    size_t eq = setting.find('=');
    if (eq == AnsiString::npos || !SameText(Trim(setting.substr(0, eq)), Name)) continue;
    AnsiString value = setting.substr(eq + 1);
    return value == "'" ? AnsiString() : value;
  }
  return {};
}

namespace {

// A colour number of a style text; raises EConvertError for other text.
std::optional<TColor> StyleColor(const AnsiString& style, const char* name) {
  // A missing, empty or blank setting means "leave this colour alone" and must not reach StrToInt,
  // which would raise.
  AnsiString value = Trim(StyleValue(style, name));
  if (value.empty()) return std::nullopt;
  return StrToInt(value);
}

// Grids are kept out of the control path because their colours are set cell by cell in
// ApplyGridColors.
bool IsGridTarget(const TComponent* c) { return Is<TCustomGrid>(c); }

TFont* FontOf(TComponent* c) { return dynamic_cast<TFont*>(GetObjectPropByName(c, "Font")); }

PPropInfo ColorProp(TComponent* c) {
  if (c == nullptr) return nullptr;
  PPropInfo prop = GetPropInfo(c, "Color");
  // Only an integer property is accepted, because callers read and write it through GetOrdProp and
  // SetOrdProp.
  return prop != nullptr && prop->PropType->Kind == tkInteger ? prop : nullptr;
}

// Puts back what SaveControls stored, so the rule must have been saved first. The target must not
// be nullptr; callers skip such rules.
void RestoreLook(TColorComponent* item) {
  TComponent* target = item->Component;
  if (TFont* font = FontOf(target)) {
    font->SetColor(item->SavedFont()->Color());
    font->SetStyle(item->SavedFont()->Style());
  }
  if (PPropInfo color = ColorProp(target); color != nullptr && color->IsWritable())
    SetOrdProp(target, color, item->SavedColor);
}

// A style text applied to a control that has a colour and a font.
void ApplyStyle(TColorComponent* item, const AnsiString& style) {
  TComponent* target = item->Component;
  TFont* font = FontOf(target);
  PPropInfo color = ColorProp(target);
  // The control is coloured only when it has both a font and a writable colour; otherwise nothing
  // on it is touched.
  if (font == nullptr || color == nullptr || !color->IsWritable()) return;
  try {
    // Both numbers are parsed before the control is changed. An empty style passes through here
    // too: it clears the font style, while colours set by an earlier style stay until
    // RestoreControls.
    std::optional<TColor> back = StyleColor(style, "bkcolor");
    std::optional<TColor> fore = StyleColor(style, "colorx");
    font->SetStyle({});
    // Only a control in the plain window colours takes a background, so
    // that read-only (button-face) controls keep showing as such.
    TColor saved = item->SavedColor;
    if (back && (saved == clWhite || saved == clWindow || saved == clHighlightText))
      SetOrdProp(target, color, *back);
    if (fore) {
      // Read after the background may have been set, so the font is compared with the colour now
      // showing. With "bkcolor=255;colorx=255" on a white control both would be red, so the font
      // becomes 16776960 instead.
      TColor own = TColor(GetOrdProp(target, color));
      font->SetColor(ColorToRGB(*fore) == ColorToRGB(own) ? InverseColor(*fore) : *fore);
    }
    TFontStyles styles;
    if (StyleValue(style, "bold") == "Y") styles.Include(fsBold);
    if (StyleValue(style, "italic") == "Y") styles.Include(fsItalic);
    font->SetStyle(styles);
  } catch (const std::exception&) {
    // The control keeps a readable look: its own, never white on white.
    RestoreLook(item);
  }
}

}  // namespace

// ---------------------------------------------------------------------------

void TColorCondition::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TColorCondition*>(Source)) {
    Value = s->Value;
    ColorX = s->ColorX;
    BkColor = s->BkColor;
    Msg = s->Msg;
    Selected = s->Selected;
    return;
  }
  TCollectionItem::Assign(Source);
}

TColorConditions::TColorConditions(TPersistent* Owner) : TCollection(TColorCondition::StaticClass(), Owner) {}

TColorCondition* TColorConditions::Add() { return static_cast<TColorCondition*>(TCollection::Add()); }

TColorCondition* TColorConditions::GetItem(int Index) const {
  return static_cast<TColorCondition*>(Items(Index));
}

// Each rule owns its conditions and its saved font, and both are freed with it. Component is only
// a pointer to something the rule does not own.
TColorComponent::TColorComponent(TCollection* Collection)
    : TCollectionItem(Collection),
      FConditions(std::make_unique<TColorConditions>(this)),
      FSavedFont(std::make_unique<TFont>()) {}

TColorComponent::~TColorComponent() = default;

TColorComponents::TColorComponents(TComponent* Form)
    : TCollection(TColorComponent::StaticClass(), Form), FForm(Form) {}

TColorComponent* TColorComponents::Add() { return static_cast<TColorComponent*>(TCollection::Add()); }

TColorComponent* TColorComponents::GetItem(int Index) const {
  return static_cast<TColorComponent*>(Items(Index));
}

// The caller owns the returned collection. Form may be nullptr; the rules are then still built,
// but without targets.
std::unique_ptr<TColorComponents> TColorComponents::CreateFromXml(TComponent* Form,
                                                                  const AnsiString& SectionName,
                                                                  const AnsiString& XmlText) {
  IXMLDOMDocumentPtr doc;
  try {
    doc = LoadXmlText(XmlText);
  } catch (const std::exception&) {
    throw Exception("颜色管理xml格式错误");
  }
  auto rules = std::make_unique<TColorComponents>(Form);
  const bool body = SectionName == "body";
  // The section is matched by name rather than spliced into a query.
  IXMLDOMNodeListPtr managers = doc->selectNodes("//colormanager");
  for (int m = 0; m < managers->length(); ++m) {
    for (auto section = managers->item(m)->firstChild(); section != nullptr;
         section = section->nextSibling()) {
      // Whitespace and comments between the tags are nodes as well, so each level checks for
      // elements before comparing names.
      if (section->nodeType() != NODE_ELEMENT || section->nodeName() != SectionName) continue;
      for (auto node = section->firstChild(); node != nullptr; node = node->nextSibling()) {
        // Rules that are not enabled are dropped before Add, so they never take part in
        // FindByField or block a whole-row rule.
        if (node->nodeType() != NODE_ELEMENT || node->nodeName() != "component" ||
            VarToStr(node->getAttribute("enable")) != "Y")
          continue;
        TColorComponent* item = rules->Add();
        item->Name = VarToStr(node->getAttribute("name"));
        // In "body", a component "TB004" gets the grid gdBody1 as target and "TB004" as key. In
        // "head", the same name is looked up on the form and the key stays empty.
        if (!body || item->Name == "gdBody1") {
          item->Component = Form != nullptr ? Form->FindComponent(item->Name) : nullptr;
        } else {
          item->Component = Form != nullptr ? Form->FindComponent("gdBody1") : nullptr;
          item->Key = item->Name;
        }
        for (auto c = node->firstChild(); c != nullptr; c = c->nextSibling()) {
          if (c->nodeType() != NODE_ELEMENT || c->nodeName() != "condition") continue;
          TColorCondition* condition = item->Conditions()->Add();
          // The attributes stay as text, so a colour that is no number does not make loading fail.
          condition->Value = VarToStr(c->getAttribute("value"));
          condition->ColorX = VarToStr(c->getAttribute("colorx"));
          condition->BkColor = VarToStr(c->getAttribute("bkcolor"));
          condition->Msg = VarToStr(c->getAttribute("msg"));
        }
      }
    }
  }
  return rules;
}

TColorComponent* TColorComponents::FindRule(const AnsiString& ComponentName, const AnsiString& Key) const {
  for (int i = 0; i < Count(); ++i) {
    TColorComponent* item = GetItem(i);
    // Rules whose component was not found on the form are passed over. An empty Key finds the rule
    // for the component as a whole.
    if (item->Component != nullptr && SameText(item->Component->Name(), ComponentName) &&
        SameText(item->Key, Key))
      return item;
  }
  return nullptr;
}

TColorComponent* TColorComponents::FindByField(const AnsiString& Key) const {
  // Rules without a column have an empty key, so an empty search would otherwise match one of
  // them.
  if (Key.empty()) return nullptr;
  for (int i = 0; i < Count(); ++i)
    if (SameText(GetItem(i)->Key, Key)) return GetItem(i);
  return nullptr;
}

// Call this while the controls still have their own look. A call after colouring would store the
// rule colours as the look to go back to.
void TColorComponents::SaveControls() {
  for (int i = 0; i < Count(); ++i) {
    TColorComponent* item = GetItem(i);
    TComponent* target = item->Component;
    if (target == nullptr || IsGridTarget(target)) continue;
    if (TFont* font = FontOf(target)) {
      item->SavedFont()->SetColor(font->Color());
      item->SavedFont()->SetStyle(font->Style());
    }
    // White is set first so that a target without a colour property does not keep a value from an
    // earlier save.
    item->SavedColor = clWhite;
    try {
      if (PPropInfo color = ColorProp(target)) item->SavedColor = TColor(GetOrdProp(target, color));
    } catch (const std::exception&) {
      item->SavedColor = clWhite;
    }
  }
}

void TColorComponents::RestoreControls() {
  for (int i = 0; i < Count(); ++i) {
    TColorComponent* item = GetItem(i);
    if (item->Component == nullptr || IsGridTarget(item->Component)) continue;
    try {
      // Guarded per rule, so one failing control does not stop the others from being restored.
      RestoreLook(item);
    } catch (const std::exception&) {
      // A control that refuses its own look is left as it is.
    }
  }
}

void TColorComponents::ApplyControlColors(TDataSet* ColourDataSet) {
  for (int i = 0; i < Count(); ++i) {
    TColorComponent* item = GetItem(i);
    TComponent* target = item->Component;
    if (target == nullptr || IsGridTarget(target)) continue;
    AnsiString style;
    try {
      // The style comes from the dataset's current row, so the caller positions it first. A closed
      // or empty dataset, or a missing field, gives an empty style.
      TField* field = ColourDataSet != nullptr && ColourDataSet->Active()
                          ? ColourDataSet->FindField(target->Name())
                          : nullptr;
      if (field != nullptr && !ColourDataSet->IsEmpty()) style = field->AsString();
    } catch (const std::exception&) {
      style.clear();
    }
    ApplyStyle(item, style);
  }
}

bool TColorComponents::ApplyGridColors(TComponent* Grid, TField* Field, TBrush* Brush, TFont* Font,
                                       TDataSet* ColourDataSet, const Variant& KeyValues,
                                       const AnsiString& KeyFields) {
  if (Grid == nullptr || Field == nullptr || Brush == nullptr || Font == nullptr || ColourDataSet == nullptr)
    return true;
  bool result = true;
  const AnsiString fieldName = Field->FieldName;
  for (int i = 0; i < Count(); ++i) {
    TColorComponent* item = GetItem(i);
    if (item->Component != Grid) continue;
    try {
      bool applies = !item->Key.empty() && SameText(item->Key, fieldName);
      // A whole-row rule gives way as soon as any rule is keyed by the drawn field, so a column
      // rule is not overwritten by the row's colours.
      if (!applies && item->Key.empty())
        applies = FindByField(fieldName) == nullptr && ColourDataSet->Active() &&
                  ColourDataSet->FindField(Grid->Name()) != nullptr;
      if (!applies || !ColourDataSet->Active()) continue;
      // Locate expects names separated by ";", so "A,B," becomes "A;B".
      AnsiString keys = StringReplace(KeyFields, ",", ";", {rfReplaceAll});
      while (!keys.empty() && keys.back() == ';') keys.pop_back();
      // This moves the colour dataset's cursor. A row that is not found just means no colouring
      // and does not count as a failure.
      if (!ColourDataSet->Locate(keys, KeyValues, {})) continue;
      // A rule whose column the colour data lacks fails like any other.
      const AnsiString style =
          ColourDataSet->FieldByName(item->Key.empty() ? Grid->Name() : item->Key)->AsString();
      if (style.empty()) continue;
      // Every number is read before anything changes, so a bad one leaves
      // the cell as it was.
      std::optional<TColor> back = StyleColor(style, "bkcolor");
      std::optional<TColor> fore = StyleColor(style, "colorx");
      if (back) Brush->SetColor(*back);
      if (fore) Font->SetColor(*fore);
      // Starts from the font's current styles, so bold and italic are added to what the cell
      // already has; ApplyStyle instead starts from none.
      TFontStyles styles = Font->Style();
      if (StyleValue(style, "bold") == "Y") styles.Include(fsBold);
      if (StyleValue(style, "italic") == "Y") styles.Include(fsItalic);
      Font->SetStyle(styles);
      // Compares the final colours, even if the rule set only one of them. With a black font and
      // "bkcolor=0", the text turns white.
      if (ColorToRGB(Brush->Color()) == ColorToRGB(Font->Color()))
        Font->SetColor(InverseColor(Font->Color()));
    } catch (const std::exception&) {
      result = false;
    }
  }
  return result;
}

}  // namespace dizo
