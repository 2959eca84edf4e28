// TfrmSingle: a document's attachments (kept by the server in ATTACH by
// program, company and key text, shown in the attachment viewer) and the
// document links of the head grid (the program's ADMMR rows: Ctrl+click on
// a link cell opens the linked program on the linked document).
#include <algorithm>

#include "datamodules/dmSingle.h"
#include "forms/frmSingle.h"
#include "kernel/knlLog.h"
#include "kernel/knlStrings.h"
#include "platform/automation/ComServer.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace dizo {

using namespace vcl;

namespace {

// Serves attachments and document links, both through SQL calls on the broker. LoadAttachmentKeys
// fills a list of key texts which HasAttachments searches and RemoveAttachments shortens; both
// sides join the key parts with "||". LoadLinkColumns gathers the linkable column names into
// LinkColumns, parted by this separator. Moving the mouse over such a cell with Ctrl held sets
// LinkArmed, and a left click then runs FollowLink, which reads the link rows, picks one with
// ChooseLinkRow and lets LinkCondition write the condition for the program it opens.
const AnsiString kLinkSeparator(1, char(3));

// The rows of a "SimpleSql" answer (an array of rows, each an array).
std::vector<std::vector<Variant>> RowsOf(const Variant& Answer) {
  std::vector<std::vector<Variant>> rows;
  // An answer that is no array counts as no rows, so callers can loop without testing it. A row
  // that is a plain value becomes a row of one cell.
  if (!VarIsArray(Answer)) return rows;
  for (int r = Answer.LowBound(1); r <= Answer.HighBound(1); ++r) {
    const Variant row = Answer[r];
    std::vector<Variant> cells;
    if (VarIsArray(row))
      for (int c = row.LowBound(1); c <= row.HighBound(1); ++c) cells.push_back(row[c]);
    else
      cells.push_back(row);
    rows.push_back(std::move(cells));
  }
  return rows;
}

// A cell beyond the end of a short row reads as empty text, so callers need not check the row's
// length.
AnsiString Cell(const std::vector<Variant>& Row, size_t Index) {
  return Index < Row.size() ? VarToStr(Row[Index]) : AnsiString();
}

// The characters of a text in the process's code page (a double-byte
// character counts once).
int CharCount(const AnsiString& Text) {
  int n = 0;
  // The inner step skips the second byte of a pair: "AB" and one double-byte character are 4 bytes
  // but count 3. A lead byte at the very end has no partner and counts as one character.
  for (size_t i = 0; i < Text.size(); ++i, ++n)
    if (IsDBCSLeadByte(Byte(Text[i])) && i + 1 < Text.size()) ++i;
  return n;
}

// The first Count characters of a text, never half a double-byte one.
AnsiString FirstChars(const AnsiString& Text, int Count) {
  // The position i runs in bytes while n counts characters. With Count 2, a double-byte character
  // followed by "AB" gives 3 bytes. A shorter text comes back whole.
  size_t i = 0;
  for (int n = 0; n < Count && i < Text.size(); ++n)
    i += IsDBCSLeadByte(Byte(Text[i])) && i + 1 < Text.size() ? 2 : 1;
  return Text.substr(0, i);
}

}  // namespace

// ---------------------------------------------------------------------------
// Routines without a window

int ChooseLinkRow(const std::vector<TLinkDefinition>& Rows, TDataSet* DataSet) {
  // The result is an index into Rows, or -1 when no link applies. The discriminator is read from
  // the first row alone and holds for the whole set, so the order of the rows matters.
  if (Rows.empty()) return -1;
  const AnsiString discriminator = Trim(Rows.front().Discriminator);
  // Without a discriminator there is nothing to choose by, and the first row wins whatever its
  // Value is.
  if (discriminator.empty()) return 0;
  TField* field = DataSet != nullptr ? DataSet->FindField(discriminator) : nullptr;
  if (field == nullptr) return -1;
  const AnsiString value = Trim(field->AsString());
  for (size_t i = 0; i < Rows.size(); ++i) {
    // A row with a blank Value never matches, so a record whose discriminator field is empty finds
    // no link.
    const AnsiString rowValue = Trim(Rows[i].Value);
    if (!rowValue.empty() && rowValue == value) return int(i);
  }
  return -1;
}

