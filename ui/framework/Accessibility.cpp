/*
 * Gives screen readers a view of the framework's label and string grid through a factory that Qt
 * consults for each object. A label reports its caption as its name. The grid becomes a table
 * whose children are one interface per cell. Each cell interface is made on first request by
 * cellAt, registered with Qt's accessibility cache and remembered by id in a map keyed by row and
 * column. Cells reach the grid through a guarded pointer and recheck its bounds on every query.
 * The grid's current row is the selection, and its fixed rows are column headers.
 */
#include "framework/Accessibility.h"

#include "framework/AutoSizeLabel.h"
#include "framework/StringGrid.h"
#include "framework/Text.h"

#include <QAccessibleWidget>
#include <QPointer>

#include <map>
#include <utility>

namespace framework {
namespace {

class LabelAccessible : public QAccessibleWidget {
public:
    explicit LabelAccessible(AutoSizeLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    [[nodiscard]] QString text(QAccessible::Text t) const override {
        // An accessible name set on the widget wins. Otherwise the caption is read through
        // readableCaption, and every other text kind comes from the widget as usual.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return readableCaption(static_cast<const AutoSizeLabel*>(widget())->caption());
        return QAccessibleWidget::text(t);
    }
};

class GridAccessible;

// One cell. Cells live in Qt's accessibility cache; the table keeps their ids.
class CellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    CellAccessible(StringGrid* grid, int row, int column)
        : m_grid(grid), m_row(row), m_column(column) {}

    // The row and column are fixed at creation, while the grid can shrink or be destroyed. So
    // every query first checks that the pointer is still alive and that the position still lies
    // inside the table.
    [[nodiscard]] bool isValid() const override {
        return m_grid && m_row < m_grid->rowCount() && m_column < m_grid->columnCount();
    }
    [[nodiscard]] QObject* object() const override { return nullptr; }
    [[nodiscard]] QWindow* window() const override {
        return m_grid ? m_grid->window()->windowHandle() : nullptr;
    }
    [[nodiscard]] QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(m_grid.data());
    }
    [[nodiscard]] QAccessibleInterface* child(int) const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    [[nodiscard]] QString text(QAccessible::Text t) const override {
        if (!isValid() || (t != QAccessible::Name && t != QAccessible::Value))
            return {};
        // Name and Value both give the cell's string; every other text kind is empty.
        return m_grid->cell(m_column, m_row);
    }
    void setText(QAccessible::Text, const QString&) override {}
    [[nodiscard]] QRect rect() const override {
        if (!isValid())
            return {};
        // cellRect is in viewport coordinates and null for a cell scrolled out of sight. Such a
        // cell reports an empty rectangle here and counts as invisible in state().
        const QRect inView = m_grid->cellRect(m_column, m_row);
        return inView.isNull()
                   ? QRect()
                   : QRect(m_grid->viewport()->mapToGlobal(inView.topLeft()), inView.size());
    }
    [[nodiscard]] QAccessible::Role role() const override {
        // Rows above fixedRows form the header. With one fixed row, row 0 is a column header and
        // row 1 the first data cell.
        return m_row < m_grid->fixedRows() ? QAccessible::ColumnHeader : QAccessible::Cell;
    }
    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State st;
        if (!isValid())
            return st;
        st.readOnly = true;
        // Header cells cannot be selected, in line with selectRow, which refuses fixed rows.
        st.selectable = m_row >= m_grid->fixedRows();
        st.selected = isSelected();
        st.invisible = m_grid->cellRect(m_column, m_row).isNull();
        return st;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TableCellInterface
                   ? static_cast<QAccessibleTableCellInterface*>(this)
                   : nullptr;
    }

    // QAccessibleTableCellInterface
    [[nodiscard]] bool isSelected() const override {
        // Selection is by whole rows: each cell of the grid's current row is selected.
        return isValid() && m_row == m_grid->currentRow();
    }
    [[nodiscard]] QList<QAccessibleInterface*> columnHeaderCells() const override;
    [[nodiscard]] QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    [[nodiscard]] int columnIndex() const override { return m_column; }
    [[nodiscard]] int rowIndex() const override { return m_row; }
    [[nodiscard]] int columnExtent() const override { return 1; }
    [[nodiscard]] int rowExtent() const override { return 1; }
    [[nodiscard]] QAccessibleInterface* table() const override { return parent(); }

private:
    QPointer<StringGrid> m_grid;
    int m_row;
    int m_column;
};

