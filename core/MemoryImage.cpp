/*
 * Keeps a memory image as an ordered map of runs, each a start address with its contiguous bytes,
 * and moves images to and from files. Put keeps the runs sorted, apart and not touching by merging
 * any it meets, and refuses an address given twice with different values. Reading takes the whole
 * file into memory, then places it at address 0 as raw binary or parses it as Intel HEX, each data
 * record going through Put. Writing builds the whole content first, Intel HEX records or raw bytes
 * with gaps as 0xFF, and only then opens the file.
 */
#include "core/MemoryImage.h"

#include "core/HexDigits.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/PlatformError.h"

namespace mem {

namespace {

// On Windows a narrow file name would be read in the ANSI code page; the
// UTF-8 name goes through the path's own conversion to UTF-16 instead. On
// other systems the bytes stay as they are.
std::filesystem::path PathFromUtf8(const std::string& name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// Each char goes through unsigned char before tolower, since tolower of a negative char value is
// undefined.
std::string Lower(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

[[noreturn]] void LineError(std::size_t line, const std::string& what) {
    throw PlatformError("line " + std::to_string(line) + ": " + what);
}

// Reads errno at the moment of the call, so it is called straight after the stream operation that
// failed.
std::string SystemReason() { return std::strerror(errno); }

}  // namespace

void MemoryImage::Put(std::uint32_t offset, const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) return;
    // Computed in 64 bits so an overrun is caught rather than wrapped: offset 0xFFFFFFF0 with 32
    // bytes ends at 0x100000010 and is refused.
    const std::uint64_t end = std::uint64_t{offset} + bytes.size();
    if (end > 0x100000000ull) throw PlatformError("data runs past the 4 GiB address space");
    auto first = runs_.upper_bound(offset);
    // The usual case (files list their bytes in order): the bytes extend a
    // run and reach no other, so they are appended in place.
    if (first != runs_.begin() && (first == runs_.end() || first->first > end)) {
        auto& [at, run] = *std::prev(first);
        // Example: a run at 0x100 of 16 bytes ends at 0x110, so bytes put at 0x110 are appended to
        // it.
        if (std::uint64_t{at} + run.size() == offset) {
            run.insert(run.end(), bytes.begin(), bytes.end());
            return;
        }
    }
    // Runs that touch or overlap [offset, end) are merged into one.
    if (first != runs_.begin()) {
        auto before = std::prev(first);
        if (before->first + before->second.size() >= offset) first = before;
    }
    std::uint32_t start = offset;
    std::uint64_t stop = end;
    auto last = first;
    // Runs starting at or before end touch or overlap the new bytes, so together they cover
    // [start, stop) without a gap.
    while (last != runs_.end() && last->first <= end) {
        start = std::min(start, last->first);
        stop = std::max<std::uint64_t>(stop, last->first + last->second.size());
        ++last;
    }
    std::vector<std::uint8_t> merged(static_cast<std::size_t>(stop - start));
    // held marks bytes that came from existing runs; only those are compared with the new bytes,
    // and an equal value given again is accepted.
    std::vector<bool> held(merged.size(), false);
    for (auto it = first; it != last; ++it) {
        const std::size_t at = it->first - start;
        std::copy(it->second.begin(), it->second.end(), merged.begin() + static_cast<std::ptrdiff_t>(at));
        std::fill(held.begin() + static_cast<std::ptrdiff_t>(at),
                  held.begin() + static_cast<std::ptrdiff_t>(at + it->second.size()), true);
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::size_t at = offset - start + i;
        if (held[at] && merged[at] != bytes[i]) {
            char text[80];
            std::snprintf(text, sizeof text, "address 0x%X is given twice with different values",
                          static_cast<unsigned>(offset + i));
            throw PlatformError(text);
        }
        merged[at] = bytes[i];
    }
    // The runs are replaced only after every byte has been checked, so a refused Put leaves the
    // image as it was.
    runs_.erase(first, last);
    runs_.emplace(start, std::move(merged));
}

// Counts only bytes held in runs; gaps between runs add nothing.
std::uint64_t MemoryImage::ByteCount() const {
    std::uint64_t n = 0;
    for (const auto& [at, bytes] : runs_) n += bytes.size();
    return n;
}

// One past the highest run's last byte, or 0 for an empty image.
std::uint64_t MemoryImage::End() const {
    if (runs_.empty()) return 0;
    const auto& last = *runs_.rbegin();
    return std::uint64_t{last.first} + last.second.size();
}

// Builds a new image by putting each run again at its address plus delta; this image is left
// unchanged.
MemoryImage MemoryImage::Shifted(std::uint32_t delta) const {
    MemoryImage moved;
    for (const auto& [at, bytes] : runs_) moved.Put(at + delta, bytes);
    return moved;
}

// Each run is cut to [offset, offset + length): a run [0x100,0x120) clipped at offset 0x110,
// length 0x40 becomes [0x110,0x120); pieces of runs that were apart stay apart, so they are placed
// directly.
MemoryImage MemoryImage::Clipped(std::uint64_t offset, std::uint64_t length) const {
    MemoryImage part;
    const std::uint64_t end = offset + length;
    for (const auto& [at, bytes] : runs_) {
        const std::uint64_t from = std::max<std::uint64_t>(at, offset);
        const std::uint64_t to = std::min<std::uint64_t>(at + bytes.size(), end);
        if (from >= to) continue;
        part.runs_.emplace(static_cast<std::uint32_t>(from),
                           std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(from - at),
                                                     bytes.begin() + static_cast<std::ptrdiff_t>(to - at)));
    }
    return part;
}

// The text after the last dot is compared case-insensitively, so "fw.HEX" is Intel HEX; a name
// without a dot or with any other extension is raw binary.
FileFormat FormatForName(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return FileFormat::Binary;
    const std::string ext = Lower(fileName.substr(dot + 1));
    if (ext == "hex" || ext == "ihex" || ext == "ihx" || ext == "ihe") return FileFormat::IntelHex;
    return FileFormat::Binary;
}

// Case-insensitive: "HEX" and "Bin" are accepted.
FileFormat ParseFormat(std::string_view word) {
    const std::string w = Lower(word);
    if (w == "bin" || w == "binary" || w == "raw") return FileFormat::Binary;
    if (w == "hex" || w == "ihex") return FileFormat::IntelHex;
    throw PlatformError("unknown file format '" + std::string(word) + "' (bin or hex)");
}

// base holds the upper address set by type 02 or 04 records and is added to each data record's
// 16-bit address; it starts at 0.
MemoryImage ParseIntelHex(std::string_view text) {
    MemoryImage image;
    std::uint32_t base = 0;
    bool ended = false;
    std::size_t lineNumber = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t next = text.find('\n', pos);
        if (next == std::string_view::npos) next = text.size();
        std::string_view line = text.substr(pos, next - pos);
        pos = next + 1;
        ++lineNumber;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.empty()) continue;
        // Once the end-of-file record is read, any later non-blank line is refused.
        if (ended) LineError(lineNumber, "data after the end-of-file record");
        if (line.front() != ':') LineError(lineNumber, "a record starts with ':'");
        line.remove_prefix(1);
        // At least 10 hex digits are five bytes: count, two address bytes, type and checksum.
        if (line.size() % 2 != 0 || line.size() < 10) LineError(lineNumber, "record too short or odd length");
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < line.size(); i += 2) {
            const int hi = HexDigitValue(line[i]);
            const int lo = HexDigitValue(line[i + 1]);
            if (hi < 0 || lo < 0) LineError(lineNumber, "'" + std::string(line.substr(i, 2)) + "' is not a hex byte");
            bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        }
        const std::size_t count = bytes[0];
        // Example: ":00000001FF" gives bytes 00 00 00 01 FF, count 0 and five bytes, and they sum
        // to 0x100, which is 0 in eight bits.
        if (bytes.size() != count + 5) LineError(lineNumber, "byte count does not match the record's length");
        std::uint8_t sum = 0;
        for (const std::uint8_t b : bytes) sum = static_cast<std::uint8_t>(sum + b);
        if (sum != 0) LineError(lineNumber, "checksum mismatch");
        const std::uint32_t address = (std::uint32_t{bytes[1]} << 8) | bytes[2];
        const std::uint8_t type = bytes[3];
        const std::vector<std::uint8_t> data(bytes.begin() + 4, bytes.end() - 1);
        switch (type) {
            // A refusal from Put, such as a conflicting address, is raised again with this
            // record's line number.
            case 0x00: try { image.Put(base + address, data);
                } catch (const PlatformError& e) {
                    LineError(lineNumber, e.what());
                }
                break;
            case 0x01: ended = true; break;
            case 0x02:
                if (count != 2) LineError(lineNumber, "an extended segment address record holds 2 bytes");
                // The segment value is multiplied by 16: data 12 34 gives base 0x12340.
                base = ((std::uint32_t{data[0]} << 8) | data[1]) << 4;
                break;
            case 0x04:
                if (count != 2) LineError(lineNumber, "an extended linear address record holds 2 bytes");
                // The value becomes the upper 16 bits: data 08 00 gives base 0x08000000.
                base = ((std::uint32_t{data[0]} << 8) | data[1]) << 16;
                break;
            case 0x03:
            // Start address records are accepted and carry nothing into the image.
            case 0x05: break;
            default: LineError(lineNumber, "unknown record type " + std::to_string(type));
        }
    }
    return image;
}

