/*
 * Reads and writes memory images as raw binary, Intel HEX or S-record files. ReadMemoryFile checks
 * a regular file's size, then reads it (or a pipe) through ReadMemoryImage, which stops one byte
 * past the limit. ParseMemoryImage takes the format from the request, a .bin name or the first
 * non-blank character. The text parsers feed data records into an ImageBuilder, which refuses
 * conflicting values. LineRefusal errors become PlatformErrors naming the line and column in
 * ParseText. Writing goes through MemoryFileText and ReplaceFileContents.
 */
#include "core/MemoryFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <system_error>
#include <vector>

#include "core/ControlPictures.h"
#include "core/FileReplace.h"
#include "core/HexDigits.h"

namespace mem {

namespace {

// The 32-bit address space, 4 GiB; capacities are clamped to it wherever a size limit or message
// figure is derived.
constexpr std::uint64_t AddressSpace = 0x100000000ull;
// Text beside the records: headers, blank lines, trailing blanks.
constexpr std::uint64_t TextSlack = 64 * 1024;
// Bytes of text a byte of memory can take: a one-byte S3 record with CR LF
// ("S3" count, four address bytes, the byte, checksum) is 18.
constexpr std::uint64_t TextPerByte = 20;
// No file the programs take holds more text than this, whatever the capacity.
constexpr std::uint64_t MostTextBytes = 1ull << 30;
// The largest chunk ReadMemoryImage asks of a stream at once; chunks double from 4 KiB up to this
// size.
constexpr std::size_t ReadChunk = 1024 * 1024;

std::string Lower(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The lower-cased text after the last dot of the base name: "dir.x/image.BIN" gives "bin", while
// "dir.x/file" and ".bin" give an empty string.
std::string Extension(std::string_view fileName) {
    const std::size_t slash = fileName.find_last_of("/\\");
    const std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = base.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? std::string() : Lower(base.substr(dot + 1));
}

// How a file is named in messages.
std::string Shown(std::string_view name) {
    // StandardStream is shown as standard input; any other name is quoted after
    // VisibleControlCharacters.
    if (name == StandardStream) return "standard input";
    return "'" + VisibleControlCharacters(name) + "'";
}

std::string Hex32(std::uint64_t v) {
    char text[24];
    // %llX gives upper-case hex without padding: 255 prints as 0xFF, 65536 as 0x10000.
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(v));
    return text;
}

// A character of a refused line as the message shows it.
std::string CharText(char c) {
    const auto b = static_cast<unsigned char>(c);
    // Printable ASCII is quoted ('x'); any other byte is named by its value, such as byte 0x09 for
    // a tab.
    if (b >= 0x20 && b < 0x7F) return std::string("'") + c + "'";
    char text[16];
    std::snprintf(text, sizeof text, "byte 0x%02X", b);
    return text;
}

// The format asked for or named: a request's format, else ".bin".
std::optional<FileFormat> NamedFormat(std::string_view name, const ImageRequest& request) {
    // A .hex or .srec name is not taken as a format, so such files are still recognised by their
    // content.
    if (request.format) return request.format;
    if (name != StandardStream && Extension(name) == "bin") return FileFormat::Binary;
    return std::nullopt;
}

ImageRead Refused(std::string message) {
    ImageRead r;
    r.error = PlatformError(message);
    return r;
}

// The refusal of a file larger than a format can need; its size when known
// (a regular file's, before it is read), else what came of a stream.
std::string TooLarge(std::string_view name, const ImageRequest& request, FileFormat format,
                     std::optional<std::uint64_t> size = std::nullopt) {
    // For text formats the message names the capacity clamped to 4 GiB, the same figure
    // MaxFileBytes used.
    const std::uint64_t most = MaxFileBytes(request, format);
    const std::string head = Shown(name) + " is too large: " + (size ? std::to_string(*size) + " bytes, " : "");
    if (format == FileFormat::Binary)
        return head + "more than the " + std::to_string(most) + " bytes from " + Hex32(request.binaryOffset) +
               " to the end of the memory";
    return head + "more than " + std::to_string(most) + " bytes, the most a HEX or S-record file needs for a " +
           std::to_string(std::min(request.capacity, AddressSpace)) + "-byte memory";
}

// --- the text formats, line by line

// A refusal inside a text file: the line (0: the file as a whole), the
// column (0: the whole line) and what is wrong. Thrown inside the parser only; the readers return it.
struct LineRefusal {
    std::size_t line;
    std::size_t column;
    std::string what;
};

// Throwing lets nested helpers (HexPairs, CheckReach, Finish) end a parse at once; ParseText is
// where it is caught.
[[noreturn]] void Refuse(std::size_t line, std::size_t column, std::string what) {
    throw LineRefusal{line, column, std::move(what)};
}

// CR counts as a blank, so CR LF line ends are trimmed along with the other trailing blanks.
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The lines of a text: each one's number, the column of its first
// character after leading blanks, and the text without leading and trailing
// blanks (a CR before the LF included).
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}
    // Each call takes the text up to the next LF. Lines count from 1, and the column is 1 plus the
    // leading blanks removed, so "  :00" puts its ':' at column 3. A last line without LF is still
    // returned, but text ending in LF yields no extra empty line.
    bool Next() {
        if (pos_ >= text_.size()) return false;
        std::size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) end = text_.size();
        line_ = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
        ++number_;
        column_ = 1;
        while (!line_.empty() && Blank(line_.front())) {
            line_.remove_prefix(1);
            ++column_;
        }
        while (!line_.empty() && Blank(line_.back())) line_.remove_suffix(1);
        return true;
    }
    std::string_view Text() const { return line_; }
    std::size_t Number() const { return number_; }
    std::size_t Column() const { return column_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::string_view line_;
    std::size_t number_ = 0;
    std::size_t column_ = 1;
};

