/*
 * A scrollable grid of text cells drawn by hand on a QAbstractScrollArea viewport, with fixed rows
 * pinned at the top and one selected row below them. Cell texts live in one row-major vector whose
 * stride is the column count, and it is sized together with m_columnWidths and m_rowCount. Every
 * setter that changes the shape, the selection or a size ends in updateScrollBars, directly or
 * through setCurrentRow. That method decides which bars show, clamps m_top and m_left, and pushes
 * them to the bars; moves of a bar come back through scrollContentsBy. Keys, mouse and wheel all
 * move the selection through setCurrentRow, which also scrolls it into view.
 */
#include "framework/StringGrid.h"

#include "framework/PixelDoubling.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <utility>

namespace framework {

// Starts as 5 columns by 5 rows, so the cell block needs 5 × 5 = 25 entries; with m_fixedRows,
// m_current and m_top all starting at 1, the first row is fixed and the second selected.
StringGrid::StringGrid(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills the whole viewport with the Base colour itself, so an automatic background
    // fill would only be painted over.
    viewport()->setAutoFillBackground(false);
    // The vertical bar's value is the top row index, so one arrow click on the bar scrolls exactly
    // one row.
    verticalScrollBar()->setSingleStep(1);
    m_columnWidths.assign(5, m_defaultColumnWidth);
    m_rowCount = 5;
    m_cells.assign(25, QString());
    updateScrollBars();
}

// Every grid line is pixelFactor() pixels thick; pitch() and columnLeft add it after each row and
// each column.
int StringGrid::lineWidth() {
    return pixelFactor();
}

// kTextInset is passed through controlPixels and then multiplied by pixelFactor(); paintEvent uses
// the result as the gap from the cell's top-left corner to its text, both across and down.
int StringGrid::textInset() {
    return controlPixels(kTextInset) * pixelFactor();
}

void StringGrid::setColumnCount(int columns) {
    columns = std::max(1, columns);
    // Cells are stored row by row with the column count as stride, so a new count moves every cell
    // and the block is rebuilt, keeping the first min(old, new) columns of each row. Example:
    // going from 3 columns to 2, row 1 column 0 moves from index 1 × 3 + 0 = 3 to 1 × 2 + 0 = 2,
    // and column 2 is dropped.
    if (columns != columnCount()) {
        const auto rows = static_cast<std::size_t>(m_rowCount);
        // The old stride is read from m_columnWidths, so the widths must be resized only after the
        // cells have been moved, as below.
        const auto before = m_columnWidths.size();
        const auto kept = std::min(before, static_cast<std::size_t>(columns));
        std::vector<QString> cells(rows * static_cast<std::size_t>(columns));
        for (std::size_t row = 0; row < rows; ++row)
            for (std::size_t c = 0; c < kept; ++c)
                cells[row * static_cast<std::size_t>(columns) + c] =
                    std::move(m_cells[row * before + c]);
        m_cells = std::move(cells);
    }
    // Kept columns keep their widths; added ones get m_defaultColumnWidth.
    m_columnWidths.resize(static_cast<std::size_t>(columns), m_defaultColumnWidth);
    updateScrollBars();
    viewport()->update();
}

void StringGrid::setRowCount(int rows) {
    rows = std::max(1, rows);
    // An analysis asks for every row it lists, and again for a file it already has.
    if (rows == rowCount())
        return;
    // Rows are whole blocks at the end of the vector, so resizing keeps the leading rows' texts in
    // place and only drops or appends rows; the stride stays the same.
    m_cells.resize(static_cast<std::size_t>(rows) * m_columnWidths.size());
    m_rowCount = rows;
    // With no row left to select, the fixed rows give way, and they do not come back.
    if (m_fixedRows >= rows)
        m_fixedRows = rows - 1;
    // Clamping to rows - 1 brings back a selection that lay below the cut; setCurrentRow then
    // clamps again against the fixed rows and updates the top row and the bars.
    setCurrentRow(std::min(m_current, rows - 1));
}

void StringGrid::setFixedRows(int rows) {
    // At least one row must stay selectable, so rowCount() - 1 is the most allowed. setCurrentRow
    // then pushes the selection and m_top below the new fixed rows. Example: with 5 rows, asking
    // for 7 gives 4 fixed rows and selects row 4.
    m_fixedRows = std::clamp(rows, 0, rowCount() - 1);
    setCurrentRow(m_current);
}

void StringGrid::setDefaultColumnWidth(int pixels) {
    m_defaultColumnWidth = std::max(0, pixels);
    // Resets every column, including those set by setColumnWidth.
    std::fill(m_columnWidths.begin(), m_columnWidths.end(), m_defaultColumnWidth);
    updateScrollBars();
    viewport()->update();
}

void StringGrid::setDefaultRowHeight(int pixels) {
    m_rowHeight = std::max(1, pixels);
    // The row height changes pitch() and so rowsInView(); setCurrentRow re-derives m_top and the
    // bars from it.
    setCurrentRow(m_current);
}

int StringGrid::columnWidth(int column) const {
    // Out-of-range columns read as width 0.
    return column >= 0 && column < columnCount() ? m_columnWidths[static_cast<std::size_t>(column)]
                                                 : 0;
}

void StringGrid::setColumnWidth(int column, int pixels) {
    if (column < 0 || column >= columnCount())
        return;
    m_columnWidths[static_cast<std::size_t>(column)] = std::max(0, pixels);
    updateScrollBars();
    viewport()->update();
}

QString StringGrid::cell(int column, int row) const {
    if (column < 0 || column >= columnCount() || row < 0 || row >= rowCount())
        return {};
    return m_cells[cellIndex(column, row)];
}

void StringGrid::setCell(int column, int row, const QString& text) {
    if (column < 0 || column >= columnCount() || row < 0 || row >= rowCount())
        return;
    m_cells[cellIndex(column, row)] = text;
    // An analysis fills many rows out of sight; only rows on screen need drawing
    // (the one cut off at the bottom too).
    if (row < m_fixedRows || (row >= m_top && row <= m_top + rowsInView()))
        viewport()->update();
}

void StringGrid::setCurrentRow(int row) {
    // The selection is never a fixed row. This relies on m_fixedRows ≤ rowCount() - 1, which
    // setRowCount and setFixedRows keep.
    m_current = std::clamp(row, m_fixedRows, rowCount() - 1);
    // Scrolls just enough to show the selection. Example: with m_top 1 and 9 rows in view,
    // selecting row 12 sets m_top to 12 - 9 + 1 = 4, so rows 4 to 12 show below the fixed ones.
    if (m_current < m_top)
        m_top = m_current;
    else if (m_current >= m_top + rowsInView())
        m_top = m_current - rowsInView() + 1;
    // Bounds m_top again, since after the rows shrink the step above can leave it past the last
    // full page.
    m_top = std::clamp(m_top, m_fixedRows, maxTopRow());
    updateScrollBars();
    viewport()->update();
}

int StringGrid::columnLeft(int column) const {
    // Each column adds its width plus one grid line. Example: widths 64 and 64 with a line of 1
    // put column 2 at 130, which is also the content width, trailing line included.
    int x = 0;
    for (int c = 0; c < column; ++c)
        x += m_columnWidths[static_cast<std::size_t>(c)] + lineWidth();
    return x;
}

int StringGrid::contentWidth() const {
    return columnLeft(columnCount());
}

int StringGrid::rowsInView() const {
    return std::max(1, (viewport()->height() - m_fixedRows * pitch()) / pitch());
}

int StringGrid::maxTopRow() const {
    // The top row at which the last row sits at the bottom: with 20 rows and 9 in view that is 11.
    // It is never below m_fixedRows.
    return std::max(m_fixedRows, rowCount() - rowsInView());
}

int StringGrid::rowAt(int y) const {
    if (y < 0)
        return -1;
    // The first slots hold the fixed rows; later slots count on from m_top. Example: one fixed
    // row, m_top 10 and pitch 25 put y 80 in slot 3, which is row 10 + 2 = 12.
    const int slot = y / pitch();
    const int row = slot < m_fixedRows ? slot : m_top + (slot - m_fixedRows);
    // Space below the last row also gives -1.
    return row < rowCount() ? row : -1;
}

QRect StringGrid::cellRect(int column, int row) const {
    if (column < 0 || column >= columnCount() || row < 0 || row >= rowCount())
        return {};
    int slot = row;
    // Rows scrolled off above have no place on screen; rows below the view get a rectangle that
    // the intersection test below discards.
    if (row >= m_fixedRows) {
        if (row < m_top)
            return {};
        slot = m_fixedRows + (row - m_top);
    }
    // x is shifted left by the horizontal scroll offset m_left; y is the slot times the pitch.
    const QRect r(columnLeft(column) - m_left, slot * pitch(), columnWidth(column), m_rowHeight);
    return r.intersects(viewport()->rect()) ? r : QRect();
}

void StringGrid::updateScrollBars() {
    // The policy changes below can lay the area out again and so reach resizeEvent, which calls
    // back here; the flag makes such a nested call return at once.
    if (m_updatingScrollBars)
        return;
    m_updatingScrollBars = true;
    // Which bars are needed depends on the other bar's room; settle it from
    // the outer size so the answer does not depend on the current bars.
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // The room is the widget inside its frame with no bars at all, so the result is the same
    // whichever bars are shown now.
    const int frame = frameWidth();
    const int roomWidth = width() - 2 * frame;
    const int roomHeight = height() - 2 * frame;
    const int rowsHeight = rowCount() * pitch();
    bool needH = false;
    bool needV = false;
    // Each pass feeds one bar's answer into the other. Example: content 300 wide, room 310 by 400,
    // rows 500 high, bar 17. The first pass gives no horizontal bar but a vertical one. The
    // second, with 310 - 17 = 293 of width left, adds the horizontal bar too. The third leaves
    // both as they are.
    for (int pass = 0; pass < 3; ++pass) {
        needH = contentWidth() > roomWidth - (needV ? extent : 0);
        needV = rowsHeight > roomHeight - (needH ? extent : 0);
    }
    // Setting a policy lays the area out again even when it stays the same,
    // and this runs for every row added.
    const Qt::ScrollBarPolicy horizontal = needH ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    const Qt::ScrollBarPolicy vertical = needV ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (horizontalScrollBarPolicy() != horizontal)
        setHorizontalScrollBarPolicy(horizontal);
    if (verticalScrollBarPolicy() != vertical)
        setVerticalScrollBarPolicy(vertical);
    // Clamped against the viewport size that the new policies give; m_left is at most the part of
    // the content that sticks out beyond the viewport's width.
    m_top = std::clamp(m_top, m_fixedRows, maxTopRow());
    m_left = std::clamp(m_left, 0, std::max(0, contentWidth() - viewport()->width()));
    syncScrollBars();
    m_updatingScrollBars = false;
}

void StringGrid::syncScrollBars() {
    QScrollBar* v = verticalScrollBar();
    // Signals are blocked so that setting range and value here does not run scrollContentsBy,
    // which would read the bars back into m_top and m_left while they are still being set.
    const QSignalBlocker blockV(v);
    // The range starts at m_fixedRows, so the bar's value is m_top itself, with no offset.
    v->setRange(m_fixedRows, maxTopRow());
    v->setPageStep(rowsInView());
    v->setValue(m_top);
    QScrollBar* h = horizontalScrollBar();
    const QSignalBlocker blockH(h);
    h->setRange(0, std::max(0, contentWidth() - viewport()->width()));
    h->setPageStep(std::max(1, viewport()->width()));
    // Arrow keys and the bar's arrows scroll a quarter of the default column width: 16 pixels at
    // the default of 64.
    h->setSingleStep(std::max(1, m_defaultColumnWidth / 4));
    h->setValue(m_left);
}

void StringGrid::scrollContentsBy(int, int) {
    // The deltas are not used. The bars, whose values are m_top and m_left, are read directly and
    // the whole viewport is redrawn.
    m_top = verticalScrollBar()->value();
    m_left = horizontalScrollBar()->value();
    viewport()->update();
}

void StringGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A new size changes which bars are needed and how many rows fit.
    updateScrollBars();
}

