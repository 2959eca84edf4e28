/*
 * A std::exception from the COM creation ends here: it is logged together with the ProgID and not
 * passed to the caller.
 */
#include "dialogs/LanguageObject.h"

#include "kernel/knlLog.h"
#include "platform/automation/ComServer.h"

namespace dizo {

vcl::Variant CreateLanguageObject() {
  try {
    return vcl::CreateOleObject(LanguageObjectProgID);
  } catch (const std::exception& e) {
    WriteAlertLog(LanguageObjectLogName, vcl::AnsiString(LanguageObjectProgID) + ": " + e.what());
    return vcl::Variant();
  }
}

}  // namespace dizo
