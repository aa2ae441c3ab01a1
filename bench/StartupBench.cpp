// Start-up of the real program, `velquor --simulate`, against a floor: the
// same toolkit showing a bare window of the same size (this benchmark's
// child, --bare), which is what loading Qt, meeting the display and mapping
// a window cost at the least.
//  - On an X server (QT_QPA_PLATFORM=xcb, scripts/bench.sh runs one under
//    Xvfb): the time from the spawn until the X server maps the program's
//    window, watched from here on the root window, against
//    the same for the bare window (the program's by its class instance,
//    "velquor"; the bare one by its title); runs taken in turns, the figure is the
//    median of the runs' ratios with min and max.
//  - On any platform: the time until the program's window has been built
//    (FormCreate's first record reaches its --trace file), and its resident
//    memory (VmRSS) and peak once it has run for 1.5 s. Median of three.
//
// Usage: velquor_startup_bench

#include <QApplication>
#include <QWidget>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchResult.h"
#include "ChildProcess.h"
#include "ProcessStatus.h"
#include "QtBenchApp.h"
#include "Timing.h"

#ifdef VELQUOR_BENCH_XCB
#include <xcb/xcb.h>
#endif

#ifndef VELQUOR_PROGRAM
#error "VELQUOR_PROGRAM must name the program"
#endif

namespace {

constexpr double ResidentTargetMB = 60;
constexpr int ShownRuns = 5;
// The program's start-up held to this many times the bare window's.
constexpr double ShownTarget = 3.0;
constexpr int ProgramRuns = 3;

double Ms(bench::Clock::time_point from, bench::Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double MB(long kib) { return static_cast<double>(kib) * 1024 / 1e6; }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The floor's child: a bare window of the main window's size, shown, until
// it is stopped.
int Bare(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Velquor floor"));
    window.setFixedSize(504, 362);  // the main window's client size
    window.show();
    return app.exec();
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

#ifdef VELQUOR_BENCH_XCB
// Watches the X server's root window for top-level windows being mapped.
class MapWatcher {
public:
    MapWatcher() : c_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(c_)) throw std::runtime_error("cannot connect to the X server");
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c_);
    }
    ~MapWatcher() { xcb_disconnect(c_); }
    MapWatcher(const MapWatcher&) = delete;
    MapWatcher& operator=(const MapWatcher&) = delete;

    // Waits until a window whose title or class instance (WM_CLASS, the
    // program's name) is `name` is mapped; false on timeout.
    bool WaitForMapped(const std::string& name, std::chrono::seconds timeout) {
        const auto until = bench::Clock::now() + timeout;
        while (bench::Clock::now() < until) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
                const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
                const xcb_window_t window = mapped ? reinterpret_cast<xcb_map_notify_event_t*>(event)->window : 0;
                std::free(event);
                if (mapped && (Text(window, XCB_ATOM_WM_NAME) == name ||
                               Text(window, XCB_ATOM_WM_CLASS).c_str() == name))  // the instance, up to its NUL
                    return true;
            }
            pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
            ::poll(&p, 1, 5);
        }
        return false;
    }

private:
    std::string Text(xcb_window_t window, xcb_atom_t property) {
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
                                   nullptr);
        if (reply == nullptr) return {};
        const std::string text(static_cast<const char*>(xcb_get_property_value(reply)),
                               static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
        return text;
    }

    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
};

// Milliseconds from the spawn to the window mapped, or -1.
double SpawnToMapped(const std::string& program, const std::vector<std::string>& args, const std::string& name) {
    MapWatcher watcher;
    const auto start = bench::Clock::now();
    bench::ChildProcess child(program, args);
    const bool mapped = watcher.WaitForMapped(name, std::chrono::seconds(30));
    const double ms = Ms(start, bench::Clock::now());
    child.Stop();
    return mapped ? ms : -1;
}

void ShownOnX() {
    std::vector<double> program, bare, ratio;
    for (int run = 0; run < ShownRuns; ++run) {
        const double p = SpawnToMapped(VELQUOR_PROGRAM, {"--simulate"}, "velquor");
        const double b = SpawnToMapped(SelfPath(), {"--bare"}, "Velquor floor");
        if (p < 0 || b < 0) throw std::runtime_error("a window was not mapped within 30 s");
        program.push_back(p);
        bare.push_back(b);
        ratio.push_back(p / b);
        std::printf("  run %d: velquor --simulate %7.1f ms, bare window %7.1f ms, %.2f x\n", run + 1, p, b, p / b);
    }
    std::sort(ratio.begin(), ratio.end());
    const double median = ratio[ratio.size() / 2];
    bench::PrintResult("velquor --simulate: spawn to window mapped" + Tag(),
                       bench::Format("%.0f ms (bare Qt window %.0f ms; machine-dependent)", Median(program),
                                     Median(bare)),
                       bench::NoTarget, bench::NoTarget);
    bench::PrintResult("start-up / a bare Qt window's" + Tag(),
                       bench::Format("%.2f (min %.2f, max %.2f)", median, ratio.front(), ratio.back()),
                       bench::Format("<= %.1f", ShownTarget), bench::Verdict(median <= ShownTarget));
}
#endif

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
    bench::DefaultToOffscreen();
    if (argc > 1 && std::strcmp(argv[1], "--bare") == 0) return Bare(argc, argv);
    try {
        const std::string platform = std::getenv("QT_QPA_PLATFORM");
        std::printf("Start-up on the %s platform, demo board\n", platform.c_str());
#ifdef VELQUOR_BENCH_XCB
        if (platform == "xcb") {
            std::printf("To the window mapped, %s --simulate beside a bare window:\n", VELQUOR_PROGRAM);
            ShownOnX();
        }
#endif
        std::printf("The program, %s --simulate:\n", VELQUOR_PROGRAM);
        Program();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velquor_startup_bench: %s\n", e.what());
        bench::PrintResult("start-up benchmarks", "failed", bench::NoTarget, "MISS");
        return 1;
    }
    return 0;
}
