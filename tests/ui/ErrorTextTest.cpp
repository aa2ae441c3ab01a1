// The standard error box's full-stop rule.

#include <gtest/gtest.h>

#include "ui/ErrorText.h"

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

}  // namespace
