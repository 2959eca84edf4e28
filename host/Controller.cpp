/*
 * Gives the controller's event operations their default behaviour: open, show, hide, destroy and
 * close each become a code and pass through Notify, which does nothing while no handler is set.
 */
#include "host/Controller.h"

namespace dizo {

VCL_IMPLEMENT_CLASS(TDLLBaseController)

TDLLBaseController::~TDLLBaseController() = default;

void TDLLBaseController::AfterOpen() { Notify(ncOpened, this); }
void TDLLBaseController::FormShow(vcl::TObject* Sender) { Notify(ncShown, Sender); }
void TDLLBaseController::FormHide(vcl::TObject* Sender) { Notify(ncHidden, Sender); }
void TDLLBaseController::FormDestroy(vcl::TObject* Sender) { Notify(ncDestroyed, Sender); }
// Action stays as it came in; this notification does not alter it.
void TDLLBaseController::FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action) {
  Notify(ncClosing, Sender);
}

void TDLLBaseController::Notify(std::int32_t Code, vcl::TObject* Sender) {
  if (FOnNotify) FOnNotify(Code, this);
}

void TDLLBaseController::Reserved() {}

}  // namespace dizo
