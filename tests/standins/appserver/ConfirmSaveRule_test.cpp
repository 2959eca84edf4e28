// The confirm stamps are not a save's: the rule's table of cases, and the
// document provider refusing such saves while invalidating and restoring
// stay saves.
#include <gtest/gtest.h>

#include "platform/db/ClientDataSet.h"
#include "platform/db/RemoteServer.h"
#include "standins/appserver/ConfirmSaveRule.h"
#include "standins/appserver/RemoteDataModule.h"
#include "tests/standins/appserver/DemoDatabase.h"

namespace appserver {
namespace {

using namespace vcl;

TEST(ConfirmSaveRule, TableOfWrites) {
  struct Case {
    const char* table;
    const char* state;
    const char* saved;
    std::vector<ConfirmColumnWrite> writes;
    bool refused;
  };
  const Case cases[] = {
      {"BOMTA", "N", "V", {{"TA007", "N", "V"}}, false},  // invalidating
      {"BOMTA", "V", "N", {{"TA007", "V", "N"}}, false},  // restoring
      {"BOMTA", "", "N", {{"TA007", "", "N"}}, false},    // a new document
      {"BOMTA", "N", "Y", {{"TA007", "N", "Y"}}, true},   // confirming by a save
      {"BOMTA", "N", "U", {{"TA007", "N", "U"}}, true},
      {"BOMTA", "U", "N", {{"TA007", "U", "N"}}, true},  // from "not approved"
      {"BOMTA", "U", "V", {{"TA007", "U", "V"}}, true},
      {"BOMTA", "", "Y", {{"TA007", "", "Y"}}, true},  // a new document saved confirmed
      {"BOMTA", "Y", "Y", {}, true},                   // any change of a confirmed document
      {"BOMTB", "Y", "Y", {}, true},
      {"BOMTL", "Y", "Y", {}, true},
      {"BOMTA", "Y", "N", {{"TA007", "Y", "N"}}, true},     // unconfirming by a save
      {"BOMTA", "N", "N", {{"TA010", "", "admin"}}, true},  // the confirmer
      {"BOMTA", "N", "N", {{"TA010", "admin", ""}}, true},
      {"BOMTA", "", "", {{"TA010", "", "admin"}}, true},
      {"BOMTA", "N", "N", {{"TA010", "admin", "admin"}}, false},
      {"BOMTB", "N", "N", {{"TB012", "N", "V"}}, false},
      {"BOMTB", "V", "N", {{"TB012", "V", "N"}}, false},
      {"BOMTB", "N", "N", {{"TB012", "N", "Y"}}, true},
      {"BOMTB", "N", "N", {{"TB012", "U", "N"}}, true},
      {"BOMTB", "", "", {{"TB012", "", "Y"}}, true},
      {"BOMTB", "N", "N", {{"TB012", "N", " N "}}, false},  // blanks do not count
      {"BOMTC", "N", "N", {}, false},
      {"BOMTA", "V", "V", {}, true},  // an invalid document that is not restored
      {"BOMTC", "V", "V", {}, true},
      {"BOMTC", "V", "N", {}, false},  // the lines of a document being restored
      {"BOMTA", "U", "U", {}, false},  // a document not approved may be edited
      // The sign-off state: the workflow's states are not a save's.
      {"BOMTA", "N", "N", {{"TA011", "0", "3"}}, true},  // approving by a save
      {"BOMTA", "N", "N", {{"TA011", "S", "1"}}, true},
      {"BOMTA", "N", "N", {{"TA011", "0", "2"}}, true},
      {"BOMTA", "", "N", {{"TA011", "", "6"}}, true},     // a new document saved signed off
      {"BOMTA", "N", "N", {{"TA011", "0", "S"}}, false},  // the window marks a queued job
      {"BOMTA", "N", "N", {{"TA011", "3", "0"}}, false},  // and starts a document over
      {"BOMTA", "", "N", {{"TA011", "", "N"}}, false},
      {"BOMTA", "N", "N", {{"TA011", "3", "3"}}, false},  // kept
  };
  for (const auto& c : cases) {
    const std::string why = ConfirmSaveRefusal(c.table, c.state, c.saved, c.writes);
    EXPECT_EQ(!why.empty(), c.refused)
        << c.table << " state '" << c.state << "' "
        << (c.writes.empty() ? ""
                             : c.writes[0].column + " " + c.writes[0].stored + " -> " + c.writes[0].saved);
  }
  EXPECT_EQ(ConfirmColumnsOf("bomta"), (std::vector<std::string>{"TA007", "TA010"}));
  EXPECT_EQ(ConfirmColumnsOf("BOMTB"), std::vector<std::string>{"TB012"});
  EXPECT_TRUE(ConfirmColumnsOf("BOMTC").empty());
  EXPECT_STREQ(SignOffStateColumn("bomta"), "TA011");
  EXPECT_EQ(SignOffStateColumn("BOMTB"), nullptr);
}

// A session of the document provider in process, with the head and body.
class ConfirmSaveTest : public ::testing::Test {
 protected:
  ConfirmSaveTest() {
    auto* conn = new TLocalConnection(&owner_);
    conn->SetServerObject(Variant(IDispatchPtr(std::make_shared<RemoteDataModule>(demo_.storage()))));
    EXPECT_EQ(OleObject(conn->AppServer())
                  .Invoke("Connect",
                          {VarArrayOf({"DIZO27", "admin", kDemoCompany, kDemoDatabase, "True", "False"})})
                  .AsInteger(),
              kConnectAccepted);
    head_->ProviderName = "pvdMain";
    head_->SetRemoteServer(conn);
  }
  void Open(const std::string& number) {
    head_->Close();
    head_->DataRequest(VarArrayOf({Variant("BOMTA.TA002='" + number + "'"), Variant("")}));
    head_->Open();
    body_->SetDataSetField(static_cast<TDataSetField*>(head_->FieldByName("qryBody")));
  }
  // Sets fields of the head (and of every body line), saves, answers the errors.
  int Save(std::vector<std::pair<const char*, const char*>> head, const char* bodyState = nullptr) {
    head_->Edit();
    for (auto& [f, v] : head) head_->FieldByName(f)->SetValue(v);
    head_->FieldByName("FLAG")->SetValue(head_->FieldByName("FLAG")->AsFloat() + 1);
    head_->Post();
    if (bodyState)
      for (body_->First(); !body_->Eof(); body_->Next()) {
        body_->Edit();
        body_->FieldByName("TB012")->SetValue(bodyState);
        body_->Post();
      }
    const int errors = head_->ApplyUpdates(0);
    if (errors) head_->CancelUpdates();
    return errors;
  }
  std::string Stored(const std::string& sql) {
    auto rows = demo_.Open()->Query(sql);
    std::string out;
    for (const auto& r : rows)
      for (const auto& v : r) out += VarToStr(v) + ";";
    return out;
  }

