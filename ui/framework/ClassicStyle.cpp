#include "framework/ClassicStyle.h"

#include "framework/PixelDoubling.h"
#include "framework/ScreenDensity.h"

#include <QFrame>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>

namespace framework {
namespace {

constexpr int kScrollBarExtent = 16;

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
        if (element == CE_PushButton && button != nullptr && pixelFactor() > 1 &&
            !insidePicture() && !(button->features & QStyleOptionButton::Flat)) {
            // The whole 96-dpi button, its focus frame and caption too, enlarged.
            drawPicture(element, *button, painter, widget,
                        [](QStyleOptionButton& picture, const QPainter& pixels) {
                            picture.fontMetrics = QFontMetrics(pixels.font());
                            picture.iconSize /= pixelFactor();
                        });
            return;
        }
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        if (element == CE_ShapedFrame && frame != nullptr && pixelFactor() > 1 &&
            frame->lineWidth % pixelFactor() == 0 && frame->midLineWidth % pixelFactor() == 0) {
            // A frame whose lines grew with the pixels: its 96-dpi picture, enlarged.
            drawPicture(element, *frame, painter, widget,
                        [](QStyleOptionFrame& picture, const QPainter& /*pixels*/) {
                            picture.lineWidth /= pixelFactor();
                            picture.midLineWidth /= pixelFactor();
                        });
            return;
        }
        if (element != CE_PushButtonBevel || button == nullptr ||
            (button->features & QStyleOptionButton::Flat)) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        const QPalette& pal = option->palette;
        const bool isDefault = (button->features & QStyleOptionButton::DefaultButton) != 0;
        const bool down = (option->state & (State_Sunken | State_On)) != 0;
        const auto drawBevel = [&](QPainter& pixels, QRect r) {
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
        };
        painter->save();
        // The edges are whole pixels, enlarged with the rest where pixels are.
        if (pixelFactor() <= 1 || insidePicture())
            drawBevel(*painter, option->rect);
        else
            paintPixels(*painter, option->rect, [&](QPainter& pixels) {
                drawBevel(pixels, QRect(QPoint(0, 0), pictureSize(option->rect.size())));
            });
        painter->restore();
    }

    // Draws element as its 96-dpi picture, enlarged: option at the picture's
    // size, with what else shrinks with it changed by toPicture.
    template <class Option, class ToPicture>
    void drawPicture(ControlElement element, const Option& option, QPainter* painter,
                     const QWidget* widget, ToPicture toPicture) const {
        paintPixels(*painter, option.rect, [&](QPainter& pixels) {
            Option picture(option);
            picture.rect = QRect(QPoint(0, 0), pictureSize(option.rect.size()));
            toPicture(picture, pixels);
            QProxyStyle::drawControl(element, &picture, &pixels, widget);
        });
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
        // The classic 16-pixel scroll bars the grid's column widths are made
        // for (Windows 10 and Wine report 17, and the columns would then never
        // fit beside the vertical bar); they widen with the line of text.
        if (metric == PM_ScrollBarExtent)
            return scaled(kScrollBarExtent);
        const int designed = QProxyStyle::pixelMetric(metric, option, widget);
        // Qt's own dialogs, message boxes and menu bars grow with the line of
        // text too: their margins, spacing and icons.
        switch (metric) {
        case PM_LayoutLeftMargin:
        case PM_LayoutTopMargin:
        case PM_LayoutRightMargin:
        case PM_LayoutBottomMargin:
        case PM_LayoutHorizontalSpacing:
        case PM_LayoutVerticalSpacing:
        case PM_MenuBarHMargin:
        case PM_MenuBarVMargin:
        case PM_MenuBarItemSpacing:
        case PM_MessageBoxIconSize:
        case PM_SmallIconSize:
        case PM_ButtonIconSize:
        case PM_ToolBarIconSize:
        case PM_ListViewIconSize:
        case PM_IconViewIconSize:
            return designed > 0 ? scaled(designed) : designed;
        default:
            return designed;
        }
    }

    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget) const override {
        // A Windows panel's two lines grow with the pixels like the rest of
        // its picture; Qt keeps them two pixels wide.
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        if (element == SE_ShapedFrameContents && frame != nullptr && pixelFactor() > 1 &&
            frame->frameShape == QFrame::WinPanel) {
            const int width = 2 * pixelFactor();
            return option->rect.adjusted(width, width, -width, -width);
        }
        return QProxyStyle::subElementRect(element, option, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        const QSize natural = QProxyStyle::sizeFromContents(type, option, size, widget);
        // The size grip grows with the line like the status bar it sits in.
        if (type == CT_SizeGrip)
            return {scaled(natural.width()), scaled(natural.height())};
        // The classic smallest push button, 75 x 23 at 96 dpi.
        return type == CT_PushButton ? natural.expandedTo(QSize(scaled(75), scaled(23))) : natural;
    }

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override {
        QIcon drawn = QProxyStyle::standardIcon(icon, option, widget);
        if (pixelFactor() <= 1) {
            const double scale = screenDensity().scale;
            if (scale == 1.0)
                return drawn;
            // Qt draws an icon no larger than its largest picture: the
            // pictures at the density's sizes too, smoothed.
            QIcon grown;
            for (const QSize& size : drawn.availableSizes()) {
                const QPixmap picture = drawn.pixmap(size);
                grown.addPixmap(picture);
                grown.addPixmap(picture.scaled((QSizeF(size) * scale).toSize(),
                                               Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            }
            return grown.isNull() ? drawn : grown;
        }
        // The 96-dpi pictures with each pixel enlarged, where Qt would smooth them.
        QIcon enlarged;
        for (const QSize& size : drawn.availableSizes())
            enlarged.addPixmap(enlargedPixels(drawn.pixmap(size)));
        return enlarged.isNull() ? drawn : enlarged;
    }
};

} // namespace

QStyle* makeClassicStyle() {
    return new ClassicStyle(QStyleFactory::create(QStringLiteral("Windows")));
}

} // namespace framework
