// The master-detail window's save of a head with all its lines in one
// update, its exact and onward requery, and printing through the host's
// report program.
#include "controls/FDBGrid.h"
#include "datamodules/dmDouble.h"
#include "forms/QueryDialog.h"
#include "forms/frmDouble.h"
#include "kernel/knlLog.h"
#include "kernel/knlProps.h"
#include "kernel/knlStrings.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"

namespace dizo {

using namespace vcl;

namespace {

bool IsEditing(const TDataSet* ds) { return ds->State() == dsEdit || ds->State() == dsInsert; }

bool IsNumericKey(const TField* field) {
  switch (field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftBytes:
      return true;
    default:
      return false;
  }
}

// The fields of a ","-separated key list that the dataset has, in order.
std::vector<TField*> KeyFieldsOf(TDataSet* ds, const AnsiString& list) {
  std::vector<TField*> out;
  for (int i = 1, n = TokenCount(list, ","); i <= n; ++i) {
    const AnsiString name = Trim(GetToken(list, ",", i));
    if (name.empty()) continue;
    if (TField* f = ds->FindField(name)) out.push_back(f);
  }
  return out;
}

// The head's state back to editing after a refused or failed save.
void KeepHeadEditable(TDataSet* head) {
  if (!IsEditing(head)) head->Edit();
}

// Restores the current cursor on every path.
class THourGlass {
 public:
  THourGlass() : saved_(Screen->Cursor()) { Screen->SetCursor(crHourGlass); }
  ~THourGlass() { Screen->SetCursor(saved_); }
  THourGlass(const THourGlass&) = delete;
  THourGlass& operator=(const THourGlass&) = delete;

