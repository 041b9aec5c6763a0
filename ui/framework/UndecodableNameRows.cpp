/*
 * A proxy model set into a QFileDialog that shows every row of its QFileSystemModel source. At the
 * end of each folder it adds rows for files whose names are not valid UTF-8, read through
 * platform::makeHostFolderAccess. Each source parent gets a Folder, kept in m_folders, that holds
 * its added rows; every proxy index carries its parent's Folder as internal pointer, and rows at
 * or past the source's row count are added rows. Source signals are passed on with the same row
 * numbers, and directoryLoaded and filterSelected refresh the added rows. Filters on the dialog's
 * views open an added row and put its name in the name field, while chosenHostPath and
 * selectHostPath give and take an added row's exact host path.
 */
#include "framework/UndecodableNameRows.h"

#include "framework/Text.h"

#include "base/Encoding.h"
#include "platform/SiteWalk.h"

#include <QAbstractFileIconProvider>
#include <QAbstractItemView>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScopedValueRollback>

#include <algorithm>

namespace framework {

namespace {

bool isUtf8(const std::string& name) {
    // A name counts as UTF-8 when base::asUtf8 returns it unchanged; such names are left to the
    // source model.
    return base::asUtf8(name) == name;
}

bool matchesAny(const QString& name, const QStringList& patterns, Qt::CaseSensitivity letterCase) {
    // An empty pattern list lets every name through; each pattern is a wildcard, matched with the
    // model's case sensitivity.
    return patterns.isEmpty() ||
           std::any_of(patterns.begin(), patterns.end(), [&](const QString& pattern) {
               return QRegularExpression::fromWildcard(pattern, letterCase).match(name).hasMatch();
           });
}

} // namespace

UndecodableNameRows::UndecodableNameRows(QFileDialog& dialog) : m_dialog(dialog) {
    // m_folders is never empty: its first entry stands for the invalid source parent, and folderOf
    // returns it for the top level.
    m_folders.push_back(std::make_unique<Folder>());
}

UndecodableNameRows& UndecodableNameRows::addTo(QFileDialog& dialog) {
    auto* rows = new UndecodableNameRows(dialog);
    dialog.setProxyModel(rows); // the dialog takes ownership
    // Views whose model is not this proxy are left alone.
    for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>()) {
        if (view->model() == rows)
            rows->teachView(*view);
    }
    // A new name filter changes which added rows match or show, so every listed folder is read
    // again.
    connect(&dialog, &QFileDialog::filterSelected, rows, [rows] { rows->relist(); });
    return *rows;
}

QFileSystemModel* UndecodableNameRows::files() const {
    return qobject_cast<QFileSystemModel*>(sourceModel());
}

void UndecodableNameRows::setSourceModel(QAbstractItemModel* source) {
    beginResetModel();
    // Drops every connection from the old source to this proxy, the forwarded signals included.
    if (sourceModel() != nullptr)
        disconnect(sourceModel(), nullptr, this, nullptr);
    QAbstractProxyModel::setSourceModel(source);
    // The old Folders hold the old source's indexes, so all of them are replaced, inside the reset
    // so that no index pointing at them stays in use.
    m_folders.clear();
    m_folders.push_back(std::make_unique<Folder>());
    if (source != nullptr)
        watchSource();
    endResetModel();
}

