#pragma once
// The text of a saved transfer log: a header line, the transmit list and the
// receive pane, in the program's single-byte code page (Windows-1251), without
// a byte-order mark. Plain functions, no Qt.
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

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// headerWord: the page's bus name followed by three blanks ("USART   ").
// dateTime: the local date and time as DateTimeText() builds it.
// transmitLines: the transmit list, in list order.
// receiveText: the receive pane's text with its CR LF line ends.
std::string BuildLogText(std::u16string_view headerWord, std::u16string_view dateTime,
                         const std::vector<std::u16string>& transmitLines, std::u16string_view receiveText);

// The same text written piece by piece, straight from where a caller keeps
// its lines: no copy of a pane is made on the way, so saving a pane of
// millions of lines needs little more than the log itself.
class LogTextWriter {
public:
    // Starts the log with its header and the transmit marker. `expectedBytes`
    // reserves room for the whole log at once (an estimate; 0 for none).
    LogTextWriter(std::u16string_view headerWord, std::u16string_view dateTime, std::size_t expectedBytes = 0);

    // One transmit line; all of them before the first receive text.
    void AddSentLine(std::u16string_view line);
    // Receive-pane text as the pane holds it, with '\n' line ends, in pieces
    // of any size (a piece may end inside a line, but not inside a surrogate
    // pair); each '\n' is written as CR LF. With `controlPictures` the pane
    // shows control characters as their pictures (the USART character view):
    // they are written as the bytes themselves, after the line ends are
    // found, so a received LF stays one byte.
    void AddReceivedText(std::u16string_view text, bool controlPictures = false);
    // Receive text whose line ends are CR LF already, written as it is.
    void AddReceivedLogText(std::u16string_view text);
    // Ends the log and hands it over.
    std::string Finish();

private:
    void EndSentLines();

    std::string text_;
    bool receiving_ = false;
};
