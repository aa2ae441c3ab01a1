// velquor-cli's memory and register tools in-process on a simulated board
// with a real 24-series part: exit codes, what they print, and that bad
// usage and unusable files send nothing.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include "cli/CliOptions.h"
#include "cli/Commands.h"
#include "cli/MemoryCommands.h"
#include "core/MemoryFile.h"
#include "sim/SimBoard.h"
#include "sim/SimPlatform.h"
#include "tests/support/HookedPlatform.h"

namespace {

namespace fs = std::filesystem;

// Result of one RunCli call: the exit code plus everything written to standard output and standard
// error, kept as text so tests can compare it exactly.
struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// Fixture shared by every test below: a fresh simulated platform with one board at "/dev/hidraw1",
// exactly one 256-byte serial part at 0x50, a fixed clock, and a temporary directory that lives
// only for the current test.
class MemoryCommands : public ::testing::Test {
protected:
    void SetUp() override {
        platform = std::make_shared<sim::SimPlatform>();
        board = std::make_shared<sim::SimBoard>();
        platform->AddBoard(board, "/dev/hidraw1");
        // Clearing the list first leaves only the part added next, so Part() and every address
        // 0x50 command below reach that one part.
        board->SerialEeproms().clear();
        board->AddSerialEeprom(*mem::FindPart("24C02"), 0x50);
        // A fixed clock keeps "rtc get" predictable: RegistersGetSetDumpAndTheClock expects
        // 2026-12-13T10:20:30, matching the first three fields and the last three.
        board->SetClockSource([] { return sim::ClockTime{10, 20, 30, 1, 13, 12, 2026}; });
        // The test name plus a steady-clock tick count gives each run its own directory, so
        // TearDown's remove_all deletes only this test's files.
        dir = fs::temp_directory_path() /
              ("velquor-mem-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(dir);
        // The stop request is process-wide state set by cli::RequestStop; clearing it here and in
        // TearDown keeps a stop from one test from ending the jobs of the next.
        cli::ClearStopRequest();
    }
    void TearDown() override {
        fs::remove_all(dir);
        cli::ClearStopRequest();
    }

    // Runs the command line in-process, with input as standard input and the fixture's platform as
    // the board source, so nothing reaches real hardware.
    Outcome Run(const std::vector<std::string>& args, const std::string& input = "") {
        std::istringstream in(input);
        std::ostringstream out, err;
        const int code = cli::RunCli(args, {in, out, err}, platform);
        return {code, out.str(), err.str()};
    }
    // Writes in binary mode so bytes such as "\x01\x02" or '\xFF' land in the file unchanged; the
    // returned path is passed as a command argument.
    std::string File(const std::string& name, const std::string& content) {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // The part's memory read and written directly, bypassing the bus: tests preset contents
    // through it and check what a command left there.
    std::vector<std::uint8_t>& Part() { return board->SerialEepromAt(0x50)->Memory(); }

    std::shared_ptr<sim::SimPlatform> platform;
    std::shared_ptr<sim::SimBoard> board;
    fs::path dir;
};

TEST_F(MemoryCommands, WriteVerifyAndReadAHexFileWithGaps) {
    // The checksum 42 is the two's complement of the byte sum: 04+00+10+00+11+22+33+44 = 0xBE, and
    // 0x100-0xBE = 0x42. Column 18 is where the checksum begins after ':', count, address, type
    // and 4 data bytes.
    const std::string hex = File("data.hex", ":0400100011223344E2\n:02008000AABB19\n:00000001FF\n");
    // (checksum of the first record is wrong on purpose: refused, nothing sent)
    Outcome r = Run({"eeprom", "write", "--part", "24C02", hex});
    EXPECT_EQ(r.code, cli::ExitUsage);
    EXPECT_NE(r.err.find("line 1, column 18: checksum mismatch: the record's bytes need 42, not E2"), std::string::npos)
        << r.err;
    // An empty write log proves the bad first record stopped the whole file before any byte went
    // out.
    EXPECT_TRUE(board->Written().empty());

    const std::string good = File("good.hex", ":040010001122334442\n:02008000AABB19\n:00000001FF\n");
    r = Run({"eeprom", "write", "--part", "24c02", good});
    EXPECT_EQ(r.code, cli::ExitDone) << r.err;
    // Six bytes: 4 from the record at 0x10 and 2 from the record at 0x80; the gap between them is
    // not counted.
    EXPECT_EQ(r.err, "velquor-cli: 6 bytes written and verified\n");
    EXPECT_EQ(Part()[0x10], 0x11);
    EXPECT_EQ(Part()[0x81], 0xBB);
    // 0x14 lies just past the first record's four bytes and still reads 0xFF.
    EXPECT_EQ(Part()[0x14], 0xFF);

    r = Run({"eeprom", "verify", "--part", "24C02", good});
    EXPECT_EQ(r.code, cli::ExitDone) << r.err;

    // Length 20 is decimal, 0x14 bytes from 0x10: sixteen on the 0x10 line and four on the 0x20
    // line, with the printable column showing 0x22, 0x33 and 0x44 as '"', '3' and 'D'.
    r = Run({"eeprom", "read", "--part", "24C02", "--offset", "0x10", "--length", "20"});
    EXPECT_EQ(r.code, cli::ExitDone) << r.err;
    EXPECT_EQ(r.out,
              "00000010  11 22 33 44 ff ff ff ff  ff ff ff ff ff ff ff ff  |.\"3D............|\n"
              "00000020  ff ff ff ff                                       |....            |\n");

    // With a file and no range the whole part is read; the .bin name makes both the write and
    // ReadMemoryFile use raw bytes, so the run at offset 0 must equal the full memory.
    const std::string bin = (dir / "all.bin").string();
    r = Run({"eeprom", "read", "--part", "24C02", bin});
    EXPECT_EQ(r.code, cli::ExitDone) << r.err;
    const mem::ImageRead back = mem::ReadMemoryFile(bin, {});
    EXPECT_EQ(back.format, mem::FileFormat::Binary);
    EXPECT_EQ(back.image.Runs().at(0), Part());
}

// The file's 40 bytes are compared from offset 100 (0x64). Bytes 103 (0x67) and 120 (0x78) differ,
// 'x' being 0x78 and 'y' 0x79, and each difference is listed with a four-digit hex address before
// the count.
TEST_F(MemoryCommands, VerifyMismatchListsDifferencesAndExitsWithFive) {
    std::string content(40, 'x');
    const std::string bin = File("x.bin", content);
    for (int i = 0; i < 40; ++i) Part()[100 + i] = 'x';
    Part()[103] = 'y';
    Part()[120] = 0;
    const Outcome r = Run({"eeprom", "verify", "--part", "24C02", "--offset", "100", bin});
    EXPECT_EQ(r.code, cli::ExitMismatch);
    EXPECT_EQ(r.out, "0x0067: expected 0x78, found 0x79\n0x0078: expected 0x78, found 0x00\n2 differences\n");
}

TEST_F(MemoryCommands, RefusedBeforeTheBoardIsTouched) {
    // 300 bytes, more than the part's 256, used for the too-large case and as a valid file
    // elsewhere.
    const std::string big = File("big.bin", std::string(300, 'a'));
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"eeprom", "write", "--part", "24C03", big}, "unknown part '24C03'"},
        {{"eeprom", "write", "--part", "24C02", (dir / "none.bin").string()}, "No such file or directory"},
        {{"eeprom", "write", "--part", "24C02", big},
         "is too large: 300 bytes, more than the 256 bytes from 0x0 to the end of the memory"},
        {{"eeprom", "write", "--part", "24C02", "--format", "elf", big},
         "unknown file format 'elf' (bin, hex or srec)"},
        {{"eeprom", "read", "--part", "24C02", "--offset", "250", "--length", "7"}, "the range reaches 0x101"},
        {{"eeprom", "read", "--size", "4096", "--addr-bytes", "1", "--page", "16"}, "block-select bits"},
        {{"eeprom", "read"}, "needs --part PART"},
        {{"eeprom", "erase", "--part", "24C16", "--address", "0x52"}, "sets block-select bits"},
        {{"eeprom", "verify", "--part", "24C02", "--no-verify", big}, "not expected: --no-verify"},
        {{"eeprom", "frob"}, "eeprom needs a command"},
        {{"i2c", "get", "0x50"}, "'i2c get' takes ADDR REG"},
        {{"i2c", "get", "0xA0", "0"}, "outside 0x03-0x77"},
        {{"i2c", "set", "0x50", "0", "0x100"}, "value '0x100' is above 255"},
        {{"i2c", "dump", "0x50", "--range", "0x20-0x10"}, "start is above the end"},
        {{"rtc", "set", "2026-02-30T00:00:00"}, "not a valid date and time"},
        {{"rtc", "set", "1999-01-01T00:00:00"}, "years 2000 to 2099"},
    };
    // Each case must fail with a usage exit and its message. Worked examples: offset 250 plus
    // length 7 ends at 257 = 0x101; 0xA0 is above 0x77; 0x100 is 256; February has no 30th.
    for (const auto& [args, message] : cases) {
        const Outcome r = Run(args);
        // args[1] (the subcommand word) tells which case failed.
        EXPECT_EQ(r.code, cli::ExitUsage) << args[1] << ' ' << message;
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
    // Checked once after all cases: not one of them wrote to the board.
    EXPECT_TRUE(board->Written().empty());
}

// A file is taken by its content (HEX or S-records, whatever its name), as
// raw bytes only when named .bin or given --format bin, and refused with its
// line otherwise: exit 2 and not a record sent. "-" is standard input.
TEST_F(MemoryCommands, WriteTakesFilesByTheirFormat) {
    // Writes "ABC" (0x41 0x42 0x43) at 0x20; checksum 0x17 = 0x100 minus the low byte of
    // 03+20+41+42+43 = 0xE9.
    const std::string hex = ":0300200041424317\n:00000001FF\n";
    // The same three bytes at 0x0020 as S-records; the S1 checksum 0x13 is the ones' complement of
    // 06+00+20+41+42+43 = 0xEC.
    const std::string s19 = "S00600004844521B\nS106002041424313\nS5030001FB\n";
    fs::create_directories(dir / "folder");
    const struct {
        std::vector<std::string> args;
        std::string input;  // standard input
        int code;
        std::string err;  // ExitDone: the whole of it; else a part
    } cases[] = {
        {{File("calib.s19", s19)}, "", cli::ExitDone, "velquor-cli: 3 bytes written and verified\n"},
        {{File("calib.txt", hex)}, "", cli::ExitDone, "velquor-cli: 3 bytes written and verified\n"},
        {{"-"}, s19, cli::ExitDone, "velquor-cli: 3 bytes written and verified\n"},
        {{"--format", "bin", "--offset", "0x20", "-"},
         "ABC",
         cli::ExitDone,
         "velquor-cli: 3 bytes written and verified\n"},
        {{"--offset", "0x20", File("calib.bin", "ABC")},
         "",
         cli::ExitDone,
         "velquor-cli: 3 bytes written and verified\n"},
        {{File("notes.txt", "ABC\n")}, "", cli::ExitUsage, "notes.txt', line 1, column 1: 'A' starts neither"},
        {{File("calib.dat", "\x01\x02")}, "", cli::ExitUsage, "calib.dat' is neither Intel HEX nor S-records"},
        {{"--format", "hex", File("calib2.s19", s19)},
         "",
         cli::ExitUsage,
         "line 1, column 1: a HEX record starts with ':', not 'S'"},
        {{File("cut.hex", ":0300200041424317\n")}, "", cli::ExitUsage, "without its end-of-file record"},
        {{"-"},
         ":0300200041424318\n:00000001FF\n",
         cli::ExitUsage,
         "standard input, line 1, column 16: checksum mismatch"},
        {{(dir / "folder").string()}, "", cli::ExitUsage, "folder' is a directory, not a memory file"},
        {{File("far.s19", "S106012041424312\nS5030001FB\n")},
         "",
         cli::ExitUsage,
         "line 1, column 5: address 0x120 is past the end of the memory (256 bytes)"},
    };
    for (const auto& c : cases) {
        // Every case starts from an all-0xFF part and an empty write log, so the checks below see
        // only that case's effects.
        std::fill(Part().begin(), Part().end(), 0xFF);
        board->ClearWritten();
        // Each case supplies only what follows the fixed "eeprom write --part" words.
        std::vector<std::string> args = {"eeprom", "write", "--part", "24C02"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = Run(args, c.input);
        // The last argument (the file, or "-") names the case in failure output.
        EXPECT_EQ(r.code, c.code) << c.args.back() << ": " << r.err;
        if (c.code == cli::ExitDone) {
            EXPECT_EQ(r.err, c.err);
            // Every successful case puts "ABC" at 0x20-0x22, either from the record's address
            // 0x0020 or from --offset 0x20 with raw bytes.
            EXPECT_EQ(std::string(Part().begin() + 0x20, Part().begin() + 0x23), "ABC") << c.args.back();
        } else {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
            EXPECT_TRUE(board->Written().empty()) << c.args.back();
        }
    }
    // "-" always meant standard input; no file of that name may appear in the working directory.
    EXPECT_FALSE(fs::exists("-"));
}

// "-" as the output of read is standard output: the file's text (Intel HEX
// unless --format says otherwise), and no file named "-".
TEST_F(MemoryCommands, ReadToStandardOutputRoundTrips) {
    // Byte i holds i*3 cut to 8 bits (0x10 holds 0x30), so a run read from the wrong offset would
    // not match.
    for (std::size_t i = 0; i < Part().size(); ++i) Part()[i] = static_cast<std::uint8_t>(i * 3);
    // The empty string means no --format, for which the output must come back as Intel HEX.
    for (const char* format : {"", "hex", "srec", "bin"}) {
        std::vector<std::string> args = {"eeprom", "read", "--part", "24C02", "--offset", "0x10", "--length", "32"};
        if (*format) args.insert(args.end(), {"--format", format});
        args.push_back("-");
        const Outcome r = Run(args);
        ASSERT_EQ(r.code, cli::ExitDone) << r.err;
        // Reading to standard output prints no summary on standard error, so the output holds
        // nothing but the file's text.
        EXPECT_EQ(r.err, "");
        mem::ImageRequest request;
        // Raw bytes carry no marker of their format, so parsing them needs the format given; HEX
        // and S-records are recognised from the text.
        if (std::string(format) == "bin") request.format = mem::FileFormat::Binary;
        const mem::ImageRead back = mem::ParseMemoryImage(r.out, "-", request);
        ASSERT_FALSE(back.error) << back.error->what();
        EXPECT_EQ(back.format, std::string(format) == "srec"  ? mem::FileFormat::SRecord
                               : std::string(format) == "bin" ? mem::FileFormat::Binary
                                                              : mem::FileFormat::IntelHex);
        // HEX and S-records keep the address 0x10 from --offset, while raw bytes have no addresses
        // and parse back as a run at 0.
        const std::uint32_t at = std::string(format) == "bin" ? 0 : 0x10;
        EXPECT_EQ(back.image.Runs().at(at), std::vector<std::uint8_t>(Part().begin() + 0x10, Part().begin() + 0x30))
            << format;
    }
    EXPECT_FALSE(fs::exists("-"));
}

TEST_F(MemoryCommands, RegistersGetSetDumpAndTheClock) {
    Outcome r = Run({"rtc", "get"});
    EXPECT_EQ(r.out, "2026-12-13T10:20:30\n");
    // The clock's RAM from register 8 on takes plain bytes.
    r = Run({"i2c", "set", "0x68", "0x08", "0x5a", "--read-back"});
    EXPECT_EQ(r.code, cli::ExitDone) << r.err;
    EXPECT_EQ(r.out, "0x5a\n");
    r = Run({"i2c", "get", "0x68", "8"});
    EXPECT_EQ(r.out, "0x5a\n");
    // The hours register does not keep 0x7f as written (bit 6 selects the
    // 12-hour form, 0x1f is no hour): a read-back that differs exits with 5.
    r = Run({"i2c", "set", "0x68", "0x02", "0x7f", "--read-back"});
    EXPECT_EQ(r.code, cli::ExitMismatch);

    // The board's own memory behind 0x28, apart from the serial parts list; the dump of 0x04-0x13
    // leaves columns 0-3 of the first row blank and stops the second row after 0x13.
    board->EepromMemory()[0x05] = 'A';
    board->EepromMemory()[0x06] = 0x01;
    r = Run({"i2c", "dump", "0x28", "--range", "0x04-0x13"});
    EXPECT_EQ(r.code, cli::ExitDone) << r.err;
    EXPECT_EQ(r.out,
              "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f    0123456789abcdef\n"
              "00:             ff 41 01 ff ff ff ff ff ff ff ff ff        .A?.........\n"
              "10: ff ff ff ff                                        ....            \n");

    // A set followed by a get must give back the time that was set.
    r = Run({"rtc", "set", "2031-07-04T23:59:58"});
    EXPECT_EQ(r.code, cli::ExitDone) << r.err;
    r = Run({"rtc", "get"});
    EXPECT_EQ(r.out, "2031-07-04T23:59:58\n");
}

TEST_F(MemoryCommands, LinesStillReachTheI2cLineReader) {
    // A line is never taken for a subcommand, and a subcommand word after
    // lines is a usage error: neither the lines nor the command run.
    board->EepromMemory()[0] = 7;
    // The whole quoted string is one argument, a line for the line reader; the "7" printed is the
    // byte preset at address 0 above.
    Outcome r = Run({"i2c", "A50h M00h A51h R1"});
    EXPECT_EQ(r.code, cli::ExitDone) << r.err;
    EXPECT_EQ(r.out, "7\n");
    // The usage error comes before any line runs, so nothing reaches standard output.
    r = Run({"i2c", "A50h M00h A51h R1", "dump", "0x50"});
    EXPECT_EQ(r.code, cli::ExitUsage);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("'i2c dump' comes right after 'i2c'"), std::string::npos) << r.err;
}

TEST_F(MemoryCommands, InterruptedJobSaysHowFarItGot) {
    const std::string bin = File("x.bin", std::string(64, 'z'));
    // The stop is already pending when the job starts, so not one of the 64 bytes is written and
    // byte 0 keeps its 0xFF.
    cli::RequestStop();
    const Outcome r = Run({"eeprom", "write", "--part", "24C02", bin});
    EXPECT_EQ(r.code, cli::ExitInterrupted);
    EXPECT_EQ(r.err, "velquor-cli: stopped after 0 of 64 bytes written and 0 verified; the bus is idle\n");
    EXPECT_EQ(Part()[0], 0xFF);
}

// A board lost under a job: how far it got, in grouped figures, and exit 1
// because bytes are missing; what was done is on the part.
TEST_F(MemoryCommands, LostBoardSaysHowFarTheJobGot) {
    // A 4096-byte part replaces the fixture's 256-byte one so the write runs long enough to be cut
    // off partway.
    board->SerialEeproms().clear();
    board->AddSerialEeprom(*mem::FindPart("24C32"), 0x50);
    std::string content;
    for (int i = 0; i < 4096; ++i) content += static_cast<char>('a' + i % 26);
    const std::string bin = File("x.bin", content);
    auto hooked = std::make_shared<HookedPlatform>(platform);
    std::size_t reports = 0;
    // HookedPlatform passes through to the simulated platform and calls this before each report;
    // on the 3000th it unplugs the board, the only one added, in the middle of the job.
    hooked->beforeReport = [&](char) {
        if (++reports == 3000) platform->Unplug(0);
    };
    std::istringstream in;
    std::ostringstream out, err;
    // --json makes the progress figures appear on standard output, where the last one is checked
    // below.
    const int code = cli::RunCli({"--json", "eeprom", "write", "--part", "24C32", bin}, {in, out, err}, hooked);
    EXPECT_EQ(code, cli::ExitNoBoard);
    std::smatch m;
    const std::string text = err.str();
    // Lost during the write pass: the message counts the pages written and
    // says none was read back yet.
    ASSERT_TRUE(
        std::regex_search(text, m,
                          std::regex(
                              R"(the board was lost after ([0-9,]+) of 4,096 bytes written and ([0-9,]+) verified)")))
        << text;
    std::string digits = m[1].str();
    // Removes the grouping commas so "1,024" parses as 1024.
    std::erase(digits, ',');
    const std::size_t written = std::stoul(digits);
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, 4096u);
    EXPECT_EQ(written % 32, 0u);  // whole pages of the 24C32
    EXPECT_EQ(m[2].str(), "0");
    const std::vector<std::uint8_t>& part = board->SerialEepromAt(0x50)->Memory();
    // Everything counted as written is on the part, byte for byte. Progress counts writing and
    // reading back against the 4096 total, so writing is half of it: 1,024 bytes written shows
    // "done":512.
    EXPECT_TRUE(std::equal(part.begin(), part.begin() + static_cast<std::ptrdiff_t>(written), content.begin()));
    // The progress figure: with the read-back at the end the write pass is half of it.
    EXPECT_NE(out.str().find("\"exit\":1,\"done\":" + std::to_string(written / 2) + ",\"total\":4096}"),
              std::string::npos)
        << out.str();
}