// The source's own rows keep their numbers; the added rows follow them.
void UndecodableNameRows::watchSource() {
    QAbstractItemModel* source = sourceModel();
    // Row numbers pass through unchanged. The source's rows come first and the added rows after
    // them, so a source insert at first..last is the same range here, and the added rows just move
    // down.
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                beginInsertRows(mapFromSource(parent), first, last);
            });
    connect(source, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                beginRemoveRows(mapFromSource(parent), first, last);
            });
    connect(source, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this,
            [this](const QModelIndex& from, int first, int last, const QModelIndex& to, int row) {
                beginMoveRows(mapFromSource(from), first, last, mapFromSource(to), row);
            });
    connect(source, &QAbstractItemModel::rowsMoved, this, [this] { endMoveRows(); });
    connect(source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QList<int>& roles) {
                emit dataChanged(mapFromSource(topLeft), mapFromSource(bottomRight), roles);
            });
    connect(source, &QAbstractItemModel::headerDataChanged, this,
            &QAbstractItemModel::headerDataChanged);
    // Maps the parents named in the source's layout signals to proxy indexes for the layout
    // signals this proxy sends.
    const auto mapped = [this](const QList<QPersistentModelIndex>& parents) {
        QList<QPersistentModelIndex> result;
        for (const QPersistentModelIndex& parent : parents)
            result << QPersistentModelIndex(mapFromSource(parent));
        return result;
    };
    // A new order of the source's rows leaves the added rows where they are.
    connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this,
            [this, mapped](const QList<QPersistentModelIndex>& parents,
                           QAbstractItemModel::LayoutChangeHint hint) {
                emit layoutAboutToBeChanged(mapped(parents), hint);
                m_layoutFrom.clear();
                m_layoutKept.clear();
                // Before the source reorders, each persistent proxy index of a source row is
                // paired with a persistent source index, which follows that row as it moves.
                for (const QModelIndex& kept : persistentIndexList()) {
                    if (addedRow(kept) != nullptr)
                        continue;
                    m_layoutFrom.push_back(kept);
                    m_layoutKept.emplace_back(mapToSource(kept));
                }
            });
    connect(source, &QAbstractItemModel::layoutChanged, this,
            [this, mapped](const QList<QPersistentModelIndex>& parents,
                           QAbstractItemModel::LayoutChangeHint hint) {
                // After the reorder, each stored proxy index is moved to where its source row now
                // maps.
                for (std::size_t i = 0; i < m_layoutFrom.size(); ++i)
                    changePersistentIndex(m_layoutFrom[i], mapFromSource(m_layoutKept[i]));
                m_layoutFrom.clear();
                m_layoutKept.clear();
                emit layoutChanged(mapped(parents), hint);
            });
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        // Source indexes held by Folders are gone after a reset, so the list starts over with only
        // the top-level Folder.
        m_folders.clear();
        m_folders.push_back(std::make_unique<Folder>());
        endResetModel();
    });
    // directoryLoaded names a folder path; relistPath reads again the Folders with that path.
    if (QFileSystemModel* model = files())
        connect(model, &QFileSystemModel::directoryLoaded, this,
                [this](const QString& path) { relistPath(path); });
}

UndecodableNameRows::Folder* UndecodableNameRows::folderOf(const QModelIndex& sourceParent) const {
    if (!sourceParent.isValid())
        return m_folders.front().get();
    // Folders are keyed by the column-0 index, so all columns of a source row share one Folder and
    // one set of added rows.
    const QModelIndex first = sourceParent.siblingAtColumn(0);
    for (const auto& folder : m_folders) {
        if (folder->source.isValid() && folder->source == first)
            return folder.get();
    }
    // A parent seen for the first time gets a new Folder with nothing listed yet. Though the
    // method is const, it adds to m_folders. unique_ptr keeps each Folder at a fixed address as
    // the vector grows, which the raw pointers in handed-out indexes need.
    auto folder = std::make_unique<Folder>();
    folder->source = first;
    m_folders.push_back(std::move(folder));
    return m_folders.back().get();
}

UndecodableNameRows::Folder* UndecodableNameRows::folderAt(const QModelIndex& proxyIndex) const {
    // The pointer names the Folder of the index's parent, set by index() and mapFromSource through
    // folderOf.
    return static_cast<Folder*>(proxyIndex.internalPointer());
}

int UndecodableNameRows::sourceRows(const Folder& folder) const {
    return sourceModel()->rowCount(folder.source);
}

const UndecodableNameRows::Row* UndecodableNameRows::addedRow(const QModelIndex& proxyIndex) const {
    if (!proxyIndex.isValid() || proxyIndex.model() != this)
        return nullptr;
    Folder& folder = *folderAt(proxyIndex);
    // Rows past the source's count index the Folder's added rows. Example: with 10 source rows and
    // 3 added ones, proxy row 11 is added row 1, and row 13 is out of range and gives nullptr.
    const int added = proxyIndex.row() - sourceRows(folder);
    if (added < 0 || !folder.listed || static_cast<std::size_t>(added) >= folder.rows.size())
        return nullptr;
    return &folder.rows[static_cast<std::size_t>(added)];
}

const std::vector<UndecodableNameRows::Row>& UndecodableNameRows::rowsOf(Folder& folder) const {
    if (!folder.listed) {
        // A Folder is read once, the first time its row count is asked for; later changes come
        // only through relist.
        folder.rows = readRows(folder);
        folder.listed = true;
    }
    return folder.rows;
}

