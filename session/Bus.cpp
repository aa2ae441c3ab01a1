/*
 * Implements the parts of Bus that every implementation shares, plus the error types and the
 * helpers that build SPI lines. UsartDrain, RegisterDump and Listen are built only on the virtual
 * operations (UsartTake, RegisterGet, SpiTakeSlave), so any Bus implementation gets them without
 * further work. Listen loops over single polls until the caller's count, timeout or stop request
 * ends it. While it waits, the caller's pause hook or a short sleep runs between empty polls.
 */
#include "session/Bus.h"

#include <thread>

#include "core/DeviceAddress.h"
#include <utility>

namespace session {

NoReply::NoReply(std::vector<std::uint8_t> read)
    : std::runtime_error("the board did not answer the SPI read request"), read_(std::move(read)) {}

NoDevice::NoDevice(const std::string& device, std::uint8_t address7)
    : std::runtime_error("no " + device + " answers at " + mem::AddressText(address7) +
                         " (every register reads 0xFF)") {}

// all picks the wording. True is for a dump where every register read 0xFF, and names the address
// as possibly empty. False is for a single 0xFF value, which may be real data. Both end with the
// same no-acknowledgement remark.
std::string NoAnswerNote(std::uint8_t address7, bool all) {
    const std::string why = " (the board reports no acknowledgement)";
    if (all) return "every register reads 0xFF: no device may answer at " + mem::AddressText(address7) + why;
    return "0xff is also what an address where no device answers reads" + why;
}

std::size_t Bus::UsartDrain(std::vector<std::uint8_t>& into) {
    std::size_t n = 0;
    // Ends at the first UsartTake that yields nothing, so values arriving while draining are taken
    // too.
    while (const std::optional<std::uint8_t> value = UsartTake()) {
        into.push_back(*value);
        ++n;
    }
    return n;
}

std::vector<std::uint8_t> Bus::RegisterDump(mem::Device7 device, std::uint8_t first, std::uint8_t last) {
    // An empty range sends nothing. The uint8 subtraction is done in int, so first 0x00 and last
    // 0xFF give a count of 256, not 0.
    if (first > last) return {};
    return RegisterGet(device, first, static_cast<std::uint32_t>(last - first + 1));
}

SpiLineScan SpiWriteLine(std::uint8_t address, const std::vector<std::uint8_t>& bytes) {
    SpiLineScan line;
    line.address = address;
    for (const std::uint8_t b : bytes) line.steps.push_back({SpiStep::Kind::Write, b});
    return line;
}

SpiLineScan SpiReadLine(std::uint8_t address, std::size_t count) {
    SpiLineScan line;
    line.address = address;
    // Each step is a ReadRequest with no byte of its own. SpiRunLine fetches the values.
    line.steps.assign(count, SpiStep{SpiStep::Kind::ReadRequest});
    return line;
}

ListenResult Listen(Bus& bus, ListenTo from, const ListenOptions& options) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    ListenResult result;
    // Checks run in a fixed order before every poll: the stop request, then the count, then the
    // timeout. A count of 0 returns at once with nothing polled. The timeout is only noticed
    // between polls, never during one.
    for (;;) {
        if (options.stopRequested && options.stopRequested()) break;
        if (options.count && result.received >= *options.count) break;
        if (options.timeout && Clock::now() - start >= *options.timeout) {
            result.timedOut = true;
            break;
        }
        const std::optional<std::uint8_t> value = from == ListenTo::Usart ? bus.UsartTake() : bus.SpiTakeSlave();
        if (!value) {
            // Waits only after an empty poll, so values that come back to back are taken without
            // delay.
            if (options.pause) options.pause();
            else std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        ++result.received;
        options.onValue(*value);
    }
    return result;
}

}  // namespace session
