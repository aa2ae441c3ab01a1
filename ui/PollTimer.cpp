#include "PollTimer.h"
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cstdint>

#if defined(__linux__)
#include <sys/timerfd.h>
#include <unistd.h>
#endif

PollTimer::PollTimer(QObject* parent) : QObject(parent) {
#if defined(__linux__)
    fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ >= 0) {
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        notifier_->setEnabled(false);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { PeriodsEnded(); });
        return;
    }
#endif
    fallback_ = new QTimer(this);
    fallback_->setTimerType(Qt::PreciseTimer);
    connect(fallback_, &QTimer::timeout, this, &PollTimer::timeout);
}

PollTimer::~PollTimer() {
    // The notifier must be gone before its descriptor is closed.
    delete notifier_;
#if defined(__linux__)
    if (fd_ >= 0) ::close(fd_);
#endif
}

void PollTimer::start() {
    if (fallback_) {
        fallback_->start(std::max(interval_, 1));
        return;
    }
    Arm(true);
    active_ = true;
    notifier_->setEnabled(true);
}

void PollTimer::stop() {
    if (fallback_) {
        fallback_->stop();
        return;
    }
    if (!active_) return;
    active_ = false;
    notifier_->setEnabled(false);
    Arm(false);
}

bool PollTimer::isActive() const { return fallback_ ? fallback_->isActive() : active_; }

int PollTimer::interval() const { return interval_; }

void PollTimer::setInterval(int msec) {
    interval_ = msec;
    if (isActive()) start();
}

Qt::TimerType PollTimer::timerType() const { return type_; }

void PollTimer::setTimerType(Qt::TimerType type) { type_ = type; }

// Setting a timerfd also clears the periods it has counted, so a restarted or
// stopped timer has no tick of its earlier schedule left to deliver.
void PollTimer::Arm(bool on) {
#if defined(__linux__)
    itimerspec schedule{};
    if (on) {
        const long long ns = static_cast<long long>(std::max(interval_, 1)) * 1'000'000;
        schedule.it_interval.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        schedule.it_interval.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        // The kernel advances a periodic timer from its previous expiry, not
        // from when the expiry was read: the schedule does not drift.
        schedule.it_value = schedule.it_interval;
    }
    ::timerfd_settime(fd_, 0, &schedule, nullptr);
#else
    (void)on;
#endif
}

void PollTimer::PeriodsEnded() {
#if defined(__linux__)
    std::uint64_t periods = 0;
    // Nothing to read: the expiry was cleared by a stop or restart.
    if (::read(fd_, &periods, sizeof periods) != static_cast<ssize_t>(sizeof periods)) return;
#endif
    if (!active_ || inTimeout_) return;
    inTimeout_ = true;
    const QPointer<PollTimer> alive(this);
    emit timeout();
    if (alive) inTimeout_ = false;
}
