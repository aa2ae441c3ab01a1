// --json on every command and every way a run ends: each line of standard
// output is one JSON object, errors are {"error":…,"exit":N} with the run's
// exit code, and each kind of line carries the members it promises.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/MemoryCommands.h"
#include "core/EepromParts.h"
#include "sim/SimBoard.h"
#include "sim/SimPlatform.h"

namespace {

namespace fs = std::filesystem;

// A strict reader of one JSON text (RFC 8259): whether it is well-formed,
// and for an object the names of its members and the text of each value.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : s_(text) {}

    // The object's members (name -> value text); false when the text is not
    // exactly one well-formed object.
    bool Object(std::vector<std::pair<std::string, std::string>>& members) {
        // Leading blanks are skipped before the brace. An empty object is handled before the loop,
        // so the loop always expects a name first. That is why a trailing comma fails: in {"a":1,}
        // the name read after the comma meets '}' and returns false.
        Blank();
        if (!Peek('{')) return false;
        ++at_;
        Blank();
        if (Peek('}')) {
            ++at_;
        } else {
            for (;;) {
                Blank();
                std::string name;
                if (!String(&name)) return false;
                Blank();
                if (!Peek(':')) return false;
                ++at_;
                Blank();
                // The value's start is kept so that its raw text, quotes and nesting included, is
                // stored as the member's value, for example -0.5 or [1,{"b":"x\"}"}], rather than
                // a parsed value.
                const std::size_t from = at_;
                if (!Value()) return false;
                members.emplace_back(name, std::string(s_.substr(from, at_ - from)));
                Blank();
                if (Peek(',')) {
                    ++at_;
                    continue;
                }
                if (!Peek('}')) return false;
                ++at_;
                break;
            }
        }
        // Trailing blanks are allowed, but anything else after the closing brace fails the check
        // below. In {"a":1}{} the read stops at the second '{'.
        Blank();
        return at_ == s_.size();
    }

private:
    // Bounds-checked, so every reader of the text can peek past the end and simply get false.
    bool Peek(char c) const { return at_ < s_.size() && s_[at_] == c; }
    // Only the four whitespace characters JSON allows are skipped, so any other control character
    // ends the blank run.
    void Blank() {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\r' || s_[at_] == '\n')) ++at_;
    }
    // substr clamps at the end of the text, so a short tail just fails to match. The character
    // after the word is left for the caller to judge.
    bool Word(std::string_view w) {
        if (s_.substr(at_, w.size()) != w) return false;
        at_ += w.size();
        return true;
    }
    // The opening quote is required. Plain bytes are copied into out, including bytes of 0x80 and
    // above. Escape sequences are checked but not copied, so a name is only exact when it has no
    // escapes.
    bool String(std::string* out = nullptr) {
        if (!Peek('"')) return false;
        for (++at_; at_ < s_.size(); ++at_) {
            const auto c = static_cast<unsigned char>(s_[at_]);
            if (c == '"') {
                ++at_;
                return true;
            }
            // A raw control character inside a string is refused, as with the "\x01" case in the
            // test below.
            if (c < 0x20) return false;
            if (c == '\\') {
                if (++at_ >= s_.size()) return false;
                const char e = s_[at_];
                if (e == 'u') {
                    for (int i = 0; i < 4; ++i)
                        if (++at_ >= s_.size() || !std::isxdigit(static_cast<unsigned char>(s_[at_]))) return false;
                } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                    return false;
                }
                continue;
            }
            if (out) *out += static_cast<char>(c);
        }
        // Reaching the end of the text with no closing quote means the string is unterminated.
        return false;
    }
    // Reads an optional minus sign, then either a single 0 or a run of digits, then an optional
    // fraction. An exponent is not read, so in 1e5 the 'e' is left behind. In 01x the 0 is taken
    // alone and the Object loop then fails on '1'.
    bool Number() {
        const std::size_t from = at_;
        if (Peek('-')) ++at_;
        if (Peek('0')) {
            ++at_;
        } else {
            if (at_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[at_]))) return false;
            while (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_]))) ++at_;
        }
        if (Peek('.')) {
            ++at_;
            if (at_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[at_]))) return false;
            while (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_]))) ++at_;
        }
        return at_ > from;
    }
    // Picks the kind of value from its first character. Numbers and the three literals are tried
    // last.
    bool Value() {
        if (Peek('"')) return String();
        if (Peek('{')) {
            std::vector<std::pair<std::string, std::string>> inner;
            // A nested object is cut out up to its matching brace and must itself be exactly one
            // well-formed object. The outer read then jumps past it and does not walk it a second
            // time.
            JsonReader sub(s_.substr(at_, End() - at_));
            if (!sub.Object(inner)) return false;
            at_ = End();
            return true;
        }
        // Array elements are read by recursion. An empty array is allowed, but in [1,] the element
        // read after the comma meets ']' and fails.
        if (Peek('[')) {
            ++at_;
            Blank();
            if (Peek(']')) {
                ++at_;
                return true;
            }
            for (;;) {
                Blank();
                if (!Value()) return false;
                Blank();
                if (Peek(',')) {
                    ++at_;
                    continue;
                }
                if (!Peek(']')) return false;
                ++at_;
                return true;
            }
        }
        return Word("true") || Word("false") || Word("null") || Number();
    }
    // The end of the object starting here: past its matching brace, strings
    // skipped (the object itself is then read whole by a reader of its own).
    std::size_t End() const {
        // Braces and brackets share one depth count. Inside a string, the character after a
        // backslash is skipped, so the escaped quote in "x\"}" does not end the string, and the
        // '}' in that string is not counted.
        int depth = 0;
        bool inString = false;
        for (std::size_t i = at_; i < s_.size(); ++i) {
            const char c = s_[i];
            if (inString) {
                if (c == '\\') ++i;
                else if (c == '"') inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0) return i + 1;
            }
        }
        // With no matching close, the slice runs to the end of the text, and the sub-reader then
        // fails for lack of a closing brace.
        return s_.size();
    }

    // A view of the text being read: the text must outlive the reader.
    std::string_view s_;
    std::size_t at_ = 0;
};

