// "Velmarc.Class1": the maker's pager. ShowSendRazoro(UserID, [CompanyID,
// ProgramID], DocumentKey, Reserved) shows the modal pager window; Send
// puts the notice into the host's message centre, a WM_COPYDATA text
// ("KQNT:Mz Pager$$" + HTML, its values escaped) to the host's main window
// (window class "VAD_Zarada_MainMenu"). Cancel sends nothing. Without the
// host's window Send raises EOleError.
#pragma once

#include "platform/automation/Automation.h"

namespace velmarc {

inline constexpr const char* kHostWindowClass = "VAD_Zarada_MainMenu";

// The message-centre text of a notice.
vcl::AnsiString NoticeText(const vcl::AnsiString& sender, const vcl::AnsiString& recipients,
                           const vcl::AnsiString& note, const vcl::AnsiString& company,
                           const vcl::AnsiString& program, const vcl::AnsiString& key);

class TPager : public vcl::TAutoObject {
 public:
  TPager();
  vcl::Variant ShowSendRazoro(vcl::Variant& userID, const vcl::Variant& ids, const vcl::Variant& key,
                              const vcl::Variant& reserved);
};

}  // namespace velmarc
