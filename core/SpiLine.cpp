/*
 * Parses an SPI entry line into an address, write and read-request steps, and a step-counter
 * value, working on the line as 32-bit characters from EntryCharacters. SpiGrammar walks the
 * characters once with a single position and throws a PlatformError at the first fault, naming its
 * 1-based column. ScanSpiLine catches it and returns a fresh scan that holds only the error, so a
 * refused line leaves no partly filled address or steps.
 */
#include "core/SpiLine.h"

#include <algorithm>
#include <limits>
#include <string>

#include "core/EntryText.h"

namespace {

using entry::IsBlank;
using entry::IsHexDigit;
using entry::IsLetter;

// Reads one line; throws the refusal.
class SpiGrammar {
public:
    explicit SpiGrammar(std::u32string_view line) : c_(line) {}

    void Read(SpiLineScan& scan) {
        SkipBlanks();
        if (pos_ == c_.size()) throw entry::EndsEarly(pos_ + 1);
        if (!IsLetter(c_[pos_], 'A')) throw entry::Unexpected(pos_ + 1);
        ++pos_;
        scan.address = Field();
        std::size_t writes = 0;
        for (SkipBlanks(); pos_ < c_.size(); SkipBlanks()) {
            const char32_t letter = c_[pos_++];
            if (IsLetter(letter, 'D')) {
                scan.steps.push_back({SpiStep::Kind::Write, Field()});
                ++writes;
            } else if (IsLetter(letter, 'R')) {
                scan.steps.push_back({SpiStep::Kind::ReadRequest, 0});
            } else {
                // pos_ has already moved past the letter, so it is the letter's own 1-based
                // column.
                throw entry::Unexpected(pos_);
            }
        }
        // "A10hD05hR" has 9 characters and one write, giving 8; a line as short as "A1" still
        // gives 3.
        const std::size_t after = std::max<std::size_t>(3, c_.size() - writes);
        scan.stepCounter =
            static_cast<std::int32_t>(std::min<std::size_t>(after, std::numeric_limits<std::int32_t>::max()));
    }

private:
    void SkipBlanks() {
        while (pos_ < c_.size() && IsBlank(c_[pos_])) ++pos_;
    }

    // One or two hex digits and an optional 'h'.
    std::uint8_t Field() {
        if (pos_ == c_.size()) throw entry::EndsEarly(pos_ + 1);
        if (!IsHexDigit(c_[pos_])) throw entry::HexDigitExpected(pos_ + 1);
        unsigned value = 0;
        for (int digits = 0; pos_ < c_.size() && IsHexDigit(c_[pos_]); ++digits, ++pos_) {
            // A third digit is refused at its own column: in "A10D05" the D is a hex digit, so
            // column 4 is named.
            if (digits == 2) throw entry::TooManyHexDigits(pos_ + 1);
            value = value * 16 + entry::HexValue(c_[pos_]);
        }
        if (pos_ < c_.size() && IsLetter(c_[pos_], 'H')) ++pos_;
        return static_cast<std::uint8_t>(value);
    }

    std::u32string_view c_;
    std::size_t pos_ = 0;
};

}  // namespace

SpiLineScan ScanSpiLine(std::u16string_view line) {
    const std::u32string chars = EntryCharacters(line);
    SpiLineScan scan;
    try {
        SpiGrammar(chars).Read(scan);
    } catch (const PlatformError& e) {
        // A fresh scan is returned so that steps pushed before the fault are dropped.
        SpiLineScan refused;
        refused.error = e;
        return refused;
    }
    return scan;
}
