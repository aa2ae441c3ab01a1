#pragma once
// The text of a saved transfer log: a header line, the transmit list and the
// receive pane, in the program's single-byte code page (Windows-1251), without
// a byte-order mark. Plain function, no Qt.
//
// Layout, byte for byte:
//   header word, date-time text, LF
//   LF
//   "***Transmitted***" LF
//   each transmit line, CR LF
//   LF
//   "***Recieved***" LF
//   the receive pane's text as the pane holds it (each closed line ends in
//   CR LF; a last line typed without a line end has none)
//   LF
//   "END" CR LF

#include <string>
#include <string_view>
#include <vector>

// headerWord: the page's bus name followed by three blanks ("USART   ").
// dateTime: the local date and time as DateTimeText() builds it.
// transmitLines: the transmit list, in list order.
// receiveText: the receive pane's text with its CR LF line ends.
std::string BuildLogText(std::u16string_view headerWord, std::u16string_view dateTime,
                         const std::vector<std::u16string>& transmitLines, std::u16string_view receiveText);
