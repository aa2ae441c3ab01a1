// Start-up: the time from start to the window shown, and resident memory
// after start, both as a user starting the demo would meet them.
//  - Window shown: this program re-runs itself as a child (--child) that
//    does what the program's entry does with --simulate (application, demo
//    board behind HidLib, the window, show) and reports when the window has
//    painted for the first time; the time runs from the spawn, so loading
//    the libraries counts. Median of five runs.
//  - The program itself, `velquor --simulate --trace FILE`: the time until
//    its window has been built (FormCreate's first record reaches the trace
//    file), and its resident memory (VmRSS) and peak once it has run for
//    1.5 s. Median of three runs.
// Both run on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
//
// Usage: velquor_startup_bench

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchResult.h"
#include "ChildProcess.h"
#include "ProcessStatus.h"
#include "QtBenchApp.h"
#include "Timing.h"
#include "device/HidLib.h"
#include "sim/SimPlatform.h"
#include "ui/Unit1.h"

#ifndef VELQUOR_PROGRAM
#error "VELQUOR_PROGRAM must name the program"
#endif

namespace {

constexpr double ResidentTargetMB = 60;
constexpr int ReplicaRuns = 5;
constexpr int ProgramRuns = 3;

double Ms(bench::Clock::time_point from, bench::Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double MB(long kib) { return static_cast<double>(kib) * 1024 / 1e6; }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Ends a loop at the first paint of any widget of the watched window.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* window, QEventLoop* loop) : window_(window), loop_(loop) {}
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!painted && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == window_) {
            painted = true;
            QTimer::singleShot(0, loop_, &QEventLoop::quit);
        }
        return false;
    }

private:
    QWidget* window_;
    QEventLoop* loop_;
};

// The child: start as the program does, print "= <ms to shown> <ms to
// application> <ms to window built> <VmRSS KiB> <VmHWM KiB>" and end.
int Child(int argc, char** argv, bench::Clock::time_point start) {
    sim::DemoSetup demo = sim::MakeDemoSetup();
    HidLib.UsePlatform(demo.platform);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velquor"));
    const auto appMade = bench::Clock::now();
    TForm1 form;
    const auto formBuilt = bench::Clock::now();

    QEventLoop loop;
    FirstPaint watcher(&form, &loop);
    app.installEventFilter(&watcher);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    form.show();
    if (!watcher.painted) loop.exec();
    const auto shown = bench::Clock::now();
    app.removeEventFilter(&watcher);
    if (!watcher.painted) {
        std::printf("= failed\n");
        return 1;
    }
    std::printf("= %.3f %.3f %.3f %ld %ld\n", Ms(start, shown), Ms(start, appMade), Ms(start, formBuilt),
                bench::ResidentKiB(), bench::PeakResidentKiB());
    std::fflush(stdout);
    return 0;
}

std::string SelfPath() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) throw std::runtime_error("cannot find this program's path");
    path[n] = '\0';
    return path;
}

// Rows of runs on another platform than offscreen carry its name.
std::string Tag() { return bench::VariantTag(QString()); }

void Replica() {
    std::vector<double> spawnToShown, inProcess, rss;
    for (int run = 0; run < ReplicaRuns; ++run) {
        const auto start = bench::Clock::now();
        bench::ChildProcess child(SelfPath(), {"--child"});
        const std::string line = child.ReadLine(std::chrono::seconds(30));
        const double total = Ms(start, bench::Clock::now());
        child.Wait();
        std::istringstream in(line.rfind("= ", 0) == 0 ? line.substr(2) : std::string());
        double shown = 0, app = 0, built = 0;
        long kib = 0, peak = 0;
        if (!(in >> shown >> app >> built >> kib >> peak)) throw std::runtime_error("the window did not show: " + line);
        spawnToShown.push_back(total);
        inProcess.push_back(shown);
        rss.push_back(static_cast<double>(kib));
        std::printf(
            "  run %d: spawn to first paint %7.1f ms (in process: application %.1f, window built %.1f, "
            "painted %.1f ms); VmRSS %.1f MB, peak %.1f MB\n",
            run + 1, total, app, built, shown, MB(kib), MB(peak));
    }
    const double median = Median(spawnToShown);
    std::printf("  median: %.1f ms from spawn, %.1f ms from main\n\n", median, Median(inProcess));
    bench::PrintResult("start to window shown (spawn to first paint)" + Tag(), bench::Format("%.0f ms", median),
                       bench::NoTarget, bench::NoTarget);
    bench::PrintResult("resident memory at window shown" + Tag(),
                       bench::Format("%.1f MB", MB(static_cast<long>(Median(rss)))), bench::NoTarget, bench::NoTarget);
}

void Program() {
    std::vector<double> built, rss, peak;
    char traceName[] = "/tmp/velquor-startup-XXXXXX";
    const int fd = ::mkstemp(traceName);
    if (fd < 0) throw std::runtime_error("cannot make a trace file");
    ::close(fd);
    for (int run = 0; run < ProgramRuns; ++run) {
        std::ofstream(traceName, std::ios::trunc).close();
        const auto start = bench::Clock::now();
        bench::ChildProcess program(VELQUOR_PROGRAM, {"--simulate", "--trace", traceName});
        double firstRecord = -1;
        while (bench::SecondsSince(start) < 20) {
            std::ifstream trace(traceName, std::ios::ate);
            if (trace.tellg() > 0) {
                firstRecord = Ms(start, bench::Clock::now());
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        while (bench::SecondsSince(start) < 1.5) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const long kib = bench::ResidentKiB(program.Pid());
        const long hwm = bench::PeakResidentKiB(program.Pid());
        program.Stop();
        if (firstRecord < 0 || kib < 0) throw std::runtime_error("velquor --simulate did not start");
        built.push_back(firstRecord);
        rss.push_back(static_cast<double>(kib));
        peak.push_back(static_cast<double>(hwm));
        std::printf("  run %d: window built (first record traced) %7.1f ms; at 1.5 s VmRSS %.1f MB, peak %.1f MB\n",
                    run + 1, firstRecord, MB(kib), MB(hwm));
    }
    std::remove(traceName);
    const double rssMB = MB(static_cast<long>(Median(rss)));
    const double peakMB = MB(static_cast<long>(Median(peak)));
    std::printf("\n");
    bench::PrintResult("velquor --simulate: start to window built" + Tag(), bench::Format("%.0f ms", Median(built)),
                       bench::NoTarget, bench::NoTarget);
    bench::PrintResult("resident memory after start, velquor --simulate" + Tag(),
                       bench::Format("%.1f MB (peak %.1f MB)", rssMB, peakMB),
                       bench::Format("< %.0f MB", ResidentTargetMB),
                       bench::Verdict(rssMB < ResidentTargetMB && peakMB < ResidentTargetMB));
}

}  // namespace

int main(int argc, char** argv) {
    const auto start = bench::Clock::now();
    bench::DefaultToOffscreen();
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return Child(argc, argv, start);
    try {
        std::printf("Start-up on the %s platform, demo board\n", std::getenv("QT_QPA_PLATFORM"));
        std::printf("This window code, started as the program starts (a child of this benchmark):\n");
        Replica();
        std::printf("The program, %s --simulate:\n", VELQUOR_PROGRAM);
        Program();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velquor_startup_bench: %s\n", e.what());
        bench::PrintResult("start-up benchmarks", "failed", bench::NoTarget, "MISS");
        return 1;
    }
    return 0;
}