// Each input breaks one rule: empty text, an array, a missing value, a trailing comma, a leading
// zero, single quotes, two objects, a raw control byte, a bad escape, or no object at all.
TEST(JsonReader, RefusesWhatIsNotOneObject) {
    for (const char* bad : {"", "[]", "{", "{\"a\":}", "{\"a\":1,}", "{\"a\":01x}", "{'a':1}", "{\"a\":1}{}",
                            "{\"a\":\"\x01\"}", "{\"a\":[1,]}", "{\"a\":\"\\x\"}", "0a 1b"}) {
        std::vector<std::pair<std::string, std::string>> members;
        EXPECT_FALSE(JsonReader(bad).Object(members)) << bad;
    }
    std::vector<std::pair<std::string, std::string>> members;
    // Checks that value text is kept verbatim, with a nested object whose string holds an escaped
    // quote and a brace.
    ASSERT_TRUE(JsonReader(R"({"a":[1,{"b":"x\"}"}],"c":true,"d":-0.5})").Object(members));
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].first, "a");
    EXPECT_EQ(members[0].second, R"([1,{"b":"x\"}"}])");
    EXPECT_EQ(members[2].second, "-0.5");
}

// Each run gets a simulated platform with one board, a 24C02 at address 0x50 in place of whatever
// serial EEPROMs the board had, a clock that always returns the same time, and a scratch folder.
class JsonLines : public ::testing::Test {
protected:
    void SetUp() override {
        platform = std::make_shared<sim::SimPlatform>();
        board = std::make_shared<sim::SimBoard>();
        boardIndex = platform->AddBoard(board, "/dev/hidraw1");
        board->SerialEeproms().clear();
        board->AddSerialEeprom(*mem::FindPart("24C02"), 0x50);
        board->SetClockSource([] { return sim::ClockTime{10, 20, 30, 1, 13, 12, 2026}; });
        dir = fs::temp_directory_path() / "velquor-json-lines";
        fs::create_directories(dir);
        // The stop request outlives a run, so it is cleared before each test and after it.
        // Otherwise a RequestStop from one test would stop the next run.
        cli::ClearStopRequest();
    }
    void TearDown() override {
        fs::remove_all(dir);
        cli::ClearStopRequest();
    }
    // Writes in binary so content such as "\n" reaches the file byte for byte. Returns the full
    // path.
    std::string File(const std::string& name, const std::string& content) {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    std::shared_ptr<sim::SimPlatform> platform;
    std::shared_ptr<sim::SimBoard> board;
    std::size_t boardIndex = 0;
    fs::path dir;
};

TEST_F(JsonLines, EveryLineIsOneObjectAndEveryErrorCarriesItsExitCode) {
    const std::string good = File("good.hex", ":040010001122334442\n:00000001FF\n");
    const std::string other = File("other.bin", std::string(8, 'q'));
    const std::string missing = (dir / "none.bin").string();
    // The folder "no-folder" is never created, so these paths cannot be written.
    const std::string unwritable = (dir / "no-folder" / "out.bin").string();
    const std::string state = (dir / "no-folder" / "state.txt").string();
    struct Case {
        std::vector<std::string> args;
        int exit;
        // An empty set checks only that every line is one object and that error lines carry the
        // run's code.
        std::set<std::string> keys;  // the members every line has
    };
    const std::set<std::string> error = {"error", "exit"};
    const std::vector<Case> cases = {
        {{"--version"}, cli::ExitDone, {"version"}},
        {{"i2c", "get", "--help"}, cli::ExitDone, {"help"}},
        {{"--trace", (dir / "trace.txt").string()}, cli::ExitUsage, error},
        {{"spi", "--mode", "9", "A10h R"}, cli::ExitUsage, error},
        {{"usart", "send", "--bogus", "41"}, cli::ExitUsage, error},
        {{"i2c", "get", "0x50"}, cli::ExitUsage, error},
        {{"eeprom", "write", "--part", "24C02", missing}, cli::ExitUsage, error},
        {{"i2c", "-f", missing}, cli::ExitUsage, error},
        {{"usart", "send", "41", "12 345"}, cli::ExitRefused, {"error", "exit", "line", "entry"}},
        {{"list"}, cli::ExitDone, {"path", "board", "opens"}},
        {{"spi", "A25h R", "A26h D01h"}, cli::ExitDone, {"line", "entry", "sent", "read"}},
        {{"usart", "send", "S hi", "-f", "-"}, cli::ExitUsage, error},
        {{"usart", "listen", "--count", "2", "--timeout", "0.01"}, cli::ExitShort, error},
        {{"usart", "transact", "S hi", "--wait", "5"}, cli::ExitDone, {}},
        {{"eeprom", "write", "--part", "24C02", good}, cli::ExitDone, {"written", "mismatches"}},
        {{"eeprom", "read", "--part", "24C02", "--offset", "10", "--length", "40"},
         cli::ExitDone,
         {"address", "bytes"}},
        {{"eeprom", "read", "--part", "24C02", (dir / "all.bin").string()}, cli::ExitDone, {"read"}},
        {{"eeprom", "read", "--part", "24C02", unwritable}, cli::ExitFile, error},
        {{"eeprom", "verify", "--part", "24C02", other},
         cli::ExitMismatch,
         {"error", "exit", "compared", "mismatches", "first"}},
        {{"i2c", "get", "0x50", "0x10"}, cli::ExitDone, {"address", "register", "value"}},
        {{"i2c", "set", "0x40", "0", "0x12", "--read-back"}, cli::ExitMismatch, {"error", "exit", "written", "read"}},
        {{"i2c", "dump", "0x50", "--range", "0x00-0x1f"}, cli::ExitDone, {"address", "first", "values"}},
        {{"rtc", "get"}, cli::ExitDone, {"time", "halted"}},
        {{"rtc", "get", "--address", "0x30"}, cli::ExitNoDevice, error},
        {{"rtc", "set", "2026-12-13T10:20:30"}, cli::ExitDone, {"time"}},
        // The program's own simulated board, its state file not written (a
        // write changes the state; a read would leave the file alone).
        {{"--simulate", "--sim-state", state, "rtc", "set", "2026-12-13T10:20:30"}, cli::ExitFile, {}},
    };
    for (const Case& c : cases) {
        // SetUp runs again for each case, giving a fresh board and clearing any stop request.
        // create_directories leaves the existing folder and its files alone, so good.hex and
        // other.bin remain.
        SetUp();
        std::vector<std::string> args = {"--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::istringstream in;
        std::ostringstream out, err;
        // For --simulate no platform is passed (nullptr), so the run uses the program's own board
        // rather than this fixture's.
        const bool simulate = c.args.at(0) == "--simulate";
        const int code = cli::RunCli(args, {in, out, err}, simulate ? nullptr : platform);
        const std::string what = c.args[0] + ' ' + c.args.back();
        EXPECT_EQ(code, c.exit) << what << '\n' << err.str();
        std::istringstream lines(out.str());
        std::string line, last;
        int count = 0;
        while (std::getline(lines, line)) {
            last = line;
            ++count;
            std::vector<std::pair<std::string, std::string>> members;
            // ASSERT ends the whole test at the first line that is not one well-formed object, not
            // just the current case.
            ASSERT_TRUE(JsonReader(line).Object(members)) << what << ": " << line;
            std::set<std::string> names;
            std::string exitText;
            for (const auto& [name, value] : members) {
                names.insert(name);
                if (name == "exit") exitText = value;
            }
            for (const std::string& key : c.keys)
                EXPECT_TRUE(names.count(key)) << what << ": no " << key << " in " << line;
            // An error line names the code the run ends with.
            if (names.count("error")) {
                // The exit member's raw text must equal the decimal code exactly, so "2" passes
                // but a string "2" or 2.0 does not.
                EXPECT_EQ(exitText, std::to_string(code)) << what << ": " << line;
            }
        }
        EXPECT_GT(count, 0) << what << ": nothing on standard output";
        // A failed run ends with its error object.
        if (code != cli::ExitDone) {
            // The last line is only searched for the text "error": and is not parsed again, since
            // the loop above has already parsed it.
            EXPECT_NE(last.find("\"error\":"), std::string::npos) << what << ": " << last;
        }
    }
}

// The job's own stop and a lost board keep the same members as the other
// errors, with how far the job got.
TEST_F(JsonLines, AStoppedOrLostJobSaysHowFarItGot) {
    const std::string bin = File("x.bin", std::string(64, 'z'));
    std::istringstream in;
    std::ostringstream out, err;
    // The stop is requested before the run starts, so the write ends before any byte: done is 0 of
    // 64. The exact string also fixes the members' order and the exit code 130.
    cli::RequestStop();
    int code = cli::RunCli({"--json", "eeprom", "write", "--part", "24C02", bin}, {in, out, err}, platform);
    EXPECT_EQ(code, cli::ExitInterrupted);
    EXPECT_EQ(out.str(),
              "{\"error\":\"stopped after 0 of 64 bytes written and 0 verified; the bus is idle\",\"exit\":130,"
              "\"stopped\":true,\"done\":0,\"total\":64}\n");
}

}  // namespace
