#include "standins/appserver/Schema.h"

#include <algorithm>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace appserver {

namespace {

// Columns written compactly: "TA001 T4, TA008 F, TCC02 M, MC008 I".
std::vector<ColumnDef> Parse(std::string_view spec) {
  std::vector<ColumnDef> columns;
  size_t pos = 0;
  while (pos < spec.size()) {
    size_t end = spec.find(',', pos);
    if (end == std::string_view::npos) end = spec.size();
    std::string item = vcl::Trim(spec.substr(pos, end - pos));
    pos = end + 1;
    if (item.empty()) continue;
    size_t space = item.find(' ');
    ColumnDef c{item.substr(0, space), item[space + 1], 0};
    if (c.kind == 'T') c.size = std::stoi(item.substr(space + 2));
    columns.push_back(c);
  }
  return columns;
}

// A run of columns prefix+from .. prefix+to of one kind ("MB", 5, 24, "T20").
std::string Range(const std::string& prefix, int from, int to, const std::string& type) {
  std::string out;
  for (int i = from; i <= to; ++i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", i);
    out += prefix + buf + " " + type + ",";
  }
  return out;
}

const char* kSystemColumns =
    "COMPANY T10, CREATOR T10, USR_GROUP T10, CREATE_DATE T17, MODIFIER T10, MODI_DATE T17, FLAG F,";

std::string UdfColumns() {
  std::string out;
  for (int i = 1; i <= 12; ++i) out += "UDF" + std::string(i < 10 ? "0" : "") + std::to_string(i) + " T255,";
  for (int i = 51; i <= 62; ++i) out += "UDF" + std::to_string(i) + " F,";
  return out;
}

TableDef Table(std::string name, std::string columns, std::vector<std::string> key, bool udf = false,
               bool readable = true) {
  TableDef t{std::move(name), Parse(kSystemColumns + columns + (udf ? UdfColumns() : "")), std::move(key),
             readable, readable};
  return t;
}

// A table holding copies of another's rows under a change order's key.
TableDef CopyTable(const std::vector<TableDef>& tables, const std::string& of, std::string name) {
  const TableDef* source = nullptr;
  for (const auto& t : tables)
    if (t.name == of) source = &t;
  TableDef copy{std::move(name), Parse("TX001 T4, TX002 T11,"), {"TX001", "TX002"}, false};
  copy.columns.insert(copy.columns.end(), source->columns.begin(), source->columns.end());
  copy.key.insert(copy.key.end(), source->key.begin(), source->key.end());
  if (std::find(copy.key.begin(), copy.key.end(), "COMPANY") == copy.key.end()) copy.key.push_back("COMPANY");
  return copy;
}

std::vector<TableDef> Build() {
  std::vector<TableDef> t;
  // The change order: head, body lines, component lines, loss lines.
  t.push_back(Table("BOMTA",
                    "TA001 T4, TA002 T11, TA003 T8, TA004 T1, TA005 T255, TA006 T255, TA007 T1, TA008 F,"
                    "TA009 T8, TA010 T10, TA011 T1, TA012 F,",
                    {"TA001", "TA002"}, true));
  t.push_back(Table("BOMTB",
                    "TB001 T4, TB002 T11, TB003 T4, TB004 T20, TB005 T4, TB006 T4, TB007 T4, TB008 F,"
                    "TB009 T4, TB010 T255, TB011 T30, TB012 T1, TB013 T1, TB019 T1, TB020 T1, TB104 T20,"
                    "TB105 T4, TB106 T4, TB107 T4, TB108 F, TB109 T4, TB110 T4, TB111 T11, TB112 T4,"
                    "TB113 T1, TB119 T1, TB120 T1,",
                    {"TB001", "TB002", "TB003"}, true));
  t.push_back(Table(
      "BOMTC",
      "TC001 T4, TC002 T11, TC003 T4, TC004 T4, TC005 T20, TC006 T4, TC007 T4, TC008 F, TC009 F, TC010 F,"
      "TC011 T4, TC012 T1, TC013 T8, TC014 T8, TC015 T1, TC016 T1, TC017 T255, TC018 T255, TC019 T1, TC020 F,"
      "TC021 T80, TC022 T80, TC023 T80, TC024 T80, TC025 T80, TC032 F, TC033 T1, TC034 T1, TC038 T1,"
      "TCC01 M, TCC02 M, TCC03 T1, TCC04 T1, TC104 T4, TC105 T20, TC106 T4, TC107 T4, TC108 F, TC109 F,"
      "TC110 F, TC111 T20, TC112 T1, TC113 T8, TC114 T8, TC115 T1, TC116 T1, TC117 T255, TC119 T1, TC120 F,"
      "TC121 T80, TC122 T80, TC123 T80, TC124 T80, TC125 T80, TC132 F, TC133 T1, TC134 T1,",
      {"TC001", "TC002", "TC003", "TC004"}, true));
  t.push_back(
      Table("BOMTL",
            "TL001 T4, TL002 T11, TL003 T4, TL004 T4, TL005 F, TL006 F, TL007 F, TL008 T20, TL009 T20,"
            "TL010 T255, TL024 T1, TL104 T4, TL105 F, TL106 F, TL107 F, TL108 T20, TL109 T20,"
            "TL110 T255,",
            {"TL001", "TL002", "TL003", "TL004", "TL005"}, true));
  // Base data. Items: MB025 attribute, MB090 small unit, MB110 option mode,
  // MB111 bar code; the other MB columns are classifications and settings.
  t.push_back(Table("INVMB",
                    "MB001 T20, MB002 T60, MB003 T60, MB004 T4," + Range("MB", 5, 24, "T20") + "MB025 T1," +
                        Range("MB", 26, 60, "T20") + "MB090 T4, MB110 T1, MB111 T30,",
                    {"MB001"}, true));
  t.push_back(
      Table("BOMMC",
            "MC001 T20, MC002 T4, MC003 T4, MC004 F, MC005 T4, MC006 T11, MC007 T4, MC008 I, MC009 T4,"
            "MC010 T1, MC011 T1, MC012 T1,",
            {"MC001"}));
  t.push_back(
      Table("BOMMD",
            "MD001 T20, MD002 T4, MD003 T20, MD004 T4, MD005 T4, MD006 F, MD007 F, MD008 F, MD009 T4,"
            "MD010 T1, MD011 T8, MD012 T8, MD013 T1, MD014 T1, MD015 T1, MD016 T1, MD017 T1,"
            "MD018 F, MD019 T80, MD020 T80, MD021 T80, MD022 T4, MD023 T11, MD024 T4, MD025 T1,"
            "MD026 T1, MD027 T20, MD028 F, MD029 T255, MDC01 M, MDC02 T1, MD032 T1, MD033 F, MD034 T1,",
            {"MD001", "MD002"}));
  t.push_back(Table("BOMMQ", "MQ001 T20, MQ002 T4, MQ003 F, MQ004 F, MQ005 F, MQ006 T255,",
                    {"MQ001", "MQ002", "MQ003"}));
  // The bill rows a confirmed change order replaced, kept until it is
  // unconfirmed (TX001, TX002: the change order), never visible to client SQL.
  for (const auto& [bill, copy] : {std::pair{"BOMMC", "TXNMC"}, {"BOMMD", "TXNMD"}, {"BOMMQ", "TXNMQ"}})
    t.push_back(CopyTable(t, bill, copy));
  t.push_back(Table("CMSMW", "MW001 T4, MW002 T12, MW003 T255,", {"MW001"}));
  // Document types: MQ003 category (41 change order, 51 work order), MQ004
  // numbering (1 by day, 2 by month, 3 by year, 4 typed), MQ005 serial
  // digits, MQ012 confirm after save, MQ013 print after save.
  t.push_back(
      Table("CMSMQ",
            "MQ001 T4, MQ002 T10, MQ003 T2, MQ004 T1, MQ005 I, MQ006 T10, MQ007 T1, MQ008 T1, MQ009 T1,"
            "MQ010 T1, MQ011 T1, MQ012 T1, MQ013 T1,",
            {"MQ001"}));
  t.push_back(Table("CMSMU", "MU001 T4, MU002 T20,", {"MU001"}));
  t.push_back(Table("CMSMF", "MF001 T4, MF002 T20, MF003 I, MF004 I, MF005 I, MF006 I,", {"MF001"}));
  t.push_back(Table(
      "MZTMB", "MB001 T10, MB002 T60, MB003 T20, MB008 T255, MB009 T255, MB010 T60, MB011 T255,", {"MB001"}));
  // Program master: MB002 name, MB003 report program, MB004/MB005 the
  // confirmation object and program, MB006-MB008 sign-off system, MB009
  // confirmation flag, MB010 empty-body rule, MB014 English name.
  t.push_back(Table("ADMMB",
                    "MB001 T20, MB002 T60, MB003 T20, MB004 T60, MB005 T20, MB006 T20, MB007 T60, MB008 T60,"
                    "MB009 T1, MB010 T1, MB011 T20, MB012 T20, MB013 T20, MB014 T60,",
                    {"MB001"}));
  t.push_back(Table("ADMMQ",
                    "MQ001 T20, MQ002 T4, MQ003 T20, MQ004 T1, MQ005 T20, MQ006 T1, MQ007 T1, MQ008 T1,",
                    {"MQ001", "MQ002"}));
  // The fields the workflow shows of a program's documents for sign-off, by
  // document type: MF003 field, MF004 its table, MF005 the name shown, MF006
  // the order.
  t.push_back(Table("ADMMF", "MF001 T20, MF002 T4, MF003 T20, MF004 T20, MF005 T60, MF006 I,",
                    {"COMPANY", "MF001", "MF002", "MF003"}));
  t.push_back(Table("ADMMR",
                    "MR001 T20, MR002 T4, MR003 T20, MR004 T20, MR005 T20, MR006 T20, MR007 T60, MR008 T20,"
                    "MR009 T20, MR010 T20, MR011 I,",
                    {"MR001", "MR002", "MR004", "MR005"}));
  t.push_back(Table("ADMMD", "MD001 T20, MD002 T20, MD003 T60, MD004 T60,", {"MD001", "MD002"}));
  t.push_back(Table("ADMNH", "NH001 T20, NH002 T20, NH003 M,", {"NH001"}));
  // Rules of computed user-defined fields: heads (TK001 rule id, TK002
  // program, TK003 rule set, TK004 sequence, TK005 valid "Y") and lines (TL001
  // rule id, TL002 line, TL006 target field, TL012 source fields separated by
  // ";", TL013 expression, TL014 valid "Y").
  t.push_back(Table("ADMTK", "TK001 T20, TK002 T20, TK003 T10, TK004 I, TK005 T1,", {"TK001"}));
  t.push_back(
      Table("ADMTL", "TL001 T20, TL002 T4, TL006 T20, TL012 T255, TL013 M, TL014 T1,", {"TL001", "TL002"}));
  // What a copied document's rules know of its source: per rule set (TJ001)
  // and program (TJ002), in the order TJ004 of the source's key values, the
  // source entry they stand for, "other." TJ003 TJ005 (TJ003 the table with
  // its point, TJ005 the key field with the placeholder's closing bracket).
  t.push_back(
      Table("ADMTJ", "TJ001 T10, TJ002 T20, TJ003 T20, TJ004 I, TJ005 T20,", {"TJ001", "TJ002", "TJ004"}));
  // The form-definition (user customisation) document of a program per
  // company: UF001 program id, UF002 the MT_User document.
  t.push_back(Table("ADMUF", "UF001 T20, UF002 M,", {"UF001"}));
  t.push_back(Table("NUMFD", "FD001 T20, FD002 T20, FD003 I, FD004 I,", {"FD001", "FD002"}));
  t.push_back(Table("ADMSP", "SP001 T20, SP002 T60, SP003 T255,", {"SP001"}));
  t.push_back(Table("ADMMSG", "MS001 T1, MS002 T6, MS003 T255, MS004 T255,", {"MS001", "MS002"}));
  t.push_back(Table("ADMMH", "MH001 T10, MH002 T60,", {"MH001"}));
  t.push_back(Table("ADMMG", "MG001 T10, MG002 T20, MG003 T255, MG004 T255,", {"MG001", "MG002"}));
  t.push_back(Table("ADMUD", "UD001 T10, UD002 T20, UD003 T60, UD004 M,", {"UD001", "UD002", "UD003"}));
  t.push_back(Table("CONSAVE", "NCONDITION T20, PROGRAMME T20, VCONDITION M, ActivePage I,",
                    {"NCONDITION", "CREATOR", "PROGRAMME"}));
  t.push_back(Table("XQJOBQUE", "XQ001 T10, XQ002 T20, XQ003 T255, XQ004 T1, XQ005 T17, XQ006 M, XQ007 M,",
                    {"XQ001", "XQ002", "XQ003"}));
  t.push_back(Table("XQSME", "ME001 T20, ME002 T20, ME003 T20, ME004 T20, ME005 T20, ME006 T20, ME007 M,",
                    {"ME001", "ME002", "ME003", "ME004", "ME005", "ME006"}));
  // The workflow's approval records: XA001 sign-off form id, XA002 the
  // document's key values joined with "||", XA003 pass, XA004 branch, XA005
  // record of the branch, then flow role, request and sign-off times, result,
  // recipient and signer.
  t.push_back(Table("XQAPPROVE",
                    "XA001 T20, XA002 T255, XA003 I, XA004 I, XA005 I, XA006 T60, XA007 T19, XA008 T19,"
                    "XA009 T20, XA010 T10, XA011 T30, XA012 T10, XA013 T30,",
                    {"XA001", "XA002", "XA003", "XA004", "XA005"}));
  // Attachments of a document: Parent the program, KeyValues the document's
  // key values joined with "||", KeyFields their field names likewise, SeqNo
  // the attachment's number under that key, Type "F" a stored file, DocID the
  // contents in ATTACHDATA (shared by rows naming the same DocID).
  t.push_back(Table("ATTACH",
                    "Parent T20, KeyValues T255, CompanyID T10, UserID T10, Type T1, SeqNo I, FileName T255,"
                    "DocID T40, Revision T10, AddDate T8, AddTime T8, KeyFields T255,",
                    {"Parent", "CompanyID", "KeyValues", "SeqNo"}));
  t.push_back(Table("ATTACHDATA", "DocID T40, Content M,", {"DocID"}, false, false));
  // The document management: documents by name with their contents.
  t.push_back(Table(
      "DMS", "DocID T40, DocName T255, DocType T20, Status T1, Description T255, Revision T10, Content M,",
      {"DocID"}));
  // The workflow's sign-off settings per program and document type ("****"
  // every type): MC006 sign-off on confirming, MC007 and MC008 options, MC009
  // the second setting.
  t.push_back(Table("XQSMC", "MC001 T20, MC002 T4, MC006 T1, MC007 T1, MC008 T1, MC009 T1,",
                    {"COMPANY", "MC001", "MC002"}));
  t.push_back(Table("WARRANT", "NT001 T60, NT002 T60,", {"NT001", "NT002"}));
  t.push_back(
      Table("F2LINK", "LK001 T1, LK002 T20, LK003 T20, LK004 T20, LK005 T4,", {"LK001", "LK002", "LK003"}));
  // The people of a company that lookups and checks show: id and name only.
  t.push_back(Table("MZTMA", "MA001 T10, MA002 T30,", {"MA001"}));
  // Users (with their password hashes) and their companies: never visible to
  // client SQL.
  t.push_back(
      Table("ADMMA", "MA001 T10, MA002 T30, MA003 T10, MA004 T255, MA005 T1,", {"MA001"}, false, false));
  t.push_back(Table("ADMMU", "MU001 T10, MU002 T10,", {"MU001", "MU002"}, false, false));
  return t;
}

}  // namespace

