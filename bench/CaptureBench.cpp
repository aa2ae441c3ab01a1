// Long captures: the resident memory a receive pane costs per value at
// 100,000 and 1,000,000 values (USART hex lines, as the poller appends them),
// the longest event-loop pass while they arrive and are painted, typing into
// a full pane, Save of the whole pane, and repaints of a transmit list of 100
// rows of 30,000 characters. Offscreen platform; figures, not assertions.

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchResult.h"
#include "ProcessStatus.h"
#include "QtBenchApp.h"
#include "Timing.h"
#include "core/LogText.h"
#include "log/ReceiveMemo.h"
#include "log/SaveLogFile.h"
#include "log/TransferList.h"

namespace {

using bench::Clock;
using bench::SecondsSince;

struct Fill {
    double bytesPerValue = 0;
    double longestAppendMs = 0;
    double longestPassMs = 0;
};

// Appends values up to `total` lines in batches of `batch`, letting the event
// loop paint after each batch, as a running poller would.
Fill FillTo(ReceiveMemo& memo, const std::vector<QString>& values, long total, long startKiB) {
    constexpr long kBatch = 1000;
    Fill fill;
    long done = memo.lineCount() - 1;
    while (done < total) {
        for (long i = 0; i < kBatch && done < total; ++i, ++done) {
            const auto start = Clock::now();
            memo.appendPlainText(values[static_cast<std::size_t>(done) % values.size()]);
            fill.longestAppendMs = std::max(fill.longestAppendMs, SecondsSince(start) * 1e3);
        }
        const auto start = Clock::now();
        memo.viewport()->repaint();
        QApplication::processEvents();
        fill.longestPassMs = std::max(fill.longestPassMs, SecondsSince(start) * 1e3);
    }
    fill.bytesPerValue = static_cast<double>(bench::ResidentKiB() - startKiB) * 1024.0 / static_cast<double>(total);
    return fill;
}

double RepaintMs(QWidget* viewport) {
    const auto start = Clock::now();
    viewport->repaint();
    return SecondsSince(start) * 1e3;
}

}  // namespace

