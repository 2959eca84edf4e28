/*
 * Fills the demo's document tables: PDF drawings for up to six items, attachments for two change
 * orders, a program link and the sign-off settings. MinimalPdf builds the PDF bytes in memory, and
 * InsertRow gives the rows the same company and creator columns. SeedDemoDocuments reads the item
 * numbers from INVMB, so the items have to be inserted before it runs.
 */
#include "standins/appserver/DemoDocuments.h"

#include <cstdio>

#include "standins/appserver/DemoData.h"

namespace appserver {

namespace {

// A text for a PDF string literal.
std::string PdfString(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) ? '?' : c;
  }
  return out;
}

void InsertRow(Database& db, const std::string& table,
               const std::vector<std::pair<std::string, Variant>>& fields) {
  // Table and column names go straight into the SQL text, while the field values are bound. The
  // company fills the first placeholder, so params starts with it; fields must not name one of the
  // five fixed columns again.
  std::string sql = "INSERT INTO " + table + " (COMPANY, CREATOR, USR_GROUP, CREATE_DATE, FLAG";
  std::string values = "?, 'admin', 'G01', '20240102 09:00:00', 1";
  std::vector<Variant> params{Variant(kDemoCompany)};
  for (const auto& [name, value] : fields) {
    sql += ", " + name;
    values += ", ?";
    params.push_back(value);
  }
  db.Exec(sql + ") VALUES (" + values + ")", params);
}

// Stores the bytes in ATTACHDATA and their description in ATTACH, tied by docId, so each call
// needs its own docId. The key joins its values with "||" in the order KeyFields names them.
void Attach(Database& db, const std::string& key, int seqNo, const std::string& name,
            const std::string& docId, const std::string& bytes, const std::string& date) {
  InsertRow(db, "ATTACHDATA", {{"DocID", docId}, {"Content", bytes}});
  InsertRow(db, "ATTACH",
            {{"Parent", kProgramId},
             {"KeyValues", key},
             {"CompanyID", kDemoCompany},
             {"UserID", "admin"},
             {"Type", "F"},
             {"SeqNo", seqNo},
             {"FileName", name},
             {"DocID", docId},
             {"Revision", "1"},
             {"AddDate", date},
             {"AddTime", "10:15:00"},
             {"KeyFields", "TA001||TA002"}});
}

}  // namespace

std::string MinimalPdf(const std::string& title, const std::vector<std::string>& lines) {
  // The title starts at y 760 and each line moves down 20 units, so the first sits at 740 and the
  // 38th at 0. Text is neither wrapped nor carried to a second page.
  std::string content = "BT /F1 16 Tf 72 760 Td (" + PdfString(title) + ") Tj /F1 11 Tf";
  for (const auto& line : lines) content += " 0 -20 Td (" + PdfString(line) + ") Tj";
  content += " ET";
  // The position in this array sets the object number, index plus one, and references such as "5 0
  // R" rely on it. The content must be complete here because Length is its byte count.
  const std::string objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
      "/Contents 5 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Title (" + PdfString(title) + ") >>"};
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < std::size(objects); ++i) {
    // Taken before the object is appended, so it points at the object's first byte; the first
    // offset is 9, the length of the header line.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    // A cross-reference entry has to be exactly 20 bytes, including the space and newline at its
    // end.
    char entry[24];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
         " /Root 1 0 R /Info 6 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

void SeedDemoDocuments(Database& db) {
  // Drawings of the first items, named as the item validator answers.
  auto items =
      db.Query("SELECT MB001, MB002 FROM INVMB WHERE COMPANY=? ORDER BY MB001 LIMIT 6", {kDemoCompany});
  int n = 0;
  for (const auto& item : items) {
    const std::string no = vcl::VarToStr(item[0]);
    InsertRow(db, "DMS",
              {{"DocID", "D" + std::to_string(++n)},
               {"DocName", no + ".pdf"},
               {"DocType", "PDF"},
               {"Status", "R"},
               {"Description", "Drawing " + no},
               {"Revision", "A"},
               {"Content", MinimalPdf("Drawing " + no, {"Item " + no, "Revision A", "Demo drawing"})}});
  }
  // Attachments on two change orders, one with a Chinese name.
  Attach(db, "EC01||20240105001", 1, "变更说明.txt", "ADEMO0001", "客户要求变更：见附图。\r\n", "20240105");
  Attach(db, "EC01||20240105001", 2, "drawing-A.pdf", "ADEMO0002",
         MinimalPdf("Change order EC01-20240105001", {"Attached drawing"}), "20240105");
  Attach(db, "EC01||20240106001", 1, "test-report.txt", "ADEMO0003", "Test report of the new part.\r\n",
         "20240106");
  // A document link: the head's document type opens the document type
  // settings on that type.
  InsertRow(db, "ADMMB",
            {{"MB001", "CMSI03"},
             {"MB002", "单据性质设置作业"},
             {"MB009", "Y"},
             {"MB010", "E"},
             {"MB014", "Document Type Settings"}});
  InsertRow(db, "ADMMR",
            {{"MR001", kProgramId},
             {"MR002", "L001"},
             {"MR003", ""},
             {"MR004", "TA001"},
             {"MR005", "TA001"},
             {"MR006", "CMSI03"},
             {"MR007", "MQ001"},
             {"MR008", "MQ001"},
             {"MR009", ""},
             {"MR010", ""},
             {"MR011", 1}});
  // The workflow's sign-off settings (used when SYS174 is "Y").
  InsertRow(db, "XQSMC",
            {{"MC001", kProgramId},
             {"MC002", "EC03"},
             {"MC006", "Y"},
             {"MC007", "N"},
             {"MC008", "N"},
             {"MC009", "Y"}});
  InsertRow(db, "XQSMC",
            {{"MC001", kProgramId},
             {"MC002", "****"},
             {"MC006", "N"},
             {"MC007", "N"},
             {"MC008", "N"},
             {"MC009", "N"}});
}

}  // namespace appserver
