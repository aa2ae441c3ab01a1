#pragma once
// The entries of a bus command: its LINE arguments, or the lines of a
// transaction script (-f FILE, "-" for standard input) where blank lines and
// lines starting with '#' (after blanks) are skipped. Each entry keeps its
// number for error messages: the argument's position, or the script's line.

#include <istream>
#include <string>
#include <vector>

namespace cli {

struct Entry {
    int number = 0;  // from 1
    std::string text;
};

std::vector<Entry> EntriesFromArguments(const std::vector<std::string>& lines);
// A script's text (UTF-8); a trailing CR of a CR LF line is dropped, and so
// is a byte order mark before the first line.
std::vector<Entry> EntriesFromScript(std::istream& in);

}  // namespace cli
