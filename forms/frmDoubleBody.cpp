// The master-detail window's body grid: its keys and the move from the head
// into the body, link columns and cell colours, the editors of the
// user-defined body fields, the title line, and the computed user-defined
// body values.
#include "controls/FDBGrid.h"
#include "datamodules/dmDouble.h"
#include "forms/frmDouble.h"
#include "kernel/ColorComponents.h"
#include "kernel/UDFFields.h"
#include "kernel/knlDataSets.h"
#include "kernel/knlStrings.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/wwDBComboBox.h"
#include "platform/vcl/wwDBComboDlg.h"

namespace dizo {

using namespace vcl;

namespace {

// Edit and insert both count as open: in either state the row holds unposted values, which the
// code below posts, or leaves alone, before going on.
bool IsEditing(const TDataSet* ds) { return ds->State() == dsEdit || ds->State() == dsInsert; }

// TColor keeps blue in the high byte, so 0x00C8C800 reads as blue 200, green 200, red 0.
constexpr TColor KeyTitleColor = TColor(0x00C8C800);  // RGB (0, 200, 200)

}  // namespace

// --- Keys

void TfrmDouble::FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
  TWinControl* active = ActiveControl();
  // On a read-only body grid F2, F3 and F4 are swallowed here, before the inherited handler can
  // act on them. An editor sitting inside the grid counts as the grid.
  if (gdBody1 != nullptr && gdBody1->ReadOnly() && (active == gdBody1 || IsInsideControl(active, gdBody1)) &&
      (Key == VK_F2 || Key == VK_F3 || Key == VK_F4)) {
    Key = 0;
    return;
  }
  // The shift state is compared as a whole, so Ctrl+Shift+Down does not match and goes on to the
  // inherited handler.
  if (Key == VK_DOWN && Shift == TShiftState{ssCtrl}) {
    ShowBodyPage();
    Key = 0;
    return;
  }
  if (EDITION == 50 && Shift == TShiftState{ssCtrl} && (Key == VK_PRIOR || Key == VK_NEXT) &&
      pgHead->ActivePage() != tbsBrowse) {
    // Edition 5.0 has no splitter: the keys make the head pages lower or
    // higher by 5 pixels, between 30 pixels and their designed height.
    const int height = pgHead->Height();
    if (Key == VK_PRIOR && height > 30) pgHead->SetHeight(height - 5);
    if (Key == VK_NEXT && height < HeadPageHeight) pgHead->SetHeight(height + 5);
    // Cleared even when the height is already at its limit, so the key does not fall through to
    // the inherited handler.
    Key = 0;
    return;
  }
  TfrmSingle::FormKeyDown(Sender, Key, Shift);
}

void TfrmDouble::FormKeyPress(TObject* Sender, char& Key) {
  TWinControl* active = ActiveControl();
  if (Key == '\r' && active != nullptr) {
    // Enter inside a grid ends here, so the inherited handling of Enter does not see it.
    if (InGrid(active)) {
      Key = 0;
      return;
    }
    // Enter on the last entry control of a head being edited moves on to the body and its first
    // column. A memo is left out because Enter is a line break there.
    if (Dm() != nullptr && Dm()->cdsMain->State() != dsBrowse && active == LastEntryControl &&
        !Is<TMemo>(active)) {
      Key = 0;
      ShowBodyPage();
      if (gdBody1->FieldCount() > 0) gdBody1->SetSelectedIndex(0);
      return;
    }
  }
  TfrmSingle::FormKeyPress(Sender, Key);
}

void TfrmDouble::gdBody1KeyDown(TObject*, Word& Key, TShiftState Shift) {
  if (Dm() == nullptr) return;
  if (EDITION != 50 && EditState() == 0 && Shift.Contains(ssCtrl))
    gdHead->SetCursor(gdHead->Hint().empty() ? crDefault : crHandPoint);
  // Ctrl+Delete empties the whole body, not one row. The checks run left to right, so the question
  // appears only when the grid is writable and the dataset can be modified and has rows.
  if (Key == VK_DELETE && Shift == TShiftState{ssCtrl} && EditState() != 0) {
    TDataSet* body = Dm()->cdsBody1;
    if (!gdBody1->ReadOnly() && body->CanModify() && !body->IsEmpty() &&
        Broker->MsgBox("C", "000005", {""}, false) == mrOk)
      DeleteAllRecords(body, false, false);
    // Consumed whatever the answer was; otherwise the grid could still act on the key after the
    // user declined.
    Key = 0;
  }
}

void TfrmDouble::gdBody1DblClick(TObject*) {
  if (Dm() != nullptr && EditState() == 0) FollowLink(gdBody1, Dm()->cdsBody1);
}

