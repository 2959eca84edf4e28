/*
 * Holds one shared pair of dialog callbacks, replaced together on registration; the run functions
 * return false while theirs is empty.
 */
#include "forms/SignOffDialogs.h"

namespace dizo {

namespace {
struct TRegistered {
  TSendSignOffDialog send;
  TSignOffStatusDialog status;
};
TRegistered& Registered() {
  // Built on first use, so registering during static initialization works in any order.
  static TRegistered registered;
  return registered;
}
}  // namespace

void RegisterSignOffDialogs(TSendSignOffDialog Send, TSignOffStatusDialog Status) {
  Registered() = {std::move(Send), std::move(Status)};
}

bool RunSendSignOffDialog(TMzForm* Window, vcl::Variant& Result) {
  return Registered().send ? Registered().send(Window, Result) : false;
}

bool RunSignOffStatusDialog(const vcl::Variant& Rows) {
  if (!Registered().status) return false;
  Registered().status(Rows);
  return true;
}

}  // namespace dizo
