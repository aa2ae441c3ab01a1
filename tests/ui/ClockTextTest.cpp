// The status bar clock: two digits per field, joined by the locale's own
// time separator.

#include <gtest/gtest.h>

#include <QLocale>
#include <QTime>

#include "ui/ClockText.h"

namespace {

TEST(ClockText, UsesTheLocalesTimeSeparator) {
    const struct {
        const char* locale;
        const char* shown;
    } cases[] = {
        {"en_US", "08:05:09"}, {"de_DE", "08:05:09"}, {"fi_FI", "08.05.09"}, {"da_DK", "08.05.09"}, {"C", "08:05:09"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClockText(QTime(8, 5, 9), QLocale(QString::fromLatin1(c.locale))), QString::fromLatin1(c.shown))
            << c.locale << " " << QLocale(QString::fromLatin1(c.locale)).timeFormat(QLocale::ShortFormat).toStdString();
    }
    EXPECT_EQ(ClockText(QTime(23, 59, 0), QLocale(QStringLiteral("en_US"))), "23:59:00");
}

}  // namespace
