/*
 * Turns a record into one line of text. The direction is dispatched first, then the command byte,
 * then the selector or operation, and each helper reads only the fields its message defines. A
 * value outside the known sets goes to Unknown, which prints the command, selector and operation
 * numbers. A list index or speed code past its table prints as "#n". Replies are decoded mostly
 * from the flag, because a reply echoes the last message's bytes; only the command and selector
 * are looked at beyond it.
 */
#include "core/RecordDescription.h"

#include <array>

#include "core/Protocol.h"
#include "core/HexDigits.h"
#include "core/SpiSpeeds.h"

namespace {

using namespace proto;

std::string Hex(std::uint8_t value) { return "0x" + HexByte(value); }

std::string Number(std::uint8_t value) { return std::to_string(value); }

// A list position as its item, or the number itself past the list's end.
template <std::size_t N>
std::string Item(const std::array<const char*, N>& items, std::uint8_t index) {
    // Bounds-checked lookup: parity index 3 against the three-letter list gives "#3" instead of
    // reading past the array.
    return index < N ? items[index] : "#" + Number(index);
}

// An SPI speed code as the rate in kHz (core/SpiSpeeds.h), or "#code".
std::string SpeedText(std::uint8_t code) {
    // Codes at or beyond SpiSpeeds' size print as "#code" rather than indexing past the table.
    return code < SpiSpeeds.size() ? std::string(SpiSpeeds[code].text) : "#" + Number(code);
}

std::string UsartSettings(const dataexchange_t& r) {
    static constexpr std::array<const char*, 3> Parity{"N", "O", "E"};
    static constexpr std::array<const char*, 2> StopBits{"1", "2"};
    // Data bits, parity letter and stop bits are joined without spaces. Divisor 77, 8 data bits,
    // parity 0 and stop index 0 give "USART configure divisor 77 8N1".
    std::string text = "USART configure divisor " + Number(r[field::UsartDivisor]) + ' ' +
                       Number(r[field::UsartDataBits]) + Item(Parity, r[field::UsartParity]) +
                       Item(StopBits, r[field::UsartStopBits]);
    const std::uint8_t mode = r[field::UsartMode];
    // Mode 0 adds nothing, mode 1 adds " synchronous", and any other mode is shown by number.
    if (mode == 1) text += " synchronous";
    else if (mode != 0) text += " mode #" + Number(mode);
    return text;
}

std::string SpiSettings(const dataexchange_t& r) {
    static constexpr std::array<const char*, 2> Role{"slave", "master"};
    static constexpr std::array<const char*, 2> Method{"direct", "inverse"};
    // Role 1, mode 0 and method 0 read "SPI configure master <rate> kHz mode 0 direct", where the
    // rate is the speed table's text.
    return "SPI configure " + Item(Role, r[field::SpiRole]) + ' ' + SpeedText(r[field::SpiSpeed]) + " kHz mode " +
           Number(r[field::SpiMode]) + ' ' + Item(Method, r[field::SpiMethod]);
}

std::string Unknown(const dataexchange_t& r) {
    return "unknown command " + Number(r[field::Command]) + " selector " + Number(r[field::Selector]) + " operation " +
           Number(r[field::Operation]);
}

std::string Configure(const dataexchange_t& r) {
    switch (r[field::Selector]) {
        // Selector 0 under command 0 is what a greeting looks like on the load-time record. A
        // configure with the SpiSlave selector falls to Unknown.
        case selector::Service: return "greeting";
        case selector::Usart: return UsartSettings(r);
        case selector::SpiMaster: return SpiSettings(r);
        case selector::I2c: return "I2C configure";
        default: return Unknown(r);
    }
}

std::string Usart(const dataexchange_t& r) {
    switch (r[field::Operation]) {
        case usart_op::Stop: return "USART stop";
        case usart_op::Start: return "USART start";
        case usart_op::Transmit: return "USART transmit " + Hex(r[field::Data]);
        default: return Unknown(r);
    }
}

std::string Spi(const dataexchange_t& r) {
    switch (r[field::Operation]) {
        case spi_op::Stop: return "SPI stop";
        case spi_op::Write: return "SPI write " + Hex(r[field::Data]) + " at " + Hex(r[field::Address]);
        default: return Unknown(r);
    }
}

std::string I2c(const dataexchange_t& r) {
    switch (r[field::Operation]) {
        case i2c_op::Disable: return "I2C disable";
        case i2c_op::StartCondition: return "I2C start condition";
        case i2c_op::StopCondition: return "I2C stop condition";
        case i2c_op::WriteByte: return "I2C write byte " + Hex(r[field::Data]);
        default: return Unknown(r);
    }
}

// Indicator steps and the presence poll share the head; a set flag asks
// whether the board is there.
std::string Service(const dataexchange_t& r) {
    // Release is checked before the flag, so a release reads "release" even with the flag set.
    const std::uint8_t op = r[field::Operation];
    if (op == service_op::Release) return "release";
    const std::string step = "indicator step " + Number(op);
    // Operation 2 with flag 1 gives "presence poll, indicator step 2"; with flag 0 it gives
    // "indicator step 2".
    return r[field::Flag] != flag::Clear ? "presence poll, " + step : step;
}

// The name of the bus a fetch or acknowledgement selector stands for.
const char* FetchedBus(std::uint8_t selector) {
    switch (selector) {
        case selector::Usart: return "USART";
        case selector::SpiMaster: return "SPI";
        case selector::I2c: return "I2C";
        case selector::SpiSlave: return "SPI slave";
        // The service selector 0 and anything above 4 give nullptr, which Fetch and Read treat as
        // not a bus.
        default: return nullptr;
    }
}

std::string Fetch(const dataexchange_t& r) {
    const std::uint8_t selector = r[field::Selector];
    const char* bus = FetchedBus(selector);
    if (!bus) return Unknown(r);
    // For I2C the read position in byte 6 decides the text and the flag is ignored: 0 is the next
    // byte, 1 the last, and anything else is shown as "#n".
    if (selector == selector::I2c) {
        const std::uint8_t which = r[field::Address];
        if (which == i2c_read::Next) return "I2C read byte";
        if (which == i2c_read::Last) return "I2C read last byte";
        return "I2C read #" + Number(which);
    }
    // Only an SPI master fetch with the flag set is a read request. With the flag clear, and for
    // every other known bus whatever the flag, the record is an acknowledgement.
    if (selector == selector::SpiMaster && r[field::Flag] != flag::Clear)
        return "SPI read request at " + Hex(r[field::Address]);
    return std::string("acknowledge ") + bus + " value";
}

std::string Written(const dataexchange_t& r) {
    switch (r[field::Command]) {
        case command::Configure: return Configure(r);
        case command::Usart: return Usart(r);
        case command::Spi: return Spi(r);
        case command::I2c: return I2c(r);
        case command::Service: return Service(r);
        case command::Fetch: return Fetch(r);
        default: return Unknown(r);
    }
}

// A reply carries the last message's bytes back with byte 8 and byte 9 its
// own: a set flag means a value (or, after a service message, the board's
// presence) is waiting.
std::string Read(const dataexchange_t& r) {
    // The flag is checked first, so even a service reply with a cleared flag reads "nothing
    // waiting".
    if (r[field::Flag] == flag::Clear) return "nothing waiting";
    // After a service message a set flag reports presence, so the value byte is not shown.
    if (r[field::Command] == command::Service) return "board present";
    const std::string value = "value " + Hex(r[field::Value]);
    if (r[field::Command] == command::Fetch) {
        // Only a fetch of a known bus names the bus, as in "fetch SPI value 0x25". Any other reply
        // with the flag set reads "value ... waiting".
        if (const char* bus = FetchedBus(r[field::Selector])) return std::string("fetch ") + bus + ' ' + value;
    }
    return value + " waiting";
}

}  // namespace

std::string DescribeRecord(const dataexchange_t& record, RecordDirection direction) {
    // Any direction other than Written is decoded as a reply.
    return direction == RecordDirection::Written ? Written(record) : Read(record);
}
