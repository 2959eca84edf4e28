/*
 * Reads one change order from the server, lays it out as pages of text and prints it to a PDF that
 * the desktop opens. PrintReport runs the whole path: LoadReport checks the keys and queries head
 * and lines, DefaultVoucherFormat supplies the format, and PaintReportPages draws. The painting
 * works in points on whatever painter it is given, so other outputs can share the layout. Texts
 * stay in GB until Q converts them for Qt.
 */
#include "standins/razorodesk/ReportWriter.h"

#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ShellAPI.h"
#include "platform/vcl/qt/QtText.h"

namespace razorodesk {

using namespace vcl;

// O'Neil becomes 'O''Neil'.
AnsiString QuotedSql(const AnsiString& text) {
  return "'" + StringReplace(text, "'", "''", {rfReplaceAll}) + "'";
}

namespace {

// Server texts are in the database's code page (GB).
QString Q(const Variant& v) {
  WideString w = AnsiToWide(VarToStr(v), 936);
  return QString::fromUtf16(w.data(), qsizetype(w.size()));
}

// Copies the answer, an array of row arrays, into vectors, so that callers need not deal with
// array bounds. An answer that is not an array gives no rows, which a caller cannot tell from an
// empty result.
TRows Query(TServerLink& server, const AnsiString& sql) {
  Variant answer = server.Services().Invoke("GetCounter", {"SimpleSQL", VarArrayOf({sql})});
  TRows rows;
  if (!answer.IsArray()) return rows;
  for (int i = answer.LowBound(1); i <= answer.HighBound(1); ++i) {
    Variant row = answer.GetElement({i});
    std::vector<Variant> cells;
    for (int c = row.LowBound(1); c <= row.HighBound(1); ++c) cells.push_back(row.GetElement({c}));
    rows.push_back(std::move(cells));
  }
  return rows;
}

// Keys go into SQL text and into the PDF's file name, so only letters, digits, "-" and "_" pass, 1
// to 20 of them: "5101" is accepted, "51/01" and an empty key are not.
bool PlainKey(const AnsiString& k) {
  return !k.empty() && k.size() <= 20 &&
         k.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") ==
             std::string::npos;
}

}  // namespace

AnsiString DefaultVoucherFormat(const THostSettings& settings, const AnsiString& reportProgram,
                                const AnsiString& voucherKey) {
  if (settings.ClientFolder.empty()) return "";
  const AnsiString file = IncludeTrailingPathDelimiter(settings.ClientFolder) + "UserDef.ini";
  if (!FileExists(file)) return "";
  TMemIniFile ini(file);
  // An unescaped "=" would end the key within its INI line. For the report "DIZO27R" and the
  // voucher key "A=1", the entry read is "DIZO27R_A$EQUAL$1".
  const AnsiString key =
      UpperCase(reportProgram) + "_" + StringReplace(voucherKey, "=", "$EQUAL$", {rfReplaceAll});
  const AnsiString stored = ini.ReadString("VoucherFormatDef", key, "");
  // The entry "<New>", in either case, counts as having no default format.
  if (stored.empty() || SameText(stored, "<New>")) return "";
  // A code page setting that is no number is taken as 936. Text in another page is converted,
  // because IsBriefFormat and Q read the format as 936.
  const UINT codePage = UINT(StrToIntDef(settings.UICodePage, 936));
  return codePage == 936 ? stored : WideToAnsi(AnsiToWide(stored, codePage), 936);
}

bool IsBriefFormat(const AnsiString& format) {
  // Compared as wide text with both the simplified and the traditional spelling; the name must
  // match in full.
  const WideString name = AnsiToWide(format, 936);
  return name == u"简要格式" || name == u"簡要格式";
}

TReportDocument LoadReport(TServerLink& server, const AnsiString& reportProgram, const Variant& keys) {
  TReportDocument doc;
  doc.Report = UpperCase(reportProgram);
  if (doc.Report != "DIZO27R")
    throw EInOutError("The report program '" + doc.Report.substr(0, 20) + "' is not known");
  // Further keys are accepted and ignored; only the first two, counted from the array's lower
  // bound, are read.
  if (!keys.IsArray() || keys.DimCount() != 1 || keys.HighBound(1) - keys.LowBound(1) + 1 < 2)
    throw EInOutError(doc.Report + ": the document's keys must be [order type, order number]");
  doc.Type = Trim(VarToStr(keys.GetElement({keys.LowBound(1)})));
  doc.Number = Trim(VarToStr(keys.GetElement({keys.LowBound(1) + 1})));
  if (!PlainKey(doc.Type) || !PlainKey(doc.Number))
    throw EInOutError(doc.Report + ": '" + doc.Type.substr(0, 20) + "'/'" + doc.Number.substr(0, 20) +
                      "' is not a document key");
  const AnsiString where = " WHERE TA001=" + QuotedSql(doc.Type) + " AND TA002=" + QuotedSql(doc.Number);
  // PaintReportPages matches cells to labels by position, so the column order here must follow its
  // labels list, and that of the BOMTB query its columns list.
  TRows head = Query(server, "SELECT TA001,TA002,TA003,TA004,TA005,TA006,TA007,TA009 FROM BOMTA" + where);
  if (head.empty())
    throw EDatabaseError(doc.Report + ": the change order " + doc.Type + "-" + doc.Number +
                         " does not exist");
  doc.Head = head[0];
  doc.Body =
      Query(server, "SELECT TB003,TB104,TB004,TB005,TB105,TB006,TB106,TB010 FROM BOMTB WHERE TB001=" +
                        QuotedSql(doc.Type) + " AND TB002=" + QuotedSql(doc.Number) + " ORDER BY TB003");
  // The title is optional; without it the painter writes "Change order".
  TRows name = Query(server, "SELECT MB002 FROM ADMMB WHERE MB001='DIZO27'");
  if (!name.empty() && !name[0].empty()) doc.Title = VarToStr(name[0][0]);
  return doc;
}

void PaintReportPages(QPainter& p, const TReportDocument& doc, bool preview,
                      const std::function<void()>& newPage) {
  // Pixel sizes in page units (points), so that every device scale gives the same page.
  QFont title(QStringLiteral("Noto Sans CJK SC"));
  title.setPixelSize(16);
  QFont text(QStringLiteral("Noto Sans CJK SC"));
  text.setPixelSize(9);
  // The baseline of the next text, moved down after each line drawn.
  int y = 40;
  p.setFont(title);
  p.drawText(40, y, doc.Title.empty() ? QStringLiteral("Change order") : Q(doc.Title));
  y += 28;
  p.setFont(text);
  const char16_t* labels[] = {u"单别",     u"单号", u"变更日期", u"紧急",
                              u"变更原因", u"备注", u"确认",     u"单据日期"};
  for (size_t i = 0; i < doc.Head.size() && i < 8; ++i) {
    p.drawText(40, y, QString::fromUtf16(labels[i]) + QStringLiteral(": ") + Q(doc.Head[i]));
    y += 14;
  }
  if (!doc.Format.empty()) {
    p.drawText(40, y, QString::fromUtf16(u"格式: ") + Q(doc.Format));
    y += 14;
  }
  // The brief format ends with the head.
  if (IsBriefFormat(doc.Format)) return;
  y += 10;
  const char16_t* columns[] = {u"序号",   u"主件",   u"原单位", u"原版次",
                               u"新单位", u"原工单", u"新工单", u"备注"};
  const int x[] = {40, 80, 200, 250, 300, 350, 400, 450};
  for (int c = 0; c < 8; ++c) p.drawText(x[c], y, QString::fromUtf16(columns[c]));
  y += 4;
  p.drawLine(40, y, 555, y);
  y += 12;
  for (const auto& row : doc.Body) {
    // Rows are drawn down to 800 points. With eight head fields and no format line, the first row
    // stands at 206, so the first page holds 46 rows; later pages start at 40 and hold 59, without
    // the column headings.
    if (y > kReportPageHeight - 42) {
      newPage();
      // newPage may have restarted the painter, as the picture output does, and that loses the
      // font.
      p.setFont(text);
      y = 40;
    }
    for (size_t c = 0; c < row.size() && c < 8; ++c) p.drawText(x[c], y, Q(row[c]));
    y += 13;
  }
  // The last row leaves y at 813 at most, so this line and the count at 827 still fit on the
  // 842-point page without a break.
  p.drawLine(40, y, 555, y);
  y += 14;
  p.drawText(40, y, QStringLiteral("%1 lines%2").arg(doc.Body.size()).arg(preview ? " (preview)" : ""));
}

AnsiString PrintReport(TServerLink& server, const THostSettings& settings, const AnsiString& reportProgram,
                       const Variant& keys, bool preview) {
  TReportDocument doc = LoadReport(server, reportProgram, keys);
  // The change order's voucher key is its type.
  doc.Format = DefaultVoucherFormat(settings, doc.Report, doc.Type);
  AnsiString folder = settings.ClientFolder.empty() ? GetTempPath() : settings.ClientFolder + "Report/";
  ForceDirectories(folder);
  // The name depends only on report and keys, so printing the same order again writes to the same
  // path.
  const AnsiString file =
      IncludeTrailingPathDelimiter(folder) + doc.Report + "_" + doc.Type + "-" + doc.Number + ".pdf";
  qt::EnsureApplication();  // fonts need the application, also before any window exists
  {
    // The writer lives only in this block, so the PDF is finished before its existence is checked
    // and the viewer opens it.
    QPdfWriter pdf(QString::fromUtf8(file.c_str()));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    // At 72 dots an inch one device unit is one point, so the painter needs no scaling.
    pdf.setResolution(72);
    QString title = QStringLiteral("%1 %2-%3").arg(Q(doc.Report), Q(doc.Type), Q(doc.Number));
    if (!doc.Format.empty()) title += QStringLiteral(" ") + Q(doc.Format);
    pdf.setTitle(title);
    QPainter p;
    if (!p.begin(&pdf)) throw EWriteError("The report " + file + " cannot be written");
    PaintReportPages(p, doc, preview, [&] { pdf.newPage(); });
    p.end();
  }
  if (!FileExists(file)) throw EWriteError("The report " + file + " was not written");
  ShellExecute(0, "open", file, "", "", SW_SHOWNORMAL);
  return file;
}

}  // namespace razorodesk
