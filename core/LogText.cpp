/*
 * Builds a transfer log in one string. The constructor writes the header and the transmit marker,
 * and AddSentLine appends transmit lines. The first receive call, or Finish, writes the receive
 * marker once through EndSentLines. Finish then appends the END trailer and moves the text out.
 */
#include "core/LogText.h"

#include "core/ControlPictures.h"
#include "core/Cp1251.h"

LogTextWriter::LogTextWriter(std::u16string_view headerWord, std::u16string_view dateTime, std::size_t expectedBytes) {
    text_.reserve(expectedBytes);
    text_ += EncodeCp1251(headerWord);
    text_ += EncodeCp1251(dateTime);
    text_ += "\n";
    text_ += "\n***Transmitted***\n";
}

void LogTextWriter::AddSentLine(std::u16string_view line) {
    text_ += EncodeCp1251(line);
    text_ += "\r\n";
}

void LogTextWriter::EndSentLines() {
    // receiving_ makes the marker appear only once, however many receive pieces or a Finish
    // follow.
    if (receiving_) return;
    receiving_ = true;
    text_ += "\n";
    text_ += "***Recieved***\n";
}

void LogTextWriter::AddReceivedText(std::u16string_view text, bool controlPictures) {
    EndSentLines();
    // Line by line, so that no encoded copy of a large piece is made.
    while (!text.empty()) {
        const std::size_t lineEnd = text.find(u'\n');
        const std::u16string_view line = text.substr(0, lineEnd);
        text_ += controlPictures ? EncodeCp1251(RestoreControlCharacters(line)) : EncodeCp1251(line);
        // A piece that ends without '\n' leaves its last partial line open, so the next piece
        // continues that same line.
        if (lineEnd == std::u16string_view::npos) break;
        text_ += "\r\n";
        text.remove_prefix(lineEnd + 1);
    }
}

std::string LogTextWriter::Finish() {
    EndSentLines();
    text_ += "\n";
    text_ += "END";
    text_ += "\r\n";
    // text_ is moved out, so Finish is the writer's last useful call.
    return std::move(text_);
}

void LogTextWriter::AddReceivedLogText(std::u16string_view text) {
    EndSentLines();
    text_ += EncodeCp1251(text);
}

std::string BuildLogText(std::u16string_view headerWord, std::u16string_view dateTime,
                         const std::vector<std::u16string>& transmitLines, std::u16string_view receiveText) {
    LogTextWriter log(headerWord, dateTime);
    for (const auto& line : transmitLines) log.AddSentLine(line);
    log.AddReceivedLogText(receiveText);
    return log.Finish();
}
