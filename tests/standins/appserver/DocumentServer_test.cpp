// The document server: attachments by program, company and key text, their
// contents kept apart and removed with the last row naming them, documents
// by name, and the demo's documents and attachments.
#include "standins/appserver/DocumentServer.h"

#include <gtest/gtest.h>

#include "platform/rtl/SysUtils.h"
#include "standins/appserver/DemoData.h"
#include "standins/appserver/HostServices.h"
#include "tests/standins/appserver/DemoDatabase.h"

namespace appserver {
namespace {

using namespace vcl;

// Each test builds this fixture anew, so its rows are changed in a database copy of its own and no
// test sees what another one stored.
class DocumentServerTest : public ::testing::Test {
 protected:
  // Logs a user in and returns the connected server. The check is EXPECT and not ASSERT because
  // ASSERT needs a function that returns void; after a failed login the test therefore goes on
  // with a server that refuses its calls.
  OleObject Session(const char* user = "admin", const char* company = kDemoCompany) {
    OleObject server(std::make_shared<DocumentServer>(SessionContext{demo.storage(), {}, true}));
    EXPECT_EQ(
        server.Invoke("Connect", {VarArrayOf({kProgramId, user, company, kDemoDatabase, "True", "False"})})
            .AsInteger(),
        kConnectAccepted);
    return server;
  }
  // Opens a connection of its own for each count, so it reads what is stored in the file. The
  // statement must give at least one row, as COUNT(*) does even for an empty table, since the
  // first row is read unchecked.
  int Rows(const char* sql) { return int(demo.Open()->Query(sql)[0][0].AsInteger()); }
  testing::DemoDatabase demo;
};

TEST_F(DocumentServerTest, NothingBeforeALogin) {
  // Built by hand, since Session() would already have logged in.
  OleObject server(std::make_shared<DocumentServer>(SessionContext{demo.storage(), {}, true}));
  EXPECT_THROW(server.Invoke("ListAttachments", {"EC01||20240105001"}), Exception);
  EXPECT_THROW(server.Invoke("FetchDocument", {"x.pdf"}), Exception);
  EXPECT_EQ(server
                .Invoke("Connect",
                        {VarArrayOf({kProgramId, "nobody", kDemoCompany, kDemoDatabase, "True", "False"})})
                .AsInteger(),
            kConnectRejected);
  // A rejected Connect must leave the server as closed as it was before the call.
  EXPECT_THROW(server.Invoke("ListAttachments", {"EC01||20240105001"}), Exception);
}

TEST_F(DocumentServerTest, AddListFetchRemove) {
  OleObject server = Session();
  const AnsiString key = "EC02||M0004";
  // The key starts without attachments, which is why the numbers below are expected to be 1 and 2.
  EXPECT_TRUE(server.Invoke("ListAttachments", {key}).IsEmpty());
  // The literal has 13 characters, and the length of 14 takes in its terminating NUL as well. The
  // contents thus hold zero bytes in the middle and at the end; code that treated them as a C
  // string would stop after four bytes.
  const std::string bytes("PK\x03\x04\0\0binary\xFF", 14);
  EXPECT_EQ(server.Invoke("AddAttachment", {key, "TA001||TA002", "图纸.dwg", AnsiString(bytes)}).AsInteger(),
            1);
  EXPECT_EQ(server.Invoke("AddAttachment", {key, "TA001||TA002", "b.txt", "two"}).AsInteger(), 2);
  Variant rows = server.Invoke("ListAttachments", {key});
  ASSERT_EQ(rows.HighBound(1) - rows.LowBound(1) + 1, 2);
  // A row is itself an array: sequence number, file name, size in bytes, user, and a text of eight
  // characters.
  Variant first = rows.GetElement({rows.LowBound(1)});
  EXPECT_EQ(first.GetElement({0}).AsInteger(), 1);
  EXPECT_EQ(VarToStr(first.GetElement({1})), "图纸.dwg");
  EXPECT_EQ(first.GetElement({2}).AsInteger(), 14);
  EXPECT_EQ(VarToStr(first.GetElement({3})), "admin");
  EXPECT_EQ(VarToStr(first.GetElement({4})).size(), 8u);
  Variant fetched = server.Invoke("FetchAttachment", {key, 1});
  EXPECT_EQ(VarToStr(fetched.GetElement({0})), "图纸.dwg");
  EXPECT_EQ(VarToStr(fetched.GetElement({1})), bytes);
  EXPECT_TRUE(server.Invoke("RemoveAttachment", {key, 1}).AsBoolean());
  // Removing a row that is already gone answers False, while fetching it throws.
  EXPECT_FALSE(server.Invoke("RemoveAttachment", {key, 1}).AsBoolean());
  EXPECT_THROW(server.Invoke("FetchAttachment", {key, 1}), Exception);
  rows = server.Invoke("ListAttachments", {key});
  EXPECT_EQ(rows.HighBound(1) - rows.LowBound(1) + 1, 1);
  // The removed row's contents went with it; the other's stay.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM ATTACHDATA WHERE DocID NOT LIKE 'ADEMO%'"), 1);
}

TEST_F(DocumentServerTest, NamesThatCouldLeaveTheirFolderAreRefused) {
  OleObject server = Session();
  // Covers the empty name, the two dot folders, both kinds of slash, a drive letter's colon and a
  // control character.
  for (const char* name : {"", ".", "..", "..\\boot.ini", "../x", "C:x", "a/b", "tab\tname"})
    EXPECT_THROW(server.Invoke("AddAttachment", {"EC02||M0004", "TA001||TA002", name, "x"}), Exception)
        << name;
  // The file name is fine here, so it is the empty key that is refused.
  EXPECT_THROW(server.Invoke("AddAttachment", {"", "TA001||TA002", "a.txt", "x"}), Exception);
  // A refusal must come before anything is written, so the key still has no rows.
  EXPECT_TRUE(server.Invoke("ListAttachments", {"EC02||M0004"}).IsEmpty());
  // The rule must not go too far: spaces, Chinese characters and more than one dot stay allowed.
  EXPECT_TRUE(IsBareFileName("变更 说明.v2.txt"));
}

TEST_F(DocumentServerTest, AddingAndRemovingNeedTheRights) {
  OleObject admin = Session();
  // The row has to exist first: removing a missing one only answers False, which would not show
  // that the right is checked.
  admin.Invoke("AddAttachment", {"EC02||M0004", "TA001||TA002", "a.txt", "x"});
  OleObject viewer = Session("lixh");  // may query, neither add nor delete
  EXPECT_THROW(viewer.Invoke("AddAttachment", {"EC02||M0004", "TA001||TA002", "b.txt", "x"}), Exception);
  EXPECT_THROW(viewer.Invoke("RemoveAttachment", {"EC02||M0004", 1}), Exception);
  Variant rows = viewer.Invoke("ListAttachments", {"EC02||M0004"});
  // One row means that b.txt was not added and a.txt was not removed.
  EXPECT_EQ(rows.HighBound(1) - rows.LowBound(1) + 1, 1);
}

TEST_F(DocumentServerTest, ListingAndFetchingNeedTheQueryRight) {
  Session().Invoke("AddAttachment", {"EC02||M0004", "TA001||TA002", "a.txt", "x"});
  struct Case {
    const char* what;
    const char* change;  // of lixh's rights row
    bool mayQuery;
  };
  // Each statement alters the one rights row that the loop has just put back. The last case shows
  // that a text as short as 'X' is enough to query, while an empty one is not.
  const Case cases[] = {
      {"no rights row", "DELETE FROM ADMMG WHERE MG001 = 'lixh'", false},
      {"empty rights text", "UPDATE ADMMG SET MG003 = '' WHERE MG001 = 'lixh'", false},
      {"rights for another program", "UPDATE ADMMG SET MG002 = 'BOMI02' WHERE MG001 = 'lixh'", false},
      {"rights in another company", "UPDATE ADMMG SET COMPANY = '02' WHERE MG001 = 'lixh'", false},
      {"a rights text", "UPDATE ADMMG SET MG003 = 'X' WHERE MG001 = 'lixh'", true},
  };
  // Kept before the first case, because the cases delete or overwrite this text.
  const std::string rights =
      VarToStr(demo.Open()->Query("SELECT MG003 FROM ADMMG WHERE MG001 = 'lixh' AND MG002 = 'DIZO27'")[0][0]);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto db = demo.Open();
    // Clears every row of the user, including one that an earlier case moved to another program or
    // company, so that the cases don't build on each other.
    db->Exec("DELETE FROM ADMMG WHERE MG001 = 'lixh'");
    db->Exec("INSERT INTO ADMMG (COMPANY, MG001, MG002, MG003) VALUES ('01', 'lixh', 'DIZO27', ?)", {rights});
    db->Exec(c.change);
    // Logs in after the change, so the result holds whether the rights are read at login or at
    // each call.
    OleObject viewer = Session("lixh");
    if (c.mayQuery) {
      EXPECT_FALSE(viewer.Invoke("ListAttachments", {"EC02||M0004"}).IsEmpty());
      EXPECT_EQ(VarToStr(viewer.Invoke("FetchAttachment", {"EC02||M0004", 1}).GetElement({1})), "x");
    } else {
      EXPECT_THROW(viewer.Invoke("ListAttachments", {"EC02||M0004"}), Exception);
      EXPECT_THROW(viewer.Invoke("FetchAttachment", {"EC02||M0004", 1}), Exception);
    }
  }
}

TEST_F(DocumentServerTest, AClientStatementChangesAttachmentsOnlyWithTheViewersRights) {
  auto db = demo.Open();
  // P2 is N, so the own-record rights count for every record, and position 9 of them is the right
  // to add.
  db->Exec(
      "INSERT INTO ADMMG (COMPANY, MG001, MG002, MG003) VALUES ('01', 'lixh', 'OTHER', "
      "'X,N,N,YYYNNNNNYNNN')");
  const int before = Rows("SELECT COUNT(*) FROM ATTACH WHERE COMPANY='01'");
  ASSERT_GT(before, 0);
  const char* const remove = "DELETE FROM $$ATTACH WHERE Parent='DIZO27'";
  const char* const change = "UPDATE $$ATTACH SET FileName='x.txt' WHERE Parent='DIZO27'";
  const char* const add =
      "INSERT INTO $$ATTACH (Parent, KeyValues, CompanyID, UserID, Type, SeqNo, FileName, DocID) "
      "VALUES ('DIZO27', 'EC01||20240105001', '01', 'lixh', 'F', 8, 'a.txt', 'ADEMO0001')";
  // A move touches two programs. lixh lacks the rights in the one the rows leave, wangxm in the
  // one they would enter, so the two refusals below test both ends.
  const char* const moveAway = "UPDATE $$ATTACH SET Parent='OTHER' WHERE Parent='DIZO27'";
  // lixh may only look at the change orders (and add and delete in OTHER);
  // wangxm may add and delete them, but nothing in OTHER.
  const struct {
    const char* user;
    const char* sql;
  } refused[] = {{"lixh", remove},   {"lixh", change},     {"lixh", add},
                 {"lixh", moveAway}, {"wangxm", moveAway}, {"nobody", remove}};
  for (const auto& c : refused) {
    SCOPED_TRACE(std::string(c.user) + ": " + c.sql);
    HostServices host{*db, {c.user, kDemoCompany, kDemoDatabase}};
    EXPECT_THROW(host.GetCounter("TransactionSQL", VarArrayOf({c.sql})), EDatabaseError);
    // One count covers all four statements: a delete, a rename or a move would lower it, and an
    // insert would raise it.
    EXPECT_EQ(
        Rows("SELECT COUNT(*) FROM ATTACH WHERE COMPANY='01' AND Parent='DIZO27' AND FileName<>'x.txt'"),
        before);
  }
  // Allowed statements on the same connection; no rule stays behind.
  HostServices allowed{*db, {"wangxm", kDemoCompany, kDemoDatabase}};
  EXPECT_EQ(allowed.GetCounter("TransactionSQL", VarArrayOf({add})).AsInteger(), 1);
  // The row added just before is changed too, hence one more than at the start.
  EXPECT_EQ(allowed.GetCounter("TransactionSQL", VarArrayOf({change})).AsInteger(), before + 1);
  EXPECT_EQ(allowed.GetCounter("TransactionSQL", VarArrayOf({remove})).AsInteger(), before + 1);
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM ATTACH WHERE COMPANY='01'"), 0);
  // Temporary triggers belong to a single connection, so this must ask db itself; Rows() opens
  // another connection and would find none in any case.
  EXPECT_EQ(
      db->Query(
            "SELECT COUNT(*) FROM temp.sqlite_master WHERE type='trigger' AND name LIKE 'ATTACH%RIGHT'")[0][0]
          .AsInteger(),
      0);
}

TEST_F(DocumentServerTest, AnotherCompanysAttachmentsAreNeverSeen) {
  // Program and key are the same as those of a demo document, so only the company keeps this row
  // apart.
  demo.Open()->Exec(
      "INSERT INTO ATTACH (COMPANY, Parent, KeyValues, CompanyID, UserID, Type, SeqNo, FileName, DocID) "
      "VALUES ('02', 'DIZO27', 'EC01||20240105001', '02', 'other', 'F', 9, 'secret.txt', 'X9')");
  demo.Open()->Exec("INSERT INTO ATTACHDATA (COMPANY, DocID, Content) VALUES ('02', 'X9', 'secret')");
  OleObject server = Session();
  Variant rows = server.Invoke("ListAttachments", {"EC01||20240105001"});
  for (int i = rows.LowBound(1); i <= rows.HighBound(1); ++i)
    EXPECT_NE(VarToStr(rows.GetElement({i}).GetElement({1})), "secret.txt");
  // Even the exact key and sequence number don't reach the other company's row.
  EXPECT_THROW(server.Invoke("FetchAttachment", {"EC01||20240105001", 9}), Exception);
}

TEST_F(DocumentServerTest, ContentsGoWithTheLastRowNamingThemWhoeverDeletes) {
  auto db = demo.Open();
  // A second row naming the demo's first contents.
  db->Exec(
      "INSERT INTO ATTACH (COMPANY, Parent, KeyValues, CompanyID, UserID, Type, SeqNo, FileName, DocID) "
      "VALUES ('01', 'DIZO27', 'EC01||20240106001', '01', 'admin', 'F', 2, 'copy.txt', 'ADEMO0001')");
  // The plug-in's clean-up after deleting a document, as a client statement.
  HostServices host{*db, {"admin", kDemoCompany, kDemoDatabase}};
  EXPECT_EQ(
      host.GetCounter("TransactionSQL", VarArrayOf({"DELETE FROM $$ATTACH WHERE Parent='DIZO27' AND "
                                                    "CompanyID='01' AND KeyValues='EC01||20240105001'"}))
          .AsInteger(),
      2);
  // The deleted document named ADEMO0001 and ADEMO0002. The copy inserted above still names the
  // first, so only the second loses its contents.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM ATTACHDATA WHERE DocID='ADEMO0001'"), 1);  // still named
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM ATTACHDATA WHERE DocID='ADEMO0002'"), 0);
  OleObject server = Session();
  // This takes away the last row naming ADEMO0001, this time through the server and not by a
  // client statement; the contents must go either way.
  EXPECT_TRUE(server.Invoke("RemoveAttachment", {"EC01||20240106001", 2}).AsBoolean());
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM ATTACHDATA WHERE DocID='ADEMO0001'"), 0);
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM ATTACHDATA WHERE DocID='ADEMO0003'"), 1);
  // Another company's contents are not touched by this company's clean-up.
  db->Exec("INSERT INTO ATTACHDATA (COMPANY, DocID, Content) VALUES ('02', 'LOOSE', 'x')");
  // No attachment row names LOOSE, so its company is the only thing that keeps it from being
  // cleaned up.
  RemoveUnnamedAttachmentContents(*db, kDemoCompany);
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM ATTACHDATA WHERE DocID='LOOSE'"), 1);
}

TEST_F(DocumentServerTest, DemoDrawingsAreNamedAsTheItemValidatorAnswers) {
  auto db = demo.Open();
  HostServices host{*db, {"admin", kDemoCompany, kDemoDatabase}};
  // Takes whichever item comes first, so the test doesn't depend on a particular item number.
  const AnsiString item = VarToStr(db->Query("SELECT MB001 FROM INVMB ORDER BY MB001 LIMIT 1")[0][0]);
  auto answer = host.CheckValue("INVMB", "12", VarArrayOf({item}));
  ASSERT_TRUE(answer.has_value());
  const AnsiString name = VarToStr(answer->GetElement({answer->LowBound(1)}));
  OleObject server = Session();
  Variant doc = server.Invoke("FetchDocument", {name});
  // ASSERT, because the elements read below exist only if the answer is an array.
  ASSERT_TRUE(doc.IsArray()) << name;
  EXPECT_EQ(VarToStr(doc.GetElement({0})), name);
  const AnsiString pdf = VarToStr(doc.GetElement({2}));
  EXPECT_EQ(pdf.substr(0, 8), "%PDF-1.4");
  // A PDF has its startxref near the end, so finding it as well as the header shows that the
  // contents were not cut short.
  EXPECT_NE(pdf.find("startxref"), AnsiString::npos);
  // An unknown document gives an empty answer, unlike a missing attachment, which throws.
  EXPECT_TRUE(server.Invoke("FetchDocument", {"NOSUCH.pdf"}).IsEmpty());
  // Another company's session sees none of them.
  db->Exec("UPDATE DMS SET COMPANY='02' WHERE DocName=?", {name});
  // The same session found this document a moment ago, so the company must be checked at each
  // fetch.
  EXPECT_TRUE(server.Invoke("FetchDocument", {name}).IsEmpty());
}

TEST_F(DocumentServerTest, DemoAttachmentsAndLink) {
  OleObject server = Session();
  Variant rows = server.Invoke("ListAttachments", {"EC01||20240105001"});
  ASSERT_TRUE(rows.IsArray());
  EXPECT_EQ(VarToStr(rows.GetElement({rows.LowBound(1)}).GetElement({1})), "变更说明.txt");
  EXPECT_TRUE(server.Invoke("ListAttachments", {"EC01||20240106001"}).IsArray());
  // ADMMR holds links only: the head's link names a program of the program master.
  auto link = demo.Open()->Query(
      "SELECT R.MR004, B.MB001 FROM ADMMR R LEFT JOIN ADMMB B ON B.MB001=R.MR006 WHERE R.MR001='DIZO27'");
  // The left join keeps a link whose program is missing, with a NULL in the second column. This
  // line therefore checks the number of links, and the last check that the program exists.
  ASSERT_EQ(link.size(), 1u);
  EXPECT_EQ(VarToStr(link[0][0]), "TA001");
  EXPECT_EQ(VarToStr(link[0][1]), "CMSI03");
}

}  // namespace
}  // namespace appserver
