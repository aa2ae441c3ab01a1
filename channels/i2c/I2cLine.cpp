#include "channels/i2c/I2cLine.h"

#include "channels/HexField.h"
#include "channels/spi/Bcd.h"
#include "ui/PlatformError.h"
#include "ui/StrToInt.h"

namespace i2c {
namespace {

// UTF-16 to UTF-8 for the text of an error message; a lone surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

class LineScanner {
public:
    LineScanner(std::u16string_view line, bool bcdView) : w_(line), bcdView_(bcdView) {}

    LineSteps Run() {
        try {
            Scan();
        } catch (const PlatformError& e) {
            result_.error = e.what();
        }
        return std::move(result_);
    }

private:
    // The character at column n (from 1); past the end is the range error.
    char16_t Column(std::size_t n) const {
        if (n < 1 || n > w_.size()) throw PlatformError::RangeCheck();
        return w_[n - 1];
    }

    // Up to two characters from column n; those past the end are simply absent.
    std::u16string_view Field(std::size_t n) const {
        if (n - 1 >= w_.size()) return {};
        return w_.substr(n - 1, 2);
    }

    static bool Is(char16_t c, char letter) {
        return c == static_cast<char16_t>(letter) || c == static_cast<char16_t>(letter - 'A' + 'a');
    }

    // Hexadecimal field at column n, read as on the SPI page; without a digit
    // the previous value stays. Characters outside ASCII are never hexadecimal
    // digits, blanks or signs, so they go to the shared scan as '?'.
    std::uint8_t Hex(std::size_t n) {
        std::string field;
        for (const char16_t c : Field(n)) field += c < 0x80 ? static_cast<char>(c) : '?';
        if (const auto v = ScanHexField(field)) value_ = *v;
        return value_;
    }

    void Add(Action action, std::uint8_t value = 0) { result_.steps.push_back({action, value}); }

    void Scan() {
        // Write phase head: start condition, device address, memory address.
        if (Is(Column(1), 'A')) {
            const std::uint8_t device = Hex(2);
            Add(Action::StartCondition);
            Add(Action::WriteByte, device);
            if (Is(Column(5), 'M')) Add(Action::WriteByte, Hex(6));
        }

        // Read phase: release the bus, start again with the read address, fetch.
        if (Is(Column(9), 'A')) {
            const std::uint8_t readAddress = Hex(10);
            Add(Action::StopCondition);
            Add(Action::StartCondition);
            Add(Action::WriteByte, readAddress);
            if (Is(Column(13), 'R')) {
                Add(Action::ReadBegin);
                // The count is at most two characters, so it lies in -9..99.
                const std::int64_t count = StrToInt(ToUtf8(Field(14)));
                for (std::int64_t i = 0; count - 1 > i; ++i) Add(Action::ReadNext);
                Add(Action::ReadLast);
                Add(Action::ReadFinal);
                Add(Action::StopCondition);
            }
        }

        // Data phase: every third column from 10 starts a data byte.
        if (Is(Column(9), 'D')) {
            for (std::size_t j = 10; j <= w_.size(); j += 3) {
                const std::uint8_t data = Hex(j);
                Add(Action::WriteByte, bcdView_ ? data : ToBcd(data));
            }
            Add(Action::StopCondition);
        }
    }

    std::u16string_view w_;
    bool bcdView_;
    std::uint8_t value_ = 0;  // the last hexadecimal value converted in this line
    LineSteps result_;
};

}  // namespace

LineSteps ScanI2cLine(std::u16string_view line, bool bcdView) {
    return LineScanner(line, bcdView).Run();
}

LineSteps ScanI2cLine(std::string_view line, bool bcdView) {
    std::u16string wide;
    wide.reserve(line.size());
    for (const char c : line) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    return ScanI2cLine(std::u16string_view(wide), bcdView);
}

}  // namespace i2c
