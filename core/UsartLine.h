#pragma once
// The USART entry line, read as the Send button reads it, from the UTF-16
// text the window's field holds (velquor-cli decodes its UTF-8 first). Text
// goes out in the program's code page (EncodeCp1251), one byte per character;
// columns in messages count characters from 1. An entry is one of:
//   - exactly one character: that character's code is sent ("7" sends 0x37,
//     a single blank sends 0x20);
//   - a text, two or more characters starting with 's' or 'S': the characters
//     after the S are sent, leaving out one blank right after it
//     ("S Hello" sends "Hello", "sABC" sends "ABC");
//   - hex bytes, any other entry of two or more characters: groups of hex
//     digits separated by one or more blanks; a group of one or two digits is
//     one byte ("1 2 3" sends 01 02 03), a longer group of an even number of
//     digits is read two digits at a time ("AABBCC" sends AA BB CC). Leading,
//     trailing and repeated blanks are harmless. A group with an odd number of
//     digits above one, or a character that is neither a hex digit nor a
//     blank, refuses the entry with an error naming its column (from 1).
// An empty entry, or one of two or more blanks only, has nothing to send.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/PlatformError.h"

struct UsartLineScan {
    // Data bytes of the UsartTransmit messages, in sending order.
    std::vector<std::uint8_t> bytes;
    // Whether the entry goes into the transmit list: false when there is
    // nothing to send (an empty entry, blanks only) or the entry is refused.
    bool listed = false;
    // For an entry starting with 's' or 'S', the value the text loop leaves
    // in StepCounter: the larger of 3 and the entry's length plus one.
    std::optional<std::int32_t> stepCounter;
    // A refused entry: nothing of it is sent or listed.
    std::optional<PlatformError> error;
};

UsartLineScan ScanUsartLine(std::u16string_view entry);
