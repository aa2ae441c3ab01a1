// Timer1 (500 ms): while the window is idle, finds out whether the board
// answers, shows it in panel 2, enables or disables the buttons that start a
// bus, and drives the board's indicator; at every tick, the clock and the
// activity marks. A tick counts the board present only when the lookup finds
// it and a presence exchange went through and was answered: the last tick's
// probe, or, when that one brought no answer (at start-up, or after a bus
// read left byte 9 clear), one made right away. The probe and the indicator
// go only to the board the lookup identified (HidLib's guard).

#include <QPushButton>
#include <QTime>

#include "ClockText.h"

#include "ChannelState.h"
#include "Exchange.h"
#include "Unit1.h"
#include "ui/BoardAccessHint.h"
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

// The presence exchange: PresencePoll out, the reply read into the record.
// True when both went through and the reply carries a non-zero byte 9.
// Byte 9 is left clear unless they did, so the next tick sees no answer: a
// read after a write that failed answers some earlier message.
bool Probe() {
    msg::SetFlag(Exchange);
    const bool sent = HidLib.SendRecord(&Exchange);
    msg::ClearFlag(Exchange);
    const bool read = HidLib.ReceiveRecord(&Exchange);
    if (!sent || !read) msg::ClearFlag(Exchange);
    return sent && read && Exchange[proto::field::Flag] != proto::flag::Clear;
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
        // Nothing is sent while a bus is served, but a board that went away
        // (or came back, having lost its settings) is noticed: the lookup
        // then leaves the window idle and the tick goes on as an idle one.
        LookUpBoard();
    }
    if (ActiveChannel == Channel::Idle) {
        msg::ServiceHead(Exchange);

        // Byte 9 holds the answer to the last probe, when nothing replaced it.
        const bool answered = Exchange[proto::field::Flag] != proto::flag::Clear;
        const bool found = LookUpBoard() != BoardLookup::Gone;
        bool probed = false;
        bool present = found && answered;
        if (found && !answered) {
            present = Probe();
            probed = true;
        }
        if (present) {
            SetPanelText(Panel::Board, QStringLiteral("Device Connected"));
            // Byte 9 carries the non-zero answer into these writes.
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
            I2cRunning = 0;
            ShowUsartState(StartButton::Enable);
            ShowSpiState(StartButton::Enable);
            ShowI2cState(StartButton::Enable);
            ShowBoardAccessHint(*this, BoardHint::Answers);
        } else {
            SetPanelText(Panel::Board, QStringLiteral("No Device"));
            IndicatorStep = 0;
            StepCounter = 0;
            // A board that does not answer is as good as gone: whatever it
            // was told may be lost.
            BoardGone();
            ShowUsartState(StartButton::Disable, StartButton::Disable);
            ShowSpiState(StartButton::Disable);
            ShowI2cState(StartButton::Disable);
            ShowBoardAccessHint(*this, found ? BoardHint::Silent : BoardHint::NotFound);
        }

        // Presence probe, unless this tick made one already: the reply's
        // byte 9 decides the next tick.
        if (!probed) Probe();
    }
    SetPanelText(Panel::Clock, ClockText(QTime::currentTime()));
    SetPanelText(Panel::Received, QStringLiteral("----"));
    SetPanelText(Panel::Transmitted, QStringLiteral("----"));
}
