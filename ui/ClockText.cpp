/*
 * Builds the clock text from the locale's short time format, padding each field to two digits.
 */
#include "ClockText.h"

QChar TimeSeparator(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    qsizetype i = 0;
    while (i < format.size() && format[i] != u'h' && format[i] != u'H') ++i;
    while (i < format.size() && (format[i] == u'h' || format[i] == u'H')) ++i;
    if (i < format.size() && !format[i].isLetter() && !format[i].isSpace() && format[i] != u'\'') {
        return format[i];
    }
    return u':';
}

QString ClockText(const QTime& time, const QLocale& locale) {
    const QChar separator = TimeSeparator(locale);
    // Pads to two digits: 9 becomes "09".
    const auto twoDigits = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QChar(u'0')); };
    return twoDigits(time.hour()) + separator + twoDigits(time.minute()) + separator + twoDigits(time.second());
}
