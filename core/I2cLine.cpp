#include "core/I2cLine.h"

#include <algorithm>
#include <string>

#include "core/EntryText.h"
#include "core/StrToInt.h"

namespace {

using entry::IsBlank;
using entry::IsHexDigit;
using entry::IsLetter;

// Where a form stopped reading the line: the last column (from 1) it took
// in, and why. The error's own column may lie before it: a read count is
// judged once all its digits are read, but named by its first.
struct Stop {
    std::size_t column;
    PlatformError error;
};

void Add(std::vector<I2cStep>& steps, I2cAction action, std::uint8_t value = 0) { steps.push_back({action, value}); }

// The read phase after the read address: the fetch of count bytes and the stop.
void AddReads(std::vector<I2cStep>& steps, unsigned count) {
    Add(steps, I2cAction::ReadBegin);
    for (unsigned i = 1; i < count; ++i) Add(steps, I2cAction::ReadNext);
    Add(steps, I2cAction::ReadLast);
    Add(steps, I2cAction::ReadFinal);
    Add(steps, I2cAction::StopCondition);
}

// A read count as typed: plain decimal digits from 1 to max are the count;
// another integer text is out of range, anything else no integer at all.
std::optional<Stop> CheckCount(std::u32string_view text, std::size_t column, unsigned max, unsigned& count) {
    bool digits = !text.empty() && text.size() <= 3;
    unsigned value = 0;
    for (const char32_t c : text) {
        if (c < U'0' || c > U'9') digits = false;
        else value = value * 10 + static_cast<unsigned>(c - U'0');
    }
    if (digits) {
        if (value < 1 || value > max) return Stop{column, entry::ReadCountOutOfRange(column)};
        count = value;
        return std::nullopt;
    }
    if (text.size() > 3 && text.find_first_not_of(U"0123456789") == std::u32string_view::npos)
        return Stop{column, entry::ReadCountOutOfRange(column)};
    const std::string typed = Utf8FromCharacters(text);
    try {
        StrToInt(typed);
    } catch (const PlatformError& e) {
        return Stop{column, e.InColumn(column)};
    }
    return Stop{column, entry::ReadCountOutOfRange(column)};
}

// The line as the hints write it ("A50h M10h D01h 02h", "A50h M00h A51h R3").
class HintForm {
public:
    explicit HintForm(std::u32string_view line) : c_(line), end_(line.size()) {
        while (end_ > 0 && IsBlank(c_[end_ - 1])) --end_;
    }

    std::optional<Stop> Read() {
        SkipBlanks();
        if (pos_ == end_) return EndsEarly();
        bool head = false;
        if (Letter('A')) {
            if (auto stop = Group(I2cAction::StartCondition)) return stop;
            head = true;
            if (Letter('M')) {
                if (auto stop = Group()) return stop;
            }
        }
        if (Letter('D')) {
            // Every further group is one more data byte.
            do {
                if (auto stop = Group()) return stop;
            } while (pos_ < end_ && IsHexDigit(c_[pos_]));
            Add(steps_, I2cAction::StopCondition);
        } else if (head && Letter('A')) {
            Add(steps_, I2cAction::StopCondition);
            if (auto stop = Group(I2cAction::StartCondition)) return stop;
            if (Letter('R')) {
                if (auto stop = Count()) return stop;
            }
        }
        if (pos_ != end_) return Stop{pos_ + 1, entry::Unexpected(pos_ + 1)};
        return std::nullopt;
    }

    std::vector<I2cStep> steps_;

private:
    std::optional<Stop> EndsEarly() const { return Stop{end_ + 1, entry::EndsEarly(end_ + 1)}; }

    void SkipBlanks() {
        while (pos_ < end_ && IsBlank(c_[pos_])) ++pos_;
    }

    bool Letter(char letter) {
        if (pos_ >= end_ || !IsLetter(c_[pos_], letter)) return false;
        ++pos_;
        return true;
    }

    // One or two hex digits, an optional 'h', then blanks; without the 'h'
    // the digits must end at a blank or the end of the line. The byte is
    // written, after a start condition when one is asked for.
    std::optional<Stop> Group(std::optional<I2cAction> before = std::nullopt) {
        if (pos_ == end_) return EndsEarly();
        if (!IsHexDigit(c_[pos_])) return Stop{pos_ + 1, entry::HexDigitExpected(pos_ + 1)};
        unsigned value = 0;
        for (int digits = 0; pos_ < end_ && IsHexDigit(c_[pos_]); ++digits, ++pos_) {
            if (digits == 2) return Stop{pos_ + 1, entry::TooManyHexDigits(pos_ + 1)};
            value = value * 16 + entry::HexValue(c_[pos_]);
        }
        if (!Letter('H') && pos_ < end_ && !IsBlank(c_[pos_])) return Stop{pos_ + 1, entry::Unexpected(pos_ + 1)};
        SkipBlanks();
        if (before) Add(steps_, *before);
        Add(steps_, I2cAction::WriteByte, static_cast<std::uint8_t>(value));
        return std::nullopt;
    }

    // The count after the R: blanks, then a decimal number up to a blank.
    std::optional<Stop> Count() {
        SkipBlanks();
        const std::size_t first = pos_;
        while (pos_ < end_ && !IsBlank(c_[pos_])) ++pos_;
        unsigned count = 0;
        if (auto stop = CheckCount(c_.substr(first, pos_ - first), first + 1, 255, count)) {
            stop->column = std::max(stop->column, pos_);
            return stop;
        }
        AddReads(steps_, count);
        SkipBlanks();
        return std::nullopt;
    }

