// Memory images and Intel HEX. Files we write are read back
// by readers written elsewhere (Python's intelhex, srec_cat) and files they
// write are read by ours, so a mistake shared by our writer and reader
// cannot hide.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/MemoryImage.h"
#include "core/PlatformError.h"

namespace {

namespace fs = std::filesystem;

TEST(MemoryImage, RunsMergeAndConflictsAreRefused) {
    mem::MemoryImage image;
    image.Put(10, {1, 2, 3});
    image.Put(20, {9});
    image.Put(13, {4, 5});  // touches the first run
    image.Put(11, {2, 3});  // same values again: fine
    ASSERT_EQ(image.Runs().size(), 2u);
    EXPECT_EQ(image.Runs().at(10), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(image.ByteCount(), 6u);
    EXPECT_EQ(image.End(), 21u);
    image.Put(15, {6, 7, 8, 9, 10, 9});  // bridges both
    ASSERT_EQ(image.Runs().size(), 1u);
    EXPECT_THROW(image.Put(20, {0}), PlatformError);
    EXPECT_EQ(image.Clipped(12, 3).Runs().at(12), (std::vector<std::uint8_t>{3, 4, 5}));
    EXPECT_EQ(image.Shifted(100).Runs().begin()->first, 110u);
}

TEST(IntelHex, RefusesBrokenRecordsNamingTheLine) {
    const std::pair<const char*, const char*> cases[] = {
        {":0100000001FE\n:0100000002FD\n", "line 2: address 0x0 is given twice with different values"},
        {":0100000001FF\n", "line 1: checksum mismatch"},
        {"\n0100000001FE\n", "line 2: a record starts with ':'"},
        {":01000000GGFE\n", "line 1: 'GG' is not a hex byte"},
        {":0200000001FE\n", "line 1: byte count does not match the record's length"},
        {":00000001FF\n:0100000001FE\n", "line 2: data after the end-of-file record"},
        {":0100000601F8\n", "line 1: unknown record type 6"},
        {":0100000400FB\n", "line 1: an extended linear address record holds 2 bytes"},
        {":0000", "line 1: record too short or odd length"},
    };
    for (const auto& [text, message] : cases) {
        try {
            mem::ParseIntelHex(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const PlatformError& e) {
            EXPECT_EQ(std::string(e.what()), message) << text;
        }
    }
}

TEST(IntelHex, SegmentAndLinearAddressesAndRoundTrip) {
    // Segment 0x1000 (base 0x10000), then linear 0x0002 (base 0x20000).
    const mem::MemoryImage parsed =
        mem::ParseIntelHex(":020000021000EC\r\n:020010000102EB\r\n:020000040002F8\r\n:01FFFF00AA57\r\n:00000001FF\r\n");
    ASSERT_EQ(parsed.Runs().size(), 2u);
    EXPECT_EQ(parsed.Runs().at(0x10010), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(parsed.Runs().at(0x2FFFF), (std::vector<std::uint8_t>{0xAA}));

    mem::MemoryImage image;
    std::vector<std::uint8_t> run(40);
    for (std::size_t i = 0; i < run.size(); ++i) run[i] = static_cast<std::uint8_t>(i * 7);
    image.Put(0xFFF0, run);  // crosses into the second 64 KiB
    image.Put(0x30000, {0x55});
    const std::string text = mem::IntelHexText(image);
    EXPECT_NE(text.find(":020000040001F9\n"), std::string::npos);
    EXPECT_EQ(mem::ParseIntelHex(text), image);
}

// --- readers and writers nobody here wrote

struct TempDir {
    fs::path path = fs::temp_directory_path() /
                    ("velquor-hex-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempDir() { fs::create_directories(path); }
    ~TempDir() { fs::remove_all(path); }
};

std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

mem::MemoryImage GappyImage() {
    mem::MemoryImage image;
    std::vector<std::uint8_t> a(100), b(300);
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<std::uint8_t>(i ^ 0x3C);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(255 - i);
    image.Put(0x0005, a);
    image.Put(0x1FF80, b);  // across a 64 KiB line
    return image;
}

TEST(IntelHexInterop, PythonIntelhexReadsOursAndWeReadItsOwn) {
    if (Shell("/usr/bin/python3 -c 'import intelhex'") != 0) GTEST_SKIP() << "python3-intelhex is not installed";
    TempDir dir;
    const mem::MemoryImage image = GappyImage();
    mem::WriteMemoryFile((dir.path / "ours.hex").string(), mem::FileFormat::IntelHex, image);
    // Python lists every address it read with its value; the same list from our image.
    const std::string script =
        "import intelhex,sys\n"
        "h=intelhex.IntelHex(sys.argv[1])\n"
        "open(sys.argv[2],'w').write(''.join('%x %x\\n'%(a,h[a]) for a in h.addresses()))\n"
        "o=intelhex.IntelHex()\n"
        "for a in range(0x40,0x60): o[a]=a*3&255\n"
        "for a in range(0x1fff0,0x20010): o[a]=a&255\n"
        "o.write_hex_file(sys.argv[3])\n";
    std::ofstream((dir.path / "check.py").string()) << script;
    ASSERT_EQ(Shell("/usr/bin/python3 " + (dir.path / "check.py").string() + " " + (dir.path / "ours.hex").string() +
                    " " + (dir.path / "list.txt").string() + " " + (dir.path / "theirs.hex").string()),
              0);
    std::ostringstream expected;
    for (const auto& [at, bytes] : image.Runs())
        for (std::size_t i = 0; i < bytes.size(); ++i) expected << std::hex << at + i << ' ' << int(bytes[i]) << '\n';
    EXPECT_EQ(Slurp(dir.path / "list.txt"), expected.str());

    const mem::MemoryImage theirs = mem::ReadMemoryFile((dir.path / "theirs.hex").string(), mem::FileFormat::IntelHex);
    ASSERT_EQ(theirs.Runs().size(), 2u);
    EXPECT_EQ(theirs.Runs().at(0x40).size(), 0x20u);
    EXPECT_EQ(theirs.Runs().at(0x40)[1], 0x41 * 3 & 255);
    EXPECT_EQ(theirs.Runs().at(0x1fff0).size(), 0x20u);
    EXPECT_EQ(theirs.Runs().at(0x1fff0)[0x15], 0x05);
}

TEST(IntelHexInterop, SrecCatConvertsOursToBinaryAndBack) {
    if (Shell("srec_cat --version") != 0) GTEST_SKIP() << "srecord is not installed";
    TempDir dir;
    const mem::MemoryImage image = GappyImage();
    const std::string ours = (dir.path / "ours.hex").string();
    mem::WriteMemoryFile(ours, mem::FileFormat::IntelHex, image);
    // srec_cat fills the gaps with 0xFF from 0 to the end, as our binary writer does.
    const std::string bin = (dir.path / "srec.bin").string();
    ASSERT_EQ(Shell("srec_cat " + ours + " -intel -fill 0xFF 0 " + std::to_string(image.End()) + " -o " + bin +
                    " -binary"),
              0);
    const std::string mine = (dir.path / "mine.bin").string();
    mem::WriteMemoryFile(mine, mem::FileFormat::Binary, image);
    EXPECT_EQ(Slurp(bin), Slurp(mine));

    // Binary to HEX at an offset with srec_cat's own record layout.
    const std::string moved = (dir.path / "moved.hex").string();
    ASSERT_EQ(Shell("srec_cat " + mine + " -binary -offset 0x100 -o " + moved + " -intel"), 0);
    mem::MemoryImage expected;
    const std::string raw = Slurp(mine);
    expected.Put(0x100, std::vector<std::uint8_t>(raw.begin(), raw.end()));
    EXPECT_EQ(mem::ReadMemoryFile(moved, mem::FileFormat::IntelHex), expected);
}

TEST(MemoryFiles, FormatByExtensionAndUnreadableFiles) {
    EXPECT_EQ(mem::FormatForName("dump.HEX"), mem::FileFormat::IntelHex);
    EXPECT_EQ(mem::FormatForName("a.ihx"), mem::FileFormat::IntelHex);
    EXPECT_EQ(mem::FormatForName("hex.bin"), mem::FileFormat::Binary);
    EXPECT_EQ(mem::FormatForName("noext"), mem::FileFormat::Binary);
    EXPECT_EQ(mem::ParseFormat("ihex"), mem::FileFormat::IntelHex);
    EXPECT_THROW(mem::ParseFormat("srec"), PlatformError);
    try {
        mem::ReadMemoryFile("/nonexistent/x.bin", mem::FileFormat::Binary);
        ADD_FAILURE();
    } catch (const PlatformError& e) {
        EXPECT_EQ(std::string(e.what()), "cannot read '/nonexistent/x.bin': No such file or directory");
    }
}

// File names come in UTF-8. On Windows they hold characters the ANSI code
// page lacks (Cyrillic and Greek together fit no single one): the file must
// be made and found under its own name.
TEST(MemoryFiles, NamesInUtf8WithAnyCharacter) {
    TempDir dir;
    const std::u8string leaf = u8"образ-εικόνα.bin";
    const std::u8string folder = dir.path.u8string();
    const std::string name(folder.begin(), folder.end());
    const std::string full = name + "/" + std::string(leaf.begin(), leaf.end());
    mem::MemoryImage image;
    image.Put(0, {0x12, 0x34});
    mem::WriteMemoryFile(full, mem::FileFormat::Binary, image);
    EXPECT_TRUE(fs::exists(dir.path / fs::path(leaf)));
    EXPECT_EQ(mem::ReadMemoryFile(full, mem::FileFormat::Binary), image);
}

}  // namespace
