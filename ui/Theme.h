#pragma once
// The window's warm autumn look and the style of every hint.

#include <QString>

// tabWidth: the whole width of one page tab, border and padding included.
QString AutumnStyleSheet(int tabWidth);
