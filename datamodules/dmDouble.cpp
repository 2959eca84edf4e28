/*
 * Adds the body lines of a document beneath the head: cdsBody1 is nested in a dataset field of
 * cdsMain, so the head has to be open before the body can be. Opening the body also makes
 * ShadowClone, a second cursor on the same lines, which serves duplicate checks, line numbers and
 * carried values without moving the body's own position. A new line takes its keys, its number,
 * mapped head fields and values of the last line, in that order. Posting or deleting a line puts
 * the head into edit while BodyChangeFlag is set. The rest re-keys the lines, sorts them, shows
 * record counts and checks base-data permissions from head to component lines.
 */
#include "datamodules/dmDouble.h"

#include <algorithm>

#include "kernel/knlDataSets.h"
#include "kernel/knlLog.h"
#include "kernel/knlProps.h"
#include "kernel/knlStrings.h"
#include "platform/rtl/Definitions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TdmDouble)
VCL_DEFINITION(TdmDouble, Define)

VCL_PUBLISHED(TdmDouble) {
  // The names are plain strings, so renaming a handler does not change its entry here; the two
  // have to be kept in step.
  Method("cdsMainAfterPost", &TdmDouble::cdsMainAfterPost);
  Method("cdsBody1AfterOpen", &TdmDouble::cdsBody1AfterOpen);
  Method("cdsBody1AfterEdit", &TdmDouble::cdsBody1AfterEdit);
  Method("cdsBody1BeforePost", &TdmDouble::cdsBody1BeforePost);
  Method("cdsBody1AfterPost", &TdmDouble::cdsBody1AfterPost);
  Method("cdsBody1AfterDelete", &TdmDouble::cdsBody1AfterDelete);
  Method("cdsBody1AfterScroll", &TdmDouble::cdsBody1AfterScroll);
  Method("cdsBody1NewRecord", &TdmDouble::cdsBody1NewRecord);
  Method("cdsBody1ReconcileError", &TdmDouble::cdsBody1ReconcileError);
  Method("dsBody1DataChange", &TdmDouble::dsBody1DataChange);
}

namespace {

// A key list entry trimmed and cut at its first blank.
AnsiString KeyEntry(const AnsiString& List, int n) {
  AnsiString entry = Trim(GetToken(List, ",", n));
  // An entry "A DESC" yields "A", which can then be handed to FindField.
  const auto blank = entry.find(' ');
  return blank == AnsiString::npos ? entry : entry.substr(0, blank);
}

bool IsEditing(TDataSet* ds) { return ds->State() == dsEdit || ds->State() == dsInsert; }

}  // namespace

// Record 3 of 12 reads "3/12". A position or count of zero or less makes the whole text "0/0", so
// "0/12" does not appear.
AnsiString RecordCountText(int RecNo, int Count) {
  if (RecNo <= 0 || Count <= 0) return "0/0";
  return IntToStr(RecNo) + "/" + IntToStr(Count);
}

TdmDouble::TdmDouble(TComponent* AOwner) : TdmSingle(AOwner) {}

TdmDouble::~TdmDouble() = default;

#if EDITION != 50
void TdmDouble::Define() {
  cdsBody1 = new TwwClientDataSet(this);
  cdsBody1->SetName("cdsBody1");
  cdsBody1->ValidateWithMask = true;
  cdsBody1->AfterOpen = Bind(this, &TdmDouble::cdsBody1AfterOpen);
  cdsBody1->AfterEdit = Bind(this, &TdmDouble::cdsBody1AfterEdit);
  cdsBody1->BeforePost = Bind(this, &TdmDouble::cdsBody1BeforePost);
  cdsBody1->AfterPost = Bind(this, &TdmDouble::cdsBody1AfterPost);
  cdsBody1->AfterDelete = Bind(this, &TdmDouble::cdsBody1AfterDelete);
  cdsBody1->AfterScroll = Bind(this, &TdmDouble::cdsBody1AfterScroll);
  cdsBody1->OnNewRecord = Bind(this, &TdmDouble::cdsBody1NewRecord);
  cdsBody1->OnReconcileError = Bind(this, &TdmDouble::cdsBody1ReconcileError);
  dsBody1 = new TwwDataSource(this);
  dsBody1->SetName("dsBody1");
  dsBody1->SetDataSet(cdsBody1);
  dsBody1->OnDataChange = Bind(this, &TdmDouble::dsBody1DataChange);
  dsBodyColor = new TwwDataSource(this);
  dsBodyColor->SetName("dsBodyColor");
  cdsBodyColor = new TwwClientDataSet(this);
  cdsBodyColor->SetName("cdsBodyColor");
  cdsBodyColor->ValidateWithMask = true;
  // The handler is set on the inherited head dataset, so the ancestor's definition must have
  // created cdsMain before this runs.
  cdsMain->AfterPost = Bind(this, &TdmDouble::cdsMainAfterPost);
  // The clone gets no data source, event handlers or dataset field here; its rows come from
  // CloneBody, once the body is open.
  ShadowClone = new TwwClientDataSet(this);
  ShadowClone->SetName("ShadowClone");
  OnCreate = Bind(this, &TdmDouble::DataModuleCreate);
}
#endif

