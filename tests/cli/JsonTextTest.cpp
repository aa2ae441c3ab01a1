// JSON string literals for received bytes: whatever the bytes, each line is
// JSON that a strict parser (Python's json module, reading the line as strict
// UTF-8) accepts, well-formed UTF-8 comes back as the characters it encodes,
// and every other byte comes back as the character of its own value.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/JsonText.h"

namespace {

constexpr const char* kPython = "/usr/bin/python3";

// Parses each line of `path` as JSON and prints the code points of the
// string it holds (hex, blank-separated), or "REFUSED <reason>".
constexpr const char* kParseLines = R"(
import json, sys
with open(sys.argv[1], 'rb') as f:
    for raw in f.read().split(b'\n')[:-1]:
        try:
            value = json.loads(raw.decode('utf-8', 'strict'))
            print(' '.join('%x' % ord(ch) for ch in value))
        except ValueError as e:
            print('REFUSED', type(e).__name__)
)";

std::string CodePoints(const std::u32string& text) {
    std::string out;
    char buf[16];
    for (const char32_t c : text) {
        std::snprintf(buf, sizeof buf, "%s%x", out.empty() ? "" : " ", static_cast<unsigned>(c));
        out += buf;
    }
    return out;
}

TEST(JsonString, EveryByteSequenceParsesAsJsonWithInvalidBytesEscapedOneByOne) {
    if (::access(kPython, X_OK) != 0) GTEST_SKIP() << kPython << " is missing";
    const struct {
        const char* what;
        std::string bytes;
        std::u32string parsed;
    } cases[] = {
        {"ASCII, quotes, controls", "a\"b\\c\x01\x7F", U"a\"b\\c\x01\x7F"},
        {"two, three, four bytes", "\xC2\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", U"\u00A9 \u20AC \U0001F600"},
        {"edges of the ranges", "\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
         U"\u0080\u07FF\u0800\uD7FF\uE000\U00010000\U0010FFFF"},
        {"F5-FF with continuation bytes", "\xF5\x80\x80\x80\xF8\x88\x80\x80\x80\xFF\xBF",
         U"\u00F5\u0080\u0080\u0080\u00F8\u0088\u0080\u0080\u0080\u00FF\u00BF"},
        {"overlong forms", "\xC0\xAF\xC1\xBF\xE0\x80\xAF\xE0\x9F\xBF\xF0\x80\x80\xAF\xF0\x8F\xBF\xBF",
         U"\u00C0\u00AF\u00C1\u00BF\u00E0\u0080\u00AF\u00E0\u009F\u00BF\u00F0\u0080\u0080\u00AF\u00F0\u008F\u00BF"
         U"\u00BF"},
        {"surrogates", "\xED\xA0\x80\xED\xBF\xBF", U"\u00ED\u00A0\u0080\u00ED\u00BF\u00BF"},
        {"past U+10FFFF", "\xF4\x90\x80\x80\xF7\xBF\xBF\xBF", U"\u00F4\u0090\u0080\u0080\u00F7\u00BF\u00BF\u00BF"},
        {"cut off by the end", "A\xE2\x82", U"A\u00E2\u0082"},
        {"cut off by the next character",
         "\xE2\x82"
         "A\xF0\x9F\x98"
         "B\xC3",
         U"\u00E2\u0082"
         "A\u00F0\u009F\u0098"
         "B\u00C3"},
        {"stray continuation bytes", "\x80\xBF\xC2\xA9\xA9", U"\u0080\u00BF\u00A9\u00A9"},
        {"every byte once", "", U""},  // filled in below
    };
    std::vector<std::pair<std::string, std::u32string>> table;
    for (const auto& c : cases) table.emplace_back(c.bytes, c.parsed);
    // All 256 byte values, each alone: ASCII as itself, every other byte on
    // its own is no sequence and comes back as its own value.
    for (int b = 0; b < 256; ++b) table.back().first += static_cast<char>(b);
    for (int b = 0; b < 256; ++b) table.back().second += static_cast<char32_t>(b);

    const auto path = std::filesystem::temp_directory_path() / ("velquor_json_" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream file(path, std::ios::binary);
        for (const auto& [bytes, parsed] : table) file << cli::JsonString(bytes) << '\n';
    }
    const std::string command = std::string(kPython) + " -c \"$VELQUOR_PARSE\" " + path.string();
    ::setenv("VELQUOR_PARSE", kParseLines, 1);
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    EXPECT_EQ(::pclose(pipe), 0);
    std::filesystem::remove(path);

    std::istringstream lines(output);
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line, CodePoints(table[i].second)) << cli::JsonString(table[i].first);
    }
}

}  // namespace
