// Copying a change order end to end: the copy dialog names the source,
// the window loads it and starts the new document, which is saved with the
// source's head texts and body lines as a new, unconfirmed change order.
#include <algorithm>

#include "tests/module/EndToEnd.h"

namespace dizo::test {
namespace {

// "复制单据" copies a document's head and body lines into a new document,
// which is saved with its own number, unconfirmed, in either edition.
class CopyEndToEnd : public Dizo27EndToEnd, public ::testing::WithParamInterface<const char*> {};

TEST_P(CopyEndToEnd, ADocumentIsCopiedWithItsBodyLinesAndSaved) {
  const std::string edition = GetParam();
  WriteClientIni("CHS");
  const std::string source = "20240107001";  // EC01, invalidated, three body lines
  const std::string lines = "SELECT TB004 FROM BOMTB WHERE COMPANY='01' AND TB001='EC01' AND TB002='";
  const std::string sourceItems = Query(lines + source + "' ORDER BY TB003");
  ASSERT_EQ(std::count(sourceItems.begin(), sourceItems.end(), '\n'), 3) << sourceItems;
  const std::string numbers = "SELECT TA002 FROM BOMTA WHERE COMPANY='01' AND TA001='EC01' ORDER BY TA002";
  const std::string before = Query(numbers);
  auto host = Host(edition);
  host->Send("admin");
  ASSERT_TRUE(host->WaitFor("event ready")) << HostLog();
  // From the browse list: the dialog names the source, loads it and starts
  // the new document, whose number is typed on its second page.
  Do(*host, "open DIZO27C 2 TA001='EC01' and TA002='20240105001'", "event start DIZO27C 0");
  host->Send("modal-hold");
  Do(*host, "click DIZO27C mnuCopy", "event modal-held");
  for (const auto& [command, answer] : std::vector<std::pair<std::string, std::string>>{
           {"focus MODAL edSource1", "event focus"},
           {"type MODAL EC01", "event typed"},
           {"focus MODAL edSource2", "event focus"},
           {"type MODAL " + source, "event typed"},
           {"click MODAL BBOK", "event clicked"},
           {"focus MODAL edDest1", "event focus"},
           {"type MODAL EC01", "event typed"},
           {"focus MODAL edDest2", "event focus"},
           {"type MODAL 20991231001", "event typed"}})
    Do(*host, command, answer);
  Shot(*host, "copy-dialog-" + edition, "MODAL");
  Do(*host, "click MODAL BBOK", "event clicked");
  // The lines are written after the dialog closed, while the host goes on
  // reading commands: wait for all three before saving.
  bool copied = false;
  for (int tries = 0; tries < 100 && !copied; ++tries) {
    Do(*host, "rows DIZO27C cdsBody1", "event rows cdsBody1");
    copied = host->Lines.back() == "event rows cdsBody1 3";
    if (!copied) usleep(50 * 1000);
  }
  ASSERT_TRUE(copied) << host->Lines.back();
  Shot(*host, "copy-copied-" + edition);
  Do(*host, "key DIZO27C F12", "event key DIZO27C F12");
  for (const auto& line : host->Lines) EXPECT_NE(line.rfind("dialog ", 0), 0u) << "no message: " << line;
  CloseAndQuit(*host);
  // The copy is numbered from its document date, the source's.
  const std::string after = Query(numbers);
  ASSERT_EQ(after.size(), before.size() + 12) << after;
  std::string number;
  for (size_t at = 0; at < after.size(); at += 12)
    if (before.find(after.substr(at, 12)) == std::string::npos) number = after.substr(at, 11);
  EXPECT_EQ(number, "20240107002");
  EXPECT_EQ(Query(lines + number + "' ORDER BY TB003"), sourceItems) << "the copy has the source's lines";
  EXPECT_EQ(Query("SELECT hex(TA005), TA007 FROM BOMTA WHERE TA001='EC01' AND TA002='" + number + "'"),
            Query("SELECT hex(TA005), 'N' FROM BOMTA WHERE TA001='EC01' AND TA002='" + source + "'"))
      << "the head's text copied, the copy unconfirmed";
}


INSTANTIATE_TEST_SUITE_P(Editions, CopyEndToEnd, ::testing::Values("9.0", "5.0"),
                         [](const auto& info) { return info.param[0] == '9' ? "Nine" : "Five"; });

}  // namespace
}  // namespace dizo::test
