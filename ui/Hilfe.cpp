#include "Hilfe.h"

#include "framework/Application.h"
#include "framework/WindowFont.h"
#include "richtext/RtfReader.h"
#include "richtext/TextDecoding.h"

#include <platform/FileError.h>
#include <platform/FileSystem.h>

#include <QHideEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QShowEvent>
#include <QStyleOptionMenuItem>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <span>
#include <string>

namespace {

constexpr char kHelpFileName[] = "Quendal.rtf";
constexpr char kLoadFailedText[] = "Das Laden des Streams ist mißlungen";
constexpr int kIconTextGap = 4;

// Qt's menu bar draws an item's icon instead of its caption; the "Beenden"
// item shows both, its 16 x 16 bitmap left of the caption.
class IconAndTextMenuBarStyle : public QProxyStyle {
public:
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (type != CT_MenuBarItem || !item || item->icon.isNull())
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        const QSize text = item->fontMetrics.size(Qt::TextShowMnemonic, item->text);
        const int iconSize = pixelMetric(PM_SmallIconSize, option, widget);
        const QSize both(iconSize + kIconTextGap + text.width(), std::max(iconSize, text.height()));
        return QProxyStyle::sizeFromContents(type, option, both, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element != CE_MenuBarItem || !item || item->icon.isNull()) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // Let the base style draw the item's background only.
        QStyleOptionMenuItem background(*item);
        background.icon = QIcon();
        background.text.clear();
        QProxyStyle::drawControl(element, &background, painter, widget);

        const int iconSize = pixelMetric(PM_SmallIconSize, option, widget);
        const int textWidth = item->fontMetrics.size(Qt::TextShowMnemonic, item->text).width();
        const int left =
            item->rect.x() + (item->rect.width() - iconSize - kIconTextGap - textWidth) / 2;
        const QRect iconRect(left, item->rect.y() + (item->rect.height() - iconSize) / 2, iconSize,
                             iconSize);
        const bool enabled = item->state & State_Enabled;
        item->icon.paint(painter, iconRect, Qt::AlignCenter,
                         enabled ? QIcon::Normal : QIcon::Disabled);
        const QRect textRect(iconRect.right() + 1 + kIconTextGap, item->rect.y(), textWidth,
                             item->rect.height());
        int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine;
        if (!styleHint(SH_UnderlineShortcut, option, widget))
            flags |= Qt::TextHideMnemonic;
        const bool selected = (item->state & State_Selected) && (item->state & State_Sunken);
        drawItemText(painter, textRect, flags, item->palette, enabled, item->text,
                     selected ? QPalette::HighlightedText : QPalette::ButtonText);
    }
};

// Reads at most kMaxDocumentBytes + 1 bytes, so an oversized file is noticed
// without reading it all.
std::string readBounded(platform::ByteReader& reader, std::size_t limit) {
    std::string bytes;
    std::array<char, 64 * 1024> buffer{};
    while (bytes.size() <= limit) {
        const std::size_t wanted = std::min(buffer.size(), limit + 1 - bytes.size());
        const std::size_t got = reader.read(std::span<char>(buffer.data(), wanted));
        if (got == 0)
            break;
        bytes.append(buffer.data(), got);
    }
    return bytes;
}

} // namespace

THelpForm::THelpForm(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      m_fileSystem(platform::makeHostFileSystem()) {
    ui.setupUi(this);
    setFont(framework::windowFont());
    setWindowIcon(QIcon(QStringLiteral(":/icons/help-window.png")));
    setSizeGripEnabled(false); // the status bar carries the grip

    auto* menuStyle = new IconAndTextMenuBarStyle;
    menuStyle->setParent(ui.MainMenu1);
    ui.MainMenu1->setStyle(menuStyle);
    ui.HelpLayout->setMenuBar(ui.MainMenu1);

    QPalette palette = ui.HelpRichEdit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
    ui.HelpRichEdit->setPalette(palette);
    // The document's default font follows the window's, for plain text and
    // for RTF text that names no font.
    ui.HelpRichEdit->document()->setDefaultFont(font());

    connect(ui.Beenden1, &QAction::triggered, this, &THelpForm::Beenden1Click);
    ui.HelpRichEdit->setFocus();
}

THelpForm::~THelpForm() = default;

void THelpForm::setVisible(bool visible) {
    if (visible && !isVisible()) {
        framework::guarded([this] { FormShow(); });
        if (m_shownBefore) {
            move(m_lastPosition);
            resize(m_lastSize);
        }
        ui.HelpRichEdit->setFocus();
    }
    QDialog::setVisible(visible);
}

void THelpForm::FormShow() {
    std::unique_ptr<platform::ByteReader> reader;
    try {
        reader = m_fileSystem->openForReading(kHelpFileName);
    } catch (const platform::FileError& error) {
        throw platform::FileError(error.code(), platform::cannotOpenText(kHelpFileName));
    }
    std::string bytes;
    try {
        bytes = readBounded(*reader, kMaxDocumentBytes);
    } catch (const platform::FileError& error) {
        throw platform::FileError(error.code(), kLoadFailedText);
    }
    reader.reset();
    if (bytes.size() > kMaxDocumentBytes)
        throw platform::FileError(0, kLoadFailedText);

    QTextEdit& edit = *ui.HelpRichEdit;
    // Built apart from the edit, so it is laid out once, not after every run.
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(font());
    document->setUndoRedoEnabled(false);
    if (!richtext::readRtf(bytes, *document)) {
        QTextDocument* previous = edit.document();
        // The edit deletes only the document it made itself.
        const bool previousIsOurs = previous->parent() == &edit;
        document->setParent(&edit);
        edit.setDocument(document.release());
        if (previousIsOurs)
            delete previous;
    } else {
        QString text = richtext::decodePlainText(bytes);
        richtext::breakLongRuns(text);
        edit.setPlainText(text);
    }
    edit.moveCursor(QTextCursor::Start);
    edit.ensureCursorVisible();
}

void THelpForm::Beenden1Click() {
    close();
}

void THelpForm::showEvent(QShowEvent* event) {
    // QDialog would centre the window over its parent; the first placement
    // belongs to the window system instead.
    QWidget::showEvent(event); // NOLINT(bugprone-parent-virtual-call)
}

void THelpForm::hideEvent(QHideEvent* event) {
    if (!event->spontaneous() && !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))) {
        m_shownBefore = true;
        m_lastPosition = pos();
        m_lastSize = size();
    }
    QDialog::hideEvent(event);
}

void THelpForm::keyPressEvent(QKeyEvent* event) {
    // There is no cancel button, so Esc must not close the window.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
