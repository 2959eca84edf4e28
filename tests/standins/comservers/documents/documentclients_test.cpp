// The document-management client "Korlint.DocClass1" and the attachment
// viewer "Wenbrot.Class1" created through the registry, reaching the
// document server in process (address 127.0.0.1) and over loopback, with the
// modal driver answering their windows and the shell hook recording what
// they hand to the desktop's opener.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/automation/ComServer.h"
#include "platform/db/SocketConnection.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ListView.h"
#include "platform/vcl/ShellAPI.h"
#include "platform/vcl/StdCtrls.h"
#include "standins/appserver/DemoData.h"
#include "standins/appserver/DocumentServer.h"
#include "standins/appserver/ServerClasses.h"
#include "standins/appserver/SocketServer.h"
#include "standins/comservers/DocumentLink.h"
#include "tests/standins/appserver/DemoDatabase.h"
#include "tests/standins/appserver/LoopbackServer.h"
#include "tests/standins/razorodesk/Processes.h"

namespace {

using namespace vcl;
namespace fs = std::filesystem;

// One demo database for the binary: the in-process server module opens the
// data folder once per process. Each test works on keys of its own.
const appserver::testing::DemoDatabase& Demo() {
  // Built on the first call, which SetUpTestSuite makes, and kept until the process ends. Rows a
  // test inserts therefore stay visible to the tests after it.
  static const appserver::testing::DemoDatabase demo;
  return demo;
}

// Gives the tests a registry, a client folder and an ini file to run the two COM clients against.
// The registry and drive folders are made once for the suite; the ini file and the shell hook are
// set anew for each test.
class DocumentClientsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test binaries running at the same time out of each other's folders;
    // remove_all then clears what an earlier process with the same id may have left.
    root_ = fs::temp_directory_path() / ("dc-world-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "drives");
    setenv("DRIVES_ROOT", (root_ / "drives").c_str(), 1);
    const fs::path reg = root_ / "zarada.reg";
    std::ofstream out(reg, std::ios::binary);
    // REGEDIT4 text doubles each backslash in a value, and the C++ literal doubles it again, so
    // four here stand for one. The value read back is C:\Zarada\Client\, the folder WriteIni
    // writes its file into.
    out << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Vad\\Zarada]\r\n\"ClientPath\"=\"C:"
           "\\\\Zarada\\\\Client\\\\\"\r\n\r\n";
    // Both client classes are served by the same library, so they differ only in their ProgID.
    for (const char* id : {"Korlint.DocClass1", "Wenbrot.Class1"})
      out << "[HKEY_CLASSES_ROOT\\" << id << "]\r\n\"InprocServer32\"=\"" << CLIENTS_LIBRARY << "\"\r\n\r\n";
    out << "[HKEY_CLASSES_ROOT\\" << appserver::kDocumentServerProgID << "]\r\n\"InprocServer32\"=\""
        << APPSERVER_MODULE << "\"\r\n\r\n";
    // Closing flushes the text to disk before REGISTRY_FILE points anyone at it.
    out.close();
    setenv("REGISTRY_FILE", reg.c_str(), 1);
    // Must be set before the first client call, because the in-process server opens its data
    // folder once per process. It is the folder behind Demo(), so rows inserted through
    // Demo().Open() are the ones the clients see.
    setenv("ZARADA_APPSERVER_DATA", Demo().storage().Dir().c_str(), 1);
  }
  static void TearDownTestSuite() {
    // With an error code, a failing removal is ignored instead of throwing out of the teardown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // GoogleTest builds a new fixture for each test, so opened_ starts empty and the ini file
  // returns to the in-process address even after a test has pointed it elsewhere.
  DocumentClientsTest() {
    WriteIni("127.0.0.1", 211, "CHS");
    // The lambda captures this fixture, so the destructor has to put the previous hook back before
    // the object is gone. Only the file of each call is recorded.
    previousHook_ = SetShellExecuteHook([this](const TShellCall& call) {
      opened_.push_back(call.File);
      return true;
    });
  }
  ~DocumentClientsTest() override { SetShellExecuteHook(previousHook_); }

  // Replaces the whole ini file. The host and port choose the server and LangType the interface
  // language, while the login stays admin, company 01, database DEMO.
  static void WriteIni(const AnsiString& host, int port, const AnsiString& language) {
    ForceDirectories("C:\\Zarada\\Client");
    WriteFileAtomic("C:\\Zarada\\Client\\ZaradaC.ini",
                    "[Client Components]\r\nLangType=" + language +
                        "\r\n[Server Information]\r\nComputerName=" + host +
                        "\r\nServerPort=" + std::to_string(port) +
                        "\r\n[Login]\r\nUser=admin\r\nCompany=01\r\nDatabase=DEMO\r\n");
  }

  // The viewer on the key, shown modally; answer drives the window.
  static OleObject Viewer(const AnsiString& key, const AnsiString& mode, const char* user = "admin") {
    OleObject viewer = CreateOleObject("Wenbrot.Class1");
    // The values go by position. DIZO27 and the key are what the ATTACH rows hold in Parent and
    // KeyValues; a key of several fields joins its values with ||, as EC02||M0009. Mode "1" allows
    // adding and deleting, "0" only looking. The window appears only when the caller invokes
    // ShowModal.
    viewer.Invoke("Init", {VarArrayOf({"01", user, "DIZO27", key, "TA001||TA002", mode})});
    viewer.Set("ParentHandle", 0);
    return viewer;
  }
  static TListView& List(TCustomForm& f) { return *static_cast<TListView*>(f.FindComponent("lvFiles")); }
  // The cast is unchecked, so the form must own a component of exactly this name and type.
  static TButton& Button(TCustomForm& f, const char* name) {
    return *static_cast<TButton*>(f.FindComponent(name));
  }
  // Captions come in row order, so position i in the result is the row SetItemIndex(i) selects.
  static std::vector<AnsiString> Names(TCustomForm& f) {
    std::vector<AnsiString> names;
    for (int i = 0; i < List(f).Items()->Count(); ++i) names.push_back(List(f).Items()->Item(i)->Caption());
    return names;
  }
  static void Shot(TCustomForm& f, const std::string& name) {
    f.GetFormImage()->SaveToFile(std::string(TEST_BINARY_DIR) + "/" + name + ".png");
  }

  inline static fs::path root_;
  std::vector<AnsiString> opened_;
  TShellExecuteHook previousHook_;
};

