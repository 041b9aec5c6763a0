#include "framework/HintTiming.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QToolTip>
#include <QWidget>

namespace framework {
namespace {

class HintTimingStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ToolTip_WakeUpDelay)
            return kHintShowDelayMs;
        // For this long after a hint, Qt would wake the next one after 20 ms
        // instead of the full delay; each hint waits its own half second.
        if (hint == SH_ToolTip_FallAsleepDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

class HintFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        // Accepted, or Qt passes the event on to the parents, and a parent
        // without a hint would take this one away.
        event->accept();
        // The hint belongs to the innermost widget that has one (a scroll
        // area's viewport shows its area's hint), as Qt's own lookup does.
        for (auto* w = static_cast<QWidget*>(watched); w != nullptr; w = w->parentWidget()) {
            if (!w->toolTip().isEmpty()) {
                const auto* help = static_cast<QHelpEvent*>(event);
                // Gone once the pointer leaves the control, as on Windows.
                QToolTip::showText(help->globalPos(), w->toolTip(), w, w->rect(), kHintHideDelayMs);
                return true;
            }
            if (w->isWindow())
                break;
        }
        QToolTip::hideText();
        return true;
    }
};

} // namespace

QStyle* makeHintTimingStyle(QStyle* base) {
    return new HintTimingStyle(base);
}

void installHintTiming(QApplication& app) {
    static QPointer<HintFilter> filter;
    if (filter)
        return;
    filter = new HintFilter(&app);
    app.installEventFilter(filter);
}

} // namespace framework
