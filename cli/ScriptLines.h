#pragma once
// The entries of a bus command: its LINE arguments, or the lines of a
// transaction script (-f FILE, "-" for standard input) where blank lines and
// lines starting with '#' (after blanks) are skipped. Each entry keeps its
// number for error messages: the argument's position, or the script's line.
// Entries are decoded from UTF-8 (the locale's encoding) to the characters
// the pages' parsers read, as the window's fields hold them.

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

namespace cli {

struct Entry {
    int number = 0;    // from 1
    std::string text;  // as given, UTF-8
    // The characters of text; when text is not valid UTF-8, those before the
    // first invalid byte, and invalidColumn names its column (from 1).
    std::u16string line;
    std::size_t invalidColumn = 0;
};

std::vector<Entry> EntriesFromArguments(const std::vector<std::string>& lines);
// A script's text; a UTF-8 byte-order mark at its start and a trailing CR of
// a CR LF line are dropped.
std::vector<Entry> EntriesFromScript(std::istream& in);

}  // namespace cli
