// The running flags as the connection monitor clears them: a caption that
// still read "Stop" would start the bus on the next press instead of
// stopping it, so caption and enabled states follow the flag.

#include <QPushButton>

#include "ChannelState.h"
#include "Unit1.h"

void TForm1::ClearUsartRunning() {
    UsartRunning = 0;
    U_Start->setText(QStringLiteral("Start"));
    U_Send->setEnabled(false);
}

void TForm1::ClearSpiRunning() {
    SpiRunning = 0;
    S_Apply->setText(QStringLiteral("Apply"));
    S_Auto->setEnabled(false);
    S_Send->setEnabled(false);
}

void TForm1::ClearI2cRunning() {
    I2cRunning = 0;
    I_Start->setText(QStringLiteral("Start"));
    I_Auto->setEnabled(false);
    I_Send->setEnabled(false);
}