std::string IntelHexText(const MemoryImage& image) {
    std::string out;
    // The checksum starts from the count, both address bytes and the type, then adds each data
    // byte.
    auto record = [&](std::uint8_t type, std::uint16_t address, const std::uint8_t* data, std::size_t n) {
        std::uint8_t sum = static_cast<std::uint8_t>(n + (address >> 8) + (address & 0xFF) + type);
        auto put = [&](std::uint8_t b) { AppendHexByte(out, b); };
        out += ':';
        put(static_cast<std::uint8_t>(n));
        put(static_cast<std::uint8_t>(address >> 8));
        put(static_cast<std::uint8_t>(address));
        put(type);
        for (std::size_t i = 0; i < n; ++i) {
            put(data[i]);
            sum = static_cast<std::uint8_t>(sum + data[i]);
        }
        // The negated sum makes the record's bytes total 0 modulo 256.
        put(static_cast<std::uint8_t>(-sum));
        out += '\n';
    };
    // Starting at 0 means no extended linear address record is written while addresses stay below
    // 64 KiB.
    std::uint32_t upper = 0;
    for (const auto& [start, bytes] : image.Runs()) {
        std::size_t i = 0;
        while (i < bytes.size()) {
            const std::uint32_t at = start + static_cast<std::uint32_t>(i);
            if ((at >> 16) != upper) {
                upper = at >> 16;
                const std::uint8_t ela[2] = {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)};
                record(0x04, 0, ela, 2);
            }
            // A record stays inside its 64 KiB segment.
            const std::size_t room = 0x10000 - (at & 0xFFFF);
            const std::size_t n = std::min<std::size_t>({16, bytes.size() - i, room});
            record(0x00, static_cast<std::uint16_t>(at), bytes.data() + i, n);
            i += n;
        }
    }
    record(0x01, 0, nullptr, 0);
    return out;
}

