// The document window's lookups, value pickers and help (TfrmRadical's
// operations) and the rules they follow.
#include "forms/Lookups.h"

#include "controls/LookupMessages.h"
#include "datamodules/dmRadical.h"
#include "forms/frmRadical.h"
#include "kernel/knlDates.h"
#include "kernel/knlLog.h"
#include "kernel/knlProps.h"
#include "platform/db/DataSource.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/MzLookup.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/wwDBComboDlg.h"

namespace dizo {

using namespace vcl;

// ---------------------------------------------------------------------------
// Rules

AnsiString HelpBaseID(const AnsiString& ProgramID, int Edition) {
  // Four characters are needed for the kind letter at index 3; this also keeps the two-character
  // tail below within range.
  if (ProgramID.size() < 4) return "";
  const char c = char(std::toupper(static_cast<unsigned char>(ProgramID[3])));
  AnsiString kind;
  if (c == 'I' || (c == 'Q' && Edition != 50))
    kind = "1";
  else if (c == 'A')
    kind = "6";
  else if (c == 'M')
    kind = "8";
  else
    return "";
  // In edition 9.0 "ABCI05" gives "1105", "ABCQ05" gives "1405" and "ABCA05" gives "6405"; edition
  // 5.0 gives "6105" for the last and nothing for the Q program.
  return kind + (c == 'I' || Edition == 50 ? "1" : "4") + ProgramID.substr(ProgramID.size() - 2);
}

namespace {

bool ThirdIsDigit(const AnsiString& Name) { return Name.size() >= 3 && Name[2] >= '0' && Name[2] <= '9'; }

// Characters 3 to 5 of a field name.
AnsiString FieldNumber(const AnsiString& Name) { return Name.size() > 2 ? Name.substr(2, 3) : AnsiString(); }

}  // namespace

// The first rule that fits wins: no control, the control's own context number, the grid column,
// then the bound field. With base "1105", the field "MN008" gives "11052008" in a grid and
// "11051008" on a control bound to cdsMain.
AnsiString HelpContextOf(const AnsiString& Base, const THelpTarget& Target, int Edition) {
  if (!Target.HasControl) return Base + "0000";
  if (Target.HelpContext != 0) return IntToStr(Target.HelpContext);
  // Edition 5.0 takes any field name, without the digit test.
  const bool anyField = Edition == 50;
  // A control in a grid never reaches the bound-field rule; without a usable column it gets the
  // general "0000" page.
  if (Target.InDataGrid) {
    if (!Target.GridField.empty() && (anyField || ThirdIsDigit(Target.GridField)))
      return Base + "2" + FieldNumber(Target.GridField);
  } else if (Target.HasDataField && !Target.DataField.empty()) {
    if (Target.DataSetName == "cdsMain" && (anyField || ThirdIsDigit(Target.DataField)))
      return Base + "1" + FieldNumber(Target.DataField);
  }
  return Base + "0000";
}

// Group separators are removed for numeric fields, so "1,234.5" is searched as "1234.5".
AnsiString LookupSearchText(const AnsiString& EditText, bool FloatField, int Edition) {
  if (!FloatField || Edition == 50) return EditText;
  return StringReplace(EditText, ",", "", {rfReplaceAll});
}

// A zero date counts as no date, so a null date field or a text that yields zero starts the
// calendar at Today. Text is read only when DateField is false.
AnsiString CalendarStartDate(bool DateField, TDateTime Value, const AnsiString& Text, TDateTime Today) {
  TDateTime start = DateField ? Value : DBDateToDate(Trim(Text));
  if (start == 0) start = Today;
  return FormatDateTime("yyyymmdd", start);
}

bool CalendarRocYears(int DateLayout) { return DateLayout == 4 || DateLayout == 5; }

namespace {
// Function-local, so that a registration during static initialisation finds it built.
TValueArrayDialog& ValueArrayDialog() {
  static TValueArrayDialog dialog;
  return dialog;
}
}  // namespace

void RegisterValueArrayDialog(TValueArrayDialog Dialog) { ValueArrayDialog() = std::move(Dialog); }

bool RunValueArrayDialog(TMzForm* Window, const Variant& Values0, const Variant& Values1,
                         AnsiString& Picked) {
  // Without a dialog Picked is left as the caller passed it.
  return ValueArrayDialog() ? ValueArrayDialog()(Window, Values0, Values1, Picked) : false;
}

// ---------------------------------------------------------------------------
// The window's operations

namespace {

bool IsFloatField(const TField* Field) { return Is<TFloatField>(Field) || Is<TBCDField>(Field); }

// Empty parts are kept, since names are matched to values by position: "A,,C" gives three names,
// and "A," gives "A" and an empty one.
std::vector<AnsiString> SplitNames(const AnsiString& List) {
  std::vector<AnsiString> names;
  size_t start = 0;
  while (start <= List.size()) {
    const size_t comma = List.find(',', start);
    const size_t end = comma == AnsiString::npos ? List.size() : comma;
    names.push_back(Trim(List.substr(start, end - start)));
    if (comma == AnsiString::npos) break;
    start = comma + 1;
  }
  return names;
}

// The data grid the control is or lies in.
TCustomDBGrid* EnclosingDataGrid(TControl* Control) {
  // The search starts at the control itself, so it finds the grid both for the grid and for an
  // editor inside it.
  for (TControl* c = Control; c != nullptr; c = c->Parent())
    if (auto* grid = As<TCustomDBGrid>(c)) return grid;
  return nullptr;
}

// Resets the hand-shake mode when the hand-shake ends, also by an exception.
struct THandshakeScope {
  // A reference to the window's own field. The end writes 0, not the former value, so an inner
  // scope would also end the outer one's mode.
  Byte& Mode;
  THandshakeScope(Byte& mode, Byte value) : Mode(mode) { Mode = value; }
  ~THandshakeScope() { Mode = 0; }
};

}  // namespace

// The field's own name serves as the whole list, so only the first value of a returned row is
// written.
void TfrmRadical::OpenLookup(TField* Field, const AnsiString& LookupName, const Variant& Params,
                             const AnsiString& LookupCode) {
  if (Field == nullptr) return;
  OpenLookupEx(Field, Field->FieldName, false, false, Params, LookupCode, LookupName);
}

void TfrmRadical::WriteLookupValue(TField* Field, const Variant& Value) { SetFieldValue(Field, Value); }

// Asks the broker for rows and writes each row's values, by position, to the fields named in
// FieldList. Does nothing without a field or a broker.
void TfrmRadical::OpenLookupEx(TField* Field, const AnsiString& FieldList, bool Flag1, bool Flag2,
                               const Variant& Params, const AnsiString& LookupCode,
                               const AnsiString& LookupName) {
  if (Field == nullptr || Broker == nullptr) return;
  try {
    const std::vector<AnsiString> names = SplitNames(FieldList.empty() ? Field->FieldName : FieldList);
    // The focused edit may hold typed text the field has not received yet, so its text is
    // preferred as the search text. In an inactive window the field's text is used.
    TCustomEdit* edit = Active() ? As<TCustomEdit>(ActiveControl()) : nullptr;
    const AnsiString search =
        edit != nullptr ? LookupSearchText(edit->Text(), IsFloatField(Field), EDITION) : Field->Text();
    Variant rows;
    Broker->F2GetData(LookupName, LookupCode, Params, search, Flag1, Flag2, "", Integer(Handle()), "", "", "",
                      rows);
    // Any answer that is not an array leaves the edit and the dataset unchanged.
    if (!rows.IsArray()) return;
    TDataSet* dataSet = Field->DataSet();
    auto* wwDataSet = As<TwwClientDataSet>(dataSet);
    const bool recordPerRow = rows.ElementCount() > 1;
    for (int r = rows.LowBound(1); r <= rows.HighBound(1); ++r) {
      const Variant row = rows.GetElement({r});
      if (row.IsArray()) {
        const int low = row.LowBound(1), high = row.HighBound(1);
        // Stops at the shorter of names and values: three names with values at 0 and 1 fill two
        // fields and leave the third alone. A name without a field is skipped but still uses up
        // its value.
        for (size_t n = 0; n < names.size() && low + int(n) <= high; ++n) {
          TField* target = dataSet != nullptr ? dataSet->FindField(names[n]) : nullptr;
          if (target == nullptr) continue;
          const Variant value = row.GetElement({low + int(n)});
          // The edit shows the first value that has a target field and is then dropped, so later
          // values and rows do not replace its text.
          if (edit != nullptr) {
            edit->SetText(VarToStr(value));
#if EDITION != 50
            edit->SelectAll();
#endif
            edit = nullptr;
          }
          // A field mapped to a custom edit has its combo, found by name in this window, set
          // directly as well.
          AnsiString kind, control;
          if (wwDataSet != nullptr && wwDataSet->FindControlType(target->FieldName, kind, control) &&
              SameText(kind, "CustomEdit"))
            if (auto* combo = As<TwwDBComboDlg>(FindComponent(Trim(control))))
              combo->SetText(VarToStr(value));
          WriteLookupValue(target, value);
        }
      }
      // Several rows become several records. The append also follows the last row, so three rows
      // post three records and leave a new one open; a single row is left unposted.
      if (recordPerRow && dataSet != nullptr) {
        dataSet->Post();
        dataSet->Append();
      }
    }
  } catch (const EAbort&) {
    // An abort is the silent exception: it is passed on without a log entry, so this handler must
    // stand before the general one.
    throw;
  } catch (const std::exception& e) {
    WriteAlertLog(LookupLogName, e.what());
    throw;
  }
}

void TfrmRadical::PickDate(TField* Field) {
  if (Field == nullptr || Broker == nullptr) return;
  const bool dateField = Is<TDateTimeField>(Field);
  // Zero stands for a null date and makes the calendar start today.
  const TDateTime value = dateField && !Field->IsNull() ? Field->AsDateTime() : TDateTime(0);
  const AnsiString start = CalendarStartDate(dateField, value, dateField ? "" : Field->Text(), Date());
  const AnsiString picked = Trim(Broker->ShowInputDay(CalendarRocYears(DateLayout), start));
  // An empty answer leaves the field as it was.
  if (picked.empty()) return;
  // A date field takes the date itself: its text is the locale's, not YYYYMMDD.
  if (dateField) {
    const TDateTime date = DBDateToDate(picked);
    // Checked before the assignment, so an unreadable answer leaves the old value in place.
    if (date == 0) throw EConvertError("'" + picked + "' is not a valid date");
    Field->SetAsDateTime(date);
  } else if (auto* dm = Field->DataSet() != nullptr ? As<TdmRadical>(Field->DataSet()->Owner()) : nullptr;
             dm != nullptr && Field->OnSetText == Bind(dm, &TdmRadical::DateFieldSetText)) {
    // A text date of the data module takes the date as it is typed, in the
    // window's layout; the calendar answers the stored form.
    const TDateTime date = DBDateToDate(picked);
    if (date == 0) throw EConvertError("'" + picked + "' is not a valid date");
    AnsiString shown;
    FormatDateByType(DateLayout, DateSeparator, shown, date);
    Field->SetText(shown);
  } else {
    // Other fields take the calendar's answer unchanged as text.
    Field->SetText(picked);
  }
}

void TfrmRadical::PickPhrase(TField* Field) {
  if (Field == nullptr || Broker == nullptr) return;
  const AnsiString phrase = Broker->GetPhrase(Field->AsString());
  // An empty phrase does not clear the field.
  if (!phrase.empty()) SetFieldText(Field, phrase, false);
}

bool TfrmRadical::ShowValueArray(const Variant& Values0, const Variant& Values1, AnsiString& Picked) {
  // Cleared first, so a refusal during a hand-shake also leaves an empty Picked.
  Picked.clear();
  // While a hand-shake runs, in mode 1 or 2, no dialog may open.
  if (LookupHandshake != 0) return false;
  return RunValueArrayDialog(this, Values0, Values1, Picked);
}

// ---------------------------------------------------------------------------
// Hand-shake with the maker's lookup controls

#if EDITION != 50
void TfrmRadical::ConvertToUIInPlace(Variant& Value) { Value = ConvertToUIValue(Value); }
// Adapts the value-returning conversion to the event bound in GetBaseClassParam, which changes its
// argument in place.
void TfrmRadical::ConvertFromDBInPlace(Variant& Value) { Value = ConvertFromDB(Value); }

// Runs the window's own F2 handling in mode 1 to collect the lookup parameters for Sender, then
// adds the window's settings. The inner block returns the mode to 0 before those settings are
// read.
void TfrmRadical::GetBaseClassParam(TObject* Sender, TInteraParam& Param) {
  {
    THandshakeScope scope(LookupHandshake, 1);
    // Cleared so that a control whose handling sets nothing does not hand over the parameters of
    // an earlier one.
    LookupParams = Variant();
    Word key = VK_F2;
    OpenF2Window(key, As<TWinControl>(Sender));
    Param.SetFF2OpenParam(LookupParams);
  }
  Param.DateLayout = DateLayout;
  Param.DateSeparator = DateSeparator;
  // Either of the two rights is enough for its group.
  Param.Group1Editable = Rights.Contains(32) || Rights.Contains(34);
  Param.Group2Editable = Rights.Contains(33) || Rights.Contains(35);
  Param.FastInputEnabled = FastInputEnabled;
  // Both events are bound to this window, so Param must not call them after the window is gone.
  Param.ConvertToUI = TInteraConvertEvent(this, &TfrmRadical::ConvertToUIInPlace);
  Param.ConvertFromDB = TInteraConvertEvent(this, &TfrmRadical::ConvertFromDBInPlace);
  Param.Caption = Caption();
  Param.CodePage = StrToIntDef(GetUICodePage(), 0);
}

// The second half of the hand-shake: the result is stored before the same F2 handling runs in mode
// 2, so that it can be read there.
void TfrmRadical::SetReturn(TObject* Sender, const Variant& Result) {
  THandshakeScope scope(LookupHandshake, 2);
  LookupReturn = Result;
  Word key = VK_F2;
  OpenF2Window(key, As<TWinControl>(Sender));
}
#endif

// ---------------------------------------------------------------------------
// Lookup messages

TWinControl* TfrmRadical::LookupMessageControl(const TMessage& Message, bool& Live) {
  // A posted message may outlive its control: only a live one of this
  // window is acted on.
  auto* control = reinterpret_cast<TWinControl*>(Message.LParam);
  // A null control counts as live and means no particular control, so callers must test Live, not
  // the returned pointer. ControlExists comes first, so ContainsControl is not called with the
  // address of a destroyed control.
  Live = control == nullptr || (ControlExists(control) && ContainsControl(control));
  return Live ? control : nullptr;
}

void TfrmRadical::WMOpenF2Window(TMessage& Message) {
  bool live = false;
  TWinControl* control = LookupMessageControl(Message, live);
  if (!live) return;
  // A posted opening runs as an ordinary lookup, outside any hand-shake mode; the other key
  // messages leave the mode alone.
  LookupHandshake = 0;
  Word key = VK_F2;
  OpenF2Window(key, control);
}

void TfrmRadical::WMOpenF3Window(TMessage& Message) {
  bool live = false;
  TWinControl* control = LookupMessageControl(Message, live);
  if (!live) return;
  Word key = VK_F3;
  OpenF3Window(key, control);
}

void TfrmRadical::WMOpenF4Window(TMessage& Message) {
  bool live = false;
  TWinControl* control = LookupMessageControl(Message, live);
  if (!live) return;
  Word key = VK_F4;
  OpenF4Window(key, control);
}

#if EDITION != 50
void TfrmRadical::WMOpenF11Window(TMessage& Message) {
  bool live = false;
  TWinControl* control = LookupMessageControl(Message, live);
  if (!live) return;
  Word key = VK_F11;
  OpenF11Window(key, control);
}
#endif

// ---------------------------------------------------------------------------
// Help

void TfrmRadical::GetHelpContext(const AnsiString& Base, AnsiString& Context) {
  THelpTarget target;
  // An inactive window reports no control, which leads to the general help page.
  TWinControl* control = Active() ? ActiveControl() : nullptr;
  if (control != nullptr) {
    target.HasControl = true;
    target.HelpContext = control->HelpContext;
    // The grid is tried before the DataField property, so an editor inside a grid is described by
    // the selected column.
    if (TCustomDBGrid* grid = EnclosingDataGrid(control)) {
      target.InDataGrid = true;
      if (const TField* field = grid->SelectedField()) target.GridField = field->FieldName;
    } else if (HasProperty(control, "DataField")) {
      target.HasDataField = true;
      target.DataField = GetStrPropByName(control, "DataField");
      auto* source = As<TDataSource>(GetObjectPropByName(control, "DataSource"));
      // Without a dataset the name stays empty, fails the cdsMain test and gives the general page.
      if (source != nullptr && source->DataSet() != nullptr) target.DataSetName = source->DataSet()->Name();
    }
  }
  Context = HelpContextOf(Base, target, EDITION);
}

void TfrmRadical::ShowHelp() {
  AnsiString id;
  GetProgramID(id);
  const AnsiString base = HelpBaseID(id, EDITION);
  if (base.empty() || Broker == nullptr) return;
  AnsiString context;
  GetHelpContext(base, context);
  // For "ABCI05" with no active control the broker receives "ABC" and "11050000".
  Broker->CallHelp(VarArrayOf({id.substr(0, 3), context}));
}

}  // namespace dizo