void StringGrid::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // Redraws so that paintEvent's focus frame appears or goes.
    viewport()->update();
}

void StringGrid::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void StringGrid::keyPressEvent(QKeyEvent* event) {
    // Alt combinations are ignored here so they pass on to the parent.
    if (event->modifiers() & Qt::AltModifier) {
        event->ignore();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up:
        setCurrentRow(m_current - 1);
        break;
    case Qt::Key_Down:
        setCurrentRow(m_current + 1);
        break;
    case Qt::Key_PageUp:
        // The page keys move the selection by one view of rows; setCurrentRow clamps at both ends
        // and scrolls.
        setCurrentRow(m_current - rowsInView());
        break;
    case Qt::Key_PageDown:
        setCurrentRow(m_current + rowsInView());
        break;
    case Qt::Key_Home:
        setCurrentRow(m_fixedRows);
        break;
    case Qt::Key_End:
        setCurrentRow(rowCount() - 1);
        break;
    case Qt::Key_Left:
        // Left and Right only scroll sideways, by the bar's single step; the bar's change of value
        // reaches scrollContentsBy.
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Right:
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    default:
        // Typed characters, Enter and Esc belong to the window.
        event->ignore();
        return;
    }
    event->accept();
}

void StringGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // A click on a fixed row, or below the last row (where rowAt gives -1), leaves the
        // selection alone.
        const int row = rowAt(event->position().toPoint().y());
        if (row >= m_fixedRows)
            setCurrentRow(row);
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void StringGrid::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        const int y = event->position().toPoint().y();
        // Dragging above the scrollable rows or below the viewport moves one row for each mouse
        // move event, so the grid keeps scrolling while the mouse keeps moving outside.
        if (y < m_fixedRows * pitch())
            setCurrentRow(m_current - 1);
        else if (y >= viewport()->height())
            setCurrentRow(m_current + 1);
        else if (const int row = rowAt(y); row >= m_fixedRows)
            setCurrentRow(row);
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void StringGrid::wheelEvent(QWheelEvent* event) {
    // Deltas are summed, and each full 120 moves the selection one row, with the rest kept for
    // later events. Example: three events of 40 move once, on the third. A total of -150 moves one
    // row down and keeps -30.
    m_wheelAngle += event->angleDelta().y();
    const int steps = m_wheelAngle / 120;
    m_wheelAngle -= steps * 120;
    if (steps != 0)
        setCurrentRow(m_current - steps);
    // The wheel moves the selection, not just the view, and the event is never passed on.
    event->accept();
}

