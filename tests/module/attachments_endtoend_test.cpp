// Attachments, drawings, document links and voucher formats end to end: in
// the host against the application server, as processes, the change-order
// window's attachment button shows the viewer on the current change order,
// F10 on a body line hands the item's drawing to the desktop's opener,
// Ctrl+click on the head grid's link cell makes the host start the linked
// program with the exact condition, and a ticked voucher format is the one
// the next print uses.
#include <sys/stat.h>

#include <algorithm>
#include <sstream>

#include "tests/module/EndToEnd.h"

namespace dizo::test {
namespace {

class AttachmentsEndToEnd : public e2e::Workplace {
 protected:
  void SetUp() override {
    std::string registry;
    for (const char* id : {"Korlint.DocClass1", "Wenbrot.Class1"})
      registry += std::string("\r\n[HKEY_CLASSES_ROOT\\") + id + "]\r\n\"InprocServer32\"=\"" +
                  CLIENTS_LIBRARY + "\"\r\n";
    StartWorkplace("attachments-e2e", registry);
    LinkClientFiles();
    WriteClientIni("CHS");
    // The programs: the change-order window, and the host's test program
    // standing in for the linked program.
    const fs::path work = dir_ / "work" / "9.0";
    fs::create_directories(work);
    for (const auto& entry : fs::directory_iterator(fs::path(PLUGINS_DIR) / "9.0"))
      fs::create_symlink(entry.path(), work / entry.path().filename());
    fs::create_symlink(TEST_PROGRAM, work / "CMSI03.so");
    // The desktop's opener records what it is given.
    fs::create_directories(dir_ / "bin");
    const fs::path opener = dir_ / "bin" / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (dir_ / "opened.txt").string()
                          << "'\n";
    chmod(opener.c_str(), 0755);
  }
  // The interface language: "CHS", "CHT" or "ENG".
  void WriteClientIni(const std::string& language) {
    codePage_ = language == "CHT" ? "950" : language == "ENG" ? "437" : "936";
    std::ofstream(ClientDir() / "ZaradaC.ini")
        << "[Client Components]\r\nLangType=" << language
        << "\r\n[Server Information]\r\nComputerName=localhost\r\nServerPort=" << port_
        << "\r\n[CodePage]\r\nUICodePage=" << codePage_
        << "\r\nDBCodePage=936\r\n[Login]\r\nUser=admin\r\nCompany=01\r\nDatabase=DEMO\r\n";
  }
  std::unique_ptr<e2e::Child> Host() {
    auto env = HostEnvironment();
    env.insert(env.end(), {"ANSI_CODEPAGE=" + codePage_, "TMPDIR=" + dir_.string(),
                           "PATH=" + (dir_ / "bin").string() + ":/usr/bin:/bin"});
    auto host = std::make_unique<e2e::Child>(HostArguments((dir_ / "work").string() + "/"),
                                             (dir_ / "razorodesk.log").string(), env);
    host->Send("admin");
    EXPECT_TRUE(host->WaitFor("event ready")) << HostLog();
    return host;
  }
  // The rows of a query on the server's database (see Dizo27EndToEnd).
  std::string Query(const std::string& sql) const {
    const fs::path out = dir_ / "query.txt";
    const std::string command =
        "python3 -c \"import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); "
        "print('\\n'.join('|'.join('' if v is None else str(v) for v in r) for r in "
        "c.execute(sys.argv[2])))\" '" +
        (dir_ / "data" / "DEMO.db").string() + "' \"" + sql + "\" > '" + out.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << sql;
    std::string text = e2e::ReadFile(out.string());
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  void Exec(const std::string& sql) const {
    const std::string command =
        "python3 -c \"import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); "
        "c.execute(sys.argv[2]); c.commit()\" '" +
        (dir_ / "data" / "DEMO.db").string() + "' \"" + sql + "\"";
    EXPECT_EQ(std::system(command.c_str()), 0) << sql;
  }
  // The lines the opener was given, waiting until there are count of them.
  std::vector<std::string> Opened(size_t count) const {
    std::vector<std::string> lines;
    for (int i = 0; i < 250; ++i) {
      lines.clear();
      std::istringstream in(e2e::ReadFile((dir_ / "opened.txt").string()));
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      if (lines.size() >= count) break;
      usleep(20 * 1000);
    }
    return lines;
  }
  std::string codePage_ = "936";
  std::string Picture(const std::string& name) const {
    return std::string(TEST_BINARY_DIR) + "/" + name + ".png";
  }
};

// A title as the PDF writer stores it: UTF-16, big-endian, with its mark.
std::string PdfTitle(const std::u16string& text) {
  std::string out = "/Title (\xFE\xFF";
  for (char16_t ch : text) {
    out += char(ch >> 8);
    out += char(ch & 0xFF);
  }
  return out + ")";
}

TEST_F(AttachmentsEndToEnd, ViewerDrawingLinkAndVoucherFormatThroughTheHost) {
  // A change order whose first line's item has a drawing.
  const std::string order = Query(
      "SELECT B.TB001 || '|' || B.TB002 || '|' || B.TB104 FROM BOMTB B JOIN DMS D ON D.COMPANY=B.COMPANY AND "
      "D.DocName=B.TB104 || '.pdf' WHERE B.COMPANY='01' AND B.TB003='0001' AND B.TB001='EC01' ORDER BY "
      "B.TB002 "
      "LIMIT 1");
  ASSERT_FALSE(order.empty());
  const std::string type = order.substr(0, order.find('|'));
  const std::string number = order.substr(type.size() + 1, order.rfind('|') - type.size() - 1);
  const std::string item = order.substr(order.rfind('|') + 1);
  // The administrator may run the linked program.
  Exec(
      "INSERT INTO ADMMG (COMPANY, CREATOR, USR_GROUP, CREATE_DATE, FLAG, MG001, MG002, MG003) VALUES "
      "('01', 'admin', 'G01', '20240102', 1, 'admin', 'CMSI03', 'X,Y,N,YYYYYYYYYYYY')");
  auto host = Host();

  // The viewer on the demo's change order with two attachments.
  Do(*host, "open DIZO27C 2 TA001='EC01' and TA002='20240105001'", "event start DIZO27C");
  ASSERT_TRUE(host->Saw("event start DIZO27C 0")) << HostLog();
  const std::string viewer = Picture("attachments-viewer-CHS");
  host->Send("modal-shot " + viewer);
  Do(*host, "click DIZO27C btnAttach", "event clicked DIZO27C btnAttach");
  EXPECT_TRUE(host->Saw("event modal-shot " + viewer)) << HostLog();
  EXPECT_EQ(e2e::ReadFile(viewer).substr(1, 3), "PNG");
  Do(*host, "close DIZO27C", "event closed DIZO27C");

  // F10 on the first body line: the item's drawing checked out and opened.
  Do(*host, "open DIZO27C 2 TA001='" + type + "' and TA002='" + number + "'", "event start DIZO27C");
  Do(*host, "focus DIZO27C gdBody1", "event focus DIZO27C gdBody1");
  Do(*host, "key DIZO27C F10", "event key DIZO27C F10");
  std::vector<std::string> opened = Opened(1);
  ASSERT_EQ(opened.size(), 1u) << HostLog();
  EXPECT_EQ(opened[0], (ClientDir() / "c_temp" / "dms" / "admin" / (item + ".pdf")).string());
  EXPECT_EQ(e2e::ReadFile(opened[0]).substr(0, 5), "%PDF-");

  // Ctrl+click on the type in the browse list: the document type settings
  // open on the type.
  Do(*host, "key DIZO27C Ctrl+PgDn", "event key DIZO27C");
  Shot(*host, "attachments-browse-CHS");
  Do(*host, "ctrl-click DIZO27C gdHead TA001", "event ctrl-clicked gdHead TA001");
  ASSERT_TRUE(host->Saw("event opened CMSI03")) << HostLog();
  EXPECT_TRUE(host->Saw("event run CMSI03 MQ001='" + type + "'")) << HostLog();
  Do(*host, "close CMSI03", "event closed CMSI03");

  // The brief format ticked for this type; the next print uses it.
  Do(*host, "click DIZO27C miData", "event clicked DIZO27C miData");
  const std::string question = reinterpret_cast<const char*>(u8"将格式[简要格式]设为本机默认格式?");
  const std::string asked = Picture("attachments-format-question-CHS");
  host->Send("modal-shot " + asked + " ok");
  Do(*host, "click DIZO27C miVoucherFormats1", "event clicked DIZO27C miVoucherFormats1");
  EXPECT_TRUE(host->Saw("event modal-shot " + asked)) << HostLog();
  EXPECT_TRUE(std::any_of(host->Lines.begin(), host->Lines.end(), [&](const std::string& line) {
    return line.rfind("dialog ", 0) == 0 && line.find(question) != std::string::npos;
  })) << HostLog();
  EXPECT_NE(e2e::ReadFile((ClientDir() / "UserDef.ini").string()).find("DIZO27R_" + type + "="),
            std::string::npos);
  Do(*host, "click DIZO27C miPrint", "event clicked DIZO27C miPrint");
  const fs::path pdf = ClientDir() / "Report" / ("DIZO27R_" + type + "-" + number + ".pdf");
  opened = Opened(2);
  ASSERT_EQ(opened.size(), 2u) << HostLog();
  EXPECT_EQ(opened[1], pdf.string());
  const std::u16string title = u"DIZO27R " + std::u16string(type.begin(), type.end()) + u"-" +
                               std::u16string(number.begin(), number.end()) + u" 简要格式";
  EXPECT_NE(e2e::ReadFile(pdf.string()).find(PdfTitle(title)), std::string::npos);
  for (const auto& line : host->Lines)
    if (line.rfind("event error", 0) == 0) ADD_FAILURE() << line;
  Do(*host, "close DIZO27C", "event closed DIZO27C");
  host->CloseInput();
  EXPECT_EQ(host->Wait(), 0) << HostLog();
}

// The viewer and the format question in the other interface languages.
TEST_F(AttachmentsEndToEnd, TheViewerAndTheFormatQuestionInEachLanguage) {
  const struct {
    const char* Language;
    const char8_t* Question;
  } cases[] = {{"CHT", nullptr}, {"ENG", u8"Make [简要格式] the default format of this workstation?"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Language);
    WriteClientIni(c.Language);
    auto host = Host();
    Do(*host, "open DIZO27C 2 TA001='EC01' and TA002='20240105001'", "event start DIZO27C");
    ASSERT_TRUE(host->Saw("event start DIZO27C 0")) << HostLog();
    const std::string viewer = Picture(std::string("attachments-viewer-") + c.Language);
    host->Send("modal-shot " + viewer);
    Do(*host, "click DIZO27C btnAttach", "event clicked DIZO27C btnAttach");
    EXPECT_TRUE(host->Saw("event modal-shot " + viewer)) << HostLog();
    Do(*host, "click DIZO27C miData", "event clicked DIZO27C miData");
    const std::string asked = Picture(std::string("attachments-format-question-") + c.Language);
    host->Send("modal-shot " + asked);
    Do(*host, "click DIZO27C miVoucherFormats1", "event clicked DIZO27C miVoucherFormats1");
    EXPECT_TRUE(host->Saw("event modal-shot " + asked)) << HostLog();
    // The host's event channel reads window texts as GB: the Big5 question
    // is checked on its picture, the English one here.
    const std::string question = c.Question != nullptr ? reinterpret_cast<const char*>(c.Question) : "";
    EXPECT_TRUE(std::any_of(host->Lines.begin(), host->Lines.end(), [&](const std::string& line) {
      return line.rfind("dialog ", 0) == 0 && line.find(question) != std::string::npos;
    })) << HostLog();
    // Answered with its cancel: nothing stored.
    EXPECT_FALSE(fs::exists(ClientDir() / "UserDef.ini"));
    Do(*host, "close DIZO27C", "event closed DIZO27C");
    host->CloseInput();
    EXPECT_EQ(host->Wait(), 0) << HostLog();
  }
}

}  // namespace
}  // namespace dizo::test
