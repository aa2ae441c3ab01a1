// The I2C page's fixed-column line scanner, as tables of typed lines and the
// steps they produce.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "channels/i2c/I2cLine.h"

namespace {

using i2c::Action;

// Steps written compactly: S start, P stop, Wxx write byte, B read begin,
// r read, L read last, F final read (sets the receive mark).
std::string Render(const i2c::LineSteps& s) {
    std::string out;
    for (const auto& step : s.steps) {
        if (!out.empty()) out += ' ';
        switch (step.action) {
            case Action::StartCondition: out += 'S'; break;
            case Action::StopCondition: out += 'P'; break;
            case Action::ReadBegin: out += 'B'; break;
            case Action::ReadLast: out += 'L'; break;
            case Action::ReadNext: out += 'r'; break;
            case Action::ReadFinal: out += 'F'; break;
            case Action::WriteByte: {
                char hex[4];
                std::snprintf(hex, sizeof hex, "W%02X", step.value);
                out += hex;
                break;
            }
        }
    }
    if (s.error) out += (out.empty() ? "! " : " ! ") + *s.error;
    return out;
}

struct LineCase {
    const char* line;
    bool bcdView;
    const char* expected;
};

const char* const kRange = "Range check error";

TEST(I2cLine, LinesOfThePage) {
    const LineCase cases[] = {
        // Writes in both separator styles: seven messages.
        {"A50hM10hD01h02h03h", true, "S W50 W10 W01 W02 W03 P"},
        {"A50 M10 D01 02 03", true, "S W50 W10 W01 W02 W03 P"},
        {"a50 m10 d01 02 03", true, "S W50 W10 W01 W02 W03 P"},
        // Data bytes are BCD-encoded in the BIN view; addresses never are.
        {"A50 M10 D0A", false, "S W50 W10 W10 P"},
        {"A50 M10 D0A", true, "S W50 W10 W0A P"},
        {"A50 M10 D25 63", false, "S W50 W10 W37 W99 P"},
        // Reads: N-1 reads before the last-byte fetch, one after it.
        {"A50 M10 A51 R4", true, "S W50 W10 P S W51 B r r r L F P"},
        {"A50hM10hA51hR4", false, "S W50 W10 P S W51 B r r r L F P"},
        {"a50 m10 a51 r2", true, "S W50 W10 P S W51 B r L F P"},
        {"A50 M10 A51 R1", true, "S W50 W10 P S W51 B L F P"},
        {"A50 M10 A51 R0", true, "S W50 W10 P S W51 B L F P"},
        {"A50 M10 A51 R-5", true, "S W50 W10 P S W51 B L F P"},
        {"A50 M10 A51 R 3", true, "S W50 W10 P S W51 B r r L F P"},
        {"A50 M10 A51 R12", true, "S W50 W10 P S W51 B r r r r r r r r r r r L F P"},
        // The count is looked at only in columns 14-15.
        {"A50 M10 A51 R02xyz", true, "S W50 W10 P S W51 B r L F P"},
        // The hint's form with blanks puts M in column 6: nothing past column 1.
        {"A50h M10h D01h", true, "S W50"},
        // Column 5 without M: no memory address, the line goes on at column 9.
        {"A50 x10 D01", true, "S W50 W01 P"},
        {"A50 M10 A51 x4", true, "S W50 W10 P S W51"},
        // Column 1 without A: data continue an open transaction.
        {"xxxxxxxxD01h02h", true, "W01 W02 P"},
        {"xxxxxxxxD", true, "P"},
        {"hello wor", true, ""},
        // Trailing characters without a hexadecimal digit repeat the last value.
        {"A50 M10 D01 02  ", true, "S W50 W10 W01 W02 W02 P"},
        {"A50 M10 D01 02 x", true, "S W50 W10 W01 W02 W02 P"},
        {"A50 M10 D01 02 3", true, "S W50 W10 W01 W02 W03 P"},
        // A field without a digit carries the field before it, the first gives 0.
        {"Axx Mxx Dxx", true, "S W00 W00 W00 P"},
        {"A50 Mxx Dxx yy", true, "S W50 W50 W50 W50 P"},
        {"xxxxxxxxDzz 05", true, "W00 W05 P"},
        {"A50 M10 Axx R1", true, "S W50 W10 P S W10 B L F P"},
        // The carried value is the typed one, converted again in the BIN view.
        {"A50 M10 D12 xx", false, "S W50 W10 W18 W18 P"},
        // "%x" fields: one digit, a sign, leading blank.
        {"A5h M7h D9h", true, "S W05 W07 W09 P"},
        {"A-1 M 3 D+F -F", true, "S WFF W03 W0F WF1 P"},
        {"Aff MFf DaB", true, "S WFF WFF WAB P"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Render(i2c::ScanI2cLine(std::string(c.line), c.bcdView)), c.expected)
            << "line \"" << c.line << "\" bcdView " << c.bcdView;
    }
}

TEST(I2cLine, ErrorsEndTheLineKeepingWhatCameBefore) {
    const std::string range = std::string(" ! ") + kRange;
    const LineCase cases[] = {
        {"", true, ""},
        {"A", true, "S W00"},
        {"A50h", true, "S W50"},
        {"x", true, ""},
        {"xxxxxxxx", true, ""},
        {"A50hM10h", true, "S W50 W10"},
        {"A50 M10 ", true, "S W50 W10"},
        {"A50 x10 ", true, "S W50"},
        {"A50 M10 A51", true, "S W50 W10 P S W51"},
        {"A50 M10 A51 ", true, "S W50 W10 P S W51"},
        {"xxxxxxxxA51", true, "P S W51"},
    };
    for (const auto& c : cases) {
        const std::string expected =
            *c.expected ? std::string(c.expected) + range : std::string("! ") + kRange;
        EXPECT_EQ(Render(i2c::ScanI2cLine(std::string(c.line), c.bcdView)), expected)
            << "line \"" << c.line << "\"";
    }
}

TEST(I2cLine, CountThatIsNotAnIntegerStopsAfterReadBegin) {
    const struct {
        const char* line;
        const char* field;
    } cases[] = {
        {"A50 M10 A51 R4h", "4h"},
        {"A50 M10 A51 R4 ", "4 "},
        {"A50 M10 A51 R", ""},
        {"A50 M10 A51 R ", " "},
        {"A50 M10 A51 Rxy", "xy"},
        {"A50 M10 A51 R-", "-"},
    };
    for (const auto& c : cases) {
        const auto s = i2c::ScanI2cLine(std::string(c.line), true);
        EXPECT_EQ(Render(s), "S W50 W10 P S W51 B ! '" + std::string(c.field) +
                                 "' is not a valid integer value")
            << "line \"" << c.line << "\"";
    }
}

TEST(I2cLine, ColumnsCountUtf16UnitsAndErrorTextIsUtf8) {
    // Cyrillic letters are one column each and never a letter or digit.
    const std::u16string line = u"A50жM10жA51жRя";
    const auto s = i2c::ScanI2cLine(std::u16string_view(line), true);
    EXPECT_EQ(Render(s), "S W50 W10 P S W51 B ! 'я' is not a valid integer value");

    const std::u16string write = u"Ж50 M10 D01";
    EXPECT_EQ(Render(i2c::ScanI2cLine(std::u16string_view(write), true)), "W01 P");
}

}  // namespace
