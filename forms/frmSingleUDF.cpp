// The single-table window's user-defined fields: the edits and combos of the
// page tbsUDF bound to the head's UDF fields and labelled from the server,
// their hints and lookups, and the computed fields whose rules the server
// keeps (recomputed when a source field changes, or for a copied document).
#include <algorithm>
#include <optional>
#include <utility>

#include "controls/LabelledEdits.h"
#include "datamodules/dmSingle.h"
#include "forms/frmSingle.h"
#include "kernel/MT_Doc.h"
#include "kernel/UDFFields.h"
#include "kernel/knlProps.h"
#include "kernel/knlStrings.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

namespace dizo {

using namespace vcl;

namespace {

// The upper end of the numbers SetupUDFFields tries. Numbers without both an edit and a head field
// are skipped, so gaps cost nothing.
inline constexpr int MaxUDFFields = 100;

// DataSet is used unchecked here; callers test it for null first.
bool InEditState(const TDataSet* DataSet) {
  return DataSet->State() == dsEdit || DataSet->State() == dsInsert;
}

// Pads to two digits: 7 gives "UDF07", 100 gives "UDF100".
AnsiString UDFName(int Index) { return Format("UDF%.2d", {Index}); }

// A form document value; two NUL characters stand for an empty one.
AnsiString DocValue(const AnsiString& Value) { return Value == AnsiString(2, '\0') ? AnsiString() : Value; }

// Whether a "DataSource" setting names a server lookup (neither empty nor
// the common phrases' "Custom").
bool NamesServerLookup(const AnsiString& Source) { return !Source.empty() && !SameText(Source, "Custom"); }

// The first element of an array answer; Unassigned for any other.
Variant FirstElement(const Variant& Answer) {
  if (!VarIsArray(Answer) || Answer.ElementCount() == 0) return Unassigned();
  return Answer.GetElement({Answer.LowBound(1)});
}

}  // namespace

// ---------------------------------------------------------------------------
// The controls of tbsUDF

void TfrmSingle::DefineUDFControls() {
  // Two columns of edits (UDF01-UDF12 and UDF51-UDF62) and the combos of
  // the first twelve; a combo lies over its edit until a field binds it
  // and moves it off-screen.
  auto edit = [this](int index, int column, int row) {
    // The form owns the edit, and its name is the field's name after "ed". SetupUDFFields,
    // SetupUDFHints and OpenF2Window all rely on that name to find it or recognise it.
    auto* e = new TMzBtnDBEdit(this);
    e->SetName("ed" + UDFName(index));
    e->SetParent(tbsUDF);
    // UDF53, for example, is column 1, row 2, and so lies at left 420, top 68.
    e->SetBounds(90 + column * 330, 12 + row * 28, 200, 22);
    e->SetCaption(UDFName(index));
    e->SetLabelPosition(lpLeft);
  };
  for (int i = 1; i <= 12; ++i) {
    edit(i, 0, i - 1);
    edit(50 + i, 1, i - 1);
    auto* combo = new TMzDBComboBox(this);
    combo->SetName("cbo" + UDFName(i));
    combo->SetParent(tbsUDF);
    combo->SetBounds(90, 12 + (i - 1) * 28, 200, 22);
    combo->SetCaption(UDFName(i));
    combo->SetLabelPosition(lpLeft);
  }
}

void TfrmSingle::SetupUDFFields() {
  auto* dm = As<TdmBase>(DataModule);
  if (dm == nullptr) return;
  TDataSet* head = dm->cdsMain;
  bool labelsRead = false;
  Variant labels;
  // The package's text for an unlabelled field, read once for all of them.
  std::optional<AnsiString> unlabelled;
  // Counts the fields bound so far and numbers the default labels. If just UDF03 and UDF07 are
  // bound and neither has a label, they get numbers 1 and 2, not 3 and 7.
  int found = 0;
  for (int i = 1; i <= MaxUDFFields; ++i) {
    const AnsiString name = UDFName(i);
    TComponent* edit = FindComponent("ed" + name);
    TField* field = head->FindField(name);
    if (edit == nullptr || field == nullptr) continue;
    ++found;
    TComponent* combo = FindComponent("cbo" + name);
    // The combo may be missing, and the controls differ in class, so each property is set only
    // where the control publishes it.
    for (TComponent* c : {edit, combo}) {
      if (c == nullptr) continue;
      if (IsPublishedProp(c, "DataSource")) SetObjectProp(c, "DataSource", dm->dsMain);
      if (IsPublishedProp(c, "DataField")) SetStrProp(c, "DataField", name);
    }
    // Keeps the field out of the columns a grid shows by default; it is entered on the page
    // tbsUDF.
    field->Visible = false;
    if (auto* control = As<TControl>(combo)) control->SetLeft(-1000);
    // The query waits for the first bound field, so a window without such fields sends none. If it
    // fails, labels becomes Unassigned and every field gets a default label.
    if (!labelsRead) {
      // The labels of all the table's user-defined fields, in one query.
      labelsRead = true;
      if (!Broker->QueryData("ADMMD", "03", VarArrayOf({Broker->GetServerValue("M11_TABLE")}), labels))
        labels = Unassigned();
    }
    AnsiString label;
    bool labelled = false;
    if (VarIsArray(labels)) {
      // A row holds the field name, then two labels. Under the Chinese code pages 950 and 936 the
      // second cell is taken, under any other the third.
      const bool chinese = GetUICodePage() == "950" || GetUICodePage() == "936";
      for (int r = labels.LowBound(1); r <= labels.HighBound(1) && !labelled; ++r) {
        const Variant row = labels.GetElement({r});
        if (!VarIsArray(row) || row.ElementCount() < 3) continue;
        const int low = row.LowBound(1);
        if (!SameText(Trim(VarToStr(row.GetElement({low}))), name)) continue;
        label = VarToStr(row.GetElement({low + (chinese ? 1 : 2)}));
        labelled = true;
      }
    }
    if (!labelled) {
      if (!unlabelled) unlabelled = GetLangMessage("TfrmSingle", "sUdfFieldDisplay", "自定义项%d");
      label = Format(*unlabelled, {found});
    }
    field->SetDisplayLabel(label);
    for (TComponent* c : {edit, combo})
      if (c != nullptr && IsPublishedProp(c, "Caption")) SetStrProp(c, "Caption", label);
  }
}

void TfrmSingle::SetupUDFHints() {
  auto* dm = As<TdmBase>(DataModule);
  if (dm == nullptr) return;
  TMT_Doc* doc = GetFormDoc();
  // The package's two hints, each read once for all the fields.
  std::optional<AnsiString> query, phrase;
  // Goes by the head's fields rather than by number, and skips a field that has no edit.
  for (int i = 0; i < dm->cdsMain->FieldCount(); ++i) {
    TField* field = dm->cdsMain->Fields().Fields(i);
    if (!SameText(field->FieldName.substr(0, 3), "UDF")) continue;
    auto* edit = As<TMzBtnDBEdit>(FindComponent("ed" + field->FieldName));
    if (edit == nullptr) continue;
    const AnsiString source =
        doc != nullptr ? DocValue(doc->GetComponentValue(edit->Name(), "DataSource")) : "";
    AnsiString hint;
    if (NamesServerLookup(source)) {
      if (!query) query = GetLangMessage("TfrmSingle", "sQuery", "%s查询");
      // The hint is built from the edit's caption, so SetupUDFFields must have put the label there
      // before.
      hint = Format(*query, {edit->Caption()});
    } else {
      if (!phrase) phrase = GetLangMessage("TfrmSingle", "sHINT_PHRASE", "常用语查询");
      hint = *phrase;
    }
    edit->SetButtonHint(hint);
    edit->SetHint("[F2]" + hint);
  }
}

// Returns false when there is no field or broker, or when the server knows no link for the
// setting. A phrase pick or a lookup that brings no row still counts as handled.
bool TfrmSingle::UDFLookup(TComponent* Component, TField* Field, const AnsiString& NodeName) {
  if (Field == nullptr || Broker == nullptr) return false;
  TMT_Doc* doc = GetFormDoc();
  // The settings come from one of two places: with a NodeName, from that node by field name;
  // without one, from the component's entry by its name. With no form document they are all empty,
  // which leads to the phrase pick.
  auto value = [&](const char* name) -> AnsiString {
    if (doc == nullptr) return "";
    if (!NodeName.empty()) return DocValue(doc->GetFieldValue(NodeName, Field->FieldName, name));
    return Component != nullptr ? DocValue(doc->GetComponentValue(Component->Name(), name)) : AnsiString();
  };
  const AnsiString source = value("DataSource");
  TDataSet* dataSet = Field->DataSet();
  // Both ways below may write the field, so the dataset is put into edit state before either.
  if (dataSet != nullptr && !InEditState(dataSet)) dataSet->Edit();
  if (!NamesServerLookup(source)) {
    PickPhrase(Field);
    return true;
  }
  const AnsiString ref = value("RefFileID");
  const auto dash = ref.find('-');
  // Splits at the first dash: "ABC-01" gives "ABC" and "01". Without a dash the whole text is the
  // first part and the second is empty.
  const AnsiString part1 = ref.substr(0, dash), part2 = dash == AnsiString::npos ? "" : ref.substr(dash + 1);
  Variant link;
  if (!Broker->CheckValue("F2LINK", "01", VarArrayOf({"1", part1, part2}), link) || !VarIsArray(link) ||
      link.ElementCount() < 2)
    return false;
  const int low = link.LowBound(1);
  Variant params = VarArrayCreate({0, 9}, varVariant);
  // The server gets ten parameters whatever the number of conditions, so unused places hold empty
  // text.
  for (int k = 0; k <= 9; ++k) params.PutElement({k}, AnsiString());
  int next = 0;
  for (const AnsiString& name : FieldNames(value("RefCondID"))) {
    TField* cond = dataSet != nullptr ? dataSet->FindField(name) : nullptr;
    // A name the dataset lacks takes no place, and names beyond the tenth value are dropped. With
    // A, B and C listed and B missing, A goes to place 0 and C to place 1.
    if (cond == nullptr || next > 9) continue;
    params.PutElement({next++}, cond->AsString());
  }
  Variant rows;
  Broker->F2GetData(link.GetElement({low}), link.GetElement({low + 1}), params, Field->AsString(), false,
                    false, "", Integer(Handle()), value("F2Field"), value("F2FieldID"), value("RefFieldID"),
                    rows);
  const Variant row = FirstElement(rows);
  if (!VarIsArray(row)) return true;
  AnsiString joined;
  // Several returned columns go into the one field, joined by commas: "001" and "Main" become
  // "001,Main".
  for (int c = row.LowBound(1); c <= row.HighBound(1); ++c)
    joined += (c == row.LowBound(1) ? "" : ",") + VarToStr(row.GetElement({c}));
  SetFieldText(Field, joined, false);
  return true;
}

void TfrmSingle::OpenF2Window(Word& Key, TWinControl* Control) {
  TfrmBase::OpenF2Window(Key, Control);
  // The inherited handling comes first; the lookup is added for controls named by the "edUDF"
  // pattern that are bound to a field.
  if (Control == nullptr || !SameText(Control->Name().substr(0, 5), "edUDF")) return;
  if (auto* edit = As<TDBEdit>(Control); edit != nullptr && edit->Field() != nullptr)
    UDFLookup(edit, edit->Field());
}

// ---------------------------------------------------------------------------
// Computed user-defined fields

std::unique_ptr<TUDFFields> TfrmSingle::GetUDFFieldList(const AnsiString& ProgramID,
                                                        const AnsiString& RuleSet, const AnsiString& Filter) {
  AnsiString sql =
      "SELECT L.TL006, L.TL013, L.TL012 FROM $$ADMTK K JOIN $$ADMTL L ON L.TL001 = K.TK001 "
      "WHERE K.TK005 = 'Y' AND L.TL014 = 'Y' AND K.TK002 = " +
      QuotedStr(ProgramID) + " AND K.TK003 = " + QuotedStr(RuleSet);
  // "Y" keeps the rules whose TL012 is filled, "N" those where it is blank or null, and any other
  // value, such as the empty one, keeps both.
  if (Filter == "Y")
    sql += " AND COALESCE(L.TL012, '') <> ''";
  else if (Filter == "N")
    sql += " AND COALESCE(L.TL012, '') = ''";
  sql += " ORDER BY K.TK004, L.TL002";
  Variant rows;
  Broker->CallCounter("SimpleSql", VarArrayOf({sql, "TL006,TL013,TL012", Broker->DataBase, "N"}), rows);
  auto rules = std::make_unique<TUDFFields>();
  rules->LoadFromRows(rows, [this](const AnsiString& name) { return FindUDFSourceField(name); });
  return rules;
}

// Resolves a "table.field" name to a head field, or nullptr if the table is not the window's own.
// ComputeUDFValue then takes the source from its list of values instead.
TField* TfrmSingle::FindUDFSourceField(const AnsiString& SourceName) {
  auto* dm = As<TdmBase>(DataModule);
  const auto dot = SourceName.find('.');
  if (dm == nullptr || dot == AnsiString::npos) return nullptr;
  const AnsiString name = SourceName.substr(dot + 1);
  if (name.empty() || SourceName.substr(0, dot) != Broker->GetServerValue("M11_TABLE")) return nullptr;
  // The last character of the name is not part of the field's name: for the window's table T,
  // "T.UDF01N" finds UDF01.
  return dm->cdsMain->FindField(name.substr(0, name.size() - 1));
}

// The tracker looks for rules and saved handlers in UDFRules, not in this result. The caller
// therefore has to store the list there before a tracked field changes, or the field's former
// handler is not run.
std::unique_ptr<TUDFFields> TfrmSingle::LoadTrackedUDFRules(const AnsiString& ProgramID,
                                                            const AnsiString& RuleSet) {
  std::unique_ptr<TUDFFields> rules = GetUDFFieldList(ProgramID, RuleSet, "Y");
  TrackUDFSources(rules.get());
  return rules;
}

bool TfrmSingle::IsHeadField(const TField* Field) const {
  auto* dm = As<TdmBase>(DataModule);
  // Looks the pointer up among the head's present fields without reading through it, so a field of
  // an earlier opening can be asked about too.
  return Field != nullptr && dm != nullptr && dm->cdsMain->Fields().IndexOf(Field) >= 0;
}

void TfrmSingle::TrackUDFSources(TUDFFields* Rules) {
  if (Rules == nullptr) return;
  const TFieldNotifyEvent tracker = UDFTracker();
  // The handler a field had before it was tracked, by field: a field feeding
  // several rules keeps the one it had before the first, and the tracker
  // never chains to itself.
  std::vector<std::pair<TField*, TFieldNotifyEvent>> previous;
  for (int i = 0; i < Rules->Count(); ++i) {
    TUDFRelatedFields* sources = Rules->GetItem(i)->RelatedFields();
    for (int s = 0; s < sources->Count(); ++s) {
      TUDFRelatedField* source = sources->GetItem(s);
      TField* field = FindUDFSourceField(source->FieldName);
      // A head opened anew has new fields: the stored ones are gone.
      if (field != source->Field) source->OldOnChange = TFieldNotifyEvent();
      source->Field = field;
      if (field == nullptr) continue;
      auto known =
          std::find_if(previous.begin(), previous.end(), [field](const auto& p) { return p.first == field; });
      // A source that shares its field with an earlier one gets the same former handler, so it
      // does not matter which of them UDFFieldChanged finds.
      if (known != previous.end()) {
        source->OldOnChange = known->second;
        continue;
      }
      // If the tracker is already in place, as on a second call for the same rules, the handler
      // saved earlier is kept. Saving the present one would make the tracker its own predecessor.
      if (!(field->OnChange == tracker)) {
        source->OldOnChange = field->OnChange;
        field->OnChange = tracker;
      }
      previous.emplace_back(field, source->OldOnChange);
    }
  }
}

void TfrmSingle::ReleaseTrackedUDFRules() {
  if (UDFRules == nullptr) return;
  const TFieldNotifyEvent tracker = UDFTracker();
  for (int i = 0; i < UDFRules->Count(); ++i) {
    TUDFRelatedFields* sources = UDFRules->GetItem(i)->RelatedFields();
    for (int s = 0; s < sources->Count(); ++s) {
      TUDFRelatedField* source = sources->GetItem(s);
      // The membership test must come first, since the stored field may be gone. A handler set by
      // others after tracking is left alone, and for a field with several sources the first one
      // restores it and the rest find nothing to do.
      if (IsHeadField(source->Field) && source->Field->OnChange == tracker)
        source->Field->OnChange = source->OldOnChange;
    }
  }
  delete UDFRules;
  UDFRules = nullptr;
}

// Sends the rule's expression with its source values, in the order of the related fields, and
// takes the first cell of the first row. An answer without rows gives empty text; only a null rule
// leaves Value unassigned.
void TfrmSingle::ComputeUDFValue(TUDFField* Rule, TStrings* Values, Variant& Value) {
  Value = Unassigned();
  if (Rule == nullptr) return;
  std::vector<Variant> sources;
  TUDFRelatedFields* related = Rule->RelatedFields();
  for (int i = 0; i < related->Count(); ++i) {
    TUDFRelatedField* source = related->GetItem(i);
    if (source->Field != nullptr)
      sources.push_back(Variant(source->Field->AsString()));
    else
      sources.push_back(Variant(Values != nullptr ? Values->Values(source->FieldName) : AnsiString()));
  }
  Variant answer;
  Broker->CallCounter(
      "QueryUDFData",
      VarArrayOf({Rule->Expression, AnsiString(), Broker->DataBase, "N", VarArrayOf(sources)}), answer);
  const Variant row = FirstElement(answer);
  Value = VarIsArray(row) ? FirstElement(row) : Variant(AnsiString());
}

// A rule that cannot be computed or written is reported and its error goes no further, so the
// callers' loops carry on with the next rule.
void TfrmSingle::WriteUDFValue(TUDFField* Rule, TField* Target, TStrings* Values, bool& Reported) {
  try {
    Variant value;
    ComputeUDFValue(Rule, Values, value);
    TDataSet* dataSet = Target->DataSet();
    if (dataSet != nullptr && !InEditState(dataSet)) dataSet->Edit();
    SetFieldValue(Target, value);
  } catch (const Exception&) {
    ReportUDFError(Target, false, Reported);
  }
}

void TfrmSingle::ReportUDFError(TField* Target, bool BuiltInText, bool& Reported) {
  // The exchange sets the flag and returns its old value at once, so one pass over the rules shows
  // one message however many of them fail.
  if (std::exchange(Reported, true)) return;
  const char* const builtIn = "自定义栏位(%s)赋值错误，可能是类型不匹配！！";
  const AnsiString text =
      BuiltInText ? AnsiString(builtIn) : GetLangMessage("TfrmSingle", "sUDFError", builtIn);
  Broker->MsgBox("E", "000032", {Format(text, {Target->DisplayLabel()})});
}

TFieldNotifyEvent TfrmSingle::UDFTracker() { return TFieldNotifyEvent(this, &TfrmSingle::UDFFieldChanged); }

void TfrmSingle::UDFFieldChanged(TField* Field) {
  if (Field == nullptr) return;
  // The handler the field had before it was tracked runs first.
  if (TUDFRelatedField* source = UDFRules != nullptr ? UDFRules->FindSource(Field) : nullptr;
      source != nullptr && source->OldOnChange)
    source->OldOnChange(Field);
  auto* dm = As<TdmBase>(DataModule);
  // Stands after the former handler on purpose: that one runs even for a field outside the head or
  // without rules.
  if (dm == nullptr || Field->DataSet() != dm->cdsMain || UDFRules == nullptr || UDFRules->Count() == 0)
    return;
  bool reported = false;
  for (int i = 0; i < UDFRules->Count(); ++i) {
    TUDFField* rule = UDFRules->GetItem(i);
    // Only rules that use the changed field are computed again. There is no value list here, so a
    // source without a head field counts as empty.
    if (rule->RelatedFields()->FindByField(Field) == nullptr) continue;
    if (TField* target = dm->cdsMain->FindField(rule->FieldName))
      WriteUDFValue(rule, target, nullptr, reported);
  }
}

void TfrmSingle::ComputeCopiedUDFValues(const AnsiString& RuleSet, const AnsiString& ProgramID,
                                        TDataSet* DataSet, const Variant& Values) {
  if (DataSet == nullptr) return;
  Variant mapping;
  Broker->CallCounter("SimpleSql",
                      VarArrayOf({"SELECT TJ003, TJ005 FROM $$ADMTJ WHERE TJ001 = " + QuotedStr(RuleSet) +
                                      " AND TJ002 = " + QuotedStr(ProgramID) + " ORDER BY TJ004",
                                  "TJ003,TJ005", Broker->DataBase, "N"}),
                      mapping);
  TStringList list;
  if (VarIsArray(mapping) && VarIsArray(Values)) {
    // Mapping rows and values are paired by position, so Values must follow the order of TJ004. A
    // surplus on either side is ignored.
    const int count = std::min(mapping.ElementCount(), Values.ElementCount());
    for (int i = 0; i < count; ++i) {
      const Variant row = mapping.GetElement({mapping.LowBound(1) + i});
      // A malformed row is skipped together with the value at its place, so the later pairs stay
      // aligned.
      if (!VarIsArray(row) || row.ElementCount() < 2) continue;
      const int low = row.LowBound(1);
      // Builds the name under which a rule's source finds its value: "TC004" and "N" give
      // "other.TC004N". It must equal the source's FieldName for ComputeUDFValue to find it.
      list.SetValues(
          "other." + Trim(VarToStr(row.GetElement({low}))) + Trim(VarToStr(row.GetElement({low + 1}))),
          VarToStr(Values.GetElement({Values.LowBound(1) + i})));
    }
  }
  // The empty filter takes in the rules without TL012 too, which the tracked list leaves out.
  std::unique_ptr<TUDFFields> rules = GetUDFFieldList(ProgramID, RuleSet, "");
  bool reported = false;
  for (int i = 0; i < rules->Count(); ++i) {
    TUDFField* rule = rules->GetItem(i);
    if (TField* target = DataSet->FindField(rule->FieldName)) WriteUDFValue(rule, target, &list, reported);
  }
}

Variant TfrmSingle::GetKeyValues() {
  auto* dm = As<TdmBase>(DataModule);
  if (dm == nullptr) return Unassigned();
  std::vector<Variant> values;
  for (const AnsiString& name : FieldNames(dm->MainKeyFields)) {
    TField* field = dm->cdsMain->FindField(name);
    // Quotes are doubled here, so the values can stand between quotes in SQL text and must not
    // pass through QuotedStr again. A field that is missing still gives an empty element, which
    // keeps the places in step with MainKeyFields.
    values.push_back(Variant(
        StringReplace(field != nullptr ? field->AsString() : AnsiString(), "'", "''", {rfReplaceAll})));
  }
  return VarArrayOf(values);
}

}  // namespace dizo
