// The document-management client "Korlint.DocClass1": CheckOut([user, mode,
// document name, title, ""], var files) fetches the document of that name
// from the server into the client folder's c_temp\dms\<user>\ and answers 0
// with the local file in files[0]. An unknown document is reported in a
// message naming it and answers -1; a server that refuses the login -2; a
// file that cannot be written -3.
#include "standins/comservers/DocClass.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "standins/comservers/DocumentLink.h"

namespace docclients {

using vcl::Integer;
using vcl::Variant;

TDocClass::TDocClass() { Publish({vcl::AutoMethod("CheckOut", &TDocClass::CheckOut)}); }

Integer TDocClass::CheckOut(const Variant& args, Variant& files) {
  auto arg = [&](int i) {
    if (!args.IsArray() || args.LowBound(1) + i > args.HighBound(1)) return AnsiString();
    return vcl::VarToStr(args.GetElement({args.LowBound(1) + i}));
  };
  const AnsiString user = arg(0), name = arg(2);
  if (name.empty()) return kCheckOutUnknown;
  TClientSetup setup;
  Variant doc;
  try {
    setup = ReadClientSetup();
    TDocumentSession session(setup, "", user, setup.Company);
    if (!session.Accepted()) return kCheckOutRefused;
    doc = session.Server().Invoke("FetchDocument", {name});
  } catch (const vcl::Exception& e) {  // no setup, no server: said, and refused
    vcl::MessageDlg(e.Message, vcl::mtError, {vcl::mbOK}, 0);
    return kCheckOutRefused;
  }
  if (!doc.IsArray()) {
    vcl::MessageDlg(vcl::Format(Localised(setup, "文档管理中没有文档 %s。",
                                          "The document management has no document %s."),
                                {name}),
                    vcl::mtWarning, {vcl::mbOK}, 0);
    return kCheckOutUnknown;
  }
  const AnsiString docName = vcl::VarToStr(doc.GetElement({doc.LowBound(1)}));
  const std::string bytes = vcl::VarToStr(doc.GetElement({doc.LowBound(1) + 2}));
  try {
    files = vcl::VarArrayOf({Variant(
        WriteLocalFile(setup.ClientFolder + "c_temp\\dms\\" + SafeComponent(user) + "\\", docName, bytes))});
  } catch (const vcl::Exception&) {
    return kCheckOutUnwritable;
  }
  return 0;
}

}  // namespace docclients
