#pragma once
// Memory files: Intel HEX, Motorola S-records and raw binary, read whole
// and safely, and written back. One reader serves the window's Memory page,
// velquor-cli and the Python package.
//
// Which format a file is read as:
// - the format the caller asks for (velquor-cli's --format), else
// - raw binary when the name ends in ".bin" (any case), else
// - by content: Intel HEX when the first record starts with ':',
//   S-records when it starts with 'S'. Anything else is refused, never
//   taken as raw bytes: a text file with the line and column that is wrong,
//   other content as neither format.
// Every record is checked (checksums, byte counts, record kinds, S5/S6
// record counts, nothing after the end): a HEX file ends with its
// end-of-file record, an S-record file with its record count (as srec_cat
// writes it) or a termination record, so a file cut short is refused;
// records may come in any order, but an address given twice with different
// values is refused, and so is any address at or past the capacity (the
// part's size) before anything reaches the board.
//
// Reading is bounded: a directory is refused before it is opened, a file
// larger than the largest a format can need for the capacity is refused
// before it is read, and a stream (a pipe, standard input, a device) is read
// at most one byte past that size. The readers return the refusal as data
// (an error naming the file, and the line and column where there is one).

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "core/MemoryImage.h"
#include "core/PlatformError.h"

namespace mem {

enum class FileFormat { Binary, IntelHex, SRecord };

// The name standing for standard input (reading) or output (writing).
inline constexpr std::string_view StandardStream = "-";

// The format named by a word: "bin"/"binary"/"raw", "hex"/"ihex",
// "srec"/"s19"/"s28"/"s37"/"mot". Raises PlatformError otherwise.
FileFormat ParseFormat(std::string_view word);
// The word for a format: "bin", "hex" or "srec".
const char* FormatWord(FileFormat format);

// The format to write under a name: .hex/.ihex/.ihx/.ihe are Intel HEX,
// .s19/.s28/.s37/.srec/.mot/.mhx S-records, every other name raw binary.
// "-" (standard output) is Intel HEX, text that a terminal or a pipe takes.
FileFormat FormatForName(std::string_view fileName);

struct ImageRequest {
    // The format asked for; nothing: ".bin" by name, else by content.
    std::optional<FileFormat> format;
    // Addresses the image may use: [0, capacity). The part's size.
    std::uint64_t capacity = 0x100000000ull;
    // Where a raw binary file's first byte goes.
    std::uint32_t binaryOffset = 0;
};

struct ImageRead {
    MemoryImage image;
    FileFormat format = FileFormat::Binary;  // the format the file was read as
    std::optional<PlatformError> error;      // refused: the image is empty
};

// The most bytes a file may hold for a request: the capacity (less the
// offset) for raw binary; for text, a one-byte S3 record with CR LF for
// every byte of the capacity and 64 KiB for headers and blank lines.
std::uint64_t MaxFileBytes(const ImageRequest& request, FileFormat format);

// A file's whole content. `name` is the file's name as given ("-" for
// standard input): it names the file in messages and decides ".bin".
ImageRead ParseMemoryImage(std::string_view content, std::string_view name, const ImageRequest& request);
// The same from a stream (standard input, an opened file), read in chunks
// and never more than MaxFileBytes plus one byte.
ImageRead ReadMemoryImage(std::istream& in, std::string_view name, const ImageRequest& request);
// A file by its path: refuses a directory and a regular file larger than
// MaxFileBytes before reading a byte.
ImageRead ReadMemoryFile(const std::string& path, const ImageRequest& request);

// Intel HEX text of an image: 16 bytes a record, an extended linear address
// record wherever the upper 16 bits change, the end-of-file record.
std::string IntelHexText(const MemoryImage& image);
// S-record text of an image: an S0 header, S1, S2 or S3 data records (the
// narrowest address that reaches the image's end), 16 bytes a record, the
// S5 or S6 record count, and the S9, S8 or S7 termination record.
std::string SRecordText(const MemoryImage& image);
// The file's bytes in a format; raw binary holds the bytes from offset 0 to
// the image's end, gaps as 0xFF.
std::string MemoryFileText(FileFormat format, const MemoryImage& image);

// Writes a whole file. Raises PlatformError when it cannot be created or
// written.
void WriteMemoryFile(const std::string& fileName, FileFormat format, const MemoryImage& image);

}  // namespace mem