void TdmDouble::DataModuleCreate(TObject* Sender) {
  BodyChangeFlag = true;
  // When the body keys are not known yet, this only sets the flag; SetBodyKeyFields then derives
  // the line number field once the keys arrive.
  SetBodyAutoNumber(true);
  // The order in force at creation is kept as text whose prefix tells an index name from a field
  // list; RestoreBodyIndex reads it back by the same two prefixes, so both places must change
  // together.
  if (!cdsBody1->IndexName().empty())
    SavedBodyIndex = "IndexName=" + cdsBody1->IndexName();
  else if (!cdsBody1->IndexFieldNames().empty())
    SavedBodyIndex = "IndexFieldNames=" + cdsBody1->IndexFieldNames();
  TdmBase::DataModuleCreate(Sender);
}

// ---------------------------------------------------------------------------
// Opening

bool TdmDouble::NestBody() {
  // An existing link is kept, which makes repeated calls harmless: both OpenData and
  // cdsMainAfterOpen come here.
  if (cdsBody1->DataSetField() != nullptr) return true;
  if (!cdsMain->Active()) return false;
  TDataSetField* target = nullptr;
  for (TField* f : cdsMain->Fields()) {
    auto* field = As<TDataSetField>(f);
    // A dataset field that already has a nested dataset is taken, so the body gets the first free
    // one, or the free one named by BodyDataSetFieldName when that is set.
    if (field == nullptr || field->NestedDataSet() != nullptr) continue;
    if (BodyDataSetFieldName.empty() || SameText(field->FieldName, BodyDataSetFieldName)) {
      target = field;
      break;
    }
  }
  if (target == nullptr) return false;
  cdsBody1->SetDataSetField(target);
  return true;
}

#if EDITION != 50
bool TdmDouble::OpenData() {
  if (!TdmBase::OpenData()) return false;
  // The key list is set before the body opens, so the line number field can be derived from it
  // before lines are added.
  SetBodyKeyFields(Broker->GetServerValue("D11_KEY"));
  NestBody();
  cdsBody1->Open();
  try {
    // The body's colours are nested in the head's colour dataset. Without that field the step is
    // skipped, and a failure here does not keep the document from opening.
    if (auto* colors = As<TDataSetField>(cdsMainColor->FindField("qryBodyColor"))) {
      if (cdsBodyColor->DataSetField() == nullptr) cdsBodyColor->SetDataSetField(colors);
      cdsBodyColor->Open();
    }
  } catch (const Exception&) {
    // The body's row colours are optional.
  }
  SetupSystemFields(cdsBody1);
  // The body's actual state is the answer: an open head with a closed body still counts as a
  // failed opening.
  return cdsBody1->Active();
}
#endif

void TdmDouble::cdsMainAfterOpen(TDataSet* DataSet) {
  TdmSingle::cdsMainAfterOpen(DataSet);
  // A reopened head has new dataset fields: the body follows them.
  if (cdsBody1->DataSetField() == nullptr && NestBody() && !cdsBody1->Active()) cdsBody1->Open();
}

#if EDITION != 50
// The clone is tied to the data it was made from, so it is made again each time the body opens.
void TdmDouble::cdsBody1AfterOpen(TDataSet*) { CloneBody(); }

