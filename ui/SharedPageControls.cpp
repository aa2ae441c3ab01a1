/*
 * Keeps the shared auto-send and BIN/BCD state in the global flags AutoSendOn and BcdView. When
 * auto-send is armed, the idle state, the typed interval and the owning button are stored on the
 * pacing timer as dynamic properties, and the query functions read back only what the last arming
 * wrote.
 */
#include "ui/SharedPageControls.h"

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <algorithm>
#include <limits>

#include "core/StrToInt.h"
#include "log/TransferList.h"
#include "ui/ChannelState.h"

namespace {

// Dynamic properties kept on the timer, so they live and die with the window.
constexpr const char* IdleProperty = "autoSendIdle";
constexpr const char* IntervalProperty = "autoSendInterval";
constexpr const char* OwnerProperty = "autoSendOwner";

constexpr int LongestInterval = std::numeric_limits<int>::max();

void ArmTimer(QTimer* timer, std::int32_t interval, QPushButton* owner) {
    // For example, a typed 0 or -5 makes the timer idle and arms it at INT_MAX milliseconds, while
    // the interval property keeps 0 or -5.
    const bool idle = interval <= 0;
    timer->setProperty(IdleProperty, idle);
    timer->setProperty(IntervalProperty, interval);
    timer->setProperty(OwnerProperty, QVariant::fromValue<QObject*>(owner));
    // An interval of 0 would make Qt fire at every pass of the event loop.
    timer->setInterval(idle ? LongestInterval : interval);
    timer->start();
}

}  // namespace

void ToggleAutoSend(QTimer* timer, QPushButton* button, const QLineEdit* intervalEdit) {
    if (AutoSendOn) {
        timer->stop();
        button->setText(QStringLiteral("Auto Send"));
        AutoSendOn = 0;
        return;
    }
    // The text is converted before anything else, so a conversion error leaves the timer, caption
    // and flag as they were.
    const std::int32_t interval = StrToInt(intervalEdit->text().toStdString());
    ArmTimer(timer, interval, button);
    button->setText(QStringLiteral("Stop"));
    AutoSendOn = 1;
}

QPushButton* AutoSendOwner(const QTimer* timer) {
    return qobject_cast<QPushButton*>(timer->property(OwnerProperty).value<QObject*>());
}

void SwitchAutoSendOff(QTimer* timer, QPushButton* fallbackButton) {
    timer->stop();
    QPushButton* owner = AutoSendOwner(timer);
    QPushButton* button = owner ? owner : fallbackButton;
    if (button) button->setText(QStringLiteral("Auto Send"));
    AutoSendOn = 0;
}

void EndAutoSendOf(QTimer* timer, QPushButton* button) {
    // Auto-send that another button started, or auto-send that is off, is left alone.
    if (AutoSendOn == 0 || AutoSendOwner(timer) != button) return;
    SwitchAutoSendOff(timer, button);
}

bool AutoSendTimerIdle(const QTimer* timer) {
    // Checking the interval as well means a timer whose interval was later changed without
    // ArmTimer no longer reads as idle.
    return timer->property(IdleProperty).toBool() && timer->interval() == LongestInterval;
}

std::int32_t AutoSendInterval(const QTimer* timer) {
    const QVariant v = timer->property(IntervalProperty);
    // A timer that was never armed here has no such property, so its own interval is returned.
    return v.isValid() ? v.toInt() : timer->interval();
}

void ToggleBcdView(QPushButton* button) {
    if (BcdView) {
        button->setText(QStringLiteral("BIN"));
        BcdView = 0;
    } else {
        button->setText(QStringLiteral("BCD"));
        BcdView = 1;
    }
}

void AppendTransmitLine(TransferList* list, const QString& line) {
    // The top visible row is read before appending. indexAt gives row -1 when no row sits at the
    // viewport's top, and max turns that into 0.
    const int top = list->count() > 0 ? std::max(0, list->indexAt(QPoint(0, 0)).row()) : 0;
    list->addLine(line);
    // For example, with row 4 at the top, row 5 is scrolled to the top. Past the last row the
    // index is invalid and the list stays where it is.
    const QModelIndex next = list->model()->index(top + 1, 0);
    if (next.isValid()) {
        list->scrollTo(next, QAbstractItemView::PositionAtTop);
    }
}