// The bytes written as hex digit pairs in digits, which start at column
// `column` of the line.
std::vector<std::uint8_t> HexPairs(std::string_view digits, std::size_t line, std::size_t column) {
    // Characters are checked before the length, so a stray character is named at its own column
    // rather than reported as an odd length.
    for (std::size_t i = 0; i < digits.size(); ++i)
        if (HexDigitValue(static_cast<unsigned char>(digits[i])) < 0)
            Refuse(line, column + i, CharText(digits[i]) + " is not a hex digit");
    // The half byte is reported one past the last digit: five digits starting at column 10 give
    // column 15.
    if (digits.size() % 2 != 0) Refuse(line, column + digits.size(), "the record ends in half a byte");
    std::vector<std::uint8_t> bytes(digits.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(HexDigitValue(static_cast<unsigned char>(digits[2 * i])) * 16 +
                                             HexDigitValue(static_cast<unsigned char>(digits[2 * i + 1])));
    return bytes;
}

// Checks that [address, address + size) lies in the capacity.
void CheckReach(std::uint64_t address, std::size_t size, std::uint64_t capacity, std::size_t line, std::size_t column) {
    if (size == 0 || address + size <= capacity) return;
    // With a full 4 GiB capacity the memory ends where the address space does, so no end address
    // is named.
    if (capacity >= AddressSpace) Refuse(line, column, "the data runs past the 4 GiB address space");
    // The address named is the first one past the end. For capacity 0x8000, 16 bytes at 0x7FF8
    // name 0x8000, while a record starting beyond the end names its own start.
    Refuse(line, column,
           "address " + Hex32(std::max(address, capacity)) + " is past the end of the memory (" +
               std::to_string(capacity) + " bytes)");
}

// Builds the image from the builder, or refuses the second of two lines
// that give one address different values.
void Finish(ImageBuilder& builder, MemoryImage& image) {
    // The tags given to Add are line numbers, so the refusal points at the later line and names
    // the earlier one; column 0 leaves the column out.
    if (const std::optional<ImageBuilder::Conflict> c = builder.Build(image))
        Refuse(c->secondTag, 0,
               "address " + Hex32(c->address) + " was given another value on line " + std::to_string(c->firstTag));
}

// Each record is decoded in full (pairs, length, checksum) before its type is looked at. base
// holds the upper address set by the last 02 or 04 record and is added to each data record's
// 16-bit offset. Blank lines are skipped anywhere, but any record after the 01 record is refused.
MemoryImage ParseIntelHex(std::string_view text, std::uint64_t capacity) {
    ImageBuilder builder;
    std::uint64_t base = 0;
    bool ended = false;
    Lines lines(text);
    while (lines.Next()) {
        const std::string_view line = lines.Text();
        const std::size_t n = lines.Number();
        const std::size_t col = lines.Column();
        if (line.empty()) continue;
        if (ended) Refuse(n, col, "data after the end-of-file record");
        if (line.front() != ':') Refuse(n, col, "a HEX record starts with ':', not " + CharText(line.front()));
        const std::vector<std::uint8_t> bytes = HexPairs(line.substr(1), n, col + 1);
        if (bytes.size() < 5) Refuse(n, col, "too short for a HEX record (count, address, type and checksum)");
        const std::size_t count = bytes[0];
        // count + 5 adds the count byte, two address bytes, the type and the checksum:
        // ":0300300002337A1E" holds 8 bytes for count 3.
        if (bytes.size() != count + 5)
            Refuse(n, col + 1,
                   "the byte count says " + std::to_string(count) + " data bytes but the record holds " +
                       std::to_string(bytes.size() - 5));
        std::uint8_t sum = 0;
        for (std::size_t i = 0; i + 1 < bytes.size(); ++i) sum = static_cast<std::uint8_t>(sum + bytes[i]);
        // All bytes of a good record sum to 0 modulo 256. For the record above, the other bytes
        // sum to 0xE2, so the checksum must be 0x1E.
        const auto need = static_cast<std::uint8_t>(-sum);
        if (bytes.back() != need)
            Refuse(n, col + 1 + 2 * (count + 4),
                   "checksum mismatch: the record's bytes need " + HexByte(need) + ", not " + HexByte(bytes.back()));
        const std::uint32_t address = (std::uint32_t{bytes[1]} << 8) | bytes[2];
        const std::uint8_t type = bytes[3];
        const std::uint8_t* data = bytes.data() + 4;
        auto needCount = [&](std::size_t want, const char* what) {
            if (count != want)
                Refuse(n, col + 1,
                       std::string(what) + " holds " + std::to_string(want) + " bytes, not " + std::to_string(count));
        };
        switch (type) {
            case 0x00:
                // col + 3 is the first digit of the address field, after ':' and the two count
                // digits.
                CheckReach(base + address, count, capacity, n, col + 3);
                // n, the line number, is the tag Finish reports when two lines give one address
                // different values.
                builder.Add(static_cast<std::uint32_t>(base + address), data, count, n);
                break;
            case 0x01:
                needCount(0, "an end-of-file record");
                ended = true;
                break;
            case 0x02:
                needCount(2, "an extended segment address record");
                // Type 02 sets a segment base of its 16-bit value times 16: 1200 gives 0x12000.
                base = ((std::uint32_t{data[0]} << 8) | data[1]) << 4;
                break;
            // Start address records are checked for length and otherwise ignored; 05 below is
            // handled the same way.
            case 0x03: needCount(4, "a start segment address record"); break;
            case 0x04:
                needCount(2, "an extended linear address record");
                // Type 04 sets the upper 16 address bits: 0001 gives a base of 0x10000.
                base = ((std::uint32_t{data[0]} << 8) | data[1]) << 16;
                break;
            case 0x05: needCount(4, "a start linear address record"); break;
            // col + 7 is the first digit of the type field, after the count and the four address
            // digits.
            default: Refuse(n, col + 7, "unknown record type " + HexByte(type));
        }
    }
    if (!ended) Refuse(0, 0, "the file ends without its end-of-file record (:00000001FF)");
    MemoryImage image;
    Finish(builder, image);
    return image;
}

// The type digit fixes each record's address length from AddressBytes. Data records S1 to S3 go
// into the builder with their line numbers. S5 and S6 must match the number of data records so
// far. S7 to S9 end the file, and closed tracks whether the last record may end it.
MemoryImage ParseSRecords(std::string_view text, std::uint64_t capacity) {
    // Address bytes of S0 to S9 (S4 is not a record type).
    static constexpr std::size_t AddressBytes[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};
    ImageBuilder builder;
    std::uint64_t dataRecords = 0;
    bool ended = false;
    // srec_cat ends a file with its record count when it knows no start
    // address, other tools with a termination record: a file that ends on
    // neither (on a header or data) was cut short.
    bool closed = false;
    Lines lines(text);
    while (lines.Next()) {
        const std::string_view line = lines.Text();
        const std::size_t n = lines.Number();
        const std::size_t col = lines.Column();
        if (line.empty()) continue;
        if (ended) Refuse(n, col, "data after the termination record");
        if (line.front() != 'S') Refuse(n, col, "an S-record starts with 'S', not " + CharText(line.front()));
        // S4 is refused along with the non-digits, so AddressBytes[4] is never used as a length.
        if (line.size() < 2 || line[1] < '0' || line[1] > '9' || line[1] == '4')
            Refuse(n, col + 1, "an S-record's type is a digit 0-3 or 5-9");
        const int type = line[1] - '0';
        const std::vector<std::uint8_t> bytes = HexPairs(line.substr(2), n, col + 2);
        const std::size_t addressBytes = AddressBytes[type];
        if (bytes.empty()) Refuse(n, col, "too short for an S-record (count, address and checksum)");
        const std::size_t count = bytes[0];
        // The count covers address, data and checksum but not itself: "S113..." has 0x13 = 19
        // bytes after the count, which is 2 address, 16 data and 1 checksum.
        if (bytes.size() != count + 1)
            Refuse(n, col + 2,
                   "the byte count says " + std::to_string(count) + " but " + std::to_string(bytes.size() - 1) +
                       " bytes follow it");
        if (count < addressBytes + 1)
            Refuse(n, col + 2,
                   "an S" + std::to_string(type) + " record holds at least " + std::to_string(addressBytes + 1) +
                       " bytes after its count");
        std::uint8_t sum = 0;
        for (std::size_t i = 0; i + 1 < bytes.size(); ++i) sum = static_cast<std::uint8_t>(sum + bytes[i]);
        // The checksum is the one's complement of the low byte of the sum of count, address and
        // data: a sum of 0x3C needs 0xC3.
        const auto need = static_cast<std::uint8_t>(0xFF - sum);
        if (bytes.back() != need)
            Refuse(n, col + 2 + 2 * count,
                   "checksum mismatch: the record's bytes need " + HexByte(need) + ", not " + HexByte(bytes.back()));
        std::uint64_t address = 0;
        for (std::size_t i = 0; i < addressBytes; ++i) address = (address << 8) | bytes[1 + i];
        const std::uint8_t* data = bytes.data() + 1 + addressBytes;
        const std::size_t dataBytes = count - addressBytes - 1;
        switch (type) {
            // A header after a record count opens the file again, so a count or a termination
            // record must still follow.
            case 0: closed = false; break;  // the header: a name or a comment
            case 1:
            case 2:
            case 3:
                // col + 4 is the first address digit, after 'S', the type and the two count
                // digits.
                CheckReach(address, dataBytes, capacity, n, col + 4);
                builder.Add(static_cast<std::uint32_t>(address), data, dataBytes, n);
                ++dataRecords;
                closed = false;
                break;
            case 5:
            case 6:
                if (dataBytes != 0) Refuse(n, col + 2, "a record count record holds no data");
                // The S5/S6 address field carries the count: S5030003F9 says three data records
                // came before it.
                if (address != dataRecords)
                    Refuse(n, col + 4,
                           "the record count says " + std::to_string(address) + " but " + std::to_string(dataRecords) +
                               " data records come before it");
                closed = true;
                break;
            default:
                if (dataBytes != 0) Refuse(n, col + 2, "a termination record holds no data");
                // S7, S8 and S9 end the file; their address field is read but not used.
                ended = closed = true;
        }
    }
    if (!closed) Refuse(0, 0, "the file ends without a record count (S5, S6) or a termination record (S7, S8, S9)");
    MemoryImage image;
    Finish(builder, image);
    return image;
}

// Whether the start of a file reads as text: no control characters but
// blanks and line ends.
bool LooksLikeText(std::string_view content) {
    // Only the first 512 bytes are checked. This chooses between ParseMemoryImage's "neither
    // format" message and its message naming a line and column.
    const std::string_view head = content.substr(0, 512);
    return std::none_of(head.begin(), head.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && c != '\t' && c != '\r' && c != '\n') || b == 0x7F;
    });
}

