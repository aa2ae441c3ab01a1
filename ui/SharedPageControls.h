#pragma once
// The controls the SPI and I2C pages share and neither owns: auto-send (one
// flag and one pacing timer for both Auto send buttons), the BIN/BCD display
// base (one flag for both BIN/BCD buttons), and appending a sent line to a
// page's transmit list.

#include <cstdint>

class QLineEdit;
class TransferList;
class QPushButton;
class QString;
class QTimer;

// Auto send, shared by the SPI and I2C pages: one flag (AutoSendOn) and one
// pacing timer (Timer3) for both Auto send buttons; each button changes only
// its own caption.
//
// A typed interval of 0 or below arms the timer without ticks: the timer is
// started at the longest interval Qt takes and its ticks are ignored, so it
// reads as on (isActive) and is switched off by the usual stop() of a page
// change or the next click.

// The Auto send button's click: with AutoSendOn set, stops the timer, sets the
// button's caption to "Auto Send" and clears the flag. Otherwise converts the
// interval text (the integer conversion error ends it with nothing changed),
// arms the timer at that interval, sets the caption to "Stop" and sets the flag.
void ToggleAutoSend(QTimer* timer, QPushButton* button, const QLineEdit* intervalEdit);

// Switches auto-send off after a paced send failed: stops the timer, clears
// AutoSendOn and gives "Auto Send" back to the button that switched it on
// (fallbackButton when no button did).
void SwitchAutoSendOff(QTimer* timer, QPushButton* fallbackButton);

// Ends auto-send when this button switched it on: its page's Send is being
// disabled, so there is nothing left to repeat. Same effect as switching it
// off with the button.
void EndAutoSendOf(QTimer* timer, QPushButton* button);

// The Auto send button that last switched auto-send on, or nullptr.
QPushButton* AutoSendOwner(const QTimer* timer);

// True while the timer is armed with an interval of 0 or below; its ticks
// then do nothing.
bool AutoSendTimerIdle(const QTimer* timer);

// The interval the timer was last armed with, as typed (may be 0 or negative).
std::int32_t AutoSendInterval(const QTimer* timer);

// The BIN/BCD button of the SPI and I2C pages: one flag (BcdView) for both;
// each button changes only its own caption, which names the base in force.

// With BcdView set: caption "BIN", flag cleared. Otherwise: caption "BCD",
// flag set. Decides by the flag alone, never by the caption.
void ToggleBcdView(QPushButton* button);

// Appends the line as the list's last item and scrolls the list down by one
// line (its top row becomes the next one, as far as the list can scroll).
void AppendTransmitLine(TransferList* list, const QString& line);