std::vector<UndecodableNameRows::Row> UndecodableNameRows::readRows(const Folder& folder) const {
    const QFileSystemModel* model = files();
    // Added rows appear only for a QFileSystemModel source, only in a folder, and only when the
    // filter lists files.
    if (model == nullptr || !folder.source.isValid() || !model->isDir(folder.source))
        return {};
    const QDir::Filters filter = model->filter();
    if (!filter.testFlag(QDir::Files))
        return {};
    // QFile::encodeName gives the folder path in the host's bytes, and a '/' is added so that
    // entry names can be appended directly.
    std::string path = QFile::encodeName(model->filePath(folder.source)).toStdString();
    if (path.empty())
        return {};
    if (path.back() != '/')
        path += '/';
    const Qt::CaseSensitivity letterCase =
        filter.testFlag(QDir::CaseSensitive) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QLocale locale = QLocale::system();
    const QMimeDatabase types;
    const auto access = platform::makeHostFolderAccess();
    std::vector<Row> rows;
    for (const platform::FolderEntry& entry : access->list(path).entries) {
        // Skipped here are names that are valid UTF-8, and dot names unless the filter shows
        // hidden entries.
        if (isUtf8(entry.name) || (entry.name.front() == '.' && !filter.testFlag(QDir::Hidden)))
            continue;
        const platform::EntryFacts facts = access->examine(path + entry.name);
        // Entries that cannot be examined are left out, and so are folders; only files get added
        // rows.
        if (facts.error != platform::SystemCode::None || facts.isFolder)
            continue;
        Row row;
        row.hostPath = path + entry.name;
        // The decoded name is for display and matching; hostPath keeps the exact bytes.
        row.name = fromBytes(entry.name);
        row.matchesFilter = matchesAny(row.name, model->nameFilters(), letterCase);
        // With nameFilterDisables set, non-matching files stay as rows marked not matching;
        // otherwise they are dropped.
        if (!row.matchesFilter && !model->nameFilterDisables())
            continue;
        row.size = locale.formattedDataSize(facts.size);
        // The type is judged from the name's extension only, and its description is preferred over
        // the MIME name.
        const QMimeType type = types.mimeTypeForFile(row.name, QMimeDatabase::MatchExtension);
        row.type = type.comment().isEmpty() ? type.name() : type.comment();
        row.time =
            locale.toString(QDateTime::fromSecsSinceEpoch(facts.lastWrite), QLocale::ShortFormat);
        rows.push_back(std::move(row));
    }
    // Added rows are kept sorted by name ignoring case, apart from the source's rows above them.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
    return rows;
}

void UndecodableNameRows::relist(Folder& folder) {
    std::vector<Row> rows = readRows(folder);
    // An unchanged list sends no signals, so a repeated load leaves the views and the selection as
    // they are.
    if (rows == folder.rows)
        return;
    const QModelIndex parent = mapFromSource(folder.source);
    // Added rows start right after the source rows, so the old block is removed whole and the new
    // one inserted at the same place.
    const int first = sourceRows(folder);
    if (!folder.rows.empty()) {
        beginRemoveRows(parent, first, first + static_cast<int>(folder.rows.size()) - 1);
        folder.rows.clear();
        endRemoveRows();
    }
    if (!rows.empty()) {
        beginInsertRows(parent, first, first + static_cast<int>(rows.size()) - 1);
        folder.rows = std::move(rows);
        endInsertRows();
    }
}

void UndecodableNameRows::relist() {
    for (const auto& folder : m_folders) {
        // Folders never listed are skipped; they are read when first asked for.
        if (folder->listed)
            relist(*folder);
    }
}

void UndecodableNameRows::relistPath(const QString& path) {
    const QFileSystemModel* model = files();
    for (const auto& folder : m_folders) {
        // Matched by comparing, as text, the source model's path of each Folder with the loaded
        // path.
        if (folder->listed && folder->source.isValid() && model->filePath(folder->source) == path)
            relist(*folder);
    }
}