// The first character that is not a blank or a line end, if any.
std::size_t FirstMark(std::string_view content) { return content.find_first_not_of(" \t\r\n"); }

ImageRead ParseText(std::string_view content, std::string_view name, const ImageRequest& request, FileFormat format) {
    ImageRead r;
    r.format = format;
    try {
        r.image = format == FileFormat::IntelHex ? ParseIntelHex(content, request.capacity)
                                                 : ParseSRecords(content, request.capacity);
    } catch (const LineRefusal& e) {
        std::string where = Shown(name);
        if (e.line > 0) where += ", line " + std::to_string(e.line);
        if (e.column > 0) where += ", column " + std::to_string(e.column);
        r.image = MemoryImage();
        r.error = PlatformError(where + ": " + e.what);
    }
    return r;
}

}  // namespace

// Matching ignores case; an unknown word throws instead of returning a format.
FileFormat ParseFormat(std::string_view word) {
    const std::string w = Lower(word);
    if (w == "bin" || w == "binary" || w == "raw") return FileFormat::Binary;
    if (w == "hex" || w == "ihex") return FileFormat::IntelHex;
    if (w == "srec" || w == "s19" || w == "s28" || w == "s37" || w == "mot") return FileFormat::SRecord;
    throw PlatformError("unknown file format '" + VisibleControlCharacters(word) + "' (bin, hex or srec)");
}