MemoryImage ReadMemoryFile(const std::string& fileName, FileFormat format) {
    std::ifstream file(PathFromUtf8(fileName), std::ios::binary);
    if (!file) throw PlatformError("cannot read '" + fileName + "': " + SystemReason());
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Only bad() is taken as a read failure; reaching the end of the file is normal here.
    if (file.bad()) throw PlatformError("cannot read '" + fileName + "': " + SystemReason());
    if (format == FileFormat::Binary) {
        MemoryImage image;
        // The whole file goes at address 0, so a file longer than 4 GiB is refused by Put.
        image.Put(0, std::vector<std::uint8_t>(content.begin(), content.end()));
        return image;
    }
    try {
        return ParseIntelHex(content);
    } catch (const PlatformError& e) {
        throw PlatformError("'" + fileName + "' " + e.what());
    }
}

void WriteMemoryFile(const std::string& fileName, FileFormat format, const MemoryImage& image) {
    std::string content;
    if (format == FileFormat::IntelHex) {
        content = IntelHexText(image);
    } else {
        // Example: a single two-byte run at 0x10 gives 0x12 bytes, the first 16 of them 0xFF.
        content.assign(static_cast<std::size_t>(image.End()), static_cast<char>(0xFF));
        for (const auto& [at, bytes] : image.Runs()) std::copy(bytes.begin(), bytes.end(), content.begin() + at);
    }
    // trunc replaces any existing file; the content is already built, so only file errors can
    // occur from here.
    std::ofstream file(PathFromUtf8(fileName), std::ios::binary | std::ios::trunc);
    if (!file) throw PlatformError::FileCreate(fileName, SystemReason());
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Flushing before the state check makes a failed write of buffered bytes raise PlatformError
    // here.
    file.flush();
    if (!file) throw PlatformError("cannot write '" + fileName + "': " + SystemReason());
}

}  // namespace mem
