#pragma once
// The main window's fixed texts and table geometry, defined once for every
// place that shows or imitates the window: TMainForm, HeadlessWindow, the
// scan and quendal-check. The window layout (MainUnit.ui) holds the same
// captions; a test holds the two against each other.

#include "analysis/PageWindow.h"

#include <string_view>

namespace analysis {

/// The header row of the file table.
inline constexpr std::string_view kFileNameHeader = "Dateiname";
inline constexpr std::string_view kSizeHeader = "Dateigröße";

/// The first column's width while the table has few rows, and once it has so
/// many that the vertical scroll bar takes its share.
inline constexpr int kWideColumn = 229;
inline constexpr int kNarrowColumn = 213;
/// The size column's width.
inline constexpr int kSizeColumn = 70;
/// A display path must stay narrower than the first column minus this margin.
inline constexpr int kColumnMargin = 18;

/// The verdict labels' texts.
inline constexpr std::string_view kHinweisText = "Datei größer als 35 KB!";
inline constexpr std::string_view kOkText = "Dateigröße ist OK!";

/// A label's caption before the first analysis: "Datei:", "Gesamtgröße:" and
/// the rate names ("14,4K:" … " 128K:"). An analysis writes the caption, a
/// blank and its value.
[[nodiscard]] constexpr std::string_view startCaption(Caption label) noexcept {
    switch (label) {
    case Caption::FileName:
        return "Datei:";
    case Caption::Size:
        return "Gesamtgröße:";
    case Caption::Rate14:
        return "14,4K:";
    case Caption::Rate28:
        return "28,8K:";
    case Caption::Rate33:
        return "33,6K:";
    case Caption::Rate56:
        return " 56K:";
    case Caption::Rate64:
        return " 64K:";
    case Caption::Rate128:
        return " 128K:";
    }
    return {};
}

} // namespace analysis