// Ctrl+C comes in the middle of a read or a verify: the job ends within a
// second at 5 ms a report (under 200 reports after the request), not after
// a whole 1 KiB transfer.
TEST_F(MemoryCommands, StopDuringAReadOrVerifyEndsWithinAFewReports) {
    // 4096 bytes give several 1 KiB transfers, so a stop that must wait for a whole transfer would
    // show up as far more than 200 further reports.
    board->SerialEeproms().clear();
    board->AddSerialEeprom(*mem::FindPart("24C32"), 0x50);
    const std::string bin = File("x.bin", std::string(4096, '\xFF'));
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"eeprom", "read", "--part", "24C32", (dir / "out.bin").string()},
                                               {"eeprom", "verify", "--part", "24C32", bin}}) {
        // Cleared on every pass, so the stop requested during the read does not end the verify
        // before it starts.
        cli::ClearStopRequest();
        auto hooked = std::make_shared<HookedPlatform>(platform);
        std::size_t reports = 0, atRequest = 0;
        // The counters are locals captured by reference; they outlive the RunCli call that invokes
        // this hook.
        hooked->beforeReport = [&](char) {
            // Well inside the first 1 KiB of the job.
            if (++reports == 300) {
                cli::RequestStop();
                atRequest = reports;
            }
        };
        std::istringstream in;
        std::ostringstream out, err;
        const int code = cli::RunCli(args, {in, out, err}, hooked);
        EXPECT_EQ(code, cli::ExitInterrupted) << args[1] << ": " << err.str();
        ASSERT_GT(atRequest, 0u);
        // Fewer than 200 reports may pass between the request and the job's end.
        EXPECT_LT(reports - atRequest, 200u) << args[1];
    }
}

