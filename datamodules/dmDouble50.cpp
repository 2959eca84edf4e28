// Edition 5.0's master-detail level: the body clone is a plain dataset with
// a copy of the body lines, refilled after each body post and delete; no
// row colours and no record counts in the status bar.
#include "datamodules/dmDouble.h"
#include "kernel/knlDataSets.h"
#include "kernel/knlProps.h"
#include "kernel/knlStrings.h"
#include "platform/rtl/SysUtils.h"

namespace dizo {

using namespace vcl;

bool CopyDataSetRecords(TDataSet* Source, TClientDataSet* Target, TDataSource* DataSource) {
  if (Source == nullptr || Target == nullptr || !Source->Active()) return true;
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
    // The fields both have, matched once by name.
    std::vector<std::pair<TField*, TField*>> pairs;
    for (TField* from : Source->Fields()) {
      if (from->FieldKind != fkData || Is<TDataSetField>(from)) continue;
      if (TField* to = Target->FindField(from->FieldName)) pairs.emplace_back(from, to);
    }
    Target->EmptyDataSet();
    for (Source->First(); !Source->Eof(); Source->Next()) {
      Target->Append();
      for (auto& [from, to] : pairs) {
        if (from->IsNull())
          to->Clear();
        else
          to->SetAsString(from->AsString());
      }
      Target->Post();
    }
  } catch (...) {
    if (Target->State() != dsBrowse && Target->Active()) Target->Cancel();
    restore();
    throw;
  }
  restore();
  return true;
}

#if EDITION == 50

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

void TdmDouble::RefillBodyClone() {
  try {
    if (!ShadowClone->Active() || ShadowClone->FieldCount() == 0) {
      TClientDataSet* clone = ShadowClone;
      if (!CreateEmptyCopy(cdsBody1, clone, this)) throw EDatabaseError("The body clone has no fields");
    }
    CopyDataSetRecords(cdsBody1, ShadowClone, dsBody1);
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
  RefillBodyClone();
}

void TdmDouble::cdsBody1AfterDelete(TDataSet*) {
  if (BodyChangeFlag) EditMainRecord();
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
