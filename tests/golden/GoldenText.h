#pragma once
// The text form of the golden recordings and the comparison with the
// checked-in expected files. Plain functions on the standard library.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace golden {

// "W 00 00 03 00 00 00 00 00 00 01 # greeting": " FAIL" after the bytes when
// the exchange failed, then the record in words as the trace has it.
std::string RecordLine(char direction, const std::uint8_t* bytes, bool ok);

// UTF-8 text in double quotes; quote, backslash and control bytes escaped
// (\" \\ \n \r \t \xHH), everything else as it is.
std::string Quoted(std::string_view utf8);

// Each run of ASCII letters and digits becomes one '#': wall-clock times and
// dates keep their shape (fields and separators) but not their value, which
// includes a month's name.
std::string MaskWords(std::string_view text);

// A saved log, byte for byte, as indented lines: printable ASCII as it is,
// CR as \r, LF as \n ending the shown line, every other byte as \xHH. The
// date and time after the header word of the first line (up to its first
// three blanks) is masked with MaskWords.
std::string LogFileText(std::string_view bytes);

// Empty when equal; otherwise a unified-style diff of the first differing
// lines, with a few lines of context around them.
std::string FirstDifference(std::string_view expected, std::string_view actual, const std::string& name);

// Compares the recording of a scenario with expected/<name>.txt. With
// VELQUOR_GOLDEN_UPDATE=1 in the environment it rewrites the expected file
// instead and succeeds. The recording is also left in the build folder
// (actual/<name>.txt) for inspection.
::testing::AssertionResult MatchesExpected(const std::string& name, const std::string& recording);

}  // namespace golden
