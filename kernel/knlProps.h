// The kernel's routines on published properties by name, on the events of
// datasets and data sources, on field texts and on the data controls of a
// form named by field lists.
//
// Properties are found by their published names, without regard to case. A
// missing object or property makes a routine do nothing and give the empty
// value; writing a property of another kind raises the platform's
// EPropertyError.
#pragma once

#include <utility>
#include <vector>

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/Events.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TypInfo.h"
#include "platform/rtl/Variant.h"

namespace vcl {
class IXMLDOMNode;
class TCheckListBox;
class TCustomDBGrid;
class TPageControl;
class TWinControl;
}  // namespace vcl

namespace dizo {

using vcl::AnsiString;
using vcl::Int64;
using vcl::TObject;

// ---------------------------------------------------------------------------
// Properties by name

AnsiString GetStrPropByName(TObject* Obj, const AnsiString& Name);
// Integers, enumerations, sets, and objects as their address; 0 when absent.
Int64 GetOrdPropByName(TObject* Obj, const AnsiString& Name);
void SetStrPropByName(TObject* Obj, const AnsiString& Name, const AnsiString& Text);
void SetOrdPropByName(TObject* Obj, const AnsiString& Name, Int64 Value);
vcl::TMethod GetMethodPropByName(TObject* Obj, const AnsiString& Name);
void SetMethodPropByName(TObject* Obj, const AnsiString& Name, const vcl::TMethod& Method);
bool HasProperty(TObject* Obj, const AnsiString& Name);
// The class-typed property Name of Obj; nullptr for other kinds or when absent.
vcl::PPropInfo ObjectPropInfo(const TObject* Obj, const AnsiString& Name);
// The object of a class-typed property; nullptr for other kinds or when absent.
TObject* GetObjectPropByName(TObject* Obj, const AnsiString& Name);

// Sets the property a path names ("Font.Color": each name before a point is
// an object property, the last one the property written). A missing object
// or property on the way does nothing. Integer properties of a type with
// named constants (TColor, TCursor, TFontCharset) take a constant's name
// ("clRed") as its number; enumerations and sets take trimmed text; every
// value is converted by the platform's generic setter, which raises when it
// does not convert.
void SetPropPath(TObject* Obj, const AnsiString& Path, const vcl::Variant& Value);
// SetPropPath; false instead of an exception.
bool TrySetPropPath(TObject* Obj, const AnsiString& Path, const vcl::Variant& Value);
// The last step of SetPropPath: Value written into Obj's property Prop
// (found on Obj), converted as SetPropPath converts it.
void SetPropByInfo(TObject* Obj, vcl::PPropInfo Prop, const vcl::Variant& Value);

// The text of an attribute node; "" for any other node or none.
AnsiString XmlNodeText(const vcl::IXMLDOMNode* Node);
// The N-th token of Text (GetToken).
AnsiString ExtractToken(const AnsiString& Text, const AnsiString& Delimiter, int N);

// ---------------------------------------------------------------------------
// Events of datasets and data sources

// The ten dataset events, in this order.
struct TDataSetEvents {
  vcl::TDataSetNotifyEvent AfterEdit, AfterInsert, AfterOpen, AfterPost, BeforeEdit, BeforeInsert, BeforeOpen,
      BeforePost, BeforeScroll, AfterScroll;
};
// The ten of the data source's dataset and the source's own two.
struct TDataEvents {
  TDataSetEvents DataSet;
  vcl::TDataChangeEvent OnDataChange;
  vcl::TNotifyEvent OnStateChange;
};
// Saved handlers of named event properties.
using TSavedEvents = std::vector<std::pair<AnsiString, vcl::TMethod>>;

// Saves the ten handlers into Saved and clears them (nothing for no dataset).
void SuspendDataSetEvents(vcl::TDataSet* DataSet, TDataSetEvents& Saved);
void ResumeDataSetEvents(vcl::TDataSet* DataSet, const TDataSetEvents& Saved);
// The same for the data source's dataset (when it has one) and the source's
// OnDataChange and OnStateChange.
void SuspendDataEvents(vcl::TDataSource* DataSource, TDataEvents& Saved);
void ResumeDataEvents(vcl::TDataSource* DataSource, const TDataEvents& Saved);
// For every name that is a published event property of Component: saves its
// handler and clears it.
void DetachEvents(vcl::TComponent* Component, const vcl::TStrings& Names, TSavedEvents& Saved);
// Puts back every saved handler whose name is still a property.
void ReattachEvents(vcl::TComponent* Component, const TSavedEvents& Saved);

// ---------------------------------------------------------------------------
// Fields and controls

// Text cut to at most Size bytes without splitting a double-byte character
// of the ANSI code page (the boundaries are found from the start of the
// text). Size 0 or less means no limit.
AnsiString CutToFieldSize(const AnsiString& Text, int Size);
// Writes Text into Field past its read-only flag (restored afterwards, also
// after an exception); false for no field. Integer and float fields with
// UseEditText take the text through the field's text conversion; any other
// write is cut to the field's size at a character boundary (edition 9.0
// leaves memo fields uncut, edition 5.0 cuts them too) and assigned as the
// field's string value.
bool SetFieldText(vcl::TField* Field, const AnsiString& Text, bool UseEditText);
bool SetFieldTextOfEdition(vcl::TField* Field, const AnsiString& Text, bool UseEditText, int Edition);
// Writes the stored value Value into Field past its read-only flag (a null
// or empty value clears it); no text conversion or entry handler is
// involved. False for no field.
bool SetFieldValue(vcl::TField* Field, const vcl::Variant& Value);
// SetFieldText with the field's OnValidate handler detached for the write.
bool SetFieldTextQuiet(vcl::TField* Field, const AnsiString& Text, bool UseEditText);
// True when DataSet exists, is open (a failure while asking counts as
// closed), is browsing, and is not both at its beginning and at its end.
bool DataSetHasRows(vcl::TDataSet* DataSet);

// The colour that the grid package's combo boxes, data-aware radio groups
// and glyph check boxes take from SetColorByFields; they keep their colour
// for any other.
inline constexpr vcl::Integer ReadOnlyFieldColor = 0x00C8C800;  // RGB(0, 200, 200)
// Every component owned by Form whose DataField is one of the names of
// FieldList (cut at Separator and trimmed; the first empty name ends the
// list) gets Color. A component's DataField is its published property, or
// for the platform's data-aware controls the field of their data link.
void SetColorByFields(vcl::TComponent* Form, const AnsiString& FieldList, const AnsiString& Separator,
                      vcl::Integer Color);
// Every component owned by Form whose DataField is one of the names (cut at
// Separator, trimmed, and cut at the first blank, so that a sort word after
// the name is dropped) gets Enabled. An empty name matches nothing.
void SetEnabledByFields(vcl::TComponent* Form, const AnsiString& FieldList, const AnsiString& Separator,
                        bool Enabled);

// Widens the field columns of a data grid over an open dataset so that
// they fill its client width: the indicator and every field column count
// their width plus 1, the horizontal scroll bar and 2 pixels more. Spare
// width is shared out evenly among the field columns; when the columns do
// not fit, the grid's parent is widened (its client width set to what the
// columns need) instead. The grid is disabled for the work and gets its
// enabled state back afterwards, also on failure. Nothing for a grid
// without an open dataset or without field columns.
void FitGridColumns(vcl::TCustomDBGrid* Grid);

// Adds to Target every selected item of Source that Target does not hold
// yet (compared without regard to case).
void AddSelectedItems(vcl::TCheckListBox* Source, vcl::TCheckListBox* Target);

// The number of pages, from the first, that CollectPageFocusControls looks at.
inline constexpr int MaxFocusPages = 16;
// Names of the controls where the focus enters each page of a document
// window: among the windowed controls that the page control's owner owns,
// that are visible and enabled and lie directly on a page, the one with
// the highest tab order (the first of equal ones) per page, for the first
// MaxFocusPages pages. The last page is left out when it is "TbsBrowse",
// and the page before it (or the last one when there is no browse page)
// when it is "TbsUDF" (without regard to case). The names are appended to
// Names in page order; LastControl is the control of the last page that
// has one (nullptr when none has).
void CollectPageFocusControls(vcl::TPageControl* PageControl, vcl::TStrings& Names,
                              vcl::TWinControl*& LastControl);

}  // namespace dizo
