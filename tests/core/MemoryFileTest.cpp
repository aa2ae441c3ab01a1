// Memory files: which format a file is read as, what each reader refuses
// (naming the line and column), that files are read safely whatever they
// are, and that what the readers accept comes back through the writers.
// Files we write are read by readers written elsewhere (Python's intelhex,
// srec_cat) and files they write are read by ours, so a mistake shared by
// our writer and reader cannot hide.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <tuple>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "core/MemoryFile.h"

namespace {

namespace fs = std::filesystem;
using mem::FileFormat;
using Bytes = std::vector<std::uint8_t>;

// Records written out here, apart from the writers under test.
std::string HexRecord(std::uint8_t type, std::uint16_t address, const Bytes& data) {
    // Lays out the count, the address high and low bytes, the type and the data. The checksum is
    // the two's complement of their sum, so all bytes, checksum included, add to 0 mod 256.
    // HexRecord(1, 0, {}) sums to 1 and gets FF, giving ':00000001FF', the same text as HexEnd.
    Bytes bytes = {static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(address >> 8),
                   static_cast<std::uint8_t>(address), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (const std::uint8_t b : bytes) sum += b;
    // When the low byte of the sum is 0 the value is 0x100, which the cast turns into 00.
    bytes.push_back(static_cast<std::uint8_t>(0x100 - (sum & 0xFF)));
    std::string text = ":";
    char pair[3];
    for (const std::uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        text += pair;
    }
    return text + "\n";
}

// Types 0, 1, 5 and 9 carry a 2-byte address, types 2, 6 and 8 a 3-byte one, and any other type
// (3, 7) a 4-byte one.
std::string SRecord(int type, std::uint32_t address, const Bytes& data) {
    const int addressBytes = type == 0 || type == 1 || type == 5 || type == 9 ? 2
                             : type == 2 || type == 6 || type == 8            ? 3
                                                                              : 4;
    // The count byte covers the address, the data and the checksum, but not itself or the type.
    Bytes bytes = {static_cast<std::uint8_t>(addressBytes + data.size() + 1)};
    // Address bytes go out most significant first.
    for (int i = addressBytes - 1; i >= 0; --i) bytes.push_back(static_cast<std::uint8_t>(address >> (8 * i)));
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (const std::uint8_t b : bytes) sum += b;
    // The checksum is the one's complement of the sum of the count, address and data. SRecord(9,
    // 0, {}) has count 3, address 00 00, sum 3 and checksum FC, giving 'S9030000FC'.
    bytes.push_back(static_cast<std::uint8_t>(0xFF - (sum & 0xFF)));
    std::string text = "S" + std::to_string(type);
    char pair[3];
    for (const std::uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        text += pair;
    }
    return text + "\n";
}

// Count 0, address 0, type 01 and checksum FF: the end-of-file record.
const std::string HexEnd = ":00000001FF\n";
// srec_cat's output for the 15 bytes below at 0x10: header, data, record count.
const std::string SrecCatS19 =
    "S0220000687474703A2F2F737265636F72642E736F75726365666F7267652E6E65742F1D\n"
    "S112001048656C6C6F2C20776F726C642100FF55\n"
    "S5030001FB\n";
// The 15 bytes that both srec_cat texts carry at 0x10.
const Bytes Hello = {'H', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r', 'l', 'd', '!', 0x00, 0xFF};

// Builds an image by putting each run at its address, in the order given.
mem::MemoryImage Image(std::initializer_list<std::pair<std::uint32_t, Bytes>> runs) {
    mem::MemoryImage image;
    for (const auto& [at, bytes] : runs) image.Put(at, bytes);
    return image;
}

// One table row: a description, the file name given to the reader, the file's bytes and the
// request. Accepted rows give the format and image and leave error empty; refused rows leave
// format and image at their defaults.
struct Case {
    const char* what;
    std::string name;
    std::string content;
    mem::ImageRequest request;
    // Accepted: the format read and the image; refused: the message.
    FileFormat format = FileFormat::IntelHex;
    mem::MemoryImage image;
    std::string error;
};

// An empty format leaves the reader to choose one from the name and content; binaryOffset is where
// raw binary bytes are placed.
mem::ImageRequest Capacity(std::uint64_t capacity, std::optional<FileFormat> format = std::nullopt,
                           std::uint32_t binaryOffset = 0) {
    mem::ImageRequest r;
    r.capacity = capacity;
    r.format = format;
    r.binaryOffset = binaryOffset;
    return r;
}

TEST(MemoryFiles, EachFileIsReadWholeByItsFormatOrRefusedNamingWhere) {
    // An extended linear address of 0, then the 15 Hello bytes at 0x10, then the end record.
    const std::string srecCatHex = ":020000040000FA\n:0F00100048656C6C6F2C20776F726C642100FF59\n" + HexEnd;
    const mem::MemoryImage hello = Image({{0x10, Hello}});
    const Case cases[] = {
        // Intel HEX, by name and by content.
        {"srec_cat's HEX", "a.hex", srecCatHex, Capacity(256), FileFormat::IntelHex, hello, ""},
        {"HEX named .txt", "notes.txt", srecCatHex, Capacity(256), FileFormat::IntelHex, hello, ""},
        {"HEX with CR LF, blanks and blank lines", "a", "\r\n  :0100000055AA \t\r\n\r\n" + HexEnd, Capacity(256),
         FileFormat::IntelHex, Image({{0, {0x55}}}), ""},
        {"extended segment and linear addresses", "a.hex",
         ":020000021000EC\n:020010000102EB\n:020000040002F8\n:01FFFF00AA57\n" + HexEnd, Capacity(0x100000000ull),
         FileFormat::IntelHex, Image({{0x10010, {1, 2}}, {0x2FFFF, {0xAA}}}), ""},
        {"descending records make one run", "a.hex",
         HexRecord(0, 0x20, {5, 6}) + HexRecord(0, 0x10, Bytes(16, 4)) + HexRecord(0, 0, Bytes(16, 3)) + HexEnd,
         Capacity(256), FileFormat::IntelHex,
         [] {
             // Three touching records, given from the highest address down: 16 bytes of 3 at 0, 16
             // bytes of 4 at 0x10, then 5 and 6 at 0x20 and 0x21. They are expected to form one
             // run of 0x22 bytes.
             Bytes all(0x22, 3);
             std::fill(all.begin() + 0x10, all.begin() + 0x20, 4);
             all[0x20] = 5;
             all[0x21] = 6;
             return Image({{0, all}});
         }(),
         ""},
        {"start address records", "a.hex", HexRecord(3, 0, {0, 0, 1, 0}) + HexRecord(5, 0, {0, 0, 1, 0}) + HexEnd,
         Capacity(256), FileFormat::IntelHex, mem::MemoryImage(), ""},
        {"overlap that agrees", "a.hex", HexRecord(0, 0, {1, 2, 3}) + HexRecord(0, 1, {2, 3, 4}) + HexEnd,
         Capacity(256), FileFormat::IntelHex, Image({{0, {1, 2, 3, 4}}}), ""},
        {"bad checksum",
         "a.hex",
         ":020000040000FA\n:0F00100048656C6C6F2C20776F726C642100FF58\n" + HexEnd,
         Capacity(256),
         {},
         {},
         "'a.hex', line 2, column 40: checksum mismatch: the record's bytes need 59, not 58"},
        {"no end-of-file record",
         "a.hex",
         ":020000040000FA\n:0F00100048656C6C6F2C20776F726C642100FF59\n",
         Capacity(256),
         {},
         {},
         "'a.hex': the file ends without its end-of-file record (:00000001FF)"},
        {"data after the end",
         "a.hex",
         HexEnd + "\n" + HexRecord(0, 0, {1}),
         Capacity(256),
         {},
         {},
         "'a.hex', line 3, column 1: data after the end-of-file record"},
        {"conflicting overlap names both lines",
         "a.hex",
         HexRecord(0, 0x40, {1, 2, 3}) + HexRecord(0, 0, {9}) + HexRecord(0, 0x41, {2, 7}) + HexEnd,
         Capacity(256),
         {},
         {},
         "'a.hex', line 3: address 0x42 was given another value on line 1"},
        {"past the part",
         "a.hex",
         HexRecord(0, 0xFE, {1, 2, 3}) + HexEnd,
         Capacity(256),
         {},
         {},
         "'a.hex', line 1, column 4: address 0x100 is past the end of the memory (256 bytes)"},
        {"past the part by a linear address",
         "a.hex",
         HexRecord(4, 0, {0, 1}) + HexRecord(0, 0, {1}) + HexEnd,
         Capacity(0x8000),
         {},
         {},
         "'a.hex', line 2, column 4: address 0x10000 is past the end of the memory (32768 bytes)"},
        {"not a hex digit",
         "a.hex",
         ":01000000GGFE\n",
         Capacity(256),
         {},
         {},
         "'a.hex', line 1, column 10: 'G' is not a hex digit"},
        {"a control character",
         "a.hex",
         std::string(":0100\x01", 6) + "000001FE\n",
         Capacity(256),
         {},
         {},
         "'a.hex', line 1, column 6: byte 0x01 is not a hex digit"},
        {"count and length disagree",
         "a.hex",
         ":0200000001FE\n",
         Capacity(256),
         {},
         {},
         "'a.hex', line 1, column 2: the byte count says 2 data bytes but the record holds 1"},
        {"half a byte",
         "a.hex",
         ":0100000001FE0\n",
         Capacity(256),
         {},
         {},
         "'a.hex', line 1, column 15: the record ends in half a byte"},
        {"unknown record type",
         "a.hex",
         ":0100000601F8\n",
         Capacity(256),
         {},
         {},
         "'a.hex', line 1, column 8: unknown record type 06"},
        {"short address record",
         "a.hex",
         ":0100000400FB\n",
         Capacity(256),
         {},
         {},
         "'a.hex', line 1, column 2: an extended linear address record holds 2 bytes, not 1"},
        {"end record with data",
         "a.hex",
         ":0100000100FE\n",
         Capacity(256),
         {},
         {},
         "'a.hex', line 1, column 2: an end-of-file record holds 0 bytes, not 1"},
        {"too short",
         "a.hex",
         ":0000\n",
         Capacity(256),
         {},
         {},
         "'a.hex', line 1, column 1: too short for a HEX record (count, address, type and checksum)"},
        {"S-records where HEX is asked",
         "a.hex",
         SrecCatS19,
         Capacity(256, FileFormat::IntelHex),
         {},
         {},
         "'a.hex', line 1, column 1: a HEX record starts with ':', not 'S'"},

        // S-records.
        {"srec_cat's S19 (S0, S1, S5)", "a.s19", SrecCatS19, Capacity(256), FileFormat::SRecord, hello, ""},
        {"S19 named .txt, with S9", "a.txt", SrecCatS19 + "S9030000FC\n", Capacity(256), FileFormat::SRecord, hello,
         ""},
        {"S28 with S8", "a.s28", "S21301234048656C6C6F2C20776F726C642100FF00\nS5030001FB\nS80401234097\n",
         Capacity(0x20000), FileFormat::SRecord, Image({{0x12340, Hello}}), ""},
        {"S37 with S7, records descending", "a.srec",
         SRecord(0, 0, {}) + SRecord(3, 0x01000010, {3, 4}) + SRecord(3, 0x0100000E, {1, 2}) + SRecord(7, 0, {}),
         Capacity(0x100000000ull), FileFormat::SRecord, Image({{0x0100000E, {1, 2, 3, 4}}}), ""},
        {"S6 record count", "a.s28", SRecord(2, 0x10, {1}) + SRecord(2, 0x11, {2}) + SRecord(6, 2, {}), Capacity(256),
         FileFormat::SRecord, Image({{0x10, {1, 2}}}), ""},
        {"a record count that disagrees",
         "a.s19",
         SRecord(1, 0, {1}) + SRecord(5, 2, {}),
         Capacity(256),
         {},
         {},
         "'a.s19', line 2, column 5: the record count says 2 but 1 data records come before it"},
        {"bad S-record checksum",
         "a.s19",
         "S112001048656C6C6F2C20776F726C642100FF56\nS5030001FB\n",
         Capacity(256),
         {},
         {},
         "'a.s19', line 1, column 39: checksum mismatch: the record's bytes need 55, not 56"},
        {"S-records cut short",
         "a.s19",
         SRecord(0, 0, {}) + SRecord(1, 0, {1}),
         Capacity(256),
         {},
         {},
         "'a.s19': the file ends without a record count (S5, S6) or a termination record (S7, S8, S9)"},
        {"data after the termination",
         "a.s19",
         SRecord(1, 0, {1}) + SRecord(9, 0, {}) + SRecord(1, 1, {2}),
         Capacity(256),
         {},
         {},
         "'a.s19', line 3, column 1: data after the termination record"},
        {"S4",
         "a.s19",
         "S4030000FC\n",
         Capacity(256),
         {},
         {},
         "'a.s19', line 1, column 2: an S-record's type is a digit 0-3 or 5-9"},
        {"S-record past the part",
         "a.s19",
         SRecord(1, 0x7FFF, {1, 2}) + SRecord(5, 1, {}),
         Capacity(0x8000),
         {},
         {},
         "'a.s19', line 1, column 5: address 0x8000 is past the end of the memory (32768 bytes)"},
        {"S-record count byte wrong",
         "a.s19",
         "S1050000FF\n",
         Capacity(256),
         {},
         {},
         "'a.s19', line 1, column 3: the byte count says 5 but 3 bytes follow it"},
        {"a HEX line among S-records",
         "a.s19",
         SRecord(1, 0, {1}) + HexEnd,
         Capacity(256),
         {},
         {},
         "'a.s19', line 2, column 1: an S-record starts with 'S', not ':'"},

        // Raw binary only when named .bin or asked for.
        {".bin holding HEX text is raw", "a.BIN", HexEnd, Capacity(256), FileFormat::Binary,
         Image({{0, Bytes(HexEnd.begin(), HexEnd.end())}}), ""},
        {"asked for binary, at an offset", "a.dat", "\x01\x02\x03", Capacity(256, FileFormat::Binary, 0x20),
         FileFormat::Binary, Image({{0x20, {1, 2, 3}}}), ""},
        {".bin larger than the part",
         "a.bin",
         std::string(257, 'x'),
         Capacity(256),
         {},
         {},
         "'a.bin' is too large: 257 bytes, more than the 256 bytes from 0x0 to the end of the memory"},
        {".bin past the part from its offset",
         "a.bin",
         std::string(5, 'x'),
         Capacity(256, std::nullopt, 252),
         {},
         {},
         "'a.bin' is too large: 5 bytes, more than the 4 bytes from 0xFC to the end of the memory"},
        {"text refused with its line",
         "notes.txt",
         "\n\n   # calibration table\n",
         Capacity(256),
         {},
         {},
         "'notes.txt', line 3, column 4: '#' starts neither an Intel HEX record (':') nor an S-record ('S'); a raw "
         "binary file is read as such when its name ends in .bin or its format is given"},
        {"raw bytes not named .bin",
         "dump.img",
         std::string("\x7F"
                     "ELF\x02\x01\x00",
                     7),
         Capacity(256),
         {},
         {},
         "'dump.img' is neither Intel HEX nor S-records; a raw binary file is read as such when its name ends in "
         ".bin or its format is given"},
        {"empty", "a.hex", " \r\n\n", Capacity(256), {}, {}, "'a.hex' is empty"},
        {"standard input is named so",
         "-",
         "hello",
         Capacity(256),
         {},
         {},
         "standard input, line 1, column 1: 'h' starts neither an Intel HEX record (':') nor an S-record ('S'); a "
         "raw binary file is read as such when its name ends in .bin or its format is given"},
    };
    // Each row goes through the string parser and then through the stream reader, which must agree
    // with it.
    for (const Case& c : cases) {
        const mem::ImageRead read = mem::ParseMemoryImage(c.content, c.name, c.request);
        if (c.error.empty()) {
            // The message after the assertion is built only when the assertion fails, that is,
            // only when an error is present.
            ASSERT_FALSE(read.error) << c.what << ": " << read.error->what();
            EXPECT_EQ(read.format, c.format) << c.what;
            EXPECT_EQ(read.image, c.image) << c.what;
        } else {
            ASSERT_TRUE(read.error) << c.what;
            EXPECT_EQ(std::string(read.error->what()), c.error) << c.what;
            // A refused file leaves nothing in the image, not even the records read before the
            // fault.
            EXPECT_TRUE(read.image.Empty()) << c.what;
        }
        // A stream holding the same gives the same.
        std::istringstream in(c.content);
        // Only whether an error came is compared here, not its text.
        const mem::ImageRead streamed = mem::ReadMemoryImage(in, c.name, c.request);
        EXPECT_EQ(streamed.image, read.image) << c.what;
        EXPECT_EQ(streamed.error.has_value(), read.error.has_value()) << c.what;
    }
}

// Two runs with distinct values: 100 bytes at 5 (i ^ 0x3C) and 300 bytes at 0x1FF80 (255 - i,
// wrapped to a byte). The second run ends at 0x200AC, past 0x20000.
mem::MemoryImage GappyImage() {
    mem::MemoryImage image;
    Bytes a(100), b(300);
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<std::uint8_t>(i ^ 0x3C);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(255 - i);
    image.Put(0x0005, a);
    image.Put(0x1FF80, b);  // across a 64 KiB line
    return image;
}

TEST(MemoryFiles, WhatTheWritersWriteReadsBackToTheSameImage) {
    // small ends at 0x10000, so its last byte at 0xFFFF still fits a 16-bit address. high runs
    // from 0x01FFFFF8 to 0x02000020, past any 24-bit address.
    const mem::MemoryImage small = Image({{3, {1, 2, 3}}, {0xFFF0, Bytes(16, 7)}});
    const mem::MemoryImage wide = GappyImage();
    const mem::MemoryImage high = Image({{0x01FFFFF8, Bytes(40, 9)}});
    for (const mem::MemoryImage* image : {&small, &wide, &high}) {
        for (const FileFormat format : {FileFormat::IntelHex, FileFormat::SRecord}) {
            // Each image is written in each text format and parsed under the name 'x', which has
            // no extension. The format must therefore be found from the text, and it must match
            // the one written.
            const std::string text = mem::MemoryFileText(format, *image);
            const mem::ImageRead read = mem::ParseMemoryImage(text, "x", mem::ImageRequest());
            ASSERT_FALSE(read.error) << read.error->what();
            EXPECT_EQ(read.format, format);
            EXPECT_EQ(read.image, *image) << text;
        }
        // Raw binary holds the image's bytes from 0, the gaps as 0xFF (32
        // MiB of them for the high image: left out).
        if (image == &high) continue;
        // Raw binary starts at address 0, so its size is the image's End(), one past its last
        // byte.
        const std::string raw = mem::MemoryFileText(FileFormat::Binary, *image);
        ASSERT_EQ(raw.size(), image->End());
        // The expected bytes are 0xFF everywhere, with each run copied in at its address.
        std::string expected(raw.size(), '\xFF');
        for (const auto& [at, bytes] : image->Runs()) std::copy(bytes.begin(), bytes.end(), expected.begin() + at);
        EXPECT_TRUE(raw == expected);
        // Read back under a .bin name, the file is one run from 0: the 0xFF gaps come back as
        // data, not as gaps.
        const mem::ImageRead read = mem::ParseMemoryImage(raw, "x.bin", mem::ImageRequest());
        ASSERT_FALSE(read.error);
        EXPECT_EQ(read.image, Image({{0, Bytes(raw.begin(), raw.end())}}));
    }
    // The S-record data type is the narrowest that reaches the image's end.
    EXPECT_EQ(mem::SRecordText(small).substr(0, 11), "S0030000FC\n");
    // small's 3 bytes at 0x0003 go in an S1 record: count 6 is 2 address bytes, 3 data bytes and
    // the checksum.
    EXPECT_NE(mem::SRecordText(small).find("\nS106000301020"), std::string::npos);
    EXPECT_NE(mem::SRecordText(small).find("\nS9030000FC\n"), std::string::npos);
    // wide ends at 0x200AC, past 16 bits, so its data records are S2. Its termination is S8 with a
    // 3-byte address of 0: count 4, sum 4, checksum FB.
    EXPECT_NE(mem::SRecordText(wide).find("\nS2"), std::string::npos);
    EXPECT_NE(mem::SRecordText(wide).find("\nS804000000FB\n"), std::string::npos);
    // high needs more than 24 bits of address, so its data records are S3.
    EXPECT_NE(mem::SRecordText(high).find("\nS3"), std::string::npos);
    // The run at 0x1FF80 needs an extended linear address record for the upper 16 bits 0x0001. Its
    // bytes 02 00 00 04 00 01 sum to 7, and 0x100 - 7 gives F9.
    EXPECT_NE(mem::IntelHexText(wide).find(":020000040001F9\n"), std::string::npos);
}

// Writing chooses a format by the extension of the last path component, in any letter case. A
// dotted folder name does not count, no extension means raw binary, and '-' means Intel HEX.
TEST(MemoryFiles, FormatsByWordAndByNameForWriting) {
    EXPECT_EQ(mem::FormatForName("dump.HEX"), FileFormat::IntelHex);
    EXPECT_EQ(mem::FormatForName("a.ihx"), FileFormat::IntelHex);
    EXPECT_EQ(mem::FormatForName("a.s19"), FileFormat::SRecord);
    EXPECT_EQ(mem::FormatForName("dir.s19/a.S37"), FileFormat::SRecord);
    EXPECT_EQ(mem::FormatForName("dir.hex/noext"), FileFormat::Binary);
    EXPECT_EQ(mem::FormatForName("hex.bin"), FileFormat::Binary);
    EXPECT_EQ(mem::FormatForName("-"), FileFormat::IntelHex);
    // Format words are matched in any case; an unknown word throws PlatformError listing the
    // accepted ones.
    EXPECT_EQ(mem::ParseFormat("ihex"), FileFormat::IntelHex);
    EXPECT_EQ(mem::ParseFormat("SREC"), FileFormat::SRecord);
    EXPECT_EQ(mem::ParseFormat("bin"), FileFormat::Binary);
    try {
        mem::ParseFormat("elf");
        // Reached only if no exception was thrown.
        ADD_FAILURE();
    } catch (const PlatformError& e) {
        EXPECT_EQ(std::string(e.what()), "unknown file format 'elf' (bin, hex or srec)");
    }
}

// --- files on disk

struct TempDir {
    // The path joins the run's random seed and the test name. As a member initializer it is set
    // before the constructor creates the folder, and the destructor removes the whole tree.
    fs::path path = fs::temp_directory_path() /
                    ("velquor-memfile-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
    std::string File(const std::string& name, const std::string& content) const {
        const std::string p = (path / name).string();
        // The temporary stream closes at the end of the statement, so the file is complete when
        // its path is returned.
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
};

// Reads a whole file in binary through its stream buffer.
std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The command's output and errors are discarded; the result is std::system's status, which is 0
// when the command succeeded.
int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

#ifndef _WIN32
// (Devices and pipes by their POSIX names.)
TEST(MemoryFiles, FilesThatAreNotMemoryFilesAreRefusedWithoutReadingThemWhole) {
    TempDir dir;
    // A 2 GB sparse file: its size refuses it before a byte is read (the
    // message gives the size, which only the file system knows).
    const std::string sparse = dir.File("huge.hex", "");
    // Resizing an empty file to 2,000,000,000 bytes gives the reader a size to check without any
    // data being written.
    fs::resize_file(sparse, 2'000'000'000);
    const std::string sparseBin = dir.File("huge.bin", "");
    fs::resize_file(sparseBin, 2'000'000'000);
    // This file is never created.
    const std::string missing = (dir.path / "none.hex").string();
    // Each path is expected to be refused with the exact message. The two text limits in this
    // file, 720896 bytes for a 32768-byte memory and 70656 bytes for a 256-byte one, both equal 20
    // bytes per memory byte plus 65536.
    const struct {
        std::string path;
        mem::ImageRequest request;
        std::string error;
    } cases[] = {
        {dir.path.string(), Capacity(0x8000), "'" + dir.path.string() + "' is a directory, not a memory file"},
        {sparse, Capacity(0x8000),
         "'" + sparse +
             "' is too large: 2000000000 bytes, more than 720896 bytes, the most a HEX or S-record file needs for a "
             "32768-byte memory"},
        {sparseBin, Capacity(0x8000),
         "'" + sparseBin +
             "' is too large: 2000000000 bytes, more than the 32768 bytes from 0x0 to the end of the memory"},
        {missing, Capacity(0x8000), "cannot read '" + missing + "': No such file or directory"},
        // A device that never ends: its first bytes are no text format, and
        // as raw binary it is read one byte past the part.
        {"/dev/zero", Capacity(0x8000),
         "'/dev/zero' is neither Intel HEX nor S-records; a raw binary file is read as such when its name ends in "
         ".bin or its format is given"},
        {"/dev/zero", Capacity(0x8000, FileFormat::Binary),
         "'/dev/zero' is too large: more than the 32768 bytes from 0x0 to the end of the memory"},
        {"/dev/zero", Capacity(0x8000, FileFormat::IntelHex),
         "'/dev/zero' is too large: more than 720896 bytes, the most a HEX or S-record file needs for a 32768-byte "
         "memory"},
    };
    for (const auto& c : cases) {
        const mem::ImageRead read = mem::ReadMemoryFile(c.path, c.request);
        ASSERT_TRUE(read.error) << c.path;
        EXPECT_EQ(std::string(read.error->what()), c.error);
    }
    // An endless stream of blank lines stops one byte past the text limit.
    struct Blanks : std::streambuf {
        std::uint64_t handed = 0;
        char line[4096];
        Blanks() { std::fill(std::begin(line), std::end(line), '\n'); }
        int_type underflow() override {
            handed += sizeof line;
            // Each refill points the get area at the whole line buffer and returns its first
            // character.
            setg(line, line, line + sizeof line);
            return '\n';
        }
    } blanks;
    std::istream endless(&blanks);
    // The name '-' is reported as 'standard input'.
    const mem::ImageRead read = mem::ReadMemoryImage(endless, "-", Capacity(256));
    ASSERT_TRUE(read.error);
    EXPECT_EQ(std::string(read.error->what()),
              "standard input is too large: more than 70656 bytes, the most a HEX or S-record file needs for a "
              "256-byte memory");
    // The reader stopped within two refills of the limit rather than draining the stream.
    EXPECT_LT(blanks.handed, 70656u + 2 * sizeof blanks.line);
}

TEST(MemoryFiles, APipeIsReadAsAStream) {
    TempDir dir;
    const std::string fifo = (dir.path / "pipe").string();
    // A FIFO has no size to check in advance, so the reader must take it as a stream until
    // end-of-file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening the FIFO for writing blocks until the reader opens it. The stream closes at the end
    // of the statement, which gives the reader its end-of-file.
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << SrecCatS19; });
    const mem::ImageRead read = mem::ReadMemoryFile(fifo, Capacity(256));
    // Joined after the read, which ends only once the writer has closed.
    writer.join();
    ASSERT_FALSE(read.error) << read.error->what();
    // The S-records arrive whole through the pipe and read as Hello at 0x10.
    EXPECT_EQ(read.format, FileFormat::SRecord);
    EXPECT_EQ(read.image, Image({{0x10, Hello}}));
}
#endif

// --- readers and writers nobody here wrote

TEST(MemoryFilesInterop, PythonIntelhexReadsOursAndWeReadItsOwn) {
    // Skipped where Python 3 cannot import intelhex.
    if (Shell("/usr/bin/python3 -c 'import intelhex'") != 0) GTEST_SKIP() << "python3-intelhex is not installed";
    TempDir dir;
    const mem::MemoryImage image = GappyImage();
    // The file that Python reads is written by our own HEX writer.
    mem::WriteMemoryFile((dir.path / "ours.hex").string(), FileFormat::IntelHex, image);
    // Python lists every address it read with its value; the same list from
    // our image. It also writes a file with gaps in descending order.
    const std::string script =
        "import intelhex,sys\n"
        "h=intelhex.IntelHex(sys.argv[1])\n"
        "open(sys.argv[2],'w').write(''.join('%x %x\\n'%(a,h[a]) for a in h.addresses()))\n"
        "o=intelhex.IntelHex()\n"
        "for a in range(0x40,0x60): o[a]=a*3&255\n"
        "for a in range(0x1fff0,0x20010): o[a]=a&255\n"
        "o.write_hex_file(sys.argv[3])\n"
        "r=intelhex.IntelHex()\n"
        "for a in range(0x100,0x400): r[a]=(a&255)^0x5a\n"
        "r.write_hex_file(sys.argv[4])\n"
        "lines=open(sys.argv[4]).read().splitlines()\n"
        "open(sys.argv[4],'w').write('\\n'.join(lines[-2::-1]+lines[-1:])+'\\n')\n";
    std::ofstream((dir.path / "check.py").string()) << script;
    const std::string theirs = (dir.path / "theirs.txt").string();
    const std::string reversed = (dir.path / "reversed.hex").string();
    // The arguments are our file, the address list Python writes, Python's own two-range file and
    // its reversed file.
    ASSERT_EQ(Shell("/usr/bin/python3 " + (dir.path / "check.py").string() + " " + (dir.path / "ours.hex").string() +
                    " " + (dir.path / "list.txt").string() + " " + theirs + " " + reversed),
              0);
    // std::hex stays set, so each address and value is printed in lower-case hex, just as Python's
    // '%x %x' lines are.
    std::ostringstream expected;
    for (const auto& [at, bytes] : image.Runs())
        for (std::size_t i = 0; i < bytes.size(); ++i) expected << std::hex << at + i << ' ' << int(bytes[i]) << '\n';
    EXPECT_EQ(Slurp(dir.path / "list.txt"), expected.str());

    // The values the script gave: (a * 3) & 255 for 0x40-0x5F, and the low byte of a for
    // 0x1FFF0-0x2000F, which wraps from FF to 00 at 0x20000.
    Bytes low(0x20), high(0x20);
    for (unsigned i = 0; i < 0x20; ++i) {
        low[i] = static_cast<std::uint8_t>((0x40 + i) * 3);
        high[i] = static_cast<std::uint8_t>(0xf0 + i);
    }
    // A capacity of 0x40000 holds the run ending at 0x2000F.
    const mem::ImageRead read = mem::ReadMemoryFile(theirs, Capacity(0x40000));
    ASSERT_FALSE(read.error) << read.error->what();
    EXPECT_EQ(read.image, Image({{0x40, low}, {0x1fff0, high}}));

    // Its records listed from the highest address down: the same bytes.
    Bytes run(0x300);
    // (a & 255) ^ 0x5A for a from 0x100 to 0x3FF, as the script wrote.
    for (unsigned i = 0; i < run.size(); ++i) run[i] = static_cast<std::uint8_t>(((0x100 + i) & 255) ^ 0x5a);
    const std::string text = Slurp(reversed);
    // Checks that the file really descends: the 16-byte record at 0x0300 comes before the one at
    // 0x0100.
    ASSERT_LT(text.find(":10030000"), text.find(":10010000"));
    const mem::ImageRead backwards = mem::ReadMemoryFile(reversed, Capacity(0x8000));
    ASSERT_FALSE(backwards.error) << backwards.error->what();
    EXPECT_EQ(backwards.image, Image({{0x100, run}}));
}

TEST(MemoryFilesInterop, SrecCatReadsOursAndWeReadItsOwn) {
    // Skipped where srec_cat cannot be run.
    if (Shell("srec_cat --version") != 0) GTEST_SKIP() << "srecord is not installed";
    TempDir dir;
    const mem::MemoryImage image = GappyImage();
    const std::string mine = (dir.path / "mine.bin").string();
    // The binary reference: the image from address 0, with 0xFF in its gaps.
    mem::WriteMemoryFile(mine, FileFormat::Binary, image);
    // srec_cat turns our HEX and S-records into the binary file we write.
    for (const auto& [name, format, option] :
         {std::tuple{"ours.hex", FileFormat::IntelHex, "-intel"}, {"ours.s28", FileFormat::SRecord, "-motorola"}}) {
        const std::string ours = (dir.path / name).string();
        mem::WriteMemoryFile(ours, format, image);
        const std::string bin = (dir.path / (std::string(name) + ".bin")).string();
        // srec_cat fills the gaps with 0xFF from 0 to End(), so its binary must match ours byte
        // for byte.
        ASSERT_EQ(Shell("srec_cat " + ours + " " + option + " -fill 0xFF 0 " + std::to_string(image.End()) + " -o " +
                        bin + " -binary"),
                  0);
        EXPECT_EQ(Slurp(bin), Slurp(mine)) << name;
    }
    // Its own output, in each address width, with and without a start
    // address (a termination record), is read as the bytes it was given.
    const std::string raw = Slurp(mine);
    // The reference binary is placed at each offset and converted by srec_cat three ways: to
    // S-records, to Intel HEX, and to S-records with a start address, which adds a termination
    // record naming it.
    for (const std::string& offset : {"0x100", "0x12300", "0x1234500"}) {
        for (const std::string& output : {std::string("-motorola"), std::string("-intel"),
                                          std::string("-motorola -execution-start-address=0x10")}) {
            const std::string theirs = (dir.path / "theirs.txt").string();
            ASSERT_EQ(Shell("srec_cat " + mine + " -binary -offset " + offset + " -o " + theirs + " " + output), 0);
            // With a default request and no extension, the reader must find the format from the
            // text.
            const mem::ImageRead read = mem::ReadMemoryFile(theirs, mem::ImageRequest());
            ASSERT_FALSE(read.error) << read.error->what();
            // Only the '-intel' output is expected to read as Intel HEX.
            EXPECT_EQ(read.format, output == "-intel" ? FileFormat::IntelHex : FileFormat::SRecord);
            // Base 16 in stoul accepts the '0x' prefix. The whole binary, 0xFF gaps included,
            // comes back as one run at the offset.
            EXPECT_EQ(read.image, Image({{static_cast<std::uint32_t>(std::stoul(offset, nullptr, 16)),
                                          Bytes(raw.begin(), raw.end())}}))
                << offset << " " << output;
        }
    }
}

}  // namespace
