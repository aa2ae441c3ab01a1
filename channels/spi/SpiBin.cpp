// The SPI page's BIN/BCD button; its flag is shared with the I2C page.

#include "channels/spi/BcdViewToggle.h"
#include "ui/Unit1.h"

void TForm1::S_BinClick() { ToggleBcdView(S_Bin); }
