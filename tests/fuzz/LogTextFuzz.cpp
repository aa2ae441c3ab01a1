// Arbitrary panes through the log text: the layout's fixed parts are always
// there, every line costs its encoded length plus CR LF, and the text always
// ends in "END" CR LF. Control pictures map back to single characters.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Cp1251.h"
#include "core/ControlPictures.h"
#include "core/DateTimeText.h"
#include "core/LogText.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Two bytes per UTF-16 unit; unit 0xFFFF separates the fields: header,
    // date, time, then lines, which go to the transmit list until a second
    // 0xFFFE switches to the receive pane.
    std::vector<std::u16string> fields(1);
    for (size_t i = 0; i + 1 < size; i += 2) {
        const auto unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (unit == 0xFFFF) {
            fields.emplace_back();
        } else {
            fields.back() += unit;
        }
    }
    fields.resize(std::max<size_t>(fields.size(), 4));
    const std::u16string& header = fields[0];
    const long long msecs = fields[2].empty() ? 0 : fields[2].size();
    const std::u16string dateTime = DateTimeText(fields[1], fields[2], msecs);
    Check(dateTime.size() == (msecs == 0 ? fields[1].size() : fields[1].size() + 1 + fields[2].size()));

    std::vector<std::u16string> transmit;
    std::u16string receive;
    std::u16string shown;  // the same lines as a USART pane in the character view holds them
    bool toReceive = false;
    for (size_t i = 3; i < fields.size(); ++i) {
        if (fields[i] == u"\uFFFE") {
            toReceive = true;
            continue;
        }
        if (toReceive) {
            const std::u16string restored = RestoreControlCharacters(fields[i]);
            Check(restored.size() == fields[i].size());
            for (size_t k = 0; k < restored.size(); ++k) {
                if (restored[k] != fields[i][k]) Check(restored[k] < 0x20 || restored[k] == 0x7F);
            }
            receive += restored;
            receive += u"\r\n";
            shown += fields[i];
            shown += u'\n';
        } else {
            transmit.push_back(fields[i]);
        }
    }

    const std::string text = BuildLogText(header, dateTime, transmit, receive);
    size_t expected = EncodeCp1251(header).size() + EncodeCp1251(dateTime).size() +
                      std::string("\n\n***Transmitted***\n\n***Recieved***\n\nEND\r\n").size();
    for (const auto& line : transmit) expected += EncodeCp1251(line).size() + 2;
    expected += EncodeCp1251(receive).size();
    Check(text.size() == expected);
    Check(text.compare(0, EncodeCp1251(header).size(), EncodeCp1251(header)) == 0);
    Check(EndsWith(text, "\nEND\r\n"));

    // Save writes the pane in pieces, restoring its control pictures after
    // the line ends are found: the same bytes as the pane's log text with
    // the pictures restored, wherever a piece ends (outside a surrogate pair).
    std::u16string withCr;
    for (const char16_t ch : shown) {
        if (ch == u'\n') withCr += u'\r';
        withCr += ch;
    }
    std::size_t split = shown.size() / 2;
    // Move the split out of a pair: a high surrogate right before a low one.
    if (split > 0 && split < shown.size() && shown[split - 1] >= 0xD800 && shown[split - 1] <= 0xDBFF &&
        shown[split] >= 0xDC00 && shown[split] <= 0xDFFF)
        ++split;
    LogTextWriter log(header, dateTime);
    for (const auto& line : transmit) log.AddSentLine(line);
    log.AddReceivedText(std::u16string_view(shown).substr(0, split), true);
    log.AddReceivedText(std::u16string_view(shown).substr(split), true);
    Check(log.Finish() == BuildLogText(header, dateTime, transmit, RestoreControlCharacters(withCr)));
    return 0;
}
