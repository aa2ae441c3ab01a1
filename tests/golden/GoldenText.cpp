/*
 * Turns scenario recordings into stable text and compares them with checked-in expected files.
 * RecordLine, Quoted and LogFileText render records, strings and saved logs so that every byte is
 * visible, and MaskWords hides the header date and time that change from run to run.
 * MatchesExpected always writes the recording to the actual directory. When VELQUOR_GOLDEN_UPDATE
 * is "1" it then overwrites the expected file. Otherwise it reads the expected file and puts the
 * short hunk from FirstDifference into the gtest failure message. Lines and HunkRange exist only
 * to build that hunk.
 */
#include "GoldenText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "core/RecordDescription.h"

namespace golden {
namespace {

// Masks to the low byte so the result is always two digits and fits the three-char buffer; 0x1AB
// gives "AB".
std::string Hex2(unsigned value) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
    return text;
}

// Splits on '\n' and drops the separators. A final '\n' adds no empty last line, so "a\nb\n" and
// "a\nb" both give {a, b}, and empty text gives no lines. FirstDifference handles that
// trailing-newline case itself.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Unified-diff range: the start is 1-based, except that an empty range names the line before it.
// First 5 with count 3 gives "6,3"; count 0 gives "5,0".
std::string HunkRange(std::size_t first, std::size_t count) {
    return std::to_string(count == 0 ? first : first + 1) + ',' + std::to_string(count);
}

// Binary mode keeps CR bytes, so line ends are compared exactly. Returns false only when the file
// cannot be opened.
bool ReadWhole(const std::filesystem::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool WriteWhole(const std::filesystem::path& path, const std::string& text) {
    // A directory error is ignored here; it shows up as a failed open, which the flush result then
    // reports.
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

bool UpdateRequested() {
    // Only the exact value "1" turns on update mode.
    const char* value = std::getenv("VELQUOR_GOLDEN_UPDATE");
    return value != nullptr && std::string_view(value) == "1";
}

}  // namespace

std::string RecordLine(char direction, const std::uint8_t* bytes, bool ok) {
    std::string line(1, direction);
    // Always reads ten bytes here, then sizeof record.byte bytes from the same start for the
    // description, so bytes must cover both.
    for (int i = 0; i < 10; ++i) line += ' ' + Hex2(bytes[i]);
    if (!ok) line += " FAIL";
    dataexchange_t record;
    std::copy(bytes, bytes + sizeof record.byte, record.byte);
    // 'W' is described as a written record; any other direction is described as read.
    line += " # " + DescribeRecord(record, direction == 'W' ? RecordDirection::Written : RecordDirection::Read);
    return line;
}

std::string Quoted(std::string_view utf8) {
    std::string out = "\"";
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                // Other control bytes and DEL become \xHH. Bytes 0x80 and above pass through, so
                // UTF-8 text stays readable.
                if (byte < 0x20 || byte == 0x7F) out += "\\x" + Hex2(byte);
                else out += c;
        }
    }
    return out + '"';
}

std::string MaskWords(std::string_view text) {
    std::string out;
    bool inWord = false;
    for (const char c : text) {
        // Only ASCII letters and digits form words, and a run of them becomes a single '#', so "13
        // Dec" gives "# #".
        const bool word = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!word) out += c;
        else if (!inWord) out += '#';
        inWord = word;
    }
    return out;
}

std::string LogFileText(std::string_view bytes) {
    std::string text(bytes);
    // Only the header's date and time vary from run to run.
    const std::size_t headerEnd = std::min(text.find('\n'), text.size());
    const std::size_t wordEnd = text.find("   ");
    // Three blanks count only inside the first line. For "I2C   13 Dec 2026 12:09:57\n", wordEnd
    // is 3 and from is 6, and the rest of the line becomes "# # # #:#:#".
    if (wordEnd != std::string::npos && wordEnd < headerEnd) {
        const std::size_t from = wordEnd + 3;
        text.replace(from, headerEnd - from, MaskWords(text.substr(from, headerEnd - from)));
    }

    std::string out = "  | ";
    // The prefix is written only when a byte follows a newline. Text ending in '\n' therefore gets
    // no trailing prefix, and empty text gives a single "  | (no line end)" line.
    bool lineOpen = true;
    for (const char c : text) {
        if (!lineOpen) {
            out += "  | ";
            lineOpen = true;
        }
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n\n";
            lineOpen = false;
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            out += "\\x" + Hex2(byte);
        }
    }
    // An open line at the end means the last byte was not '\n'.
    if (lineOpen) out += "(no line end)\n";
    return out;
}

