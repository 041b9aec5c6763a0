#pragma once
// A grid of text cells with fixed rows at the top, drawn as Windows draws a
// string grid: fixed rows in button face with a raised edge, the other cells
// in the window colour, one-pixel lines between all cells, and the whole
// selected row in the highlight colours, with or without the focus.
//
// Rows scroll whole; columns scroll by pixels. Each scroll bar shows only when
// the rows or the columns do not fit. Cells cannot be edited, and columns and
// rows cannot be resized or moved. The grid has no fixed columns.

#include <QAbstractScrollArea>
#include <QString>

#include <vector>

namespace framework {

class StringGrid : public QAbstractScrollArea {
public:
    explicit StringGrid(QWidget* parent = nullptr);

    [[nodiscard]] int columnCount() const { return static_cast<int>(m_columnWidths.size()); }
    /// At least 1. New columns get the default width and empty cells.
    void setColumnCount(int columns);

    [[nodiscard]] int rowCount() const { return m_rowCount; }
    /// At least 1. Rows cut off lose their texts; new rows are empty. When the
    /// count leaves no row below the fixed ones, the fixed rows shrink to
    /// count - 1 for good. The selection stays on its row if that is still
    /// there and otherwise moves to the last row; the view then shows it.
    void setRowCount(int rows);

    [[nodiscard]] int fixedRows() const { return m_fixedRows; }
    /// Clamped to 0 ... rowCount() - 1.
    void setFixedRows(int rows);

    [[nodiscard]] int defaultColumnWidth() const { return m_defaultColumnWidth; }
    /// Also sets every column to this width.
    void setDefaultColumnWidth(int pixels);

    [[nodiscard]] int defaultRowHeight() const { return m_rowHeight; }
    /// The height of every row, without the grid line below it.
    void setDefaultRowHeight(int pixels);

    [[nodiscard]] int columnWidth(int column) const;
    /// Width without the grid line right of it; out-of-range columns are ignored.
    void setColumnWidth(int column, int pixels);

    /// A cell outside the grid reads as empty text.
    [[nodiscard]] QString cell(int column, int row) const;
    /// Writing a cell outside the grid does nothing.
    void setCell(int column, int row, const QString& text);

    /// The selected row: always one, never a fixed one.
    [[nodiscard]] int currentRow() const { return m_current; }
    /// Selects row (clamped to the rows that can be selected) and scrolls it into view.
    void setCurrentRow(int row);

    /// The first row shown below the fixed rows.
    [[nodiscard]] int topRow() const { return m_top; }

    /// Where a cell lies in the viewport; empty when it is scrolled out of view.
    [[nodiscard]] QRect cellRect(int column, int row) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    [[nodiscard]] int pitch() const { return m_rowHeight + lineWidth(); }
    /// One pixel, enlarged with the rest where pixels are.
    [[nodiscard]] static int lineWidth();
    /// From the cell's corner to its text, grown with the line of text.
    [[nodiscard]] static int textInset();
    [[nodiscard]] int columnLeft(int column) const;
    [[nodiscard]] int contentWidth() const;
    /// Scrollable rows that fit completely below the fixed ones.
    [[nodiscard]] int rowsInView() const;
    [[nodiscard]] int maxTopRow() const;
    /// The row under a viewport y, or -1.
    [[nodiscard]] int rowAt(int y) const;
    void updateScrollBars();
    void syncScrollBars();

    static constexpr int kTextInset = 2; // at 96 dpi

    [[nodiscard]] std::size_t cellIndex(int column, int row) const {
        return static_cast<std::size_t>(row) * m_columnWidths.size() +
               static_cast<std::size_t>(column);
    }

    // Row by row, in one block: a table of many rows makes no allocation per row.
    std::vector<QString> m_cells;
    int m_rowCount = 0;
    std::vector<int> m_columnWidths;
    int m_fixedRows = 1;
    int m_defaultColumnWidth = 64;
    int m_rowHeight = 24;
    int m_current = 1;
    int m_top = 1;
    int m_left = 0;
    int m_wheelAngle = 0;
    bool m_updatingScrollBars = false;
};

} // namespace framework
