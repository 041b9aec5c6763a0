#include "MainUnit.h"

#include "About.h"
#include "Hilfe.h"
#include "framework/Application.h"
#include "framework/DialogPath.h"
#include "framework/Placement.h"
#include "framework/ScreenDensity.h"
#include "framework/Text.h"
#ifdef Q_OS_WIN
#include "platform/SystemOpenDialog.h"
#else
#include "framework/UndecodableNameRows.h"
#endif

#include "analysis/Analysis.h"
#include "analysis/WindowTexts.h"
#include "platform/FileError.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>

#include <climits>

namespace {

// The Qt open dialog's own size at 96 dpi; on a denser screen it grows with
// the line like the rest, where its own size hint would grow with the text only.
constexpr int kOpenDialogWidth = 611;
constexpr int kOpenDialogHeight = 408;

// The open dialog's filter, in Qt's notation: the first entry is selected on
// the first opening.
const QStringList& openFilters() {
    static const QStringList filters = {QStringLiteral("HTML-Dateien (*.html *.htm)"),
                                        QStringLiteral("Alle Dateien (*)")};
    return filters;
}

std::unique_ptr<platform::FileSystem> orHostFileSystem(std::unique_ptr<platform::FileSystem> fs) {
    return fs ? std::move(fs) : platform::makeHostFileSystem();
}

} // namespace

TMainForm::TMainForm(std::unique_ptr<platform::FileSystem> fs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_fs(orHostFileSystem(std::move(fs))), m_scan(*this, *m_fs, TotalSize, NextRow) {
    ui.setupUi(this);
    framework::scaleDesignedGeometry(*this);
    ui.StringGrid->setDefaultColumnWidth(framework::scaled(ui.StringGrid->defaultColumnWidth()));
    ui.StringGrid->setDefaultRowHeight(framework::scaled(ui.StringGrid->defaultRowHeight()));
    setFixedSize(size());
    move(207, 118);
    ui.StringGrid->setFocus();
    setFocusProxy(ui.StringGrid);

    m_openDialog = new QFileDialog(this);
    m_openDialog->setObjectName(QStringLiteral("OpenDialog"));
    m_openDialog->setOption(QFileDialog::DontUseNativeDialog);
    m_openDialog->setAcceptMode(QFileDialog::AcceptOpen);
    m_openDialog->setFileMode(QFileDialog::AnyFile);
    m_openDialog->setNameFilters(openFilters());
    m_openDialog->resize(m_openDialog->sizeHint().expandedTo(
        QSize(framework::scaled(kOpenDialogWidth), framework::scaled(kOpenDialogHeight))));
    // The name completion belongs to the dialog: its popup must not outlive it.
    // The dialog's folder model may finish loading after the dialog closed and
    // would then show the popup again, over the main window and holding the
    // keyboard, so the completer lets go of the field until the next opening
    // (the field takes it back when it gets the focus).
    connect(m_openDialog, &QDialog::finished, this, [this] {
        if (QLineEdit* field = openDialogNameField(); field && field->completer())
            field->completer()->setWidget(nullptr);
    });

#ifdef Q_OS_WIN
    setSystemOpenDialog(true);
#else
    m_undecodableNames = &framework::UndecodableNameRows::addTo(*m_openDialog);
#endif
    wireUp();
    framework::guarded([this] { FormCreate(); });
}

#ifdef Q_OS_WIN
void TMainForm::setSystemOpenDialog(bool on) {
    if (!on) {
        m_systemDialog.reset();
        return;
    }
    // The same filter as OpenDialog's, in the system's notation; the default
    // extension goes to the system as it is.
    if (!m_systemDialog)
        m_systemDialog = std::make_unique<framework::SystemOpenDialog>(
            QStringList{QStringLiteral("HTML-Dateien"), QStringLiteral("*.html;*.htm"),
                        QStringLiteral("Alle Dateien"), QStringLiteral("*.*")},
            QStringLiteral("*.HTM*"));
}
#endif

TMainForm::~TMainForm() = default;

void TMainForm::wireUp() {
    connect(ui.OpenButton, &QAbstractButton::clicked, this, &TMainForm::OpenButtonClick);
    connect(ui.AboutButton, &QAbstractButton::clicked, this, &TMainForm::AboutButtonClick);
    connect(ui.ExitButton, &QAbstractButton::clicked, this, &TMainForm::ExitButtonClick);
    connect(ui.SpeedButton1, &QAbstractButton::clicked, this, &TMainForm::SpeedButton1Click);
}

void TMainForm::setInfoWindows(TAboutBox* aboutBox, THelpForm* helpForm) {
    m_aboutBox = aboutBox;
    m_helpForm = helpForm;
}

void TMainForm::FormCreate() {
    m_fs->setCurrentDirectory(platform::startFolder());
}

void TMainForm::FormShow() {
    ui.StringGrid->setCell(0, 0, framework::fromBytes(analysis::kFileNameHeader));
    ui.StringGrid->setCell(1, 0, framework::fromBytes(analysis::kSizeHeader));
    ui.StringGrid->setColumnWidth(0, analysis::kWideColumn);
    ui.StringGrid->setColumnWidth(1, analysis::kSizeColumn);
}

// The windows these open are modal and closed again by the time they
// return; without a window manager nobody hands the keyboard back.
void TMainForm::OpenButtonClick() {
    framework::guarded([this] { m_scan.OpenButtonClick(); });
    activateWindow();
}

void TMainForm::AboutButtonClick() {
    framework::guarded([this] {
        if (m_aboutBox != nullptr)
            m_aboutBox->exec();
    });
    activateWindow();
}

void TMainForm::ExitButtonClick() {
    framework::guarded([this] { close(); });
}

void TMainForm::SpeedButton1Click() {
    framework::guarded([this] {
        if (m_helpForm != nullptr)
            m_helpForm->exec();
    });
    activateWindow();
}

void TMainForm::AddFile(std::string_view reference) {
    m_scan.AddFile(reference);
}

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    framework::guarded([this] { FormShow(); });
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
    // Accelerators: Alt+letter anywhere, or the letter alone, which reaches
    // the window only because the table lets typed characters through.
    // Buttons answer even while hidden.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (modifiers == Qt::NoModifier || modifiers == Qt::AltModifier) {
        for (framework::FlatSpeedButton* button :
             {ui.OpenButton, ui.AboutButton, ui.ExitButton, ui.SpeedButton1}) {
            const QChar letter = button->accelerator();
            if (!letter.isNull() && event->key() == letter.unicode()) {
                event->accept();
                button->click();
                return;
            }
        }
    }
    QWidget::keyPressEvent(event);
}

