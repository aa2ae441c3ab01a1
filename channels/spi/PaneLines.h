#pragma once
// Adding lines to a bus page's transmit list and receive pane.

class QListWidget;
class ReceiveMemo;
class QString;

// Appends the line as the list's last item and scrolls the list down by one
// line (its top row becomes the next one, as far as the list can scroll).
void AppendTransmitLine(QListWidget* list, const QString& line);

// Appends the text as a new last line of the pane.
void AppendReceiveLine(ReceiveMemo* pane, const QString& line);