// Returns "" when the sources hold nothing to link by, which FollowLink takes as a reason not to
// open. The form depends on whether the two source names and the two target names differ, compared
// without case.
AnsiString LinkCondition(const TLinkDefinition& Link, const AnsiString& A, const AnsiString& B, int SqlType) {
  const AnsiString x = Trim(Link.TargetX), y = Trim(Link.TargetY), s = Link.Separator;
  const bool sameSource = SameText(Trim(Link.SourceA), Trim(Link.SourceB));
  const bool sameTarget = SameText(x, y);
  const AnsiString concat = SqlType == 0 ? "+" : "||";
  if (!sameSource) {
    if (Trim(A).empty() && Trim(B).empty()) return "";
    // Two sources "21" and "001" with targets X and Y give X='21' and Y='001'. With one target and
    // the separator "-" they are joined instead: X='21-001'. One blank source is accepted, two are
    // not.
    if (!sameTarget) return x + "=" + QuotedStr(A) + " and " + y + "=" + QuotedStr(B);
    return x + "=" + QuotedStr(A + s + B);
  }
  // From here on both sources are the same field, so A alone carries the value and B is not read.
  if (!sameTarget) {
    if (!s.empty()) {
      // The value is cut at the first separator: "210-0001" gives "210" and "0001". Without a
      // separator in it, the whole value is the first part and the second is empty.
      const size_t at = A.find(s);
      const AnsiString part1 = at == AnsiString::npos ? A : A.substr(0, at);
      const AnsiString part2 = at == AnsiString::npos ? AnsiString() : A.substr(at + s.size());
      if (Trim(part1).empty() && Trim(part2).empty()) return "";
      // For "210-0001" SQL type 0 gets SUBSTRING(X,1,3)+'-'+SUBSTRING(Y,1,4)='210-0001'. The
      // lengths come from CharCount, so a double-byte character counts once.
      if (SqlType == 0)
        return "SUBSTRING(" + x + ",1," + IntToStr(CharCount(part1)) + ")+" + QuotedStr(s) + "+SUBSTRING(" +
               y + ",1," + IntToStr(CharCount(part2)) + ")=" + QuotedStr(part1 + s + part2);
      // SQL type 1, and every other dialect: the standard concatenation.
      return x + "||" + QuotedStr(s) + "||" + y + "=" + QuotedStr(part1 + s + part2);
    }
    if (Trim(A).empty()) return "";
    // With no separator the value cannot be split, so the joined targets are compared with it
    // instead. A value of 20 characters is cut to its first 15.
    return x + concat + y + "=" + QuotedStr(FirstChars(A, 15));
  }
  if (Trim(A).empty()) return "";
  return x + "=" + QuotedStr(A);
}

// GetLinkedData parts its fields with commas and ends each entry with a semicolon, so a value
// holding one of these or a quote is quoted and its quotes doubled: a"b;c becomes "a""b;c".
AnsiString LinkedDataValue(const AnsiString& Value) {
  if (Value.find_first_of(",;\"") == AnsiString::npos) return Value;
  return "\"" + StringReplace(Value, "\"", "\"\"", {rfReplaceAll}) + "\"";
}

// ---------------------------------------------------------------------------
// Attachments

AnsiString TfrmSingle::AttachmentKey(const AnsiString& Separator) {
  auto* dm = As<TdmBase>(DataModule);
  // A closed head gives an empty key, the same answer as no data module.
  if (dm == nullptr || !dm->cdsMain->Active()) return "";
  auto* single = As<TdmSingle>(DataModule);
  const bool autoNumber = EditState() == esInsert && single != nullptr && single->AutoKeyFlag;
  AnsiString key;
  bool first = true;
  for (const AnsiString& name : FieldNames(dm->MainKeyFields)) {
    // A key field missing from the dataset adds an empty part rather than being dropped, so the
    // other parts keep their places.
    TField* field = dm->cdsMain->FindField(name);
    AnsiString value = field != nullptr ? field->AsString() : AnsiString();
    // A new document has the number the server gave it, not the typed one.
    if (autoNumber && SameText(name, dm->AutoKeyField)) value = SavedNumber;
    // The flag is used instead of testing the key for emptiness: with an empty first value and a
    // second value 0001 the key must still be ||0001, not 0001.
    if (!first) key += Separator;
    key += value;
    first = false;
  }
  return key;
}

