#include "log/AskLogFileName.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QStringList>
#include <QVariant>

#include "ui/Unit1.h"

namespace {

// The dialog offers the name chosen last time, "Data" before the first save.
constexpr const char* kLastNameProperty = "velquorLogFileName";

void ConfigureSaveDialog(QFileDialog& dialog) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setNameFilter(QStringLiteral("*.txt (*.txt)"));
    // Replacing an existing file is asked first (the dialog's own question).
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    const QVariant last = dialog.property(kLastNameProperty);
    dialog.selectFile(last.isValid() ? last.toString() : QStringLiteral("Data"));
}

// The name field's completion list is a window of its own: left open when
// Enter closes the dialog, it would stay on screen and take the next click.
void HideCompletionPopups(QFileDialog& dialog) {
    for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
        if (QAbstractItemView* popup = completer->popup()) popup->hide();
    }
}

}  // namespace

QString AskLogFileName(TForm1& form) {
    if (form.AskSaveFileName) {
        return form.AskSaveFileName();
    }
    if (form.sSaveDialog1 == nullptr) {
        form.sSaveDialog1 = new QFileDialog(&form);
    }
    QFileDialog& dialog = *form.sSaveDialog1;
    ConfigureSaveDialog(dialog);
    const int result = dialog.exec();
    HideCompletionPopups(dialog);
    if (result != QDialog::Accepted) {
        return {};
    }
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty()) {
        return {};
    }
    dialog.setProperty(kLastNameProperty, files.first());
    return files.first();
}