bool TdmDouble::CloneBody() { return CloneCursorSafe(cdsBody1, ShadowClone); }
#endif

#if EDITION != 50
bool TdmDouble::BodyKeyExists(TField* Field, const AnsiString& Fields) {
  // The search runs on the clone, so the line being entered keeps its place and its edit state.
  return IsDuplicateKey(ShadowClone, Field, Fields);
}
#endif

void TdmDouble::SetBodyKeyFields(const AnsiString& List) {
  if (List != BodyKeyFields) BodyKeyFields = List;
  // The last body key serves as the line number: "A,B,C" gives "C". A name that is already set is
  // kept.
  if (AutoLineNumber && LineNumberField.empty() && !BodyKeyFields.empty())
    LineNumberField = KeyEntry(BodyKeyFields, KeyCount(BodyKeyFields));
}

void TdmDouble::SetBodyAutoNumber(bool On) {
  // An unchanged value normally ends here. The exception is switching on again when the keys have
  // arrived but no line number field has been derived, which still has to go through.
  if (On == AutoLineNumber && !(On && LineNumberField.empty() && !BodyKeyFields.empty())) return;
  AutoLineNumber = On;
  if (On && !BodyKeyFields.empty()) LineNumberField = KeyEntry(BodyKeyFields, KeyCount(BodyKeyFields));
}

void TdmDouble::ShowSystemFields(bool Show) {
  TdmSingle::ShowSystemFields(Show);
  SetSystemFieldsVisible(cdsBody1, Show);
}

// ---------------------------------------------------------------------------
// New body lines

void TdmDouble::cdsBody1NewRecord(TDataSet* DataSet) {
  if (!IsEditing(cdsMain)) {
    // Lines are added only while the head is being edited.
    DataSet->Cancel();
    return;
  }
  // The system fields are stamped here for a new line and in cdsBody1AfterEdit for a changed one.
  StampSystemFields(DataSet);
  InitBodyRecord();
  // This comes after InitBodyRecord on purpose: CopyFromLastBodyLine fills only null fields, so a
  // default written earlier would block the carried value.
  FillNullDefaults(DataSet);
  if (IDocumentOwner* owner = DocumentOwner()) owner->BodyGridToFirstColumn();
}

void TdmDouble::InitBodyRecord() {
  // A head still being inserted may not have its final key, so the line gets placeholders, which
  // SyncBodyKeys can later replace with the head's keys. A head in edit has its keys, and they are
  // copied at once.
  if (cdsMain->State() == dsInsert)
    SetBodyKeyPlaceholders();
  else
    CopyHeadKeysToBody();
  AnsiString number;
  // The number is worked out on the clone, because moving cdsBody1 would leave the line being
  // added.
  NextLineNumber(ShadowClone, LineNumberField, number);
  if (!LineNumberField.empty()) SetFieldText(cdsBody1->FindField(LineNumberField), number, false);
  // Mapped head fields come before carried ones, so where both name a field and the head has a
  // value, the head's value wins.
  CopyMappedHeadFields();
  CopyFromLastBodyLine();
  IDocumentOwner* owner = DocumentOwner();
  // Edition 5.0 has no customisation defaults and no user-defined fields.
  if (owner == nullptr || EDITION == 50) return;
  owner->ApplyCustomDefaults(true);
  LoadUDFValues(cdsBody1, owner->UDFDefinitions("Z01D", "ALL"));
}

#if EDITION != 50
void TdmDouble::NextLineNumber(TDataSet* DataSet, const AnsiString& FieldName, AnsiString& Text) {
  // Clearing first means that a missing or closed dataset, or an empty field name, gives an empty
  // number and not the caller's old text.
  Text.clear();
  if (DataSet == nullptr || !DataSet->Active() || FieldName.empty()) return;
  NextSerial(DataSet, FieldName, Text);
}
#endif

void TdmDouble::GetBodyFieldFlags(int Count, Variant& Flags, const Variant&) {
  // Both bounds are inclusive: a Count of 3 makes four flags, 0 to 3, all False at the start.
  // Counts below -1 are raised to -1, which gives an empty array.
  Flags = VarArrayCreate({0, std::max(Count, -1)}, varBoolean);
}

