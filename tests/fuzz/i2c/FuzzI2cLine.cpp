// Fuzzes the I2C line scanner. Arbitrary lines: the steps follow the shape of
// a transaction, only the range and count errors arise, letters are
// case-blind. Lines built in the hint's form from the input: the steps are
// exactly the ones the fields ask for.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/I2cLine.h"

namespace {

using i2c::Action;
using i2c::LineSteps;
using i2c::Step;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

bool IsRange(const LineSteps& s) { return s.error && *s.error == "Range check error"; }

// The count's conversion error quotes the count as typed. The message
// travels as C text, so a NUL character in the count ends it there.
bool IsCountError(const LineSteps& s, const std::string& line) {
    static const std::string tail = "' is not a valid integer value";
    if (!s.error) return false;
    const std::string& e = *s.error;
    if (e.empty() || e[0] != '\'') return false;
    if (line.find('\0') != std::string::npos) return true;
    return e.size() >= tail.size() + 1 && e.compare(e.size() - tail.size(), tail.size(), tail) == 0;
}

// Walks the steps through the shape head? (read | data)?; the head is the
// start condition, the device address and perhaps the memory address.
void CheckShape(const LineSteps& s) {
    const auto& st = s.steps;
    std::size_t i = 0;
    auto at = [&](std::size_t k, Action a) { return k < st.size() && st[k].action == a; };
    if (at(0, Action::StartCondition)) {
        Check(at(1, Action::WriteByte), "a start condition is followed by the device address");
        i = 2;
        if (at(i, Action::WriteByte)) ++i;
    }
    if (at(i, Action::StopCondition) && at(i + 1, Action::StartCondition)) {
        Check(at(i + 2, Action::WriteByte), "the read phase sends its read address");
        i += 3;
        if (at(i, Action::ReadBegin)) {
            ++i;
            std::size_t reads = 0;
            while (at(i, Action::ReadNext)) ++i, ++reads;
            Check(reads <= 98, "a two-character count reads at most 99 bytes");
            Check(at(i, Action::ReadLast) && at(i + 1, Action::ReadFinal) && at(i + 2, Action::StopCondition),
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

void CheckAnyLine(const std::string& line) {
    const LineSteps s = i2c::ScanI2cLine(line);
    Check(i2c::ScanI2cLine(line).steps == s.steps, "the scan is deterministic");
    const bool countError = IsCountError(s, line);
    Check(!s.error || IsRange(s) || countError, "only the range and count errors arise");
    Check(!line.empty() || (s.steps.empty() && IsRange(s)), "the empty line is the range error");
    if (countError) {
        Check(!s.steps.empty() && s.steps.back().action == Action::WriteByte,
              "the count is converted right after the read address");
    }
    CheckShape(s);

    const std::size_t first = line.find_first_not_of(' ');
    const bool headLetter = first != std::string::npos && (line[first] == 'A' || line[first] == 'a');
    if (!s.steps.empty() && s.steps[0].action == Action::StartCondition)
        Check(headLetter, "a start condition opens only a line that begins with A");
    if (!line.empty() && (line[0] == 'A' || line[0] == 'a') && !s.error)
        Check(!s.steps.empty() && s.steps[0].action == Action::StartCondition, "a line opened by A starts");

    // Letters are recognised in either case (an error may quote the count as typed).
    std::string lower = line;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const LineSteps low = i2c::ScanI2cLine(lower);
    Check(low.steps == s.steps && low.error.has_value() == s.error.has_value(), "the letters are case-blind");

    // Narrow text is one column per character, as the UTF-16 form of the same line.
    std::u16string wide;
    for (const char c : line) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    const LineSteps w = i2c::ScanI2cLine(std::u16string_view(wide));
    Check(w.steps == s.steps && w.error == s.error, "narrow and wide lines scan alike");
}

// Reads the input as choices for a line in the hint's form.
class Builder {
public:
    Builder(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    void Build() {
        Blanks();
        const bool head = Next() % 4 != 0;
        if (head) {
            const std::uint8_t device = Field('A');
            expected_.push_back({Action::StartCondition, 0});
            expected_.push_back({Action::WriteByte, device});
            if (Next() % 2) expected_.push_back({Action::WriteByte, Field('M')});
        }
        const unsigned body = Next() % 3;
        // Without a head the line holds data, so it is never blanks alone.
        if (body == 1 || !head) {
            expected_.push_back({Action::WriteByte, Field('D')});
            const unsigned more = Next() % 5;
            for (unsigned k = 0; k < more; ++k) expected_.push_back({Action::WriteByte, Group()});
            expected_.push_back({Action::StopCondition, 0});
        } else if (body == 2) {
            const std::uint8_t readAddress = Field('A');
            expected_.push_back({Action::StopCondition, 0});
            expected_.push_back({Action::StartCondition, 0});
            expected_.push_back({Action::WriteByte, readAddress});
            if (Next() % 2) {
                line_ += Next() % 2 ? 'R' : 'r';
                const int count = static_cast<int>(Next() % 100);
                line_ += std::to_string(count);
                expected_.push_back({Action::ReadBegin, 0});
                for (int k = 0; count - 1 > k; ++k) expected_.push_back({Action::ReadNext, 0});
                expected_.push_back({Action::ReadLast, 0});
                expected_.push_back({Action::ReadFinal, 0});
                expected_.push_back({Action::StopCondition, 0});
                Blanks();
            }
        }
    }

    const std::string& Line() const { return line_; }
    const std::vector<Step>& Expected() const { return expected_; }

private:
    unsigned Next() { return pos_ < size_ ? data_[pos_++] : 0u; }

    void Blanks() { line_.append(Next() % 3, ' '); }

    std::uint8_t Field(char letter) {
        line_ += Next() % 2 ? letter : static_cast<char>(letter - 'A' + 'a');
        return Group();
    }

    // One or two hex digits in either case, then 'h', 'H' or nothing, then
    // blanks; without a suffix at least one blank (or the end) must follow.
    std::uint8_t Group() {
        static const char* const Digits = "0123456789abcdef0123456789ABCDEF";
        const unsigned value = Next() & 0xFF;
        const bool two = value > 15 || Next() % 2;
        const unsigned upper = Next() % 2 ? 16 : 0;
        if (two) line_ += Digits[(value >> 4) + upper];
        line_ += Digits[(value & 15) + upper];
        const unsigned suffix = Next() % 3;
        if (suffix == 1) line_ += 'h';
        if (suffix == 2) line_ += 'H';
        line_.append(Next() % 3 + (suffix == 0 ? 1 : 0), ' ');
        return static_cast<std::uint8_t>(value);
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::string line_;
    std::vector<Step> expected_;
};

void CheckHintForm(const std::uint8_t* data, std::size_t size) {
    Builder b(data, size);
    b.Build();
    const LineSteps s = i2c::ScanI2cLine(b.Line());
    Check(!s.error, "a line in the hint's form raises nothing");
    if (s.steps != b.Expected()) std::fprintf(stderr, "line \"%s\"\n", b.Line().c_str());
    Check(s.steps == b.Expected(), "a line in the hint's form sends what its fields say");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckAnyLine(std::string(reinterpret_cast<const char*>(data), size));
    CheckHintForm(data, size);
    return 0;
}
