/*
 * Keeps a window's two-column table, captions and two verdict flags in memory, with no display.
 * Stored rows are kept apart from the visible row count. setRowCount and the writes only ever grow
 * the storage, while reads at or beyond the count return an empty string. Cells past the count
 * therefore stay stored until clearRow empties them.
 */
#include "analysis/HeadlessWindow.h"

#include "analysis/TextWidth.h"
#include "analysis/WindowTexts.h"

namespace analysis {

// Row 0 holds the two column headers and row 1 starts empty, and every caption starts at its start
// text.
HeadlessWindow::HeadlessWindow() : m_cells(2) {
    m_cells[0] = {std::string(kFileNameHeader), std::string(kSizeHeader)};
    for (Caption label : {Caption::FileName, Caption::Size, Caption::Rate14, Caption::Rate28,
                          Caption::Rate33, Caption::Rate56, Caption::Rate64, Caption::Rate128})
        m_captions[static_cast<std::size_t>(label)] = startCaption(label);
}

void HeadlessWindow::clearRow(std::size_t row) {
    if (row < m_cells.size())
        m_cells[row] = {};
}

// Shrinking the count keeps the stored cells, so raising it again shows them once more.
void HeadlessWindow::setRowCount(std::size_t rows) {
    m_rowCount = rows;
    if (m_cells.size() < rows)
        m_cells.resize(rows);
}

std::string HeadlessWindow::cell(int column, std::size_t row) const {
    if (row >= m_rowCount || row >= m_cells.size() || column < 0 || column > 1)
        return {};
    return m_cells[row][static_cast<std::size_t>(column)];
}

std::string HeadlessWindow::takeCell(int column, std::size_t row) {
    if (row >= m_rowCount || row >= m_cells.size() || column < 0 || column > 1)
        return {};
    return std::move(m_cells[row][static_cast<std::size_t>(column)]);
}

void HeadlessWindow::setCell(int column, std::size_t row, std::string_view text) {
    takeIntoCell(column, row, std::string(text));
}

// Writes even past the row count, growing the storage to row + 1 rows; a column other than 0 or 1
// is ignored.
void HeadlessWindow::takeIntoCell(int column, std::size_t row, std::string&& text) {
    if (column < 0 || column > 1)
        return;
    if (m_cells.size() <= row)
        m_cells.resize(row + 1);
    m_cells[row][static_cast<std::size_t>(column)] = std::move(text);
}

void HeadlessWindow::setCaption(Caption label, std::string_view text) {
    m_captions.at(static_cast<std::size_t>(label)) = text;
}

void HeadlessWindow::setVerdictVisible(Verdict label, bool visible) {
    (label == Verdict::Hinweis ? m_hinweisVisible : m_okVisible) = visible;
}

int HeadlessWindow::textWidth(std::string_view text) {
    return msSansSerifWidth(text);
}

const std::string& HeadlessWindow::caption(Caption label) const {
    return m_captions.at(static_cast<std::size_t>(label));
}

bool HeadlessWindow::verdictVisible(Verdict label) const {
    return label == Verdict::Hinweis ? m_hinweisVisible : m_okVisible;
}

} // namespace analysis
