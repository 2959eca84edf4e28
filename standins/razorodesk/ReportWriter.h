// The report program's stand-in: prints one document into a PDF (Qt's PDF
// writer) and opens it with the desktop's viewer (ShellExecute "open").
// The change-order report "DIZO27R" prints the head (type, number, dates,
// reason, state) and its body lines from the server; keys are
// [order type, order number]. It prints in the workstation's default
// voucher format of the order type (the user INI file "UserDef.ini" of the
// client folder): the brief format "简要格式" prints the head only, every
// other format head and lines; the format is named in the PDF's title.
#pragma once

#include <functional>
#include <vector>

#include "platform/rtl/Variant.h"
#include "standins/razorodesk/HostSettings.h"
#include "standins/razorodesk/ServerLink.h"

class QPainter;

namespace razorodesk {

using TRows = std::vector<std::vector<Variant>>;

// One document of a report program, as read from the server.
struct TReportDocument {
  AnsiString Report;  // the report program, in capitals
  AnsiString Type, Number;
  AnsiString Title;  // the program's name; empty when the server has none
  AnsiString Format;  // the voucher format (GB); empty for the standard print
  std::vector<Variant> Head;
  TRows Body;
};

// The page in page units (points): A4.
inline constexpr int kReportPageWidth = 595;
inline constexpr int kReportPageHeight = 842;

// Reads the document. Raises EInOutError for an unknown report program and
// for keys that are not two document keys, EDatabaseError when the document
// does not exist.
TReportDocument LoadReport(TServerLink& server, const AnsiString& reportProgram, const Variant& keys);

// Paints the document's pages in page units; newPage is called between two
// pages and leaves the painter on a fresh page with the same transform.
void PaintReportPages(QPainter& painter, const TReportDocument& doc, bool preview,
                      const std::function<void()>& newPage);

// The workstation's default voucher format of a report program for a
// voucher key value, in GB: the entry "<REPORT>_<key>" ("=" in the key
// written "$EQUAL$") of section [VoucherFormatDef] of "UserDef.ini" in the
// client folder, stored in the interface's code page; empty without one.
AnsiString DefaultVoucherFormat(const THostSettings& settings, const AnsiString& reportProgram,
                                const AnsiString& voucherKey);
// Whether a format (GB) is the brief one, which prints the head only.
bool IsBriefFormat(const AnsiString& format);

// The PDF's path: <client folder>/Report/ (else the temporary folder)
// <REPORT>_<type>-<number>.pdf. Raises as LoadReport does, and EWriteError
// when the PDF cannot be written.
AnsiString PrintReport(TServerLink& server, const THostSettings& settings, const AnsiString& reportProgram,
                       const Variant& keys, bool preview);

// A text for SQL: in single quotes, quotes inside doubled.
AnsiString QuotedSql(const AnsiString& text);

}  // namespace razorodesk
