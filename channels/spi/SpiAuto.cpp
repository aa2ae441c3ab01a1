// The SPI page's Auto send button; its flag and timer are shared with the I2C page.

#include "channels/spi/AutoSendToggle.h"
#include "ui/Unit1.h"

void TForm1::S_AutoClick() { ToggleAutoSend(Timer3, S_Auto, S_Int); }
