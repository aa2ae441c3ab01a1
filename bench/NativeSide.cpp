// The C++ side of the Python comparison, loaded into the Python process by
// bench/python_pair_bench.py (ctypes), so both sides are timed in the same
// process, in turns: what a C++ program on the board makes of the same work
// through the core's sequences on the device link, on its own simulated
// demo board.
//
//   velquor_i2c_block_ns_per_byte: a 256-byte I2C block read from the
//     simulated EEPROM (register 0, then a new start and the read), as the
//     I2C line "A50 M00 A51 R256" puts it on the bus.
//   velquor_usart_ns_per_byte: 256 bytes sent to the loopback peer and the
//     256 bytes it sends back taken one by one (read, acknowledge).
// Each returns nanoseconds per byte (the best of a few runs of at least
// minRunSeconds), or a negative number when the board did not answer.

#include <optional>
#include <vector>

#include "Timing.h"
#include "core/BusSequences.h"
#include "device/FindDevice.h"
#include "sim/SimPlatform.h"

namespace {

constexpr std::size_t BlockLength = 256;
constexpr std::uint8_t EepromWrite = 0x50;  // address bytes of the simulated EEPROM
constexpr std::uint8_t EepromRead = 0x51;

class LibLink final : public BoardLink {
public:
    explicit LibLink(HIDLibrary<dataexchange_t>& lib) : lib_(lib) {}
    bool SendRecord(const dataexchange_t& r) override { return lib_.SendRecord(&r); }
    bool ReceiveRecord(dataexchange_t& r) override { return lib_.ReceiveRecord(&r); }

private:
    HIDLibrary<dataexchange_t>& lib_;
};

std::vector<I2cStep> BlockRead() {
    std::vector<I2cStep> steps{{I2cAction::StartCondition}, {I2cAction::WriteByte, EepromWrite},
                               {I2cAction::WriteByte, 0},   {I2cAction::StopCondition},
                               {I2cAction::StartCondition}, {I2cAction::WriteByte, EepromRead},
                               {I2cAction::ReadBegin}};
    for (std::size_t i = 1; i < BlockLength; ++i) steps.push_back({I2cAction::ReadNext});
    steps.push_back({I2cAction::ReadLast});
    steps.push_back({I2cAction::ReadFinal});
    steps.push_back({I2cAction::StopCondition});
    return steps;
}

struct Demo {
    sim::DemoSetup demo = sim::MakeDemoSetup();
    HIDLibrary<dataexchange_t> lib{demo.platform};
    LibLink link{lib};
    dataexchange_t record = ExchangeAtLoad;
    Demo() { lib.GuardExchanges(true); }
};

}  // namespace

extern "C" double velquor_i2c_block_ns_per_byte(double minRunSeconds) {
    Demo d;
    if (!FindDevice(d.lib) || !seq::I2cConfigure(d.link, d.record)) return -1;
    const std::vector<I2cStep> steps = BlockRead();
    std::vector<std::uint8_t> block;
    block.reserve(BlockLength);
    const double ns = bench::NsPerCall(
        [&] {
            block.clear();
            if (!FindDevice(d.lib)) return;
            seq::I2cSendSteps(d.link, d.record, steps,
                              [&](std::optional<std::uint8_t> value, bool) { block.push_back(value.value_or(0)); });
        },
        minRunSeconds);
    return block.size() == BlockLength ? ns / BlockLength : -1;
}

extern "C" double velquor_usart_ns_per_byte(double minRunSeconds) {
    Demo d;
    const seq::UsartSettings settings = seq::UsartSettingsFromText("115200", "8", 0, 0, 0);
    if (!FindDevice(d.lib) || !seq::UsartConfigure(d.link, d.record, settings) || !seq::UsartStart(d.link, d.record))
        return -1;
    const std::vector<std::uint8_t> out(BlockLength, 0x41);
    std::vector<std::uint8_t> in;
    in.reserve(BlockLength);
    const double ns = bench::NsPerCall(
        [&] {
            in.clear();
            if (!FindDevice(d.lib) || !seq::UsartSendBytes(d.link, d.record, out)) return;
            while (in.size() < BlockLength) {
                if (!d.link.ReceiveRecord(d.record)) return;
                const std::optional<std::uint8_t> value = seq::UsartTakeValue(d.link, d.record);
                if (!value) return;
                in.push_back(*value);
            }
        },
        minRunSeconds);
    return in.size() == BlockLength ? ns / BlockLength : -1;
}
