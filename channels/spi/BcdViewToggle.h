#pragma once
// The BIN/BCD button of the SPI and I2C pages: one flag (BcdView) for both;
// each button changes only its own caption, which names the base in force.

class QPushButton;

// With BcdView set: caption "BIN", flag cleared. Otherwise: caption "BCD",
// flag set. Decides by the flag alone, never by the caption.
void ToggleBcdView(QPushButton* button);