// The board reports no acknowledgement: where nothing answers every register
// reads 0xFF. The tools say so where it matters; a clock that reads so is
// no clock (exit 7), not a lost board.
TEST_F(MemoryCommands, AnAddressWhereNothingAnswersIsSaidSo) {
    // Nothing answers at 0x30, so the simulated bus reads 0xFF there; the clock tool treats that
    // as no device, with its own exit code and nothing on standard output.
    const Outcome clock = Run({"rtc", "get", "--address", "0x30"});
    EXPECT_EQ(clock.code, cli::ExitNoDevice);
    EXPECT_EQ(clock.err, "velquor-cli: no clock answers at 0x30 (every register reads 0xFF)\n");
    EXPECT_TRUE(clock.out.empty());

    // A single register read still succeeds and prints 0xff, with the warning on standard error
    // only.
    const Outcome get = Run({"i2c", "get", "0x30", "0"});
    EXPECT_EQ(get.code, cli::ExitDone);
    EXPECT_EQ(get.out, "0xff\n");
    EXPECT_NE(get.err.find("no device answers"), std::string::npos) << get.err;
    const Outcome dump = Run({"i2c", "dump", "0x30", "--range", "0x00-0x0f"});
    EXPECT_EQ(dump.code, cli::ExitDone);
    EXPECT_NE(dump.err.find("every register reads 0xFF: no device may answer at 0x30"), std::string::npos) << dump.err;

    // A device that answers gets no note, even with one register at 0xFF.
    Part()[0] = 0x12;
    Part()[1] = 0xFF;
    // Register 0 reads 0x12, so neither the get of it nor the dump of 0x00-0x01 draws a note.
    EXPECT_EQ(Run({"i2c", "get", "0x50", "0"}).err, "");
    EXPECT_EQ(Run({"i2c", "dump", "0x50", "--range", "0x00-0x01"}).err, "");
    // A get sees only its one byte: register 1 reads 0xFF, so the note appears although the part
    // answers.
    EXPECT_NE(Run({"i2c", "get", "0x50", "1"}).err.find("no device answers"), std::string::npos);
}

