#pragma once
// Drawing that Qt's "Windows" style does not get quite right against the
// classic look: push buttons, and Qt's own controls on a denser screen.

class QStyle;

namespace framework {

/// A new classic style: Qt's "Windows" style with push buttons drawn as the
/// classic look does (the bevel over the button's whole rectangle: white and
/// dark-shadow outer edge, button-face and shadow inner edge; a default
/// button with a black outline round it, a pressed one with a one-pixel
/// shadow frame inside that outline), and Qt's own margins, spacing, icons
/// and buttons grown with the line of text. At a whole-number density push
/// buttons, scaled frames and standard icons are their 96-dpi pictures enlarged.
/// The caller owns it.
[[nodiscard]] QStyle* makeClassicStyle();

} // namespace framework
