// The automation server library of "Excel.Application".
#include "platform/automation/ComServer.h"
#include "standins/comservers/excel/ExcelApplication.h"

VCL_EXPORT_AUTOMATION_SERVER(vcl::AutoServerClass<excel::TExcelApplication>("Excel.Application"))