const ColumnDef* TableDef::Find(std::string_view column) const {
  for (const auto& c : columns)
    if (vcl::SameText(c.name, column)) return &c;
  return nullptr;
}

const std::vector<TableDef>& Tables() {
  static const std::vector<TableDef> tables = Build();
  return tables;
}

const TableDef* FindTable(std::string_view name) {
  for (const auto& t : Tables())
    if (vcl::SameText(t.name, name)) return &t;
  return nullptr;
}

namespace {

// The programs whose documents the server keeps: their head table first.
struct ProgramTables {
  const char* program;
  std::vector<const char*> tables;
};

const std::vector<ProgramTables>& DocumentPrograms() {
  static const std::vector<ProgramTables> programs = {{"DIZO27", {"BOMTA", "BOMTB", "BOMTC", "BOMTL"}}};
  return programs;
}

}  // namespace

const TableDef* ProgramHeadTable(std::string_view program) {
  for (const auto& p : DocumentPrograms())
    if (vcl::SameText(program, p.program)) return FindTable(p.tables.front());
  return nullptr;
}

std::string_view DocumentProgram(std::string_view table) {
  for (const auto& p : DocumentPrograms())
    for (const char* t : p.tables)
      if (vcl::SameText(table, t)) return p.program;
  return {};
}

