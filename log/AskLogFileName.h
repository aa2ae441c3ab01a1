#pragma once
// Asks for the name of the log file: through the window's AskSaveFileName when
// it is set (tests answer it), otherwise with the modal dialog sSaveDialog1.
// Returns an empty string when the user cancels.

#include <QString>

class TForm1;

QString AskLogFileName(TForm1& form);