TEST_F(DocumentClientsTest, AChineseNamedAttachmentIsAddedListedOpenedAndRemoved) {
  // The explicit length carries the text past the embedded zero byte, where a plain literal would
  // end. Together with the 0xFF byte it shows that contents travel as bytes and not as text.
  const std::string bytes("报告内容\r\n\0\xFF binary", 18);
  ForceDirectories("C:\\Work");
  WriteFileAtomic("C:\\Work\\测试报告.txt", bytes);
  TScriptedModalDriver driver;
  std::vector<AnsiString> afterAdd, afterDelete;
  AnsiString caption;
  // Starts as the opposite of what is expected, so the check also fails if the answer never runs.
  bool openEnabledEmpty = true;
  // Answers are used in the order windows open: this one for the viewer, the next for the file
  // dialog that btnAdd opens, the last for the question btnDelete asks. Each Click returns only
  // when its nested window has closed, so the names read after it show the outcome.
  driver.Answer([&](TCustomForm& f) {
    caption = f.Caption();
    openEnabledEmpty = Button(f, "btnOpen").Enabled();
    Button(f, "btnAdd").Click();
    afterAdd = Names(f);
    Shot(f, "attachments-CHS");
    List(f).SetItemIndex(0);
    Button(f, "btnOpen").Click();
    Button(f, "btnDelete").Click();
    afterDelete = Names(f);
    Button(f, "btnClose").Click();
  });
  driver.Answer([](TCustomForm& f) {  // the file dialog
    static_cast<TEdit*>(f.FindComponent("FileName"))->SetText("C:\\Work\\测试报告.txt");
    f.SetModalResult(mrOk);
  });
  driver.AnswerWith(mrYes);  // delete it?
  Viewer("EC02||M0009", "1").Invoke("ShowModal");
  EXPECT_EQ(caption, "附件 - EC02||M0009");
  EXPECT_FALSE(openEnabledEmpty);
  EXPECT_EQ(afterAdd, std::vector<AnsiString>{"测试报告.txt"});
  EXPECT_TRUE(afterDelete.empty());
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], "C:\\Zarada\\Client\\c_temp\\attach\\测试报告.txt");
  // Read after the attachment was deleted: the deletion takes it off the list, but the local copy
  // handed to the opener remains.
  EXPECT_EQ(ReadFileBytes(opened_[0]), bytes);
  // The driver records a form once it is answered: the nested ones first.
  ASSERT_EQ(driver.Records.size(), 3u);
  EXPECT_EQ(driver.Records[0].Name, "OpenDialog");
  EXPECT_TRUE(driver.Records[1].IsMessage);
  EXPECT_NE(driver.Records[1].Text.find("测试报告.txt"), AnsiString::npos);
  EXPECT_EQ(driver.Records[2].Name, "frmAttachments");
}

