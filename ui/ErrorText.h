#pragma once
// The text of the standard error box: the message, plus a full stop unless
// it is empty or its last character is a full stop or has a lower code
// (a blank, for instance).

#include <QString>

QString ErrorBoxText(const QString& message);
