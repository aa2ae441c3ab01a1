#include "log/TransferPaneActions.h"

#include <QAbstractItemModel>
#include <QLineEdit>

#include "log/AskLogFileName.h"
#include "log/HeapRelease.h"
#include "log/LocalDateTimeText.h"
#include "core/LogText.h"
#include "log/ReceiveMemo.h"
#include "log/SaveLogFile.h"
#include "log/TransferList.h"
#include "core/PlatformError.h"
#include "ui/Unit1.h"

namespace {

// The receive pane goes into the log a few thousand lines at a time.
constexpr qsizetype kLinesPerPiece = 4096;

std::u16string_view View(const QString& text, qsizetype from, qsizetype to) {
    return {reinterpret_cast<const char16_t*>(text.utf16()) + from, static_cast<std::size_t>(to - from)};
}

}  // namespace

void ClearPanes(const TransferPage& page) {
    page.transmit->clear();
    page.receive->clear();
}

std::string PageLogText(const TransferPage& page, const QDateTime& moment) {
    const TransferList& list = *page.transmit;
    const LineStore& pane = page.receive->store();
    const QString& received = pane.Text();
    // One byte per character, a CR added to every line end: the log's size
    // but for the header, so it is allocated once.
    std::size_t expected = 64 + static_cast<std::size_t>(received.size() + pane.LineCount());
    for (int row = 0; row < list.count(); ++row) expected += static_cast<std::size_t>(list.line(row).size()) + 2;

    LogTextWriter log(page.headerWord, LocalDateTimeText(moment).toStdU16String(), expected);
    for (int row = 0; row < list.count(); ++row) {
        const QString line = list.line(row);
        log.AddSentLine(View(line, 0, line.size()));
    }
    for (qsizetype first = 0; first < pane.LineCount(); first += kLinesPerPiece) {
        const qsizetype end = first + kLinesPerPiece;
        const std::u16string_view piece =
            View(received, pane.LineStart(first), end < pane.LineCount() ? pane.LineStart(end) : received.size());
        log.AddReceivedText(piece, page.receiveShowsControlPictures);
    }
    return log.Finish();
}

void SaveLog(TForm1& form, const TransferPage& page) {
    // Declared first, so it runs last: the log's buffer is gone by then.
    const ReturnFreedHeapOnExit returnFreedHeap;
    // The text is taken before the dialog opens: lines that arrive while it
    // is open are not in the file.
    const std::string text = PageLogText(page, QDateTime::currentDateTime());
    const QString fileName = AskLogFileName(form);
    if (fileName.isEmpty()) {
        return;
    }
    WriteFileReplacing(fileName, text);
}

void CopySelectedLine(const TransferPage& page) {
    if (page.transmit->count() == 0) {
        return;
    }
    const int row = page.transmit->selectedRow();
    if (row < 0) {
        throw PlatformError::ListIndexOutOfBounds(-1);
    }
    page.entry->setText(page.transmit->line(row));
}

void EntryKeyDown(TForm1& form, const TransferPage& page, int key) {
    if (key == TForm1::EnterKey) {
        (form.*page.send)();
    }
}

void ForgetEntryEditsOnEachListedLine(const TransferPage& page) {
    QLineEdit* entry = page.entry;
    QObject::connect(page.transmit->model(), &QAbstractItemModel::rowsInserted, entry, [entry] {
        if (!entry->isUndoAvailable() && !entry->isRedoAvailable()) return;
        const int cursor = entry->cursorPosition();
        const int selectionStart = entry->selectionStart();
        const int selectionLength = entry->selectionLength();
        // Setting the text starts a new history; the text itself is the same.
        entry->setText(entry->text());
        if (selectionStart >= 0) {
            // The cursor stays at whichever end of the selection it was on.
            if (cursor == selectionStart) {
                entry->setSelection(selectionStart + selectionLength, -selectionLength);
            } else {
                entry->setSelection(selectionStart, selectionLength);
            }
        } else {
            entry->setCursorPosition(cursor);
        }
    });
}
