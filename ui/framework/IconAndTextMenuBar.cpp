#include "framework/IconAndTextMenuBar.h"

#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include <algorithm>

namespace framework {

namespace {

class IconAndTextMenuBarStyle : public QProxyStyle {
public:
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (type != CT_MenuBarItem || !item || item->icon.isNull())
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        const QSize text = item->fontMetrics.size(Qt::TextShowMnemonic, item->text);
        const int iconSize = pixelMetric(PM_SmallIconSize, option, widget);
        const QSize both(iconSize + kMenuIconTextGap + text.width(),
                         std::max(iconSize, text.height()));
        return QProxyStyle::sizeFromContents(type, option, both, widget);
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

        const int iconSize = pixelMetric(PM_SmallIconSize, option, widget);
        const int textWidth = item->fontMetrics.size(Qt::TextShowMnemonic, item->text).width();
        const int left =
            item->rect.x() + (item->rect.width() - iconSize - kMenuIconTextGap - textWidth) / 2;
        const QRect iconRect(left, item->rect.y() + (item->rect.height() - iconSize) / 2, iconSize,
                             iconSize);
        const bool enabled = item->state & State_Enabled;
        item->icon.paint(painter, iconRect, Qt::AlignCenter,
                         enabled ? QIcon::Normal : QIcon::Disabled);
        const QRect textRect(iconRect.right() + 1 + kMenuIconTextGap, item->rect.y(), textWidth,
                             item->rect.height());
        int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine;
        if (!styleHint(SH_UnderlineShortcut, option, widget))
            flags |= Qt::TextHideMnemonic;
        const bool selected = (item->state & State_Selected) && (item->state & State_Sunken);
        drawItemText(painter, textRect, flags, item->palette, enabled, item->text,
                     selected ? QPalette::HighlightedText : QPalette::ButtonText);
    }
};

} // namespace

void showIconAndTextInMenuBar(QMenuBar& menuBar) {
    auto* style = new IconAndTextMenuBarStyle;
    style->setParent(&menuBar);
    menuBar.setStyle(style);
}

} // namespace framework