    std::u32string_view c_;
    std::size_t end_;
    std::size_t pos_ = 0;
};

// The fixed-column layout: letters in columns 1, 5, 9 and 13, two-column
// fields after them, one separator column between.
class FixedForm {
public:
    explicit FixedForm(std::u32string_view line) : c_(line) {}

    std::optional<Stop> Read() {
        if (c_.empty()) return EndsEarly();
        if (IsLetter(c_[0], 'A')) {
            if (auto stop = Hex(2, I2cAction::StartCondition)) return stop;
            if (auto ends = EndsAfterField(4)) return *ends;
            if (IsLetter(Column(5), 'M')) {
                if (auto stop = Hex(6)) return stop;
                if (auto ends = EndsAfterField(8)) return *ends;
            } else if (auto stop = Filler(5)) {
                return stop;
            }
        } else if (auto stop = Filler(1)) {
            return stop;
        }

        if (c_.size() < 9) return EndsEarly();
        if (IsLetter(c_[8], 'A')) {
            // Read phase: release the bus, start again with the read address.
            Add(steps_, I2cAction::StopCondition);
            if (auto stop = Hex(10, I2cAction::StartCondition)) return stop;
            if (auto ends = EndsAfterField(12)) return *ends;
            if (!IsLetter(Column(13), 'R')) return Stop{13, entry::Unexpected(13)};
            return Count();
        }
        if (IsLetter(c_[8], 'D')) {
            if (auto stop = Hex(10)) return stop;
            for (std::size_t separator = 12;; separator += 3) {
                if (auto ends = EndsAfterField(separator)) {
                    if (*ends) return *ends;
                    break;
                }
                if (auto stop = Hex(separator + 1)) return stop;
            }
            Add(steps_, I2cAction::StopCondition);
            return std::nullopt;
        }
        return Stop{9, entry::Unexpected(9)};
    }

    std::vector<I2cStep> steps_;

private:
    // The character at column n (from 1), or 0 past the end of the line.
    char32_t Column(std::size_t n) const { return n <= c_.size() ? c_[n - 1] : U'\0'; }

    std::optional<Stop> EndsEarly() const { return Stop{c_.size() + 1, entry::EndsEarly(c_.size() + 1)}; }

    bool BlankFrom(std::size_t n) const {
        for (std::size_t i = n; i <= c_.size(); ++i)
            if (!IsBlank(c_[i - 1])) return false;
        return true;
    }

    // After a field, at its separator column: whether the line ends there
    // (nothing but blanks, or an 'h' and blanks, follow), and if so whether
    // that is a stop. Nothing when the line goes on past the separator.
    std::optional<std::optional<Stop>> EndsAfterField(std::size_t separator) const {
        if (BlankFrom(separator)) return std::optional<Stop>{};
        const char32_t c = c_[separator - 1];
        if (IsHexDigit(c)) return std::optional<Stop>{Stop{separator, entry::TooManyHexDigits(separator)}};
        if (BlankFrom(separator + 1)) {
            if (IsLetter(c, 'H')) return std::optional<Stop>{};
            return std::optional<Stop>{Stop{separator, entry::Unexpected(separator)}};
        }
        return std::nullopt;
    }

    // Two hex digits from column n, written as one byte (after a start
    // condition when one is asked for).
    std::optional<Stop> Hex(std::size_t n, std::optional<I2cAction> before = std::nullopt) {
        unsigned value = 0;
        for (std::size_t col = n; col < n + 2; ++col) {
            if (col > c_.size()) return EndsEarly();
            if (!IsHexDigit(c_[col - 1])) return Stop{col, entry::HexDigitExpected(col)};
            value = value * 16 + entry::HexValue(c_[col - 1]);
        }
        if (before) Add(steps_, *before);
        Add(steps_, I2cAction::WriteByte, static_cast<std::uint8_t>(value));
        return std::nullopt;
    }

    // Columns from n to 8 hold no field: no hex digit, no M or R.
    std::optional<Stop> Filler(std::size_t n) const {
        for (std::size_t col = n; col <= 8 && col <= c_.size(); ++col) {
            const char32_t c = c_[col - 1];
            if (IsHexDigit(c) || IsLetter(c, 'M') || IsLetter(c, 'R')) return Stop{col, entry::Unexpected(col)};
        }
        return std::nullopt;
    }

    // The count in columns 14-15 (one digit when column 15 is blank), then blanks.
    std::optional<Stop> Count() {
        std::size_t last = std::min<std::size_t>(15, c_.size());
        if (last == 15 && IsBlank(c_[14])) last = 14;
        const std::u32string_view text = last >= 14 ? c_.substr(13, last - 13) : std::u32string_view{};
        unsigned count = 0;
        if (auto stop = CheckCount(text, 14, 99, count)) return stop;
        if (!BlankFrom(last + 1)) return Stop{last + 1, entry::Unexpected(last + 1)};
        AddReads(steps_, count);
        return std::nullopt;
    }

    std::u32string_view c_;
};

}  // namespace

I2cLineScan ScanI2cLine(std::u16string_view line) {
    const std::u32string chars = EntryCharacters(line);
    HintForm hint(chars);
    const std::optional<Stop> hintStop = hint.Read();
    if (!hintStop) return {std::move(hint.steps_), std::nullopt};
    FixedForm fixed(chars);
    const std::optional<Stop> fixedStop = fixed.Read();
    if (!fixedStop) return {std::move(fixed.steps_), std::nullopt};
    // Refused: the form that read further names the column that fits neither.
    return {{}, fixedStop->column > hintStop->column ? fixedStop->error : hintStop->error};
}
