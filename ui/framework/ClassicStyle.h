#pragma once
// Drawing that Qt's "Windows" style does not get quite right against the
// classic look: push buttons.

class QStyle;

namespace framework {

/// Wraps base (taking ownership) in a style that draws push buttons as the
/// classic look does: the bevel over the button's whole rectangle (white and
/// dark-shadow outer edge, button-face and shadow inner edge), a default
/// button with a black outline round it, a pressed one with a one-pixel
/// shadow frame inside that outline.
[[nodiscard]] QStyle* makeClassicStyle(QStyle* base);

} // namespace framework