TEST_F(DocumentClientsTest, WithoutOneTheViewerOnlyShows) {
  TScriptedModalDriver driver;
  // Each flag starts opposite to its expected value, so an answer that never runs cannot pass.
  bool addEnabled = true, deleteEnabled = true, openEnabled = false;
  std::vector<AnsiString> names;
  driver.Answer([&](TCustomForm& f) {
    addEnabled = Button(f, "btnAdd").Enabled();
    deleteEnabled = Button(f, "btnDelete").Enabled();
    openEnabled = Button(f, "btnOpen").Enabled();
    // Both buttons are disabled here, and clicking them anyway must do nothing. A dialog or
    // question would add a second record to the driver.
    Button(f, "btnAdd").Click();
    Button(f, "btnDelete").Click();
    names = Names(f);
    f.SetModalResult(mrOk);
  });
  Viewer("EC01||20240105001", "0").Invoke("ShowModal");
  EXPECT_FALSE(addEnabled);
  EXPECT_FALSE(deleteEnabled);
  EXPECT_TRUE(openEnabled);
  EXPECT_EQ(driver.Records.size(), 1u);  // no file dialog, no question
  EXPECT_EQ(names, (std::vector<AnsiString>{"变更说明.txt", "drawing-A.pdf"}));
}

TEST_F(DocumentClientsTest, ProgramsAreNeverOpenedAndNamesStayInTheirFolder) {
  auto db = Demo().Open();
  // One row for each way the decision can go: setup.exe is a program by name, notes.txt only by
  // its first bytes "#!", and "con.." is plain content under a name that needs cleaning.
  for (const auto& [seq, name, content] : std::vector<std::tuple<int, const char*, const char*>>{
           {1, "setup.exe", "MZ..."}, {2, "notes.txt", "#!/bin/sh\nrm -rf ~\n"}, {3, "con..", "plain"}})
    db->Exec(
        "INSERT INTO ATTACH (COMPANY, Parent, KeyValues, CompanyID, UserID, Type, SeqNo, FileName, DocID) "
        "VALUES ('01', 'DIZO27', 'EC01||20240107001', '01', 'admin', 'F', ?, ?, ?)",
        {seq, name, "T" + std::to_string(seq)});
  // The contents live in a table of their own, joined to the ATTACH rows by DocID: T1, T2 and T3.
  for (int seq = 1; seq <= 3; ++seq)
    db->Exec(
        "INSERT INTO ATTACHDATA (COMPANY, DocID, Content) VALUES ('01', ?, ?)",
        {"T" + std::to_string(seq), seq == 1 ? "MZ..." : (seq == 2 ? "#!/bin/sh\nrm -rf ~\n" : "plain")});
  TScriptedModalDriver driver;
  driver.Answer([&](TCustomForm& f) {
    for (int i = 0; i < 3; ++i) {
      List(f).SetItemIndex(i);
      Button(f, "btnOpen").Click();
    }
    f.SetModalResult(mrOk);
  });
  Viewer("EC01||20240107001", "1").Invoke("ShowModal");
  // Two refusal messages and then the viewer itself, which is recorded last because it closes
  // last.
  ASSERT_EQ(driver.Records.size(), 3u);
  EXPECT_TRUE(driver.Records[0].IsMessage);
  EXPECT_NE(driver.Records[0].Text.find("setup.exe"), AnsiString::npos);
  EXPECT_NE(driver.Records[1].Text.find("notes.txt"), AnsiString::npos);
  // Only the plain file reached the opener, under a name of the folder.
  ASSERT_EQ(opened_.size(), 1u);
  // The trailing dots are dropped, so "con.." becomes "con" inside the attachment folder.
  EXPECT_EQ(opened_[0], "C:\\Zarada\\Client\\c_temp\\attach\\con");
}

