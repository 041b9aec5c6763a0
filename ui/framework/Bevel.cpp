/*
 * Paints the bevel as four one-pixel lines inside the picture that paintPixels lays over the whole
 * widget. The top and left lines take one palette colour and the bottom and right lines the other.
 * setRaised swaps the two colours and asks for a repaint.
 */
#include "framework/Bevel.h"

#include "framework/PixelDoubling.h"

#include <QPainter>

namespace framework {

Bevel::Bevel(QWidget* parent) : QWidget(parent) {}

void Bevel::setRaised(bool raised) {
    m_raised = raised;
    update();
}

void Bevel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor light = palette().color(QPalette::Light);
    const QColor topLeft = m_raised ? light : shadow;
    const QColor bottomRight = m_raised ? shadow : light;
    const QSize picture = pictureSize(size());
    // These are the last pixel column and row of the picture, so every line stays inside it: a 10
    // x 4 picture puts its right line at x 9 and its bottom line at y 3.
    const int right = picture.width() - 1;
    const int bottom = picture.height() - 1;
    paintPixels(painter, rect(), [&](QPainter& pixels) {
        pixels.setPen(topLeft);
        pixels.drawLine(0, 0, right, 0);
        pixels.drawLine(0, 0, 0, bottom);
        pixels.setPen(bottomRight);
        pixels.drawLine(right, 0, right, bottom);
        pixels.drawLine(0, bottom, right, bottom);
    });
}

} // namespace framework
