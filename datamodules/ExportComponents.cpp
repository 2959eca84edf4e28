/*
 * Holds one replaceable factory per export component in a function-local static, built on first
 * use, so registering works even during another file's static initialisation, and each creation
 * call uses the factory registered last.
 */
#include "datamodules/ExportComponents.h"

namespace dizo {

namespace {
TOLEExcelFactory& ExcelFactory() {
  static TOLEExcelFactory factory;
  return factory;
}
TStatusWindowFactory& StatusFactory() {
  static TStatusWindowFactory factory;
  return factory;
}
}  // namespace

void RegisterOLEExcelFactory(TOLEExcelFactory F) { ExcelFactory() = std::move(F); }
void RegisterStatusWindowFactory(TStatusWindowFactory F) { StatusFactory() = std::move(F); }

IOLEExcel* CreateOLEExcel(vcl::TComponent* Owner) { return ExcelFactory() ? ExcelFactory()(Owner) : nullptr; }
IStatusWindow* CreateStatusWindow(vcl::TComponent* Owner) {
  return StatusFactory() ? StatusFactory()(Owner) : nullptr;
}

}  // namespace dizo
