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

// The decimals of a field as the lists give them, found afresh at every
// call: the quantity list, then the first decimal group naming the field,
// then the first currency list naming it.
int DecimalsAfresh(TdmDoc* dm, TBrokers* broker, const AnsiString& name) {
  if (Trim(name).empty()) return -1;
  if (FindWord(name, dm->QuantityFields) > 0) return dm->QuantityDecimals();
  for (int i = 0; i < dm->DecimalGroups.Count(); ++i)
    if (FindWord(name, dm->DecimalGroups.ValueFromIndex(i)) > 0) {
      const int group = StrToIntDef(dm->DecimalGroups.Names(i), -1);
      if (group >= 0) return group;
      break;
    }
  static const char* const kinds[] = {"cdtPrice", "cdtMoney", "cdtUnitCost", "cdtCostsAmount"};
  for (int i = 0; i < dm->CurrencyFieldLists.Count(); ++i) {
    if (FindWord(name, dm->CurrencyFieldLists.ValueFromIndex(i)) == 0) continue;
    const AnsiString list = dm->CurrencyFieldLists.Names(i);
    const auto bar = list.find("||");
    const AnsiString kind = bar == AnsiString::npos ? AnsiString() : list.substr(bar + 2);
    int k = 1;
    for (int j = 0; j < 4; ++j)
      if (SameText(kind, kinds[j])) k = j;
    const AnsiString field = list.substr(0, bar);
    const AnsiString code = SameText(field, "SYS003") ? broker->GetSysValue("SYS003")
                                                      : dm->cdsMain->FieldByName(field)->AsString();
    return dm->GetCurrencyDecimals(code, TCurrencyDigitType(k));
  }
  return -1;
}