// Every number on the command line reads one way: decimal, or hex after
// 0x; a leading zero is not octal and a bare 10 is ten. A refusal quotes
// what was typed, and nothing is sent.
TEST_F(MemoryCommands, NumbersReadOneWayEverywhere) {
    // Byte i holds i, so each read shows which offset it came from.
    for (std::size_t i = 0; i < Part().size(); ++i) Part()[i] = static_cast<std::uint8_t>(i);
    // Each pair must print the same: 80 is 0x50, 16 is 0x10, "010" is ten and equals 10, and
    // --address 104 is 0x68, the clock's default.
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> same = {
        {{"i2c", "get", "80", "16"}, {"i2c", "get", "-y", "0x50", "0X10"}},
        {{"i2c", "dump", "0x50", "--range", "10-0x1f"}, {"i2c", "dump", "80", "--range", "0x0a-31"}},
        {{"eeprom", "read", "--part", "24C02", "--offset", "010", "--length", "0x10"},
         {"eeprom", "read", "--part", "24C02", "--offset", "10", "--length", "16"}},
        {{"--json", "rtc", "get", "--address", "104"}, {"--json", "rtc", "get"}},
    };
    for (const auto& [a, b] : same) {
        const Outcome x = Run(a), y = Run(b);
        EXPECT_EQ(x.code, cli::ExitDone) << a[1] << ": " << x.err;
        EXPECT_EQ(x.out, y.out) << a[1];
    }
    // "010" read as decimal is register 10, whose byte is 10, printed as 0x0a.
    EXPECT_EQ(Run({"i2c", "get", "0x50", "010"}).out, "0x0a\n");

    // Fill 10 is decimal over 8 bytes: bytes 0-7 become 10 and byte 8 keeps its 8; the write cycle
    // takes a fraction such as 5.5.
    ASSERT_EQ(Run({"eeprom", "erase", "--part", "24C02", "--length", "8", "--fill", "10", "--write-cycle", "5.5"}).code,
              cli::ExitDone);
    EXPECT_EQ(Part()[0], 10);
    EXPECT_EQ(Part()[8], 8);

    // Cleared so the check after the loop counts only traffic from the refused cases.
    board->ClearExchanges();
    // Worked examples: 99999999999 is above 2^32-1 = 4294967295; a leading space, '+', "1e3",
    // ".5", "0x" with no digits and '$' are each refused.
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
        {{"i2c", "get", "0x50", "1O"}, "register '1O' is not a number (decimal, or hex after 0x)"},
        {{"i2c", "set", "0x50", "0", "+1"}, "value '+1' is not a number"},
        {{"i2c", "get", "0x", "0"}, "address '0x' is not a number"},
        {{"eeprom", "erase", "--part", "24C02", "--fill", "FF"}, "fill byte 'FF' is not a number"},
        {{"eeprom", "read", "--part", "24C02", "--offset", " 5"}, "offset ' 5' is not a number"},
        {{"eeprom", "read", "--part", "24C02", "--length", "99999999999"}, "length '99999999999' is above 4294967295"},
        {{"eeprom", "erase", "--part", "24C02", "--write-cycle", "1e3"}, "write cycle '1e3' is not a number"},
        {{"usart", "listen", "--count", "1e3"}, "--count: value '1e3' is not a number"},
        {{"usart", "listen", "--timeout", ".5"}, "--timeout: value '.5' is not a number"},
        {{"usart", "transact", "41", "--wait", "0x"}, "--wait: value '0x' is not a number"},
        {{"usart", "--speed", "$2580", "send", "41"}, "--speed: value '$2580' is not a number"},
        {{"usart", "--bits", "4", "send", "41"}, "--bits: '4' is not one of 5, 6, 7, 8, 9"},
        {{"spi", "--mode", "0x4", "A10h R"}, "--mode: '0x4' is not one of 0, 1, 2, 3"},
    };
    for (const auto& [args, message] : refused) {
        const Outcome r = Run(args);
        EXPECT_EQ(r.code, cli::ExitUsage) << message;
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
    // Not one exchange reached the board from any refused case.
    EXPECT_TRUE(board->Exchanges().empty());

    // Hex works for settings too: mode 3 and speed 0x2EE (750).
    EXPECT_EQ(Run({"spi", "--mode", "0x3", "--speed", "0x2EE", "A10h R"}).code, cli::ExitDone);
    // The same settings written either way configure the board alike.
    ASSERT_EQ(Run({"usart", "--speed", "0x2580", "--bits", "0x7", "send", "41"}).code, cli::ExitDone);
    // 0x2580 is 9600 and 0x7 is 7; the board's settings are captured before PowerUp, then compared
    // with what the decimal spelling sets.
    const std::uint8_t divisor = board->UsartDivisor(), bits = board->UsartDataBits();
    board->PowerUp();
    ASSERT_EQ(Run({"usart", "--speed", "9600", "--bits", "7", "send", "41"}).code, cli::ExitDone);
    EXPECT_EQ(board->UsartDivisor(), divisor);
    EXPECT_EQ(board->UsartDataBits(), bits);
}