TEST(DocumentLinkNames, ANameBecomesOneComponentOfItsFolder) {
  // Separators and the characters : * ? " < > | and tab each become an underscore, while trailing
  // dots and spaces are dropped. So C:\Windows\a.ini gives C__Windows_a.ini, the colon and the
  // first backslash making two in a row. A name with nothing left, such as "..", becomes a single
  // underscore. In the last case each two-byte character turns into one underscore, not a stray
  // lead byte plus one.
  struct Case {
    const char* name;
    const char* safe;
  } cases[] = {{"..\\..\\evil.txt", ".._.._evil.txt"},
               {"../x", ".._x"},
               {"..", "_"},
               {".", "_"},
               {"", "_"},
               {"C:\\Windows\\a.ini", "C__Windows_a.ini"},
               {"a*b?c\"d<e>f|g", "a_b_c_d_e_f_g"},
               {"tab\tname. ", "tab_name"},
               {"变更说明.txt", "变更说明.txt"},
               // A double-byte character whose second byte is a backslash.
               {"\x81\x5C..\x81\x5Cx", "_.._x"}};
  for (const Case& c : cases) EXPECT_EQ(docclients::SafeComponent(c.name), c.safe) << c.name;
}

TEST(DocumentLinkNames, ProgramsAreKnownByNameAndByTheirFirstBytes) {
  // The first three cases have no bytes, so the extension alone decides, in any letter case. The
  // next three have harmless names and are caught by MZ, 0x7F ELF or #!. The bare name "exe" has
  // no extension and passes. The ELF literal is split because E is a hex digit and would be read
  // as part of the \x7F escape.
  struct Case {
    const char* name;
    std::string bytes;
    bool program;
  } cases[] = {{"a.EXE", "", true},
               {"run.sh", "", true},
               {"x.desktop", "", true},
               {"a.txt", "MZ\x90", true},
               {"a.pdf",
                "\x7F"
                "ELF",
                true},
               {"a.txt", "#!/bin/sh", true},
               {"a.pdf", "%PDF-1.4", false},
               {"变更说明.txt", "text", false},
               {"exe", "", false}};
  for (const Case& c : cases) EXPECT_EQ(docclients::IsExecutable(c.name, c.bytes), c.program) << c.name;
}

