/*
 * Appends lines to a bus page's panes; each transmit line also scrolls the list down one row.
 */
#include "channels/spi/PaneLines.h"

#include <QListWidget>
#include "log/ReceiveMemo.h"
#include <QString>

void AppendTransmitLine(QListWidget* list, const QString& line) {
    // The top row is read before adding. An empty list, or no item at the corner (row -1), counts
    // as row 0.
    const int top = list->count() > 0 ? std::max(0, list->indexAt(QPoint(0, 0)).row()) : 0;
    list->addItem(line);
    if (QListWidgetItem* next = list->item(top + 1)) {
        list->scrollToItem(next, QAbstractItemView::PositionAtTop);
    }
}

void AppendReceiveLine(ReceiveMemo* pane, const QString& line) { pane->appendPlainText(line); }
