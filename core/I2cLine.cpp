#include "core/I2cLine.h"

#include "core/HexField.h"
#include "core/PlatformError.h"
#include "core/StrToInt.h"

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

bool Is(char16_t c, char letter) {
    return c == static_cast<char16_t>(letter) || c == static_cast<char16_t>(letter - 'A' + 'a');
}

bool IsHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

void Add(LineSteps& result, Action action, std::uint8_t value = 0) { result.steps.push_back({action, value}); }

// The read phase after the read address: the fetch of count bytes and the stop.
void AddReads(LineSteps& result, std::int64_t count) {
    Add(result, Action::ReadBegin);
    for (std::int64_t i = 0; count - 1 > i; ++i) Add(result, Action::ReadNext);
    Add(result, Action::ReadLast);
    Add(result, Action::ReadFinal);
    Add(result, Action::StopCondition);
}

// The line as the hints write it: fields separated by blanks, each a letter,
// one or two hex digits and an optional 'h' ("A50h M10h D01h 02h",
// "A50h M00h A51h R3"); further data bytes have no letter. A field without
// an 'h' must be followed by a blank or the end of the line. Leading and
// trailing blanks are harmless. Gives nothing when the line is not of this form.
class FreeFormScanner {
public:
    explicit FreeFormScanner(std::u16string_view line) : w_(line), end_(line.size()) {
        while (end_ > 0 && w_[end_ - 1] == u' ') --end_;
    }

    std::optional<LineSteps> Run() {
        SkipBlanks();
        if (pos_ == end_) return std::nullopt;
        bool head = false;
        if (Letter('A')) {
            const auto device = Group();
            if (!device) return std::nullopt;
            Add(result_, Action::StartCondition);
            Add(result_, Action::WriteByte, *device);
            head = true;
            if (Letter('M')) {
                const auto memory = Group();
                if (!memory) return std::nullopt;
                Add(result_, Action::WriteByte, *memory);
            }
        }
        if (Letter('D')) {
            // Every further group is one more data byte.
            do {
                const auto data = Group();
                if (!data) return std::nullopt;
                Add(result_, Action::WriteByte, *data);
            } while (pos_ < end_);
            Add(result_, Action::StopCondition);
        } else if (head && Letter('A')) {
            const auto readAddress = Group();
            if (!readAddress) return std::nullopt;
            Add(result_, Action::StopCondition);
            Add(result_, Action::StartCondition);
            Add(result_, Action::WriteByte, *readAddress);
            if (pos_ < end_ && Is(w_[pos_], 'R') && !ReadCount()) return std::nullopt;
        }
        if (pos_ != end_) return std::nullopt;
        return std::move(result_);
    }

private:
    void SkipBlanks() {
        while (pos_ < end_ && w_[pos_] == u' ') ++pos_;
    }

    bool Letter(char letter) {
        if (pos_ >= end_ || !Is(w_[pos_], letter)) return false;
        ++pos_;
        return true;
    }

    // One or two hex digits, an optional 'h', then blanks; without the 'h'
    // the digits must end at a blank or the end of the line.
    std::optional<std::uint8_t> Group() {
        unsigned value = 0;
        std::size_t digits = 0;
        while (pos_ < end_ && IsHexDigit(w_[pos_])) {
            const char16_t c = w_[pos_++];
            value = value * 16 + static_cast<unsigned>(c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10);
            ++digits;
        }
        if (digits == 0 || digits > 2) return std::nullopt;
        const bool suffix = Letter('H');
        if (!suffix && pos_ < end_ && w_[pos_] != u' ') return std::nullopt;
        SkipBlanks();
        return static_cast<std::uint8_t>(value);
    }

    // 'R' and the count: the rest of the line, at most two characters (as the
    // count's two columns of the fixed form), converted as a decimal integer.
    // A count that is not one ends the line with the conversion error, whose
    // text names the characters typed after the R.
    bool ReadCount() {
        ++pos_;
        std::u16string_view count = w_.substr(pos_, end_ - pos_);
        // Nothing but blanks after the R: the error names them as typed.
        if (count.empty()) count = w_.substr(pos_);
        if (count.size() > 2) return false;
        pos_ = end_;
        try {
            AddReads(result_, StrToInt(ToUtf8(count)));
        } catch (const PlatformError& e) {
            result_.error = e.what();
        }
        return true;
    }

    std::u16string_view w_;
    std::size_t end_;
    std::size_t pos_ = 0;
    LineSteps result_;
};

// The fixed-column layout: letters in columns 1, 5, 9 and 13, two-column
// fields after them, one separator column of any character between.
class FixedColumnScanner {
public:
    explicit FixedColumnScanner(std::u16string_view line) : w_(line) {}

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

    // Hexadecimal field at column n, read as on the SPI page. Characters
    // outside ASCII are never hexadecimal digits, blanks or signs, so they go
    // to the shared scan as '?'.
    std::optional<std::uint8_t> ScanField(std::size_t n) const {
        std::string field;
        for (const char16_t c : Field(n)) field += c < 0x80 ? static_cast<char>(c) : '?';
        return ScanHexField(field);
    }

    // An address field: without a digit it carries the value before it.
    std::uint8_t Hex(std::size_t n) {
        if (const auto v = ScanField(n)) value_ = *v;
        return value_;
    }

    void Scan() {
        // Write phase head: start condition, device address, memory address.
        if (Is(Column(1), 'A')) {
            const std::uint8_t device = Hex(2);
            Add(result_, Action::StartCondition);
            Add(result_, Action::WriteByte, device);
            if (Is(Column(5), 'M')) Add(result_, Action::WriteByte, Hex(6));
        }

        // Read phase: release the bus, start again with the read address, fetch.
        if (Is(Column(9), 'A')) {
            const std::uint8_t readAddress = Hex(10);
            Add(result_, Action::StopCondition);
            Add(result_, Action::StartCondition);
            Add(result_, Action::WriteByte, readAddress);
            if (Is(Column(13), 'R')) {
                // The count is at most two characters, so it lies in -9..99.
                AddReads(result_, StrToInt(ToUtf8(Field(14))));
            }
        }

        // Data phase: every third column from 10 starts a data field; one
        // without a hexadecimal digit (such as trailing blanks) is no byte.
        if (Is(Column(9), 'D')) {
            for (std::size_t j = 10; j <= w_.size(); j += 3) {
                if (const auto data = ScanField(j)) {
                    value_ = *data;
                    Add(result_, Action::WriteByte, *data);
                }
            }
            Add(result_, Action::StopCondition);
        }
    }

    std::u16string_view w_;
    std::uint8_t value_ = 0;  // the last hexadecimal value converted in this line
    LineSteps result_;
};

}  // namespace

LineSteps ScanI2cLine(std::u16string_view line) {
    if (auto free = FreeFormScanner(line).Run()) return std::move(*free);
    return FixedColumnScanner(line).Run();
}

LineSteps ScanI2cLine(std::string_view line) {
    std::u16string wide;
    wide.reserve(line.size());
    for (const char c : line) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    return ScanI2cLine(std::u16string_view(wide));
}

}  // namespace i2c