int main(int argc, char** argv) {
    bench::DefaultToOffscreen();
    QApplication app(argc, argv);

    std::vector<QString> values;
    for (int b = 0; b < 256; ++b) values.push_back(QStringLiteral("%1").arg(b, 2, 16, QChar(u'0')).toUpper());

    ReceiveMemo memo;
    memo.setReadOnly(true);
    memo.resize(183, 208);
    memo.show();
    QApplication::processEvents();
    const long startKiB = bench::ResidentKiB();

    const Fill at100k = FillTo(memo, values, 100'000, startKiB);
    const Fill at1m = FillTo(memo, values, 1'000'000, startKiB);
    std::printf("  resident bytes per value   %8.1f at 100k, %8.1f at 1M (store itself: %.1f)\n", at100k.bytesPerValue,
                at1m.bytesPerValue, static_cast<double>(memo.store().ResidentBytes()) / 1e6);
    std::printf("  longest append             %8.3f ms, longest pass with repaint %8.3f ms\n",
                std::max(at100k.longestAppendMs, at1m.longestAppendMs),
                std::max(at100k.longestPassMs, at1m.longestPassMs));

    // Scrolling through the full pane and typing at its top.
    double longestScroll = 0;
    for (int step = 0; step <= 10; ++step) {
        memo.verticalScrollBar()->setValue(memo.verticalScrollBar()->maximum() / 10 * step);
        longestScroll = std::max(longestScroll, RepaintMs(memo.viewport()));
    }
    memo.setReadOnly(false);
    memo.setCursorPosition(0);
    auto start = Clock::now();
    memo.setCursorPosition(0);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(&memo, &key);
    memo.viewport()->repaint();
    const double typingMs = SecondsSince(start) * 1e3;
    std::printf("  repaint after a scroll     %8.3f ms (longest), a key typed at the top %8.3f ms\n", longestScroll,
                typingMs);

    // Save of the whole pane: the log text and the file.
    QTemporaryDir dir;
    start = Clock::now();
    const std::string text = BuildLogText(u"USART   ", u"13.12.2026 12:00:00", {}, memo.logText());
    WriteFileReplacing(dir.filePath(QStringLiteral("Data.txt")), text);
    const double saveSeconds = SecondsSince(start);
    std::printf("  save of 1M lines           %8.3f s, %zu bytes\n", saveSeconds, text.size());

    // A transmit list with 100 rows of 30,000 characters.
    TransferList list;
    list.resize(183, 208);
    const QString longRow(30'000, QChar(u'A'));
    for (int i = 0; i < 100; ++i) list.addLine(longRow);
    list.show();
    QApplication::processEvents();
    double longestListRepaint = 0;
    for (int i = 0; i < 20; ++i) {
        list.scrollTo(list.model()->index(i * 5, 0));
        longestListRepaint = std::max(longestListRepaint, RepaintMs(list.viewport()));
    }
    std::printf("  list of 100 x 30,000 chars %8.3f ms longest repaint\n", longestListRepaint);

    // A transmit list of a million short rows, as hours of sending leave it:
    // what a row costs, how long adding one takes, and a repaint at the end.
    TransferList many;
    many.resize(183, 208);
    many.show();
    QApplication::processEvents();
    constexpr int kManyRows = 1'000'000;
    const long manyStartKiB = bench::ResidentKiB();
    start = Clock::now();
    double longestAddMs = 0;
    for (int i = 0; i < kManyRows; ++i) {
        const auto added = Clock::now();
        many.addLine(QStringLiteral("%1 %2 %3 A5")
                         .arg(i & 0xFF, 2, 16, QChar(u'0'))
                         .arg(i >> 8 & 0xFF, 2, 16, QChar(u'0'))
                         .arg(i >> 16, 2, 16, QChar(u'0')));
        // The window's event loop runs between sends; here every 1000 rows.
        if (i % 1000 == 999) {
            QApplication::processEvents();
            many.scrollToBottom();
        }
        longestAddMs = std::max(longestAddMs, SecondsSince(added) * 1e3);
    }
    const double addSeconds = SecondsSince(start);
    const double rowBytes = static_cast<double>(bench::ResidentKiB() - manyStartKiB) * 1024.0 / kManyRows;
    double longestManyRepaint = 0;
    for (int i = 0; i < 20; ++i) {
        many.scrollTo(many.model()->index(i * (kManyRows / 20), 0));
        longestManyRepaint = std::max(longestManyRepaint, RepaintMs(many.viewport()));
    }
    std::printf(
        "  list of 1M rows            %8.3f s to add (longest %.3f ms), %.1f B/row resident "
        "(%.1f B/row held), %.3f ms longest repaint\n",
        addSeconds, longestAddMs, rowBytes, static_cast<double>(many.residentBytes()) / kManyRows, longestManyRepaint);

    const double longestStall = std::max({at100k.longestPassMs, at1m.longestPassMs, at100k.longestAppendMs,
                                          at1m.longestAppendMs, longestScroll, typingMs});
    bench::PrintResult("receive pane memory per value, 100k values",
                       bench::Format("%.1f B/value", at100k.bytesPerValue), "<= 64 B/value",
                       bench::Verdict(at100k.bytesPerValue <= 64));
    bench::PrintResult("receive pane memory per value, 1M values", bench::Format("%.1f B/value", at1m.bytesPerValue),
                       "<= 64 B/value", bench::Verdict(at1m.bytesPerValue <= 64));
    bench::PrintResult("longest stall filling, scrolling, typing (1M lines)", bench::Format("%.1f ms", longestStall),
                       "<= 50 ms", bench::Verdict(longestStall <= 50));
    bench::PrintResult("save of a 1M-line pane", bench::Format("%.2f s", saveSeconds), "< 2 s",
                       bench::Verdict(saveSeconds < 2));
    // A row's floor: its 11 characters as bytes and its 4-byte start.
    constexpr double RowFloorBytes = 11 + 4;
    bench::PrintResult("transmit list memory per row, 1M rows of 11 characters",
                       bench::Format("%.1f B/row, %.2f x its %.0f B of text and start", rowBytes,
                                     rowBytes / RowFloorBytes, RowFloorBytes),
                       "<= 32 B/row", bench::Verdict(rowBytes <= 32));
    // The list view lays every row out again after rows were added, so this
    // grows with the rows held.
    bench::PrintResult("transmit list, longest stall adding 1M rows", bench::Format("%.1f ms", longestAddMs),
                       "<= 50 ms", bench::Verdict(longestAddMs <= 50));
    bench::PrintResult("transmit list repaint, 1M rows", bench::Format("%.1f ms", longestManyRepaint), "<= 20 ms",
                       bench::Verdict(longestManyRepaint <= 20));
    bench::PrintResult("transmit list repaint, 100 rows of 30,000 chars", bench::Format("%.1f ms", longestListRepaint),
                       "<= 20 ms", bench::Verdict(longestListRepaint <= 20));
    return 0;
}