void TdmDouble::CopyHeadKeysToBody() {
  // Keys are paired by position, not by name. With two head keys and three body keys the first two
  // are copied, and the third, the line's own, stays as it is.
  const int count = std::min(KeyCount(MainKeyFields), KeyCount(BodyKeyFields));
  for (int n = 1; n <= count; ++n) {
    TField* head = cdsMain->FindField(KeyEntry(MainKeyFields, n));
    TField* body = cdsBody1->FindField(KeyEntry(BodyKeyFields, n));
    if (head == nullptr || body == nullptr) continue;
    // A line in browse state is put into edit for the copy and left there; posting is up to the
    // caller, as SyncBodyKeys does.
    if (cdsBody1->State() == dsBrowse) cdsBody1->Edit();
    body->SetValue(head->Value());
  }
}

void TdmDouble::SetBodyKeyPlaceholders() {
  const int count = KeyCount(BodyKeyFields);
  // The loop stops before the last key, which is the line's own: of three keys, the first and
  // second get the placeholder. Fields that are not strings are left alone.
  for (int n = 1; n < count; ++n) {
    TField* field = cdsBody1->FindField(KeyEntry(BodyKeyFields, n));
    if (Is<TStringField>(field)) SetFieldText(field, BodyKeyPlaceholder, false);
  }
}

void TdmDouble::CopyMappedHeadFields() {
  // The map reads "A->B,C->D": head field A goes to body field B, and C to D. Pairs without an
  // arrow or with an unknown field are passed over.
  for (int n = 1; n <= TokenCount(HeadToBodyMap, ","); ++n) {
    const AnsiString pair = GetToken(HeadToBodyMap, ",", n);
    const auto arrow = pair.find("->");
    if (arrow == AnsiString::npos) continue;
    TField* head = cdsMain->FindField(Trim(pair.substr(0, arrow)));
    TField* body = cdsBody1->FindField(Trim(pair.substr(arrow + 2)));
    if (head == nullptr || body == nullptr) continue;
    const Variant value = head->Value();
    // Equal values are skipped so that a line in browse state is not put into edit for nothing.
    if (VarSameValue(value, body->Value())) continue;
    if (cdsBody1->State() == dsBrowse) cdsBody1->Edit();
    SetFieldValue(body, value);
  }
}

void TdmDouble::CopyFromLastBodyLine() {
  IDocumentOwner* owner = DocumentOwner();
  const AnsiString carried = owner != nullptr ? owner->CarriedBodyFields() : AnsiString();
  if (Trim(carried).empty() || !ShadowClone->Active()) return;
  // The last line other than the one being added.
  ShadowClone->Last();
  // The clone shares its rows with the body, so the new line can turn up at its end. The rows
  // themselves are compared, and the cursor steps back until it stands on another line.
  while (!ShadowClone->Bof() && ShadowClone->CurrentRow() != nullptr &&
         ShadowClone->CurrentRow() == cdsBody1->CurrentRow())
    ShadowClone->Prior();
  // When the new line is the only one, the loop ends at the start of the data still standing on
  // it, and there is nothing to carry over.
  if (ShadowClone->IsEmpty() || ShadowClone->CurrentRow() == cdsBody1->CurrentRow()) return;
  for (int n = 1; n <= TokenCount(carried, ","); ++n) {
    const AnsiString name = Trim(GetToken(carried, ",", n));
    TField* target = cdsBody1->FindField(name);
    TField* source = ShadowClone->FindField(name);
    // Only null fields are filled, so keys, the line number and mapped head values are not
    // overwritten.
    if (target == nullptr || source == nullptr || !target->IsNull()) continue;
    SetFieldText(target, source->AsString(), false);
  }
}

// ---------------------------------------------------------------------------
// Re-keying

