// Pictures of a program window's menus for the host's "menu" control
// command: a main-menu item's drop-down, as the person sees it when the item
// is opened.
#pragma once

#include "platform/vcl/Forms.h"

namespace razorodesk {

// Opens the sub-items of the window's menu item named ItemName as a drop-down
// below the window's menu bar, saves its picture to File and closes it again;
// the items are back in their menu afterwards. ItemName may also name a
// popup menu of the window, shown with its items. False when the window has
// no such item with sub-items or nothing was drawn.
bool SaveMenuPicture(vcl::TCustomForm* Form, const vcl::AnsiString& ItemName, const vcl::AnsiString& File);

}  // namespace razorodesk