void StringGrid::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QPalette& pal = palette();
    painter.fillRect(viewport()->rect(), pal.color(QPalette::Base));
    // Normal cells are parted by light grey lines, fixed rows by black ones.
    const QColor normalLine(192, 192, 192);
    const QColor fixedLine(Qt::black);
    const int baseline = fontMetrics().ascent();
    const int viewHeight = viewport()->height();
    const int line = lineWidth();
    const int inset = textInset();
    const int enlarged = pixelFactor();

    // Draws one row at viewport y. For each column it draws the lines to the right of and below
    // the cell, then the fixed rows' raised face or the selection's highlight, then the text
    // clipped to the cell.
    auto paintRow = [&](int row, int y) {
        const bool fixed = row < m_fixedRows;
        const bool selected = !fixed && row == m_current;
        for (int c = 0; c < columnCount(); ++c) {
            const QRect cellBox(columnLeft(c) - m_left, y, columnWidth(c), m_rowHeight);
            // Skips columns that lie wholly to the left or right of the viewport, their line
            // included.
            if (cellBox.right() + line < 0 || cellBox.left() >= viewport()->width())
                continue;
            const QColor gridLine = fixed ? fixedLine : normalLine;
            // QRect::right() is the last pixel inside the cell, so the vertical line starts just
            // past it. The horizontal line is one line wider so it fills the corner where both
            // meet.
            painter.fillRect(cellBox.right() + 1, y, line, m_rowHeight + line, gridLine);
            painter.fillRect(cellBox.left(), y + m_rowHeight, cellBox.width() + line, line,
                             gridLine);
            // A zero-width column keeps its lines but gets no face and no text.
            if (cellBox.isEmpty())
                continue;
            if (fixed) {
                painter.fillRect(cellBox, pal.color(QPalette::Button));
                const QColor light = pal.color(QPalette::Light);
                const QColor dark = pal.color(QPalette::Dark);
                // Light top and left edges over dark right and bottom ones, all inside the cell,
                // give the raised look.
                painter.fillRect(cellBox.left(), cellBox.top(), cellBox.width(), line, light);
                painter.fillRect(cellBox.left(), cellBox.top(), line, cellBox.height(), light);
                painter.fillRect(cellBox.right() + 1 - line, cellBox.top(), line, cellBox.height(),
                                 dark);
                painter.fillRect(cellBox.left(), cellBox.bottom() + 1 - line, cellBox.width(), line,
                                 dark);
            } else if (selected) {
                painter.fillRect(cellBox, pal.color(QPalette::Highlight));
            }
            const QString& text = m_cells[cellIndex(c, row)];
            if (text.isEmpty())
                continue;
            painter.save();
            painter.setClipRect(cellBox);
            painter.setPen(pal.color(fixed      ? QPalette::ButtonText
                                     : selected ? QPalette::HighlightedText
                                                : QPalette::Text));
            // At a pixelFactor() of 1 the text goes straight onto the viewport, on the baseline
            // below the inset. Otherwise paintPixels draws it into the box inside the inset.
            if (enlarged == 1) {
                painter.drawText(cellBox.left() + inset, y + inset + baseline, text);
            } else {
                const QRect textBox(cellBox.left() + inset, y + inset, cellBox.width() - inset,
                                    cellBox.height() - inset);
                paintPixels(painter, textBox, [&text](QPainter& pixels) {
                    pixels.drawText(0, pixels.fontMetrics().ascent(), text);
                });
            }
            painter.restore();
        }
    };

    int y = 0;
    // Fixed rows are drawn first from the top, then the scrollable rows from m_top, until y passes
    // the viewport's bottom; a partly visible last row is drawn too.
    for (int row = 0; row < m_fixedRows && y < viewHeight; ++row, y += pitch())
        paintRow(row, y);
    for (int row = m_top; row < rowCount() && y < viewHeight; ++row, y += pitch())
        paintRow(row, y);

    if (hasFocus()) {
        // The focus frame spans the selected row from column 0's left edge to the last cell's
        // right edge: contentWidth() minus the trailing grid line.
        const QRect selection = cellRect(0, m_current);
        if (!selection.isNull()) {
            QStyleOptionFocusRect option;
            option.initFrom(this);
            option.rect =
                QRect(selection.left(), selection.top(), contentWidth() - lineWidth(), m_rowHeight);
            option.backgroundColor = pal.color(QPalette::Highlight);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
        }
    }
}

} // namespace framework
