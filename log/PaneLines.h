#pragma once
// The lines of a page's transmit list, as the log writes them.

#include <string>
#include <vector>

class QListWidget;

std::vector<std::u16string> TransmitLines(const QListWidget& list);