// Each --simulate run builds a fresh board; the state file carries the
// memories and the clock's setting from one run to the next.
TEST_F(MemoryCommands, SimulatedStateCarriesOverBetweenRuns) {
    const std::string state = (dir / "state.txt").string();
    const std::string bin = File("x.bin", "persisted");
    // Each call builds its own simulated board (no platform is passed) and shares only the state
    // file named here.
    auto Simulated = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--simulate", "--sim-eeprom", "24C32", "--sim-state", state});
        std::istringstream in;
        std::ostringstream out, err;
        const int code = cli::RunCli(args, {in, out, err});
        return Outcome{code, out.str(), err.str()};
    };
    // Nine bytes of "persisted" at 4000 end at 4008, inside the 4096-byte part.
    EXPECT_EQ(Simulated({"eeprom", "write", "--part", "24C32", "--offset", "4000", bin}).code, cli::ExitDone);
    EXPECT_EQ(Simulated({"rtc", "set", "2040-02-29T12:00:00"}).code, cli::ExitDone);
    EXPECT_EQ(Simulated({"eeprom", "verify", "--part", "24C32", "--offset", "4000", bin}).code, cli::ExitDone);
    const Outcome clock = Simulated({"rtc", "get"});
    // Only the first 14 characters, the date and the hour, are compared.
    EXPECT_EQ(clock.out.substr(0, 14), "2040-02-29T12:");
    // Without the state file the board is fresh again.
    std::istringstream in;
    std::ostringstream out, err;
    // No state file: a fresh board does not hold the bytes, so the same verify reports a mismatch.
    EXPECT_EQ(cli::RunCli({"--simulate", "--sim-eeprom", "24C32", "eeprom", "verify", "--part", "24C32", "--offset",
                           "4000", bin},
                          {in, out, err}),
              cli::ExitMismatch)
        << err.str();
}

