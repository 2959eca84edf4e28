#include "standins/razorodesk/ReportWriter.h"

#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ShellAPI.h"
#include "platform/vcl/qt/QtText.h"

namespace razorodesk {

using namespace vcl;

AnsiString QuotedSql(const AnsiString& text) {
  return "'" + StringReplace(text, "'", "''", {rfReplaceAll}) + "'";
}

namespace {

// Server texts are in the database's code page (GB).
QString Q(const Variant& v) {
  WideString w = AnsiToWide(VarToStr(v), 936);
  return QString::fromUtf16(w.data(), qsizetype(w.size()));
}

using TRows = std::vector<std::vector<Variant>>;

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

bool PlainKey(const AnsiString& k) {
  return !k.empty() && k.size() <= 20 &&
         k.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") ==
             std::string::npos;
}

}  // namespace

AnsiString PrintReport(TServerLink& server, const THostSettings& settings, const AnsiString& reportProgram,
                       const Variant& keys, bool preview) {
  const AnsiString report = UpperCase(reportProgram);
  if (report != "DIZO27R")
    throw EInOutError("The report program '" + report.substr(0, 20) + "' is not known");
  if (!keys.IsArray() || keys.DimCount() != 1 || keys.HighBound(1) - keys.LowBound(1) + 1 < 2)
    throw EInOutError(report + ": the document's keys must be [order type, order number]");
  const AnsiString type = Trim(VarToStr(keys.GetElement({keys.LowBound(1)})));
  const AnsiString number = Trim(VarToStr(keys.GetElement({keys.LowBound(1) + 1})));
  if (!PlainKey(type) || !PlainKey(number))
    throw EInOutError(report + ": '" + type.substr(0, 20) + "'/'" + number.substr(0, 20) +
                      "' is not a document key");
  const AnsiString where = " WHERE TA001=" + QuotedSql(type) + " AND TA002=" + QuotedSql(number);
  TRows head = Query(server, "SELECT TA001,TA002,TA003,TA004,TA005,TA006,TA007,TA009 FROM BOMTA" + where);
  if (head.empty())
    throw EDatabaseError(report + ": the change order " + type + "-" + number + " does not exist");
  TRows body =
      Query(server, "SELECT TB003,TB104,TB004,TB005,TB105,TB006,TB106,TB010 FROM BOMTB WHERE TB001=" +
                        QuotedSql(type) + " AND TB002=" + QuotedSql(number) + " ORDER BY TB003");
  TRows name = Query(server, "SELECT MB002 FROM ADMMB WHERE MB001='DIZO27'");

  AnsiString folder = settings.ClientFolder.empty() ? GetTempPath() : settings.ClientFolder + "Report/";
  ForceDirectories(folder);
  const AnsiString file = IncludeTrailingPathDelimiter(folder) + report + "_" + type + "-" + number + ".pdf";
  qt::EnsureApplication();  // fonts need the application, also before any window exists
  {
    QPdfWriter pdf(QString::fromUtf8(file.c_str()));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(72);
    pdf.setTitle(QStringLiteral("%1 %2-%3").arg(Q(report), Q(type), Q(number)));
    QPainter p;
    if (!p.begin(&pdf)) throw EWriteError("The report " + file + " cannot be written");
    QFont title(QStringLiteral("Noto Sans CJK SC"));
    title.setPointSize(16);
    QFont text(QStringLiteral("Noto Sans CJK SC"));
    text.setPointSize(9);
    int y = 40;
    p.setFont(title);
    p.drawText(40, y, name.empty() ? QStringLiteral("Change order") : Q(name[0][0]));
    y += 28;
    p.setFont(text);
    const auto& h = head[0];
    const char16_t* labels[] = {u"单别",     u"单号", u"变更日期", u"紧急",
                                u"变更原因", u"备注", u"确认",     u"单据日期"};
    for (size_t i = 0; i < h.size() && i < 8; ++i) {
      p.drawText(40, y, QString::fromUtf16(labels[i]) + QStringLiteral(": ") + Q(h[i]));
      y += 14;
    }
    y += 10;
    const char16_t* columns[] = {u"序号",   u"主件",   u"原单位", u"原版次",
                                 u"新单位", u"原工单", u"新工单", u"备注"};
    const int x[] = {40, 80, 200, 250, 300, 350, 400, 450};
    for (int c = 0; c < 8; ++c) p.drawText(x[c], y, QString::fromUtf16(columns[c]));
    y += 4;
    p.drawLine(40, y, 555, y);
    y += 12;
    for (const auto& row : body) {
      if (y > 800) {
        pdf.newPage();
        y = 40;
      }
      for (size_t c = 0; c < row.size() && c < 8; ++c) p.drawText(x[c], y, Q(row[c]));
      y += 13;
    }
    p.drawLine(40, y, 555, y);
    y += 14;
    p.drawText(40, y, QStringLiteral("%1 lines%2").arg(body.size()).arg(preview ? " (preview)" : ""));
    p.end();
  }
  if (!FileExists(file)) throw EWriteError("The report " + file + " was not written");
  ShellExecute(0, "open", file, "", "", SW_SHOWNORMAL);
  return file;
}

}  // namespace razorodesk
