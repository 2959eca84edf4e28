/*
 * Opens demo databases through Storage and checks the rules of that layer: which names are
 * accepted, that an uncommitted transaction is undone, that text columns keep to their byte
 * limits, and that the demo data has the expected shape. A second Open on the same DemoDatabase
 * gives another connection to the same data, which shows committed changes from outside.
 */
#include "standins/appserver/Storage.h"

#include <gtest/gtest.h>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "standins/appserver/MessageCatalog.h"
#include "tests/standins/appserver/DemoDatabase.h"

namespace appserver {
namespace {

using testing::DemoDatabase;

TEST(Storage, DatabaseNamesBecomeSafeFileNames) {
  for (const char* bad : {"", "../etc", "DEMO.db", "a b", "x/y", "0123456789012345678901234567890123"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(Storage::CheckName(bad), vcl::EDatabaseError);
  }
  EXPECT_EQ(Storage::CheckName("demo_1"), "DEMO_1");
  DemoDatabase demo;
  // Opening an unknown name raises instead of creating an empty database.
  EXPECT_THROW(demo.storage().Open("NOSUCH"), vcl::EDatabaseError);
}

TEST(Storage, TransactionRollsBackUnlessCommitted) {
  DemoDatabase demo;
  auto db = demo.Open();
  auto count = [&] { return db->Query("SELECT COUNT(*) FROM BOMTA")[0][0].AsInteger(); };
  const int before = count();
  try {
    // The exception leaves this block before any Commit, so the destruction of tx takes the delete
    // back.
    Transaction tx(*db);
    db->Exec("DELETE FROM BOMTA");
    // The connection sees its own uncommitted delete, so the count after the block proves a real
    // rollback.
    EXPECT_EQ(count(), 0);
    throw vcl::Exception("interrupted");
  } catch (const vcl::Exception&) {
  }
  EXPECT_EQ(count(), before);
  {
    Transaction tx(*db);
    db->Exec("DELETE FROM BOMTL");
    tx.Commit();
  }
  EXPECT_EQ(db->Query("SELECT COUNT(*) FROM BOMTL")[0][0].AsInteger(), 0);
  // A second connection sees the committed state (one file, WAL mode).
  auto other = demo.Open();
  EXPECT_EQ(other->Query("SELECT COUNT(*) FROM BOMTL")[0][0].AsInteger(), 0);
  EXPECT_EQ(vcl::VarToStr(other->Query("PRAGMA journal_mode")[0][0]), "wal");
}

TEST(Storage, TextColumnsHoldAtMostTheirBytes) {
  DemoDatabase demo;
  auto db = demo.Open();
  // TA001 is text(4): two GB characters fit, three do not.
  EXPECT_NO_THROW(db->Exec("INSERT INTO BOMTA (COMPANY, TA001, TA002) VALUES ('01', ?, 'X1')", {"变更"}));
  // Three characters are 6 bytes in GB, over the 4 allowed. X2 differs from X1, so a duplicate key
  // cannot be the cause.
  EXPECT_THROW(db->Exec("INSERT INTO BOMTA (COMPANY, TA001, TA002) VALUES ('01', ?, 'X2')", {"变更单"}),
               vcl::EDatabaseError);
  EXPECT_THROW(db->Exec("SELECT ?", {}), vcl::EDatabaseError);  // parameter count checked
}

TEST(Storage, DemoDataHasTheDocumentedShape) {
  DemoDatabase demo;
  auto db = demo.Open();
  auto scalar = [&](const char* sql) { return db->Query(sql)[0][0].AsInteger(); };
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM INVMB"), 300);
  EXPECT_EQ(scalar("SELECT COUNT(DISTINCT MB025) FROM INVMB"), 5);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM BOMMC"), 60);
  // Lines are counted per MD001: the smallest group must have at least 4, and the next check
  // allows the largest at most 15.
  EXPECT_EQ(scalar("SELECT MIN(c) FROM (SELECT COUNT(*) c FROM BOMMD GROUP BY MD001)") >= 4, true);
  EXPECT_EQ(scalar("SELECT MAX(c) FROM (SELECT COUNT(*) c FROM BOMMD GROUP BY MD001)") <= 15, true);
  EXPECT_GT(scalar("SELECT COUNT(*) FROM BOMMQ"), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM BOMTA"), 20);
  EXPECT_EQ(scalar("SELECT COUNT(DISTINCT TA007 || TA011) FROM BOMTA"), 4);
  EXPECT_GT(scalar("SELECT COUNT(*) FROM BOMTL"), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ADMMSG"), static_cast<int>(MessageCatalog().size()));
  // Every body line's component lines and every loss line belong to a parent.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM BOMTC C LEFT JOIN BOMTB B ON B.TB001=C.TC001 AND B.TB002=C.TC002 "
                   "AND B.TB003=C.TC003 WHERE B.TB001 IS NULL"),
            0);
  // A loss line without a match gets NULL in C.TC001 from the LEFT JOIN, so the count is the
  // number of lines without a parent.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM BOMTL L LEFT JOIN BOMTC C ON C.TC001=L.TL001 AND C.TC002=L.TL002 "
                   "AND C.TC003=L.TL003 AND C.TC004=L.TL004 WHERE C.TC001 IS NULL"),
            0);
}

}  // namespace
}  // namespace appserver
