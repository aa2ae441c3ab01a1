// The transmit list's line store and the four-byte line starts it shares
// with the receive pane.

#include <gtest/gtest.h>

#include <QString>

#include "log/LineStarts.h"
#include "log/TransmitLines.h"

namespace {

TEST(TransmitLines, EveryLineComesBackAsItWasAdded) {
    const QString lines[] = {
        "00 1F a5",
        "",
        QString::fromUtf16(u"S \u041F\u0440\u0438\u0432\u0435\u0442 \u20AC"),  // two- and three-byte characters
        QString::fromUtf16(u"S \U0001F600!"),                                  // a surrogate pair
        QString::fromUtf16(u"S \xD800x"),                                      // a lone high surrogate
        QString::fromUtf16(u"\xDC00"),                                         // a lone low surrogate
        QString::fromUtf16(u"\xD83D\xD83D\xDE00"),                             // high, then a whole pair
        QString::fromUtf16(u"S \xD800"),                                       // high surrogate at the end
        QString(QChar(u'\0')) + QChar(0x7F) + QChar(0x80) + QChar(0x7FF) + QChar(0x800) + QChar(0xFFFF),
        "",
    };
    TransmitLines store;
    for (const QString& line : lines) store.Append(line);
    ASSERT_EQ(store.Count(), static_cast<qsizetype>(std::size(lines)));
    for (qsizetype i = 0; i < store.Count(); ++i) EXPECT_EQ(store.Line(i), lines[i]) << i;
}

TEST(TransmitLines, ClearForgetsTheLinesAndGivesTheMemoryBack) {
    TransmitLines store;
    for (int i = 0; i < 10'000; ++i) store.Append(QStringLiteral("A50 M00 A51 R%1").arg(i));
    EXPECT_GT(store.ResidentBytes(), 10'000u * 14);
    // One buffer for all lines: the bytes and a four-byte start per line,
    // with the growth the buffers leave spare.
    EXPECT_LT(store.ResidentBytes(), 10'000u * (18 + 4) * 2);
    store.Clear();
    EXPECT_EQ(store.Count(), 0);
    EXPECT_LT(store.ResidentBytes(), 64u);  // at most the string's inline buffer
    store.Append(u"7");
    ASSERT_EQ(store.Count(), 1);
    EXPECT_EQ(store.Line(0), "7");
}

TEST(LineStarts, StartsPastFourGibiKeepTheirHighPart) {
    constexpr qsizetype kGi4 = qsizetype(1) << 32;
    const qsizetype starts[] = {0, 5, kGi4 - 1, kGi4, kGi4 + 7, 2 * kGi4 + 1, 5 * kGi4, 5 * kGi4 + 3};
    LineStarts lines;
    for (qsizetype start : starts) lines.Push(start);
    ASSERT_EQ(lines.Size(), static_cast<qsizetype>(std::size(starts)));
    for (qsizetype i = 0; i < lines.Size(); ++i) EXPECT_EQ(lines.At(i), starts[i]) << i;

    // Cut back below the first start past 4 Gi, then grow again.
    lines.Truncate(3);
    ASSERT_EQ(lines.Size(), 3);
    EXPECT_EQ(lines.At(2), kGi4 - 1);
    lines.Push(kGi4 + 2);
    lines.Push(kGi4 + 9);
    EXPECT_EQ(lines.At(3), kGi4 + 2);
    EXPECT_EQ(lines.At(4), kGi4 + 9);

    lines.Release();
    EXPECT_EQ(lines.Size(), 0);
    EXPECT_EQ(lines.ResidentBytes(), 0u);
}

}  // namespace
