/*
 * Shows the program's modal message boxes, each captioned "Velquor" and with its text shown as
 * plain text, and builds the error box's text by adding a full stop where one is needed.
 */
#include "ErrorBox.h"

#include <QMessageBox>
#include <QPushButton>
#include <QString>

QString ErrorBoxText(const QString& message) {
    // The test compares code units. "Done?" becomes "Done?." because '?' lies above '.', while
    // "Done!" and "Done " stay as they are, because '!' and the blank lie below it.
    if (message.isEmpty() || message.back() <= QChar(u'.')) return message;
    return message + QChar(u'.');
}

void ShowStandardErrorBox(QWidget* parent, const QString& message) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Velquor"), ErrorBoxText(message), QMessageBox::Ok, parent);
    // Messages carry typed text and file names: shown as they are, never
    // read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void ShowStandardWarningBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Velquor"), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool AskStandardQuestion(QWidget* parent, const QString& text, const QString& first, const QString& second) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Velquor"), text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton* yes = box.addButton(first, QMessageBox::AcceptRole);
    QPushButton* no = box.addButton(second, QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    // Pressing Escape or closing the box counts as the escape button, so any answer but the first
    // button returns false.
    return box.clickedButton() == yes;
}
