// StrToInt: the integer forms the entry fields take (decimal, hexadecimal
// after $, x or 0x, a sign) and the text of a refusal.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/PlatformError.h"
#include "core/StrToInt.h"

namespace {

TEST(StrToInt, AcceptedForms) {
    struct Case {
        std::string text;
        std::int32_t value;
    };
    const Case cases[] = {
        {"9600", 9600},
        {"0", 0},
        {"$25", 0x25},
        {"0x25", 0x25},
        {"0X25", 0x25},
        {"x25", 0x25},
        {"X25", 0x25},
        {"$aBc", 0xABC},
        {" 12", 12},
        {"   7", 7},
        {"+5", 5},
        {"-5", -5},
        {"-$10", -16},
        {" -0x10", -16},
        {"007", 7},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"$7FFFFFFF", INT_MAX},
        {"$FFFFFFFF", -1},
        {"0x80000000", INT_MIN},
        {"00000000000000000000009600", 9600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToInt(c.text), c.value);
    }
}

TEST(StrToInt, RejectedFormsNameTheText) {
    const std::string bad[] = {
        "abc",        "",
        " ",          "1 ",
        "12a",        "+",
        "-",          "$",
        "0x",         "x",
        "--5",        "+-5",
        "1.5",        "1,000",
        "\t12",       "12\n",
        "$G",         "0x1g",
        "2147483648", "-2147483649",
        "$100000000", "99999999999999999999",
        "0b101",      "\xD9\xA1",
    };
    for (const auto& text : bad) {
        SCOPED_TRACE(text);
        try {
            StrToInt(text);
            ADD_FAILURE() << "accepted";
        } catch (const PlatformError& e) {
            // Control characters show as their pictures (U+2409, U+240A).
            std::string shown = text == "\t12"   ? "\xE2\x90\x89"
                                                   "12"
                                : text == "12\n" ? "12\xE2\x90\x8A"
                                                 : text;
            EXPECT_EQ(std::string(e.what()), "'" + shown + "' is not a valid integer value");
        }
    }
    // A NUL inside the text is a character like any other, not an end.
    EXPECT_THROW(StrToInt(std::string("12\0", 3)), PlatformError);
}

}  // namespace
