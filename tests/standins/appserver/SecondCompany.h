// Test helper: a second company "02" in the demo database, with a user of
// its own ("chenq" / "5678"), a document, settings, schemes, rights, an
// attachment and a workflow service, every text of it marked "MARK02", and
// a setting and a scheme of another company-01 user marked "MARKWX". An
// answer to a company-01 session that holds either marker leaks.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "standins/appserver/PasswordHash.h"
#include "standins/appserver/Schema.h"
#include "standins/appserver/Storage.h"

namespace appserver::testing {

inline constexpr const char* kSecondCompany = "02";
inline constexpr const char* kSecondUser = "chenq";
inline constexpr const char* kSecondPassword = "5678";
// The number of company 02's own document; company 01 has none of it.
inline constexpr const char* kSecondNumber = "20249999001";

inline void InsertRow(Database& db, const std::string& table,
                      const std::vector<std::pair<std::string, Variant>>& values) {
  std::string names, marks;
  std::vector<Variant> args;
  for (const auto& [n, v] : values) {
    names += (names.empty() ? "" : ", ") + n;
    marks += marks.empty() ? "?" : ", ?";
    args.push_back(v);
  }
  db.Exec("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")", args);
}

inline void SeedSecondCompany(Database& db) {
  Transaction tx(db);
  const Variant c02 = AnsiString(kSecondCompany);
  InsertRow(db, "MZTMB",
            {{"COMPANY", c02},
             {"MB001", c02},
             {"MB002", "MARK02 company"},
             {"MB003", "DEMO"},
             {"MB008", "http://127.0.0.1:9/MARK02-workflow"},
             {"MB009", "MARK02-token"}});
  InsertRow(db, "ADMMA",
            {{"COMPANY", c02},
             {"MA001", kSecondUser},
             {"MA002", "MARK02"},
             {"MA003", "G21"},
             {"MA004", AnsiString(HashPassword(kSecondPassword, HashStrength::Minimal))},
             {"MA005", "Y"}});
  InsertRow(db, "ADMMU", {{"COMPANY", c02}, {"MU001", kSecondUser}, {"MU002", c02}});
  InsertRow(db, "ADMMG",
            {{"COMPANY", c02},
             {"MG001", kSecondUser},
             {"MG002", "DIZO27"},
             {"MG003", "X,Y,N,YYYYYYYYYYYY,MARK02"},
             {"MG004", "MARK02"}});
  // An item under a number company 01 uses too.
  InsertRow(db, "INVMB", {{"COMPANY", c02}, {"MB001", "FG-1001"}, {"MB002", "MARK02"}, {"MB003", "MARK02"}});
  InsertRow(db, "BOMMD", {{"COMPANY", c02}, {"MD001", "FG-1001"}, {"MD002", "0010"}, {"MD003", "FG-1001"}});
  InsertRow(db, "CMSMQ", {{"COMPANY", c02}, {"MQ001", "EC01"}, {"MQ002", "MARK02"}, {"MQ003", "41"}});
  // A document under company 01's number and one of its own.
  for (const char* number : {"20240105001", kSecondNumber}) {
    InsertRow(db, "BOMTA",
              {{"COMPANY", c02},
               {"CREATOR", kSecondUser},
               {"FLAG", 1.0},
               {"TA001", "EC01"},
               {"TA002", number},
               {"TA005", "MARK02 head"},
               {"TA007", "N"}});
    InsertRow(db, "BOMTB",
              {{"COMPANY", c02},
               {"FLAG", 1.0},
               {"TB001", "EC01"},
               {"TB002", number},
               {"TB003", "0001"},
               {"TB004", "FG-1001"},
               {"TB010", "MARK02 body"}});
  }
  // One attachment per company (the demo's own make way), of the program
  // whose documents carry them.
  db.Exec("DELETE FROM ATTACH");
  InsertRow(db, "ATTACH",
            {{"COMPANY", c02},
             {"Parent", "DIZO27"},
             {"CompanyID", c02},
             {"KeyValues", "EC01-20240105001"},
             {"FileName", "MARK02-file.pdf"}});
  InsertRow(db, "ATTACH",
            {{"COMPANY", "01"},
             {"Parent", "DIZO27"},
             {"CompanyID", "01"},
             {"KeyValues", "EC01-20240105001"},
             {"FileName", "drawing.pdf"}});
  InsertRow(db, "ADMUD",
            {{"COMPANY", c02},
             {"UD001", kSecondUser},
             {"UD002", "DIZO27"},
             {"UD003", "GRID/Mark"},
             {"UD004", "MARK02"}});
  InsertRow(
      db, "ADMUD",
      {{"COMPANY", "01"}, {"UD001", "wangxm"}, {"UD002", "DIZO27"}, {"UD003", "GRID/Mark"}, {"UD004", "MARKWX"}});
  for (const auto& [company, user] : {std::pair<Variant, const char*>{c02, kSecondUser}, {"01", "wangxm"}})
    InsertRow(db, "CONSAVE",
              {{"COMPANY", company},
               {"CREATOR", user},
               {"NCONDITION", "mine"},
               {"PROGRAMME", "DIZO27"},
               {"VCONDITION", company.AsString() == "02" ? "MARK02" : "MARKWX"}});
  InsertRow(db, "ADMSP", {{"COMPANY", c02}, {"SP001", "SYS001"}, {"SP002", "MARK02"}, {"SP003", "MARK02"}});
  InsertRow(db, "XQJOBQUE", {{"COMPANY", c02}, {"XQ001", c02}, {"XQ002", "DIZO27"}, {"XQ003", "MARK02"}});
  tx.Commit();
}

// Every row of every table of one company, as one text (to show that a
// refused call changed nothing).
inline std::string CompanyRows(Database& db, const std::string& company) {
  std::string out;
  for (const auto& t : Tables()) {
    std::string cols;
    for (const auto& c : t.columns) cols += (cols.empty() ? "" : " || '|' || ") + ("quote(" + c.name + ")");
    for (const auto& row : db.Query("SELECT " + cols + " FROM " + t.name + " WHERE COMPANY = ? ORDER BY 1",
                                    {Variant(AnsiString(company))}))
      out += t.name + ":" + vcl::VarToStr(row[0]) + "\n";
  }
  return out;
}

}  // namespace appserver::testing
