#include "cli/ScriptLines.h"

namespace cli {

std::vector<Entry> EntriesFromArguments(const std::vector<std::string>& lines) {
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < lines.size(); ++i) entries.push_back({static_cast<int>(i + 1), lines[i]});
    return entries;
}

std::vector<Entry> EntriesFromScript(std::istream& in) {
    std::vector<Entry> entries;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // A byte order mark some editors put before UTF-8 text is no part of the first line.
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        entries.push_back({number, line});
    }
    return entries;
}

}  // namespace cli
