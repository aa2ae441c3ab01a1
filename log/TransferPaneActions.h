#pragma once
// The transfer-pane actions every bus page shares, applied to one page's
// controls. Errors are PlatformError exceptions; the window's guard shows them.

#include <QDateTime>
#include <string>

#include "log/TransferPage.h"

// Empties the transmit list and the receive pane; nothing else changes.
void ClearPanes(const TransferPage& page);

// The log file's bytes for the page's panes as they are now, dated `moment`.
std::string PageLogText(const TransferPage& page, const QDateTime& moment);

// Builds the log text first, then asks for the file name; on confirmation
// replaces the file's whole content with the text. Cancelling writes nothing.
void SaveLog(TForm1& form, const TransferPage& page);

// Puts the transmit list's selected line into the entry field. An empty list
// changes nothing; a non-empty list with no line selected raises
// "List index out of bounds (-1)".
void CopySelectedLine(const TransferPage& page);

// Enter (key code 13) runs the page's Send action, whether or not the Send
// button is enabled; other keys are left to the entry field.
void EntryKeyDown(TForm1& form, const TransferPage& page, int key);

// From now on, each line listed in the page's transmit list ends the entry
// field's undo history (the text, cursor and selection stay). The field keeps
// one step per character typed, pasted or removed, and a field used all day
// for pasting and sending would otherwise hold every edit ever made; the sent
// lines themselves stay in the list, where a press puts them back.
void ForgetEntryEditsOnEachListedLine(const TransferPage& page);
