// Menu bar items drawn from kept pixels. A bar draws each item into a clip
// of the item's rectangle, and the style's drawing of a plain item depends
// on nothing but the item's option, the painter and the pixels under it;
// laying its caption out is most of what a bar's paint costs. What an item
// leaves in its rectangle over a background of one colour is kept and
// copied where the same item falls again on such a background.
#pragma once

#include <QPainter>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <functional>

namespace vcl::qt {

// Draws the menu bar item of option as draw (the style's own drawing, of
// style) does: the same pixels, copied from a kept drawing where it can be.
void DrawMenuBarItem(QPainter& p, const QStyle* style, const QStyleOptionMenuItem& option,
                     const std::function<void()>& draw);

// On by default; off, every item is drawn, to compare the two.
void EnableKeptMenuItems(bool on);
// How many items were copied from kept pixels so far.
long KeptMenuItemCopies();

}  // namespace vcl::qt
