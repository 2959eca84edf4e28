/*
 * Turns a document's key fields into one HTML line and passes it to the shell's window as a
 * WM_COPYDATA message. Building and sending are separate steps, so the caller carries the text
 * from one to the other.
 */
#include "forms/MessageSummary.h"

#include <cstdio>

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Messages.h"

namespace dizo {

using namespace vcl;

AnsiString UrlEncodeBytes(const AnsiString& Text) {
  AnsiString out;
  // Unsigned bytes keep values from 0x80 up at two hex digits, so an escape fits hex with its
  // terminator; a space becomes %20.
  for (unsigned char c : Text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += char(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

AnsiString BuildMessageSummary(const AnsiString& ProgramName, const AnsiString& CompanyID,
                               const AnsiString& ProgramID, const std::vector<TSummaryKey>& Keys) {
  AnsiString link, keyText;
  for (const TSummaryKey& k : Keys) {
    link += (link.empty() ? "" : "&") + UrlEncodeBytes(k.Field) + "=" + UrlEncodeBytes(k.Text);
    // Each pass wraps the text so far, so the first key ends up in the innermost paragraph.
    keyText = "<p>" + keyText + HTMLEncode(k.Label) + " : " + HTMLEncode(k.Text) + "</p>";
  }
  return "KQNT:" + ProgramName + "$$" + "<font size=\"2\"><p>&nbsp</p> " + "<A href=\"kqnt://Vavudo/" +
         UrlEncodeBytes(CompanyID) + "/" + UrlEncodeBytes(ProgramID) + "/query/" + link + "\">" + keyText +
         "</font>" + "</A>";
}

bool SendMessageSummary(HWND From, const AnsiString& Summary) {
  const HWND shell = FindWindow(ShellMainWindowClass, "");
  if (shell == 0) {
    ShowMessage("目标窗口没找到！");
    return false;
  }
  // A copy of the text with its terminating zero.
  std::vector<char> block(Summary.begin(), Summary.end());
  block.push_back('\0');
  COPYDATASTRUCT data;
  data.cbData = DWORD(block.size());
  data.lpData = block.data();
  // SendMessage returns only after the shell has handled the message, so the local block outlives
  // its use; the reply is ignored.
  SendMessage(shell, WM_COPYDATA, WPARAM(From), reinterpret_cast<LPARAM>(&data));
  return true;
}

}  // namespace dizo
