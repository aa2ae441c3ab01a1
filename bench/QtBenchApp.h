#pragma once
// Helpers for the benchmarks that run the window: the offscreen platform
// unless another one is asked for, the simulated demo board behind HidLib,
// and a spun event loop (timers fire at their real rate, unlike in
// QTest::qWait, which sleeps between passes).

#include <QString>
#include <string>

namespace bench {

// Sets QT_QPA_PLATFORM to offscreen when it is not set; call before the
// QApplication is made.
void DefaultToOffscreen();

// Runs the event loop of this thread for the given time.
void SpinEventLoop(double seconds);

// The event dispatcher in use, for the report ("glib" or "unix").
QString EventDispatcherName();

// How a run differs from the default one (offscreen platform, glib
// dispatcher), to tag its result lines: "" for the default, else for
// example " [xcb]" or " [unix dispatcher]". dispatcher: as from
// EventDispatcherName(), or empty when it does not matter.
std::string VariantTag(const QString& dispatcher);

}  // namespace bench
