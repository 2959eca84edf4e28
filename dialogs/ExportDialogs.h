// Registers the spreadsheet component and the progress window with the
// data modules (datamodules/ExportComponents.h); the library's start-up
// calls it once.
#pragma once

namespace dizo {

void RegisterExportComponents();

}  // namespace dizo