  testing::DemoDatabase demo_;
  TComponent owner_{nullptr};
  TClientDataSet* head_ = new TClientDataSet(&owner_);
  TClientDataSet* body_ = new TClientDataSet(&owner_);
};

TEST_F(ConfirmSaveTest, InvalidatingAndRestoringAreSavesConfirmingIsNot) {
  const std::string open = "20240105001";
  const std::string before = Stored("SELECT TA007, TA010 FROM BOMTA WHERE TA002 = '" + open + "'");
  Open(open);
  EXPECT_EQ(Save({{"TA007", "Y"}}), 1);
  EXPECT_EQ(Save({{"TA007", "U"}}), 1);
  EXPECT_EQ(Save({{"TA010", "admin"}}), 1);
  EXPECT_EQ(Save({}, "Y"), 1);
  EXPECT_EQ(Stored("SELECT TA007, TA010 FROM BOMTA WHERE TA002 = '" + open + "'"), before);

  EXPECT_EQ(Save({{"TA007", "V"}}, "V"), 0);
  EXPECT_EQ(Stored("SELECT TA007 FROM BOMTA WHERE TA002 = '" + open +
                   "' UNION ALL SELECT DISTINCT TB012 FROM "
                   "BOMTB WHERE TB002 = '" +
                   open + "'"),
            "V;V;");
  Open(open);
  EXPECT_EQ(Save({{"TA005", "作废后修改"}}), 1) << "an invalid document is changed only by restoring it";
  EXPECT_EQ(Save({{"TA007", "N"}}, "N"), 0);
  EXPECT_EQ(Stored("SELECT TA007 FROM BOMTA WHERE TA002 = '" + open + "'"), "N;");
}

TEST_F(ConfirmSaveTest, ASaveMarksASignOffButNeverSignsOff) {
  const std::string open = "20240105001";
  const std::string signOff = "SELECT TA011 FROM BOMTA WHERE TA002 = '" + open + "'";
  const std::string before = Stored(signOff);
  Open(open);
  for (const char* state : {"1", "3", "6"}) EXPECT_EQ(Save({{"TA011", state}}), 1) << state;
  EXPECT_EQ(Stored(signOff), before);
  EXPECT_EQ(Save({{"TA011", "S"}}), 0);
  EXPECT_EQ(Stored(signOff), "S;");
  EXPECT_EQ(Save({{"TA011", "0"}}), 0);
  EXPECT_EQ(Stored(signOff), "0;");
}

TEST_F(ConfirmSaveTest, AConfirmedDocumentIsNotChangedByASave) {
  const std::string confirmed = "20240106001";
  const std::string before = Stored("SELECT TA005, TA007, FLAG FROM BOMTA WHERE TA002 = '" + confirmed + "'");
  Open(confirmed);
  EXPECT_EQ(Save({{"TA005", "改了"}}), 1);
  EXPECT_EQ(Save({{"TA007", "N"}}, "N"), 1);
  EXPECT_EQ(Save({{"TA007", "V"}}), 1);
  head_->Delete();
  EXPECT_EQ(head_->ApplyUpdates(0), 1);
  EXPECT_EQ(Stored("SELECT TA005, TA007, FLAG FROM BOMTA WHERE TA002 = '" + confirmed + "'"), before);
}

}  // namespace
}  // namespace appserver
