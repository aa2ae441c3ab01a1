#include "log/LocalDateTimeText.h"

#include <QLocale>

#include "log/DateTimeText.h"

QString LocalDateTimeText(const QDateTime& moment) {
    const QLocale locale = QLocale::system();
    const QString date = locale.toString(moment.date(), QLocale::ShortFormat);
    const QString time = locale.toString(moment.time(), QLocale::LongFormat);
    const std::u16string text = DateTimeText(date.toStdU16String(), time.toStdU16String(),
                                             moment.time().msecsSinceStartOfDay());
    return QString::fromStdU16String(text);
}