TEST_F(MemoryCommands, HelpTexts) {
    EXPECT_NE(Run({"eeprom", "--help"}).out.find("24LC515"), std::string::npos);
    EXPECT_NE(Run({"i2c", "dump", "--help"}).out.find("dump ADDR [--range A-B]"), std::string::npos);
    EXPECT_NE(Run({"rtc", "--help"}).out.find("ISO 8601"), std::string::npos);
    // The command lists name the tools, and each tool's help its own options
    // as well as the global ones.
    const std::string root = Run({"--help"}).out;
    for (const char* word : {"eeprom", "read|write|verify|erase", "rtc"})
        EXPECT_NE(root.find(word), std::string::npos) << word;
    const std::string i2c = Run({"i2c", "--help"}).out;
    for (const char* word : {"get", "set", "dump"}) EXPECT_NE(i2c.find(word), std::string::npos) << word;
    // Each EEPROM command's help lists the options it takes.
    const std::string eeprom = Run({"eeprom", "erase", "--help"}).out;
    for (const char* option : {"--part", "--offset", "--write-cycle", "--fill", "--sim-eeprom", "--sim-state"})
        EXPECT_NE(eeprom.find(option), std::string::npos) << option;
    // Only erase takes --fill, so read's help must not list it.
    EXPECT_EQ(Run({"eeprom", "read", "--help"}).out.find("--fill"), std::string::npos);
    EXPECT_NE(Run({"i2c", "set", "--help"}).out.find("--read-back"), std::string::npos);
    EXPECT_NE(Run({"rtc", "set", "--help"}).out.find("--address"), std::string::npos);
}

