#include "framework/FlatSpeedButton.h"

#include "framework/Text.h"

#include <QBitmap>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

namespace framework {
namespace {

constexpr int kGlyphSpacing = 4;

} // namespace

FlatSpeedButton::FlatSpeedButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void FlatSpeedButton::setCaption(const QString& caption) {
    m_caption = caption;
    // Read by screen readers; Qt's own button name comes from text(), which
    // this button leaves empty so that Qt registers no shortcut of its own.
    setAccessibleName(readableCaption(caption));
    update();
}

QChar FlatSpeedButton::accelerator() const {
    return captionAccelerator(m_caption);
}

void FlatSpeedButton::setGlyph(const QPixmap& strip) {
    if (strip.isNull() || strip.height() == 0) {
        m_strip = QPixmap();
        m_imageCount = 0;
        update();
        return;
    }
    const QImage image = strip.toImage();
    const QRgb transparent = image.pixel(0, image.height() - 1);
    m_strip = strip;
    m_strip.setMask(QBitmap::fromImage(image.createMaskFromColor(transparent, Qt::MaskInColor)));
    m_imageCount = std::max(1, strip.width() / strip.height());
    update();
}

QPixmap FlatSpeedButton::glyphImage(int index) const {
    if (m_imageCount == 0)
        return {};
    if (index < 0 || index >= m_imageCount)
        index = 0;
    const int side = m_strip.height();
    return m_strip.copy(index * side, 0, side, side);
}

QSize FlatSpeedButton::sizeHint() const {
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, m_caption);
    const int glyph = m_imageCount > 0 ? m_strip.height() + kGlyphSpacing : 0;
    return {text.width() + glyph + 8, std::max(text.height(), m_strip.height()) + 6};
}

void FlatSpeedButton::enterEvent(QEnterEvent* event) {
    update();
    QAbstractButton::enterEvent(event);
}

void FlatSpeedButton::leaveEvent(QEvent* event) {
    update();
    QAbstractButton::leaveEvent(event);
}

void FlatSpeedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool down = isDown() || isChecked();
    const bool hot = underMouse() && isEnabled();
    const QRect r = rect().adjusted(0, 0, -1, -1);
    if (down || hot) {
        // One-pixel edge, as a flat button shows it under the pointer.
        const QColor light = palette().color(QPalette::Light);
        const QColor shadow = palette().color(QPalette::Dark);
        painter.setPen(down ? shadow : light);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(down ? light : shadow);
        painter.drawLine(r.topRight(), r.bottomRight());
        painter.drawLine(r.bottomLeft(), r.bottomRight());
    }

    const QFontMetrics metrics = fontMetrics();
    const QSize textSize = metrics.size(Qt::TextShowMnemonic, m_caption);
    const int glyphSide = m_imageCount > 0 ? m_strip.height() : 0;
    const int spacing = glyphSide > 0 && !m_caption.isEmpty() ? kGlyphSpacing : 0;
    const int total = glyphSide + spacing + textSize.width();
    const int offset = down ? 1 : 0;
    int x = (width() - total + 1) / 2 + offset;
    if (glyphSide > 0) {
        const int index = !isEnabled() ? 1 : isChecked() ? 3 : down ? 2 : 0;
        painter.drawPixmap(x, (height() - glyphSide + 1) / 2 + offset, glyphImage(index));
        x += glyphSide + spacing;
    }
    const QRect textRect(x, (height() - textSize.height() + 1) / 2 + offset, textSize.width(),
                         textSize.height());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(textRect, Qt::TextShowMnemonic | Qt::AlignLeft | Qt::AlignTop, m_caption);
}

} // namespace framework
