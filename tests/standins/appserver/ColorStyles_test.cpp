// The row colours of the colour dataset: the style columns made from the
// program's colour document, with every condition checked as a client's
// condition before it joins the server's statement.
#include <gtest/gtest.h>

#include "platform/rtl/SysUtils.h"
#include "standins/appserver/ColorStyles.h"
#include "standins/appserver/DemoData.h"
#include "tests/standins/appserver/DemoDatabase.h"

namespace appserver {
namespace {

using namespace vcl;

// Stores a colour document in the demo database, builds the style columns from it and runs them
// inside a real SELECT over the change order heads, so a test sees the text each row would get.
// StoreDocument has to come before Styles, since the columns are made from whatever document is
// stored at that moment. The last test needs no database and checks only how rules are parsed from
// the document text.
class ColorStylesTest : public ::testing::Test {
 protected:
  ColorStylesTest() : db(demo.Open()) {
    session.db = db.get();
    session.user = "admin";
    session.company = kDemoCompany;
    session.database = kDemoDatabase;
    session.program = kProgramId;
    db->SetClientScope(kDemoCompany, "admin");
  }
  // Replaces the document by an UPDATE, so it relies on the demo data already holding a row for
  // this program and company. The text goes in as a bound parameter, and quotes in it need no SQL
  // escaping.
  void StoreDocument(const std::string& head) {
    db->Exec("UPDATE ADMNH SET NH003=? WHERE NH001=? AND COMPANY=?",
             {"<colormanager><head>" + head + "</head></colormanager>", std::string(kProgramId),
              std::string(kDemoCompany)});
  }
  // The style of each head row as the server's statement computes it.
  std::map<std::string, std::string> Styles() {
    std::vector<std::string> columns = ColorStyleColumns(session, "head", "BOMTA", "");
    std::string list;
    for (const std::string& c : columns) list += ", " + c;
    std::map<std::string, std::string> out;
    for (const auto& row : db->Query("SELECT TA002" + list + " FROM BOMTA WHERE COMPANY=? ORDER BY TA002",
                                     {std::string(kDemoCompany)}))
      out[VarToStr(row[0])] = row.size() > 1 ? VarToStr(row[1]) : "<none>";
    return out;
  }

  // Declared before db because the constructor opens db from it; destruction then runs in reverse,
  // closing db first. The session holds only a raw pointer to db.
  testing::DemoDatabase demo;
  std::unique_ptr<Database> db;
  ProviderSession session;
};

TEST_F(ColorStylesTest, TheFirstConditionARowMeetsGivesItsStyle) {
  StoreDocument(
      "<component name=\"gdHead\" enable=\"Y\">"
      "<condition value=\"BOMTA.TA007='N'\" colorx=\"255\" bkcolor=\"65535\" msg=\"未审核\"/>"
      "<condition value=\"1=1\" colorx=\"1\" bkcolor=\"2\" msg=\"it's\"/>"
      "</component>"
      "<component name=\"edTA005\" enable=\"N\"><condition value=\"1=1\"/></component>");
  // Both conditions of gdHead share one column, and the disabled edTA005 adds none.
  ASSERT_EQ(ColorStyleColumns(session, "head", "BOMTA", "").size(), 1u);
  auto states = db->Query("SELECT TA002, TA007 FROM BOMTA WHERE COMPANY=?", {std::string(kDemoCompany)});
  const std::map<std::string, std::string> styles = Styles();
  ASSERT_FALSE(states.empty());
  for (const auto& row : states) {
    // A row with TA007 'N' meets both conditions, so the order decides: it gets 65535/255, while
    // any other state falls through to 1=1 and gets 2/1.
    const bool unconfirmed = VarToStr(row[1]) == "N";
    EXPECT_EQ(styles.at(VarToStr(row[0])),
              unconfirmed ? "bkcolor=65535;colorx=255;msg=未审核" : "bkcolor=2;colorx=1;msg=it's");
  }
}

TEST_F(ColorStylesTest, ConditionsThatAClientConditionCouldNotBeColourNothing) {
  struct Case {
    const char* condition;
  } cases[] = {
      {"1=1) OR (1=1"},                  // escapes its parentheses
      {"1=1; DELETE FROM BOMTA"},        // a second statement
      {"EXISTS (SELECT 1 FROM ADMMA)"},  // the users' table
      {"BOMTA.NOSUCH='1'"},              // no such column
      {"1=1 -- comment"},                // a comment
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    std::string value;
    for (char ch : std::string(c.condition)) value += ch == '\'' ? std::string("&apos;") : std::string(1, ch);
    StoreDocument("<component name=\"gdHead\" enable=\"Y\"><condition value=\"" + value +
                  "\" colorx=\"1\" bkcolor=\"2\" msg=\"m\"/></component>");
    for (const auto& [number, style] : Styles()) EXPECT_EQ(style, "") << number;
  }
  // A component whose name is no column name is left out; no document, no columns.
  StoreDocument("<component name=\"gd Head\" enable=\"Y\"><condition value=\"1=1\"/></component>");
  EXPECT_TRUE(ColorStyleColumns(session, "head", "BOMTA", "").empty());
  db->Exec("DELETE FROM ADMNH", {});
  EXPECT_TRUE(ColorStyleColumns(session, "head", "BOMTA", "").empty());
  // Rows remaining here show that the DELETE inside a condition was not executed.
  EXPECT_GT(db->Query("SELECT COUNT(*) FROM BOMTA", {})[0][0].AsInt64(), 0);
}

TEST(ColorRules, EnabledComponentsOfTheSection) {
  const std::string doc =
      "<colormanager><head><component name=\"a\" enable=\"Y\"><condition value=\"x\" msg=\"m\"/></component>"
      "<component name=\"b\" enable=\"N\"/><component name=\"c\" enable=\"y\"/></head>"
      "<body><component name=\"d\" enable=\"Y\"/></body></colormanager>";
  std::vector<std::string> names;
  for (const auto& r : ColorRulesOf(doc, "head")) names.push_back(r.name);
  // The enable flag is matched without regard to case, so "y" counts; d is left out because it
  // sits in the body section.
  EXPECT_EQ(names, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(ColorRulesOf(doc, "head")[0].conditions[0].msg, "m");
  EXPECT_TRUE(ColorRulesOf(doc, "foot").empty());
  // An unclosed document gives no rules instead of an exception.
  EXPECT_TRUE(ColorRulesOf("<colormanager><head>", "head").empty());
}

}  // namespace
}  // namespace appserver