const char* FormatWord(FileFormat format) {
    switch (format) {
        case FileFormat::IntelHex: return "hex";
        case FileFormat::SRecord: return "srec";
        case FileFormat::Binary: break;
    }
    return "bin";
}

FileFormat FormatForName(std::string_view fileName) {
    // Standard input has no name to go by and is taken as Intel HEX; any unlisted or missing
    // extension means binary.
    if (fileName == StandardStream) return FileFormat::IntelHex;
    const std::string ext = Extension(fileName);
    if (ext == "hex" || ext == "ihex" || ext == "ihx" || ext == "ihe") return FileFormat::IntelHex;
    if (ext == "s19" || ext == "s28" || ext == "s37" || ext == "srec" || ext == "mot" || ext == "mhx")
        return FileFormat::SRecord;
    return FileFormat::Binary;
}

// Binary allows the bytes from the offset to the end of the memory: capacity 0x8000 with offset
// 0x100 allows 32512, and an offset at or past the end allows none. Text allows 20 bytes per
// memory byte plus 64 KiB, capped at 1 GiB: a 32 KiB memory allows 32768 * 20 + 65536 = 720896.
std::uint64_t MaxFileBytes(const ImageRequest& request, FileFormat format) {
    const std::uint64_t capacity = std::min(request.capacity, AddressSpace);
    if (format == FileFormat::Binary) return capacity > request.binaryOffset ? capacity - request.binaryOffset : 0;
    return std::min(capacity * TextPerByte + TextSlack, MostTextBytes);
}

