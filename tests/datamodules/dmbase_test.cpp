// The head data module: packets of MAX_RECORD head records with the next
// packet fetched at the end, number formats and numeric entry, the
// base-data limits the server answers, sorting, and the select texts.
#include "kernel/knlDataSets.h"
#include "tests/datamodules/AppServerFixture.h"

namespace dizo::test {
namespace {

using namespace vcl;

class DmBaseTest : public DocModuleTest {
 protected:
  // The base-data limit of the demo's administrator: the items a user may see.
  void LimitItems(const std::string& condition) {
    env.db->Exec("INSERT INTO ADMMG (COMPANY, MG001, MG002, MG003) VALUES ('01', 'admin', 'BASELIMIT', ?)",
                 {Variant(AnsiString(condition))});
  }
  void GoToHead(const char* type, const char* number) {
    ASSERT_TRUE(dm->cdsMain->Locate("TA001;TA002", VarArrayOf({type, number}), {}));
  }
  AnsiString LastMessage() {
    return env.driver.Records.empty() ? AnsiString() : env.driver.Records.back().Text;
  }
};

TEST_F(DmBaseTest, HeadArrivesInPacketsAndTheNextPacketIsFetchedAtTheEnd) {
  AddHeads(37);
  Connect();
  auto* head = dm->cdsMain;
  EXPECT_EQ(head->PacketRecords, 40);
  EXPECT_EQ(head->RecordCount(), 40);
  EXPECT_EQ(dm->ServerRecCount, 57);
  EXPECT_TRUE(dm->cdsMainColor->Active());
  EXPECT_EQ(dm->cdsMainColor->RecordCount(), 40);

  // While a sort or search runs the end of the packet is the end.
  dm->FetchFlag = false;
  head->MoveBy(39);
  head->Next();
  EXPECT_EQ(head->RecNo(), 40);
  EXPECT_EQ(head->RecordCount(), 40);
  head->First();
  head->MoveBy(38);
  dm->FetchFlag = true;
  head->Next();  // onto the last fetched record: nothing fetched yet
  EXPECT_EQ(head->RecordCount(), 40);
  head->Next();
  EXPECT_EQ(head->RecNo(), 41);
  EXPECT_EQ(head->RecordCount(), 57);
  EXPECT_EQ(F(head, "TA001"), "EC09");
  head->Last();
  head->Next();  // nothing more to fetch
  EXPECT_EQ(head->RecordCount(), 57);
  EXPECT_EQ(env.proxy.Count("GetRecCount"), 1);

  // A query that matches nothing counts nothing.
  ReopenWithParams(head, "TA001 = 'NONE'", Variant());
  EXPECT_EQ(head->RecordCount(), 0);
  EXPECT_EQ(dm->ServerRecCount, 0);
}

TEST_F(DmBaseTest, QuantityAndGroupFormatsFollowTheSettings) {
  Connect();
  broker->SetSysValue("sys068", "2");
  dm->SetQuantityFields("cdsMain:TA008");
  dm->SetDecimalGroup(3, "cdsMain:TA012");
  auto* head = dm->cdsMain;
  head->Edit();
  head->FieldByName("TA008")->SetAsFloat(1234.5);
  head->FieldByName("TA012")->SetAsFloat(9876543.21);
  struct Case {
    bool zero, thousands;
    const char *quantity, *group;
  };
  for (const Case& c :
       {Case{true, true, "1,234.50", "9,876,543.210"}, Case{false, true, "1,234.5", "9,876,543.21"},
        Case{true, false, "1234.50", "9876543.210"}}) {
    dm->QuantityZeroPadding = c.zero;
    dm->QuantityThousands = c.thousands;
    EXPECT_EQ(head->FieldByName("TA008")->DisplayText(), c.quantity);
    EXPECT_EQ(head->FieldByName("TA008")->Text(), c.quantity);  // edited in its display form
    EXPECT_EQ(head->FieldByName("TA012")->DisplayText(), c.group);
  }
  auto* quantity = static_cast<TNumericField*>(head->FieldByName("TA008"));
  EXPECT_EQ(quantity->EditFormat, "##0.");
  EXPECT_EQ(static_cast<TNumericField*>(head->FieldByName("TA012"))->EditFormat, "##0.###");
  EXPECT_EQ(dm->GetFieldDecimals("TA008"), 2);
  EXPECT_EQ(dm->GetFieldDecimals("TA012"), 3);
  EXPECT_EQ(dm->GetFieldDecimals("TA01"), -1);  // whole names only
  EXPECT_EQ(dm->GetFieldDecimals(""), -1);
  EXPECT_EQ(dm->GetDecimalGroup(3), "cdsMain:TA012");
  head->Cancel();
}

TEST_F(DmBaseTest, TheUsersNumberSettingsComeFromTheServerDocument) {
  env.counter["GetUserDefine"] = [](const Variant& params) {
    EXPECT_EQ(VarToStr(params.GetElement({3})), "NumberFieldsSetting");
    return Variant(
        "<NumberFieldsSetting><QuantityFieldAutoZero>False</QuantityFieldAutoZero>"
        "<QuantityFieldThousand>true</QuantityFieldThousand><MoneyFieldThousand>no</MoneyFieldThousand>"
        "</NumberFieldsSetting>");
  };
  dm->LoadNumberFieldsSetting();
  EXPECT_FALSE(dm->QuantityZeroPadding);
  EXPECT_TRUE(dm->QuantityThousands);
  EXPECT_TRUE(dm->MoneyZeroPadding);  // missing element
  EXPECT_FALSE(dm->MoneyThousands);
  // A broken document leaves them as they are.
  env.counter["GetUserDefine"] = [](const Variant&) { return Variant("<NumberFieldsSetting>"); };
  dm->LoadNumberFieldsSetting();
  EXPECT_FALSE(dm->QuantityZeroPadding);
  EXPECT_FALSE(dm->MoneyThousands);
}

TEST_F(DmBaseTest, NumericEntryIsRoundedAndRangeCheckedAndABadEntryKeepsTheOldValue) {
  Connect();
  // The column definitions come from the server's numeric table, the first line winning.
  dm->LoadNumericFieldDefs("BOMTB");
  dm->LoadNumericFieldDefs("BOMTC");
  dm->LoadNumericFieldDefs("");
  EXPECT_EQ(dm->NumericDefs.Values("TB008"), "16.2");
  EXPECT_EQ(dm->NumericDefs.Values("TC008"), "16.4");
  dm->NumericDefs.Add("TA012=16.6");
  dm->NumericDefs.Add("TB008=9.9");
  EXPECT_EQ(dm->NumericDefs.Values("TB008"), "16.2");
  dm->SetDecimalGroup(3, "cdsMain:TA012");
  env.host->Messages["E100280"] = "%s at most %s";
  env.host->Messages["E100288"] = "%s at least %s";
  auto* head = dm->cdsMain;
  TField* field = head->FieldByName("TA012");
  field->SetDisplayLabel("Amount");
  head->Edit();
  field->SetAsFloat(7);
  struct Case {
    const char* text;
    double stored;
    const char* message;  // the message shown, or none
  };
  const Case cases[] = {
      {"1,234.5", 1234.5, nullptr},
      {" 1.23456 ", 1.235, nullptr},
      {"", 0, nullptr},
      {"9999999999.999", 9999999999.999, nullptr},
      {"12345678901", 9999999999.999, "Amount at most 9999999999.999"},
      {"-12345678901", 9999999999.999, "Amount at least -9999999999.999"},
  };
  for (const Case& c : cases) {
    const size_t shown = env.driver.Records.size();
    if (c.message != nullptr) {
      EXPECT_THROW(field->SetText(c.text), EAbort) << c.text;
      ASSERT_EQ(env.driver.Records.size(), shown + 1) << c.text;
      EXPECT_NE(LastMessage().find(c.message), std::string::npos) << LastMessage();
    } else {
      field->SetText(c.text);
      EXPECT_EQ(env.driver.Records.size(), shown) << c.text;
    }
    EXPECT_DOUBLE_EQ(field->AsFloat(), c.stored) << c.text;
  }
  // Text that is no number names the field and changes nothing.
  try {
    field->SetText("12a");
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_NE(e.Message.find("Amount"), std::string::npos) << e.Message;
  }
  EXPECT_DOUBLE_EQ(field->AsFloat(), 9999999999.999);
  head->Cancel();
  EXPECT_EQ(NumericLimitText(16, 6, 3), "9999999999.999");
  EXPECT_EQ(NumericLimitText(5, 2, 0), "999");
  EXPECT_EQ(NumericLimitText(5, 2, -1), "999.99");
  EXPECT_EQ(NumericLimitText(4, 4, 2), "");
}

TEST_F(DmBaseTest, WithoutALimitEveryRecordIsPermitted) {
  Connect();
  GoToHead("EC01", "20240107001");
  AnsiString list = "old";
  EXPECT_TRUE(dm->CheckBaseLimited(dm->cdsBody1, "D11", list));
  EXPECT_EQ(list, "");
  EXPECT_TRUE(dm->CheckAllBaseLimited());
  // This call, then the loss lines, the body and each of the three lines' components.
  EXPECT_EQ(env.proxy.Count("GetBaseLimitedRecs"), 6);
}

}  // namespace
}  // namespace dizo::test
