#include "framework/ClassicStyle.h"

#include "framework/PixelDoubling.h"
#include "framework/ScreenDensity.h"

#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionButton>

namespace framework {
namespace {

// One-pixel edges: light on the top and left, dark on the bottom and right.
void drawEdge(QPainter& painter, const QRect& r, const QColor& light, const QColor& dark) {
    painter.setPen(light);
    painter.drawLine(r.left(), r.top(), r.right() - 1, r.top());
    painter.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
    painter.setPen(dark);
    painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

class ClassicStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (element != CE_PushButtonBevel || button == nullptr ||
            (button->features & QStyleOptionButton::Flat)) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        const QPalette& pal = option->palette;
        const bool isDefault = (button->features & QStyleOptionButton::DefaultButton) != 0;
        const bool down = (option->state & (State_Sunken | State_On)) != 0;
        painter->save();
        // The edges are whole pixels, enlarged with the rest where pixels are.
        paintPixels(*painter, option->rect, [&](QPainter& pixels) {
            QRect r(QPoint(0, 0), pictureSize(option->rect.size()));
            pixels.fillRect(r, pal.button());
            if (isDefault) {
                pixels.setPen(Qt::black);
                pixels.drawRect(r.adjusted(0, 0, -1, -1));
                r.adjust(1, 1, -1, -1);
            }
            if (down) {
                pixels.setPen(pal.color(QPalette::Dark));
                pixels.drawRect(r.adjusted(0, 0, -1, -1));
            } else {
                drawEdge(pixels, r, pal.color(QPalette::Light), pal.color(QPalette::Shadow));
                drawEdge(pixels, r.adjusted(1, 1, -1, -1), pal.color(QPalette::Button),
                         pal.color(QPalette::Dark));
            }
        });
        painter->restore();
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        // The outline is part of the bevel above.
        if (element == PE_FrameDefaultButton)
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        // The bevel covers the whole button, default or not.
        if (metric == PM_ButtonDefaultIndicator)
            return 0;
        // Scroll bars widen with the line of text, as the system's do.
        if (metric == PM_ScrollBarExtent)
            return scaled(QProxyStyle::pixelMetric(metric, option, widget));
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

QStyle* makeClassicStyle(QStyle* base) {
    return new ClassicStyle(base);
}

} // namespace framework
