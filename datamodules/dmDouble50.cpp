// Edition 5.0's master-detail level: the body clone is a plain dataset with
// a copy of the body lines, refilled after each body post and delete; no
// row colours and no record counts in the status bar.
#include <algorithm>
#include <limits>

#include "datamodules/dmDouble.h"
#include "kernel/knlDataSets.h"
#include "kernel/knlProps.h"
#include "kernel/knlStrings.h"
#include "platform/rtl/SysUtils.h"

namespace dizo {

using namespace vcl;

#if EDITION == 50
namespace {

using TFieldPairs = std::vector<std::pair<TField*, TField*>>;

// The data fields both have (not the dataset fields), matched once by name.
TFieldPairs MatchFields(TDataSet* Source, TDataSet* Target) {
  TFieldPairs pairs;
  for (TField* from : Source->Fields()) {
    if (from->FieldKind != fkData || Is<TDataSetField>(from)) continue;
    if (TField* to = Target->FindField(from->FieldName)) pairs.emplace_back(from, to);
  }
  return pairs;
}

// The stored texts of the source's current record into the target's
// record being edited.
void CopyFields(const TFieldPairs& Pairs) {
  for (const auto& [from, to] : Pairs) {
    if (from->IsNull())
      to->Clear();
    else
      to->SetAsString(from->AsString());
  }
}

// The kernel's CopyDataSetRecords, noting the row each copy was made from
// (the clone then refreshes one line at a time).
bool CopyRecords(TDataSet* Source, TClientDataSet* Target, TDataSource* DataSource,
                 std::vector<const TRowNode*>* Rows) {
  if (Source == nullptr || Target == nullptr || !Source->Active()) return true;
  auto* rowSource = As<TCustomClientDataSet>(Source);
  TDataEvents saved;
  if (DataSource != nullptr) SuspendDataEvents(DataSource, saved);
  Source->DisableControls();
  const TBookmark start = Source->GetBookmark();
  auto restore = [&] {
    if (!start.empty() && Source->BookmarkValid(start)) Source->GotoBookmark(start);
    Source->EnableControls();
    if (DataSource != nullptr) ResumeDataEvents(DataSource, saved);
  };
  try {
    const TFieldPairs pairs = MatchFields(Source, Target);
    if (Rows != nullptr) Rows->clear();
    Target->EmptyDataSet();
    for (Source->First(); !Source->Eof(); Source->Next()) {
      Target->Append();
      CopyFields(pairs);
      Target->Post();
      if (Rows != nullptr) Rows->push_back(rowSource != nullptr ? rowSource->CurrentRow() : nullptr);
    }
  } catch (...) {
    if (Rows != nullptr) Rows->clear();
    if (Target->Active() && Target->State() != dsBrowse) Target->Cancel();
    restore();
    throw;
  }
  restore();
  return true;
}

}  // namespace


void TdmDouble::Define() {
  cdsBody1 = new TwwClientDataSet(this);
  cdsBody1->SetName("cdsBody1");
  cdsBody1->ValidateWithMask = true;
  cdsBody1->AfterOpen = Bind(this, &TdmDouble::cdsBody1AfterOpen);
  cdsBody1->AfterEdit = Bind(this, &TdmDouble::cdsBody1AfterEdit);
  cdsBody1->BeforePost = Bind(this, &TdmDouble::cdsBody1BeforePost);
  cdsBody1->AfterPost = Bind(this, &TdmDouble::cdsBody1AfterPost);
  cdsBody1->AfterDelete = Bind(this, &TdmDouble::cdsBody1AfterDelete);
  cdsBody1->OnNewRecord = Bind(this, &TdmDouble::cdsBody1NewRecord);
  cdsBody1->OnReconcileError = Bind(this, &TdmDouble::cdsBody1ReconcileError);
  dsBody1 = new TwwDataSource(this);
  dsBody1->SetName("dsBody1");
  dsBody1->SetDataSet(cdsBody1);
  dsBody1->OnDataChange = Bind(this, &TdmDouble::dsBody1DataChange);
  // The shared window code reaches the body's colour datasets by name; in
  // this edition they are never opened.
  dsBodyColor = new TwwDataSource(this);
  dsBodyColor->SetName("dsBodyColor");
  cdsBodyColor = new TwwClientDataSet(this);
  cdsBodyColor->SetName("cdsBodyColor");
  ShadowClone = new TwwClientDataSet(this);
  ShadowClone->SetName("ShadowClone");
  OnCreate = Bind(this, &TdmDouble::DataModuleCreate);
}

bool TdmDouble::OpenData() {
  if (!TdmBase::OpenData()) return false;
  SetBodyKeyFields(Broker->GetServerValue("D11_KEY"));
  NestBody();
  cdsBody1->Open();
  SetupSystemFields(cdsBody1, "CHT");
  return cdsBody1->Active();
}

// After a post or delete that leaves the other lines where they were (the
// common case: a line edited, a line appended last, a line deleted), only
// that line's copy changes; otherwise every line is copied again. Either
// way the clone ends as a copy of the body's lines in their order.
bool TdmDouble::RefillBodyCloneLine(bool Deleted) {
  if (!ShadowClone->Active() || !cdsBody1->Active()) return false;
  const int count = cdsBody1->RecordCount();
  if (int(cloneRows_.size()) != ShadowClone->RecordCount()) return false;
  const TRowNode* current = cdsBody1->IsEmpty() ? nullptr : cdsBody1->CurrentRow();
  const int at = cdsBody1->IsEmpty() ? 0 : cdsBody1->RecNo() - 1;  // the current line's index
  if (Deleted) {
    if (int(cloneRows_.size()) != count + 1) return false;
    // The cursor is on the line after the deleted one, or on the new last
    // line when the last was deleted.
    int gone = -1;
    if (current == nullptr && count == 0)
      gone = 0;
    else if (at >= 0 && at + 1 < int(cloneRows_.size()) && cloneRows_[at + 1] == current && cloneRows_[at] != current)
      gone = at;
    else if (at >= 0 && at == count - 1 && cloneRows_[at] == current)
      gone = at + 1;
    if (gone < 0) return false;
    ShadowClone->SetRecNo(gone + 1);
    if (CloneLineNumber() >= cloneHighest_) cloneHighest_ = -1;
    ShadowClone->Delete();
    cloneRows_.erase(cloneRows_.begin() + gone);
    return true;
  }
  if (current == nullptr || at < 0) return false;
  const TFieldPairs pairs = MatchFields(cdsBody1, ShadowClone);
  if (at < int(cloneRows_.size()) && cloneRows_[at] == current && int(cloneRows_.size()) == count) {
    ShadowClone->SetRecNo(at + 1);
    // An edited line that held the largest number may hold a smaller one now.
    if (CloneLineNumber() >= cloneHighest_) cloneHighest_ = -1;
    ShadowClone->Edit();
  } else if (at == count - 1 && int(cloneRows_.size()) == count - 1 &&
             std::find(cloneRows_.begin(), cloneRows_.end(), current) == cloneRows_.end()) {
    ShadowClone->Append();
    cloneRows_.push_back(current);
  } else {
    return false;
  }
  try {
    CopyFields(pairs);
    ShadowClone->Post();
  } catch (...) {
    ShadowClone->Cancel();
    cloneRows_.clear();
    cloneHighest_ = -1;
    throw;
  }
  if (cloneHighest_ >= 0) cloneHighest_ = std::max(cloneHighest_, CloneLineNumber());
  return true;
}

Int64 TdmDouble::CloneLineNumber() {
  TField* field = LineNumberField.empty() ? nullptr : ShadowClone->FindField(LineNumberField);
  if (field == nullptr || ShadowClone->IsEmpty()) return 0;
  return StrToInt64Def(Trim(field->AsString()), 0);
}

// The next line number from the clone: the largest it holds is kept while
// lines are added and edited, so that numbering a line does not read them
// all.
void TdmDouble::NextLineNumber(TDataSet* DataSet, const AnsiString& FieldName, AnsiString& Text) {
  Text.clear();
  if (DataSet == nullptr || !DataSet->Active() || FieldName.empty()) return;
  TField* field = DataSet->FindField(FieldName);
  if (DataSet != ShadowClone || field == nullptr || !SameText(FieldName, LineNumberField)) {
    NextSerial(DataSet, FieldName, Text);
    return;
  }
  if (cloneHighest_ < 0) {
    cloneHighest_ = 0;
    for (ShadowClone->First(); !ShadowClone->Eof(); ShadowClone->Next())
      cloneHighest_ = std::max(cloneHighest_, CloneLineNumber());
  }
  if (cloneHighest_ == std::numeric_limits<Int64>::max())
    throw EConvertError("No serial number after " + IntToStr(cloneHighest_) + " in " + FieldName);
  Text = ZeroPad(SerialWidth(field), cloneHighest_ + 1);
}

void TdmDouble::RefillBodyClone() {
  try {
    if (!ShadowClone->Active() || ShadowClone->FieldCount() == 0) {
      TClientDataSet* clone = ShadowClone;
      cloneRows_.clear();
      if (!CreateEmptyCopy(cdsBody1, clone, this)) throw EDatabaseError("The body clone has no fields");
    }
    cloneHighest_ = -1;
    CopyRecords(cdsBody1, ShadowClone, dsBody1, &cloneRows_);
  } catch (const Exception& e) {
    // The line is in the body already; only its copy is missing.
    throw EDatabaseError(AnsiString(CopyBodyCloneError) + " The line was posted; its copy failed: " + e.Message);
  }
}

bool TdmDouble::CloneBody() {
  try {
    RefillBodyClone();
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// The clone follows the lines of the document shown: a new line is
// numbered and checked against them.
void TdmDouble::cdsBody1AfterOpen(TDataSet*) { CloneBody(); }

void TdmDouble::cdsMainAfterScroll(TDataSet* DataSet) {
  TdmSingle::cdsMainAfterScroll(DataSet);
  if (cdsBody1->Active()) CloneBody();
}

void TdmDouble::cdsBody1AfterPost(TDataSet*) {
  if (BodyChangeFlag) EditMainRecord();
  try {
    if (RefillBodyCloneLine(false)) return;
  } catch (const Exception&) {
    // The whole copy below tells whether the clone can be made at all.
  }
  RefillBodyClone();
}

void TdmDouble::cdsBody1AfterDelete(TDataSet*) {
  if (BodyChangeFlag) EditMainRecord();
  try {
    if (RefillBodyCloneLine(true)) return;
  } catch (const Exception&) {
    // As after a post: the whole copy decides.
  }
  RefillBodyClone();
}

// The clone's rows are copies: the line being edited is the clone's row at
// its own position; a line being inserted has none there yet.
bool TdmDouble::BodyKeyExists(TField* Field, const AnsiString& Fields) {
  if (Field == nullptr || Field->DataSet() == nullptr || !ShadowClone->Active()) return false;
  TDataSet* source = Field->DataSet();
  std::vector<AnsiString> names;
  for (int n = 1; n <= TokenCount(Fields, "+"); ++n)
    if (!Trim(GetToken(Fields, "+", n)).empty()) names.push_back(Trim(GetToken(Fields, "+", n)));
  if (names.empty()) names.push_back(Field->FieldName);
  auto keyOf = [&](TDataSet* ds) {
    AnsiString key;
    for (const AnsiString& name : names) {
      TField* f = ds->FindField(name);
      key += (f != nullptr ? f->AsString() : AnsiString()) + "\t";
    }
    return key;
  };
  const AnsiString key = keyOf(source);
  const int own = source->State() == dsInsert ? 0 : source->RecNo();
  for (ShadowClone->First(); !ShadowClone->Eof(); ShadowClone->Next())
    if (ShadowClone->RecNo() != own && keyOf(ShadowClone) == key) return true;
  return false;
}

#endif

}  // namespace dizo
