/*
 * Calls the services behind the host's module directly on an open demo database, without a login
 * call or a socket in between. A test asks for a check, lookup, counter function, number or
 * message and compares the answer with known demo rows or with what it reads through the same
 * database connection. A check or number that finds nothing gives an empty result, while an
 * unknown name or refused SQL raises EDatabaseError. The positions inside an answer are part of
 * the contract, because callers pick the values by index. Some tests change the tables first, so
 * what they expect depends on the order of their steps.
 */
#include "standins/appserver/HostServices.h"

#include <gtest/gtest.h>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "tests/standins/appserver/DemoDatabase.h"

namespace appserver {
namespace {

using testing::DemoDatabase;
using vcl::VarArrayOf;
using vcl::VarToStr;

// The host works on the open database by reference, so db is declared before it and destroyed
// after it. The login data is handed in as plain values; no password is checked on this way.
class HostServicesTest : public ::testing::Test {
 protected:
  DemoDatabase demo;
  std::unique_ptr<Database> db = demo.Open();
  HostServices host{*db, {"admin", "01", "DEMO"}};

  // Both bounds are inclusive: an array from 0 to 11 has 11 - 0 + 1 = 12 elements.
  int Elements(const Variant& v) { return v.HighBound(1) - v.LowBound(1) + 1; }
};

// A found row is returned as an array whose indexes have fixed meanings, and a miss is an empty
// result that tests as false. Changing the order of the columns in a check breaks its callers even
// if the same values are returned.
TEST_F(HostServicesTest, ChecksAnswerRealRowsWithTheirPositions) {
  auto type = host.CheckValue("CMSMQ", "01", VarArrayOf({"EC03", "41", "admin"}));
  ASSERT_TRUE(type);
  EXPECT_EQ(Elements(*type), 12);
  EXPECT_EQ(VarToStr((*type)[0]), "紧急变更单");
  EXPECT_EQ(VarToStr((*type)[2]), "2");   // numbering by month
  EXPECT_EQ(VarToStr((*type)[10]), "Y");  // confirm after save
  EXPECT_EQ(VarToStr((*type)[11]), "Y");  // print after save
  // This type has the numbering method "4", for which QueryMaxSeq gives no number, as the test of
  // the document numbers shows.
  EXPECT_EQ(VarToStr((*host.CheckValue("CMSMQ", "01", VarArrayOf({"EC02", "41", "admin"})))[2]), "4");
  EXPECT_FALSE(host.CheckValue("CMSMQ", "01", VarArrayOf({"WO01", "41", "admin"})));  // a work-order type
  // The same work-order type is found once the kind passed with it is 51, so the miss just above
  // comes from the kind and not from a missing type.
  EXPECT_EQ(VarToStr((*host.CheckValue("CMSMQ", "02", VarArrayOf({"WO01", "51"})))[0]), "厂内工单");

  auto item = host.CheckValue("INVMB", "01", VarArrayOf({"PU-3006"}));
  ASSERT_TRUE(item);
  // At least 54 elements are needed because index 53, read below for another item, must exist.
  EXPECT_GE(Elements(*item), 54);
  EXPECT_EQ(VarToStr((*item)[2]), "KG");
  EXPECT_EQ(VarToStr((*item)[6]), "G");
  EXPECT_EQ(VarToStr((*item)[7]), "P");
  EXPECT_EQ(VarToStr((*host.CheckValue("INVMB", "01", VarArrayOf({"FG-1010"})))[53]), "1");  // configured
  EXPECT_FALSE(host.CheckValue("INVMB", "01", VarArrayOf({"NO-SUCH"})));

  auto head = host.CheckValue("BOMMC", "05", VarArrayOf({"FG-1001"}));
  ASSERT_TRUE(head);
  EXPECT_EQ(Elements(*head), 11);
  EXPECT_EQ(VarToStr((*head)[0]), "PCS");
  EXPECT_GT((*head)[6].AsInteger(), 0);  // the version is an integer

  auto line = host.CheckValue("C", "13", VarArrayOf({"FG-1001", "0010"}));
  ASSERT_TRUE(line);
  EXPECT_EQ(Elements(*line), 20);
  EXPECT_EQ(VarToStr((*line)[0]), "0010");
  // Component, process and date are taken from the line just read and used as keys of the next
  // check. The pair of calls after it differs in the date alone, which shows that the date takes
  // part in the match.
  auto component = VarToStr((*line)[1]);
  auto process = VarToStr((*line)[7]);
  auto date = VarToStr((*line)[9]);
  EXPECT_TRUE(host.CheckValue("BOMMD", "10", VarArrayOf({"FG-1001", component, process, date})));
  EXPECT_FALSE(host.CheckValue("BOMMD", "10", VarArrayOf({"FG-1001", component, process, "20991231"})));
  // The bill line's positions by meaning: feed spacing, material type, fixed
  // loss, quantity-based loss and cross scheduling, in both checks.
  db->Exec(
      "UPDATE BOMMD SET MD018=2.5, MD017='3', MD033=7, MD034='Y', MD032='1', MD010='X' "
      "WHERE MD001='FG-1001' AND MD002='0010'");
  // The five values written above are all different, so two positions that were swapped would be
  // noticed. Both checks have to place them at the same indexes.
  for (const char* check : {"C 13", "BOMMD 02"}) {
    SCOPED_TRACE(check);
    // Takes the characters before the blank as the name, and the rest after it is the number: "C
    // 13" gives "C" and "13", "BOMMD 02" gives "BOMMD" and "02".
    const std::string name(check, std::string(check).find(' '));
    auto row =
        host.CheckValue(name, std::string(check).substr(name.size() + 1), VarArrayOf({"FG-1001", "0010"}));
    ASSERT_TRUE(row);
    // Compared as a number, because the text of a numeric column may be written in more than one
    // way, such as 7 or 7.0.
    EXPECT_DOUBLE_EQ(vcl::StrToFloat(VarToStr((*row)[8])), 2.5);
    EXPECT_EQ(VarToStr((*row)[14]), "3");
    EXPECT_DOUBLE_EQ(vcl::StrToFloat(VarToStr((*row)[17])), 7.0);
    EXPECT_EQ(VarToStr((*row)[18]), "Y");
    EXPECT_EQ(VarToStr((*row)[19]), "1");
  }

  EXPECT_EQ(VarToStr((*host.CheckValue("CMSMW", "01", VarArrayOf({"0060"})))[0]), "组装");
  // The program id is given in lower case and must still be found.
  auto program = host.CheckValue("ADMMB", "06", VarArrayOf({"dizo27", "DEMO"}));
  ASSERT_TRUE(program);
  EXPECT_EQ(Elements(*program), 10);
  EXPECT_EQ(VarToStr((*program)[0]), "工程变更单录入作业");
  EXPECT_EQ(VarToStr((*program)[7]), "Y");
  EXPECT_EQ(VarToStr((*program)[8]), "W");

  auto flow = host.CheckValue("ADMMQ", "02", VarArrayOf({"DIZO27"}));
  ASSERT_TRUE(flow);
  // This check returns several rows, so the count is one of rows and a value needs two indexes,
  // first the row and then the column.
  EXPECT_EQ(Elements(*flow), 3);  // three sign-off fields
  EXPECT_EQ(VarToStr((*flow)[0][3]), "TA005");
  EXPECT_EQ(VarToStr((*flow)[0][4]), "BOMTA");
  // A check that isn't defined raises an error, so a mistyped name can't be taken for a value that
  // doesn't exist.
  EXPECT_THROW(host.CheckValue("NOPE", "01", Variant()), vcl::EDatabaseError);
}

// For these checks a found row is the bad news: it means that the order number is taken, or that
// another open order already holds the item.
TEST_F(HostServicesTest, DuplicateAndOpenChangeOrderChecks) {
  auto rows = db->Query("SELECT TA001, TA002 FROM BOMTA WHERE TA007='N' LIMIT 1");
  Variant type = rows[0][0], no = rows[0][1];
  EXPECT_TRUE(host.CheckValue("BOMTA", "01", VarArrayOf({type, no})));
  EXPECT_FALSE(host.CheckValue("BOMTA", "01", VarArrayOf({type, "X0000"})));
  // The item is read from the chosen order itself, so the checks below are sure to meet an open
  // order that contains it.
  auto item = db->Query("SELECT TB104 FROM BOMTB WHERE TB001=? AND TB002=?", {type, no})[0][0];
  // The item is in this open order: no conflict for the order itself, a conflict for another one.
  EXPECT_FALSE(host.CheckValue("BOMTB", "03", VarArrayOf({item, type, no})));
  EXPECT_TRUE(host.CheckValue("BOMTB", "03", VarArrayOf({item, "EC01", "OTHER"})));
}

TEST_F(HostServicesTest, NextDocumentNumbers) {
  // The date part follows the numbering method of the type. EC01 counts by day: 20240105 already
  // has 001, so 002 follows, and a day without orders starts at 001. EC03 counts by month: 202402
  // is filled up with 00 for the day, and 001 is added, which gives 20240200001.
  struct Case {
    const char* type;
    const char* date;
    const char* expected;
  } cases[] = {{"EC01", "20240105", "20240105002"},  // by day: 001 is taken
               {"EC01", "20240301", "20240301001"},
               {"EC03", "20240210", "20240200001"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // The field list ends with a comma, and the values stand in the same order as the fields. The
    // last one, the number being asked for, is left empty.
    auto no = host.QueryMaxSeq("BOMTA", "TA001,TA002,", VarArrayOf({c.type, Variant()}), c.date);
    ASSERT_TRUE(no);
    EXPECT_EQ(*no, c.expected);
  }
  // No number for this type is a normal outcome and comes back as an empty result, not as an
  // error.
  EXPECT_FALSE(host.QueryMaxSeq("BOMTA", "TA001,TA002,", VarArrayOf({"EC02", Variant()}), "20240105"));
  // Table name, field list and date are tested one after the other with a text that isn't a plain
  // name or date. All three must be refused with an error before a number is formed.
  EXPECT_THROW(host.QueryMaxSeq("BOMTA; DROP", "TA001,TA002,", VarArrayOf({"EC01"}), "20240105"),
               vcl::EDatabaseError);
  EXPECT_THROW(host.QueryMaxSeq("BOMTA", "TA001,X) OR (1,", VarArrayOf({"EC01"}), "20240105"),
               vcl::EDatabaseError);
  EXPECT_THROW(host.QueryMaxSeq("BOMTA", "TA001,TA002,", VarArrayOf({"EC01"}), "2024'01"),
               vcl::EDatabaseError);
}

// People are looked up and checked by id and name, from a table without the
// users' password hashes that client SQL may read.
TEST_F(HostServicesTest, PeopleAreFoundByIdWithoutTheirHashes) {
  struct Case {
    const char *id, *name;
  };
  for (const Case& c : {Case{"admin", "系统管理员"}, Case{"wangxm", "王小明"}, Case{"zhangwm", "张伟明"}}) {
    SCOPED_TRACE(c.id);
    auto row = host.CheckValue("MZTMA", "01", VarArrayOf({c.id}));
    ASSERT_TRUE(row);
    EXPECT_EQ(VarToStr((*row)[1]), c.name);
  }
  EXPECT_FALSE(host.CheckValue("MZTMA", "01", VarArrayOf({"nobody"})));
  // The whole text is compared as an id, and nobody has that id. Were it pasted into the SQL, the
  // condition would hold for every row and the check would find someone.
  EXPECT_FALSE(host.CheckValue("MZTMA", "01", VarArrayOf({"admin' OR '1'='1"})));
  // Without parameters the lookup isn't narrowed down and lists all people.
  Variant all = host.F2GetData("MZTMA", "01", Variant());
  EXPECT_EQ(Elements(all), 8);  // three users, five of the workflow
  EXPECT_EQ(VarToStr(host.GetCounter("SimpleSQL",
                                     VarArrayOf({"SELECT MA002 FROM MZTMA WHERE MA001='lixh'"}))[0][0]),
            "李晓红");
  EXPECT_THROW(host.GetCounter("SimpleSQL", VarArrayOf({"SELECT MA004 FROM ADMMA"})), vcl::EDatabaseError);
  // This table may be read, as the query for a name above shows, but asking it for the hash column
  // still ends in an error.
  EXPECT_THROW(host.GetCounter("SimpleSQL", VarArrayOf({"SELECT MA004 FROM MZTMA"})), vcl::EDatabaseError);
}

// A computed field runs only a stored rule's expression, with the values
// bound where the rule's sources stand, never spliced into the text.
TEST_F(HostServicesTest, ComputedFieldsRunOnlyStoredRulesWithBoundValues) {
  // Wraps the five parameters of QueryUDFData so that a case differs in the expression and its
  // values alone. The result is an array of rows, hence the two indexes at the calls.
  auto compute = [&](const char* expression, Variant values) {
    return host.GetCounter("QueryUDFData", VarArrayOf({expression, "", "DEMO", "N", values}));
  };
  // A source stands in brackets inside a quoted literal, and the first value belongs to the first
  // source, the second to the second. With ab'c and de the lengths are 4 + 2 = 6.
  const char* lengths = "SELECT LENGTH('[BOMTA.TA005]')+LENGTH('[BOMTA.TA006]')";
  EXPECT_EQ(compute(lengths, VarArrayOf({"ab'c", "de"}))[0][0].AsInteger(), 6) << "a quote stays a character";
  // The text has 12 characters, quotes and blanks included, and the second value adds 0. Any other
  // result would mean that a part of it was read as SQL.
  EXPECT_EQ(compute(lengths, VarArrayOf({"x' OR '1'='1", ""}))[0][0].AsInteger(), 12);
  EXPECT_EQ(compute(lengths, VarArrayOf({"abc"}))[0][0].AsInteger(), 3) << "a missing value is empty";
  EXPECT_EQ(VarToStr(compute("SELECT 'D'", Variant())[0][0]), "D");
  // The second text differs from the stored rule SELECT 'D' by a blank at the end, and even that
  // is refused, so the expression must match the stored text exactly.
  for (const char* other : {"SELECT MA004 FROM ADMMA", "SELECT 'D' ", "SELECT 0"})  // not stored, or off
    EXPECT_THROW(compute(other, VarArrayOf({"x"})), vcl::EDatabaseError) << other;
}

// The copy rules see the source document's keys under the names ADMTJ
// maps them to; a key holding a quote is a value, not SQL.
TEST_F(HostServicesTest, CopyRulesComputeFromTheMappedSourceKeys) {
  Variant mapping = host.GetCounter(
      "SimpleSql",
      VarArrayOf({"SELECT TJ003, TJ005 FROM ADMTJ WHERE TJ001='F01' AND TJ002='DIZO27' ORDER BY TJ004",
                  "TJ003,TJ005", "DEMO", "N"}));
  ASSERT_TRUE(mapping.IsArray());
  // The two columns are halves of one name. With "[other." in front they form [other.BOMTA.TA001],
  // the source used in the expression below.
  EXPECT_EQ(VarToStr(mapping[0][0]) + VarToStr(mapping[0][1]), "BOMTA.TA001]");
  EXPECT_EQ(VarToStr(mapping[1][0]) + VarToStr(mapping[1][1]), "BOMTA.TA002]");
  // The sources are filled in the order they stand in the text: the type goes before the dash and
  // the number after it.
  const char* head = "SELECT '[other.BOMTA.TA001]' || '-' || '[other.BOMTA.TA002]'";
  const struct {
    // The second number would add a subquery if it were placed in the expression as text. Expected
    // is the same string, unchanged, behind EC01 and the dash.
    const char *Type, *Number, *Expected;
  } cases[] = {{"EC01", "2024'01", "EC01-2024'01"},
               {"EC01", "x' || (SELECT 1) || '", "EC01-x' || (SELECT 1) || '"}};
  for (const auto& c : cases)
    EXPECT_EQ(VarToStr(host.GetCounter(
                  "QueryUDFData", VarArrayOf({head, "", "DEMO", "N", VarArrayOf({c.Type, c.Number})}))[0][0]),
              c.Expected);
}

TEST_F(HostServicesTest, CounterFunctionsSysInfoMessagesAndLookups) {
  Variant rows = host.GetCounter("SimpleSQL",
                                 VarArrayOf({"SELECT MB002,MB011,MB012,MB013 FROM ADMMB WHERE MB001='DIZO27'",
                                             "MB002,MB011,MB012,MB013", "DEMO", "N"}));
  EXPECT_EQ(VarToStr(rows[0][0]), "工程变更单录入作业");
  EXPECT_THROW(host.GetCounter("SimpleSql", VarArrayOf({"SELECT MA004 FROM ADMMA", "MA004", "", "N"})),
               vcl::EDatabaseError);
  // TransactionSQL accepts a delete on the attachments, as the next call shows, but not one on the
  // change orders. For an accepted statement it returns the number of rows affected.
  EXPECT_THROW(host.GetCounter("TransactionSQL", VarArrayOf({"DELETE FROM BOMTA"})), vcl::EDatabaseError);
  // The demo's three attachments, and with them their contents.
  EXPECT_EQ(host.GetCounter("TransactionSQL", VarArrayOf({"DELETE FROM $$ATTACH WHERE Parent='DIZO27'"}))
                .AsInteger(),
            3);
  EXPECT_EQ(db->Query("SELECT COUNT(*) FROM ATTACHDATA")[0][0].AsInteger(), 0);
  EXPECT_THROW(host.GetCounter("NoSuchFunction", Variant()), vcl::EDatabaseError);

  Variant info = host.GetSysInfo();
  std::map<std::string, std::string> values;
  // Index 0 of the first dimension is the name and index 1 the value. The high bound is inclusive,
  // so the loop includes it.
  for (int i = 0; i <= info.HighBound(2); ++i)
    values[VarToStr(info.GetElement({0, i}))] = VarToStr(info.GetElement({1, i}));
  // Looking up a name that isn't in the map creates an empty entry, so a missing parameter fails
  // here just like one without a value.
  for (const char* name : {"SYS001", "SYS002", "SYS003", "sys011", "sys068", "SYS024", "SYS042", "SYS060",
                           "SYS078", "SYS079", "SYS151", "SYS174", "VAD002"})
    EXPECT_FALSE(values[name].empty()) << name;

  // The text is returned with its %s still in place; filling it in is left to the caller.
  EXPECT_EQ(host.GetMessage("E", "000001"), "[%s]输入的值不存在，请重新输入!");
  EXPECT_EQ(host.GetMessage("T", "100280"), host.GetMessage("E", "100280"));
  // Kinds keep their case: a lower-case kind has no text of its own.
  EXPECT_EQ(host.GetMessage("e", "000001"), "讯息 e 000001 未定义");
  EXPECT_NE(host.GetMessage("t", "100280"), host.GetMessage("E", "100280"));
  // A number without a text gives a message that names the number, so the user sees something that
  // can be looked up.
  EXPECT_NE(std::string(host.GetMessage("E", "999999")).find("999999"), std::string::npos);

  // Read from the item table, so the test doesn't depend on how the demo forms its bar codes.
  Variant barCode = db->Query("SELECT MB111 FROM INVMB WHERE MB001='FG-1001'")[0][0];
  Variant found = host.F2GetData("INVMB", "63", VarArrayOf({barCode}));
  ASSERT_TRUE(found.IsArray());
  EXPECT_EQ(VarToStr(found[0][0]), "FG-1001");  // the bar code of the first item
  // No match gives an empty Variant and not an array without rows, so callers must test for that
  // before they index.
  EXPECT_TRUE(host.F2GetData("INVMB", "63", VarArrayOf({"nothing"})).IsEmpty());
  EXPECT_EQ(Elements(host.F2GetData("CMSMQ", "02", VarArrayOf({"51"}))), 2);
}

// User, password and company must fit together: the right password with another company is refused
// just like a wrong one.
TEST_F(HostServicesTest, LoginChecksTheStoredHash) {
  EXPECT_TRUE(HostServices::CheckLogin(*db, "admin", "admin", "01"));
  EXPECT_TRUE(HostServices::CheckLogin(*db, "wangxm", "1234", "01"));
  EXPECT_FALSE(HostServices::CheckLogin(*db, "admin", "wrong", "01"));
  EXPECT_FALSE(HostServices::CheckLogin(*db, "admin", "admin", "02"));
  EXPECT_FALSE(HostServices::CheckLogin(*db, "nobody", "admin", "01"));
  auto stored = VarToStr(db->Query("SELECT MA004 FROM ADMMA WHERE MA001='admin'")[0][0]);
  EXPECT_EQ(stored.find("admin"), std::string::npos);
  // An encoded Argon2 hash starts with this prefix, which names the variant, so the check tells a
  // real hash from a merely altered password.
  EXPECT_EQ(stored.rfind("$argon2", 0), 0u);
}

}  // namespace
}  // namespace appserver
