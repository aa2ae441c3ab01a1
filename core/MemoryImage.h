#pragma once
// Memory contents as files hold them: runs of bytes at offsets, possibly
// with gaps (an Intel HEX file need not cover every address). Raw binary
// files are one run from offset 0. Reading and writing both formats, with
// errors (PlatformError) that name the file's line where there is one.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mem {

class MemoryImage {
public:
    // Puts bytes at an offset. Raises PlatformError when they overlap bytes
    // already held with different values.
    void Put(std::uint32_t offset, const std::vector<std::uint8_t>& bytes);

    // Contiguous runs, in ascending order, merged where they touch.
    const std::map<std::uint32_t, std::vector<std::uint8_t>>& Runs() const { return runs_; }
    bool Empty() const { return runs_.empty(); }
    // Bytes held (not counting gaps).
    std::uint64_t ByteCount() const;
    // One past the highest offset held; 0 when empty.
    std::uint64_t End() const;
    // The same image moved up by delta.
    MemoryImage Shifted(std::uint32_t delta) const;
    // Only the part within [offset, offset + length).
    MemoryImage Clipped(std::uint64_t offset, std::uint64_t length) const;

    bool operator==(const MemoryImage&) const = default;

private:
    std::map<std::uint32_t, std::vector<std::uint8_t>> runs_;
};

enum class FileFormat { Binary, IntelHex };

// By extension: .hex, .ihex, .ihx, .ihe (any case) are Intel HEX, the rest binary.
FileFormat FormatForName(std::string_view fileName);
// "bin"/"binary"/"raw" or "hex"/"ihex"; raises PlatformError otherwise.
FileFormat ParseFormat(std::string_view word);

// Intel HEX text: data (00), end of file (01), extended segment (02) and
// linear (04) address records; start-address records (03, 05) are accepted
// and ignored. Checksums are checked. Blank lines are skipped.
MemoryImage ParseIntelHex(std::string_view text);
// Intel HEX text of the image: 16 bytes a record, an extended linear
// address record wherever the upper 16 bits change, the end record.
std::string IntelHexText(const MemoryImage& image);

// Whole files, named in UTF-8 (the window's and velquor-cli's file names
// are; on Windows the file is opened by its UTF-16 name, so any character
// works, not only those of the ANSI code page). Reading raises
// PlatformError ("cannot read 'x': reason").
MemoryImage ReadMemoryFile(const std::string& fileName, FileFormat format);
// Binary: the bytes from offset 0 to the image's end, gaps as 0xFF.
void WriteMemoryFile(const std::string& fileName, FileFormat format, const MemoryImage& image);

}  // namespace mem