std::set<std::string> ClientReadableTables() {
  std::set<std::string> names;
  for (const auto& t : Tables())
    if (t.clientReadable) names.insert(vcl::UpperCase(t.name));
  return names;
}

std::string CreateTableSql(const TableDef& table) {
  std::string sql = "CREATE TABLE IF NOT EXISTS " + table.name + " (";
  bool first = true;
  for (const auto& c : table.columns) {
    if (!first) sql += ", ";
    first = false;
    sql += c.name;
    switch (c.kind) {
      case 'T':
        // Sizes count bytes, as the client's fields do.
        sql += " VARCHAR(" + std::to_string(c.size) + ") CHECK (length(CAST(" + c.name +
               " AS BLOB)) <= " + std::to_string(c.size) + ")";
        break;
      case 'F':
        sql += " FLOAT";
        break;
      case 'I':
        sql += " INTEGER";
        break;
      default:
        sql += " TEXT";
    }
  }
  sql += ", PRIMARY KEY (";
  if (table.perCompany) sql += "COMPANY, ";
  for (size_t i = 0; i < table.key.size(); ++i) sql += (i ? ", " : "") + table.key[i];
  sql += "))";
  return sql;
}

void CreateSchema(Database& db) {
  Transaction tx(db);
  for (const auto& t : Tables()) db.ExecScript(CreateTableSql(t));
  db.ExecScript("PRAGMA user_version = " + std::to_string(kSchemaVersion));
  tx.Commit();
}

int SchemaVersion(Database& db) { return int(db.Query("PRAGMA user_version")[0][0].AsInteger()); }

}  // namespace appserver
