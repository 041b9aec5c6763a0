/*
 * Implements a flat button that takes no focus and shows a one-pixel edge only while hovered or
 * pressed. It can hold a glyph from a strip of square images and a caption with an underlined
 * accelerator. setGlyph masks the strip and counts its images. paintButton picks an image by state
 * and centres glyph plus caption, shifting both one pixel while pressed. sizeHint and paintButton
 * measure the caption the same way through captionSize, and painting goes through paintPixels at
 * picture size.
 */
#include "framework/FlatSpeedButton.h"

#include "framework/PixelDoubling.h"
#include "framework/Text.h"

#include <QBitmap>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

namespace framework {
namespace {

// The caption as drawn, one line of its readable text.
QSize captionSize(const QFontMetrics& metrics, const QString& caption) {
    return {metrics.horizontalAdvance(readableCaption(caption)), metrics.height()};
}

} // namespace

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
    // The bottom-left pixel names the transparent colour, and every pixel of that colour is masked
    // out.
    const QRgb transparent = image.pixel(0, image.height() - 1);
    m_strip = strip;
    m_strip.setMask(QBitmap::fromImage(image.createMaskFromColor(transparent, Qt::MaskInColor)));
    // Each image is as wide as the strip is high, so a 64 x 16 strip holds 4 images. A strip
    // narrower than it is tall still counts as one.
    m_imageCount = std::max(1, strip.width() / strip.height());
    update();
}

QPixmap FlatSpeedButton::glyphImage(int index) const {
    if (m_imageCount == 0)
        return {};
    // An index past the strip falls back to image 0, so a two-image strip shows its normal image
    // when checked (index 3).
    if (index < 0 || index >= m_imageCount)
        index = 0;
    const int side = m_strip.height();
    return m_strip.copy(index * side, 0, side, side);
}

QSize FlatSpeedButton::sizeHint() const {
    const QSize text = captionSize(QFontMetrics(controlFont(font())), m_caption);
    const int glyph = m_imageCount > 0 ? m_strip.height() + controlPixels(kGlyphSpacing) : 0;
    // The fixed 8 and 6 are added to the caption and glyph in picture pixels, before the whole is
    // multiplied by pixelFactor.
    return QSize(text.width() + glyph + 8, std::max(text.height(), m_strip.height()) + 6) *
           pixelFactor();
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
    painter.setFont(font());
    paintPixels(painter, rect(), [this](QPainter& pixels) { paintButton(pixels); });
}

void FlatSpeedButton::paintButton(QPainter& painter) const {
    const bool down = isDown() || isChecked();
    const bool hot = underMouse() && isEnabled();
    const QSize size = pictureSize(this->size());
    const QRect r(QPoint(0, 0), size);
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

    const QFontMetrics metrics = painter.fontMetrics();
    const QSize textSize = captionSize(metrics, m_caption);
    const int glyphSide = m_imageCount > 0 ? m_strip.height() : 0;
    const int spacing = glyphSide > 0 && !m_caption.isEmpty() ? controlPixels(kGlyphSpacing) : 0;
    const int total = glyphSide + spacing + textSize.width();
    const int offset = down ? 1 : 0;
    // Adding 1 rounds the centring up: with 21 pixels to spare, x starts at 11, plus 1 while
    // pressed.
    int x = (size.width() - total + 1) / 2 + offset;
    if (glyphSide > 0) {
        // The image order is 0 normal, 1 disabled, 2 pressed, 3 checked. Disabled wins over
        // checked, and checked wins over pressed.
        const int index = !isEnabled() ? 1 : isChecked() ? 3 : down ? 2 : 0;
        painter.drawPixmap(x, (size.height() - glyphSide + 1) / 2 + offset, glyphImage(index));
        x += glyphSide + spacing;
    }
    const QRect textRect(x, (size.height() - textSize.height() + 1) / 2 + offset, textSize.width(),
                         textSize.height());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    drawCaption(painter, textRect.topLeft());
}

void FlatSpeedButton::drawCaption(QPainter& painter, QPoint topLeft) const {
    // Qt's own mnemonic underline follows the font's underline metrics, two
    // pixels thick in this font; the classic look underlines the accelerator
    // with a single line of pixels just below the baseline.
    const QFontMetrics metrics = painter.fontMetrics();
    const QString text = readableCaption(m_caption);
    const int baseline = topLeft.y() + metrics.ascent();
    painter.drawText(topLeft.x(), baseline, text);
    const qsizetype marked = captionAcceleratorIndex(m_caption);
    // No underline is drawn when there is no accelerator (a negative index) or when the index lies
    // beyond the readable text.
    if (marked < 0 || marked >= text.size())
        return;
    const int left = topLeft.x() + metrics.horizontalAdvance(text.left(marked));
    const int width = metrics.horizontalAdvance(text.mid(marked, 1));
    // The line spans the marked character's advance, one pixel below the baseline: an advance of 7
    // at x 20 draws from x 20 to x 26.
    painter.drawLine(left, baseline + 1, left + width - 1, baseline + 1);
}

} // namespace framework
