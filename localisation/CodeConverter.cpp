/*
 * Converts the texts and fonts of a live form between Big5 and GB, and does the same for single
 * values and variant arrays. A mode number steers everything: 1 turns Big5 into GB, 2 turns GB
 * into Big5, and other numbers leave texts as they are. The constructor takes the modes from the
 * client configuration; ConvertForm then passes the components the form owns to ConvertComponent,
 * which handles published properties found by name and afterwards the texts peculiar to certain
 * classes. ConvertFormExcept first fills the shared exception list that ConvertComponent consults.
 * Texts are overwritten in place and nothing marks a form as done, so a second call converts it
 * again.
 */
#include "localisation/CodeConverter.h"

#include <span>

#include "kernel/ZaradaIniC.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/ListView.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Tabs.h"
#include "platform/vcl/TreeView.h"

namespace dizo {

using vcl::GetPropInfo;
using vcl::PPropInfo;
using vcl::TStrings;

VCL_IMPLEMENT_CLASS(TCodeConverter)
VCL_PUBLISHED(TCodeConverter) { Prop("DesignType", &TCodeConverter::DesignType); }

namespace {

// Joins a component name and its property names into one string of the exception list: "Edit1" and
// "CAPTION" are stored as "Edit1\x03CAPTION".
const char ExceptSeparator = '\x03';

// True when the object's class or one of its ancestors has the name.
bool IsClassNamed(const vcl::TObject* object, const char* className) {
  // Climbs from the object's own class to the root, so descendants of the named class match too.
  // The comparison is case-sensitive.
  for (vcl::TClass cls = object->ClassType(); cls != nullptr; cls = cls->ClassParent())
    if (cls->ClassName() == className) return true;
  return false;
}

// A null component gives false, because dynamic_cast of a null pointer is null.
template <class T>
bool Is(const TComponent* component) {
  return dynamic_cast<const T*>(component) != nullptr;
}

// A published, writable text property, or nullptr.
PPropInfo TextProp(TComponent* component, const char* name) {
  PPropInfo prop = GetPropInfo(component, name);
  // The tests for kind and write access let callers try a property name on any component: one that
  // lacks it, or has it read-only or as another type, is passed over.
  if (prop == nullptr || !vcl::tkStrings.Contains(prop->PropType->Kind) || !prop->IsWritable())
    return nullptr;
  return prop;
}

// A published string-list property, or nullptr.
TStrings* StringsProp(TComponent* component, const char* name) {
  // The declared type must be TStrings itself; a property declared with a descendant type is not
  // taken.
  if (!TCodeConverter::IsPropOfType(component, name, "TStrings")) return nullptr;
  return dynamic_cast<TStrings*>(vcl::GetObjectProp(component, name));
}

// The entry's fields: the component name, then the property names.
std::vector<AnsiString> ExceptFields(const AnsiString& entry) {
  // There is at least one field, even for an empty entry, so callers may read index 0 without a
  // test. "Edit1\x03FONT" gives "Edit1" and "FONT"; a trailing separator gives an empty last
  // field.
  std::vector<AnsiString> fields;
  size_t start = 0;
  for (;;) {
    const size_t end = entry.find(ExceptSeparator, start);
    fields.push_back(entry.substr(start, end == AnsiString::npos ? AnsiString::npos : end - start));
    if (end == AnsiString::npos) break;
    start = end + 1;
  }
  return fields;
}

}  // namespace

TCodeConverter::TCodeConverter(TComponent* AOwner)
    : TComponent(AOwner), exceptList_(std::make_unique<vcl::TStringList>()) {
  // Must come first: the test below decides by the modes read here whether a translator is
  // created.
  LoadCodePages();
  // The data mode needs the library as well: a GB interface over a Big5
  // database converts its values even where the interface converts nothing.
#if EDITION != 50
  if (uiMode_ != 0 || dataMode_ != 0) translator_ = std::make_unique<TTranslator>();
#endif
}

TCodeConverter::~TCodeConverter() = default;

// Copies the settings into members, so a later change of the configuration is not noticed until
// this runs again.
void TCodeConverter::LoadCodePages() {
  const TConfigSnapshot config = ClientConfig();
  sysCodePage_ = config.SysCodePage;
  uiCodePage_ = config.UICodePage;
  dbCodePage_ = config.DBCodePage;
  uiMode_ = config.UIMode;
  dataMode_ = config.DataMode;
}

#if EDITION == 50
// Until object_ holds something, the conversions hand back their input unchanged.
bool TCodeConverter::CanConvert() const { return !vcl::VarIsEmpty(object_) && !vcl::VarIsNull(object_); }

AnsiString TCodeConverter::BIG5ToGB(const AnsiString& S) {
  if (S.empty() || !CanConvert()) return S;
  return vcl::VarToStr(object_.Invoke("BIG5toGB", {Variant(S)}));
}

AnsiString TCodeConverter::GBToBIG5(const AnsiString& S) {
  if (S.empty() || !CanConvert()) return S;
  return vcl::VarToStr(object_.Invoke("GBtoBig5", {Variant(S)}));
}

namespace {
// The object's conversion of one value.
Variant ObjectValue(const vcl::OleObject& object, int mode, const Variant& value) {
  // Any mode but 1 selects GB to Big5, so the caller must already have ruled out everything except
  // 1 and 2.
  return object.Invoke(mode == 1 ? "BIG5toGB" : "GBtoBig5", {value});
}
}  // namespace
#else
// With both modes 0 the constructor creates no translator, and every conversion then returns its
// input.
bool TCodeConverter::CanConvert() const { return translator_ != nullptr; }

AnsiString TCodeConverter::BIG5ToGB(const AnsiString& S) {
  if (S.empty() || !translator_) return S;
  return translator_->BIG5ToGB(S);
}

AnsiString TCodeConverter::GBToBIG5(const AnsiString& S) {
  if (S.empty() || !translator_) return S;
  return translator_->GBToBIG5(S);
}
#endif

AnsiString TCodeConverter::TextByMode(int mode, const AnsiString& S) {
  if (mode == 1) return BIG5ToGB(S);
  if (mode == 2) return GBToBIG5(S);
  return S;
}

Variant TCodeConverter::ConvertValue(int mode, const Variant& value) {
  // Empty and null leave here, before VarToStr could turn them into a text.
  if (mode == 0 || !CanConvert() || vcl::VarIsEmpty(value) || vcl::VarIsNull(value)) return value;
  if (vcl::VarIsArray(value)) return ConvertArray(mode, value);
#if EDITION == 50
  if (mode == 1 || mode == 2) return ObjectValue(object_, mode, value);
#else
  // The result is a string variant whatever the type of the input: the integer 12 comes back as
  // the text "12".
  if (mode == 1 || mode == 2) return Variant(TextByMode(mode, vcl::VarToStr(value)));
#endif
  return value;
}

// Works element by element within the existing bounds. Elements that are arrays are converted
// recursively, in two dimensions by way of ConvertValue. An array of three or more dimensions is
// returned as it came.
Variant TCodeConverter::ConvertArray(int mode, const Variant& value) {
  Variant result = value;
  const int dims = vcl::VarArrayDimCount(value);
  if (dims == 1) {
    for (int i = vcl::VarArrayLowBound(value, 1); i <= vcl::VarArrayHighBound(value, 1); ++i) {
      const Variant element = result.GetElement({i});
      if (vcl::VarIsArray(element))
        result.PutElement({i}, ConvertArray(mode, element));
      else if ((mode == 1 || mode == 2) && !vcl::VarIsNull(element) && !vcl::VarIsEmpty(element))
        result.PutElement({i}, ConvertValue(mode, element));
    }
  } else if (dims == 2) {
    for (int i = vcl::VarArrayLowBound(value, 1); i <= vcl::VarArrayHighBound(value, 1); ++i)
      for (int j = vcl::VarArrayLowBound(value, 2); j <= vcl::VarArrayHighBound(value, 2); ++j)
        result.PutElement({i, j}, ConvertValue(mode, result.GetElement({i, j})));
  }
  return result;
}

namespace {
// Runs the conversion and falls back to the unconverted value when it throws a std::exception, so
// the two Revert methods do not pass such a failure on to their callers.
template <class F>
Variant Reverting(const Variant& value, F convert) {
  try {
    return convert();
  } catch (const std::exception&) {
    return value;
  }
}
}  // namespace

// Takes a value from the interface back to its former encoding by running the opposite direction:
// with interface mode 1 (Big5 shown as GB) the value goes through mode 2, and the other way round.
Variant TCodeConverter::RevertUIValue(const Variant& value) {
  if (uiMode_ != 1 && uiMode_ != 2) return value;
  return Reverting(value, [&] { return ConvertValue(uiMode_ == 1 ? 2 : 1, value); });
}

// The same reversal by the data mode, which is independent of the interface mode: one may be 0
// while the other converts.
Variant TCodeConverter::RevertDataValue(const Variant& value) {
  if (dataMode_ != 1 && dataMode_ != 2) return value;
  return Reverting(value, [&] { return ConvertValue(dataMode_ == 1 ? 2 : 1, value); });
}

// Modes 3 and 4 matter only here: they choose a character set although TextByMode leaves texts
// alone for them. The face name is the same in both branches, only the character set differs. A
// null font is accepted, and an unlisted mode changes nothing.
void TCodeConverter::SetFontCharset(int mode, vcl::TFont* font) {
  if (font == nullptr) return;
  if (mode == 0 || mode == 1 || mode == 4) {
    font->SetName("SimSun");
    font->SetCharset(vcl::GB2312_CHARSET);
  } else if (mode == 2 || mode == 3) {
    font->SetName("SimSun");
    font->SetCharset(vcl::CHINESEBIG5_CHARSET);
  }
}

// Compares the declared type name, ignoring case; a property of a descendant type does not match.
// A null component or a missing property gives false.
bool TCodeConverter::IsPropOfType(TComponent* component, const AnsiString& propName,
                                  const AnsiString& typeName) {
  if (component == nullptr) return false;
  PPropInfo prop = GetPropInfo(component, propName);
  return prop != nullptr && vcl::SameText(prop->PropType->Name, typeName);
}

void TCodeConverter::ConvertCaption(TComponent* component, int mode) {
  if (PPropInfo prop = TextProp(component, "Caption")) {
    const AnsiString text = vcl::GetStrProp(component, prop);
    // An empty caption is not written back, so the property's setter does not run needlessly.
    if (!text.empty()) vcl::SetStrProp(component, prop, vcl::VarToStr(ConvertValue(mode, Variant(text))));
  }
}

void TCodeConverter::ConvertHints(TComponent* component, int mode) {
  // The length of the span below: edition 5.0 handles Hint only, the others ButtonHint as well.
  constexpr int kHintProps = EDITION == 50 ? 1 : 2;
  const char* const names[] = {"Hint", "ButtonHint"};
  for (const char* name : std::span(names, kHintProps)) {
    if (PPropInfo prop = TextProp(component, name)) {
      const AnsiString text = vcl::GetStrProp(component, prop);
      if (!text.empty()) vcl::SetStrProp(component, prop, vcl::VarToStr(ConvertValue(mode, Variant(text))));
    }
  }
}

void TCodeConverter::ConvertFont(TComponent* component, int mode) {
  if (IsPropOfType(component, "Font", "TFont"))
    SetFontCharset(mode, dynamic_cast<vcl::TFont*>(vcl::GetObjectProp(component, "Font")));
}

void TCodeConverter::ConvertTitleFont(TComponent* component, int mode) {
  if (IsPropOfType(component, "TitleFont", "TFont"))
    SetFontCharset(mode, dynamic_cast<vcl::TFont*>(vcl::GetObjectProp(component, "TitleFont")));
}

void TCodeConverter::ConvertStrings(TStrings* list, int mode) {
  if (list == nullptr || list->Count() == 0) return;
  // The list is converted as one text and replaced as a whole, which can lose a selection tied to
  // it; callers that have one must save it first.
  list->SetText(vcl::VarToStr(ConvertValue(mode, Variant(list->Text()))));
}

void TCodeConverter::ConvertStringsProp(TComponent* component, const char* propName, int mode) {
  TStrings* list = StringsProp(component, propName);
  if (list == nullptr) return;
  auto* combo = dynamic_cast<vcl::TCustomComboBox*>(component);
  // Read before the items are replaced and set again afterwards, so that the user's choice
  // survives. -1 stands for no selection or no combo box, and then nothing is restored.
  const int index = combo != nullptr ? combo->ItemIndex() : -1;
  ConvertStrings(list, mode);
  if (combo != nullptr && combo->Items()->Count() > 0 && index >= 0) combo->SetItemIndex(index);
}

void TCodeConverter::ConvertItems(TComponent* component, int mode) {
  ConvertStringsProp(component, "Items", mode);
}

void TCodeConverter::ConvertLines(TComponent* component, int mode) {
  ConvertStringsProp(component, "Lines", mode);
}

// Changes standard combo box and list box styles to their owner-drawn counterparts; other styles
// stay. In modes 1 and 2 the csOwnerDrawVariable given to a csDropDown box is not final:
// ConvertComboBoxStyle runs later and sets csOwnerDrawFixed.
void TCodeConverter::ConvertStyle(TComponent* component, int mode) {
  if (mode == 0) return;
  PPropInfo prop = GetPropInfo(component, "Style");
  if (prop == nullptr || !prop->IsWritable()) return;
  if (vcl::SameText(prop->PropType->Name, "TComboBoxStyle")) {
    auto* combo = dynamic_cast<vcl::TCustomComboBox*>(component);
    const int index = combo != nullptr ? combo->ItemIndex() : -1;
    const auto style = vcl::TComboBoxStyle(vcl::GetOrdProp(component, prop));
    if (style == vcl::csDropDown) vcl::SetOrdProp(component, prop, vcl::csOwnerDrawVariable);
    if (style == vcl::csDropDownList) vcl::SetOrdProp(component, prop, vcl::csOwnerDrawFixed);
    // Restores the selection only when the change of style has dropped it.
    if (combo != nullptr && combo->Items()->Count() > 0 && combo->ItemIndex() < 0 && index >= 0)
      combo->SetItemIndex(index);
  } else if (vcl::SameText(prop->PropType->Name, "TListBoxStyle")) {
    if (vcl::GetOrdProp(component, prop) == vcl::lbStandard)
      vcl::SetOrdProp(component, prop, vcl::lbOwnerDrawFixed);
  }
}

void TCodeConverter::ConvertPanels(TComponent* component, int mode) {
  auto* bar = dynamic_cast<vcl::TStatusBar*>(component);
  if (bar == nullptr) return;
  for (int i = 0; i < bar->PanelCount(); ++i) {
    vcl::TStatusPanel& panel = bar->Panels(i);
    panel.Text = vcl::VarToStr(ConvertValue(mode, Variant(panel.Text)));
  }
}

void TCodeConverter::ConvertFormCaption(TComponent* form, int mode) {
  // A form's built-in caption is GB; on a Big5 system it is shown in Big5
  // whatever the interface mode.
  if (sysCodePage_ != "950") return;
  if (PPropInfo prop = TextProp(form, "Caption")) {
    const AnsiString text = vcl::GetStrProp(form, prop);
    vcl::SetStrProp(form, prop, vcl::VarToStr(ConvertValue(2, Variant(text))));
  }
}

// Visits only the components the form itself owns; what those own in turn is not walked, apart
// from the list view of a select panel. Nothing happens for a null form, interface mode 0 or a
// missing converter.
void TCodeConverter::ConvertForm(TComponent* form, const AnsiString& exceptionTag, bool withGrids) {
  if (form == nullptr || !CanConvert() || uiMode_ == 0) return;
  // The form is not among its own components, so its caption and hint are handled apart from the
  // loop.
  ConvertFormCaption(form, uiMode_);
  ConvertHints(form, uiMode_);
  if (vcl::Screen != nullptr) {
    // These fonts belong to the whole application, so the change also shows in other forms.
    SetFontCharset(uiMode_, vcl::Screen->IconFont());
    SetFontCharset(uiMode_, vcl::Screen->HintFont());
    SetFontCharset(uiMode_, vcl::Screen->MenuFont());
  }
  // Switching hints off and on again builds the hint window with the new font.
  if (vcl::Application != nullptr) {
    vcl::Application->ShowHint = !vcl::Application->ShowHint;
    vcl::Application->ShowHint = !vcl::Application->ShowHint;
  }
  for (int i = 0; i < form->ComponentCount(); ++i)
    ConvertComponent(form->Components(i), exceptionTag, withGrids);
}

void TCodeConverter::ConvertComponent(TComponent* component, const AnsiString& exceptionTag, bool withGrids) {
  const int mode = uiMode_;
  bool listed = false;
  AnsiString entry;
  // The tag's content is never looked at: any non-empty one switches the exception list on, and an
  // empty one ignores entries left from an earlier call.
  if (!exceptionTag.empty()) {
    // The loop ends at the first match, so entry still holds that match for the code below. Names
    // are compared without regard to case.
    for (int i = 0; i < exceptList_->Count() && !listed; ++i) {
      entry = exceptList_->Strings(i);
      listed = vcl::SameText(ExceptFields(entry)[0], component->Name());
    }
  }
  if (listed) {
    // Cuts the component off from its parent's font; otherwise a converted parent font would be
    // inherited and the exception would have no effect on it.
    if (PPropInfo prop = GetPropInfo(component, "ParentFont"); prop != nullptr && prop->IsWritable())
      vcl::SetOrdProp(component, prop, 0);
    const auto fields = ExceptFields(entry);
    // An entry with just a name, such as "Edit1", holds back all the property conversions.
    // "Edit1\x03CAPTION" holds back the caption and converts the rest.
    if (fields.size() > 1 && !fields[1].empty()) {
      // A property is kept when its name occurs anywhere in the entry.
      const AnsiString upper = vcl::UpperCase(entry);
      // The search is for a substring, so one name can cover several: "Grid1\x03TITLEFONT"
      // contains "FONT" as well and keeps both fonts.
      auto unless = [&](const char* name, void (TCodeConverter::*convert)(TComponent*, int)) {
        if (upper.find(name) == AnsiString::npos) (this->*convert)(component, mode);
      };
      unless("CAPTION", &TCodeConverter::ConvertCaption);
      unless("HINT", &TCodeConverter::ConvertHints);
      unless("FONT", &TCodeConverter::ConvertFont);
      unless("TITLEFONT", &TCodeConverter::ConvertTitleFont);
      unless("ITEMS", &TCodeConverter::ConvertItems);
      unless("LINES", &TCodeConverter::ConvertLines);
      unless("STYLE", &TCodeConverter::ConvertStyle);
      unless("PANELS", &TCodeConverter::ConvertPanels);
    }
  } else {
    ConvertFont(component, mode);
    ConvertTitleFont(component, mode);
    ConvertCaption(component, mode);
    ConvertHints(component, mode);
    ConvertItems(component, mode);
    ConvertLines(component, mode);
    ConvertStyle(component, mode);
    ConvertPanels(component, mode);
  }
  // Stands outside both branches, so listed components also get the conversion for their class; an
  // entry restrains only the properties above.
  if (!ConvertClassFirst(component, mode, withGrids)) ConvertClassSecond(component, mode, withGrids);
}

void TCodeConverter::ConvertTabSet(TComponent* component, int mode) {
  // The cast is not tested here or in the other class methods: the caller has already checked the
  // class.
  auto* tabSet = dynamic_cast<vcl::TTabSet*>(component);
  TStrings* tabs = tabSet->Tabs();
  if (tabs->Count() == 0) return;
  const int index = tabSet->TabIndex();
  tabs->SetText(TextByMode(mode, tabs->Text()));
  // Puts the selected tab back if replacing the texts moved it, provided the index still exists.
  if (tabSet->TabIndex() != index && index < tabs->Count()) tabSet->SetTabIndex(index);
}

void TCodeConverter::ConvertListView(TComponent* component, int mode) {
  auto* view = dynamic_cast<vcl::TCustomListView*>(component);
  vcl::TListItems* items = view->Items();
  for (int col = 0; col < view->Columns()->Count(); ++col) {
    vcl::TListColumn* column = view->Column(col);
    // A column caption must be converted exactly once: here when there are no items, otherwise in
    // the pass for item 0 below.
    if (items->Count() == 0) column->SetCaption(TextByMode(mode, column->Caption()));
    for (int i = 0; i < items->Count(); ++i) {
      if (i == 0) column->SetCaption(TextByMode(mode, column->Caption()));
      vcl::TListItem* item = items->Item(i);
      // Column 0 is the item's own caption and column n is sub-item n - 1, so column 2 reads
      // sub-item 1. Items with fewer sub-items are skipped for that column.
      if (col == 0)
        item->SetCaption(TextByMode(mode, item->Caption()));
      else if (col - 1 < item->SubItems()->Count())
        item->SubItems()->SetStrings(col - 1, TextByMode(mode, item->SubItems()->Strings(col - 1)));
    }
  }
}

void TCodeConverter::ConvertTreeView(TComponent* component, int mode) {
  vcl::TTreeNodes* nodes = dynamic_cast<vcl::TCustomTreeView*>(component)->Items();
  for (int i = 0; i < nodes->Count(); ++i) nodes->Item(i)->SetText(TextByMode(mode, nodes->Item(i)->Text()));
}

void TCodeConverter::ConvertSelectPanel(TComponent* component, int mode) {
  if (TStrings* hints = StringsProp(component, "ChildHints"))
    for (int i = 0; i < hints->Count(); ++i) hints->SetStrings(i, TextByMode(mode, hints->Strings(i)));
  for (const char* name : {"BeginWords", "FinalWords"}) {
    if (TStrings* words = StringsProp(component, name)) {
      // The converted words are gathered apart and assigned in one step, so the property's list is
      // not altered while it is being read.
      vcl::TStringList converted;
      for (int i = 0; i < words->Count(); ++i) converted.Add(TextByMode(mode, words->Strings(i)));
      words->Assign(&converted);
    }
  }
  if (PPropInfo prop = TextProp(component, "HintWord"))
    vcl::SetStrProp(component, prop, TextByMode(mode, vcl::GetStrProp(component, prop)));
  // The panel's own list view, among the components it owns.
  for (int i = 0; i < component->ComponentCount(); ++i)
    if (Is<vcl::TCustomListView>(component->Components(i))) ConvertListView(component->Components(i), mode);
}

void TCodeConverter::ConvertComboBoxStyle(TComponent* component) {
  auto* combo = dynamic_cast<vcl::TCustomComboBox*>(component);
  // csSimple is kept; every other style ends as csOwnerDrawFixed.
  if (combo->Style != vcl::csSimple) combo->Style = vcl::csOwnerDrawFixed;
  // A box that has items but no selection comes out with its first item selected.
  if (combo->ItemIndex() < 0 && combo->Items()->Count() > 0) combo->SetItemIndex(0);
}

void TCodeConverter::ConvertNavigatorHints(TComponent* component, int mode) {
  TStrings* hints = dynamic_cast<vcl::TDBNavigator*>(component)->Hints();
  for (int i = 0; i < hints->Count(); ++i) hints->SetStrings(i, TextByMode(mode, hints->Strings(i)));
}

void TCodeConverter::ConvertStringGrid(TComponent* component, int mode) {
  auto* grid = dynamic_cast<vcl::TStringGrid*>(component);
  // Counting from 0 includes the fixed rows and columns, so headings are converted too.
  for (int col = 0; col < grid->ColCount(); ++col)
    for (int row = 0; row < grid->RowCount(); ++row) {
      const AnsiString text = grid->Cells(col, row);
      if (!text.empty()) grid->SetCells(col, row, TextByMode(mode, text));
    }
}

void TCodeConverter::ConvertAlignGrid(IStringAlignGridTexts& grid, int mode) {
  // Cells, columns and rows may have no list of their own; null and empty lists are passed over.
  auto items = [&](TStrings* list) {
    if (list != nullptr && list->Count() > 0) list->SetText(TextByMode(mode, list->Text()));
  };
  for (int col = 0; col < grid.GridColCount(); ++col) {
    for (int row = 0; row < grid.GridRowCount(); ++row) {
      grid.SetCellText(col, row, TextByMode(mode, grid.CellText(col, row)));
      grid.SetCellHint(col, row, TextByMode(mode, grid.CellHint(col, row)));
      SetFontCharset(uiMode_, grid.CellFont(col, row));
      items(grid.CellItems(col, row));
    }
    SetFontCharset(uiMode_, grid.ColFont(col));
    SetFontCharset(uiMode_, grid.FixedColFont(col));
    items(grid.ColItems(col));
  }
  // Rows need a loop of their own: inside the loop over columns, each row list would be converted
  // once per column.
  for (int row = 0; row < grid.GridRowCount(); ++row) {
    SetFontCharset(uiMode_, grid.RowFont(row));
    SetFontCharset(uiMode_, grid.FixedRowFont(row));
    items(grid.RowItems(row));
  }
}

// The classes whose texts are not all in the properties above: the first
// matching row of the first group, then, when none matched, of the second.
// The select panel of the controls layer is reached by its published lists
// and the list view it owns.
bool TCodeConverter::ConvertClassFirst(TComponent* component, int mode, bool withGrids) {
  // The mode is part of most conditions, so in mode 2 a list view or combo box matches nothing
  // here and falls through to ConvertClassSecond. Tab sets are settled here for both directions.
  if (Is<vcl::TCustomListView>(component) && mode == 1) {
    ConvertListView(component, mode);
  } else if (EDITION != 50 && Is<vcl::TTabSet>(component) && (mode == 1 || mode == 2)) {
    ConvertTabSet(component, mode);
  } else if (IsClassNamed(component, "TSelectPanel") && mode == 1) {
    ConvertSelectPanel(component, mode);
  } else if (Is<vcl::TCustomComboBox>(component) && mode == 1) {
    ConvertComboBoxStyle(component);
  } else if (auto* menu = dynamic_cast<vcl::TMenu*>(component)) {
    // Has no test of the mode, so menus become owner-drawn for every interface mode that gets this
    // far.
    menu->OwnerDraw = true;
  } else if (Is<vcl::TDBNavigator>(component) && mode == 1) {
    ConvertNavigatorHints(component, mode);
  } else if (withGrids && mode == 1 && Is<vcl::TCustomTreeView>(component)) {
    // Grids and trees are converted only when the caller asks for them with withGrids. The
    // align-grid test comes before TStringGrid, so a grid that is both takes the richer path with
    // hints, fonts and lists.
    ConvertTreeView(component, mode);
  } else if (auto* alignGrid = dynamic_cast<IStringAlignGridTexts*>(component);
             EDITION != 50 && alignGrid && withGrids && mode == 1) {
    ConvertAlignGrid(*alignGrid, mode);
  } else if (withGrids && mode == 1 && Is<vcl::TStringGrid>(component)) {
    ConvertStringGrid(component, mode);
  } else {
    return false;
  }
  return true;
}

bool TCodeConverter::ConvertClassSecond(TComponent* component, int mode, bool withGrids) {
  // Serves mode 2 only, after the first group has found no match. Menus and tab sets have no row
  // here because that group has already taken them.
  if (mode != 2) return false;
  if (Is<vcl::TCustomListView>(component)) {
    ConvertListView(component, mode);
  } else if (IsClassNamed(component, "TSelectPanel")) {
    ConvertSelectPanel(component, mode);
  } else if (Is<vcl::TCustomComboBox>(component)) {
    ConvertComboBoxStyle(component);
  } else if (Is<vcl::TDBNavigator>(component)) {
    ConvertNavigatorHints(component, mode);
  } else if (withGrids && Is<vcl::TCustomTreeView>(component)) {
    ConvertTreeView(component, mode);
  } else if (auto* alignGrid = dynamic_cast<IStringAlignGridTexts*>(component);
             EDITION != 50 && alignGrid && withGrids) {
    ConvertAlignGrid(*alignGrid, mode);
  } else if (withGrids && Is<vcl::TStringGrid>(component)) {
    ConvertStringGrid(component, mode);
  } else {
    return false;
  }
  return true;
}

void TCodeConverter::ConvertFormExcept(TComponent* form, const Variant& list, bool withGrids) {
  // Tested before the list is read, so a malformed list raises no error when there is nothing to
  // convert.
  if (!CanConvert() || uiMode_ == 0) return;
  // Removes the entries of the previous form, which would otherwise also apply to components of
  // the same name here.
  exceptList_->Clear();
  LoadExceptList(list, false);
  ConvertForm(form, "DO", withGrids);
}

// Each plain element of the outer array becomes one entry; a nested array is joined into one. The
// list ("Edit1", ("Grid1", "FONT", "ITEMS")) yields "Edit1" and "Grid1\x03FONT\x03ITEMS".
void TCodeConverter::LoadExceptList(const Variant& value, bool joined) {
  if (!vcl::VarIsArray(value)) {
    // Empty, null and an empty text mean no exceptions; any other single value is an error.
    if (vcl::VarIsEmpty(value) || vcl::VarIsNull(value) || vcl::VarToStr(value).empty()) return;
    throw vcl::EVariantError("The exception list of a form conversion is not an array: " +
                             vcl::VarToStr(value));
  }
  if (vcl::VarArrayDimCount(value) != 1)
    throw vcl::EVariantError("The exception list of a form conversion must have one dimension");
  for (int i = vcl::VarArrayLowBound(value, 1); i <= vcl::VarArrayHighBound(value, 1); ++i) {
    const Variant element = value.GetElement({i});
    if (vcl::VarIsArray(element)) {
      LoadExceptList(element, true);
    } else if (!joined) {
      exceptList_->Add(vcl::VarToStr(element));
    } else {
      if (!accumulator_.empty()) accumulator_ += ExceptSeparator;
      accumulator_ += vcl::VarToStr(element);
    }
  }
  if (joined) {
    exceptList_->Add(accumulator_);
    // Emptied so that the next nested array starts a new entry instead of extending this one.
    accumulator_.clear();
  }
}

// Shows the message as passed, without converting it; only the font follows the interface mode,
// and mode 0 too sets the GB character set. An empty message opens no dialog and returns 0.
int TCodeConverter::MessageDlg(const AnsiString& message, vcl::TMsgDlgType dlgType,
                               vcl::TMsgDlgButtons buttons) {
  if (message.empty()) return 0;
  AnsiString text = message;
  if (uiCodePage_ == "936" || sysCodePage_ == "936") text += "      ";
  vcl::TMessageForm* dialog = vcl::CreateMessageDialog(text, dlgType, buttons);
  int result = 0;
  try {
    if (auto* form = dynamic_cast<vcl::TCustomForm*>(Owner())) {
      // A minimised owner is restored before the modal dialog opens, and the dialog takes over its
      // caption.
      if (form->WindowState() == vcl::wsMinimized) form->SetWindowState(vcl::wsNormal);
      dialog->SetCaption(form->Caption());
    }
    SetFontCharset(uiMode_, dialog->Font());
    result = dialog->ShowModal();
  } catch (...) {
    // The dialog is freed on this path as well as on the normal one, and the exception goes on to
    // the caller.
    dialog->Free();
    throw;
  }
  dialog->Free();
  return result;
}

}  // namespace dizo