void TMainForm::placeOpenDialog() {
    if (!m_openDialog->testAttribute(Qt::WA_Resized))
        m_openDialog->resize(m_openDialog->sizeHint());
    const QScreen* monitor = screen();
    if (monitor == nullptr)
        return;
    const QRect area = monitor->geometry();
    m_openDialog->winId(); // the native window, whose frame the system may know already
    const QSize outer = framework::expectedOuterSize(*m_openDialog);
    // Integer division truncates toward zero, also for a dialog larger than the monitor.
    framework::moveFrameTo(*m_openDialog, {area.x() + (area.width() - outer.width()) / 2,
                                           area.y() + (area.height() - outer.height()) / 3});
}

QLineEdit* TMainForm::openDialogNameField() const {
    return m_openDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

std::optional<std::string> TMainForm::runOpenDialog() {
#ifdef Q_OS_WIN
    if (m_systemDialog) {
        const std::optional<QString> chosen = m_systemDialog->exec(this);
        if (!chosen)
            return std::nullopt;
        return pageChosen(*chosen);
    }
#endif
    if (m_lastPage.isEmpty()) {
        // No page chosen yet: the dialog starts where the program stands.
        m_openDialog->setDirectory(QDir::currentPath());
        m_openDialog->selectFile(QString());
        m_openDialog->selectNameFilter(openFilters().first());
    } else {
        m_openDialog->setDirectory(QFileInfo(m_lastPage).absolutePath());
        m_openDialog->selectFile(m_lastPage);
        m_openDialog->selectNameFilter(m_lastFilter);
        // The field holds the whole path of the last page, not only its name.
        if (QLineEdit* field = openDialogNameField())
            field->setText(QDir::toNativeSeparators(m_lastPage));
    }
#ifndef Q_OS_WIN
    m_undecodableNames->relist();
    if (m_lastHostPath)
        m_undecodableNames->selectHostPath(*m_lastHostPath);
#endif
    placeOpenDialog();
    const int answer = m_openDialog->exec();
    // Without a window manager nobody hands the focus back.
    activateWindow();
    if (answer != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = m_openDialog->selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    m_lastPage = QFileInfo(chosen.first()).absoluteFilePath();
    m_lastFilter = m_openDialog->selectedNameFilter();
#ifdef Q_OS_WIN
    m_lastHostPath.reset();
#else
    m_lastHostPath = m_undecodableNames->chosenHostPath();
#endif
    return pageChosen(m_lastPage, m_lastHostPath);
}

std::string TMainForm::pageChosen(const QString& path, std::optional<std::string> hostPath) {
    // Shown and looked up in the host's own notation ("\" on Windows).
    std::string page = hostPath ? std::move(*hostPath)
                                : framework::hostBytesOfDialogPath(QDir::toNativeSeparators(path));
    // The page's folder becomes current, as a choice in the system dialog leaves it.
    analysis::makePageFolderCurrent(*m_fs, page);
    return page;
}

void TMainForm::clearRow(std::size_t row) {
    ui.StringGrid->setCell(0, static_cast<int>(row), QString());
    ui.StringGrid->setCell(1, static_cast<int>(row), QString());
}

std::size_t TMainForm::rowCount() const {
    return static_cast<std::size_t>(ui.StringGrid->rowCount());
}

void TMainForm::setRowCount(std::size_t rows) {
    ui.StringGrid->setRowCount(static_cast<int>(std::min<std::size_t>(rows, INT_MAX)));
}

std::string TMainForm::cell(int column, std::size_t row) const {
    if (row > INT_MAX)
        return {};
    return framework::toBytes(ui.StringGrid->cell(column, static_cast<int>(row)));
}

void TMainForm::setCell(int column, std::size_t row, std::string_view text) {
    if (row <= INT_MAX)
        ui.StringGrid->setCell(column, static_cast<int>(row), framework::fromBytes(text));
}

int TMainForm::firstColumnWidth() const {
    return ui.StringGrid->columnWidth(0);
}

void TMainForm::setFirstColumnWidth(int pixels) {
    ui.StringGrid->setColumnWidth(0, pixels);
}

framework::AutoSizeLabel* TMainForm::captionLabel(analysis::Caption label) const {
    switch (label) {
    case analysis::Caption::FileName:
        return ui.FileNameLabel;
    case analysis::Caption::Size:
        return ui.SizeLabel;
    case analysis::Caption::Rate14:
        return ui.Label14;
    case analysis::Caption::Rate28:
        return ui.Label28;
    case analysis::Caption::Rate33:
        return ui.Label33;
    case analysis::Caption::Rate56:
        return ui.Label56;
    case analysis::Caption::Rate64:
        return ui.Label64;
    case analysis::Caption::Rate128:
        return ui.Label128;
    }
    return ui.FileNameLabel;
}

void TMainForm::setCaption(analysis::Caption label, std::string_view text) {
    captionLabel(label)->setCaption(framework::fromBytes(text));
}

void TMainForm::setVerdictVisible(analysis::Verdict label, bool visible) {
    (label == analysis::Verdict::Hinweis ? ui.HinweisLabel : ui.OKLabel)->setVisible(visible);
}

int TMainForm::textWidth(std::string_view text) {
    ui.TempLabel->setCaption(framework::fromBytes(text));
    return ui.TempLabel->width();
}

QuendalWindows::QuendalWindows(std::unique_ptr<platform::FileSystem> fs)
    : MainForm(std::move(fs)), AboutBox(std::make_unique<TAboutBox>(&MainForm)),
      HelpForm(std::make_unique<THelpForm>(nullptr, &MainForm)) {
    MainForm.setInfoWindows(AboutBox.get(), HelpForm.get());
}

QuendalWindows::~QuendalWindows() = default;
