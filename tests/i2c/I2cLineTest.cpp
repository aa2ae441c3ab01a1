// The I2C page's fixed-column line scanner, as tables of typed lines and the
// steps they produce.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/I2cLine.h"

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
    const char* expected;
};

const char* const kRange = "Range check error";

TEST(I2cLine, HintFormsWorkCompletely) {
    const LineCase cases[] = {
        // The hints' own forms: letter, digits, 'h', blanks between fields.
        {"A50h M10h D01h", "S W50 W10 W01 P"},
        {"A50h M10h D01h 02h", "S W50 W10 W01 W02 P"},
        {"A50h M00h A51h R3", "S W50 W00 P S W51 B r r L F P"},
        {"a50h m10h d01h", "S W50 W10 W01 P"},
        {"A50H M10H D0AH", "S W50 W10 W0A P"},
        // The 'h' is optional, one digit is a whole field, blanks repeat.
        {"A5 M1 D7", "S W05 W01 W07 P"},
        {"A50 M10 D1 2 3", "S W50 W10 W01 W02 W03 P"},
        {"  A50h   M10h  D01h   02h  ", "S W50 W10 W01 W02 P"},
        {"A50h M00h A51h R 3", "S W50 W00 P S W51 B r r L F P"},
        // Trailing blanks after the last byte or the count are no field.
        {"A50 M10 D01 02  ", "S W50 W10 W01 W02 P"},
        {"A50 M10 A51 R4 ", "S W50 W10 P S W51 B r r r L F P"},
        // A head alone opens a transaction; data alone continue one.
        {"A50h", "S W50"},
        {"A50h M10h", "S W50 W10"},
        {"A50 M10 A51", "S W50 W10 P S W51"},
        {"D01h 02h", "W01 W02 P"},
        // Data bytes go out as typed in either base.
        {"A50 M10 D25 80 99", "S W50 W10 W25 W80 W99 P"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Render(i2c::ScanI2cLine(std::string(c.line))), c.expected) << "line \"" << c.line << "\"";
    }
}

TEST(I2cLine, FixedColumnLines) {
    const LineCase cases[] = {
        // Writes in both separator styles: seven messages.
        {"A50hM10hD01h02h03h", "S W50 W10 W01 W02 W03 P"},
        {"A50 M10 D01 02 03", "S W50 W10 W01 W02 W03 P"},
        {"a50 m10 d01 02 03", "S W50 W10 W01 W02 W03 P"},
        {"A50xM10yD01z02", "S W50 W10 W01 W02 P"},
        // Reads: N-1 reads before the last-byte fetch, one after it.
        {"A50 M10 A51 R4", "S W50 W10 P S W51 B r r r L F P"},
        {"A50hM10hA51hR4", "S W50 W10 P S W51 B r r r L F P"},
        {"a50 m10 a51 r2", "S W50 W10 P S W51 B r L F P"},
        {"A50 M10 A51 R1", "S W50 W10 P S W51 B L F P"},
        {"A50 M10 A51 R0", "S W50 W10 P S W51 B L F P"},
        {"A50 M10 A51 R-5", "S W50 W10 P S W51 B L F P"},
        {"A50 M10 A51 R12", "S W50 W10 P S W51 B r r r r r r r r r r r L F P"},
        // The count is looked at only in columns 14-15.
        {"A50 M10 A51 R02xyz", "S W50 W10 P S W51 B r L F P"},
        // Column 5 without M: no memory address, the line goes on at column 9.
        {"A50 x10 D01", "S W50 W01 P"},
        {"A50 M10 A51 x4", "S W50 W10 P S W51"},
        // Column 1 without A: data continue an open transaction.
        {"xxxxxxxxD01h02h", "W01 W02 P"},
        {"xxxxxxxxD", "P"},
        {"hello wor", ""},
        // A data field without a hexadecimal digit is no byte.
        {"A50 M10 D01 02 x", "S W50 W10 W01 W02 P"},
        {"A50 M10 D01 xx 03", "S W50 W10 W01 W03 P"},
        {"xxxxxxxxDzz 05", "W05 P"},
        // An address field without a digit carries the field before it, the first gives 0.
        {"Axx Mxx Dxx", "S W00 W00 P"},
        {"A50 Mxx D01", "S W50 W50 W01 P"},
        {"A50 M10 Axx R1", "S W50 W10 P S W10 B L F P"},
        // "%x" fields: a sign, a leading blank.
        {"A-1 M 3 D+F -F", "S WFF W03 W0F WF1 P"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Render(i2c::ScanI2cLine(std::string(c.line))), c.expected) << "line \"" << c.line << "\"";
    }
}

TEST(I2cLine, RangeErrorRefusesTheLine) {
    for (const char* line : {"", "A", "x", "xxxxxxxx", "A50 x10", "A50 x10 ", "A50M10", "xxxxxxxxA51"}) {
        const i2c::LineSteps s = i2c::ScanI2cLine(std::string(line));
        ASSERT_TRUE(s.error.has_value()) << "line \"" << line << "\"";
        EXPECT_EQ(*s.error, kRange) << "line \"" << line << "\"";
    }
}

TEST(I2cLine, CountThatIsNotAnIntegerRefusesTheLine) {
    const struct {
        const char* line;
        const char* field;
    } cases[] = {
        {"A50 M10 A51 R4h", "4h"},
        {"A50 M10 A51 R", ""},
        {"A50 M10 A51 R ", " "},
        {"A50 M10 A51 Rxy", "xy"},
        {"A50 M10 A51 R-", "-"},
        {"A50h M00h A51h R3x", "3x"},
        {"A50h M00h A51h R", ""},
    };
    for (const auto& c : cases) {
        const auto s = i2c::ScanI2cLine(std::string(c.line));
        ASSERT_TRUE(s.error.has_value()) << "line \"" << c.line << "\"";
        EXPECT_EQ(*s.error, "'" + std::string(c.field) + "' is not a valid integer value")
            << "line \"" << c.line << "\"";
    }
}

TEST(I2cLine, ColumnsCountUtf16UnitsAndErrorTextIsUtf8) {
    // Cyrillic letters are one column each and never a letter or digit.
    const std::u16string line = u"A50жM10жA51жRя";
    const auto s = i2c::ScanI2cLine(std::u16string_view(line));
    ASSERT_TRUE(s.error.has_value());
    EXPECT_EQ(*s.error, "'я' is not a valid integer value");

    const std::u16string write = u"Ж50 M10 D01";
    EXPECT_EQ(Render(i2c::ScanI2cLine(std::u16string_view(write))), "W01 P");
}

}  // namespace
