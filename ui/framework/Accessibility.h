#pragma once
// What screen readers learn about the framework's own controls: a label
// reads as static text with its caption, the string grid as a table with its
// rows and cells. Qt's own widgets need nothing from here.

namespace framework {

/// Registers the accessibility interfaces of AutoSizeLabel and StringGrid.
/// Idempotent.
void installAccessibility();

} // namespace framework
