// The pictures the single-table window adds: the calculator, colour filter,
// save and cancel buttons of its tool bar and the sort marks of its head
// grid's titles, drawn here so that the window needs no picture files.
#pragma once

#include "platform/vcl/ImgList.h"

namespace dizo {

// The images' places in the list AddSingleToolImages fills.
inline constexpr int CalculatorImage = 0, ColorFilterImage = 1, SaveImage = 2, CancelImage = 3,
                     SortAscendingImage = 4, SortDescendingImage = 5;

// Adds the six pictures (16 by 16, transparent) to Images in that order.
void AddSingleToolImages(vcl::TImageList* Images);
// Adds only the two sort marks, ascending first (places 0 and 1 of Images
// when it was empty).
void AddSortMarks(vcl::TImageList* Images);

}  // namespace dizo
