// How many values a second the real receive poller delivers: a TForm1 on the
// simulated demo board (offscreen platform), the USART started through its
// own handlers, a peer that always has a byte waiting, and the window's 1 ms
// Timer2 running in a spun event loop for a few seconds. Every value taken
// is one line added to U_Rec. The interval allows 1000 a second.
//
// Beside it, for the reasons behind the figure:
//  - the rate with the window hidden, so nothing is painted between ticks;
//  - the rate of a bare 1 ms precise QTimer in the same event loop (what Qt's
//    own timers get from this loop and dispatcher), and of a bare PollTimer,
//    the timer Timer2 is;
//  - the cost of one poller tick with its pane update (Timer2Timer called
//    directly);
//  - how fast the simulated board's record of the traffic grows.
//
// Usage: velquor_poller_bench [seconds]   (default 3)

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchResult.h"
#include "ProcessStatus.h"
#include "QtBenchApp.h"
#include "Timing.h"
#include "device/HidLib.h"
#include "sim/SimPlatform.h"
#include "ui/ChannelState.h"
#include "ui/Exchange.h"
#include "ui/PollTimer.h"
#include "ui/Unit1.h"

namespace {

constexpr double TargetValuesPerSecond = 950;

// The times between the ticks of a timer, in microseconds.
class TickGaps {
public:
    void Tick() {
        const auto now = bench::Clock::now();
        if (ticks_++ > 0) gaps_.push_back(std::chrono::duration<double, std::micro>(now - last_).count());
        last_ = now;
    }
    long Ticks() const { return ticks_; }
    // "p10/p50/p90" of the gaps.
    std::string Spread() {
        if (gaps_.empty()) return "-";
        std::sort(gaps_.begin(), gaps_.end());
        const auto at = [&](double q) {
            return gaps_[static_cast<std::size_t>(q * static_cast<double>(gaps_.size() - 1))];
        };
        return bench::Format("%.0f/%.0f/%.0f", at(0.1), at(0.5), at(0.9));
    }

private:
    long ticks_ = 0;
    bench::Clock::time_point last_;
    std::vector<double> gaps_;
};

struct BareTimer {
    double ticksPerSecond = 0;
    std::string gaps;
};

// A 1 ms precise timer whose handler does nothing.
template <class Timer>
BareTimer MeasureBareTimer(double seconds) {
    TickGaps gaps;
    Timer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    QObject::connect(&timer, &Timer::timeout, [&] { gaps.Tick(); });
    timer.start();
    const auto start = bench::Clock::now();
    bench::SpinEventLoop(seconds);
    const double took = bench::SecondsSince(start);
    timer.stop();
    return {static_cast<double>(gaps.Ticks()) / took, gaps.Spread()};
}

// What the running poller did over one spin of the event loop.
struct PollerRun {
    double took = 0;
    double values = 0;  // taken from the board
    int lines = 0;      // added to U_Rec
    long ticks = 0;
    std::string gaps;
    double traceRecords = 0;  // added to the simulated board's record of the traffic
    double recordBytes = 0;
    double ValueRate() const { return values / took; }
    double TickRate() const { return static_cast<double>(ticks) / took; }
};

PollerRun RunPoller(TForm1& form, sim::SimBoard& board, double seconds) {
    TickGaps timer2;
    const QMetaObject::Connection counting = QObject::connect(form.Timer2, &PollTimer::timeout, [&] { timer2.Tick(); });
    const std::size_t pendingBefore = board.UsartPending();
    const int linesBefore = static_cast<int>(form.U_Rec->lineCount());
    const std::size_t traceBefore = board.Exchanges().size(), writtenBefore = board.Written().size();

    const auto start = bench::Clock::now();
    bench::SpinEventLoop(seconds);
    PollerRun run;
    run.took = bench::SecondsSince(start);
    QObject::disconnect(counting);

    run.values = static_cast<double>(pendingBefore - board.UsartPending());
    run.lines = static_cast<int>(form.U_Rec->lineCount()) - linesBefore;
    run.ticks = timer2.Ticks();
    run.gaps = timer2.Spread();
    run.traceRecords = static_cast<double>(board.Exchanges().size() - traceBefore);
    run.recordBytes = run.traceRecords * sizeof(sim::SimBoard::TraceEntry) +
                      static_cast<double>(board.Written().size() - writtenBefore) * sizeof(dataexchange_t);
    return run;
}

std::vector<std::uint8_t> PeerText(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>('a' + i % 26);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 && std::atof(argv[1]) > 0 ? std::atof(argv[1]) : 3.0;
    bench::DefaultToOffscreen();
    QApplication app(argc, argv);
    const QString dispatcher = bench::EventDispatcherName();
    // Only the default run (offscreen, glib dispatcher) is held to the target;
    // other platforms and dispatchers are shown for comparison.
    const std::string tag = bench::VariantTag(dispatcher);

    ResetChannelState();
    ResetExchange();
    sim::DemoSetup demo = sim::MakeDemoSetup();
    HidLib.UsePlatform(demo.platform);
    auto form = std::make_unique<TForm1>();
    QStringList errors;
    form->ShowErrorBox = [&](const QString& message) { errors << message; };
    form->show();
    bench::SpinEventLoop(0.3);

    const BareTimer bare = MeasureBareTimer<QTimer>(seconds);
    const BareTimer barePoll = MeasureBareTimer<PollTimer>(seconds);

    // Start the USART as the page does: Apply, then Start.
    form->Guarded([&] { form->U_ApplyClick(); });
    form->Guarded([&] { form->U_StartClick(); });
    if (ActiveChannel != 1 || !form->Timer2->isActive() || !errors.isEmpty()) {
        std::fprintf(stderr, "velquor_poller_bench: the USART did not start%s%s\n", errors.isEmpty() ? "" : ": ",
                     errors.isEmpty() ? "" : errors.join("; ").toLocal8Bit().constData());
        bench::PrintResult("values/s from the 1 ms poller" + tag, "USART did not start", ">= 950/s", "MISS");
        return 1;
    }
    demo.board->InjectUsartReceive(PeerText(static_cast<std::size_t>(seconds * 1000) * 3 + 20000));

    const long rssBefore = bench::ResidentKiB();
    demo.platform->ResetCounters();
    PollerRun shown = RunPoller(*form, *demo.board, seconds);
    const double enumerationsPerThousand =
        shown.ticks ? 1000.0 * static_cast<double>(demo.platform->Enumerations()) / static_cast<double>(shown.ticks)
                    : 0;
    const long rssAfter = bench::ResidentKiB();

    // The same with the window hidden: no painting between the ticks.
    form->hide();
    bench::SpinEventLoop(0.1);
    PollerRun hidden = RunPoller(*form, *demo.board, seconds);

    // A slower board: each feature report takes 1 or 2 ms, as on a
    // low-speed USB device (the poller's tick is a read plus an acknowledgement).
    std::vector<std::pair<int, PollerRun>> slow;
    if (sim::SimInterface* iface = demo.platform->FindByPath(HidLib.CurrentPath)) {
        for (int ms : {1, 2}) {
            iface->reportDelay = std::chrono::milliseconds(ms);
            slow.emplace_back(ms, RunPoller(*form, *demo.board, seconds));
        }
        iface->reportDelay = std::chrono::microseconds(0);
    }

    // One poller tick with its pane update, called directly (timer stopped).
    form->Timer2->stop();
    const double handlerNs = bench::NsPerCall([&] { form->Timer2Timer(); }, 0.05, 3);

    std::printf(
        "Receive poller (Timer2, 1 ms PollTimer) in a spun event loop, %s platform, %s dispatcher,"
        " %.1f s a run\n",
        qgetenv("QT_QPA_PLATFORM").constData(), dispatcher.toLocal8Bit().constData(), seconds);
    std::printf("  values delivered          %8.0f /s  (%.0f values, %d lines added to U_Rec)\n", shown.ValueRate(),
                shown.values, shown.lines);
    std::printf("  Timer2 ticks              %8.0f /s  (%.1f%% of them took a value; gaps p10/p50/p90 %s us)\n",
                shown.TickRate(), shown.ticks ? 100.0 * shown.values / static_cast<double>(shown.ticks) : 0.0,
                shown.gaps.c_str());
    std::printf("  window hidden             %8.0f /s  (no painting; gaps %s us)\n", hidden.ValueRate(),
                hidden.gaps.c_str());
    std::printf("  bare 1 ms precise timer   %8.0f /s  (same loop, handler doing nothing; gaps %s us)\n",
                bare.ticksPerSecond, bare.gaps.c_str());
    std::printf("  bare 1 ms PollTimer       %8.0f /s  (same loop, handler doing nothing; gaps %s us)\n",
                barePoll.ticksPerSecond, barePoll.gaps.c_str());
    std::printf("  one poller tick           %8.1f us  (Timer2Timer with its pane update, called directly)\n",
                handlerNs / 1000);
    for (const auto& [ms, run] : slow)
        std::printf("  board at %d ms per report  %8.0f /s  (window hidden)\n", ms, run.ValueRate());
    std::printf("  enumerations              %8.2f per 1000 ticks\n", enumerationsPerThousand);
    std::printf("  allowed by the interval       1000 /s\n");
    std::printf(
        "  simulated board's traffic record: %.0f exchanges/s kept, %.1f MB an hour;\n"
        "  resident memory %ld -> %ld KiB over the first run\n\n",
        shown.traceRecords / shown.took, shown.recordBytes / shown.took * 3600 / 1e6, rssBefore, rssAfter);

    const bool judged = tag.empty();
    bench::PrintResult("values/s from the 1 ms poller" + tag,
                       bench::Format("%.0f/s (%.0f ticks/s)", shown.ValueRate(), shown.TickRate()), ">= 950/s",
                       judged ? bench::Verdict(shown.ValueRate() >= TargetValuesPerSecond &&
                                               shown.lines >= shown.values - 1)
                              : bench::NoTarget);
    bench::PrintResult("values/s, window hidden (no painting)" + tag, bench::Format("%.0f/s", hidden.ValueRate()),
                       bench::NoTarget, bench::NoTarget);
    bench::PrintResult("bare 1 ms precise timer, same loop" + tag, bench::Format("%.0f ticks/s", bare.ticksPerSecond),
                       bench::NoTarget, bench::NoTarget);
    bench::PrintResult("bare 1 ms PollTimer, same loop" + tag, bench::Format("%.0f ticks/s", barePoll.ticksPerSecond),
                       bench::NoTarget, bench::NoTarget);
    bench::PrintResult("one poller tick with pane update" + tag, bench::Format("%.1f us", handlerNs / 1000),
                       bench::NoTarget, bench::NoTarget);
    for (const auto& [ms, run] : slow)
        bench::PrintResult(bench::Format("values/s, simulated board at %d ms per report", ms) + tag,
                           bench::Format("%.0f/s", run.ValueRate()), bench::NoTarget, bench::NoTarget);
    bench::PrintResult("enumerations per 1000 poller ticks, simulated" + tag,
                       bench::Format("%.2f", enumerationsPerThousand), "<= 1",
                       judged ? bench::Verdict(enumerationsPerThousand <= 1.0) : bench::NoTarget);

    form->Guarded([&] { form->U_StartClick(); });
    form.reset();
    HidLib.UsePlatform(std::make_shared<sim::SimPlatform>());
    return 0;
}