ImageRead ParseMemoryImage(std::string_view content, std::string_view name, const ImageRequest& request) {
    // An explicit or .bin format is checked against its own size limit and parsed as that format,
    // with no look at the content.
    if (const std::optional<FileFormat> named = NamedFormat(name, request)) {
        if (content.size() > MaxFileBytes(request, *named))
            return Refused(TooLarge(name, request, *named, content.size()));
        if (*named != FileFormat::Binary) return ParseText(content, name, request, *named);
        ImageRead r;
        r.format = FileFormat::Binary;
        // Binary content becomes one run at binaryOffset; the size check above keeps it within the
        // memory.
        r.image.Put(request.binaryOffset, std::vector<std::uint8_t>(content.begin(), content.end()));
        return r;
    }
    // Otherwise the first non-blank character decides: ':' means Intel HEX and 'S' means
    // S-records, and the size check uses that format's limit.
    const std::size_t mark = FirstMark(content);
    if (mark == std::string_view::npos) return Refused(Shown(name) + " is empty");
    if (content[mark] == ':' || content[mark] == 'S') {
        const FileFormat format = content[mark] == ':' ? FileFormat::IntelHex : FileFormat::SRecord;
        if (content.size() > MaxFileBytes(request, format))
            return Refused(TooLarge(name, request, format, content.size()));
        return ParseText(content, name, request, format);
    }
    const std::string rawHint = "; a raw binary file is read as such when its name ends in .bin or its format is given";
    if (!LooksLikeText(content)) return Refused(Shown(name) + " is neither Intel HEX nor S-records" + rawHint);
    const std::size_t lineStart = content.rfind('\n', mark);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(content.begin(), content.begin() + mark, '\n'));
    const std::size_t column = lineStart == std::string_view::npos ? mark + 1 : mark - lineStart;
    return Refused(Shown(name) + ", line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
                   CharText(content[mark]) + " starts neither an Intel HEX record (':') nor an S-record ('S')" +
                   rawHint);
}

