/*
 * Prepares and describes the Qt setup of window benchmarks: the offscreen platform by default, a
 * timed event-loop run, the dispatcher's short name, and a result tag built from both.
 */
#include "QtBenchApp.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cmath>
#include <cstdlib>

namespace bench {

void DefaultToOffscreen() {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

void SpinEventLoop(double seconds) {
    QEventLoop loop;
    // The time is rounded to whole milliseconds: 0.5 s quits after 500 ms.
    QTimer::singleShot(static_cast<int>(std::lround(seconds * 1000)), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

QString EventDispatcherName() {
    const QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
    if (d == nullptr) return QStringLiteral("none");
    // Any dispatcher not derived from the glib one is reported as unix.
    return d->inherits("QEventDispatcherGlib") ? QStringLiteral("glib") : QStringLiteral("unix");
}

std::string VariantTag(const QString& dispatcher) {
    std::string parts;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen") parts = platform.toStdString();
    if (!dispatcher.isEmpty() && dispatcher != QStringLiteral("glib"))
        parts += (parts.empty() ? "" : ", ") + dispatcher.toStdString() + " dispatcher";
    return parts.empty() ? "" : " [" + parts + "]";
}

}  // namespace bench
