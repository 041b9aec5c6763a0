#include "Hilfe.h"

#include "framework/Application.h"
#include "framework/IconAndTextMenuBar.h"
#include "framework/ScreenDensity.h"
#include "framework/WindowFont.h"
#include "richtext/RtfReader.h"
#include "richtext/TextDecoding.h"

#include <platform/FileError.h>
#include <platform/FileSystem.h>

#include <QShowEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr char kHelpFileName[] = "Quendal.rtf";
constexpr char kLoadFailedText[] = "Das Laden des Streams ist mißlungen";

// Reads at most kMaxDocumentBytes + 1 bytes, so an oversized file is noticed
// without reading it all.
std::string readBounded(platform::ByteReader& reader, std::size_t limit) {
    std::string bytes;
    std::array<char, std::size_t{64} * 1024> buffer{};
    while (bytes.size() <= limit) {
        const std::size_t wanted = std::min(buffer.size(), limit + 1 - bytes.size());
        const std::size_t got = reader.read(std::span<char>(buffer.data(), wanted));
        if (got == 0)
            break;
        bytes.append(buffer.data(), got);
    }
    return bytes;
}

// The document's sizes are in points, which Qt turns into pixels at its own
// font dpi; the window's density may be another.
void scalePointSizes(QTextDocument& document, double factor) {
    if (factor == 1.0)
        return;
    struct Run {
        int position;
        int length;
        double points;
    };
    // Collected first: changing a format may join fragments under the loop.
    std::vector<Run> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (const QTextFragment fragment = it.fragment();
                fragment.isValid() && fragment.charFormat().fontPointSize() > 0)
                runs.push_back({fragment.position(), fragment.length(),
                                fragment.charFormat().fontPointSize()});
    QTextCursor cursor(&document);
    for (const Run& run : runs) {
        QTextCharFormat format;
        format.setFontPointSize(run.points * factor);
        cursor.setPosition(run.position);
        cursor.setPosition(run.position + run.length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(format);
    }
}

// The document's indents, spacing and tab stops are in pixels at 96 dpi; they
// grow with the rest.
void scaleBlockLengths(QTextDocument& document, double scale) {
    if (scale == 1.0)
        return;
    QTextCursor cursor(&document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        format.setLeftMargin(format.leftMargin() * scale);
        format.setRightMargin(format.rightMargin() * scale);
        format.setTextIndent(format.textIndent() * scale);
        format.setTopMargin(format.topMargin() * scale);
        format.setBottomMargin(format.bottomMargin() * scale);
        QList<QTextOption::Tab> tabs = format.tabPositions();
        for (QTextOption::Tab& tab : tabs)
            tab.position *= scale;
        format.setTabPositions(tabs);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
}

} // namespace

THelpForm::THelpForm(std::unique_ptr<platform::FileSystem> fs, QWidget* parent)
    : InfoDialog(parent,
                 Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                     Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint,
                 Keep::FramePositionAndSize),
      m_fileSystem(fs ? std::move(fs) : platform::makeHostFileSystem()) {
    ui.setupUi(this);
    setFont(framework::windowFont());
    framework::scaleDesignedGeometry(*this);
    setWindowIcon(QIcon(QStringLiteral(":/icons/help-window.png")));
    setSizeGripEnabled(false); // the status bar carries the grip

    // The "Beenden" item shows its 16 x 16 bitmap left of its caption.
    framework::showIconAndTextInMenuBar(*ui.MainMenu1);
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
        reopenWhereClosed();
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
        throw platform::FileError(platform::SystemCode::None, kLoadFailedText);

    QTextEdit& edit = *ui.HelpRichEdit;
    // Built apart from the edit, so it is laid out once, not after every run.
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(font());
    document->setUndoRedoEnabled(false);
    if (!richtext::errorReadingRtf(bytes, *document)) {
        scalePointSizes(*document, framework::pointSizeFactor());
        scaleBlockLengths(*document, framework::screenDensity().scale);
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
