#pragma once
// The open dialog's rows for files whose names are not UTF-8.
//
// On POSIX, Qt's folder iterator skips every name that is not valid UTF-8, so
// the file dialog's model never holds such a file and no look-up by a QString
// can name it. This proxy, set on the dialog, adds one row for each such file
// of every folder the dialog shows, after the folder's own rows: named as the
// program names every file (framework::fromBytes, so "p\xe4ge.html" reads
// "päge.html"), with size, type and date like its neighbours. Each added row
// keeps the file's bytes, so it opens its own file even where a UTF-8 name
// reads the same. Folders with such names get no row: the dialog could not
// enter them.

#include <QAbstractProxyModel>
#include <QPersistentModelIndex>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractItemView;
class QFileDialog;
class QFileSystemModel;

namespace framework {

class UndecodableNameRows : public QAbstractProxyModel {
public:
    /// Sets a new UndecodableNameRows on dialog (a widget dialog, which owns
    /// it from then on) and teaches the dialog's views to choose an added row
    /// as they choose their own: a click writes its name into the name field,
    /// a double click or Enter opens it.
    static UndecodableNameRows& addTo(QFileDialog& dialog);

    /// The host path of the added row that the dialog has selected, or
    /// nothing when the selection is none of them (then the dialog's own
    /// answer names the file).
    [[nodiscard]] std::optional<std::string> chosenHostPath() const;

    /// Selects the added row for hostPath in the dialog's current folder,
    /// without touching the name field. Returns false when there is none.
    bool selectHostPath(const std::string& hostPath);

    /// Reads every folder that has added rows again (names come and go).
    void relist();

    void setSourceModel(QAbstractItemModel* source) override;
    [[nodiscard]] QModelIndex index(int row, int column,
                                    const QModelIndex& parent = {}) const override;
    [[nodiscard]] QModelIndex parent(const QModelIndex& child) const override;
    [[nodiscard]] QModelIndex sibling(int row, int column, const QModelIndex& idx) const override;
    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] bool hasChildren(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    [[nodiscard]] bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    /// The added rows have no source: they map to an invalid index.
    [[nodiscard]] QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    [[nodiscard]] QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;

private:
    struct Row {
        std::string hostPath;
        QString name;
        QString size;
        QString type;
        QString time;
        bool matchesFilter = true;
        friend bool operator==(const Row&, const Row&) = default;
    };
    // One folder of the source, and the rows added to it. Proxy indexes
    // carry their folder, which lives as long as the proxy's source does.
    struct Folder {
        QPersistentModelIndex source; // invalid for the top
        std::vector<Row> rows;
        bool listed = false;
    };

    explicit UndecodableNameRows(QFileDialog& dialog);
    [[nodiscard]] QFileSystemModel* files() const;
    [[nodiscard]] Folder* folderOf(const QModelIndex& sourceParent) const;
    [[nodiscard]] Folder* folderAt(const QModelIndex& proxyIndex) const;
    [[nodiscard]] const Row* addedRow(const QModelIndex& proxyIndex) const;
    [[nodiscard]] int sourceRows(const Folder& folder) const;
    [[nodiscard]] const std::vector<Row>& rowsOf(Folder& folder) const;
    [[nodiscard]] std::vector<Row> readRows(const Folder& folder) const;
    void relist(Folder& folder);
    void relistPath(const QString& path);
    void watchSource();
    void teachView(QAbstractItemView& view);
    bool eventFilter(QObject* watched, QEvent* event) override;

    QFileDialog& m_dialog;
    mutable std::vector<std::unique_ptr<Folder>> m_folders;
    std::vector<QAbstractItemView*> m_views;
    std::vector<QPersistentModelIndex> m_layoutKept;
    std::vector<QModelIndex> m_layoutFrom;
};

} // namespace framework
