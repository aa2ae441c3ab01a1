#pragma once
// The tool tip of status panel 2: empty while the board answers; when the
// board is found but does not answer, it says so; when no board is found
// and a device with the board's IDs is present but cannot be opened, it says
// so and why (on Linux usually missing permission on the hidraw node). The
// panel's text is the connection monitor's alone.

class TForm1;

enum class BoardHint {
    Answers,   // the board is found and answers
    Silent,    // the board is found but does not answer
    NotFound,  // the lookup found no board
};

// The tool tip after a monitor tick; sets it only when it changes.
void ShowBoardAccessHint(TForm1& form, BoardHint state);
