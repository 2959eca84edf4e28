// The report program's stand-in: prints one document into a PDF (Qt's PDF
// writer) and opens it with the desktop's viewer (ShellExecute "open").
// The change-order report "DIZO27R" prints the head (type, number, dates,
// reason, state) and its body lines from the server; keys are
// [order type, order number].
#pragma once

#include "platform/rtl/Variant.h"
#include "standins/razorodesk/HostSettings.h"
#include "standins/razorodesk/ServerLink.h"

namespace razorodesk {

// The PDF's path: <client folder>/Report/ (else the temporary folder)
// <REPORT>_<type>-<number>.pdf. Raises EInOutError for an unknown report
// program and for keys that are not two texts, EDatabaseError when the
// document does not exist, EWriteError when the PDF cannot be written.
AnsiString PrintReport(TServerLink& server, const THostSettings& settings, const AnsiString& reportProgram,
                       const Variant& keys, bool preview);

// A text for SQL: in single quotes, quotes inside doubled.
AnsiString QuotedSql(const AnsiString& text);

}  // namespace razorodesk
