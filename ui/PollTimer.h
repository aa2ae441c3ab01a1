#pragma once
// The receive poller's timer: the part of QTimer's interface the window uses,
// ticking on a fixed schedule. On Linux a periodic timerfd (CLOCK_MONOTONIC)
// keeps the period in the kernel, so a late wake-up does not push the later
// ticks back, and a QSocketNotifier wakes the event loop the moment a period
// ends (a 1 ms QTimer wakes late and each late tick pushes the next one back;
// under the glib dispatcher the loop's wait is also rounded to whole
// milliseconds). Each wake-up is one timeout, however many periods ended
// since the last one: periods missed while the loop was busy are dropped,
// never replayed. Like QTimer, a timeout never re-enters its own handler.
// Where there is no timerfd it wraps a precise QTimer.

#include <QObject>

class QSocketNotifier;
class QTimer;

class PollTimer : public QObject {
    Q_OBJECT

public:
    explicit PollTimer(QObject* parent = nullptr);
    ~PollTimer() override;

    // Starts, or restarts, with the first tick one interval from now.
    void start();
    void stop();
    bool isActive() const;
    // Milliseconds; an interval under 1 ms is taken as 1 ms. A running timer
    // restarts with the new interval.
    int interval() const;
    void setInterval(int msec);
    // Kept for callers that set it; the timerfd schedule is always precise.
    Qt::TimerType timerType() const;
    void setTimerType(Qt::TimerType type);

signals:
    void timeout();

private:
    void Arm(bool on);
    void PeriodsEnded();

    int interval_ = 0;
    Qt::TimerType type_ = Qt::CoarseTimer;
    bool active_ = false;
    bool inTimeout_ = false;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* fallback_ = nullptr;  // where there is no timerfd
};