std::string FirstDifference(std::string_view expected, std::string_view actual, const std::string& name) {
    if (expected == actual) return {};
    const std::vector<std::string_view> a = Lines(expected);
    const std::vector<std::string_view> b = Lines(actual);

    // first counts the equal leading lines. tail then counts the equal trailing lines, bounded so
    // the two never overlap.
    std::size_t first = 0;
    while (first < a.size() && first < b.size() && a[first] == b[first]) ++first;
    std::size_t tail = 0;
    while (tail < a.size() - first && tail < b.size() - first && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    // Lines drops a final newline, so equal line lists from unequal text can differ only there.
    if (first == a.size() && first == b.size()) {
        // Same lines; only the final line end differs.
        return "--- expected/" + name + ".txt\n+++ actual/" + name +
               ".txt\n(the files differ only in the last line end)\n";
    }

    constexpr std::size_t Context = 3;
    constexpr std::size_t MostChanged = 12;
    // Up to three lines of context come before the change and up to twelve changed lines per side;
    // when either side is cut, the trailing context is left out of the counts and the output.
    // Example: expected a..h with e changed to E gives first 4, tail 3, begin 1, removed and added
    // 1 and after 3, so both ranges are HunkRange(1, 7) = "2,7".
    const std::size_t begin = first > Context ? first - Context : 0;
    const std::size_t removed = std::min(a.size() - tail - first, MostChanged);
    const std::size_t added = std::min(b.size() - tail - first, MostChanged);
    const std::size_t after = std::min(tail, Context);
    const bool cut = removed < a.size() - tail - first || added < b.size() - tail - first;

    std::ostringstream out;
    out << "--- expected/" << name << ".txt\n+++ actual/" << name << ".txt\n";
    out << "@@ -" << HunkRange(begin, first - begin + removed + (cut ? 0 : after)) << " +"
        << HunkRange(begin, first - begin + added + (cut ? 0 : after)) << " @@\n";
    for (std::size_t i = begin; i < first; ++i) out << ' ' << a[i] << '\n';
    for (std::size_t i = 0; i < removed; ++i) out << '-' << a[first + i] << '\n';
    for (std::size_t i = 0; i < added; ++i) out << '+' << b[first + i] << '\n';
    if (cut) {
        out << "(more differing lines follow)\n";
    } else {
        // Trailing context is taken from the expected side; those lines are equal on both sides.
        for (std::size_t i = 0; i < after; ++i) out << ' ' << a[a.size() - tail + i] << '\n';
    }
    return out.str();
}

::testing::AssertionResult MatchesExpected(const std::string& name, const std::string& recording) {
    const std::filesystem::path expectedPath = std::filesystem::path(VELQUOR_GOLDEN_EXPECTED_DIR) / (name + ".txt");
    const std::filesystem::path actualPath = std::filesystem::path(VELQUOR_GOLDEN_ACTUAL_DIR) / (name + ".txt");
    // Written first, whatever the outcome, so the actual file is there for inspection. Its write
    // result is not checked.
    WriteWhole(actualPath, recording);

    // Update mode overwrites the expected file and succeeds without comparing.
    if (UpdateRequested()) {
        if (!WriteWhole(expectedPath, recording))
            return ::testing::AssertionFailure() << "cannot write " << expectedPath;
        return ::testing::AssertionSuccess();
    }
    std::string expected;
    // A missing or unreadable expected file fails and names the recording just written.
    if (!ReadWhole(expectedPath, expected)) {
        return ::testing::AssertionFailure() << "no expected recording " << expectedPath << "; the recording is in "
                                             << actualPath << " (VELQUOR_GOLDEN_UPDATE=1 records it)";
    }
    const std::string diff = FirstDifference(expected, recording, name);
    if (diff.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the scenario's recording differs from " << expectedPath << ":\n"
                                         << diff << "whole recording: " << actualPath
                                         << " (VELQUOR_GOLDEN_UPDATE=1 re-records when the change is intended)";
}

}  // namespace golden
