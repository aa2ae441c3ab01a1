#pragma once
// The window's warm autumn look and the style of every hint.

#include <QString>

QString AutumnStyleSheet();
