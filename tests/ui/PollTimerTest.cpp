// PollTimer on the real clock: what one wake-up of the event loop delivers.
// The clock runs a few milliseconds between steps so that periods end while
// no event loop runs; every check is on how many timeouts came, never on when.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <thread>

#include "ui/PollTimer.h"

namespace {

using namespace std::chrono_literals;

// Lets a few 1 ms periods end without running the event loop.
void LetPeriodsEnd() { std::this_thread::sleep_for(5ms); }

TEST(PollTimer, SettingsSurviveStartStopAndARestartWithANewInterval) {
    PollTimer timer;
    timer.setInterval(1);
    timer.setTimerType(Qt::PreciseTimer);
    EXPECT_FALSE(timer.isActive());
    timer.start();
    EXPECT_TRUE(timer.isActive());
    timer.setInterval(2);  // restarts, still running
    EXPECT_TRUE(timer.isActive());
    timer.stop();
    timer.stop();
    EXPECT_FALSE(timer.isActive());
    timer.setInterval(1);  // a stopped timer stays stopped
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(timer.interval(), 1);
    EXPECT_EQ(timer.timerType(), Qt::PreciseTimer);
}

TEST(PollTimer, PeriodsMissedWhileTheLoopWasBusyGiveOneTimeout) {
    PollTimer timer;
    timer.setInterval(1);
    QSignalSpy spy(&timer, &PollTimer::timeout);
    timer.start();
    ASSERT_TRUE(spy.wait(5000));
    spy.clear();
    LetPeriodsEnd();
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 1);
}

TEST(PollTimer, StopDropsAnEndedPeriodAndAStartTicksAgain) {
    PollTimer timer;
    timer.setInterval(1);
    QSignalSpy spy(&timer, &PollTimer::timeout);
    timer.start();
    LetPeriodsEnd();
    timer.stop();
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 0);
    timer.start();
    EXPECT_TRUE(spy.wait(5000));
}

TEST(PollTimer, ATimeoutThatRunsTheEventLoopIsNotReentered) {
    PollTimer timer;
    timer.setInterval(1);
    int calls = 0, depth = 0, deepest = 0;
    QObject::connect(&timer, &PollTimer::timeout, [&] {
        ++calls;
        deepest = std::max(deepest, ++depth);
        if (calls == 1) {
            for (int i = 0; i < 2; ++i) {
                LetPeriodsEnd();
                QCoreApplication::processEvents();
            }
        }
        --depth;
    });
    timer.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls >= 3; }, 5000));  // and it goes on ticking
    EXPECT_EQ(deepest, 1);
}

}  // namespace