QModelIndex UndecodableNameRows::index(int row, int column, const QModelIndex& parent) const {
    // The bounds come from rowCount, which also lists the parent's Folder on first use.
    if (row < 0 || column < 0 || row >= rowCount(parent) || column >= columnCount(parent))
        return {};
    // The index carries the Folder of its parent, found from the parent's source index. An added
    // row has no children, so it never gets here as parent.
    return createIndex(row, column, folderOf(mapToSource(parent)));
}

QModelIndex UndecodableNameRows::parent(const QModelIndex& child) const {
    if (!child.isValid())
        return {};
    // The top-level Folder's source is invalid, which maps to an invalid parent.
    return mapFromSource(folderAt(child)->source);
}

QModelIndex UndecodableNameRows::sibling(int row, int column, const QModelIndex& idx) const {
    // Goes through index() so that siblings of added rows are added rows too, with the same
    // Folder.
    return index(row, column, parent(idx));
}

int UndecodableNameRows::rowCount(const QModelIndex& parent) const {
    // Added rows have no children, and neither do columns past the first.
    if (sourceModel() == nullptr || parent.column() > 0 || addedRow(parent) != nullptr)
        return 0;
    const QModelIndex source = mapToSource(parent);
    Folder& folder = *folderOf(source);
    // The source's count plus the Folder's added rows, which are read on the first call.
    return sourceModel()->rowCount(source) + static_cast<int>(rowsOf(folder).size());
}

int UndecodableNameRows::columnCount(const QModelIndex& parent) const {
    if (sourceModel() == nullptr || addedRow(parent) != nullptr)
        return 0;
    return sourceModel()->columnCount(mapToSource(parent));
}

bool UndecodableNameRows::hasChildren(const QModelIndex& parent) const {
    if (sourceModel() == nullptr || addedRow(parent) != nullptr)
        return false;
    return sourceModel()->hasChildren(mapToSource(parent));
}

QVariant UndecodableNameRows::data(const QModelIndex& index, int role) const {
    const Row* row = addedRow(index);
    if (row == nullptr)
        return sourceModel() != nullptr ? sourceModel()->data(mapToSource(index), role)
                                        : QVariant();
    // Added rows use the column order of QFileSystemModel: name, size, type, date modified.
    enum Column { Name, Size, Type, Time };
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case Name:
            return row->name;
        case Size:
            return row->size;
        case Type:
            return row->type;
        case Time:
            return row->time;
        default:
            return {};
        }
    case QFileSystemModel::FileNameRole:
        return row->name;
    case QFileSystemModel::FilePathRole:
        // The path is built from the decoded name; only the row's hostPath holds the exact bytes.
        return files()->filePath(folderAt(index)->source) + QLatin1Char('/') + row->name;
    case Qt::DecorationRole:
        if (index.column() == Name)
            return files()->iconProvider()->icon(QAbstractFileIconProvider::File);
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == Size)
            return QVariant(Qt::AlignTrailing | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant UndecodableNameRows::headerData(int section, Qt::Orientation orientation, int role) const {
    return sourceModel() != nullptr ? sourceModel()->headerData(section, orientation, role)
                                    : QVariant();
}

Qt::ItemFlags UndecodableNameRows::flags(const QModelIndex& index) const {
    const Row* row = addedRow(index);
    if (row == nullptr)
        return sourceModel() != nullptr ? sourceModel()->flags(mapToSource(index))
                                        : Qt::ItemFlags();
    // Shown but greyed where the model shows files outside the filter so.
    return row->matchesFilter ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren
                              : Qt::ItemNeverHasChildren;
}

bool UndecodableNameRows::canFetchMore(const QModelIndex& parent) const {
    // Added rows never fetch; other parents ask the source.
    return sourceModel() != nullptr && addedRow(parent) == nullptr &&
           sourceModel()->canFetchMore(mapToSource(parent));
}

void UndecodableNameRows::fetchMore(const QModelIndex& parent) {
    if (sourceModel() != nullptr && addedRow(parent) == nullptr)
        sourceModel()->fetchMore(mapToSource(parent));
}

QModelIndex UndecodableNameRows::mapToSource(const QModelIndex& proxyIndex) const {
    if (!proxyIndex.isValid() || sourceModel() == nullptr)
        return {};
    const Folder& folder = *folderAt(proxyIndex);
    // Added rows have no source index, so they map to an invalid index.
    if (proxyIndex.row() >= sourceRows(folder))
        return {};
    return sourceModel()->index(proxyIndex.row(), proxyIndex.column(), folder.source);
}

QModelIndex UndecodableNameRows::mapFromSource(const QModelIndex& sourceIndex) const {
    if (!sourceIndex.isValid())
        return {};
    // The proxy index keeps the source's row and column; only its internal pointer, the Folder of
    // the source parent, belongs to this model.
    return createIndex(sourceIndex.row(), sourceIndex.column(), folderOf(sourceIndex.parent()));
}

std::optional<std::string> UndecodableNameRows::chosenHostPath() const {
    // Reads the first view's selection, which all the dialog's views share. The first selected
    // added row wins, and source rows give nothing.
    if (m_views.empty())
        return std::nullopt;
    for (const QModelIndex& selected : m_views.front()->selectionModel()->selectedRows()) {
        if (const Row* row = addedRow(selected))
            return row->hostPath;
    }
    return std::nullopt;
}

bool UndecodableNameRows::selectHostPath(const std::string& hostPath) {
    const std::size_t slash = hostPath.rfind('/');
    if (m_views.empty() || files() == nullptr || slash == std::string::npos)
        return false;
    // The folder is the path up to the last '/', at least one character long, so "/name" looks in
    // "/" and "/data/name" in "/data".
    const QModelIndex source = files()->index(QFile::decodeName(
        QByteArray::fromStdString(hostPath.substr(0, std::max<std::size_t>(slash, 1)))));
    if (!source.isValid())
        return false;
    Folder& folder = *folderOf(source);
    // A listed folder is read again so that a file created since the first read can be found; an
    // unlisted one is read by rowsOf below.
    if (folder.listed)
        relist(folder);
    const std::vector<Row>& rows = rowsOf(folder);
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [&](const Row& row) { return row.hostPath == hostPath; });
    if (found == rows.end())
        return false;
    // The added row's proxy number is the source's row count plus its place in the sorted list.
    const QModelIndex row = index(sourceRows(folder) + static_cast<int>(found - rows.begin()), 0,
                                  mapFromSource(source));
    m_views.front()->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
    return true;
}

