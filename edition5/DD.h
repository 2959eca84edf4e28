// The local data dictionary of edition 5.0: three client-dataset files per
// language type in the client's data folder that override settings of a
// program's forms and data modules. The component dictionary ("DDOBJ")
// sets texts, fonts, colours, bounds and visibility of a form's controls
// and menu items by level ("Radical", "Base", "Single", "Double") or
// program; the field dictionary ("DDFD", with its pick lists "DDFM") sets
// the labels, widths, visibility, positions, entry handlers and pick lists
// of the data module's fields and the hints of the controls bound to them.
// The document forms apply the levels, then the program's components, then
// its fields, before the rights.
#pragma once

#include <memory>
#include <vector>

#include "platform/db/ClientDataSet.h"
#include "platform/rtl/Component.h"

namespace dizo {

using vcl::AnsiString;
using vcl::TComponent;

// The client path of the client configuration followed by "C_DATA\" (empty
// when the configuration names no client path).
AnsiString DDDataDir();
// The language type of the client configuration: the dictionary key.
AnsiString DDKey();
AnsiString DDFieldFileName(const AnsiString& Key);     // "DDFD" + key + ".cds"
AnsiString DDPickListFileName(const AnsiString& Key);  // "DDFM" + key + ".cds"
AnsiString DDObjectFileName(const AnsiString& Key);    // "DDOBJ" + key + ".cds"

// The dataset of a component's DataSource property (both read by name).
vcl::TDataSet* GetLinkedDataSet(TComponent* Component);
// Whether the dataset's control-type list (field;kind;control) names the
// component for the field.
bool IsControlTypeMapped(vcl::TDataSet* DataSet, const AnsiString& FieldName, TComponent* Component);
// A pick list on a control: a combo box maps display and stored values, a
// data-aware check box takes the first stored value as checked and the
// second as unchecked (a one-entry list only the checked one), a radio
// group takes the texts and values; lists are ";"-terminated entries.
void ApplyPickList(TComponent* Control, const AnsiString& DisplayList, const AnsiString& ValueList);

// Whether the component dictionary may set the property path on the
// component: controls and menu items, and only Caption, Hint, Font.*,
// Color, Left, Top, Width, Height, Visible, Items and Lines.
bool IsDictionaryProperty(TComponent* Component, const AnsiString& Path);

// One applied field row.
struct TDDFieldRec {
  AnsiString DataSetName;
  AnsiString FieldName;  // the whole name
  AnsiString TypeWord;
  int Position = -1;  // MN008; -1 when null
  TComponent* Control = nullptr;
  AnsiString DisplayList, ValueList;
  AnsiString Hint;
};

// The component dictionary of one level or program, applied to a form.
class TDDObject {
 public:
  TDDObject(const AnsiString& Key, const AnsiString& LevelName, TComponent* Form);
  // Loads the rows of the level; false (logged) when the file fails to load.
  bool Load();
  void Apply();

 private:
  AnsiString key_, level_;
  TComponent* form_;
  std::unique_ptr<vcl::TClientDataSet> rows_;
};

// The field dictionary of a program: kept by its form while it lives.
class TDDField : public TComponent {
  VCL_CLASS(TDDField, TComponent)
  TDDField(TComponent* AOwner, const AnsiString& Key, const AnsiString& ProgramID, TComponent* Form,
           TComponent* DataModule);
  // Loads both files and applies them; false when either is missing or
  // fails to load (the failure logged): nothing applied.
  bool LoadAndApply();
  const std::vector<TDDFieldRec>& Records() const { return records_; }

 private:
  void ApplyField(vcl::TDataSet* DataSet, vcl::TField* Field, vcl::TDataSet* Rows, vcl::TDataSet* Picks);
  void ApplyPickLists(vcl::TDataSet* DataSet, const TDDFieldRec& Rec);
  void ApplyTypeWord(vcl::TField* Field, const AnsiString& TypeWord);
  TComponent* FindControl(vcl::TDataSet* DataSet, const AnsiString& FieldName) const;
  void ApplyPositions();

  AnsiString key_, programID_;
  TComponent* form_;
  TComponent* dataModule_;
  std::vector<TDDFieldRec> records_;
};

// Loads and applies the component dictionary of a level (or program).
void ApplyDDObjects(const AnsiString& Key, const AnsiString& LevelName, TComponent* Form);
// A field dictionary owned by the form, loaded and applied; nullptr when it
// cannot be created.
TDDField* CreateDDField(const AnsiString& Key, const AnsiString& ProgramID, TComponent* Form,
                        TComponent* DataModule);

}  // namespace dizo
