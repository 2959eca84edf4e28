/*
 * Lets the user send a notice about a document to the host's main window. ShowSendRazoro takes
 * company and program from ids, shows them with the key in a modal form and, on OK, builds an HTML
 * notice and sends it by WM_COPYDATA. Any other way out of the form returns False and sends
 * nothing.
 */
#include "standins/comservers/velmarc/Pager.h"

#include "platform/automation/ComServer.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Messages.h"
#include "standins/comservers/velmarc/PagerForm.h"

namespace velmarc {

using namespace vcl;

namespace {

// Text for the notice's HTML: the special characters escaped, line breaks
// as <br>.
AnsiString Escaped(const AnsiString& s) {
  // HTMLEncode must run first, or it would escape the <br> tags too. Dropping "\r" makes a CR LF
  // pair one break.
  return StringReplace(StringReplace(HTMLEncode(s), "\r", "", {rfReplaceAll}), "\n", "<br>", {rfReplaceAll});
}

AnsiString Text(const Variant& v) {
  return v.IsEmpty() || v.IsNull() || v.IsArray() ? AnsiString() : VarToStr(v);
}

AnsiString ElementText(const Variant& array, int index) {
  // A plain value counts as element 0, so ids may be just the company; the program is then empty.
  if (!array.IsArray()) return index == 0 ? Text(array) : AnsiString();
  // Counts from the array's own lower bound: in an array from 1 to 2, index 1 reads element 2.
  const int i = array.LowBound(1) + index;
  return i <= array.HighBound(1) ? Text(array.GetElement({i})) : AnsiString();
}

void SendToMessageCentre(const AnsiString& text) {
  const HWND host = FindWindow(kHostWindowClass, "");
  if (host == 0) throw EOleError("Mz Pager: the message centre (the host's main window) is not running");
  COPYDATASTRUCT data;
  // The closing zero is part of the counted size: "abc" is sent as 4 bytes.
  const AnsiString bytes = text + '\0';
  data.cbData = DWORD(bytes.size());
  data.lpData = bytes.data();
  // SendMessage returns after the receiver has handled the message, so bytes outlives its use.
  SendMessage(host, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

}  // namespace

AnsiString NoticeText(const AnsiString& sender, const AnsiString& recipients, const AnsiString& note,
                      const AnsiString& company, const AnsiString& program, const AnsiString& key) {
  return "KQNT:Mz Pager$$<b>" + Escaped(sender) + " &gt; " + Escaped(recipients) + "</b>: " + Escaped(note) +
         " [" + Escaped(company) + " " + Escaped(program) + " " + Escaped(key) + "]";
}

TPager::TPager() { Publish({AutoMethod("ShowSendRazoro", &TPager::ShowSendRazoro)}); }

Variant TPager::ShowSendRazoro(Variant& userID, const Variant& ids, const Variant& key, const Variant&) {
  const AnsiString company = ElementText(ids, 0), program = ElementText(ids, 1), document = Text(key);
  TPagerForm* form = CreateForm<TPagerForm>(nullptr);
  struct TFree {
    TPagerForm* form;
    ~TFree() { form->Free(); }
  } freeForm{form};
  form->edtSender->SetText(Text(userID));
  form->lblDocument->SetCaption(company + " " + program + " " + document);
  if (form->ShowModal() != mrOk) return Variant(false);
  // The fields are read after the dialog closes, so the form must still exist; freeForm releases
  // it on return or when sending raises.
  SendToMessageCentre(NoticeText(form->edtSender->Text(), Trim(form->edtRecipients->Text()),
                                 form->memNote->Text(), company, program, document));
  return Variant(true);
}

}  // namespace velmarc

VCL_EXPORT_AUTOMATION_SERVER(vcl::AutoServerClass<velmarc::TPager>("Velmarc.Class1"))
