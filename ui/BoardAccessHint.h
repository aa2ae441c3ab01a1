#pragma once
// The tool tip of status panel 2 while no board answers: when a device with
// the board's IDs is present but cannot be opened, it says so and why (on
// Linux usually missing permission on the hidraw node). The panel's text is
// the connection monitor's alone.

class TForm1;

// Call after a lookup that found no board; sets or clears the tool tip.
void ShowBoardAccessHint(TForm1& form);
