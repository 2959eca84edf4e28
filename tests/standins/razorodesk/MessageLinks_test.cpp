// The message centre's document links: parsed from the summary a document
// window sends, turned into a key condition of the host's own making, and
// opened from the line; the line shows the texts decoded.
#include "standins/razorodesk/MessageLinks.h"

#include <gtest/gtest.h>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Messages.h"
#include "standins/razorodesk/HostForms.h"

namespace razorodesk {
namespace {

using namespace vcl;

// Follows a document link from the raw summary to the opened document: parsing, building the key
// condition, showing the line, then delivery to the main form as a window message. This summary
// serves both tests, and its second key carries encoded quotes, so the same value checks decoding
// and quoting.
const char* const kSummary =
    "KQNT:工程变更单$$<font size=\"2\"><p>&nbsp</p> <A href=\"kqnt://Vavudo/01/DIZO27/query/"
    "TA001=EC01&TA002=A%27%20OR%20%271%27%3D%271\"><p><p>单别 : EC01</p>单号 : "
    "A&quot;&lt;b&gt;</p></font></A>";

TEST(MessageLinks, ParsedAndQuotedByTheHost) {
  auto link = ParseMessageLink(kSummary);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->Company, "01");
  EXPECT_EQ(link->Program, "DIZO27");
  ASSERT_EQ(link->Keys.size(), 2u);
  EXPECT_EQ(link->Keys[1].second, "A' OR '1'='1");
  // Each quote inside a value is doubled, so the OR stays part of the TA002 text instead of
  // becoming a condition of its own.
  EXPECT_EQ(LinkKeyCondition(*link), "TA001='EC01' AND TA002='A'' OR ''1''=''1'");
  struct Case {
    const char* summary;
  } refused[] = {
      {"KQNT:x$$no link"},
      {"<A href=\"http://x/01/DIZO27/query/TA001=1\">"},
      {"<A href=\"kqnt://Vavudo/01/DIZO27/query/TA001;DROP=1\">"},
      {"<A href=\"kqnt://Vavudo/01/DIZO27/delete/TA001=1\">"},
      {"<A href=\"kqnt://Vavudo/01/DIZO27/query/\">"},
  };
  for (const Case& c : refused) EXPECT_FALSE(ParseMessageLink(c.summary)) << c.summary;
  // The last %2 lacks its second digit and stays as written, while %B5 and %A5 become single raw
  // bytes.
  EXPECT_EQ(UrlDecodeBytes("%B5%A5%2"), "\xB5\xA5%2");
  EXPECT_EQ(HtmlUnescape("a&amp;b&lt;&#65;&unknown;"), "a&b<A&unknown;");
}

TEST(MessageLinks, TheLineShowsDecodedTextsAndOpensTheDocument) {
  EXPECT_EQ(MessageCentreLine(kSummary), "[工程变更单] 单别 : EC01 单号 : A\"<b>");
  auto* form = CreateForm<TMainForm>(nullptr);
  std::vector<std::pair<AnsiString, AnsiString>> opened;
  // The handler holds a reference to the list, so the form must be freed before the list goes out
  // of scope.
  form->OnOpenMessageLink = [&](const AnsiString& p, const AnsiString& c) { opened.emplace_back(p, c); };
  const AnsiString text = kSummary;
  COPYDATASTRUCT data;
  // The size counts the closing zero byte too.
  data.cbData = DWORD(text.size() + 1);
  data.lpData = text.c_str();
  SendMessage(form->Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  EXPECT_TRUE(form->OpenMessage(0));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].first, "DIZO27");
  EXPECT_EQ(opened[0].second, "TA001='EC01' AND TA002='A'' OR ''1''=''1'");
  // Only one message was sent, so index 1 is past the end.
  EXPECT_FALSE(form->OpenMessage(1));
  form->Free();
}

}  // namespace
}  // namespace razorodesk
