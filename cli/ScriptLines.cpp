#include "cli/ScriptLines.h"

#include "core/EntryText.h"

namespace cli {

namespace {

Entry Decoded(int number, std::string text) {
    Utf8Decoded decoded = DecodeUtf8(text);
    return {number, std::move(text), std::move(decoded.text), decoded.invalidColumn};
}

}  // namespace

std::vector<Entry> EntriesFromArguments(const std::vector<std::string>& lines) {
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < lines.size(); ++i) entries.push_back(Decoded(static_cast<int>(i + 1), lines[i]));
    return entries;
}

std::vector<Entry> EntriesFromScript(std::istream& in) {
    std::vector<Entry> entries;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        entries.push_back(Decoded(number, line));
    }
    return entries;
}

}  // namespace cli
