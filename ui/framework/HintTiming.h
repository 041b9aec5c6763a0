#pragma once
// Hints (tool tips) as the program shows them: up after the pointer rests
// half a second on a control that has one, in the tooltip colour, gone after
// 2.5 seconds. Controls without a hint show none.

class QApplication;
class QStyle;

namespace framework {

inline constexpr int kHintShowDelayMs = 500;
inline constexpr int kHintHideDelayMs = 2500;

/// Wraps base (taking ownership) in a style that asks Qt to wake hints after
/// kHintShowDelayMs. Qt takes the delay from the application style.
[[nodiscard]] QStyle* makeHintTimingStyle(QStyle* base);

/// Installs the application-wide filter that shows each hint for
/// kHintHideDelayMs. Idempotent.
void installHintTiming(QApplication& app);

} // namespace framework
