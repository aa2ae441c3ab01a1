// Fuzzes the I2C line grammar. Arbitrary lines: the steps follow the shape of
// a transaction, a refused line has none and its refusal is one of the
// grammar's texts with a column inside the line, letters are case-blind and
// tabs are blanks. Lines built in either form from the input are accepted
// with exactly the steps their fields ask for.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <string>
#include <vector>

#include "core/I2cLine.h"

namespace {

// Aborting lets libFuzzer record the input as a crash, after the broken invariant has been printed
// to stderr.
void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// Every refusal is one of the grammar's texts and points into the line or
// just past its end; a refused line has no steps.
void CheckRefusal(const I2cLineScan& s, std::size_t length) {
    // An accepted line has nothing to check here.
    if (!s.error) return;
    Check(s.steps.empty(), "a refused line has no steps");
    // Columns count from 1, and length + 1 is allowed for a refusal found at the end of the line,
    // such as a field cut short.
    Check(s.error->Column() >= 1 && s.error->Column() <= length + 1, "the refusal names a column of the line");
    const std::string e = s.error->what();
    static const char* const Texts[] = {"Unexpected character at column ", "Hex digit expected at column ",
                                        "Too many hex digits at column ", "Read count at column "};
    // The integer text comes from converting a read count, so only its tail is fixed; the count as
    // typed precedes it.
    bool known = e == "Range check error" || e.ends_with("' is not a valid integer value");
    for (const char* text : Texts) known = known || e.starts_with(text);
    Check(known, "only the grammar's refusals arise");
    // Only refusals that say they name a column must quote that same column number in their text.
    if (s.error->NamesColumn())
        Check(e.find("column " + std::to_string(s.error->Column())) != std::string::npos,
              "a text naming a column names the refusal's column");
}

// Each byte becomes one UTF-16 unit with the same value, so bytes 0x80 to 0xFF map to U+0080 to
// U+00FF.
std::u16string Wide(const std::string& line) {
    std::u16string wide;
    // Going through unsigned char keeps high bytes from sign-extending into units near 0xFFFF.
    for (const char c : line) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    return wide;
}

I2cLineScan ScanNarrow(const std::string& line) { return ScanI2cLine(Wide(line)); }

// Walks the steps through the shape head? (read | data)?; the head is the
// start condition, the device address and perhaps the memory address.
void CheckShape(const I2cLineScan& s) {
    const auto& st = s.steps;
    std::size_t i = 0;
    // The lambda is false past the end, so the walk never reads outside the steps.
    auto at = [&](std::size_t k, I2cAction a) { return k < st.size() && st[k].action == a; };
    // The head is optional, so a line with data alone starts straight at the data phase.
    if (at(0, I2cAction::StartCondition)) {
        Check(at(1, I2cAction::WriteByte), "a start condition is followed by the device address");
        i = 2;
        // A second write right after the device address is the optional memory address.
        if (at(i, I2cAction::WriteByte)) ++i;
    }
    // A stop followed at once by a start opens the read phase, which must end the line.
    if (at(i, I2cAction::StopCondition) && at(i + 1, I2cAction::StartCondition)) {
        Check(at(i + 2, I2cAction::WriteByte), "the read phase sends its read address");
        i += 3;
        if (at(i, I2cAction::ReadBegin)) {
            ++i;
            std::size_t reads = 0;
            while (at(i, I2cAction::ReadNext)) ++i, ++reads;
            Check(reads <= 254, "a count reads at most 255 bytes");
            Check(at(i, I2cAction::ReadLast) && at(i + 1, I2cAction::ReadFinal) && at(i + 2, I2cAction::StopCondition),
                  "the reads end with the last-byte fetch, one read and a stop");
            i += 3;
        }
        // A read address without R is also allowed, ending the line after its write.
        Check(i == st.size(), "nothing follows the read phase");
        return;
    }
    while (at(i, I2cAction::WriteByte)) ++i;
    // With a head only there is no stop at all; otherwise the writes end with exactly one stop.
    if (i < st.size()) {
        Check(at(i, I2cAction::StopCondition) && i + 1 == st.size(), "the data phase ends with one stop");
    }
}

void CheckAnyLine(const std::string& line) {
    // Bytes are taken as characters, so NUL and control bytes reach the scanner as they are.
    const I2cLineScan s = ScanNarrow(line);
    // Only the steps are compared, so the refusal text may differ between runs without tripping
    // this.
    Check(ScanNarrow(line).steps == s.steps, "the scan is deterministic");
    CheckRefusal(s, line.size());
    // An empty line must be refused, and at column 1.
    Check(!line.empty() || (s.steps.empty() && s.error && s.error->Column() == 1), "the empty line is refused");
    CheckShape(s);

    // Leading blanks and tabs are skipped to find the line's first letter.
    const std::size_t first = line.find_first_not_of(" \t");
    const bool headLetter = first != std::string::npos && (line[first] == 'A' || line[first] == 'a');
    if (!s.steps.empty() && s.steps[0].action == I2cAction::StartCondition)
        Check(headLetter, "a start condition opens only a line that begins with A");

    // Letters are recognised in either case (an error may quote the count as typed).
    std::string lower = line;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const I2cLineScan low = ScanNarrow(lower);
    // Only the presence of a refusal is compared, because its text may quote the count as typed.
    Check(low.steps == s.steps && low.error.has_value() == s.error.has_value(), "the letters are case-blind");

    // A tab is a blank.
    std::string spaced = line;
    std::replace(spaced.begin(), spaced.end(), '\t', ' ');
    const I2cLineScan sp = ScanNarrow(spaced);
    // Spaces and tabs must give the same steps and the same accept or refuse outcome.
    Check(sp.steps == s.steps && sp.error.has_value() == s.error.has_value(), "tabs read as blanks");
}

// Reads the input as choices for a line in the hint's form.
class Builder {
public:
    // The builder keeps the pointer, so the input must outlive it.
    Builder(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    void Build() {
        Blanks();
        // A head is chosen three times in four.
        const bool head = Next() % 4 != 0;
        if (head) {
            const std::uint8_t device = Field('A');
            expected_.push_back({I2cAction::StartCondition, 0});
            expected_.push_back({I2cAction::WriteByte, device});
            if (Next() % 2) expected_.push_back({I2cAction::WriteByte, Field('M')});
        }
        // Body 0 with a head leaves the line as the head alone, with no stop.
        const unsigned body = Next() % 3;
        // Without a head the line holds data, so it is never blanks alone.
        if (body == 1 || !head) {
            // Exhausted input yields "d0" and a tab: no head, one data byte 0, then a stop.
            expected_.push_back({I2cAction::WriteByte, Field('D')});
            const unsigned more = Next() % 5;
            for (unsigned k = 0; k < more; ++k) expected_.push_back({I2cAction::WriteByte, Group()});
            expected_.push_back({I2cAction::StopCondition, 0});
        } else if (body == 2) {
            const std::uint8_t readAddress = Field('A');
            expected_.push_back({I2cAction::StopCondition, 0});
            expected_.push_back({I2cAction::StartCondition, 0});
            expected_.push_back({I2cAction::WriteByte, readAddress});
            if (Next() % 2) {
                line_ += Next() % 2 ? 'R' : 'r';
                // Counts run from 1 to 255, matching the limit that CheckShape allows.
                const int count = static_cast<int>(Next() % 255) + 1;
                Blanks();
                line_ += std::to_string(count);
                expected_.push_back({I2cAction::ReadBegin, 0});
                // Count 3 gives ReadBegin, two ReadNext, ReadLast, ReadFinal and a stop.
                for (int k = 0; count - 1 > k; ++k) expected_.push_back({I2cAction::ReadNext, 0});
                expected_.push_back({I2cAction::ReadLast, 0});
                expected_.push_back({I2cAction::ReadFinal, 0});
                expected_.push_back({I2cAction::StopCondition, 0});
                // Trailing blanks after the count must not change the steps.
                Blanks();
            }
        }
    }

    const std::string& Line() const { return line_; }
    const std::vector<I2cStep>& Expected() const { return expected_; }

private:
    // Returning 0 once the input runs out still yields a complete line, so every input builds one.
    unsigned Next() { return pos_ < size_ ? data_[pos_++] : 0u; }

    void Blanks() {
        // Up to two blanks are added, and each is a space three times in four.
        for (unsigned n = Next() % 3; n > 0; --n) line_ += Next() % 4 ? ' ' : '\t';
    }

    std::uint8_t Field(char letter) {
        // The lowercase form is produced by shifting the letter from the upper range.
        line_ += Next() % 2 ? letter : static_cast<char>(letter - 'A' + 'a');
        return Group();
    }

    // One or two hex digits in either case, then 'h', 'H' or nothing, then
    // blanks; without a suffix at least one blank (or the end) must follow.
    std::uint8_t Group() {
        // The first sixteen digits are lowercase and the next sixteen uppercase, so adding 16
        // switches case.
        static const char* const Digits = "0123456789abcdef0123456789ABCDEF";
        const unsigned value = Next() & 0xFF;
        // A value above 15 needs both digits; a smaller one may be written with one, as in "7", or
        // two, as in "07".
        const bool two = value > 15 || Next() % 2;
        const unsigned upper = Next() % 2 ? 16 : 0;
        // Value 0x3C with upper chosen gives Digits[3 + 16] and Digits[12 + 16], that is "3C".
        if (two) line_ += Digits[(value >> 4) + upper];
        line_ += Digits[(value & 15) + upper];
        const unsigned suffix = Next() % 3;
        if (suffix == 1) line_ += 'h';
        if (suffix == 2) line_ += 'H';
        // A suffix ends the group by itself, so only a group without one needs the blank that
        // separates it from the next field.
        if (suffix == 0) line_ += Next() % 2 ? ' ' : '\t';
        Blanks();
        return static_cast<std::uint8_t>(value);
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::string line_;
    std::vector<I2cStep> expected_;
};

void CheckHintForm(const std::uint8_t* data, std::size_t size) {
    Builder b(data, size);
    b.Build();
    const I2cLineScan s = ScanNarrow(b.Line());
    Check(!s.error, "a line in the hint's form is accepted");
    if (s.steps != b.Expected()) std::fprintf(stderr, "line \"%s\"\n", b.Line().c_str());
    Check(s.steps == b.Expected(), "a line in the hint's form sends what its fields say");
}

// Reads the input as choices for a line in fixed columns, with separators and
// filler of any character but a hex digit (M and R neither in filler).
class FixedBuilder {
public:
    FixedBuilder(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    void Build() {
        // As in the hint form, a head is chosen three times in four.
        if (Next() % 4 != 0) {
            line_ += Letter('A');
            const std::uint8_t device = Hex();
            expected_.push_back({I2cAction::StartCondition, 0});
            expected_.push_back({I2cAction::WriteByte, device});
            // The A field always fills four columns: the letter, two digits and one separator.
            line_ += Separator();
            if (Next() % 2) {
                line_ += Letter('M');
                expected_.push_back({I2cAction::WriteByte, Hex()});
                line_ += Separator();
            } else {
                // Four fillers stand in for the letter, two digits and separator of an absent M
                // field.
                for (int k = 0; k < 4; ++k) line_ += Filler();
            }
        } else {
            // Eight fillers keep the data or read field in the same columns as when a head is
            // written.
            for (int k = 0; k < 8; ++k) line_ += Filler();
        }
        if (Next() % 2) {
            line_ += Letter('D');
            expected_.push_back({I2cAction::WriteByte, Hex()});
            for (unsigned more = Next() % 5; more > 0; --more) {
                line_ += Separator();
                expected_.push_back({I2cAction::WriteByte, Hex()});
            }
            // Up to five data bytes are written, each after a separator.
            expected_.push_back({I2cAction::StopCondition, 0});
        } else {
            line_ += Letter('A');
            expected_.push_back({I2cAction::StopCondition, 0});
            expected_.push_back({I2cAction::StartCondition, 0});
            expected_.push_back({I2cAction::WriteByte, Hex()});
            line_ += Separator();
            line_ += Letter('R');
            // Counts run from 1 to 99, and a one-digit count may be padded, as in "07".
            const unsigned count = Next() % 99 + 1;
            const std::string digits = count < 10 && Next() % 2 ? "0" + std::to_string(count) : std::to_string(count);
            for (const char d : digits) line_ += static_cast<char16_t>(d);
            expected_.push_back({I2cAction::ReadBegin, 0});
            for (unsigned k = 1; k < count; ++k) expected_.push_back({I2cAction::ReadNext, 0});
            expected_.push_back({I2cAction::ReadLast, 0});
            expected_.push_back({I2cAction::ReadFinal, 0});
            expected_.push_back({I2cAction::StopCondition, 0});
        }
        // A trailing run of two spaces and a tab must not change the steps.
        if (Next() % 2) line_ += u"  \t";
    }

    const std::u16string& Line() const { return line_; }
    const std::vector<I2cStep>& Expected() const { return expected_; }

private:
    unsigned Next() { return pos_ < size_ ? data_[pos_++] : 0u; }

    // A letter is written in either case, chosen by the next input byte.
    char16_t Letter(char upper) { return static_cast<char16_t>(Next() % 2 ? upper : upper - 'A' + 'a'); }

    // Digits are always written in pairs here, since the layout is in fixed columns.
    std::uint8_t Hex() {
        static const char* const Digits = "0123456789abcdef0123456789ABCDEF";
        const unsigned value = Next() & 0xFF;
        const unsigned upper = Next() % 2 ? 16 : 0;
        line_ += static_cast<char16_t>(Digits[(value >> 4) + upper]);
        line_ += static_cast<char16_t>(Digits[(value & 15) + upper]);
        return static_cast<std::uint8_t>(value);
    }

    char16_t Separator() {
        static const char16_t Choices[] = u"h Hx-_.,;:\t\u00B7\u0416zZ#";
        // One is subtracted from the array size so the terminating NUL is never chosen.
        return Choices[Next() % (sizeof Choices / sizeof Choices[0] - 1)];
    }

    char16_t Filler() {
        static const char16_t Choices[] = u"x -_.\t\u00B7\u0416zZ#";
        return Choices[Next() % (sizeof Choices / sizeof Choices[0] - 1)];
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::u16string line_;
    std::vector<I2cStep> expected_;
};

void CheckFixedForm(const std::uint8_t* data, std::size_t size) {
    FixedBuilder b(data, size);
    b.Build();
    // The scanner is called on the UTF-16 line directly, so non-ASCII separators and fillers reach
    // it as they are.
    const I2cLineScan s = ScanI2cLine(b.Line());
    if (s.error) {
        // The line is dumped as hex code units, because it may hold characters that stderr cannot
        // print.
        for (const char16_t c : b.Line()) std::fprintf(stderr, "%04X ", static_cast<unsigned>(c));
        std::fprintf(stderr, ": %s\n", s.error->what());
    }
    Check(!s.error, "a line in fixed columns is accepted");
    Check(s.steps == b.Expected(), "a line in fixed columns sends what its fields say");
}

}  // namespace

// Each input drives all three checks: once read as a line of characters, and twice read as choices
// for building lines.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The explicit size keeps embedded NUL bytes in the line.
    CheckAnyLine(std::string(reinterpret_cast<const char*>(data), size));
    CheckHintForm(data, size);
    CheckFixedForm(data, size);
    return 0;
}
