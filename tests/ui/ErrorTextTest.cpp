// The standard error box's full-stop rule, and typed text shown whole in
// an error text.

#include <gtest/gtest.h>

#include "ui/ErrorBox.h"
#include "core/PlatformError.h"
#include "core/StrToInt.h"

using namespace std::string_literals;

namespace {

TEST(ErrorBoxText, FullStopUnlessTheLastCharacterIsOneOrLower) {
    const std::pair<const char*, const char*> cases[] = {
        {"Range check error", "Range check error."},
        {"'12x' is not a valid integer value", "'12x' is not a valid integer value."},
        {"Cannot open 'x'", "Cannot open 'x'"},  // a quote mark is below '.'
        {"Cannot create file \"C:\\a.txt\"", "Cannot create file \"C:\\a.txt\""},
        {"Already a sentence.", "Already a sentence."},
        {"Ends in a blank ", "Ends in a blank "},
        {"List index out of bounds (-1)", "List index out of bounds (-1)"},  // ')' is below '.'
        {"Really!", "Really!"},
        {"Trailing slash/", "Trailing slash/."},
        {"Count 5", "Count 5."},
        {"", ""},
        {".", "."},
        {"-", "-"},
    };
    for (const auto& [message, shown] : cases) {
        EXPECT_EQ(ErrorBoxText(QString::fromUtf8(message)), QString::fromUtf8(shown)) << message;
    }
    EXPECT_EQ(ErrorBoxText(QStringLiteral("Ошибка")), QStringLiteral("Ошибка."));
}

TEST(InvalidIntegerText, ShowsTheTypedTextWholeWithControlCharactersAsPictures) {
    const std::pair<std::string, std::string> cases[] = {
        {"\0"s, "'\u2400' is not a valid integer value"},
        {"4\0"
         "5"s,
         "'4\u24005' is not a valid integer value"},
        {"\t1\n", "'\u24091\u240A' is not a valid integer value"},
        {"\x1F\x7F", "'\u241F\u2421' is not a valid integer value"},
        {"12x", "'12x' is not a valid integer value"},
        {"\xD0\x96", "'\xD0\x96' is not a valid integer value"},  // Cyrillic stays as typed
    };
    for (const auto& [typed, shown] : cases) {
        try {
            StrToInt(typed);
            ADD_FAILURE() << "accepted " << typed;
        } catch (const PlatformError& e) {
            // The box reads the message as a C string: nothing may end it early.
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size())));
        }
    }
}

}  // namespace