// What the lists say of a name is kept: every kind of change of a list,
// and a currency that changes under a kept answer, reads as it reads afresh.
TEST_F(DmBaseTest, FieldDecimalsFollowEveryChangeOfTheLists) {
  Connect();
  broker->SetSysValue("sys068", "2");
  broker->SetSysValue("SYS003", "RMB");
  const char* const names[] = {"TA008", "TA012", "TA099", "TA098", "TA01", "", " ", "ta008"};
  auto check = [&](const char* step) {
    for (int pass = 0; pass < 2; ++pass)
      for (const char* name : names)
        EXPECT_EQ(dm->GetFieldDecimals(name), DecimalsAfresh(dm, broker, name)) << step << ": " << name;
  };
  check("no lists");
  dm->SetQuantityFields("cdsMain:TA008");
  check("quantity list");
  dm->SetDecimalGroup(3, "cdsMain:TA012,TA008");
  check("a group");
  dm->QuantityFields = "cdsMain:TA012";  // written directly
  check("quantity list written");
  dm->SetDecimalGroup(3, "");
  dm->SetDecimalGroup(1, "cdsMain:TA012,TA098");
  check("another group");
  dm->DecimalGroups.Add("x=cdsMain:TA099");  // a group of no number
  dm->DecimalGroups.Add("4=cdsMain:TA099");
  check("groups added directly");
  dm->CurrencyFieldLists.Add("SYS003||cdtMoney=cdsMain:TA099,TA098");
  dm->CurrencyFieldLists.Add("SYS003||cdtPrice=cdsMain:TA01");
  check("currency lists");
  EXPECT_EQ(dm->GetFieldDecimals("TA01"), 2);
  broker->SetSysValue("SYS003", "");
  check("no currency");
  EXPECT_EQ(dm->GetFieldDecimals("TA01"), -1);
  dm->DecimalGroups.BeginUpdate();
  dm->DecimalGroups.Clear();
  check("groups being updated");
  dm->DecimalGroups.Add("2=cdsMain:TA099");
  check("groups being updated");
  dm->DecimalGroups.EndUpdate();
  check("groups updated");
  dm->CurrencyFieldLists.Clear();
  dm->DecimalGroups.NameValueSeparator = ':';
  check("another separator");
  dm->DecimalGroups.NameValueSeparator = '=';
  // The display of a quantity or group field follows the lists too.
  dm->QuantityFields = "";
  dm->SetDecimalGroup(3, "cdsMain:TA012");
  auto* head = dm->cdsMain;
  head->Edit();
  head->FieldByName("TA012")->SetAsFloat(1.5);
  dm->QuantityZeroPadding = true;
  dm->QuantityThousands = false;
  EXPECT_EQ(head->FieldByName("TA012")->DisplayText(), "1.500");
  dm->DecimalGroups.Clear();
  dm->SetDecimalGroup(1, "cdsMain:TA012");
  EXPECT_EQ(head->FieldByName("TA012")->DisplayText(), "1.5");
  dm->QuantityFields = "cdsMain:TA012";
  EXPECT_EQ(head->FieldByName("TA012")->DisplayText(), "1.50");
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
  // A table without definitions: the host answers false and nothing is added.
  const int count = dm->NumericDefs.Count();
  Variant rows;
  EXPECT_FALSE(broker->QueryData("NUMFD", "01", VarArrayOf({"NOSUCHTABLE"}), rows));
  EXPECT_TRUE(broker->QueryData("NUMFD", "01", VarArrayOf({"BOMTB"}), rows));
  dm->LoadNumericFieldDefs("NOSUCHTABLE");
  EXPECT_EQ(dm->NumericDefs.Count(), count);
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
      {"12,345,678.25", 12345678.25, nullptr},
      {",5", 5, nullptr},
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
  // Definitions changed after entries: the entry follows them.
  dm->NumericDefs.Clear();
  const size_t shown = env.driver.Records.size();
  field->SetText("12345678901");
  EXPECT_EQ(env.driver.Records.size(), shown) << "no definition, no range";
  EXPECT_DOUBLE_EQ(field->AsFloat(), 12345678901);
  dm->NumericDefs.Add("TA012=16.6");
  EXPECT_THROW(field->SetText("12345678901"), EAbort);
  field->SetText("9999999999.999");
  // A definition changed in place: the next entry follows it.
  dm->NumericDefs.SetValues("TA012", "12.2");
  EXPECT_THROW(field->SetText("9999999999.999"), EAbort);
  EXPECT_NE(LastMessage().find("Amount at most 9999999999.99"), std::string::npos) << LastMessage();
  field->SetText("9999999999.99");
  EXPECT_DOUBLE_EQ(field->AsFloat(), 9999999999.99);
  // The same definition at other decimals: its limit has those decimals.
  dm->NumericDefs.SetValues("TA012", "16.6");
  dm->SetDecimalGroup(3, "");
  dm->SetDecimalGroup(1, "cdsMain:TA012");
  EXPECT_THROW(field->SetText("9999999999.95"), EAbort);
  EXPECT_NE(LastMessage().find("Amount at most 9999999999.9"), std::string::npos) << LastMessage();
  field->SetText("9999999999.94");
  EXPECT_DOUBLE_EQ(field->AsFloat(), 9999999999.9);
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

TEST_F(DmBaseTest, ALimitThatRefusesEveryLineAnswersAll) {
  LimitItems("1 = 0");
  env.host->Messages["E200572"] = "no line permitted%s";
  Connect();
  GoToHead("EC01", "20240105001");
  AnsiString list;
  EXPECT_FALSE(dm->CheckBaseLimited(dm->cdsBody1, "D11_", list));
  EXPECT_EQ(list, "ALL");
  // The head's loss lines are asked first.
  env.host->Messages["E200570"] = "no loss line permitted%s";
  EXPECT_FALSE(dm->CheckAllBaseLimited());
  EXPECT_NE(LastMessage().find("no loss line permitted"), std::string::npos) << LastMessage();
  broker->SetServerValue("H11_KEY", "");
  EXPECT_FALSE(dm->CheckAllBaseLimited());
  EXPECT_NE(LastMessage().find("no line permitted"), std::string::npos) << LastMessage();
}

TEST_F(DmBaseTest, RefusedLinesAreListedUpToFourAndTheBodyStopsOnTheFirst) {
  LimitItems("INVMB.MB001 <> 'FG-1005'");
  env.host->Messages["E200573"] = "refused:%s";
  Connect();
  GoToHead("EC01", "20240107001");
  auto* body = dm->cdsBody1;
  body->Last();
  AnsiString list;
  EXPECT_FALSE(dm->CheckBaseLimited(body, "D11", list));
  EXPECT_EQ(list, "EC01-20240107001-0002");
  EXPECT_EQ(body->RecNo(), 2);
  EXPECT_FALSE(dm->CheckAllBaseLimited());
  EXPECT_NE(LastMessage().find("refused:\r\n\r\nEC01-20240107001-0002"), std::string::npos) << LastMessage();

  // Five more lines of items the user may not see: four are named, then "...".
  for (int line = 4; line <= 8; ++line)
    env.db->Exec(
        "INSERT INTO BOMTB (COMPANY, CREATOR, USR_GROUP, CREATE_DATE, FLAG, TB001, TB002, TB003, TB004) "
        "VALUES ('01', 'admin', 'G01', '20240301', 1, 'EC01', '20240107001', ?, 'ZZ-9')",
        {Variant(AnsiString(ZeroPad(4, line)))});
  ReopenWithParams(dm->cdsMain, "TA001 = 'EC01' AND TA002 = '20240107001'", Variant());
  ASSERT_EQ(body->RecordCount(), 8);
  EXPECT_FALSE(dm->CheckBaseLimited(body, "D11", list));
  EXPECT_EQ(list,
            "EC01-20240107001-0002;EC01-20240107001-0004;EC01-20240107001-0005;EC01-20240107001-0006;...");
  // Every line permitted: the record count matches.
  body->First();
  EXPECT_EQ(body->RecNo(), 1);
}

TEST_F(DmBaseTest, AServerCountOtherThanTheRecordCountRefusesEvenWithNoKeyRefused) {
  LimitItems("1 = 1");  // a limit that permits every item: the server lists every key
  Connect();
  GoToHead("EC01", "20240107001");
  auto* body = dm->cdsBody1;
  ASSERT_EQ(body->RecordCount(), 3);
  // The server permits every line but counts one less than the dataset holds.
  env.proxy.Altered["GetBaseLimitedRecs"] = [](const Variant& real) {
    Variant answer = real;
    const int low = answer.LowBound(1);
    answer.PutElement({low}, Variant(2));
    return answer;
  };
  AnsiString list = "old";
  EXPECT_FALSE(dm->CheckBaseLimited(body, "D11", list));
  EXPECT_EQ(list, "");
  env.proxy.Altered.clear();
  EXPECT_TRUE(dm->CheckBaseLimited(body, "D11", list));
}

TEST_F(DmBaseTest, APermissionCheckThatCannotAskTheServerRefusesAndIsLogged) {
  Connect();
  GoToHead("EC01", "20240107001");
  env.proxy.Failing.insert("GetBaseLimitedRecs");
  AnsiString list;
  EXPECT_FALSE(dm->CheckBaseLimited(dm->cdsBody1, "D11", list));
  EXPECT_EQ(list, "ALL");
  const std::string log = env.Log("DIZO27");
  EXPECT_NE(log.find(BaseLimitedAskPrefix), std::string::npos) << log;
  EXPECT_NE(log.find("staged failure"), std::string::npos) << log;
  EXPECT_FALSE(dm->CheckAllBaseLimited());
  // An empty dataset is not asked about.
  ReopenWithParams(dm->cdsMain, "TA001 = 'NONE'", Variant());
  const int asked = env.proxy.Count("GetBaseLimitedRecs");
  EXPECT_TRUE(dm->CheckBaseLimited(dm->cdsBody1, "D11", list));
  EXPECT_EQ(env.proxy.Count("GetBaseLimitedRecs"), asked);
}

TEST_F(DmBaseTest, SortingByAColumnTurnsAscendingDescendingAscending) {
  Connect();
  auto* head = dm->cdsMain;
  dm->SortByField(head, "TA002", nullptr);
  EXPECT_EQ(head->IndexFieldNames(), "TA002");
  EXPECT_TRUE(dm->IsIndexAscending(head));
  EXPECT_EQ(dm->GetIndexField(head), head->FieldByName("TA002"));
  head->First();
  EXPECT_EQ(F(head, "TA002"), "20240100005");
  dm->SortByField(head, "TA002", nullptr);
  EXPECT_EQ(head->IndexName(), "IndexTA002");
  EXPECT_EQ(head->IndexFieldNames(), "");
  EXPECT_FALSE(dm->IsIndexAscending(head));
  EXPECT_EQ(dm->GetIndexField(head), head->FieldByName("TA002"));
  head->First();
  EXPECT_EQ(F(head, "TA002"), "M0019");
  dm->SortByField(head, "TA002", nullptr);
  EXPECT_EQ(head->IndexFieldNames(), "TA002");
  EXPECT_EQ(head->IndexName(), "");
  // Columns that cannot order a dataset change nothing.
  for (const char* name : {"qryBody", MultiSelectFieldName, "NOSUCH"}) {
    dm->SortByField(head, name, nullptr);
    EXPECT_EQ(head->IndexFieldNames(), "TA002") << name;
  }
  head->SetIndexFieldNames("TA001;TA002");
  EXPECT_EQ(dm->GetIndexField(head), nullptr);
  // The first field of a longer order turns it descending.
  dm->SortByField(head, "TA001", nullptr);
  EXPECT_EQ(head->IndexName(), "IndexTA001");
  EXPECT_FALSE(dm->IsIndexAscending(head));
  head->SetIndexFieldNames("");
  EXPECT_FALSE(dm->IsIndexAscending(head));
}

TEST(DmBaseTexts, SelectTextsForTheQueryDialog) {
  EXPECT_EQ(
      MainSelectColumns("select BOMTA.TA001, BOMTA.TA002 as No, CMSMQ.MQ002 AS TA001C from BOMTA where 1=1"),
      "BOMTA.TA002 NO, CMSMQ.MQ002 TA001C");
  AnsiString columns, join;
  DetailSelectParts(
      "select B.TB001, (select max(X) from T) as M, B.TB004 from BOMTB B left join INVMB I on I.MB001 = "
      "B.TB004 "
      "where B.TB001 = 'A'",
      columns, join);
  EXPECT_EQ(columns, "(SELECT MAX(X) FROM T) M, B.TB004");
  EXPECT_EQ(join, " left join INVMB I on I.MB001 = B.TB004 ");
  DetailSelectParts("SELECT A, B FROM T INNER JOIN U ON U.X = T.X", columns, join);
  EXPECT_EQ(columns, "B");
  EXPECT_EQ(join, " INNER JOIN U ON U.X = T.X");
  DetailSelectParts("SELECT A, B FROM T WHERE A = 1", columns, join);
  EXPECT_EQ(join, "");
}

TEST(DmBaseTexts, WholeWordsOfFieldLists) {
  struct Case {
    const char *word, *text;
    int position;
  };
  const Case cases[] = {{"TB008", "cdsBody1:TB008,TB009", 10},
                        {"TB00", "cdsBody1:TB008,TB009", 0},
                        {"TB009", "cdsBody1:TB0090;x:TB009", 19},
                        {"TB009", "TB009", 1},
                        {"A", "B\r\nA", 4},
                        {"", "A", 0}};
  for (const Case& c : cases) EXPECT_EQ(FindWord(c.word, c.text), c.position) << c.word << " in " << c.text;
}

}  // namespace
}  // namespace dizo::test
