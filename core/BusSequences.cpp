/*
 * Stages each bus message into the caller's record through msg helpers and sends it over the
 * BoardLink. Reads come in two halves: the caller receives a reply, then a take function checks
 * its flag, keeps the value and acknowledges from the same record. SPI lines go out in runs ending
 * at each read request.
 */
#include "core/BusSequences.h"

#include "core/Messages.h"
#include "core/Protocol.h"
#include "core/SpeedDivisor.h"
#include "core/StrToInt.h"

namespace seq {

using namespace proto;

UsartSettings UsartSettingsFromText(const std::string& speed, const std::string& dataBits, std::uint8_t stopBitsIndex,
                                    std::uint8_t parityIndex, std::uint8_t modeIndex) {
    UsartSettings s;
    // The divisor conversion is the only check here; data bits are narrowed to one byte as
    // converted.
    s.divisor = UsartSpeedDivisorByte(StrToInt(speed));
    s.dataBits = static_cast<std::uint8_t>(StrToInt(dataBits));
    s.stopBitsIndex = stopBitsIndex;
    s.parityIndex = parityIndex;
    s.modeIndex = modeIndex;
    return s;
}

void StageUsartConfigure(dataexchange_t& r, const UsartSettings& s) {
    msg::UsartConfigure(r, s.divisor, s.dataBits, s.stopBitsIndex, s.parityIndex, s.modeIndex);
}

bool UsartConfigure(BoardLink& link, dataexchange_t& r, const UsartSettings& s) {
    StageUsartConfigure(r, s);
    return link.SendRecord(r);
}

bool UsartStart(BoardLink& link, dataexchange_t& r) {
    msg::UsartStart(r);
    return link.SendRecord(r);
}

bool UsartStop(BoardLink& link, dataexchange_t& r) {
    msg::UsartStop(r);
    return link.SendRecord(r);
}

bool UsartSendBytes(BoardLink& link, dataexchange_t& r, const std::vector<std::uint8_t>& bytes) {
    msg::UsartTransmitSelect(r);
    bool all = true;
    for (const std::uint8_t byte : bytes) {
        msg::UsartTransmit(r, byte);
        // The send comes first so a failed byte does not stop the later ones; all only remembers
        // that one failed.
        all = link.SendRecord(r) && all;
    }
    return all;
}

std::optional<std::uint8_t> UsartTakeValue(BoardLink& link, dataexchange_t& r) {
    // Reads the reply already in the record, so the caller receives first; a Clear flag sends
    // nothing.
    if (r[field::Flag] == flag::Clear) return std::nullopt;
    const std::uint8_t value = r[field::Value];
    msg::UsartAck(r);
    // The ack's send result is not checked: the value is returned either way.
    link.SendRecord(r);
    return value;
}

bool SpiConfigure(BoardLink& link, dataexchange_t& r, const SpiSettings& s) {
    msg::SpiConfigure(r, s.speedIndex, s.roleIndex, s.modeIndex, s.methodIndex);
    return link.SendRecord(r);
}

bool SpiStop(BoardLink& link, dataexchange_t& r) {
    msg::SpiStop(r);
    return link.SendRecord(r);
}

bool SpiSendRun(BoardLink& link, dataexchange_t& r, const SpiLineScan& scan, std::size_t& next) {
    // A line without an address (a refused one) sends nothing and leaves next as it was.
    if (!scan.address) return false;
    // Replies fetched between runs may have brought another byte 6.
    msg::SpiAddress(r, *scan.address);
    while (next < scan.steps.size()) {
        const SpiStep& step = scan.steps[next++];
        if (step.kind == SpiStep::Kind::Write) {
            msg::SpiWrite(r, *scan.address, step.data);
            link.SendRecord(r);
        } else {
            msg::SpiReadRequest(r);
            link.SendRecord(r);
            // next already points past the request, so the following call resumes with the step
            // after it.
            return true;
        }
    }
    // All steps sent: next equals the step count, and a later call only restages the address.
    return false;
}

std::optional<std::uint8_t> SpiTakeValue(BoardLink& link, dataexchange_t& r, SpiAckFor who) {
    if (r[field::Flag] == flag::Clear) return std::nullopt;
    // Byte 8 keeps the value; the rest of the reply goes out with the ack.
    const std::uint8_t value = r[field::Value];
    if (who == SpiAckFor::Slave) msg::SlaveAck(r);
    else msg::SpiAck(r);
    link.SendRecord(r);
    return value;
}

bool I2cConfigure(BoardLink& link, dataexchange_t& r) {
    msg::I2cConfigure(r);
    return link.SendRecord(r);
}

bool I2cDisable(BoardLink& link, dataexchange_t& r) {
    msg::I2cDisable(r);
    return link.SendRecord(r);
}

bool I2cSendStep(BoardLink& link, dataexchange_t& r, const I2cStep& step, std::optional<std::uint8_t>& value) {
    // Cleared first so every non-read step, and a failed fetch, leave value empty.
    value.reset();
    switch (step.action) {
        case I2cAction::StartCondition: msg::I2cStartCondition(r); break;
        case I2cAction::WriteByte: msg::I2cWriteByte(r, step.value); break;
        case I2cAction::StopCondition: msg::I2cStopCondition(r); break;
        case I2cAction::ReadBegin: msg::I2cReadBegin(r); break;
        case I2cAction::ReadLast: msg::I2cReadLast(r); break;
        case I2cAction::ReadNext:
        case I2cAction::ReadFinal:
            // Fetch steps send nothing: they receive the reply left by the preceding read message.
            if (!link.ReceiveRecord(r)) return false;
            value = r[field::Value];
            return true;
    }
    return link.SendRecord(r);
}

void I2cSendSteps(BoardLink& link, dataexchange_t& r, const std::vector<I2cStep>& steps, const I2cByteSink& sink) {
    for (const I2cStep& step : steps) {
        std::optional<std::uint8_t> value;
        // A failed step is seen through the link (the board is lost) and a
        // failed fetch brings no byte, which the sink shows; the run goes on.
        static_cast<void>(I2cSendStep(link, r, step, value));
        // Only read steps reach the sink, with last set for ReadFinal alone; a failed fetch
        // arrives as an empty value.
        if (step.action == I2cAction::ReadNext || step.action == I2cAction::ReadFinal)
            sink(value, step.action == I2cAction::ReadFinal);
    }
}

}  // namespace seq