void TfrmDouble::gdBody1KeyUp(TObject*, Word&, TShiftState) {
  // Releasing any key disarms the link, not just Ctrl; the next mouse move with Ctrl held arms it
  // again.
  LinkArmed = false;
  gdBody1->SetCursor(crDefault);
}

// Entering the grid in edit mode posts the head, reopens it for editing and readies a body row. A
// body row already in edit or insert is left untouched, which also spares the head the post.
void TfrmDouble::gdBody1Enter(TObject*) {
  if (Dm() == nullptr || EditState() == 0 || gdBody1->ReadOnly()) return;
  TDataSet* head = Dm()->cdsMain;
  TDataSet* body = Dm()->cdsBody1;
  if (IsEditing(body)) return;
  // Taken before the head is posted, because posting and reopening the head can move the body off
  // the row the user chose.
  const int recNo = body->RecNo();
  if (IsEditing(head)) head->Post();
  head->Edit();
  // Goes back only if the row moved and the old number still exists: with recNo 5 and 4 rows left,
  // the body stays where it is.
  if (recNo > 0 && body->RecNo() != recNo && recNo <= body->RecordCount()) body->SetRecNo(recNo);
  // An empty body gets a fresh row so that typing can start at once.
  if (body->IsEmpty()) body->Insert();
}

void TfrmDouble::gdBody1Exit(TObject*) {
  // Leaving the grid posts the open row, so its values do not stay pending while the focus is
  // elsewhere.
  if (Dm() != nullptr && IsEditing(Dm()->cdsBody1)) Dm()->cdsBody1->Post();
}

void TfrmDouble::gdBody1TitleButtonClick(TObject*, const AnsiString& FieldName) {
  if (Dm() != nullptr) Dm()->SortBodyByField(FieldName);
}

void TfrmDouble::gdBody1CalcTitleImage(TObject*, TField* Field, TwwTitleImageAttributes& Attributes) {
  // Fields are compared by pointer, so just the column of the current sort field gets an arrow.
  if (Dm() == nullptr || Field == nullptr || Dm()->SortField != Field) return;
  Attributes.ImageIndex = Dm()->IsIndexAscending(Dm()->cdsBody1) ? SortAscendingImage : SortDescendingImage;
}

void TfrmDouble::gdBody1CalcTitleAttributes(TObject*, const AnsiString& FieldName, TFont* Font, TBrush*,
                                            TAlignment&) {
  if (Dm() == nullptr) return;
  const AnsiString keys = Dm()->BodyKeyFields;
  // Tokens count from 1 and are trimmed, and the comparison ignores case: with keys "A, B" the
  // title of column "b" is coloured.
  for (int i = 1, n = TokenCount(keys, ","); i <= n; ++i)
    if (SameText(Trim(GetToken(keys, ",", i)), FieldName)) {
      Font->SetColor(KeyTitleColor);
      return;
    }
}

// --- Link columns

void TfrmDouble::gdBody1MouseMove(TObject*, TShiftState Shift, int X, int Y) {
  // Links work only while browsing; with an edit under way the mouse leaves cursor, hint and
  // LinkArmed alone.
  if (EditState() != 0 || Dm() == nullptr) return;
  if (!Shift.Contains(ssCtrl)) gdBody1->SetCursor(crDefault);
  bool overLink = false;
  try {
    const TGridCoord cell = gdBody1->MouseCoord(X, Y);
    const int dataCol = gdBody1->GridColumnToData(cell.X);
    // Column 0 and the title rows are no data cells, and the data column must be a valid field
    // index before Fields is asked for it.
    if (cell.X > 0 && cell.Y >= gdBody1->TitleOffset() && dataCol >= 0 && dataCol < gdBody1->FieldCount()) {
      TField* field = gdBody1->Fields(dataCol);
      AnsiString text;
      // The text is read within the callback for the hovered row, since the dataset's current
      // record may be a different one.
      gdBody1->WithRecordAt(cell.Y, [&] { text = field->AsString(); });
      overLink = !text.empty() && IsLinkColumn(field->FieldName);
    }
  } catch (const Exception&) {
    // A failed lookup counts as no link, so moving the mouse raises no error and the branch below
    // resets hint and cursor.
    overLink = false;
  }
  if (overLink) {
    gdBody1->SetHint(GetLangMessage("TfrmSingle", "sGridHint", "按住CTRL并单击鼠标以跟踪链接"));
    gdBody1->SetShowHint(true);
    // The hint shows over a link even without Ctrl, but only Ctrl arms it; gdBody1MouseDown
    // follows a link only when this flag is set.
    LinkArmed = Shift.Contains(ssCtrl);
    gdBody1->SetCursor(LinkArmed ? crHandPoint : crDefault);
  } else {
    gdBody1->SetHint("");
    gdBody1->SetCursor(crDefault);
    LinkArmed = false;
  }
}

