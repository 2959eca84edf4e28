/*
 * Checks how the settings of a user are written and read back as small XML sections through the
 * SetUserDefine and GetUserDefine services. Every test opens a fresh demo database, on which two
 * logins share one connection. Most tests write through Set and read through Get, so the two
 * services are proved against each other; the first two read only what the demo data brings along.
 * For refused requests the whole settings table is dumped before and after and must not differ.
 */
#include "standins/appserver/UserSettings.h"

#include <gtest/gtest.h>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "tests/standins/appserver/DemoDatabase.h"

namespace appserver {
namespace {

using testing::DemoDatabase;
using vcl::VarArrayOf;
using vcl::VarToStr;

// A std::string, so that it can be passed as a scope and also lengthened, as the refusal test
// does.
const std::string kStars(kAllPrograms);

class UserSettingsTest : public ::testing::Test {
 protected:
  // Keep this order: db is opened from demo, and both services hold on to the database behind db.
  DemoDatabase demo;
  std::unique_ptr<Database> db = demo.Open();
  HostServices admin{*db, {"admin", "01", "DEMO"}};
  HostServices wang{*db, {"wangxm", "01", "DEMO"}};

  // The login of the host and the user named in the request are separate arguments, so a test can
  // ask for the settings of somebody else.
  std::string Get(HostServices& host, const char* user, const char* program, const char* section) {
    return VarToStr(host.GetCounter("GetUserDefine", VarArrayOf({"01", user, program, section})));
  }
  // The path is "Section/Key" for a single value, or "." when the value is itself a whole section
  // in XML. The scope is a program or kStars.
  void Set(HostServices& host, const char* user, const std::string& scope, const char* path,
           const std::string& value) {
    host.GetCounter("SetUserDefine", VarArrayOf({"01", user, scope, path, value}));
  }
  // Sorted by the first three columns, so two dumps of the same rows give the same text and can be
  // compared directly.
  std::string Stored() {
    std::string out;
    for (const auto& r : db->Query("SELECT UD001, UD002, UD003, UD004 FROM ADMUD ORDER BY 1, 2, 3"))
      out += VarToStr(r[0]) + "|" + VarToStr(r[1]) + "|" + VarToStr(r[2]) + "|" + VarToStr(r[3]) + ";";
    return out;
  }
};

TEST_F(UserSettingsTest, DemoUserKeepsTwoInputSettingsOff) {
  EXPECT_EQ(Get(wang, "wangxm", "DIZO27", "InputSettings001"),
            "<InputSettings001><IsFocusPageOne>False</IsFocusPageOne></InputSettings001>");
  EXPECT_EQ(Get(wang, "wangxm", "DIZO27", "InputSettings002"),
            "<InputSettings002><IsKeepOnAdd>False</IsKeepOnAdd></InputSettings002>");
  // Nothing kept: a blank answer, so that the client takes its default.
  EXPECT_EQ(Get(admin, "admin", "DIZO27", "InputSettings001"), "");
  EXPECT_EQ(Get(wang, "wangxm", "DIZO27", "InputSettings003"), "");
}

TEST_F(UserSettingsTest, DemoUserWorksWithColourManagementInTheChangeOrderProgram) {
  HostServices li{*db, {"lixh", "01", "DEMO"}};
  EXPECT_EQ(Get(li, "lixh", "DIZO27", "InputSettings003"),
            "<InputSettings003><IsColorManage>True</IsColorManage></InputSettings003>");
  // The setting is kept for DIZO27 alone and not for all programs, so another program gets a blank
  // answer.
  EXPECT_EQ(Get(li, "lixh", "OTHER", "InputSettings003"), "");
  EXPECT_EQ(Get(admin, "admin", "DIZO27", "InputSettings003"), "");
}

TEST_F(UserSettingsTest, ProgramValuesWinOverThoseOfAllPrograms) {
  Set(admin, "admin", kStars, "InputSettings003/IsColorManage", "False");
  Set(admin, "admin", kStars, "InputSettings003/Other", "1");
  Set(admin, "admin", "DIZO27", "InputSettings003/IsColorManage", "True");
  // Repeats the write above with the same key and value; the count at the end shows that it
  // replaced the row and did not add one.
  Set(admin, "admin", "DIZO27", "InputSettings003/IsColorManage", "True");  // written again: one row
  // The two scopes are merged key by key: IsColorManage comes from the program, while Other, which
  // the program does not set, comes from the values for all programs.
  EXPECT_EQ(Get(admin, "admin", "DIZO27", "InputSettings003"),
            "<InputSettings003><IsColorManage>True</IsColorManage><Other>1</Other></InputSettings003>");
  EXPECT_EQ(Get(admin, "admin", "OTHER", "InputSettings003"),
            "<InputSettings003><IsColorManage>False</IsColorManage><Other>1</Other></InputSettings003>");
  // A section is matched whole, not by its beginning.
  EXPECT_EQ(Get(admin, "admin", "DIZO27", "InputSettings00"), "");
  // Four writes leave three rows: two keys for all programs and one for DIZO27. The count relies
  // on the demo data holding no settings for admin.
  EXPECT_EQ(db->Query("SELECT count(*) FROM ADMUD WHERE UD001='admin'")[0][0].AsInteger(), 3);
}

TEST_F(UserSettingsTest, AWholeSectionIsWrittenUnderTheDotPath) {
  const std::string numbers =
      "<NumberFieldsSetting Enabled=\"True\">  <QuantityFieldAutoZero>False</QuantityFieldAutoZero>  "
      "<QuantityFieldThousand>True</QuantityFieldThousand>  <MoneyFieldAutoZero>True</MoneyFieldAutoZero>  "
      "<MoneyFieldThousand>False</MoneyFieldThousand></NumberFieldsSetting>";
  Set(admin, "admin", kStars, ".", numbers);
  // Only keys and values survive the way through the table. The Enabled attribute and the spaces
  // between the elements are gone, and the keys come back sorted by name, Money before Quantity,
  // whatever order they were sent in.
  EXPECT_EQ(Get(admin, "admin", "DIZO27", "NumberFieldsSetting"),
            "<NumberFieldsSetting><MoneyFieldAutoZero>True</MoneyFieldAutoZero><MoneyFieldThousand>False"
            "</MoneyFieldThousand><QuantityFieldAutoZero>False</QuantityFieldAutoZero><QuantityFieldThousand>"
            "True</QuantityFieldThousand></NumberFieldsSetting>");
  // Texts are escaped both ways.
  Set(admin, "admin", "DIZO27", "Notes/Text", "a<b>&\"c\"");
  // Angle brackets and the ampersand come back escaped, while quotes stay as they are, which XML
  // allows in element text.
  EXPECT_EQ(Get(admin, "admin", "DIZO27", "Notes"), "<Notes><Text>a&lt;b&gt;&amp;\"c\"</Text></Notes>");
}

TEST_F(UserSettingsTest, RequestsForOthersAndBadNamesAreRefusedAndStoreNothing) {
  const std::string before = Stored();
  struct Case {
    const char *what, *company, *user, *path, *value;
  };
  // Each case departs from an acceptable request in one respect, and SCOPED_TRACE names it when
  // the expectation fails.
  const Case cases[] = {
      {"another user", "01", "wangxm", "S/K", "x"},
      {"another company", "02", "admin", "S/K", "x"},
      {"no user", "01", "", "S/K", "x"},
      {"no key", "01", "admin", "S", "x"},
      {"empty key", "01", "admin", "S/", "x"},
      {"bad section", "01", "admin", "1S/K", "x"},
      {"key with a slash", "01", "admin", "S/K/L", "x"},
      {"markup in a key", "01", "admin", "S/<K>", "x"},
      {"dot with text", "01", "admin", ".", "not xml"},
      {"dot with a doctype", "01", "admin", ".", "<!DOCTYPE S [<!ENTITY e \"x\">]><S><K>&e;</K></S>"},
      {"dot with a bad root", "01", "admin", ".", "<a:b><K>1</K></a:b>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(
        admin.GetCounter("SetUserDefine", VarArrayOf({c.company, c.user, "DIZO27", c.path, c.value})),
        vcl::EDatabaseError);
  }
  EXPECT_THROW(admin.GetCounter("SetUserDefine", VarArrayOf({"01", "admin", "", "S/K", "x"})),
               vcl::EDatabaseError);
  // One character more than the mark for all programs must not be taken for that mark.
  EXPECT_THROW(admin.GetCounter("SetUserDefine", VarArrayOf({"01", "admin", kStars + "*", "S/K", "x"})),
               vcl::EDatabaseError);
  // One comparison covers all the refused writes above, so a row stored by any of them shows up
  // here.
  EXPECT_EQ(Stored(), before);
  // Reading another user's or company's settings is refused too.
  EXPECT_THROW(Get(admin, "wangxm", "DIZO27", "InputSettings001"), vcl::EDatabaseError);
  EXPECT_THROW(admin.GetCounter("GetUserDefine", VarArrayOf({"02", "admin", "DIZO27", "S"})),
               vcl::EDatabaseError);
  // The old three-element shape names no company: refused, not misread.
  EXPECT_THROW(admin.GetCounter("GetUserDefine", VarArrayOf({"admin", "DIZO27", "S"})), vcl::EDatabaseError);
}

}  // namespace
}  // namespace appserver
