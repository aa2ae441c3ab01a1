#pragma once
// The values the window took from the board, read back from the exchange
// trace (the --trace format): a USART or SPI value is a reply with a value
// waiting that the next record written acknowledges for that bus; an I2C
// value is the reply to an I2C fetch. The same decoder runs live on the
// exchange observer (to count) and over the trace file at the end (to
// compare), so both agree on what a value is.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Record.h"

namespace soak {

enum class Bus { Usart, Spi, I2c };
inline constexpr int kBusCount = 3;

struct TracedValue {
    Bus bus;
    std::uint8_t value;
};

class ValueDecoder {
public:
    std::optional<TracedValue> Feed(char direction, const dataexchange_t& record, bool ok);

private:
    bool waiting_ = false;
    std::uint8_t waitingValue_ = 0;
};

// Every value of the trace file, per bus, skipping the first skip[bus]
// values of each (those taken before its panes were last cleared). Returns
// false with `error` set when the file cannot be read or holds a line that
// is not a trace line.
struct TraceValues {
    std::vector<std::uint8_t> perBus[kBusCount];
    long lines = 0;
};
bool ReadTraceValues(const std::string& path, const long (&skip)[kBusCount], TraceValues& out, std::string& error);

}  // namespace soak
