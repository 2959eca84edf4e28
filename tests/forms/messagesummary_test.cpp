// The message-centre summary: the line as the shell gets it (link by
// URL-encoded key values, escaped texts, the nested paragraphs), and its
// delivery to the shell's main window.
#include "forms/MessageSummary.h"

#include <gtest/gtest.h>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Messages.h"

namespace dizo {
namespace {

using namespace vcl;

// Each key is used twice: as name and value in the link's query, joined by an ampersand, and as
// caption and value in the visible paragraphs.
TEST(MessageSummary, TwoKeysGiveNestedParagraphsAndAKeyLink) {
  const AnsiString s = BuildMessageSummary("工程变更单", "01", "DIZO27",
                                           {{"TA001", "单别", "A01"}, {"TA002", "单号", "0001"}});
  EXPECT_EQ(s,
            "KQNT:工程变更单$$<font size=\"2\"><p>&nbsp</p> <A href=\"kqnt://Vavudo/01/DIZO27/query/"
            "TA001=A01&TA002=0001\"><p><p>单别 : A01</p>单号 : 0001</p></font></A>");
}

// The same value needs two escapings: percent codes in the link, where a bare quote would end the
// href, and HTML entities in the visible text.
TEST(MessageSummary, HostileKeysStayTexts) {
  const AnsiString s = BuildMessageSummary("P", "01", "DIZO27", {{"TA001", "单<别>", "A\"1' OR '1'='1<b>&"}});
  EXPECT_NE(s.find("TA001=A%221%27%20OR%20%271%27%3D%271%3Cb%3E%26\">"), AnsiString::npos) << s;
  EXPECT_NE(s.find("<p>单&lt;别&gt; : A&quot;1&#39; OR &#39;1&#39;=&#39;1&lt;b&gt;&amp;</p>"), AnsiString::npos) << s;
  EXPECT_EQ(s.find("<b>"), AnsiString::npos) << "no markup of the document's own";
  // Bytes outside ASCII are encoded one at a time, while the marks - . _ ~ stay as they are.
  EXPECT_EQ(UrlEncodeBytes("\xB5\xA5 -._~"), "%B5%A5%20-._~");
}

TEST(MessageSummary, SentToTheShellWithItsZero) {
  std::vector<std::pair<DWORD, std::string>> got;
  WPARAM from = 0;
  const HWND shell = RegisterForeignWindow(ShellMainWindowClass, "", [&](HWND, UINT msg, WPARAM w, LPARAM l) {
    if (msg != WM_COPYDATA) return LRESULT(0);
    const auto* d = reinterpret_cast<const COPYDATASTRUCT*>(l);
    // The bytes are copied at once, because the data of WM_COPYDATA is valid only while the
    // message is being handled.
    got.emplace_back(d->cbData, std::string(static_cast<const char*>(d->lpData), d->cbData));
    from = w;
    return LRESULT(1);
  });
  EXPECT_TRUE(SendMessageSummary(42, "KQNT:单$$x"));
  UnregisterForeignWindow(shell);
  ASSERT_EQ(got.size(), 1u);
  // The length sent counts the closing zero.
  EXPECT_EQ(got[0].first, AnsiString("KQNT:单$$x").size() + 1);
  EXPECT_EQ(got[0].second.back(), '\0');
  EXPECT_EQ(from, WPARAM(42));

  TScriptedModalDriver driver;
  // With the shell's window unregistered, sending returns false and tells the user through one
  // message box.
  EXPECT_FALSE(SendMessageSummary(42, "KQNT:x"));
  ASSERT_EQ(driver.Records.size(), 1u);
  EXPECT_EQ(driver.Records[0].Text, "目标窗口没找到！");
}

}  // namespace
}  // namespace dizo
