#pragma once
// The status bar's clock: hours, minutes and seconds as two digits each,
// joined by the locale's time separator (':' in most locales, '.' in some).

#include <QLocale>
#include <QString>
#include <QTime>

// The character the locale puts between hours and minutes; ':' when its
// time format shows none.
QChar TimeSeparator(const QLocale& locale);

QString ClockText(const QTime& time, const QLocale& locale = QLocale());