void TfrmDouble::gdBody1MouseDown(TObject*, TMouseButton Button, TShiftState, int, int) {
  if (Button != mbLeft || !LinkArmed || Dm() == nullptr) return;
  // Disarmed before the link is followed, so one arming gives one jump even if FollowLink raises.
  LinkArmed = false;
  FollowLink(gdBody1, Dm()->cdsBody1);
}

void TfrmDouble::gdBody1MouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  LinkArmed = false;
  gdBody1->SetCursor(crDefault);
}

// --- Cell colours

namespace {

// The values of a ","-separated key list's fields of a dataset, as an array.
Variant KeyValuesOf(TDataSet* DataSet, const AnsiString& Keys) {
  const int n = TokenCount(Keys, ",");
  Variant values = VarArrayCreate({0, n - 1}, varVariant);
  for (int i = 1; i <= n; ++i) {
    TField* f = DataSet->FindField(Trim(GetToken(Keys, ",", i)));
    // A missing field gives Null instead of being skipped, so that each value keeps the position
    // of its key: token 1 goes to element 0, token 2 to element 1.
    values.PutElement({i - 1}, f != nullptr ? f->Value() : Null());
  }
  return values;
}

}  // namespace

Variant TfrmDouble::GetBodyKeyValues() { return KeyValuesOf(Dm()->cdsBody1, Dm()->BodyKeyFields); }

void TfrmDouble::gdBody1CalcCellColors(TObject*, TField* Field, TGridDrawState State, bool, TFont* Font,
                                       TBrush* Brush) {
  if (EDITION == 50) {
    // Alternating rows: even record numbers green, the others pale yellow;
    // the fixed cells keep their colours.
    if (State == TGridDrawState{gdFixed}) return;
    TDataSet* body = Dm() != nullptr ? Dm()->cdsBody1
                     : gdBody1->DataSource() != nullptr ? gdBody1->DataSource()->DataSet()
                                                          : nullptr;
    if (body == nullptr) return;
    // This edition stops after the row colours; link marking and colour rules below are not
    // reached.
    Brush->SetColor(AlternateRowColor(body->RecNo()));
    Font->SetColor(clBlack);
    return;
  }
  Font->SetColor(clBlack);
  // Comes after the black default, which would otherwise overwrite the link's font.
  MarkLinkCell(Field, Font);
  if (EditState() != 0 || Dm() == nullptr || Field == nullptr) return;
  if (!IsColorManage || BodyColorRules == nullptr || !Dm()->cdsBodyColor->Active()) return;
  // Runs while cells are painted, so an error in the rules is dropped and the cell keeps the
  // colours set so far.
  try {
    AnsiString keys = Dm()->MainKeyFields;
    // Locate expects field names separated by ";", so "A,B" becomes "A;B". KeyValuesOf gets the
    // original list because it splits at commas.
    for (char& c : keys)
      if (c == ',') c = ';';
    // Moves cdsMainColor to the row with the current head's keys; without such a row no body rules
    // are applied.
    if (Dm()->cdsMainColor->Locate(keys, KeyValuesOf(Dm()->cdsMain, Dm()->MainKeyFields), {}))
      BodyColorRules->ApplyGridColors(gdBody1, Field, Brush, Font, Dm()->cdsBodyColor, GetBodyKeyValues(),
                                      Dm()->BodyKeyFields);
  } catch (const Exception&) {
  }
}

// --- Editors of the body grid

void TfrmDouble::PrepareBodyCombos() {
  if (Dm() == nullptr) return;
  AnsiString mask;
  Dm()->DateFieldEditMask(mask);
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* combo = As<TwwDBComboDlg>(Components(i));
    if (combo == nullptr || !IsInsideControl(combo, gdBody1)) continue;
    TField* f = Dm()->cdsBody1->FindField(combo->DataField());
    // Date fields are recognised by their edit mask. An empty mask is ruled out, since it would
    // match every field that has none.
    if (f != nullptr && !mask.empty() && f->EditMask == mask)
      combo->OnExit = TNotifyEvent(static_cast<TfrmBase*>(this), &TfrmBase::DateComboExit);
  }
}