TEST_F(DocumentClientsTest, CheckOutFetchesAKnownDocumentAndNamesAnUnknownOne) {
  auto db = Demo().Open();
  // The demo data holds a drawing named after this item, so the name is taken from the database
  // and not written into the test.
  const AnsiString item = VarToStr(db->Query("SELECT MB001 FROM INVMB ORDER BY MB001 LIMIT 1")[0][0]);
  TScriptedModalDriver driver;
  OleObject dms = CreateOleObject("Korlint.DocClass1");
  Variant files;
  // CheckOut returns 0 and fills the by-reference variant with an array of local paths. The
  // failures below give -1 for an unknown document, -2 for a refused user or unreachable server,
  // and -3 for a folder that cannot be made.
  EXPECT_EQ(dms.Invoke("CheckOut", {VarArrayOf({"admin", "R", item + ".pdf", "Drawing", ""}), VarRef(files)})
                .AsInteger(),
            0);
  ASSERT_TRUE(files.IsArray());
  // Indexing from LowBound keeps the test independent of the array's base.
  const AnsiString local = VarToStr(files.GetElement({files.LowBound(1)}));
  EXPECT_EQ(local, "C:\\Zarada\\Client\\c_temp\\dms\\admin\\" + item + ".pdf");
  EXPECT_EQ(ReadFileBytes(local).substr(0, 5), "%PDF-");
  EXPECT_TRUE(driver.Records.empty());

  Variant none;
  EXPECT_EQ(
      dms.Invoke("CheckOut", {VarArrayOf({"admin", "R", "NOSUCH-9.pdf", "", ""}), VarRef(none)}).AsInteger(),
      -1);
  ASSERT_EQ(driver.Records.size(), 1u);
  EXPECT_NE(driver.Records[0].Text.find("NOSUCH-9.pdf"), AnsiString::npos);
  // A failed call leaves the caller's variant untouched.
  EXPECT_TRUE(none.IsEmpty());

  // A user id and a document name that would leave the folder stay in it.
  db->Exec(
      "INSERT INTO DMS (COMPANY, DocID, DocName, DocType, Content) VALUES ('01', 'EVIL', '..\\..\\evil.pdf', "
      "'PDF', '%PDF-1.4')");
  EXPECT_EQ(dms.Invoke("CheckOut", {VarArrayOf({"..\\..", "R", "..\\..\\evil.pdf", "", ""}), VarRef(files)})
                .AsInteger(),
            -2);  // no such user: refused
  EXPECT_EQ(dms.Invoke("CheckOut", {VarArrayOf({"admin", "R", "..\\..\\evil.pdf", "", ""}), VarRef(files)})
                .AsInteger(),
            0);
  EXPECT_EQ(VarToStr(files.GetElement({files.LowBound(1)})),
            "C:\\Zarada\\Client\\c_temp\\dms\\admin\\.._.._evil.pdf");

  // A folder that cannot be written: refused without a file.
  ForceDirectories("C:\\Zarada\\Client\\c_temp\\dms");
  // wangxm gets past the user check, since the result is -3 and not -2; the file in the place of
  // that user's folder is what stops the call.
  WriteFileAtomic("C:\\Zarada\\Client\\c_temp\\dms\\wangxm", "a file where the folder would be");
  EXPECT_EQ(
      dms.Invoke("CheckOut", {VarArrayOf({"wangxm", "R", item + ".pdf", "", ""}), VarRef(files)}).AsInteger(),
      -3);
  // No server at the address: said, and refused.
  WriteIni("localhost", 1, "CHS");
  // Earlier calls may have shown messages as well, so the count is taken here and exactly one more
  // is expected. The same dms object is used after WriteIni, so the address must be read anew for
  // the call.
  const size_t shown = driver.Records.size();
  EXPECT_EQ(
      dms.Invoke("CheckOut", {VarArrayOf({"admin", "R", item + ".pdf", "", ""}), VarRef(files)}).AsInteger(),
      -2);
  ASSERT_EQ(driver.Records.size(), shown + 1);
  EXPECT_NE(driver.Records.back().Text.find("localhost"), AnsiString::npos);
}

