/*
 * Gives the queued change orders of the demo a sign-off history. SeedDemoWorkflow adds the people,
 * sets the company's service settings, then moves each order from 'S' to '1' and writes one XQSME
 * sheet and several XQAPPROVE records for it. The orders must already be there with TA011 'S'.
 */
#include "standins/appserver/DemoWorkflow.h"

#include <cstdio>
#include <string>

#include "platform/rtl/SysUtils.h"
#include "standins/appserver/DemoData.h"

namespace appserver {

namespace {

struct Person {
  const char *id, *name;
};

const Person kPeople[] = {{"zhangwm", "张伟明"},
                          {"chenjy", "陈静怡"},
                          {"liujg", "刘建国"},
                          {"zhaoyt", "赵雅婷"},
                          {"sunhy", "孙浩宇"}};
const char* kRoles[] = {"申请部门主管", "工程部经理", "品管部经理", "生产部经理", "厂长"};

std::string Stamp(int day, int hour) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "2024-02-%02d %02d:30:00", day, hour);
  return buf;
}

}  // namespace

void SeedDemoWorkflow(Database& db) {
  // The workflow's people can be chosen as recipients, like the users.
  for (const Person& p : kPeople)
    db.Exec(
        "INSERT INTO MZTMA (COMPANY, CREATOR, CREATE_DATE, FLAG, MA001, MA002) VALUES (?, 'admin', "
        "'20240102 09:00:00', 1, ?, ?)",
        {kDemoCompany, p.id, p.name});
  // An UPDATE adds no row, so the company's MZTMB row has to exist beforehand.
  db.Exec("UPDATE MZTMB SET MB008=?, MB009=?, MB011=? WHERE MB001=?",
          {"http://localhost/quenda/ApproveService", "QUENDA", "localhost", kDemoCompany});
  // The workflow has taken up every queued change order: its sign-off runs.
  auto docs = db.Query("SELECT TA001, TA002 FROM BOMTA WHERE TA011='S' AND COMPANY=? ORDER BY TA001, TA002",
                       {kDemoCompany});
  for (size_t i = 0; i < docs.size(); ++i) {
    const std::string type = vcl::VarToStr(docs[i][0]);
    const std::string no = vcl::VarToStr(docs[i][1]);
    db.Exec("UPDATE BOMTA SET TA011='1' WHERE TA001=? AND TA002=? AND COMPANY=?", {type, no, kDemoCompany});
    const std::string sheet = "QD-" + type + "-" + no;
    db.Exec(
        "INSERT INTO XQSME (COMPANY, CREATOR, USR_GROUP, CREATE_DATE, MODIFIER, MODI_DATE, FLAG, ME001, "
        "ME002, "
        "ME003, ME004, ME005, ME006, ME007) VALUES (?, 'admin', 'G01', '20240201 09:00:00', '', '', 1, ?, ?, "
        "?, "
        "'', '', '', ?)",
        {kDemoCompany, kProgramId, type, no,
         "<Response><ResponseContent><ContentText><Form><TargetFormID>" + std::string(kDemoSignOffForm) +
             "</TargetFormID><TargetSheetNo>" + sheet +
             "</TargetSheetNo></Form></ContentText></ResponseContent></Response>"});
    // Passes 1 .. n; the second pass of every other document has two
    // parallel branches; the last pass waits for its signer.
    const int passes = 2 + static_cast<int>(i % 3);
    // Starts at a different person for each order and moves on with every branch. Order 0 has two
    // passes: the first person signs pass 1, and the second and third both wait in pass 2.
    int person = static_cast<int>(i);
    for (int pass = 1; pass <= passes; ++pass) {
      const int branches = pass == 2 && i % 2 == 0 ? 2 : 1;
      for (int branch = 1; branch <= branches; ++branch, ++person) {
        const bool pending = pass == passes;
        const Person& who = kPeople[person % 5];
        // Each order starts three days after the previous one. Stamp does not check the day, and
        // February 2024 has room for nine orders: i = 8 with pass 4 gives day 29.
        const int day = 1 + static_cast<int>(i) * 3 + pass;
        db.Exec(
            "INSERT INTO XQAPPROVE (COMPANY, CREATOR, USR_GROUP, CREATE_DATE, MODIFIER, MODI_DATE, FLAG, "
            "XA001, "
            "XA002, XA003, XA004, XA005, XA006, XA007, XA008, XA009, XA010, XA011, XA012, XA013) VALUES (?, "
            "'admin', 'G01', '20240201 09:00:00', '', '', 1, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?)",
            {kDemoCompany, kDemoSignOffForm, type + "||" + no, pass, branch,
             kRoles[(pass - 1 + branch - 1) % 5], Stamp(day, 9), pending ? std::string() : Stamp(day, 15),
             pending ? "签核中" : "同意", who.id, who.name, pending ? "" : who.id, pending ? "" : who.name});
      }
    }
  }
}

}  // namespace appserver
