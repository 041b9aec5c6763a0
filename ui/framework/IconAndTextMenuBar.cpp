#include "framework/IconAndTextMenuBar.h"

#include "framework/ClassicStyle.h"
#include "framework/PixelDoubling.h"
#include "framework/ScreenDensity.h"

#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include <algorithm>

namespace framework {

namespace {

constexpr int kIconPixels = 16; // the small icon at 96 dpi

// The icon's side and the gap after it: both enlarged with the pixels.
int iconSide() {
    return kIconPixels * pixelFactor();
}
int iconTextGap() {
    return controlPixels(kMenuIconTextGap) * pixelFactor();
}

class IconAndTextMenuBarStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (type != CT_MenuBarItem || !item || item->icon.isNull())
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        const QSize text = item->fontMetrics.size(Qt::TextShowMnemonic, item->text);
        const int iconSize = iconSide();
        const QSize both(iconSize + iconTextGap() + text.width(),
                         std::max(iconSize, text.height()));
        // The base style's room around the contents grows with the line too.
        const QSize room = QProxyStyle::sizeFromContents(type, option, both, widget) - both;
        return both + QSize(scaled(room.width()), scaled(room.height()));
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element != CE_MenuBarItem || !item || item->icon.isNull()) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // Let the base style draw the item's background only.
        QStyleOptionMenuItem background(*item);
        background.icon = QIcon();
        background.text.clear();
        QProxyStyle::drawControl(element, &background, painter, widget);

        const int iconSize = iconSide();
        const int gap = iconTextGap();
        const int textWidth = item->fontMetrics.size(Qt::TextShowMnemonic, item->text).width();
        // Centred in 96-dpi pixels, so that an enlarged item rounds as at 96 dpi.
        const int k = pixelFactor();
        const int left =
            item->rect.x() + (item->rect.width() - iconSize - gap - textWidth) / (2 * k) * k;
        const int top = item->rect.y() + (item->rect.height() - iconSize) / (2 * k) * k;
        const QRect iconRect(left, top, iconSize, iconSize);
        const bool enabled = item->state & State_Enabled;
        // The 96-dpi picture, each pixel a block where pixels are enlarged.
        painter->drawPixmap(iconRect, enlargedPixels(item->icon.pixmap(
                                          kIconPixels, enabled ? QIcon::Normal : QIcon::Disabled)));
        const int textHeight = item->fontMetrics.height();
        const QRect textRect(iconRect.right() + 1 + gap,
                             item->rect.y() + (item->rect.height() - textHeight) / (2 * k) * k,
                             textWidth, textHeight);
        int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextSingleLine;
        if (!styleHint(SH_UnderlineShortcut, option, widget))
            flags |= Qt::TextHideMnemonic;
        const bool selected = (item->state & State_Selected) && (item->state & State_Sunken);
        const QPalette::ColorRole role =
            selected ? QPalette::HighlightedText : QPalette::ButtonText;
        // The caption's 96-dpi picture, so that its underline is enlarged with it.
        paintPixels(*painter, textRect, [&](QPainter& pixels) {
            drawItemText(&pixels, QRect(QPoint(0, 0), pictureSize(textRect.size())), flags,
                         item->palette, enabled, item->text, role);
        });
    }
};

} // namespace

void showIconAndTextInMenuBar(QMenuBar& menuBar) {
    // Over the program's own classic style, not the platform's.
    auto* style = new IconAndTextMenuBarStyle(makeClassicStyle());
    style->setParent(&menuBar);
    menuBar.setStyle(style);
}

} // namespace framework
