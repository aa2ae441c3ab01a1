#include "log/AskLogFileName.h"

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
    // Saving again to the same name replaces the file without asking.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QVariant last = dialog.property(kLastNameProperty);
    dialog.selectFile(last.isValid() ? last.toString() : QStringLiteral("Data"));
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
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty()) {
        return {};
    }
    dialog.setProperty(kLastNameProperty, files.first());
    return files.first();
}