// Reads a stream in growing chunks under a size limit, setting the format as soon as the first
// non-blank character shows it, then hands the whole content to ParseMemoryImage.
ImageRead ReadMemoryImage(std::istream& in, std::string_view name, const ImageRequest& request) {
    std::optional<FileFormat> format = NamedFormat(name, request);
    // Until the content shows its format, the larger of the limits holds.
    const std::uint64_t limit = MaxFileBytes(request, format.value_or(FileFormat::IntelHex));
    std::string content;
    // Chunks grow from 4 KiB, so a short stream costs little and a long one
    // few reads.
    std::size_t chunk = 4096;
    for (;;) {
        // room is limit + 1 minus what is held, so at most one byte past the limit is read, which
        // is enough to tell an over-long stream from one that fits.
        const std::uint64_t room = limit + 1 - content.size();
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, room));
        const std::size_t had = content.size();
        content.resize(had + want);
        in.read(content.data() + had, static_cast<std::streamsize>(want));
        const auto got = static_cast<std::size_t>(in.gcount());
        content.resize(had + got);
        chunk = std::min(chunk * 2, ReadChunk);
        // The stream's full size is unknown here, so the message gives no byte count.
        if (content.size() > limit) return Refused(TooLarge(name, request, format.value_or(FileFormat::IntelHex)));
        if (!format) {
            // The first mark decides: a text format reads on, anything else
            // is refused from what came so far.
            const std::size_t mark = FirstMark(content);
            if (mark != std::string::npos) {
                if (content[mark] != ':' && content[mark] != 'S') break;
                format = content[mark] == ':' ? FileFormat::IntelHex : FileFormat::SRecord;
            }
        }
        // A short read sets eof and fail, so !in also ends the loop at the end of the stream.
        if (got == 0 || !in) break;
    }
    // Only bad() counts as a read error; eof and fail from the last short read are normal.
    if (in.bad()) return Refused("cannot read " + Shown(name) + ": " + std::strerror(errno));
    return ParseMemoryImage(content, name, request);
}

ImageRead ReadMemoryFile(const std::string& path, const ImageRequest& request) {
    namespace fs = std::filesystem;
    const fs::path file = files::Utf8Path(path);
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    // Any status error ends the read here with the system's message.
    if (ec) return Refused("cannot read " + Shown(path) + ": " + ec.message());
    if (fs::is_directory(status)) return Refused(Shown(path) + " is a directory, not a memory file");
    if (fs::is_regular_file(status)) {
        // A regular file's size is checked before opening, with the Intel HEX limit when the
        // format is not yet known. A failed file_size skips this check and leaves the limit to the
        // stream read.
        const std::uint64_t size = fs::file_size(file, ec);
        const FileFormat format = NamedFormat(path, request).value_or(FileFormat::IntelHex);
        if (!ec && size > MaxFileBytes(request, format)) return Refused(TooLarge(path, request, format, size));
    }
    // Pipes and devices are read as streams, at most one byte past the limit.
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in) return Refused("cannot read " + Shown(path) + ": " + std::strerror(errno ? errno : EIO));
    return ReadMemoryImage(in, path, request);
}