void TfrmSingle::LoadAttachmentKeys() {
  // Cleared before the broker is tested, so a window without a broker ends with an empty list and
  // not an old one.
  AttachmentKeys->Clear();
  // Keys that differ only in case are different documents here and stay separate entries.
  AttachmentKeys->SetCaseSensitive(true);
  AttachmentKeys->SetSorted(true);
  if (Broker == nullptr) return;
  Variant answer;
  Broker->CallCounter(
      "SimpleSql",
      VarArrayOf({"SELECT DISTINCT KeyValues FROM ATTACH WHERE Parent=" + QuotedStr(Broker->ProgramID) +
                      " AND CompanyID=" + QuotedStr(Broker->CompanyID),
                  "KeyValues", Broker->DataBase, "N"}),
      answer);
  for (const auto& row : RowsOf(answer)) {
    const AnsiString key = Cell(row, 0);
    // Empty keys are left out, so the empty key AttachmentKey gives for a closed head is not
    // matched by a loaded entry.
    if (!key.empty() && AttachmentKeys->IndexOf(key) < 0) AttachmentKeys->Add(key);
  }
}

// Searches the loaded list without asking the server. The separator must be the one used in the
// stored KeyValues.
bool TfrmSingle::HasAttachments() { return AttachmentKeys->IndexOf(AttachmentKey("||")) >= 0; }

void TfrmSingle::ShowAttachments() {
  auto* dm = As<TdmBase>(DataModule);
  // An unsaved new document is refused; a document being edited is accepted and skips the menu
  // test that follows.
  if (dm == nullptr || !AttachmentsEnabled || EditState() == esInsert) return;
  if (EditState() != esEdit && !miLast->Enabled()) return;
  LastAttachmentKey = AttachmentKey("||");
  AnsiString keyFields;
  // The field names are joined with the same "||" as the values, so name and value correspond by
  // position.
  for (const AnsiString& name : FieldNames(dm->MainKeyFields))
    keyFields += (keyFields.empty() ? "" : "||") + name;
  OleObject viewer = CreateOleObject(AttachmentViewerProgID);
  viewer.Invoke("Init", {VarArrayOf({Broker->CompanyID, Broker->UserID, Broker->ProgramID, LastAttachmentKey,
                                     keyFields, AnsiString("1")})});
  // The owner window must be set before ShowModal, which holds this method until the viewer
  // closes.
  viewer.Set("ParentHandle", Integer(Handle()));
  viewer.Invoke("ShowModal");
}

// Key must be in the form AttachmentKey("||") gives, since it is compared with the stored
// KeyValues and with the list. Server errors are logged and do not reach the caller.
void TfrmSingle::RemoveAttachments(const AnsiString& Key) {
  LastAttachmentKey.clear();
  if (Broker == nullptr) return;
  try {
    Variant answer;
    Broker->CallCounter(
        "TransactionSQL",
        VarArrayOf({"DELETE FROM ATTACH WHERE Parent=" + QuotedStr(Broker->ProgramID) +
                        " AND CompanyID=" + QuotedStr(Broker->CompanyID) + " AND KeyValues=" + QuotedStr(Key),
                    "", Broker->DataBase, "N"}),
        answer);
  } catch (const Exception& e) {
    // The document is deleted all the same; its files stay on the server.
    WriteAlertLog(AttachmentLogName, "Attachments of " + Key + " were not removed: " + e.Message);
  }
  // Runs after a failed delete as well, so HasAttachments answers no for this key until the keys
  // are loaded again.
  const int at = AttachmentKeys->IndexOf(Key);
  if (at >= 0) AttachmentKeys->Delete(at);
}

// ---------------------------------------------------------------------------
// Document links

void TfrmSingle::LoadLinkColumns() {
  if (Broker == nullptr || DataModule == nullptr) return;
  Variant answer;
  try {
    Broker->CallCounter(
        "SimpleSql",
        VarArrayOf({"SELECT MR004,MR005 FROM ADMMR WHERE MR001= " + QuotedStr(Broker->ProgramID),
                    "MR004,MR005", Broker->DataBase, "N"}),
        answer);
  } catch (const Exception& e) {
    // A window without its links still works.
    WriteAlertLog(AttachmentLogName, "The link columns were not read: " + e.Message);
    return;
  }
  if (!VarIsArray(answer)) return;
  // Names already in LinkColumns are kept and new ones appended. While the list is being built
  // every name ends with a separator.
  AnsiString list = LinkColumns.empty() ? AnsiString() : LinkColumns + kLinkSeparator;
  // The name is searched with a separator on both sides, so AB1 is not found inside AB10. The list
  // is captured by reference, so names added earlier in the same loop are seen, and repeated shows
  // add nothing twice.
  auto has = [&list](const AnsiString& name) {
    return (kLinkSeparator + list).find(kLinkSeparator + name + kLinkSeparator) != AnsiString::npos;
  };
  // Both MR004 and MR005 go into the one list: either column can start a link, as the query in
  // FollowLink accepts both.
  for (const auto& row : RowsOf(answer))
    for (const Variant& cell : row) {
      const AnsiString name = Trim(VarToStr(cell));
      if (!name.empty() && !has(name)) list += name + kLinkSeparator;
    }
  // Drops the closing separator, which the next load puts back before it appends.
  if (!list.empty()) list.pop_back();
  LinkColumns = list;
  LinkArmed = false;
}

