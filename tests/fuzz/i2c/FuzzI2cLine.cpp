// Fuzzes the I2C line scanner with arbitrary lines and checks what must hold
// for every line: the steps follow the shape of a transaction, an error ends
// the line only where one can arise, and the display base and the letter case
// change nothing but the data bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "channels/i2c/I2cLine.h"
#include "channels/spi/Bcd.h"

namespace {

using i2c::Action;
using i2c::LineSteps;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

bool IsRange(const LineSteps& s) { return s.error && *s.error == "Range check error"; }
// The count's conversion error names the two characters of columns 14-15 (as
// UTF-8 of the Latin-1 bytes). The message travels as C text, so it ends at a
// NUL character inside the field.
std::string CountError(const std::string& line) {
    std::string text = "'";
    for (std::size_t i = 13; i < 15 && i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    text += "' is not a valid integer value";
    return text.substr(0, text.find('\0'));
}

// Walks the steps through the shape head? (read | data)?; the head is the
// start condition, the device address and, when asked, the memory address.
void CheckShape(const LineSteps& s, bool memoryAddress) {
    const auto& st = s.steps;
    std::size_t i = 0;
    auto at = [&](std::size_t k, Action a) { return k < st.size() && st[k].action == a; };
    if (at(0, Action::StartCondition)) {
        Check(at(1, Action::WriteByte), "a start condition is followed by the device address");
        i = 2;
        if (memoryAddress && at(i, Action::WriteByte)) ++i;
    }
    if (at(i, Action::StopCondition) && at(i + 1, Action::StartCondition)) {
        Check(at(i + 2, Action::WriteByte), "the read phase sends its read address");
        i += 3;
        if (at(i, Action::ReadBegin)) {
            ++i;
            std::size_t reads = 0;
            while (at(i, Action::ReadNext)) ++i, ++reads;
            Check(reads <= 98, "a two-column count reads at most 99 bytes");
            if (i == st.size()) {
                Check(reads == 0 && s.error && !IsRange(s), "a read that stops early stops at the count");
                return;
            }
            Check(at(i, Action::ReadLast) && at(i + 1, Action::ReadFinal) &&
                      at(i + 2, Action::StopCondition),
                  "the reads end with the last-byte fetch, one read and a stop");
            i += 3;
        }
        Check(i == st.size(), "nothing follows the read phase");
        return;
    }
    while (at(i, Action::WriteByte)) ++i;
    if (i < st.size()) {
        Check(at(i, Action::StopCondition) && i + 1 == st.size(), "the data phase ends with one stop");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const LineSteps bcd = i2c::ScanI2cLine(line, true);
    const LineSteps bin = i2c::ScanI2cLine(line, false);

    Check(i2c::ScanI2cLine(line, true).steps == bcd.steps, "the scan is deterministic");
    const bool countError = bcd.error && *bcd.error == CountError(line);
    Check(!bcd.error || IsRange(bcd) || countError, "only the range and count errors arise");
    Check(bcd.error || line.size() >= 9, "a line shorter than nine columns cannot complete");
    Check(!line.empty() || (bcd.steps.empty() && IsRange(bcd)), "the empty line sends nothing");
    if (countError) {
        Check(!bcd.steps.empty() && bcd.steps.back().action == Action::ReadBegin,
              "the count error comes right after the read begins");
    }
    const bool head = !line.empty() && (line[0] == 'A' || line[0] == 'a');
    Check(head == (!bcd.steps.empty() && bcd.steps[0].action == Action::StartCondition),
          "a start condition opens the line exactly when column 1 holds A");

    const bool memory = head && line.size() >= 5 && (line[4] == 'M' || line[4] == 'm');
    CheckShape(bcd, memory);

    // The display base changes the data bytes only, through ToBcd.
    const std::size_t dataStart = head ? (memory ? 3 : 2) : 0;
    Check(bin.error == bcd.error && bin.steps.size() == bcd.steps.size(), "the base keeps the shape");
    for (std::size_t k = 0; k < bcd.steps.size(); ++k) {
        Check(bin.steps[k].action == bcd.steps[k].action, "the base keeps the actions");
        const bool dataByte = k >= dataStart && bcd.steps[k].action == Action::WriteByte &&
                              line.size() >= 9 && (line[8] == 'D' || line[8] == 'd');
        const std::uint8_t expected = dataByte ? ToBcd(bcd.steps[k].value) : bcd.steps[k].value;
        Check(bin.steps[k].value == expected, "only data bytes are BCD-encoded in the BIN view");
    }

    // Letters are recognised in either case.
    std::string lower = line;
    for (std::size_t col : {1u, 5u, 9u, 13u}) {
        if (col <= lower.size() && lower[col - 1] >= 'A' && lower[col - 1] <= 'Z')
            lower[col - 1] = static_cast<char>(lower[col - 1] - 'A' + 'a');
    }
    const LineSteps low = i2c::ScanI2cLine(lower, true);
    Check(low.steps == bcd.steps && low.error == bcd.error, "the letters are case-blind");

    // Narrow text is one column per character, as the UTF-16 form of the same line.
    std::u16string wide;
    for (const char c : line) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    const LineSteps w = i2c::ScanI2cLine(std::u16string_view(wide), true);
    Check(w.steps == bcd.steps, "narrow and wide lines scan alike");
    return 0;
}
