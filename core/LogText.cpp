#include "core/LogText.h"

#include "core/Cp1251.h"

std::string BuildLogText(std::u16string_view headerWord, std::u16string_view dateTime,
                         const std::vector<std::u16string>& transmitLines, std::u16string_view receiveText) {
    std::string text;
    text += EncodeCp1251(headerWord);
    text += EncodeCp1251(dateTime);
    text += "\n";
    text += "\n***Transmitted***\n";
    for (const auto& line : transmitLines) {
        text += EncodeCp1251(line);
        text += "\r\n";
    }
    text += "\n";
    text += "***Recieved***\n";
    text += EncodeCp1251(receiveText);
    text += "\n";
    text += "END";
    text += "\r\n";
    return text;
}