// The global options go before or after a tool's words, and the simulated
// board's options reach the board the tool runs on.
TEST_F(MemoryCommands, GlobalOptionsBeforeOrAfterTheTool) {
    // Here the options are not prepended; each case places the global options itself, before or
    // after the tool's words.
    const std::string state = (dir / "state.txt").string();
    const std::string trace = (dir / "trace.txt").string();
    auto Simulated = [&](const std::vector<std::string>& args) {
        std::istringstream in;
        std::ostringstream out, err;
        const int code = cli::RunCli(args, {in, out, err});
        return Outcome{code, out.str(), err.str()};
    };
    // The clock's RAM at 0x08, kept in the state file.
    Outcome r = Simulated({"--simulate", "--sim-eeprom", "24C02", "--sim-state", state, "i2c", "set", "0x68", "0x08",
                           "0x42", "--read-back"});
    EXPECT_EQ(r.code, cli::ExitDone) << r.err;
    // The "--sim-state=PATH" form and options after the tool's words reach the simulated board
    // alike; the byte set in the previous run comes back from the state file.
    r = Simulated({"i2c", "get", "0x68", "0x08", "--sim-state=" + state, "--simulate", "--trace", trace, "--json"});
    EXPECT_EQ(r.code, cli::ExitDone) << r.err;
    // --json prints the value in decimal: 0x42 is 66.
    EXPECT_NE(r.out.find("66"), std::string::npos) << r.out;  // 0x42
    EXPECT_GT(fs::file_size(trace), 0u);
    // --version after a tool's words prints the version text instead of running the tool.
    r = Simulated({"rtc", "get", "--version"});
    EXPECT_EQ(r.code, cli::ExitDone) << r.err;
    EXPECT_EQ(r.out, cli::CliVersionText());

    const struct {
        std::vector<std::string> args;
        std::string error;
    } refused[] = {
        {{"--sim-state", state, "rtc", "get"}, "options '--sim-eeprom' and '--sim-state' work only with --simulate"},
        {{"rtc", "get", "--sim-eeprom", "24C02"}, "options '--sim-eeprom' and '--sim-state' work only with --simulate"},
        {{"--simulate", "eeprom", "read", "--part", "24C02", "--sim-eeprom", "24C99"}, "unknown EEPROM part '24C99'"},
    };
    // Sim options without --simulate, and an unknown part for --sim-eeprom, are both usage errors.
    for (const auto& [args, error] : refused) {
        r = Simulated(args);
        EXPECT_EQ(r.code, cli::ExitUsage) << args.back();
        EXPECT_NE(r.err.find(error), std::string::npos) << r.err;
    }
}

TEST_F(MemoryCommands, OutputFileNotWrittenIsItsOwnExitCode) {
    // The "missing" directory does not exist, so the output file cannot be created; that failure
    // has its own exit code, not the usage one.
    const Outcome r = Run({"eeprom", "read", "--part", "24C02", (dir / "missing" / "out.bin").string()});
    EXPECT_EQ(r.code, cli::ExitFile);
    EXPECT_NE(r.err.find("out.bin"), std::string::npos) << r.err;
}

}  // namespace