void TdmDouble::SyncBodyKeys() {
  if (!cdsBody1->Active() || cdsBody1->IsEmpty()) return;
  TDataEvents saved;
  cdsBody1->DisableControls();
  SuspendDataEvents(dsBody1, saved);
  // Both forms of order are saved because a dataset uses either an index name or a field list, and
  // setting one clears the other.
  const AnsiString order = cdsBody1->IndexFieldNames();
  const AnsiString indexName = cdsBody1->IndexName();
  // Used on the normal and the failing path alike, so the order, the events and the controls come
  // back whichever way the work ends.
  auto restore = [&] {
    if (!indexName.empty())
      cdsBody1->SetIndexName(indexName);
    else
      cdsBody1->SetIndexFieldNames(order);
    ResumeDataEvents(dsBody1, saved);
    cdsBody1->EnableControls();
  };
  try {
    // This stands inside the try because a refused order must still lead to restore.
    cdsBody1->SetIndexFieldNames("FLAG");
    // Each line once, whatever the rewritten keys do to the order.
    std::vector<TBookmark> lines;
    // The bookmarks are collected before the first change. Walking with Next while Post can move a
    // line within the order might skip a line or meet it twice.
    for (cdsBody1->First(); !cdsBody1->Eof(); cdsBody1->Next()) lines.push_back(cdsBody1->GetBookmark());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      cdsBody1->GotoBookmark(lines[i]);
      try {
        cdsBody1->Edit();
        CopyHeadKeysToBody();
        cdsBody1->Post();
      } catch (const Exception& e) {
        const AnsiString line = LineNumberField.empty()
                                    ? AnsiString()
                                    : " (" + cdsBody1->FieldByName(LineNumberField)->AsString() + ")";
        cdsBody1->Cancel();
        throw EDatabaseError("Body line " + IntToStr(int(i) + 1) + line +
                             " could not take the document's keys: " + e.Message);
      }
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// ---------------------------------------------------------------------------
// Body events

void TdmDouble::cdsBody1BeforePost(TDataSet* DataSet) {
  // The required fields are checked first, then the line is prepared, and RejectBodyRecord judges
  // the prepared line. Abort raises the silent exception, so the post stops without a message of
  // its own and the line stays in edit.
  if (IDataModuleOwner* owner = OwnerForm()) owner->CheckRequiredFields(DataSet);
  PrepareBodyEdit();
  if (RejectBodyRecord()) Abort();
}

#if EDITION != 50
void TdmDouble::cdsBody1AfterPost(TDataSet*) {
  // With the flag off, code can post lines without drawing the head into edit.
  if (BodyChangeFlag) EditMainRecord();
}

void TdmDouble::cdsBody1AfterDelete(TDataSet*) {
  if (BodyChangeFlag) EditMainRecord();
}
#endif

void TdmDouble::cdsBody1AfterEdit(TDataSet* DataSet) { StampSystemFields(DataSet); }

void TdmDouble::EditMainRecord() {
  // A head already in edit or insert is left as it is, so its pending changes are not disturbed.
  if (cdsMain->State() == dsBrowse) cdsMain->Edit();
}

void TdmDouble::dsBody1DataChange(TObject*, TField*) {
  if (IDocumentOwner* owner = DocumentOwner()) owner->BuildTitleLine();
}

void TdmDouble::cdsMainAfterPost(TDataSet*) {
  if (IDocumentOwner* owner = DocumentOwner()) owner->RecomputeBodyUDF();
}

void TdmDouble::cdsBody1ReconcileError(TCustomClientDataSet*, EReconcileError* E, TUpdateKind,
                                       TReconcileAction&) {
  // The user sees the message only; the context and the previous error code go to the log. The
  // action is left as the dataset passed it in.
  const AnsiString text = ConvertToUI(E->Message);
  const AnsiString caption =
      EDITION == 50 ? AnsiString("保存错误") : LangText("TdmDouble", "sSaveError", "保存错误");
  if (IDocumentOwner* owner = DocumentOwner())
    owner->ShowErrorBox(text, caption);
  else
    MessageBox(0, text, caption, MB_OK | MB_ICONERROR);
  WriteAlertLog(BodySaveLogName, "Context :" + E->Context);
  WriteAlertLog(BodySaveLogName, "PreviousError :" + IntToStr(E->PreviousError));
}

// ---------------------------------------------------------------------------
// Orders

bool TdmDouble::RestoreBodyIndex() {
  if (SavedBodyIndex.rfind("IndexName=", 0) == 0) {
    // 10 and 16 are the lengths of "IndexName=" and "IndexFieldNames=", so what remains is the
    // saved name or list.
    cdsBody1->SetIndexName(SavedBodyIndex.substr(10));
  } else if (SavedBodyIndex.rfind("IndexFieldNames=", 0) == 0) {
    cdsBody1->SetIndexFieldNames(SavedBodyIndex.substr(16));
  } else {
    cdsBody1->SetIndexName("");
    // Without a saved order the lines follow the first body key after the head's keys: head "A,B"
    // and body "A,B,C" sort by C.
    cdsBody1->SetIndexFieldNames(KeyEntry(BodyKeyFields, KeyCount(MainKeyFields) + 1));
  }
  // With the sort column forgotten, the next sort by any column starts ascending.
  SortField = nullptr;
  return true;
}

void TdmDouble::SortBodyByField(const AnsiString& FieldName) {
  IDocumentOwner* owner = DocumentOwner();
  if ((owner != nullptr && !owner->AllowsBodySorting()) || !cdsBody1->Active()) return;
  // The count is compared after the new order is set, to tell whether the nested lines still match
  // the head record.
  const int before = cdsBody1->RecordCount();
  if (FieldName.empty()) {
    if (SortField == nullptr) return;
    SortField = nullptr;
    cdsBody1->SetIndexName("");
    cdsBody1->SetIndexFieldNames(BodyOrder);
  } else {
    // An empty name goes back to BodyOrder. Otherwise the first call for a column sorts ascending,
    // the second descending, the third ascending again. An unknown name raises here, and nothing
    // is sorted while the form is in an edit state.
    TField* field = cdsBody1->FieldByName(FieldName);
    if (!IsSortableField(field) || FormEditState() != 0) return;
    if (field != SortField) {
      SortField = field;
      cdsBody1->SetIndexName("");
      cdsBody1->SetIndexFieldNames(field->FieldName);
    } else if (IsIndexAscending(cdsBody1)) {
      // A field list sorts ascending only, so the descending order needs an index definition. It
      // carries the field's name, and a later call finds it and uses it again.
      TIndexDef* def = cdsBody1->IndexDefs().IndexOf(field->FieldName) >= 0
                           ? cdsBody1->IndexDefs().Find(field->FieldName)
                           : cdsBody1->IndexDefs().Add(field->FieldName, field->FieldName);
      def->Fields = field->FieldName;
      def->DescFields = field->FieldName;
      def->Options = TIndexOptions{ixDescending};
      cdsBody1->SetIndexFieldNames("");
      cdsBody1->SetIndexName(field->FieldName);
    } else {
      cdsBody1->SetIndexName("");
      cdsBody1->SetIndexFieldNames(field->FieldName);
    }
  }
  // An unchanged count needs nothing more. Otherwise the head is moved away and back, which makes
  // it present its nested lines afresh.
  if (cdsBody1->RecordCount() == before) return;
  TDataEvents savedHead, savedBody;
  SuspendDataEvents(dsMain, savedHead);
  SuspendDataEvents(dsBody1, savedBody);
  cdsMain->DisableControls();
  cdsBody1->DisableControls();
  try {
    // MoveBy returns the number of records actually moved. From record 2 of 5 it gives 1, and
    // Prior returns to 2; on the last record it gives 0, so the detour is Prior and then Next.
    if (cdsMain->MoveBy(1) == 1) {
      cdsMain->Prior();
    } else {
      cdsMain->Prior();
      cdsMain->Next();
    }
  } catch (const Exception& e) {
    // The failure is only logged, so the controls and events below are brought back in any case.
    LogToProgram(AnsiString(DoubleSortLogPrefix) + e.Message);
  }
  cdsBody1->EnableControls();
  cdsMain->EnableControls();
  // dsBody1DataChange normally rebuilds the title line, but its events are still suspended here,
  // so the call is made directly.
  if (owner != nullptr) owner->BuildTitleLine();
  ResumeDataEvents(dsBody1, savedBody);
  ResumeDataEvents(dsMain, savedHead);
}

void TdmDouble::GetAutoKeyField(AnsiString& Name) {
  TdmSingle::GetAutoKeyField(Name);
  if (Name.empty()) return;
  // The body key at the same position is appended to the head's: with head keys "A,B" and body
  // keys "C,D,E", "B" becomes "B,D". A name that is not a head key is returned alone.
  int position = 0;
  for (int n = 1; n <= KeyCount(MainKeyFields); ++n)
    if (SameText(KeyEntry(MainKeyFields, n), Name)) position = n;
  if (position > 0) Name += "," + KeyEntry(BodyKeyFields, position);
}

// ---------------------------------------------------------------------------
// The status bar

void TdmDouble::ShowHeadCount() {
  // The owner is used without a check here and in ShowBodyCount, so callers must make sure that
  // there is one, as the scroll handlers do.
  IDocumentOwner* owner = DocumentOwner();
  owner->SetStatusText(2, LangText("TdmDouble", "sHeadRecCount", "单头笔数"));
  // The head is fetched in packets, so the total is ServerRecCount and not the number of records
  // loaded so far.
  owner->SetStatusText(
      3, ConvertToUI(RecordCountText(cdsMain->IsEmpty() ? 0 : cdsMain->RecNo(), ServerRecCount)));
}

void TdmDouble::ShowBodyCount() {
  IDocumentOwner* owner = DocumentOwner();
  owner->SetStatusText(2, LangText("TdmDouble", "sBodyRecCount", "单身笔数"));
  // Active is tested first, so a closed body shows "0/0" without being asked for a position.
  const bool empty = !cdsBody1->Active() || cdsBody1->IsEmpty();
  owner->SetStatusText(
      3, ConvertToUI(RecordCountText(empty ? 0 : cdsBody1->RecNo(), empty ? 0 : cdsBody1->RecordCount())));
}

#if EDITION != 50
void TdmDouble::cdsMainAfterScroll(TDataSet* DataSet) {
  TdmSingle::cdsMainAfterScroll(DataSet);
  IDocumentOwner* owner = DocumentOwner();
  if (owner == nullptr) return;
  // Head and body counts share the same two status panels. The head's browse tab takes precedence,
  // and cdsBody1AfterScroll tests for it too, so that a moving body does not overwrite the head's
  // count.
  if (owner->HeadBrowseTabShown())
    ShowHeadCount();
  else if (owner->BodyPageVisible())
    ShowBodyCount();
}
#endif

void TdmDouble::cdsBody1AfterScroll(TDataSet*) {
  IDocumentOwner* owner = DocumentOwner();
  if (owner != nullptr && owner->BodyPageVisible() && !owner->HeadBrowseTabShown()) ShowBodyCount();
}

// ---------------------------------------------------------------------------
// Base-data permissions of the body and component lines

bool TdmDouble::CheckAllBaseLimited() {
  // The levels are checked from the head down, and the first refusal ends the check, so the user
  // gets one message at a time.
  if (!TdmSingle::CheckAllBaseLimited()) return false;
  AnsiString list;
  if (!CheckBaseLimited(cdsBody1, "D11", list)) {
    ShowLimitedMessage("200572", "200573", list);
    return false;
  }
  // Component lines are checked only when the server names a key for them and there are body lines
  // to hold them.
  if (Broker == nullptr || Broker->GetServerValue("F11_KEY").empty() || !cdsBody1->Active() ||
      cdsBody1->IsEmpty())
    return true;
  TDataSet* foot = nullptr;
  for (TDataSet* nested : cdsBody1->NestedDataSets())
    if (Is<TCustomClientDataSet>(nested) && nested->Owner() == this) foot = nested;
  if (foot == nullptr) return true;
  bool permitted = true;
  cdsBody1->DisableControls();
  // The walk moves the body's cursor, so its place is kept and restored after the loop, whether or
  // not a line was refused.
  const TBookmark start = cdsBody1->GetBookmark();
  try {
    // The nested dataset shows the component lines of the current body line only, so each body
    // line has to be visited. The first refusal ends the walk.
    for (cdsBody1->First(); !cdsBody1->Eof() && permitted; cdsBody1->Next()) {
      if (CheckBaseLimited(foot, "F11", list)) continue;
      ShowLimitedMessage("200574", "200575", list);
      permitted = false;
    }
    cdsBody1->GotoBookmark(start);
  } catch (...) {
    cdsBody1->EnableControls();
    throw;
  }
  cdsBody1->EnableControls();
  return permitted;
}

}  // namespace dizo