void TfrmDouble::CreateBodyUDFEditors() {
  if (Dm() == nullptr) return;
  TDataSet* body = Dm()->cdsBody1;
  for (TField* field : body->Fields()) {
    if (!field->Visible || !HasUDFPrefix(field->FieldName)) continue;
    // The name ties field and editor together: field ABC gives "cboABCG", which SetBodyControlType
    // then registers for the column.
    const AnsiString name = "cbo" + field->FieldName + "G";
    if (FindComponent(name) != nullptr) break;
    const AnsiString type = GetFormDoc()->GetFieldValue("gdBody1", field->FieldName, "ControlType");
    if (type != "Combo") {
      // The form is passed as owner and so frees the editor; it stays hidden at first.
      auto* editor = new TwwDBComboDlg(this);
      editor->SetName(name);
      editor->SetVisible(false);
      editor->SetParent(this);
      const AnsiString source = GetFormDoc()->GetFieldValue("gdBody1", field->FieldName, "DataSource");
      AnsiString hint;
      // A blank source, one of two NUL characters, and "Custom" all count as no query of the
      // field's own and get the general phrase hint; any other source gets a hint naming the
      // field.
      if (!Trim(source).empty() && source != AnsiString(2, '\0') && source != "Custom")
        hint = Format(GetLangMessage("TfrmDouble", "sF2Query", "[F2]%s查询"), {field->DisplayLabel()});
      else
        hint = "[F2]" + GetLangMessage("TfrmDouble", "sHINT_PHRASE", "常用语查询");
      editor->SetHint(ConvertToUI(hint));
      editor->OnCustomDlg = TNotifyEvent(this, &TfrmDouble::BodyCustomDlg);
    } else {
      auto* editor = new TwwDBComboBox(this);
      editor->SetName(name);
      editor->SetVisible(false);
      editor->SetParent(this);
      editor->Style = csDropDownList;
      // Each line break of the stored items becomes a tab (the document's
      // parser has already made CR LF a single LF).
      AnsiString lines, items;
      // Two passes, so that CR LF yields one tab: "A\r\nB" becomes "A\nB", then "A\tB".
      ReplaceAll(GetFormDoc()->GetFieldValue("gdBody1", field->FieldName, "Items"), "\r\n", "\n", lines,
                 false);
      ReplaceAll(lines, "\n", "\t", items, false);
      editor->Items()->SetText(items);
    }
    SetBodyControlType(field->FieldName, name);
  }
}

void TfrmDouble::SetBodyControlType(const AnsiString& FieldName, const AnsiString& Control) {
  TStrings* list = Dm()->cdsBody1->ControlType();
  // Old entries for the field go first, leaving it with one. Counting down keeps the remaining
  // indexes valid while lines are deleted.
  for (int i = list->Count() - 1; i >= 0; --i)
    if (SameText(Trim(GetToken(list->Strings(i), ";", 1)), FieldName)) list->Delete(i);
  // Three parts separated by ";", for example "ABC;CustomEdit;cboABCG"; the loop above finds the
  // field in the first.
  list->Add(FieldName + ";CustomEdit;" + Control);
}

// --- Title line

void TfrmDouble::CollectBodyTitles() {
  for (auto& c : TitleControls) c = TTitleSource{};
  if (Dm() == nullptr) return;
  // Names beyond TitleControlCount are ignored, which keeps the index inside the array.
  for (int i = 1, n = TokenCount(BodyTitleFields, ","); i <= n && i <= TitleControlCount; ++i) {
    const AnsiString name = Trim(GetToken(BodyTitleFields, ",", i));
    AnsiString type, control;
    // A column with a custom editor is remembered by its control, any other by its field;
    // BuildTitleLine reads whichever of the two is set.
    if (!Dm()->cdsBody1->FindControlType(name, type, control) || type != "CustomEdit")
      TitleControls[i - 1].FieldName = name;
    else
      TitleControls[i - 1].ControlName = control;
  }
}

void TfrmDouble::BuildTitleLine() {
  if (Dm() == nullptr || !Dm()->cdsBody1->Active()) return;
  AnsiString line;
  for (const TTitleSource& source : TitleControls) {
    if (!source.ControlName.empty()) {
      if (auto* edit = As<TCustomEdit>(FindComponent(source.ControlName))) line += Trim(edit->Text()) + " ";
    } else if (!source.FieldName.empty()) {
      if (TField* field = Dm()->cdsBody1->FindField(source.FieldName)) line += Trim(field->Text()) + " ";
    }
  }
  // Each part adds a trailing space, so "A1" and "Red" give "A1 Red " and the last one is cut. The
  // check protects pop_back when no source was found.
  if (!line.empty()) line.pop_back();
  SetStatusText(1, line);
}

// --- Computed user-defined body values

