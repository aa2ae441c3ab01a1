#pragma once
// The standard error box: caption "Velquor", error icon, OK button and the
// message with the full-stop rule (ErrorBoxText). Modal; returns when the
// user has pressed OK.

class QString;
class QWidget;

void ShowStandardErrorBox(QWidget* parent, const QString& message);

// The standard warning box: caption "Velquor", warning icon, OK button and
// the text as it is (it is a whole sentence already). Modal.
void ShowStandardWarningBox(QWidget* parent, const QString& text);
