// Edition 5.0's sending for sign-off: whatever SYS060 says, a document goes
// only with the workflow's address and site and a settings row allowing it
// (with SYS060 "Y" a queued job refuses it first); the job is twelve
// values without picture, voucher format or descriptions, and the document
// is marked as sent as soon as the broker has queued it. The fixed text of
// an unreadable sign-off information answer.
#if EDITION == 50

#include "datamodules/dmDouble.h"
#include "forms/frmDouble.h"
#include "kernel/Brokers.h"
#include "platform/rtl/SysUtils.h"

namespace dizo {

using namespace vcl;

AnsiString ApproveErrorText50(const AnsiString& ErrNum, const AnsiString& ErrDis) {
  return "取签核信息失败 !\n\r错误代号 : " + ErrNum + "\n\r错误消息 : " + ErrDis;
}

bool TfrmDouble::MayStartFlow(Byte Kind) {
  if (Broker->GetSysValue("SYS060") == "Y" && IsJobQueued()) {
    Broker->MsgBox("E", "200130", {AnsiString()});
    return false;
  }
  // Asked also without SYS060 "Y": otherwise a document would go for
  // sign-off that its settings do not send, to a workflow that is not set.
  return !Broker->QuendaIP.empty() && !Broker->QuendaSite.empty() && CanSendToFlow(Kind);
}

std::vector<Variant> SignOffJob50(const TfrmDouble::TFlowJobParts& Parts, const AnsiString& ReportProgram,
                                  const AnsiString& Status) {
  const int low = Parts.TxnParams.LowBound(1), c = Parts.Choice.LowBound(1);
  return {Parts.FormID,    Parts.KeyWhere,       Parts.FieldValues,
          Parts.Action,    ReportProgram,        Status,
          Parts.KeyText,   Parts.TxnParams[low], Parts.TxnParams[low + 1],
          Parts.Choice[c], Parts.Choice[c + 1],  AnsiString()};  // no voucher formats in this edition
}

void TfrmDouble::SendFlowJob(const TFlowJobParts& Parts) {
  // The broker answers true only for a job the counter queued.
  if (Broker->SendNotice(1, VarArrayOf(SignOffJob50(Parts, ReportProgram, FlowStatus())))) MarkSentToFlow();
}

}  // namespace dizo

#endif
