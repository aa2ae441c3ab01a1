/*
 * Copies each row of the list widget, top to bottom, into a vector of UTF-16 strings.
 */
#include "log/PaneLines.h"

#include <QListWidget>

std::vector<std::u16string> TransmitLines(const QListWidget& list) {
    std::vector<std::u16string> lines;
    lines.reserve(static_cast<std::size_t>(list.count()));
    for (int row = 0; row < list.count(); ++row) {
        lines.push_back(list.item(row)->text().toStdU16String());
    }
    return lines;
}
