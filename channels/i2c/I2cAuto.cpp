// The I2C page's Auto send button; its flag and timer are shared with the SPI page.

#include "channels/spi/AutoSendToggle.h"
#include "ui/Unit1.h"

void TForm1::I_AutoClick() { ToggleAutoSend(Timer3, I_Auto, I_Int); }