// Case and surrounding blanks are ignored, unlike the exact comparison used while the list is
// built. Tokens are numbered from 1.
bool TfrmSingle::IsLinkColumn(const AnsiString& FieldName) const {
  const AnsiString name = UpperCase(Trim(FieldName));
  if (name.empty()) return false;
  for (int i = 1, n = TokenCount(LinkColumns, kLinkSeparator); i <= n; ++i)
    if (UpperCase(Trim(GetToken(LinkColumns, kLinkSeparator, i))) == name) return true;
  return false;
}

void TfrmSingle::MarkLinkCell(const TField* Field, TFont* Font) const {
  const bool link = Field != nullptr && EditState() == 0 && IsLinkColumn(Field->FieldName);
  // The whole style is replaced for each cell, so no underline carries over to a plain one. The
  // colour is changed for links alone; other cells keep what the caller chose.
  Font->SetStyle(link ? TFontStyles{fsUnderline} : TFontStyles{});
  if (link) Font->SetColor(LinkColor);
}

void TfrmSingle::gdHeadMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  if (EditState() != 0) return;
  if (!Shift.Contains(ssCtrl)) gdHead->SetCursor(crDefault);
  bool overLink = false;
  try {
    const TGridCoord cell = gdHead->MouseCoord(X, Y);
    const int dataCol = gdHead->GridColumnToData(cell.X);
    // The coordinates count the indicator column and the title row, so both are ruled out before
    // the column is used as a field index.
    if (cell.X >= gdHead->IndicatorOffset() && cell.Y >= gdHead->TitleOffset() && dataCol >= 0 &&
        dataCol < gdHead->FieldCount()) {
      TField* field = gdHead->Fields(dataCol);
      AnsiString text;
      // The row under the pointer need not be the current record, so the text is read with that
      // row's record in place.
      gdHead->WithRecordAt(cell.Y, [&] { text = field->AsString(); });
      overLink = !text.empty() && IsLinkColumn(field->FieldName);
    }
  } catch (const Exception&) {
    // A position that cannot be resolved is treated as not being over a link, so moving the mouse
    // raises no error.
    overLink = false;
  }
  LinkHintShown = overLink;
  if (overLink) {
    gdHead->SetHint(GetLangMessage("TfrmSingle", "sGridHint", "按住CTRL并单击鼠标以跟踪链接"));
    gdHead->SetShowHint(true);
    // Arming needs both Ctrl and a link cell with text. The mouse-down handler tests this flag
    // alone, not the key or the cell.
    LinkArmed = Shift.Contains(ssCtrl);
    gdHead->SetCursor(LinkArmed ? crHandPoint : crDefault);
    return;
  }
  gdHead->SetCursor(crDefault);
  LinkArmed = false;
  // Without a link the row colour's message is the hint.
  try {
    const AnsiString hint = HeadColorHint();
    gdHead->SetHint(hint);
    gdHead->SetShowHint(!hint.empty());
  } catch (const Exception&) {
    gdHead->SetHint("");
  }
}

// The release of any key disarms, not just Ctrl; if Ctrl is still down, the next mouse move over a
// link arms again.
void TfrmSingle::gdHeadKeyUp(TObject*, Word&, TShiftState) {
  LinkArmed = false;
  gdHead->SetCursor(crDefault);
}

void TfrmSingle::gdHeadMouseDown(TObject*, TMouseButton Button, TShiftState, int, int) {
  if (Button != mbLeft || !LinkArmed) return;
  auto* dm = As<TdmBase>(DataModule);
  if (dm == nullptr) return;
  // FollowLink reads the grid's selected column and the dataset's current record, so the click
  // must already have moved the grid there.
  FollowLink(gdHead, dm->cdsMain);
  LinkArmed = false;
}

