#pragma once
// A PageWindow without a window: the file table and the labels in memory,
// text widths from the headless font table. Used by quendal-check and tests.

#include "analysis/PageWindow.h"
#include "analysis/WindowTexts.h"

#include <array>
#include <deque>
#include <optional>
#include <string>

namespace analysis {

class HeadlessWindow : public PageWindow {
public:
    /// Starts as the main window does once shown: header row, one empty row,
    /// first column 229 pixels wide, the labels' initial captions.
    HeadlessWindow();

    /// What runOpenDialog answers next: a path, or nothing for a cancel.
    void setDialogAnswer(std::optional<std::string> answer) { m_dialogAnswer = std::move(answer); }

    std::optional<std::string> runOpenDialog() override { return m_dialogAnswer; }
    void clearRow(std::size_t row) override;
    std::size_t rowCount() const override { return m_rowCount; }
    void setRowCount(std::size_t rows) override;
    std::string cell(int column, std::size_t row) const override;
    void setCell(int column, std::size_t row, std::string_view text) override;
    void takeIntoCell(int column, std::size_t row, std::string&& text) override;
    int firstColumnWidth() const override { return m_firstColumnWidth; }
    void setFirstColumnWidth(int pixels) override { m_firstColumnWidth = pixels; }
    void setCaption(Caption label, std::string_view text) override;
    void setVerdictVisible(Verdict label, bool visible) override;
    int textWidth(std::string_view text) override;

    /// The text of a cell, moved out of it: the cell is empty afterwards.
    /// For callers done with the table that keep its texts.
    [[nodiscard]] std::string takeCell(int column, std::size_t row);

    [[nodiscard]] const std::string& caption(Caption label) const;
    [[nodiscard]] bool verdictVisible(Verdict label) const;

private:
    using Row = std::array<std::string, 2>;
    // Cells survive a smaller row count, as a grid keeps them; they read empty meanwhile.
    // A deque, so that a table of 100,000 rows is not moved as it grows.
    std::deque<Row> m_cells;
    std::size_t m_rowCount = 2;
    int m_firstColumnWidth = kWideColumn;
    std::array<std::string, kCaptionCount> m_captions; ///< by Caption
    bool m_hinweisVisible = false;
    bool m_okVisible = false;
    std::optional<std::string> m_dialogAnswer;
};

} // namespace analysis
