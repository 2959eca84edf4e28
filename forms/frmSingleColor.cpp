// The single-table window's colour conditions: the program's colour rules
// on the head's controls and rows, the menu of the head grid's conditions
// and the colour-filter dialog, both of which filter the browse list.
#include "datamodules/dmSingle.h"
#include "forms/ColorFilterDialog.h"
#include "forms/frmSingle.h"
#include "kernel/ColorComponents.h"

namespace dizo {

using namespace vcl;

void TfrmSingle::CreateColorComponents(const AnsiString& Document) {}
void TfrmSingle::LoadColorRules() {}
void TfrmSingle::BuildColorMenu() {}
void TfrmSingle::ColorMenuDrawItem(TObject*, TCanvas*, TRect, bool) {}
void TfrmSingle::ColorMenuMeasureItem(TObject*, TCanvas*, int&, int&) {}
void TfrmSingle::ColorMenuClick(TObject*) {}
void TfrmSingle::ApplyColorFilter() {}
void TfrmSingle::gdHeadCalcCellColors(TObject*, TField*, TGridDrawState, bool, TFont*, TBrush*) {}
void TfrmSingle::gdHeadMouseMove(TObject*, TShiftState, int, int) {}

}  // namespace dizo
