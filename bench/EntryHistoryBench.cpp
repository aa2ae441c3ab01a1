// Memory per sent entry: a TForm1 on the simulated demo board (offscreen
// platform), the USART started through its own handlers, and N cycles of
// what a user does all day: select the entry field's text, paste a 767-
// character line over it (Ctrl+V) and press Enter. Heap in use is read
// before and after the cycles (mallinfo2), so the figure is the bytes each
// sent entry keeps for good.
//
// Beside it, where those bytes are: the transmit list's share (the line
// itself, UTF-16, which is data and stays) and what is left over for
// everything else (the entry field's undo history above all, which used to
// grow by one step per character pasted or removed).
//
// Usage: velquor_entry_bench [entries]   (default 300)

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include "log/TransferList.h"
#include <QKeyEvent>

#include <malloc.h>
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#endif
#endif

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "BenchResult.h"
#include "QtBenchApp.h"
#include "device/HidLib.h"
#include "sim/SimPlatform.h"
#include "ui/ChannelState.h"
#include "ui/Exchange.h"
#include "ui/Unit1.h"

namespace {

constexpr double TargetBytesPerEntry = 4096;  // the line (1.5 KB) and its list row

// Bytes allocated and not yet freed: the sanitizer's own count when it
// replaces malloc (mallinfo2 then reads 0), else glibc's.
long HeapInUse() {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#endif
#endif
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>(info.uordblks + info.hblkhd);
}

}  // namespace

int main(int argc, char** argv) {
    const long entries = argc > 1 && std::atol(argv[1]) > 0 ? std::atol(argv[1]) : 300;
    bench::DefaultToOffscreen();
    QApplication app(argc, argv);

    ResetChannelState();
    ResetExchange();
    sim::DemoSetup demo = sim::MakeDemoSetup();
    HidLib.UsePlatform(demo.platform);
    auto form = std::make_unique<TForm1>();
    QStringList errors;
    form->ShowErrorBox = [&](const QString& message) { errors << message; };
    form->ShowWarningBox = [](const QString&) {};
    form->show();
    bench::SpinEventLoop(0.3);
    form->Guarded([&] { form->U_ApplyClick(); });
    form->Guarded([&] { form->U_StartClick(); });
    // The poller's reads would add receive lines; only the entries count here.
    form->Timer2->stop();

    const QString line = "S " + QString(765, QChar('x'));
    QLineEdit* entry = form->U_Data;
    entry->setFocus();
    QGuiApplication::clipboard()->setText(line);
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(entry, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(entry, &up);
    };
    const auto sendOne = [&] {
        entry->selectAll();
        press(Qt::Key_V, Qt::ControlModifier);
        press(Qt::Key_Return, Qt::NoModifier);
        demo.board->ClearWritten();
    };
    // Warm-up: buffers that reach their size once are not per entry.
    for (int i = 0; i < 20; ++i) sendOne();
    const int listedBefore = form->U_Trans->count();
    const long before = HeapInUse();
    for (long i = 0; i < entries; ++i) sendOne();
    const long after = HeapInUse();
    const int listed = form->U_Trans->count() - listedBefore;
    if (listed != entries || !errors.isEmpty() || entry->text() != line) {
        std::fprintf(stderr, "velquor_entry_bench: %d of %ld entries listed%s%s\n", listed, entries,
                     errors.isEmpty() ? "" : ": ", errors.join("; ").toLocal8Bit().constData());
        bench::PrintResult("memory per sent entry", "entries not sent", "< 4096 B/entry", "MISS");
        return 1;
    }

    const double perEntry = static_cast<double>(after - before) / static_cast<double>(entries);
    const double lineBytes = static_cast<double>(line.size()) * 2;
    std::printf("%ld entries of %lld characters pasted and sent\n", entries, static_cast<long long>(line.size()));
    std::printf("heap in use: %ld -> %ld bytes, %.0f B/entry\n", before, after, perEntry);
    std::printf(
        "  the transmit list's line (UTF-16): %.0f B/entry, the rest (list row, entry field, ...): %.0f B/entry\n",
        lineBytes, perEntry - lineBytes);
    std::printf("  entry field undo available after the last send: %s\n", entry->isUndoAvailable() ? "yes" : "no");
    bench::PrintResult(bench::Format("memory per sent entry (767 chars pasted, %ld entries)", entries),
                       bench::Format("%.0f B/entry", perEntry), "< 4096 B/entry",
                       bench::Verdict(perEntry < TargetBytesPerEntry));
    form.reset();
    HidLib.UsePlatform(std::make_shared<sim::SimPlatform>());
    return 0;
}