void UndecodableNameRows::teachView(QAbstractItemView& view) {
    // Each view and its viewport get this filter: key presses reach the view, double clicks its
    // viewport.
    m_views.push_back(&view);
    view.installEventFilter(this);
    view.viewport()->installEventFilter(this);
    if (m_views.size() > 1)
        return; // the dialog's views share one selection
    connect(view.selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        auto* field = m_dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QItemSelectionModel* selection = m_views.front()->selectionModel();
        // The dialog takes an added row for a folder and leaves the name
        // field alone; it writes the name of a row of its own only while the
        // field is not being typed in, and so does this.
        if (field == nullptr || !field->isVisible() || field->hasFocus())
            return;
        for (const QModelIndex& selected : selection->selectedRows()) {
            const Row* row = addedRow(selected);
            if (row == nullptr || field->text() == row->name)
                continue;
            // Held as a persistent index because setting the text can change the selection before
            // the index is used.
            const QPersistentModelIndex chosen = selected;
            field->setText(row->name);
            // For the new text the dialog also selects a UTF-8 name that
            // reads the same; the row the user chose stays the only one.
            selection->select(chosen,
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            return;
        }
    });
}

bool UndecodableNameRows::eventFilter(QObject* watched, QEvent* event) {
    // The dialog would enter an added row like a folder (it has no source),
    // so opening one is done here.
    QModelIndex target;
    for (QAbstractItemView* view : m_views) {
        // A double click aims at the row under the mouse; Enter or Return aims at the current row
        // of the view receiving the key.
        if (event->type() == QEvent::MouseButtonDblClick && watched == view->viewport())
            target = view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (event->type() == QEvent::KeyPress && watched == view) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                target = view->currentIndex();
        }
    }
    const Row* row = addedRow(target);
    // Greyed rows, and anything that is not an added row, go on to be handled as the dialog would.
    if (row == nullptr || !row->matchesFilter)
        return QAbstractProxyModel::eventFilter(watched, event);
    // Selecting the row first lets chosenHostPath find it once the dialog has been accepted.
    m_views.front()->selectionModel()->select(target, QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
    static_cast<QDialog&>(m_dialog).accept(); // QFileDialog's own, as for its rows
    return true;
}

} // namespace framework