// Writes data records of at most 16 bytes, an 04 record whenever the upper 16 address bits change,
// and a closing :00000001FF record. upper starts at 0, so an image below 64 KiB gets no 04 record.
std::string IntelHexText(const MemoryImage& image) {
    std::string out;
    auto record = [&](std::uint8_t type, std::uint16_t address, const std::uint8_t* data, std::size_t n) {
        // The sum starts from the count, both address bytes and the type, then takes each data
        // byte; the record ends in its negation.
        std::uint8_t sum = static_cast<std::uint8_t>(n + (address >> 8) + (address & 0xFF) + type);
        out += ':';
        AppendHexByte(out, static_cast<std::uint8_t>(n));
        AppendHexByte(out, static_cast<std::uint8_t>(address >> 8));
        AppendHexByte(out, static_cast<std::uint8_t>(address));
        AppendHexByte(out, type);
        for (std::size_t i = 0; i < n; ++i) {
            AppendHexByte(out, data[i]);
            sum = static_cast<std::uint8_t>(sum + data[i]);
        }
        AppendHexByte(out, static_cast<std::uint8_t>(-sum));
        out += '\n';
    };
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

// Picks the shortest data record type that reaches the image's end: S1 with 2 address bytes up to
// 0x10000, S2 with 3 up to 0x1000000, else S3 with 4. The matching termination record is 10 -
// type: S9, S8 or S7.
std::string SRecordText(const MemoryImage& image) {
    const std::uint64_t end = image.End();
    const int dataType = end <= 0x10000 ? 1 : end <= 0x1000000 ? 2 : 3;
    const std::size_t addressBytes = static_cast<std::size_t>(dataType) + 1;
    std::string out;
    auto record = [&](int type, std::size_t addressLength, std::uint32_t address, const std::uint8_t* data,
                      std::size_t n) {
        const auto count = static_cast<std::uint8_t>(addressLength + n + 1);
        std::uint8_t sum = count;
        out += 'S';
        out += static_cast<char>('0' + type);
        AppendHexByte(out, count);
        // Address bytes go out most significant first, and each is added to the checksum.
        for (std::size_t i = addressLength; i-- > 0;) {
            const auto b = static_cast<std::uint8_t>(address >> (8 * i));
            AppendHexByte(out, b);
            sum = static_cast<std::uint8_t>(sum + b);
        }
        for (std::size_t i = 0; i < n; ++i) {
            AppendHexByte(out, data[i]);
            sum = static_cast<std::uint8_t>(sum + data[i]);
        }
        AppendHexByte(out, static_cast<std::uint8_t>(0xFF - sum));
        out += '\n';
    };
    // An empty S0 header with address 0000 opens the file: S0030000FC.
    record(0, 2, 0, nullptr, 0);
    std::uint64_t records = 0;
    for (const auto& [start, bytes] : image.Runs()) {
        for (std::size_t i = 0; i < bytes.size(); i += 16) {
            const std::size_t n = std::min<std::size_t>(16, bytes.size() - i);
            record(dataType, addressBytes, start + static_cast<std::uint32_t>(i), bytes.data() + i, n);
            ++records;
        }
    }
    // The record count goes in an S5 when it fits 16 bits and in an S6 when it fits 24. Above that
    // no count is written, and the termination record alone closes the file, which ParseSRecords
    // accepts.
    if (records <= 0xFFFF) record(5, 2, static_cast<std::uint32_t>(records), nullptr, 0);
    else if (records <= 0xFFFFFF) record(6, 3, static_cast<std::uint32_t>(records), nullptr, 0);
    record(10 - dataType, addressBytes, 0, nullptr, 0);
    return out;
}

std::string MemoryFileText(FileFormat format, const MemoryImage& image) {
    switch (format) {
        case FileFormat::IntelHex: return IntelHexText(image);
        case FileFormat::SRecord: return SRecordText(image);
        case FileFormat::Binary: break;
    }
    // Binary output covers address 0 to the image's end, filled with 0xFF, and each run is copied
    // over it at its own address.
    std::string content(static_cast<std::size_t>(image.End()), static_cast<char>(0xFF));
    for (const auto& [at, bytes] : image.Runs()) std::copy(bytes.begin(), bytes.end(), content.begin() + at);
    return content;
}

void WriteMemoryFile(const std::string& fileName, FileFormat format, const MemoryImage& image) {
    // A failed write leaves an older file of the same name as it was.
    files::ReplaceFileContents(fileName, MemoryFileText(format, image));
}

}  // namespace mem
