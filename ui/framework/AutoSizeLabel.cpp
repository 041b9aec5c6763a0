#include "framework/AutoSizeLabel.h"

#include "analysis/TextWidth.h"
#include "framework/PixelDoubling.h"
#include "framework/Text.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace framework {

AutoSizeLabel::AutoSizeLabel(QWidget* parent) : QWidget(parent) {
    fitToCaption();
}

void AutoSizeLabel::setCaption(const QString& caption) {
    m_caption = caption;
    fitToCaption();
    update();
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

void AutoSizeLabel::setBold(bool bold) {
    m_bold = bold;
    fitToCaption();
    update();
}

void AutoSizeLabel::setTextColor(const QColor& color) {
    m_color = color;
    update();
}

int AutoSizeLabel::advance(char32_t cp) const {
    auto known = m_advances.find(cp);
    if (known == m_advances.end())
        known =
            m_advances
                .emplace(
                    cp,
                    QFontMetrics(controlFont(font())).horizontalAdvance(QString::fromUcs4(&cp, 1)))
                .first;
    return known->second + (m_bold ? 1 : 0);
}

int AutoSizeLabel::tabStop() const {
    return analysis::tabStopPixels(QFontMetrics(controlFont(font())).height());
}

int AutoSizeLabel::captionWidth(const QString& caption) const {
    // The bitmap font has no kerning and is drawn unshaped, so a text is as
    // wide as its characters; each character's advance is measured once, which
    // keeps a table of many rows from shaping every path it shortens.
    const int width = analysis::captionWidth(
        caption.toStdString(),
        [this](std::string_view piece) {
            int width = 0;
            for (const char32_t cp :
                 QString::fromUtf8(piece.data(), static_cast<qsizetype>(piece.size())).toUcs4())
                width += advance(cp);
            return width;
        },
        tabStop());
    return width * pixelFactor();
}

QSize AutoSizeLabel::sizeHint() const {
    return {captionWidth(m_caption), QFontMetrics(controlFont(font())).height() * pixelFactor()};
}

void AutoSizeLabel::fitToCaption() {
    resize(sizeHint());
}

void AutoSizeLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        m_advances.clear();
        fitToCaption();
    }
    QWidget::changeEvent(event);
}

void AutoSizeLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(m_color.isValid() ? m_color : palette().color(QPalette::WindowText));
    paintPixels(painter, rect(), [this](QPainter& pixels) { paintCaption(pixels); });
}

void AutoSizeLabel::paintCaption(QPainter& painter) const {
    const int baseline = painter.fontMetrics().ascent();
    const int tab = tabStop();
    int x = 0;
    bool underlineNext = false;
    analysis::forEachCaptionPart(toBytes(m_caption), [&](const analysis::CaptionPart& part) {
        switch (part.kind) {
        case analysis::CaptionPart::Kind::AcceleratorMark:
            underlineNext = true;
            return;
        case analysis::CaptionPart::Kind::Tab:
            x = (x / tab + 1) * tab;
            return;
        case analysis::CaptionPart::Kind::Text:
            break;
        }
        for (const char32_t cp : fromBytes(part.text).toUcs4()) {
            const QString glyph = QString::fromUcs4(&cp, 1);
            painter.drawText(x, baseline, glyph);
            if (m_bold)
                painter.drawText(x + 1, baseline, glyph);
            const int width = advance(cp);
            if (underlineNext) {
                painter.drawLine(x, baseline + 1, x + width - 1, baseline + 1);
                underlineNext = false;
            }
            x += width;
        }
    });
}

} // namespace framework
