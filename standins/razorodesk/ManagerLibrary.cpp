// RazoroDeskManager.so: the automation library that serves the host manager
// "RazoroDesk.Manager" to programs started on their own.
#include "platform/automation/ComServer.h"
#include "standins/razorodesk/StandAloneManager.h"

VCL_EXPORT_AUTOMATION_SERVER(
    vcl::AutoServerClass<razorodesk::TStandAloneManager>(razorodesk::kHostManagerProgID))
