// Reading a BIFF8 workbook (.xls) into the stand-in's workbook: the
// compound document's "Workbook" stream (in the FAT or the mini stream),
// its sheets by their BOUNDSHEET records, and their cells: shared strings
// (LABELSST, with strings continued over CONTINUE records), LABEL, NUMBER,
// RK, MULRK and Boolean BOOLERR cells. Formulas, formats and styles are not
// read; their cells stay empty.
#pragma once

#include <string>
#include <string_view>

#include "platform/report/BiffWorkbook.h"

namespace excel {

// Whether the bytes begin as a compound document does.
bool IsCompoundDocument(std::string_view bytes);
// Fills Book (which has no sheets yet) from the file's bytes; false with
// the reason in Error when they are no readable BIFF8 workbook.
bool ReadBiffWorkbook(std::string_view bytes, vcl::TBiffWorkbook& Book, std::string& Error);

}  // namespace excel
