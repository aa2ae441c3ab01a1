// The C++ side of the Python comparison: one 256-byte I2C block read from
// the simulated EEPROM through the core's I2C sequence on the device link,
// as a C++ program on the board would make it. Prints nanoseconds per byte;
// bench/python_i2c_bench.py sets the Python module's figure beside it.

#include <cstdio>
#include <optional>
#include <vector>

#include "BenchResult.h"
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

// Register 0, then a new start and BlockLength bytes read, as the I2C line
// "A50 M00 A51 R<n>" puts it on the bus.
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

}  // namespace

int main() {
    const sim::DemoSetup demo = sim::MakeDemoSetup();
    HIDLibrary<dataexchange_t> lib(demo.platform);
    lib.GuardExchanges(true);
    if (!FindDevice(lib)) {
        std::fprintf(stderr, "the simulated board was not found\n");
        return 1;
    }
    LibLink link(lib);
    dataexchange_t record = ExchangeAtLoad;
    if (!seq::I2cConfigure(link, record)) {
        std::fprintf(stderr, "the simulated board did not take the I2C configuration\n");
        return 1;
    }
    const std::vector<I2cStep> steps = BlockRead();
    std::vector<std::uint8_t> block;
    block.reserve(BlockLength);
    const double ns = bench::NsPerCall([&] {
        block.clear();
        if (!FindDevice(lib)) return;
        seq::I2cSendSteps(link, record, steps,
                          [&](std::optional<std::uint8_t> value, bool) { block.push_back(value.value_or(0)); });
    });
    if (block.size() != BlockLength) {
        std::fprintf(stderr, "the block read brought %zu bytes, not %zu\n", block.size(), BlockLength);
        return 1;
    }
    std::printf("256-byte I2C block read from C++: %.0f ns, %.1f ns per byte\n", ns, ns / BlockLength);
    bench::PrintResult("I2C byte of a 256-byte block read, C++", bench::Format("%.1f ns", ns / BlockLength),
                       bench::NoTarget, bench::NoTarget);
    return 0;
}
