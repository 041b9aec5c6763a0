#pragma once
// What the page analysis may do with the main window, and nothing more.
// TMainForm implements it with real widgets; tests and quendal-check
// implement it with an in-memory table.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace analysis {

/// The labels the analysis writes to.
enum class Caption { FileName, Size, Rate14, Rate28, Rate33, Rate56, Rate64, Rate128 };
inline constexpr std::size_t kCaptionCount = 8;
static_assert(static_cast<std::size_t>(Caption::Rate128) + 1 == kCaptionCount);

/// The two verdict labels.
enum class Verdict { Hinweis, OK };

class PageWindow {
public:
    virtual ~PageWindow() = default;

    /// Runs OpenDialog. Returns the chosen page's full path, or nothing when
    /// the user cancelled. After a choice the page's folder is current.
    [[nodiscard]] virtual std::optional<std::string> runOpenDialog() = 0;

    /// Sets both cells of row to empty text.
    virtual void clearRow(std::size_t row) = 0;
    [[nodiscard]] virtual std::size_t rowCount() const = 0;
    virtual void setRowCount(std::size_t rows) = 0;
    /// A cell never written, or beyond the row count, reads as empty text.
    [[nodiscard]] virtual std::string cell(int column, std::size_t row) const = 0;
    virtual void setCell(int column, std::size_t row, std::string_view text) = 0;
    /// setCell with a text the caller is done with, for a window that keeps
    /// texts as they are given.
    virtual void takeIntoCell(int column, std::size_t row, std::string&& text) {
        setCell(column, row, text);
    }

    [[nodiscard]] virtual int firstColumnWidth() const = 0;
    virtual void setFirstColumnWidth(int pixels) = 0;

    virtual void setCaption(Caption label, std::string_view text) = 0;
    virtual void setVerdictVisible(Verdict label, bool visible) = 0;

    /// Width in pixels of text drawn on one line in the window's font, measured
    /// as TempLabel measures its caption ("&&" draws as "&", a lone "&" not at all).
    [[nodiscard]] virtual int textWidth(std::string_view text) = 0;
};

} // namespace analysis