TEST_F(DocumentClientsTest, AnotherCompanysAttachmentsAreNeverListed) {
  // The row matches the viewer's Parent and KeyValues and differs in company, so only a filter on
  // the company can keep it out of the list.
  Demo().Open()->Exec(
      "INSERT INTO ATTACH (COMPANY, Parent, KeyValues, CompanyID, UserID, Type, SeqNo, FileName, DocID) "
      "VALUES ('02', 'DIZO27', 'EC01||20240106001', '02', 'other', 'F', 7, 'theirs.txt', 'Z7')");
  TScriptedModalDriver driver;
  std::vector<AnsiString> names;
  driver.Answer([&](TCustomForm& f) {
    names = Names(f);
    f.SetModalResult(mrOk);
  });
  Viewer("EC01||20240106001", "1").Invoke("ShowModal");
  EXPECT_EQ(names, std::vector<AnsiString>{"test-report.txt"});
}

TEST_F(DocumentClientsTest, EnglishViewerOverLoopbackNeedsTheHostsLogin) {
  auto server = appserver::testing::StartLoopbackServer(Demo().storage());
  WriteIni("localhost", server->Port(), "ENG");
  // With no session check installed, the server has nothing to vouch for a user arriving over a
  // socket, so both clients must be refused.
  appserver::SetHostSessionCheck({});
  {
    TScriptedModalDriver driver;
    // The single record is the message naming the user: the attachment window itself never opens.
    EXPECT_EQ(Viewer("EC01||20240105001", "1").Invoke("ShowModal").AsInteger(), mrCancel);
    ASSERT_EQ(driver.Records.size(), 1u);
    EXPECT_TRUE(driver.Records[0].IsMessage);
    EXPECT_NE(driver.Records[0].Text.find("admin"), AnsiString::npos);
    Variant files;
    EXPECT_EQ(CreateOleObject("Korlint.DocClass1")
                  .Invoke("CheckOut", {VarArrayOf({"admin", "R", "x.pdf", "", ""}), VarRef(files)})
                  .AsInteger(),
              -2);
  }
  // The host's login ticket, which every socket connection of the process
  // presents, vouches for the user.
  appserver::SetHostSessionCheck([](const std::string& ticket, const std::string& user,
                                    const std::string& company, const std::string& database) {
    // The ticket has to agree with the user, company and database the client names; those come
    // from the ini file and the viewer's Init values.
    return ticket == "t-admin" && user == "admin" && company == "01" && database == "DEMO";
  });
  SetLoginTicket("t-admin");
  TScriptedModalDriver driver;
  std::vector<AnsiString> names;
  AnsiString caption, header;
  driver.Answer([&](TCustomForm& f) {
    names = Names(f);
    caption = f.Caption();
    header = List(f).Column(2)->Caption();
    // Row 1 is drawing-A.pdf, which is why the opened file is later expected to begin with %PDF-.
    List(f).SetItemIndex(1);
    Button(f, "btnOpen").Click();
    Shot(f, "attachments-ENG");
    f.SetModalResult(mrOk);
  });
  Viewer("EC01||20240105001", "1").Invoke("ShowModal");
  // Ticket and session check are process-wide. They are cleared before the checks below, because a
  // failing ASSERT leaves the test at once and would pass them on to the next one.
  SetLoginTicket({});
  appserver::SetHostSessionCheck({});
  EXPECT_EQ(caption, "Attachments - EC01||20240105001");
  EXPECT_EQ(header, "Added by");
  EXPECT_EQ(names, (std::vector<AnsiString>{"变更说明.txt", "drawing-A.pdf"}));
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(ReadFileBytes(opened_[0]).substr(0, 5), "%PDF-");
}