 private:
  TCursor saved_;
};

}  // namespace

AnsiString KeyLiteral(TField* Field, const AnsiString& Text) {
  return Field != nullptr && IsNumericKey(Field) ? Text : QuotedStr(Text);
}

AnsiString KeyCondition(TDataSet* Head, const AnsiString& KeyList, const AnsiString& Table,
                        const TKeyValueOverride& Override) {
  AnsiString where;
  for (TField* f : KeyFieldsOf(Head, KeyList)) {
    AnsiString text = f->AsString();
    if (Override) Override(f, text);
    where += QualifyField(Table, f->FieldName) + "=" + KeyLiteral(f, text) + " and ";
  }
  return where.size() >= 4 ? where.substr(0, where.size() - 4) : where;
}

AnsiString OnwardCondition(TDataSet* Head, const AnsiString& KeyList, const AnsiString& Table, int SqlType,
                           const AnsiString& QueryCondition) {
  const std::vector<TField*> keys = KeyFieldsOf(Head, KeyList);
  AnsiString where, combinedValue, combinedExpr;
  bool allText = true;
  for (size_t i = 0; i < keys.size(); ++i) {
    TField* f = keys[i];
    const bool last = i + 1 == keys.size();
    const AnsiString name = QualifyField(Table, f->FieldName);
    if (IsNumericKey(f)) {
      allText = false;
      where += name + (last ? ">=" : "=") + f->AsString() + " and ";
      continue;
    }
    combinedValue += PadRight(f->AsString(), f->Size());
    if (!combinedExpr.empty()) combinedExpr += SqlType == 1 ? "||" : "+";
    combinedExpr += SqlType == 1 ? RpadExpr(name, f->Size()) : name;
    where += name + (last ? ">=" : "=") + QuotedStr(f->AsString()) + " and ";
  }
  if (allText && !keys.empty()) where += combinedExpr + ">=" + QuotedStr(combinedValue) + " and ";
  if (!Trim(QueryCondition).empty()) return where + "(" + QueryCondition + ")";
  return where.size() >= 4 ? where.substr(0, where.size() - 4) : where;
}

AnsiString RpadExpr(const AnsiString& Name, int Size) {
  return "RPAD(" + Name + "," + IntToStr(Size) + ",' ')";
}

// --- Saving

bool TfrmDouble::CheckBodyNotEmpty() {
  auto* dm = static_cast<TdmDouble*>(DataModule);
  if (!pgBody->Visible() || !gdBody1->Visible() || pgBody->Height() <= 5 || !dm->cdsBody1->IsEmpty())
    return true;
  const AnsiString text = GetLangMessage("TfrmDouble", "sNoBodyRec", "单身没有资料");
  switch (EmptyBodyRule) {
    case 2:
      Broker->MsgBox("E", "000032", {text});
      return false;
    case 1:
      return Broker->MsgBox("W", "100079", {text}, false) == mrOk;
    default:
      return true;
  }
}

void TfrmDouble::ApplyBodyChanges() {
  auto* dm = static_cast<TdmDouble*>(DataModule);
  TDataSet* body = dm->cdsBody1;
  TDataEvents saved;
  SuspendDataEvents(dm->dsBody1, saved);
  body->DisableControls();
  TBookmark mark = body->GetBookmark();
  try {
    for (body->First(); !body->Eof(); body->Next()) {
      dm->CopyMappedHeadFields();
      if (IsEditing(body)) body->Post();
    }
    if (body->BookmarkValid(mark)) body->GotoBookmark(mark);
  } catch (...) {
    body->FreeBookmark(mark);
    body->EnableControls();
    ResumeDataEvents(dm->dsBody1, saved);
    throw;
  }
  body->FreeBookmark(mark);
  body->EnableControls();
  ResumeDataEvents(dm->dsBody1, saved);
}

bool TfrmDouble::SaveRecord() {
  auto* dm = static_cast<TdmDouble*>(DataModule);
  if (dm == nullptr) return false;
  TDataSet* head = dm->cdsMain;
  TDataSet* body = dm->cdsBody1;
  bool result = false;
  // 1. Pending line and head edits.
  if (IsEditing(body)) body->Post();
  if (IsEditing(head)) head->Post();
  // 2. The number the document had before the server numbered it.
  const bool autoNumber = dm->AutoKeyFlag && !dm->AutoKeyField.empty();
  if (autoNumber && head->FindField(dm->AutoKeyField) != nullptr)
    NumberBeforeSave = head->FieldByName(dm->AutoKeyField)->AsString();
  // 3. The empty-body rule (edition 5.0 has none).
  if (EDITION != 50 && !CheckBodyNotEmpty()) {
    SetOKEnabled(true);
    KeepHeadEditable(head);
    SaveFailed = true;
    return false;
  }
  // 4, 5. The keys are kept; a document in a closed period is refused.
  dm->SaveKeyValues();
  if (!IsAfterClosingDate()) {
    Broker->MsgBox("E", "000009", {""});
    SaveFailed = true;
    return false;
  }
  const bool inserting = EditState() == 2;
  try {
    // 7. Head fields into every line, keys into the lines of a new document.
    TDataEvents saved;
    SuspendDataEvents(dm->dsMain, saved);
    try {
      if (!IsEditing(head)) head->Edit();
      ApplyBodyChanges();
      if (inserting) dm->SyncBodyKeys();
      if (IsEditing(head)) head->Post();
    } catch (...) {
      ResumeDataEvents(dm->dsMain, saved);
      throw;
    }
    ResumeDataEvents(dm->dsMain, saved);
    // 8, 9. One update for the head, its lines and every nested level.
    OleObject(dm->AppServer).Invoke("SetIsSeq", {autoNumber});
    SetOKEnabled(false);
    if (dm->SaveChanges(head)) {
      result = true;
      AfterSuccessfulSave(inserting, autoNumber);
    } else {
      // 11. A refused update keeps the document editable.
      if (KeepEditOnFailure()) {
        SetOKEnabled(true);
      } else {
        Broker->MsgBox("E", "000008", {""});
        SetOKEnabled(false);
      }
      KeepHeadEditable(head);
    }
  } catch (const Exception& e) {
    WriteAlertLog("Radical", AnsiString(DoubleSaveLogPrefix) + e.Message, "D");
    // An error after the update leaves the document saved.
    SaveFailed = !result;
    throw;
  }
  SaveFailed = !result;
  return result;
}

void TfrmDouble::AfterSuccessfulSave(bool Inserting, bool AutoNumber) {
  auto* dm = static_cast<TdmDouble*>(DataModule);
  TDataSet* head = dm->cdsMain;
  // 10.1
  dm->cdsMain->CancelUpdates();
  gdBody1->KeyOptions.Exclude(dgAllowInsert);
  gdBody1->KeyOptions.Exclude(dgAllowDelete);
  if (EDITION == 50) return AfterSuccessfulSave50(Inserting, AutoNumber);
  AfterSave();
  try {
    // 10.2 The assigned number, then sign-off, confirmation and printing.
    if (Inserting) {
      SavedNumber = VarToStr(OleObject(dm->AppServer).Invoke("WhatIs", {"SEQNO"}));
      if (AutoNumber && SavedNumber != NumberBeforeSave) {
        TField* autoField = head->FindField(dm->AutoKeyField);
        Broker->MsgBox("I", "000006",
                       {autoField != nullptr ? autoField->DisplayLabel() : dm->AutoKeyField, SavedNumber});
        // Sign-off, confirmation and printing act on the head's keys, which
        // still hold the number the document was entered under: another
        // document's, since the server had to number this one anew.
        ReopenAtSavedNumber();
      }
      if (CanSendToFlow(3)) {
        if (FlowAutoSend == "Y" || FlowAutoSend == "C") SendToFlow(1, 3, 1);
      } else if (AutoConfirm == 1 && CanConfirm) {
        // A refused confirmation leaves the saved document unconfirmed; it is
        // logged, and the exact reopen below shows the document as it stands.
        if (!ChangeConfirm(3, false))
          WriteAlertLog("Radical",
                        AnsiString(DoubleSaveLogPrefix) + "the new document was saved but not confirmed",
                        "D");
      }
      if (PrintAfterSave == 1) {
        PrintPreview = false;
        PrintRecord();
      }
    }
  } catch (...) {
    FinishSave(Inserting);
    throw;
  }
  FinishSave(Inserting);
}

// Edition 5.0: sign-off or confirmation and printing first, then the
// changed number is reported; the next document starts at once. The saved
// document is read back only when the server numbered it anew.
void TfrmDouble::AfterSuccessfulSave50(bool Inserting, bool AutoNumber) {
  auto* dm = static_cast<TdmDouble*>(DataModule);
  const auto finish = [&] {
    if (CloseOnCancel) {
      SetEditState(0);
      Close();
    } else if (Inserting) {
      AddRecord(false);
    } else {
      SetEditState(0);
    }
    ApplyRights();
  };
  try {
    if (Inserting) {
      SavedNumber = VarToStr(OleObject(dm->AppServer).Invoke("WhatIs", {"SEQNO"}));
      // As in edition 9.0: what follows must act on the saved document.
      if (AutoNumber && SavedNumber != NumberBeforeSave) ReopenAtSavedNumber();
      if (CanSendToFlow(3)) {
        if (FlowAutoSend == "Y" || FlowAutoSend == "C") SendToFlow(1, 3, 1);
      } else if (AutoConfirm == 1 && CanConfirm && !ChangeConfirm(3, false)) {
        WriteAlertLog("Radical",
                      AnsiString(DoubleSaveLogPrefix) + "the new document was saved but not confirmed", "D");
      }
      if (PrintAfterSave == 1) PrintRecord();
      if (AutoNumber && SavedNumber != NumberBeforeSave) {
        TField* autoField = dm->cdsMain->FindField(dm->AutoKeyField);
        Broker->MsgBox("I", "000006",
                       {autoField != nullptr ? autoField->DisplayLabel() : dm->AutoKeyField, SavedNumber});
      }
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TfrmDouble::FinishSave(bool Inserting) {
  if (CloseOnCancel) {
    SetEditState(0);
    Close();
    return;
  }
  if (IsKeepOnAdd) {
    ExactRequery = true;
    if (Inserting)
      AddRecord(false);
    else
      SetEditState(0);
  } else {
    if (Inserting && AutoConfirm == 1 && CanConfirm) {
      THourGlass hourGlass;
      RequeryByKey();
      ExactRequery = true;
    } else {
      ExactRequery = false;
    }
    SetEditState(0);
  }
  ApplyRights();
}

void TfrmDouble::ReopenAtSavedNumber() {
  auto* dm = static_cast<TdmDouble*>(DataModule);
  const AnsiString autoField = dm->AutoKeyField;
  const AnsiString number = SavedNumber;
  const AnsiString where =
      KeyCondition(dm->cdsMain, dm->MainKeyFields, dm->MainTable, [&](TField* f, AnsiString& text) {
        if (SameText(f->FieldName, autoField)) text = number;
      });
  OpenWithCondition(dm->cdsMain, where, "");
}

// --- Requerying

void TfrmDouble::RequeryByKey() {
  auto* dm = static_cast<TdmDouble*>(DataModule);
  if (dm == nullptr) return;
  OpenWithCondition(dm->cdsMain,
                    KeyCondition(dm->cdsMain, dm->MainKeyFields, Broker->GetServerValue("M11_TABLE")), "");
}

void TfrmDouble::Requery() {
  auto* dm = static_cast<TdmDouble*>(DataModule);
  if (dm == nullptr) return;
  // Edition 5.0 always requeries onwards from the current document.
  if (EDITION != 50 && !ExactRequery) {
    RequeryByKey();
    ExactRequery = true;
    return;
  }
  AnsiString query, order;
  if (QueryDialog != nullptr) {
    QueryDialog->GetWhereText(query);
    order = QueryDialog->LastOrderBy();
  }
  const AnsiString where =
      OnwardCondition(dm->cdsMain, dm->MainKeyFields, Broker->GetServerValue("M11_TABLE"), SqlType, query);
  // The condition goes to the database code page, so that key values shown
  // under a Big5 interface match the stored ones (edition 5.0 sends it as
  // built).
  OpenWithCondition(dm->cdsMain, EDITION == 50 ? where : ConvertToDB(where), order);
}

void TfrmDouble::OpenWithCondition(TDataSet* DataSet, const AnsiString& Condition, const AnsiString& Order) {
  TfrmSingle::OpenWithCondition(DataSet, Condition, Order);
  auto* dm = static_cast<TdmDouble*>(DataModule);
  if (dm == nullptr || DataSet != dm->cdsMain || !DataSet->Active()) return;
  auto* body = dm->cdsBody1;
  if (!body->Active()) body->Open();
  // The body's computed fields' sources may be new fields now.
  TrackUDFSources(BodyUDFFields);
  if (body->IndexFieldNames().empty() && body->IndexName().empty()) {
    const AnsiString entry = Trim(GetToken(dm->BodyKeyFields, ",", KeyCount(dm->MainKeyFields) + 1));
    body->SetIndexFieldNames(entry);
    if (dm->ShadowClone != nullptr && dm->ShadowClone->Active()) dm->ShadowClone->SetIndexFieldNames(entry);
  }
  if (!body->IndexFieldNames().empty()) dm->BodyOrder = body->IndexFieldNames();
}

// --- Printing

bool TfrmDouble::BuildPrintParams(Variant& Login, Variant& Params) {
  auto* dm = static_cast<TdmDouble*>(DataModule);
  Login = VarArrayOf({Broker->UserID, Broker->CompanyID, ReportProgram, Integer(Handle())});
  std::vector<TField*> keys =
      dm != nullptr ? KeyFieldsOf(dm->cdsMain, dm->MainKeyFields) : std::vector<TField*>{};
  Variant texts = VarArrayCreate({0, int(keys.size()) - 1}, varVariant);
  for (size_t i = 0; i < keys.size(); ++i) texts.PutElement({int(i)}, keys[i]->AsString());
  if (!keys.empty() && EditState() == 2 && dm->AutoKeyFlag)
    texts.PutElement({int(keys.size()) - 1}, SavedNumber);
  Params = VarArrayOf({false, texts});
  return true;
}

bool TfrmDouble::PrintRecord() {
  // Without a report program nothing is run.
  if (!TfrmSingle::PrintRecord() || Trim(ReportProgram).empty()) return false;
  Variant login, params;
  if (!BuildPrintParams(login, params)) return false;
  // Edition 5.0 has no print preview.
  if (EDITION != 50 && PrintPreview) params.PutElement({0}, true);
  Broker->ExecWorkEx(login, params);
  return true;
}

}  // namespace dizo
