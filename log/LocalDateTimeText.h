#pragma once
// The log header's date-and-time text for a moment, in the formats of the
// user's locale (short date, long time).

#include <QDateTime>
#include <QString>

QString LocalDateTimeText(const QDateTime& moment);