void TfrmSingle::FollowLink(TComponent* Grid, TDataSet* DataSet) {
  auto* grid = As<TCustomDBGrid>(Grid);
  if (grid == nullptr || DataSet == nullptr || Broker == nullptr) return;
  THourglass hourglass;
  TField* selected = grid->SelectedField();
  if (selected == nullptr) return;
  const AnsiString column = selected->FieldName;
  TField* field = DataSet->FindField(column);
  // An empty cell has nothing to follow and costs no server call.
  if (field == nullptr || Trim(field->AsString()).empty()) return;
  Variant answer;
  // ORDER BY MR011 decides which row ChooseLinkRow sees first, and with it the discriminator and
  // the default link.
  Broker->CallCounter(
      "SimpleSql",
      VarArrayOf(
          {"SELECT MR002,MR003,MR004,MR005,MR006,MR007,MR008,MR009,MR010,MR011 FROM ADMMR WHERE MR001=" +
               QuotedStr(Broker->ProgramID) + " AND (MR004=" + QuotedStr(column) +
               " OR MR005=" + QuotedStr(column) + ") ORDER BY MR011",
           "MR002,MR003,MR004,MR005,MR006,MR007,MR008,MR009,MR010,MR011", Broker->DataBase, "N"}),
      answer);
  std::vector<TLinkDefinition> links;
  // Cell numbers are places in the select list: 1 is MR003 and 8 is MR010, while MR002 and MR011
  // are not carried over. The order must match the members of TLinkDefinition. Cells 1, 7 and 8
  // keep their blanks.
  for (const auto& row : RowsOf(answer))
    links.push_back({Cell(row, 1), Trim(Cell(row, 2)), Trim(Cell(row, 3)), Trim(Cell(row, 4)),
                     Trim(Cell(row, 5)), Trim(Cell(row, 6)), Cell(row, 7), Cell(row, 8)});
  const int chosen = ChooseLinkRow(links, DataSet);
  if (chosen < 0) return;
  const TLinkDefinition& link = links[size_t(chosen)];
  // An unnamed or missing source field reads as empty text and leaves the decision to
  // LinkCondition.
  auto text = [DataSet](const AnsiString& name) {
    TField* f = name.empty() ? nullptr : DataSet->FindField(name);
    return f != nullptr ? f->AsString() : AnsiString();
  };
  const AnsiString condition = LinkCondition(link, text(link.SourceA), text(link.SourceB), SqlType);
  // A link therefore never opens its program without a condition.
  if (condition.empty() || link.Program.empty()) return;
  OpenProgram(link.Program, Variant(condition));
}

void TfrmSingle::GetLinkedData(const AnsiString& ProgramID, const AnsiString& OwnTable, Variant& Result,
                               const AnsiString& Condition, const AnsiString& TargetProgram,
                               const AnsiString& TargetTable) {
  // Set first, so every early return leaves an empty text and not the caller's old value.
  Result = Variant(AnsiString());
  if (Broker == nullptr) return;
  Variant answer;
  Broker->CallCounter("SimpleSql",
                      VarArrayOf({"SELECT MR005,MR004,MR007 FROM ADMMR WHERE MR001=" + QuotedStr(ProgramID) +
                                      " AND MR006=" + QuotedStr(TargetProgram),
                                  "MR005,MR004,MR007", Broker->DataBase, "N"}),
                      answer);
  AnsiString result;
  for (const auto& link : RowsOf(answer)) {
    const AnsiString column = Trim(Cell(link, 2));
    if (column.empty()) continue;
    // MR005 decides between the two tables: if it names OwnTable that one is read, otherwise
    // TargetTable.
    const AnsiString table = SameText(Trim(Cell(link, 0)), OwnTable) ? OwnTable : TargetTable;
    AnsiString sql = "SELECT " + column + " FROM " + Broker->DataBase + ".." + table;
    if (!Trim(Condition).empty()) sql += " WHERE " + Condition;
    Variant values;
    Broker->CallCounter("SimpleSql", VarArrayOf({sql, column, Broker->DataBase, "N"}), values);
    const auto rows = RowsOf(values);
    // A link whose query finds no row is left out of the result altogether. Otherwise only the
    // first row counts, even if Condition matches several.
    if (rows.empty() || rows.front().empty()) continue;
    const Variant& first = rows.front().front();
    // The type mark follows the kind of value returned, not the column's definition, so a null is
    // marked N with empty text. Entries look like NAME,C,"Bolt, M6"; or QTY,N,5;.
    const bool isText = VarIsStr(first);
    result += Trim(Cell(link, 1)) + "," + (isText ? "C," : "N,") + LinkedDataValue(VarToStr(first)) + ";";
  }
  Result = Variant(result);
}

}  // namespace dizo
