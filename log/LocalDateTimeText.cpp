#include "log/LocalDateTimeText.h"

#include <QLocale>

#include "core/DateTimeText.h"

namespace {

// The locale's long time format without its time-zone field: a log header
// shows the wall-clock time, hours to seconds, as the desktop's long time does.
QString LongTimeFormatWithoutZone(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'') quoted = !quoted;
        if (!quoted && c == u't') continue;
        out += c;
    }
    return out.trimmed();
}

}  // namespace

QString LocalDateTimeText(const QDateTime& moment) {
    const QLocale locale = QLocale::system();
    const QString date = locale.toString(moment.date(), QLocale::ShortFormat);
    const QString time = locale.toString(moment.time(), LongTimeFormatWithoutZone(locale));
    const std::u16string text =
        DateTimeText(date.toStdU16String(), time.toStdU16String(), moment.time().msecsSinceStartOfDay());
    return QString::fromStdU16String(text);
}
