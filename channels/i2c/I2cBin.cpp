// The I2C page's BIN/BCD button; its flag is shared with the SPI page.

#include "channels/spi/BcdViewToggle.h"
#include "ui/Unit1.h"

void TForm1::I_BinClick() { ToggleBcdView(I_Bin); }
