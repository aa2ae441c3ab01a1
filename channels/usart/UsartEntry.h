#pragma once
// The USART entry line, read as the Send button reads it. Works on the
// entry's bytes in the program's code page (EncodeCp1251 of the text), one
// byte per character. Three tests are made one after another, and more than
// one can apply:
//   - exactly one character: that character's code is sent;
//   - two or more characters, the first neither 's' nor 'S': hexadecimal pairs
//     separated by blanks, walked with the blank-deleting scan below;
//   - first character 's' or 'S': the characters from position 3 on are sent
//     (position 2, normally a blank, is skipped whatever it holds).
// Each test that applies lists the entry once in the transmit list, so "S" or
// "s" alone is listed twice.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct UsartEntryScan {
    // Data bytes of the UsartTransmit messages, in sending order.
    std::vector<std::uint8_t> bytes;
    // How often the entry goes into the transmit list: 0, 1 or 2.
    int timesListed = 0;
    // For a text entry, the value the text loop leaves in StepCounter: the
    // larger of 3 and the entry's length plus one. Empty otherwise.
    std::optional<std::int32_t> stepCounter;
};

UsartEntryScan ScanUsartEntry(std::string_view entry);

// Reads up to two characters as a "%x" scan conversion does: leading white
// space skipped, an optional sign, then hexadecimal digits of either case up
// to the first other character; the low 8 bits of the result. A window with
// no hexadecimal digit gives 0.
std::uint8_t ReadHexPair(std::string_view window);