class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit GridAccessible(StringGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {}
    // The cells are registered with Qt's cache, which owns them. Deleting them by id when the
    // table goes keeps the cache from holding cells of a vanished grid.
    ~GridAccessible() override {
        for (const auto& [cell, id] : m_cells)
            QAccessible::deleteAccessibleInterface(id);
    }
    GridAccessible(const GridAccessible&) = delete;
    GridAccessible& operator=(const GridAccessible&) = delete;

    [[nodiscard]] StringGrid* grid() const { return static_cast<StringGrid*>(widget()); }

    // The cells are the table's children, row by row; the scroll bars are left out.
    [[nodiscard]] int childCount() const override {
        // Children are counted row by row, so index = row * columns + column. With 2 columns,
        // index 5 is row 2, column 1, and child() divides it back that way.
        return grid()->rowCount() * grid()->columnCount();
    }
    [[nodiscard]] QAccessibleInterface* child(int index) const override {
        const int columns = grid()->columnCount();
        if (index < 0 || index >= childCount())
            return nullptr;
        return cellAt(index / columns, index % columns);
    }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
        // Only this table's cells are its children.
        auto* node = const_cast<QAccessibleInterface*>(child);
        const auto* cell = node ? node->tableCellInterface() : nullptr;
        // Another table's cell has the same kind of interface. The parent check keeps its row and
        // column from being mapped into this table's indexes.
        if (cell == nullptr || node->parent() != this)
            return -1;
        return cell->rowIndex() * grid()->columnCount() + cell->columnIndex();
    }
    [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override {
        // A linear scan over all cells that compares screen rectangles. Cells out of sight have
        // empty rectangles and never match.
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface* c = child(i); c->rect().contains(x, y))
                return c;
        return nullptr;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TableInterface ? static_cast<QAccessibleTableInterface*>(this)
                                                   : QAccessibleWidget::interface_cast(type);
    }

    // QAccessibleTableInterface
    [[nodiscard]] QAccessibleInterface* caption() const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface* summary() const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface* cellAt(int row, int column) const override {
        if (row < 0 || column < 0 || row >= grid()->rowCount() || column >= grid()->columnCount())
            return nullptr;
        // Each position gets one interface for the table's life. A repeated request returns the
        // cached one through its id, so a screen reader meets the same object for the same cell.
        const auto key = std::make_pair(row, column);
        if (const auto found = m_cells.find(key); found != m_cells.end())
            return QAccessible::accessibleInterface(found->second);
        auto* cell = new CellAccessible(grid(), row, column);
        m_cells.emplace(key, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }
    // The current row counts as selected in full, so the count is one row's width of cells.
    [[nodiscard]] int selectedCellCount() const override { return columnCount(); }
    [[nodiscard]] QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        for (int c = 0; c < columnCount(); ++c)
            cells << cellAt(grid()->currentRow(), c);
        return cells;
    }
    [[nodiscard]] QString columnDescription(int column) const override {
        // Column headings are the text of row 0 when there are fixed rows; a grid without fixed
        // rows has none.
        return grid()->fixedRows() > 0 ? grid()->cell(column, 0) : QString();
    }
    [[nodiscard]] QString rowDescription(int) const override { return {}; }
    [[nodiscard]] int selectedColumnCount() const override { return 0; }
    [[nodiscard]] int selectedRowCount() const override { return 1; }
    [[nodiscard]] QList<int> selectedColumns() const override { return {}; }
    [[nodiscard]] QList<int> selectedRows() const override { return {grid()->currentRow()}; }
    [[nodiscard]] bool isColumnSelected(int) const override { return false; }
    [[nodiscard]] bool isRowSelected(int row) const override { return row == grid()->currentRow(); }
    bool selectRow(int row) override {
        // Only data rows can be selected. A header row or a row past the end is refused, and the
        // grid's current row stays as it was.
        if (row < grid()->fixedRows() || row >= grid()->rowCount())
            return false;
        grid()->setCurrentRow(row);
        return true;
    }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    [[nodiscard]] int columnCount() const override { return grid()->columnCount(); }
    [[nodiscard]] int rowCount() const override { return grid()->rowCount(); }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    // mutable because cellAt is const in Qt's interface yet fills this cache on first request.
    mutable std::map<std::pair<int, int>, QAccessible::Id> m_cells;
};

QList<QAccessibleInterface*> CellAccessible::columnHeaderCells() const {
    QList<QAccessibleInterface*> headers;
    if (!isValid())
        return headers;
    auto* table = parent() ? parent()->tableInterface() : nullptr;
    // One header cell per fixed row in this cell's column, fetched through the table so that they
    // come from the same cache. If the grid's interface offers no table interface, the list stays
    // empty.
    for (int row = 0; table != nullptr && row < m_grid->fixedRows(); ++row)
        headers << table->cellAt(row, m_column);
    return headers;
}

// For anything other than these two classes this returns null, which leaves the object to Qt's
// default interfaces.
QAccessibleInterface* factory(const QString& className, QObject* object) {
    Q_UNUSED(className);
    if (auto* label = dynamic_cast<AutoSizeLabel*>(object))
        return new LabelAccessible(label);
    if (auto* grid = dynamic_cast<StringGrid*>(object))
        return new GridAccessible(grid);
    return nullptr;
}

} // namespace

void installAccessibility() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(&factory);
}

} // namespace framework
