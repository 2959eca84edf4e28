// The message-centre summary of a document: one line of HTML naming the
// program, with a link back to the document by its key values, that the
// master-detail window hands to the ERP shell's main window.
#pragma once

#include <vector>

#include "platform/vcl/Controls.h"

namespace dizo {

using vcl::AnsiString;

// One key field of the head: its name, its display label and its text.
struct TSummaryKey {
  AnsiString Field, Label, Text;
};

// "KQNT:" name "$$" <font...><p>&nbsp</p> <A href="kqnt://Vavudo/company/
// program/query/TA001=A01&TA002=0001"> the key text </font></A>: the key
// pairs URL-encoded in the link, the labels and texts escaped for HTML, each
// field's text so far enclosed in a paragraph.
AnsiString BuildMessageSummary(const AnsiString& ProgramName, const AnsiString& CompanyID,
                               const AnsiString& ProgramID, const std::vector<TSummaryKey>& Keys);
// The bytes of text URL-encoded (letters, digits and "-._~" stay).
AnsiString UrlEncodeBytes(const AnsiString& Text);

// The window class of the shell's main window.
inline constexpr const char* ShellMainWindowClass = "VAD_Zarada_MainMenu";
// Sends the summary to the shell's main window with WM_COPYDATA (its length
// plus one byte, zero-terminated); false, after "目标窗口没找到！", without the
// shell.
bool SendMessageSummary(vcl::HWND From, const AnsiString& Summary);

}  // namespace dizo
