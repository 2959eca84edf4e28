// The master-detail window's confirm state: the stamp and the enabling of
// the confirm commands, confirming and unconfirming through the
// transaction manager "QuorvaneC.Class1", invalidating and restoring as a
// save of the head, and the batch over the rows selected in the browse grid.
#include "controls/FDBGrid.h"
#include "datamodules/dmDouble.h"
#include "forms/ConfirmDateDialog.h"
#include "forms/frmDouble.h"
#include "kernel/knlProps.h"
#include "kernel/knlStrings.h"
#include "platform/automation/ComServer.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"

namespace dizo {

using namespace vcl;

namespace {

constexpr const char* kTxnClientProgID = "QuorvaneC.Class1";
constexpr int kMaxMessageArgs = 10;

bool IsEditing(const TDataSet* ds) { return ds->State() == dsEdit || ds->State() == dsInsert; }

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

// Element Index of a one-dimensional array counted from its low bound;
// Unassigned when Value is no array or too short.
Variant ElementOf(const Variant& Value, int Index) {
  if (!VarIsArray(Value) || Value.HighBound(1) - Value.LowBound(1) < Index) return Unassigned();
  return Value.GetElement({Value.LowBound(1) + Index});
}

// The text of a value that is not empty text, else empty.
AnsiString TextOf(const Variant& Value) {
  if (VarIsEmpty(Value) || VarIsNull(Value) || VarIsArray(Value)) return AnsiString();
  return VarToStr(Value);
}

// The argument texts of a coded message: its arguments array, at most ten,
// the missing ones empty.
std::vector<TVarRec> MessageArgs(const Variant& Args) {
  std::vector<AnsiString> texts(kMaxMessageArgs);
  if (VarIsArray(Args))
    for (int i = 0; i < kMaxMessageArgs && Args.LowBound(1) + i <= Args.HighBound(1); ++i)
      texts[i] = TextOf(Args.GetElement({Args.LowBound(1) + i}));
  else if (!TextOf(Args).empty())
    texts[0] = TextOf(Args);
  return std::vector<TVarRec>(texts.begin(), texts.end());
}

// The fields of the ","-separated key list that the head has, in order.
std::vector<TField*> HeadKeyFields(TDataSet* Head, const AnsiString& List) {
  std::vector<TField*> out;
  for (int i = 1, n = TokenCount(List, ","); i <= n; ++i) {
    const AnsiString name = Trim(GetToken(List, ",", i));
    if (name.empty()) continue;
    if (TField* f = Head->FindField(name)) out.push_back(f);
  }
  return out;
}

}  // namespace

// --- Showing the state

void TfrmDouble::UpdateConfirmState() {
  SetConfirmCommands(0, false);
  SetConfirmCommands(1, false);
  SetConfirmCommands(2, false);
  ShowStamp(nullptr);
  TField* confirm = GetConfirmField();
  if (Dm() == nullptr || confirm == nullptr || !DataSetHasRows(Dm()->cdsMain)) return;
  const AnsiString value = confirm->IsNull() ? AnsiString() : confirm->AsString();
#if EDITION != 50
  TField* flow = GetFlowField();
  const AnsiString status = flow != nullptr ? flow->AsString() : AnsiString();
  if (flow != nullptr) {
    mConfirmErp->SetEnabled(false);
    mUpdateConfirm->SetEnabled(false);
    // Language texts come in the interface's code page.
    mConfirmErp->SetCaption(value == "Y"
                                ? GetLangMessage("TfrmDouble", "sConfirmErpUndo", "取消审核'未处理'单据")
                                : GetLangMessage("TfrmDouble", "sConfirmErpDo", "审核'已核准'单据"));
  }
#endif
  TBitmap* stamp = nullptr;
  if (value.empty() || value == "N") {
    SetConfirmCommands(0, true);
    SetConfirmCommands(1, false);
    SetConfirmCommands(3, true);
#if EDITION != 50
    if (flow != nullptr) {
      const bool approved = status == "3";
      mConfirmErp->SetEnabled(approved && CanConfirm && (Permissions & pmConfirm) != 0);
      mUpdateConfirm->SetEnabled(approved);
    }
#endif
  } else if (value == "U") {
    stamp = StampNotApproved;
    SetConfirmCommands(0, true);
    SetConfirmCommands(1, true);
    SetConfirmCommands(2, true);
#if EDITION != 50
    if (flow != nullptr) {
      mUpdateConfirm->SetEnabled(status != "0");
      mConfirmErp->SetEnabled(btnConfirm->Enabled());
    }
#endif
  } else if (value == "Y") {
    stamp = StampConfirmed;
    SetConfirmCommands(0, false);
    SetConfirmCommands(1, true);
    SetConfirmCommands(2, true);
#if EDITION != 50
    if (flow != nullptr) {
      mConfirmErp->SetEnabled(status == "0");
      mUpdateConfirm->SetEnabled(false);
    }
#endif
  } else if (value == "V") {
    stamp = StampInvalid;
    SetConfirmCommands(0, false);
    SetConfirmCommands(1, false);
    SetConfirmCommands(4, true);
  }
  // A stamp lies over the labels of the head page (longer captions reach
  // into its corner).
  if (stamp != nullptr) ImgConfirm->BringToFront();
  ShowStamp(stamp);
}

void TfrmDouble::SetConfirmCommands(int Group, bool Flag) {
  auto set = [](TToolButton* button, TMenuItem* item, bool enabled) {
    button->SetEnabled(enabled);
    item->SetEnabled(enabled);
  };
  switch (Group) {
    case 0:
      set(btnConfirm, miConfirm, Flag && CanConfirm && (Permissions & pmConfirm) != 0);
#if EDITION != 50
      miGoConfirm->SetEnabled(Flag && CanSignOff && (Permissions & pmConfirm) != 0);
#endif
      break;
    case 1:
      set(btnUnConfirm, miUnConfirm, Flag && CanUnconfirm && (Permissions & pmUnconfirm) != 0);
#if EDITION != 50
      miGoUnConfirm->SetEnabled(Flag && CanSignOff && (Permissions & pmUnconfirm) != 0);
#endif
      break;
    case 2:
    case 3: {
      // 2 off; 3 invalidating by the rights.
      set(btnInvalid, miInvalid, Group == 3 && CanInvalidate && (Permissions & pmInvalidate) != 0);
      btnInvalid->SetDown(false);
      miInvalid->SetChecked(false);
#if EDITION != 50
      miGoInvalid->SetEnabled(Group == 3 && CanSignOff && (Permissions & pmInvalidate) != 0);
      miGoInvalid->SetChecked(false);
#endif
      break;
    }
    case 4:
      // An invalid document: nothing more is done with it.
      set(btnInvalid, miInvalid, false);
#if EDITION != 50
      miGoInvalid->SetEnabled(false);
#endif
      break;
    default:
      break;
  }
}

// --- Commands

void TfrmDouble::DefineConfirmCommands() {
  btnConfirm->OnClick = TNotifyEvent(this, &TfrmDouble::btnConfirmClick);
  miConfirm->OnClick = TNotifyEvent(this, &TfrmDouble::btnConfirmClick);
  btnUnConfirm->OnClick = TNotifyEvent(this, &TfrmDouble::btnUnConfirmClick);
  miUnConfirm->OnClick = TNotifyEvent(this, &TfrmDouble::btnUnConfirmClick);
  btnInvalid->OnClick = TNotifyEvent(this, &TfrmDouble::btnInvalidClick);
  miInvalid->OnClick = TNotifyEvent(this, &TfrmDouble::btnInvalidClick);
#if EDITION != 50
  // Edition 5.0 has no batch confirmation.
  miBBConfirm->OnClick = TNotifyEvent(this, &TfrmDouble::miBBConfirmClick);
  miBBCancelConfirm->OnClick = TNotifyEvent(this, &TfrmDouble::miBBCancelConfirmClick);
#endif
}

void TfrmDouble::btnConfirmClick(TObject*) { ChangeConfirm(3, true); }

void TfrmDouble::btnUnConfirmClick(TObject*) { ChangeConfirm(2, false); }

void TfrmDouble::btnInvalidClick(TObject*) {
  if (Broker->MsgBox("C", "200002", {}, false) != mrOk) return;
  ChangeConfirm(miInvalid->Checked() ? 0 : 1, false);
}

void TfrmDouble::miBBConfirmClick(TObject*) { BatchConfirm(3); }

void TfrmDouble::miBBCancelConfirmClick(TObject*) { BatchConfirm(2); }

// --- Changing the state

bool TfrmDouble::WriteConfirmValue(Byte Kind, bool StepFlag) {
  TdmDouble* dm = Dm();
  TDataSet* head = dm->cdsMain;
  if (GetConfirmField() == nullptr || !DataSetHasRows(head)) return false;
  const AnsiString keptMap = dm->HeadToBodyMap;
  bool result = false;
  try {
    TDataEvents saved;
    SuspendDataEvents(dm->dsMain, saved);
    try {
      SetEditState(1);
      head->Edit();
      SetFieldText(GetConfirmField(), Kind == 1 ? "V" : "N", false);
      if (TField* flag = StepFlag ? head->FindField("FLAG") : nullptr) {
        try {
          SetFieldText(flag, IntToStr(StrToIntDef(Trim(flag->AsString()), 0) % 999 + 1), false);
        } catch (const Exception&) {
          // A FLAG that cannot be stepped leaves the server's own stamp.
        }
      }
      head->Post();
    } catch (...) {
      ResumeDataEvents(dm->dsMain, saved);
      throw;
    }
    ResumeDataEvents(dm->dsMain, saved);
    try {
      if (!Trim(ConfirmLinkField).empty()) dm->HeadToBodyMap = ConfirmField + "->" + ConfirmLinkField;
      ApplyBodyChanges();
    } catch (...) {
      dm->HeadToBodyMap = keptMap;
      SetEditState(0);
      throw;
    }
    dm->HeadToBodyMap = keptMap;
    SetEditState(0);
    result = dm->SaveChanges(head);
  } catch (const Exception&) {
    result = false;
  }
  if (!result) {
    // Nothing of the change stays behind in the window.
    if (IsEditing(head)) head->Cancel();
    if (auto* cds = As<TCustomClientDataSet>(head); cds != nullptr && cds->ChangeCount() > 0)
      cds->CancelUpdates();
    if (EditState() != 0) SetEditState(0);
  }
  return result;
}

bool TfrmDouble::ChangeConfirm(Byte Kind, bool AskDate) {
  ConfirmKind = Kind;
  TdmDouble* dm = Dm();
  // A change the base-data limits or the program window refuse does not
  // happen, and is not reported as done.
  if (dm == nullptr) return false;
#if EDITION != 50
  if (!dm->CheckAllBaseLimited()) return false;
#endif
  if (!CanChangeConfirm(Kind)) return false;
  bool result = true;
  if (Kind == 0 || Kind == 1) {
    // Both editions step FLAG, so that a concurrent change of the document
    // is refused rather than overwritten.
    result = WriteConfirmValue(Kind, true);
    // The server stamps the saved head itself; reading it back keeps the
    // next change of the document from being refused as a stale one.
    if (result) Requery();
  } else {
    const bool insertingConfirm = Kind == 3 && EditState() == esInsert;
    Variant extra, txnResult;
    result = RunConfirm(extra, txnResult, AskDate);
    if (result) {
      ConfirmSucceeded(Kind, extra, txnResult);
      if (!insertingConfirm) Requery();
      if (Kind == 3) ApplyConfirmResult(txnResult, true);
    } else {
      ConfirmFailed(Kind, extra, txnResult);
      ApplyConfirmResult(txnResult, false);
      Requery();
    }
  }
  ApplyRights();
  return result;
}

bool TfrmDouble::RunConfirm(const Variant& Extra, Variant& Result, bool AskDate) {
  Result = Unassigned();
  return RunConfirmTxn(Extra, Result, AskDate);
}

bool TfrmDouble::RunConfirmTxn(const Variant&, Variant& Result, bool AskDate) {
  Variant params, request;
  if (!PrepareConfirm(ConfirmKind, AskDate, params, request)) return false;
  OleObject txn = CreateOleObject(kTxnClientProgID);
  bool ok = false;
  {
    THourGlass hourGlass;
    ok = txn.Invoke("DoIt2",
                    {request, VarArrayOf({VarToStr(ElementOf(params, 0)), VarToStr(ElementOf(params, 1))})})
             .AsBoolean();
  }
  Result = VarArrayCreate({0, 2}, varVariant);
  if (ok) {
    Result.PutElement({2}, txn.Get("ReturnSeq"));
  } else {
    Result.PutElement({0}, txn.Get("ErrorCode"));
    Result.PutElement({1}, txn.Get("ResultDesc"));
    Result.PutElement({2}, txn.Get("ErrorDescript"));
  }
  txn.Invoke("CloseCOM");
  return ok;
}

void TfrmDouble::GetTxnManagerProgID(AnsiString& Text) { Text = "Quorvane.TxnManager"; }

void TfrmDouble::GetTxnProgramID(AnsiString& Text) { Text = Broker->ProgramID; }

bool TfrmDouble::PrepareConfirm(Byte Kind, bool AskDate, Variant& TxnParams, Variant& Request) {
  TdmDouble* dm = Dm();
  if (dm == nullptr) return false;
  TDataSet* head = dm->cdsMain;

  // The transaction parameters: the defaults, each replaced by a non-blank
  // part of the program's attributes.
  AnsiString progId, programId;
  GetTxnManagerProgID(progId);
  GetTxnProgramID(programId);
  const AnsiString target = Broker->GetConfirmTarget();
  if (const AnsiString part = Trim(GetToken(target, ";", 1)); !part.empty()) progId = part;
  if (const AnsiString part = Trim(GetToken(target, ";", 2)); !part.empty()) programId = part;
  TxnParams = VarArrayOf({progId, programId});
  if (!GetTxnParams(TxnParams)) return false;

  // The detail: "", "N", the action, the head keys, FLAG, "", the date,
  // the program id.
  const std::vector<TField*> keys = HeadKeyFields(head, dm->MainKeyFields);
  const int k = int(keys.size());
  Variant detail = VarArrayCreate({0, k + 6}, varVariant);
  detail.PutElement({0}, AnsiString());
  detail.PutElement({1}, AnsiString("N"));
  detail.PutElement({2}, AnsiString(Kind == 3 ? "DO" : "UNDO"));
  for (int i = 0; i < k; ++i) detail.PutElement({3 + i}, keys[i]->AsString());
  if (k > 0 && Kind == 3 && EditState() == esInsert && dm->AutoKeyFlag)
    detail.PutElement({k + 2}, SavedNumber);
  TField* flag = head->FindField("FLAG");
  detail.PutElement({k + 3}, Integer(flag != nullptr ? StrToIntDef(Trim(flag->AsString()), 0) : 0));
  detail.PutElement({k + 4}, AnsiString());

  TField* dateField = ConfirmDateField.empty() ? nullptr : head->FindField(ConfirmDateField);
  const AnsiString storedDate = dateField != nullptr ? Trim(dateField->AsString()) : AnsiString();
  AnsiString date;
  bool dated = false;
#if EDITION != 50
  if (!AskDate && ConfirmKind == 3) {
    // Passed as stored, YYYYMMDD: the window's date layout plays no part.
    date = Broker->GetSysValue("SYS025") == "1" ? FormatDateTime("yyyymmdd", vcl::Date()) : storedDate;
    dated = true;
  }
#endif
  if (AskDate) {
    if (ConfirmDateDialog == nullptr) ConfirmDateDialog = CreateConfirmDateDialog(this);
    // The dialog's default date and its label come from the head's confirm
    // date field: without that field it cannot be prepared.
    bool prepared = dateField != nullptr;
    if (prepared) {
      try {
        PrepareConfirmDateDialog(ConfirmDateDialog, Broker->GetSysValue("SYS025"), storedDate,
                                 dateField->DisplayLabel());
      } catch (const Exception&) {
        prepared = false;
      }
    }
    if (!prepared) {
      ShowMessage("There is no ConfirmDate !");
      return false;
    }
    if (!ExecuteConfirmDateDialog(ConfirmDateDialog, date)) return false;
    dated = true;
  }
  // A program window may refuse the date asked for, and that of a
  // confirmation without the question (an automatic or batch one) as well.
  if (dated && !CanConfirmDoc(date)) return false;
  if (dated) detail.PutElement({k + 5}, date);
  AnsiString ownId;
  GetProgramID(ownId);
  detail.PutElement({k + 6}, ownId);

#if EDITION != 50
  Request = VarArrayCreate({0, 9}, varVariant);
  Request.PutElement({9}, Broker->NeedConfirm);
#else
  Request = VarArrayCreate({0, 8}, varVariant);
#endif
  Request.PutElement({0}, "TXN" + VarToStr(ElementOf(TxnParams, 1)));
  Request.PutElement({1}, Broker->CompanyID);
  Request.PutElement({2}, AnsiString("S"));
  Request.PutElement({3}, Broker->UserID);
  Request.PutElement({4}, AnsiString());
  Request.PutElement({5}, detail);
  Request.PutElement({6}, GetUICodePage());
  Request.PutElement({7}, GetSystemCodePage());
  Request.PutElement({8}, GetDBCodePage());
  return true;
}

void TfrmDouble::ApplyConfirmResult(const Variant& Result, bool Succeeded) {
  if (!VarIsArray(Result)) return;
  const AnsiString text = TextOf(ElementOf(Result, 2));
  if (Succeeded) {
    if (!text.empty()) ShowMessage(text);
    return;
  }
  const Variant coded = ElementOf(Result, 1);
  if (VarIsArray(coded)) {
    const AnsiString kind = TextOf(ElementOf(coded, 0));
    Broker->MsgBox(kind.substr(0, 1), TextOf(ElementOf(coded, 1)), MessageArgs(ElementOf(coded, 2)), false);
    if (kind == "E") Abort();
    return;
  }
  if (!text.empty()) ShowMessage(text);
}

// --- The batch

int TfrmDouble::BatchConfirmResult(const Variant& Result, bool Succeeded) {
  if (Succeeded) {
    ApplyConfirmResult(Result, true);
    return 0;
  }
  if (!VarIsArray(Result)) return 0;
  const Variant coded = ElementOf(Result, 1);
  if (VarIsArray(coded)) {
    if (TextOf(ElementOf(coded, 0)) != "E" || !BatchRunning) return 0;
    return Broker->MsgBox("T", TextOf(ElementOf(coded, 1)), MessageArgs(ElementOf(coded, 2)), false);
  }
  if (const AnsiString text = TextOf(ElementOf(Result, 2)); !text.empty()) ShowMessage(text);
  return 0;
}

bool TfrmDouble::BatchChangeConfirm(Byte Kind, int& Answer, bool Ask, bool AskDate) {
  ConfirmKind = Kind;
  TdmDouble* dm = Dm();
  // The vetoes of a single change hold for every row as well.
  if (dm == nullptr || !dm->CheckAllBaseLimited() || !CanChangeConfirm(Kind)) return false;
  bool result = false;
  if (Kind == 0 || Kind == 1) {
    result = WriteConfirmValue(Kind, false);
  } else {
    Variant extra, txnResult;
    result = RunConfirm(extra, txnResult, AskDate);
    if (result)
      ConfirmSucceeded(Kind, extra, txnResult);
    else
      ConfirmFailed(Kind, extra, txnResult);
    if (Ask && (!result || Kind == 3)) Answer = BatchConfirmResult(txnResult, result);
  }
  ApplyRights();
  return result;
}

void TfrmDouble::BatchConfirm(Byte Kind) {
  TdmDouble* dm = Dm();
  if (dm == nullptr) return;
  BatchRunning = true;
  AnsiString failedList = " ";
  std::vector<TBookmark> rows = gdHead->SelectedList();
  if (rows.empty()) {
    BatchRunning = false;
    return;
  }
  TDataSet* head = gdHead->DataSource() != nullptr && gdHead->DataSource()->DataSet() != nullptr
                       ? gdHead->DataSource()->DataSet()
                       : dm->cdsMain;
  int total = 0, succeeded = 0, failed = 0, raised = 0;
  head->DisableControls();
  auto finish = [&] {
    head->EnableControls();
    try {
      Requery();
    } catch (...) {
      BatchRunning = false;
      throw;
    }
    BatchRunning = false;
  };
  try {
    bool ask = true;
    for (const TBookmark& row : rows) {
      if (!head->BookmarkValid(row)) continue;
      head->GotoBookmark(row);
      TField* confirm = GetConfirmField();
      TField* flow = GetFlowField();
      const AnsiString value = confirm != nullptr ? confirm->AsString() : AnsiString();
      const bool eligible = (flow == nullptr || flow->AsString() == "N") &&
                            ((Kind == 3 && value == "N") || (Kind == 2 && value == "Y"));
      if (!eligible) continue;
      ++total;
      // The keys are read before the change: the row may move after it.
      AnsiString keys;
      for (TField* f : HeadKeyFields(head, dm->MainKeyFields))
        keys += (keys.empty() ? "" : "-") + f->AsString();
      int answer = 0;
      try {
        if (BatchChangeConfirm(Kind, answer, ask, false) && answer == 0) {
          ++succeeded;
          continue;
        }
      } catch (const Exception&) {
        ++raised;
        continue;
      }
      ++failed;
      failedList += keys + ",";
      if (failed % 5 == 0) failedList += "\r\n";
      if (answer == mrYesToAll) ask = false;
      if (answer != 0 && answer != mrYes && answer != mrYesToAll) break;
    }
  } catch (...) {
    gdHead->UnselectAll();
    finish();
    throw;
  }
  gdHead->UnselectAll();
  // The list ends without its separator, also when a line break follows it.
  while (!failedList.empty() && (failedList.back() == '\n' || failedList.back() == '\r'))
    failedList.pop_back();
  if (!failedList.empty() && failedList.back() == ',') failedList.pop_back();
  // The language texts come in the interface's code page; the keys of the
  // failed documents are the data's, converted for it.
  const AnsiString summary =
      failed > 0
          ? Format(GetLangMessage("TfrmDouble", "sConfirmInfo",
                                  "共有%d笔资料,成功%d笔.异常%d笔.失败%d笔.失败的单据有:%s"),
                   {total, succeeded, raised, failed, ConvertToUI(failedList)})
          : Format(GetLangMessage("TfrmDouble", "sConfirmInfo2", "共有%d笔资料,成功%d笔.异常%d笔.失败%d笔."),
                   {total, succeeded, raised, failed});
  try {
    Broker->MsgBox("I", "200010", {summary}, false);
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

}  // namespace dizo
