#include "core/UsartReceiveLine.h"

#include "core/Cp1251.h"

std::u16string UsartReceiveLine(unsigned char value, bool hexView) {
    if (hexView) {
        static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
        return {kDigits[value >> 4], kDigits[value & 0x0F]};
    }
    if (value < 0x20) return std::u16string(1, static_cast<char16_t>(0x2400 + value));
    if (value == 0x7F) return std::u16string(1, char16_t{0x2421});
    return std::u16string(1, DecodeCp1251(value));
}
