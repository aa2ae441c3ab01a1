// The I2C line grammar, as tables of typed lines and the steps they produce,
// or the refusal and the column it names.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/EntryText.h"
#include "core/I2cLine.h"

namespace {

I2cLineScan Scan(const std::string& utf8) { return ScanI2cLine(DecodeUtf8(utf8).text); }

// Steps written compactly: S start, P stop, Wxx write byte, B read begin,
// r read, L read last, F final read (sets the receive mark).
std::string Render(const I2cLineScan& s) {
    std::string out;
    for (const auto& step : s.steps) {
        if (!out.empty()) out += ' ';
        switch (step.action) {
            case I2cAction::StartCondition: out += 'S'; break;
            case I2cAction::StopCondition: out += 'P'; break;
            case I2cAction::ReadBegin: out += 'B'; break;
            case I2cAction::ReadLast: out += 'L'; break;
            case I2cAction::ReadNext: out += 'r'; break;
            case I2cAction::ReadFinal: out += 'F'; break;
            case I2cAction::WriteByte: {
                char hex[4];
                std::snprintf(hex, sizeof hex, "W%02X", step.value);
                out += hex;
                break;
            }
        }
    }
    if (s.error) out += std::string(out.empty() ? "! " : " ! ") + s.error->what();
    return out;
}

// The read of n bytes: begin, n - 1 reads, the last-byte fetch and its read, stop.
std::string Reads(int n) {
    std::string out = "B";
    for (int i = 1; i < n; ++i) out += " r";
    return out + " L F P";
}

struct LineCase {
    std::string line;
    std::string expected;
};

template <std::size_t N>
void ExpectSteps(const LineCase (&cases)[N]) {
    for (const auto& c : cases) EXPECT_EQ(Render(Scan(c.line)), c.expected) << "line \"" << c.line << "\"";
}

TEST(ScanI2cLine, HintForm) {
    const LineCase cases[] = {
        {"A50h M10h D01h", "S W50 W10 W01 P"},
        {"A50h M10h D01h 02h", "S W50 W10 W01 W02 P"},
        {"A50h M00h A51h R3", "S W50 W00 P S W51 " + Reads(3)},
        {"a50h m10h d01h", "S W50 W10 W01 P"},
        {"A50H M10H D0AH", "S W50 W10 W0A P"},
        // After an 'h' the next field may follow at once.
        {"A50hM10hD01h02h03h", "S W50 W10 W01 W02 W03 P"},
        // The 'h' is optional, one digit is a whole field, blanks and tabs repeat.
        {"A5 M1 D7", "S W05 W01 W07 P"},
        {"A50 M10 D1 2 3", "S W50 W10 W01 W02 W03 P"},
        {"A50h\tM10h\tD01h", "S W50 W10 W01 P"},
        {" \tA50h   M10h  D01h   02h \t", "S W50 W10 W01 W02 P"},
        {"A50 D01", "S W50 W01 P"},
        // The count is decimal, 1 to 255, blanks allowed after the R.
        {"A50h M00h A51h R 3", "S W50 W00 P S W51 " + Reads(3)},
        {"A50 M00 A51 R100", "S W50 W00 P S W51 " + Reads(100)},
        {"A50h M00h A51h R255", "S W50 W00 P S W51 " + Reads(255)},
        {"A50 M10 A51 R1", "S W50 W10 P S W51 " + Reads(1)},
        // A head alone opens a transaction; data alone continue one.
        {"A50", "S W50"},
        {"A50h", "S W50"},
        {"A50 M10", "S W50 W10"},
        {"A50h M10h", "S W50 W10"},
        {"A50 M10 A51", "S W50 W10 P S W51"},
        {"D01h 02h", "W01 W02 P"},
    };
    ExpectSteps(cases);
}

TEST(ScanI2cLine, FixedColumnForm) {
    const LineCase cases[] = {
        // Any separator but a hex digit, in either form's columns.
        {"A50xM10yD01z02", "S W50 W10 W01 W02 P"},
        {"A50xM10yD01z02h", "S W50 W10 W01 W02 P"},
        {"A50xM10yA51zR4", "S W50 W10 P S W51 " + Reads(4)},
        {"A50xM10yA51zR12  ", "S W50 W10 P S W51 " + Reads(12)},
        {"a50-m10-a51-r2", "S W50 W10 P S W51 " + Reads(2)},
        // Columns are characters: a middle dot or an emoji is one column.
        {"A50·M10·D01", "S W50 W10 W01 P"},
        {"A50😀M10😀D01😀02", "S W50 W10 W01 W02 P"},
        // Without an M, columns 5-8 are filler; without an A, columns 1-8.
        {"A50x----D01", "S W50 W01 P"},
        {"xxxxxxxxD01h02h", "W01 W02 P"},
        {"--------A51hR2", "P S W51 " + Reads(2)},
        {"A50xM10yA51", "S W50 W10 P S W51"},
    };
    ExpectSteps(cases);
}

TEST(ScanI2cLine, LinesNeitherFormReadsWholeAreRefused) {
    const struct {
        std::string line;
        std::string error;
        std::size_t column;
    } cases[] = {
        // Near misses that used to send half a transaction.
        {"A50h M00h A51h R100x", "'100x' is not a valid integer value", 17},
        {"A50h M10h D123", "Too many hex digits at column 14", 14},
        {"A50h M10h D01h R2", "Unexpected character at column 16", 16},
        {"A50h M10h D01h,02h", "Unexpected character at column 15", 15},
        {"A050h M10h D01h", "Too many hex digits at column 4", 4},
        {"A50h M100h D01h", "Too many hex digits at column 9", 9},
        {"A50 M10 D01 02 1234", "Too many hex digits at column 18", 18},
        {"A50xM10yD01z02z", "Unexpected character at column 15", 15},
        {"A50xM10yD01z2y", "Hex digit expected at column 14", 14},
        // Read counts: decimal, 1 to 255 (two columns in the fixed form).
        {"A50 M00 A51 R300", "Read count at column 14 must be 1 to 255", 14},
        {"A50 M00 A51 R0", "Read count at column 14 must be 1 to 255", 14},
        {"A50 M00 A51 R-5", "Read count at column 14 must be 1 to 255", 14},
        {"A50 M00 A51 R0x10", "Read count at column 14 must be 1 to 255", 14},
        {"A50h M00h A51h R10h", "'10h' is not a valid integer value", 17},
        {"A50 M10 A51 R4h", "'4h' is not a valid integer value", 14},
        {"A50 M10 A51 Rxy", "'xy' is not a valid integer value", 14},
        {"A50 M10 A51 R", "'' is not a valid integer value", 14},
        {"A50 M10 A51 Rя", "'я' is not a valid integer value", 14},
        {"A50xM10yA51zR100", "Unexpected character at column 16", 16},
        {"A50xM10yA51zR4h", "'4h' is not a valid integer value", 14},
        // Letters out of their columns, filler holding a field.
        {"A50 M10 A51 x4", "Unexpected character at column 13", 13},
        {"A50 x10", "Unexpected character at column 6", 6},
        {"B50 M10 D01", "Unexpected character at column 1", 1},
        {"x50xxxxxD01", "Unexpected character at column 2", 2},
        {"hello wor", "Unexpected character at column 2", 2},
        {"A50 M10 D01 02 x", "Unexpected character at column 16", 16},
        // Lines that end where a field must follow, and the empty line.
        {"", "Range check error", 1},
        {"A", "Range check error", 2},
        {"A50 M10 D", "Range check error", 10},
        {"xxxxxxxx", "Range check error", 9},
        {"A50x----", "Range check error", 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("line \"" + c.line + "\"");
        const I2cLineScan s = Scan(c.line);
        ASSERT_TRUE(s.error.has_value()) << Render(s);
        EXPECT_EQ(std::string(s.error->what()), c.error);
        EXPECT_EQ(s.error->Column(), c.column);
        EXPECT_TRUE(s.steps.empty());
    }
}

}  // namespace
