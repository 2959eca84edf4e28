// The library of the document-management client and the attachment viewer.
#include "platform/automation/ComServer.h"
#include "standins/comservers/AttachmentViewer.h"
#include "standins/comservers/DocClass.h"

VCL_EXPORT_AUTOMATION_SERVER(vcl::AutoServerClass<docclients::TDocClass>("Korlint.DocClass1"),
                             vcl::AutoServerClass<docclients::TAttachmentViewer>("Wenbrot.Class1"))
