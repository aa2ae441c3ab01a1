/*
 * Flips the shared BcdView flag and gives the clicked button the caption that goes with the new
 * value.
 */
#include "channels/spi/BcdViewToggle.h"

#include <QPushButton>

#include "ui/ChannelState.h"

void ToggleBcdView(QPushButton* button) {
    if (BcdView) {
        button->setText(QStringLiteral("BIN"));
        BcdView = 0;
    } else {
        button->setText(QStringLiteral("BCD"));
        BcdView = 1;
    }
}
