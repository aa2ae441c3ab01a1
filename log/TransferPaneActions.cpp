#include "log/TransferPaneActions.h"

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QListWidget>

#include "log/AskLogFileName.h"
#include "core/ControlPictures.h"
#include "log/LocalDateTimeText.h"
#include "core/LogText.h"
#include "log/PaneLines.h"
#include "log/ReceiveMemo.h"
#include "log/SaveLogFile.h"
#include "core/PlatformError.h"
#include "ui/Unit1.h"

namespace {

constexpr int kEnterKey = 13;

}  // namespace

void ClearPanes(const TransferPage& page) {
    page.transmit->clear();
    page.receive->clear();
}

std::string PageLogText(const TransferPage& page, const QDateTime& moment) {
    std::u16string received = page.receive->logText();
    if (page.receiveShowsControlPictures) {
        received = RestoreControlCharacters(received);
    }
    return BuildLogText(page.headerWord, LocalDateTimeText(moment).toStdU16String(),
                        TransmitLines(*page.transmit), received);
}

void SaveLog(TForm1& form, const TransferPage& page) {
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
    const QList<QListWidgetItem*> selected = page.transmit->selectedItems();
    if (selected.isEmpty()) {
        throw PlatformError::ListIndexOutOfBounds(-1);
    }
    page.entry->setText(selected.first()->text());
}

void EntryKeyDown(TForm1& form, const TransferPage& page, int key) {
    if (key == kEnterKey) {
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