// Against the server program: the host's password login gives the ticket
// the clients' connections present.
TEST_F(DocumentClientsTest, TheServerProgramServesTheClientsOfALoggedInHost) {
  // The server process fills a folder of its own through --init-demo, so it shares nothing with
  // Demo().
  const fs::path data = root_ / "server";
  const int port = e2e::FreePort();
  e2e::Child server({APPSERVER_EXE, "--data", data.string(), "--init-demo", "--port", std::to_string(port),
                     "--listen", "127.0.0.1"},
                    (root_ / "appserver.log").string());
  // Polls every 20 ms, at most 500 times, so a server that never starts is given up after about
  // ten seconds. The assertion then prints its log.
  for (int i = 0; i < 500 && !e2e::Listening(port); ++i) usleep(20 * 1000);
  ASSERT_TRUE(e2e::Listening(port)) << e2e::ReadFile((root_ / "appserver.log").string());
  WriteIni("localhost", port, "CHS");
  {
    // Plays the host program with a connection of its own. The enclosing block ends it before the
    // server is told to stop.
    TSocketConnection host(nullptr);
    host.SetServerName("RazoroDesk.Services");
    host.SetHost("localhost");
    host.SetPort(port);
    OleObject services = host.AppServer();
    Variant files;
    OleObject dms = CreateOleObject("Korlint.DocClass1");
    // Takes the refusal message of the call made before the login, so no real window waits for an
    // answer.
    TScriptedModalDriver quiet;
    EXPECT_EQ(
        dms.Invoke("CheckOut", {VarArrayOf({"admin", "R", "x.pdf", "", ""}), VarRef(files)}).AsInteger(),
        -2);  // no host login yet
    ASSERT_EQ(services.Invoke("Login", {"admin", "admin", "01", "DEMO"}).AsInteger(), 0);
    // From here on the clients' own connections present this ticket; they never send the password
    // themselves.
    SetLoginTicket(services.Invoke("Ticket").AsString());
    ForceDirectories("C:\\Work");
    WriteFileAtomic("C:\\Work\\e2e.txt", "over the wire");
    TScriptedModalDriver driver;
    std::vector<AnsiString> names;
    driver.Answer([&](TCustomForm& f) {
      Button(f, "btnAdd").Click();
      names = Names(f);
      f.SetModalResult(mrOk);
    });
    driver.Answer([](TCustomForm& f) {
      static_cast<TEdit*>(f.FindComponent("FileName"))->SetText("C:\\Work\\e2e.txt");
      f.SetModalResult(mrOk);
    });
    Viewer("EC01||20240108001", "1").Invoke("ShowModal");
    EXPECT_EQ(names, std::vector<AnsiString>{"e2e.txt"});
    SetLoginTicket({});
  }
  server.Signal(SIGTERM);
  // Exit code 0 shows that the server handles SIGTERM and ends in order.
  EXPECT_EQ(server.Wait(), 0);
}

}  // namespace

namespace {

// A Big5 interface shows the server's GB texts in traditional characters;
// every other interface leaves them as they are.
TEST(DocumentLinkNames, ServerTextsReachABig5InterfaceInTraditionalCharacters) {
  // The ANSI code page is process-wide state, so it is saved here and restored at the end for the
  // tests that follow.
  const vcl::UINT saved = vcl::GetACP();
  const vcl::AnsiString gb = "变更说明.txt", big5 = vcl::WideToAnsi(u"變更說明.txt", 950);
  // Conversion needs both the CHT language and code page 950. CHT under 936 keeps the GB bytes,
  // and so does CHS under 950.
  const struct {
    const char* Language;
    vcl::UINT CodePage;
    vcl::AnsiString Shown;
  } cases[] = {{"CHT", 950, big5}, {"CHT", 936, gb}, {"CHS", 950, gb}, {"ENG", 437, gb}};
  for (const auto& c : cases) {
    vcl::SetACP(c.CodePage);
    docclients::TClientSetup setup;
    setup.Language = c.Language;
    EXPECT_EQ(docclients::ToInterface(setup, gb), c.Shown) << c.Language << c.CodePage;
    EXPECT_EQ(docclients::ToInterface(setup, ""), "");
  }
  vcl::SetACP(950);
  docclients::TClientSetup cht;
  cht.Language = "CHT";
  // Localised is given the simplified and the English text. For CHT it returns the first one
  // converted, with the accelerator mark (&C) kept.
  EXPECT_EQ(docclients::Localised(cht, "关闭(&C)", "&Close"), vcl::WideToAnsi(u"關閉(&C)", 950));
  vcl::SetACP(saved);
}

}  // namespace