void TfrmDouble::UDFFieldChanged(TField* Field) {
  TfrmSingle::UDFFieldChanged(Field);
  if (BodyUDFFields == nullptr || BodyUDFFields->Count() == 0 || Dm() == nullptr || Field == nullptr) return;
  // A field that only the body's rules track: the handler it had before.
  if (TUDFRelatedField* source = BodyUDFFields->FindSource(Field);
      source != nullptr && source->OldOnChange && !IsHeadRuleSource(Field))
    source->OldOnChange(Field);
  // A head change can affect all body rows, so nothing is computed here: the rules concerned are
  // noted and RecomputeBodyUDF works through them later.
  if (Field->DataSet() == Dm()->cdsMain) {
    for (int i = 0; i < BodyUDFFields->Count(); ++i) {
      TUDFField* rule = BodyUDFFields->GetItem(i);
      if (rule->RelatedFields()->FindByField(Field) == nullptr) continue;
      BodyUDFPending = true;
      // Enclosing both list and name in ";" prevents partial matches: "F1" is not found in
      // ";F10;".
      const AnsiString listed = ";" + BodyUDFList + ";";
      if (listed.find(";" + rule->FieldName + ";") == AnsiString::npos)
        BodyUDFList += (BodyUDFList.empty() ? "" : ";") + rule->FieldName;
    }
    return;
  }
  if (Field->DataSet() != Dm()->cdsBody1) return;
  // Shared by all rules run for this one change, so that ReportUDFError knows whether an error was
  // already reported.
  bool reported = false;
  for (int i = 0; i < BodyUDFFields->Count(); ++i) {
    TUDFField* rule = BodyUDFFields->GetItem(i);
    if (rule->RelatedFields()->FindByField(Field) == nullptr) continue;
    WriteBodyUDFValue(rule, reported, false);
  }
}

void TfrmDouble::WriteBodyUDFValue(TUDFField* Rule, bool& Reported, bool BuiltInText) {
  TField* target = Dm()->cdsBody1->FindField(Rule->FieldName);
  if (target == nullptr) return;
  try {
    Variant value;
    ComputeUDFValue(Rule, nullptr, value);
    // An equal text ends the call before Edit, so an unchanged value does not put the row into
    // edit state.
    if (VarToStr(target->Value()) == VarToStr(value)) return;
    const bool readOnly = target->ReadOnly;
    // The target may be read-only for the user, so the lock is lifted for the write and its former
    // value put back.
    target->ReadOnly = false;
    if (!IsEditing(target->DataSet())) target->DataSet()->Edit();
    target->SetValue(value);
    target->ReadOnly = readOnly;
  } catch (const Exception&) {
    // The error is reported rather than passed on, so the caller goes on with its remaining rules.
    ReportUDFError(target, BuiltInText, Reported);
  }
}

void TfrmDouble::RecomputeBodyUDF() {
  // The question is asked last, when a head change is pending and there are rules and rows to work
  // on.
  if (BodyUDFPending && BodyUDFFields != nullptr && BodyUDFFields->Count() > 0 && Dm() != nullptr &&
      !Dm()->cdsBody1->IsEmpty() && Broker->MsgBox("W", "200399", {}) == 1) {
    TDataSet* body = Dm()->cdsBody1;
    // Keeps the grid from following the cursor through every row; each way out below must enable
    // the controls again.
    body->DisableControls();
    TBookmark mark = body->GetBookmark();
    bool reported = false;
    try {
      for (body->First(); !body->Eof(); body->Next())
        for (int i = 0; i < BodyUDFFields->Count(); ++i) {
          TUDFField* rule = BodyUDFFields->GetItem(i);
          // Only rules noted since the last run are computed, with the same ";" enclosure as when
          // they were listed.
          if ((";" + BodyUDFList + ";").find(";" + rule->FieldName + ";") != AnsiString::npos)
            WriteBodyUDFValue(rule, reported, true);
        }
      // Posts a row that is still open when the loop ends.
      if (IsEditing(body)) body->Post();
    } catch (...) {
      // The bookmark, the controls and the pending list are settled before the error goes on, so
      // the window stays usable.
      body->FreeBookmark(mark);
      body->EnableControls();
      BodyUDFPending = false;
      BodyUDFList.clear();
      throw;
    }
    if (body->BookmarkValid(mark)) body->GotoBookmark(mark);
    body->FreeBookmark(mark);
    body->EnableControls();
  }
  // Also reached when the user declines or there was nothing to do, so the same head changes are
  // not asked about twice.
  BodyUDFPending = false;
  BodyUDFList.clear();
}

}  // namespace dizo
