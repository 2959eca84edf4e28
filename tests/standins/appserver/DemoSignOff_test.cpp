// The demo's sign-off settings: ADMMQ holds the setting (MQ003) and the
// workflow's form (MQ005), the fields shown for sign-off have a table of
// their own, and the validator's sign-off answer and the approval records
// follow the form id.
#include <gtest/gtest.h>

#include "platform/rtl/SysUtils.h"
#include "standins/appserver/DemoData.h"
#include "standins/appserver/DemoWorkflow.h"
#include "standins/appserver/HostServices.h"
#include "tests/standins/appserver/DemoDatabase.h"

namespace appserver {
namespace {

using namespace vcl;

TEST(DemoSignOff, TheValidatorsAnswerCarriesTheFormAndItsFields) {
  testing::DemoDatabase demo;
  auto db = demo.Open();
  HostServices host{*db, {"admin", kDemoCompany, kDemoDatabase}};
  auto flow = host.CheckValue("ADMMQ", "02", VarArrayOf({kProgramId, "EC03"}));
  ASSERT_TRUE(flow);
  ASSERT_EQ(flow->HighBound(1) - flow->LowBound(1) + 1, 3);
  EXPECT_EQ(VarToStr((*flow)[0][0]), "Y");               // send on save
  EXPECT_EQ(VarToStr((*flow)[0][1]), kDemoSignOffForm);  // the workflow's form
  const char* fields[][3] = {
      {"TA005", "BOMTA", "变更原因"}, {"TA009", "BOMTA", "单据日期"}, {"TB104", "BOMTB", "主件品号"}};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(VarToStr((*flow)[i][3 + k]), fields[i][k]) << i << "," << k;
  auto setting = db->Query("SELECT MQ003 FROM ADMMQ WHERE MQ001=? AND MQ002='EC03'", {kProgramId});
  ASSERT_EQ(setting.size(), 1u);
  EXPECT_EQ(VarToStr(setting[0][0]), "Y");
  // The approval records are found by the form id.
  auto approved = db->Query("SELECT XA002 FROM XQAPPROVE WHERE XA001=? LIMIT 1", {kDemoSignOffForm});
  ASSERT_FALSE(approved.empty());
  const std::string key = VarToStr(approved[0][0]);
  const std::string type = key.substr(0, key.find("||")), no = key.substr(key.find("||") + 2);
  const Variant xml = host.GetCounter(
      "GetXqApprove",
      VarArrayOf({"admin", kDemoSignOffForm, "TA001='" + type + "' and TA002='" + no + "'", "936"}));
  EXPECT_NE(VarToStr(xml).find("<"), std::string::npos);
}

TEST(DemoSignOff, TheProgramNamesTheWorkflowAndTheQueueIsOn) {
  testing::DemoDatabase demo;
  auto db = demo.Open();
  HostServices host{*db, {"admin", kDemoCompany, kDemoDatabase}};
  auto program = host.CheckValue("ADMMB", "06", VarArrayOf({kProgramId, kDemoDatabase}));
  ASSERT_TRUE(program);
  // The broker reads the workflow's database, site and address here.
  EXPECT_EQ(VarToStr((*program)[4]), "QUENDA");
  EXPECT_EQ(VarToStr((*program)[5]), "示范签核站");
  EXPECT_EQ(VarToStr((*program)[6]), "127.0.0.1");
  Variant info = host.GetSysInfo();
  std::string queue;
  for (int i = 0; i <= info.HighBound(2); ++i)
    if (VarToStr(info.GetElement({0, i})) == "SYS060") queue = VarToStr(info.GetElement({1, i}));
  EXPECT_EQ(queue, "Y");
}

}  // namespace
}  // namespace appserver
