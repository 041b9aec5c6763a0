#include "framework/AutoSizeLabel.h"

#include "analysis/TextWidth.h"
#include "base/Encoding.h"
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
    const auto measure = [this](char32_t c) {
        return QFontMetrics(controlFont(font())).horizontalAdvance(QString::fromUcs4(&c, 1));
    };
    int width = 0;
    if (cp < m_latinAdvances.size()) {
        // Paths are nearly all Latin-1; their advances sit in a plain table.
        int& known = m_latinAdvances[cp];
        if (known < 0)
            known = measure(cp);
        width = known;
    } else {
        auto other = m_advances.find(cp);
        if (other == m_advances.end())
            other = m_advances.emplace(cp, measure(cp)).first;
        width = other->second;
    }
    return width + (m_bold ? 1 : 0);
}

int AutoSizeLabel::tabStop() const {
    return analysis::tabStopPixels(QFontMetrics(controlFont(font())).height());
}

int AutoSizeLabel::captionWidth(const QString& caption) const {
    // The bitmap font has no kerning and is drawn unshaped, so a text is as
    // wide as its characters; each character's advance is measured once, which
    // keeps a table of many rows from shaping every path it shortens.
    if (!caption.contains(u'&') && !caption.contains(u'\t')) {
        // Nothing for the caption rules to do: the characters straight from
        // the QString, as its UTF-8 would decode (a lone surrogate as U+FFFD).
        int width = 0;
        for (qsizetype i = 0; i < caption.size(); ++i) {
            const QChar unit = caption[i];
            char32_t cp = unit.unicode();
            if (unit.isHighSurrogate() && i + 1 < caption.size() && caption[i + 1].isLowSurrogate())
                cp = QChar::surrogateToUcs4(unit, caption[++i]);
            else if (unit.isSurrogate())
                cp = QChar::ReplacementCharacter;
            width += advance(cp);
        }
        return width * pixelFactor();
    }
    const int width = analysis::captionWidth(
        caption.toStdString(),
        [this](std::string_view piece) {
            // The caption came from a QString, so its UTF-8 is valid and
            // decodes to the same characters QString holds.
            int width = 0;
            for (std::size_t i = 0; i < piece.size();)
                width += advance(base::nextCharacter(piece, i));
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
        m_latinAdvances.fill(-1);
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
