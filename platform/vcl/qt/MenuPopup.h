// Popup menus shown by Qt.
#pragma once

#include <memory>

#include "platform/vcl/Menus.h"

namespace vcl::qt {

// Shows the menu at the screen point and returns at once; a chosen item's
// OnClick runs from the event loop.
void ShowPopupMenu(TPopupMenu* menu, int x, int y);
// The menu changed: the menu bars that show it are rebuilt soon.
void MenuChanged(TMenu* menu);
// The popup menu shown last, as it is drawn now (empty when none is open),
// and closing it: for tests and screenshots.
std::unique_ptr<TBitmap> GrabPopupMenu();
void ClosePopupMenu();

}  // namespace vcl::qt
