#include "framework/Bevel.h"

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
    const int right = width() - 1;
    const int bottom = height() - 1;
    painter.setPen(topLeft);
    painter.drawLine(0, 0, right, 0);
    painter.drawLine(0, 0, 0, bottom);
    painter.setPen(bottomRight);
    painter.drawLine(right, 0, right, bottom);
    painter.drawLine(0, bottom, right, bottom);
}

} // namespace framework
