// Timer1 (500 ms): while the window is idle, finds out whether the board
// answers, shows it in panel 2, enables or disables the buttons that start a
// bus, and drives the board's indicator; at every tick, the clock and the
// activity marks. A tick whose last reply did not answer looks the board up
// first and counts as present when the lookup finds it. The probe and the
// indicator go only to the board the lookup identified (HidLib's guard).

#include <QPushButton>
#include <QTime>

#include "ClockText.h"

#include "ChannelState.h"
#include "Exchange.h"
#include "Unit1.h"
#include "ui/BoardAccessHint.h"
#include "device/FindDevice.h"
#include "device/HidLib.h"
#include "core/Messages.h"
#include "core/Protocol.h"

namespace {
// After the four opening steps, step 4 and step 3 go out on consecutive
// ticks once per cadence.
constexpr std::int8_t OpeningSteps = 4;
constexpr std::int32_t CadenceStep4 = 10;
constexpr std::int32_t CadenceStep3 = 11;

void SendIndicator(std::uint8_t step) {
    msg::IndicatorStep(Exchange, step);
    HidLib.SendRecord(&Exchange);
}
}  // namespace

void TForm1::Timer1Timer() {
    // A memory job holds the bus: no probe may come between its messages.
    if (MemoryJobRunning()) {
        SetPanelText(Panel::Clock, ClockText(QTime::currentTime()));
        return;
    }
    if (ActiveChannel != Channel::Idle) {
        IndicatorStep = 0;
        StepCounter = 0;
    } else {
        msg::ServiceHead(Exchange);

        // An unanswered probe is not yet an absent board: the lookup may
        // find it (at start-up, or after a bus read left byte 9 clear).
        const bool answered = Exchange[proto::field::Flag] != proto::flag::Clear;
        const bool present = answered || FindDevice();
        if (present) {
            SetPanelText(Panel::Board, QStringLiteral("Device Connected"));
            // Byte 9 carries the non-zero value that marked the board present
            // into these writes (set here when the lookup did).
            if (!answered) {
                msg::SetFlag(Exchange);
                ShowBoardAccessHint(*this);  // found: nothing left to explain
            }
            if (IndicatorStep < OpeningSteps) {
                SendIndicator(static_cast<std::uint8_t>(IndicatorStep));
                ++IndicatorStep;
            } else {
                if (StepCounter == CadenceStep4) SendIndicator(4);
                if (StepCounter == CadenceStep3) {
                    SendIndicator(3);
                    StepCounter = 0;
                }
                ++StepCounter;
            }
            U_Apply->setEnabled(true);
            S_Apply->setEnabled(true);
            I_Start->setEnabled(true);
            if (I2cRunning) ClearI2cRunning();
        } else {
            SetPanelText(Panel::Board, QStringLiteral("No Device"));
            IndicatorStep = 0;
            StepCounter = 0;
            for (QPushButton* b : {U_Apply, U_Start, U_Send}) b->setEnabled(false);
            if (UsartRunning) ClearUsartRunning();
            for (QPushButton* b : {S_Auto, S_Apply, S_Send}) b->setEnabled(false);
            if (SpiRunning) ClearSpiRunning();
            for (QPushButton* b : {I_Auto, I_Start, I_Send}) b->setEnabled(false);
            if (I2cRunning) ClearI2cRunning();
            ShowBoardAccessHint(*this);
        }

        // Presence probe: the reply's byte 9 decides the next tick.
        msg::SetFlag(Exchange);
        HidLib.SendRecord(&Exchange);
        msg::ClearFlag(Exchange);
        HidLib.ReceiveRecord(&Exchange);
    }
    SetPanelText(Panel::Clock, ClockText(QTime::currentTime()));
    SetPanelText(Panel::Received, QStringLiteral("----"));
    SetPanelText(Panel::Transmitted, QStringLiteral("----"));
}
