#pragma once
// The standard error box: caption "Velquor", error icon, OK button and the
// message with the full-stop rule (ErrorBoxText). Modal; returns when the
// user has pressed OK.

#include <QString>

class QWidget;

// The text of the standard error box: the message, plus a full stop unless
// it is empty or its last character is a full stop or has a lower code
// (a blank, for instance).
QString ErrorBoxText(const QString& message);

void ShowStandardErrorBox(QWidget* parent, const QString& message);

// The standard warning box: caption "Velquor", warning icon, OK button and
// the text as it is (it is a whole sentence already). Modal.
void ShowStandardWarningBox(QWidget* parent, const QString& text);

// The standard question box: caption "Velquor", question icon, the text as
// it is and one button for each answer, the first the default. Modal; true
// when the first answer was chosen, false for the second or a box closed.
bool AskStandardQuestion(QWidget* parent, const QString& text, const QString& first, const QString& second);
