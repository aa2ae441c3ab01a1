/*
 * Turns an exchange trace back into the values the board delivered, per bus. Each line is split by
 * ParseTraceLine and fed in file order to one ValueDecoder, whose waiting value links a reply to
 * the record written after it. The first skip[bus] values of each bus are counted and dropped.
 */
#include "SoakTrace.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/Protocol.h"

namespace soak {

using namespace proto;

std::optional<TracedValue> ValueDecoder::Feed(char direction, const dataexchange_t& r, bool ok) {
    // A reply ends whatever was waiting, so a value can be taken only by the very next written
    // record.
    if (direction == 'R') {
        waiting_ = false;
        if (!ok) return std::nullopt;
        // An I2C read gives its byte in the reply itself; nothing acknowledges it.
        if (r[field::Command] == command::Fetch && r[field::Selector] == selector::I2c)
            return TracedValue{Bus::I2c, r[field::Value]};
        // A set flag marks a value waiting; it is kept until the next written record decides its
        // bus.
        if (r[field::Flag] == flag::Set) {
            waiting_ = true;
            waitingValue_ = r[field::Value];
        }
        return std::nullopt;
    }
    // Only a fetch with a clear flag takes the waiting value; any other write discards it.
    const bool taken = waiting_ && r[field::Command] == command::Fetch && r[field::Flag] == flag::Clear;
    waiting_ = false;
    if (!taken) return std::nullopt;
    // The bus comes from the written record's selector, not from the reply's.
    switch (r[field::Selector]) {
        case selector::Usart: return TracedValue{Bus::Usart, waitingValue_};
        case selector::SpiMaster:
        case selector::SpiSlave: return TracedValue{Bus::Spi, waitingValue_};
        default: return std::nullopt;
    }
}

namespace {

// "12.345678 W 00 01 ... 09[ FAIL] # words"
bool ParseTraceLine(const std::string& line, char& direction, dataexchange_t& record, bool& ok) {
    const std::size_t first = line.find(' ');
    if (first == std::string::npos || first + 2 >= line.size()) return false;
    direction = line[first + 1];
    if (direction != 'R' && direction != 'W') return false;
    // Each field is two hex digits plus one separator, so field i starts at first + 3 + 3i: with
    // the time ending at 9, fields start at 12, 15 and so on.
    std::size_t at = first + 3;
    for (std::size_t i = 0; i < sizeof record.byte; ++i, at += 3) {
        if (at + 2 > line.size()) return false;
        char* end = nullptr;
        const std::string hex = line.substr(at, 2);
        const long value = std::strtol(hex.c_str(), &end, 16);
        if (end != hex.c_str() + 2) return false;
        record[i] = static_cast<std::uint8_t>(value);
    }
    // After the loop, at - 1 is just past the last field's digits, so rest is empty, " FAIL", or
    // either followed by the words.
    std::string rest = at - 1 < line.size() ? line.substr(at - 1) : std::string();
    // The record in words follows the fields.
    const std::size_t words = rest.find(" # ");
    if (words != std::string::npos) rest.erase(words);
    if (rest.empty()) ok = true;
    else if (rest == " FAIL") ok = false;
    else return false;
    return true;
}

}  // namespace

bool ReadTraceValues(const std::string& path, const long (&skip)[kBusCount], TraceValues& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot open the trace " + path;
        return false;
    }
    ValueDecoder decoder;
    long seen[kBusCount] = {};
    std::string line;
    while (std::getline(in, line)) {
        // Counted before parsing, so an error names the failing line from 1.
        ++out.lines;
        char direction = 0;
        dataexchange_t record{};
        bool ok = false;
        if (!ParseTraceLine(line, direction, record, ok)) {
            error = "trace line " + std::to_string(out.lines) + " is not a trace line: " + line;
            return false;
        }
        if (const auto value = decoder.Feed(direction, record, ok)) {
            const int bus = static_cast<int>(value->bus);
            // seen counts every value of the bus, so with skip 2 the third value onward is kept.
            if (seen[bus]++ >= skip[bus]) out.perBus[bus].push_back(value->value);
        }
    }
    return true;
}

}  // namespace soak
