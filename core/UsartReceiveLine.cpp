/*
 * Builds the receive pane's line for one byte: two hex digits, a control picture, or the byte
 * decoded from the code page.
 */
#include "core/UsartReceiveLine.h"

#include "core/ControlPictures.h"
#include "core/Cp1251.h"
#include "core/HexDigits.h"

std::u16string UsartReceiveLine(unsigned char value, bool hexView) {
    if (hexView) {
        const std::string digits = HexByte(value);
        return {char16_t(digits[0]), char16_t(digits[1])};
    }
    if (const char16_t picture = ControlPicture(value)) return std::u16string(1, picture);
    return std::u16string(1, DecodeCp1251(value));
}
