#pragma once
// Menu bar items that show their icon and their caption side by side. Qt's
// menu bar draws an item's icon instead of its caption.

class QMenuBar;

namespace framework {

/// Gap between an item's icon and its caption, in pixels.
inline constexpr int kMenuIconTextGap = 4;

/// Gives menuBar a style (owned by the bar) that draws every item with an
/// icon as the small icon followed by the caption, both centred in the item;
/// items without an icon look as before.
void showIconAndTextInMenuBar(QMenuBar& menuBar);

} // namespace framework
