// Timer3: presses the SPI or the I2C Send button in software at each tick.

#include "ChannelState.h"
#include "Unit1.h"

void TForm1::Timer3Timer() {
    if (ActiveChannel == 2) S_SendClick();
    if (ActiveChannel == 3) I_SendClick();
}
