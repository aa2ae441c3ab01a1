#include "cli/CliOptions.h"

#include "cli/MemoryCommands.h"

#include <cstdlib>
#include <exception>


namespace cli {

namespace {

// One word out of a fixed list, as the index the board takes.
std::optional<std::uint8_t> IndexOf(const std::string& word, const std::vector<std::string>& words) {
    for (std::size_t i = 0; i < words.size(); ++i)
        if (words[i] == word) return static_cast<std::uint8_t>(i);
    return std::nullopt;
}

std::string Join(const std::vector<std::string>& words) {
    std::string s;
    for (const std::string& w : words) s += (s.empty() ? "" : "|") + w;
    return s;
}

class Reader {
public:
    explicit Reader(const std::vector<std::string>& args) : args_(args) {}

    CliOptions Read() {
        for (i_ = 0; i_ < args_.size() && o_.error.empty(); ++i_) Take(args_[i_]);
        if (!o_.error.empty() || o_.help || o_.version) return o_;
        Finish();
        return o_;
    }

private:
    void Fail(const std::string& text) {
        if (o_.error.empty()) o_.error = text;
    }

    // The value after an option, or an error.
    std::optional<std::string> Value(const std::string& option) {
        if (i_ + 1 >= args_.size()) {
            Fail("option '" + option + "' needs a value");
            return std::nullopt;
        }
        return args_[++i_];
    }

    template <typename F>
    void Choice(const std::string& option, const std::vector<std::string>& words, F&& set) {
        const auto v = Value(option);
        if (!v) return;
        const auto index = IndexOf(*v, words);
        if (!index) return Fail("option '" + option + "' takes " + Join(words) + ", not '" + *v + "'");
        set(*index);
    }

    void Take(const std::string& a) {
        if (o_.command == Command::Memory && a != "--simulate" && a != "--json" && a != "--trace" &&
            a.rfind("--trace=", 0) != 0 && a != "--sim-eeprom" && a != "--sim-state") {
            o_.memoryArgs.push_back(a);
            return;
        }
        if (endOfOptions_ || a.empty() || a[0] != '-' || a == "-") return Word(a);
        if (a == "--") {
            endOfOptions_ = true;
        } else if (a == "--simulate") {
            o_.simulate = true;
        } else if (a == "--trace" || a.rfind("--trace=", 0) == 0) {
            const std::optional<std::string> file =
                a == "--trace" ? Value(a) : std::optional<std::string>(a.substr(8));
            if (!file) return;
            if (file->empty()) return Fail("option '--trace' needs a file name");
            o_.traceFile = *file;
        } else if (a == "--json") {
            o_.json = true;
        } else if (a == "--sim-eeprom") {
            if (const auto v = Value(a)) o_.simEeprom = *v;
        } else if (a == "--sim-state") {
            if (const auto v = Value(a)) {
                if (v->empty()) return Fail("option '--sim-state' needs a file name");
                o_.simState = *v;
            }
        } else if (a == "--help" || a == "-h") {
            o_.help = true;
            // "usart --help" before its command word: the usart commands' settings.
            o_.helpTopic = o_.command == Command::None && busWord_ == "usart" ? Command::UsartSend : o_.command;
        } else if (a == "--version") {
            o_.version = true;
        } else if (!CommandOption(a)) {
            Fail(o_.command == Command::None ? "unknown option '" + a + "'"
                                             : "unknown option '" + a + "' for '" + Name() + "'");
        }
    }

    std::string Name() const {
        switch (o_.command) {
            case Command::List: return "list";
            case Command::UsartSend: return "usart send";
            case Command::UsartListen: return "usart listen";
            case Command::UsartBridge: return "usart bridge";
            case Command::Spi: return "spi";
            case Command::SpiListen: return "spi listen";
            case Command::I2c: return "i2c";
            case Command::Memory: return o_.memoryArgs.empty() ? "" : o_.memoryArgs[0];
            case Command::None: break;
        }
        return busWord_;
    }

    bool IsUsart() const {
        return busWord_ == "usart";
    }
    bool IsBus() const { return busWord_ == "usart" || busWord_ == "spi" || busWord_ == "i2c"; }
    bool Listens() const { return o_.command == Command::UsartListen || o_.command == Command::SpiListen; }

    bool CommandOption(const std::string& a) {
        if (IsBus() && a == "-f") {
            if (const auto v = Value(a)) o_.scriptFile = *v;
            return true;
        }
        if (IsUsart()) {
            if (a == "--speed") {
                if (const auto v = Value(a)) o_.usartSpeed = *v;
                return true;
            }
            if (a == "--bits") {
                Choice(a, {"5", "6", "7", "8", "9"}, [&](std::uint8_t i) { o_.usartBits = std::to_string(5 + i); });
                return true;
            }
            if (a == "--stop") {
                Choice(a, {"1", "2"}, [&](std::uint8_t i) { o_.usart.stopBitsIndex = i; });
                return true;
            }
            if (a == "--parity") {
                Choice(a, {"none", "odd", "even"}, [&](std::uint8_t i) { o_.usart.parityIndex = i; });
                return true;
            }
            if (a == "--mode") {
                Choice(a, {"async", "sync"}, [&](std::uint8_t i) { o_.usart.modeIndex = i; });
                return true;
            }
        }
        if (busWord_ == "spi") {
            if (a == "--role") {
                Choice(a, {"slave", "master"}, [&](std::uint8_t i) { o_.spi.roleIndex = i; });
                return true;
            }
            if (a == "--speed") {
                Choice(a, {"3000", "750", "187.5", "93.75", "6000", "1500", "375"},
                       [&](std::uint8_t i) { o_.spi.speedIndex = i; });
                return true;
            }
            if (a == "--mode") {
                Choice(a, {"0", "1", "2", "3"}, [&](std::uint8_t i) { o_.spi.modeIndex = i; });
                return true;
            }
            if (a == "--method") {
                Choice(a, {"direct", "inverse"}, [&](std::uint8_t i) { o_.spi.methodIndex = i; });
                return true;
            }
        }
        if (busWord_ == "spi" || busWord_ == "i2c" || o_.command == Command::UsartListen) {
            if (a == "--hex") {
                o_.base = ValueBase::Hex;
                return true;
            }
            if (a == "--bcd" && !IsUsart()) {
                o_.base = ValueBase::Bcd;
                return true;
            }
        }
        if (Listens()) {
            if (a == "--count") {
                if (const auto v = Value(a)) {
                    char* end = nullptr;
                    const long n = std::strtol(v->c_str(), &end, 10);
                    if (v->empty() || *end != '\0' || n < 1) return Fail("option '--count' takes a number above 0"), true;
                    o_.count = n;
                }
                return true;
            }
            if (a == "--timeout") {
                if (const auto v = Value(a)) {
                    char* end = nullptr;
                    const double s = std::strtod(v->c_str(), &end);
                    if (v->empty() || *end != '\0' || !(s >= 0) || s > 1e9)
                        return Fail("option '--timeout' takes seconds (0 or more)"), true;
                    o_.timeout = s;
                }
                return true;
            }
        }
        if (o_.command == Command::UsartBridge && a == "--link") {
            if (const auto v = Value(a)) {
                if (v->empty()) Fail("option '--link' needs a path");
                o_.link = *v;
            }
            return true;
        }
        return false;
    }

    void Word(const std::string& w) {
        // The memory tools: eeprom, rtc, and i2c get|set|dump. No I2C line
        // starts with those words (a line starts with A, D or M, or is
        // read in fixed columns from an A), so nothing is taken from lines.
        const std::string next = i_ + 1 < args_.size() ? args_[i_ + 1] : "";
        if (o_.command == Command::None && busWord_.empty() && IsMemoryCommandWord(w, next)) {
            o_.command = Command::Memory;
            o_.memoryArgs.push_back(w);
            return;
        }
        if (o_.command == Command::I2c && o_.lines.empty() && o_.scriptFile.empty() && !endOfOptions_ &&
            IsMemoryCommandWord("i2c", w)) {
            o_.command = Command::Memory;
            o_.memoryArgs = {"i2c", w};
            return;
        }
        if (o_.command == Command::None && busWord_.empty()) {
            if (w == "list") {
                o_.command = Command::List;
            } else if (w == "spi") {
                o_.command = Command::Spi;
                busWord_ = w;
            } else if (w == "i2c") {
                o_.command = Command::I2c;
                busWord_ = w;
            } else if (w == "usart") {
                busWord_ = w;
            } else {
                Fail("unknown command '" + w + "'");
            }
            return;
        }
        if (busWord_ == "usart" && o_.command == Command::None) {
            if (w == "send") o_.command = Command::UsartSend;
            else if (w == "listen") o_.command = Command::UsartListen;
            else if (w == "bridge") o_.command = Command::UsartBridge;
            else Fail("unknown usart command '" + w + "' (send, listen or bridge)");
            return;
        }
        if (o_.command == Command::Spi && w == "listen" && o_.lines.empty() && !endOfOptions_) {
            o_.command = Command::SpiListen;
            return;
        }
        if (o_.command == Command::UsartSend || o_.command == Command::Spi || o_.command == Command::I2c) {
            o_.lines.push_back(w);
            return;
        }
        Fail("unexpected argument '" + w + "' for '" + Name() + "'");
    }

    void Finish() {
        if (IsUsart()) {
            // The settings are read as the USART page's Apply reads its fields.
            try {
                o_.usart = seq::UsartSettingsFromText(o_.usartSpeed, o_.usartBits, o_.usart.stopBitsIndex,
                                                      o_.usart.parityIndex, o_.usart.modeIndex);
            } catch (const std::exception& e) {
                return Fail("option '--speed': " + std::string(e.what()));
            }
        }
        switch (o_.command) {
            case Command::None:
                return Fail(busWord_ == "usart" ? "usart needs a command: send, listen or bridge" : "no command given");
            case Command::UsartSend:
            case Command::Spi:
            case Command::I2c:
                if (o_.lines.empty() && o_.scriptFile.empty())
                    return Fail("'" + Name() + "' needs LINE arguments or -f FILE");
                if (!o_.lines.empty() && !o_.scriptFile.empty())
                    return Fail("'" + Name() + "' takes LINE arguments or -f FILE, not both");
                break;
            case Command::SpiListen:
                if (o_.spi.roleIndex != 0) return Fail("'spi listen' needs --role slave");
                break;
            default:
                break;
        }
        if (o_.command == Command::Spi && o_.spi.roleIndex == 0)
            Fail("a slave starts no transfers: use 'spi --role slave listen'");
    }

    const std::vector<std::string>& args_;
    std::size_t i_ = 0;
    CliOptions o_;
    std::string busWord_;
    bool endOfOptions_ = false;
};

}  // namespace

CliOptions ParseCliOptions(const std::vector<std::string>& args) {
    return Reader(args).Read();
}

std::string CliVersionText() { return "velquor-cli 1.0\n"; }

std::string HelpText(Command topic) {
    const std::string common =
        "\nCommon options:\n"
        "  --simulate     use the simulated board instead of the hardware\n"
        "  --trace FILE   append every record written (W) and read (R) to FILE\n"
        "  --json         one JSON object per line on standard output\n"
        "  --sim-eeprom PART  with --simulate: the 24-series part at 0x50 (default 24C256)\n"
        "  --sim-state FILE   with --simulate: keep the simulated memories and clock in\n"
        "                 FILE between runs\n"
        "  --help         show this text\n"
        "\nExit codes: 0 done, 1 board not found or lost, 2 bad usage,\n"
        "3 a line refused (nothing of it is sent).\n";
    const std::string script =
        "  -f FILE        read the lines from FILE (- for standard input): one entry a\n"
        "                 line, blank lines and lines starting with # skipped\n";
    switch (topic) {
        case Command::List:
            return "Usage: velquor-cli list [--json]\n"
                   "Lists the HID interfaces that carry the board's IDs, tells which one is the\n"
                   "board and, for any that cannot be opened, why. Exits with 1 when no board\n"
                   "is found.\n" + common;
        case Command::UsartSend:
            return "Usage: velquor-cli usart [SETTINGS] send [-f FILE] LINE...\n"
                   "Configures and starts the board's USART, then sends each entry as the USART\n"
                   "page does: hex bytes (\"00 1F a5\", \"AABBCC\"), one character (\"7\"), or\n"
                   "text after S (\"S Hello\"). Every entry is checked before anything is sent.\n"
                   "\nSettings:\n"
                   "  --speed N        bit/s, 2919 to 750000 (default 9600)\n"
                   "  --bits 5..9      data bits (default 8)\n"
                   "  --stop 1|2       stop bits (default 1)\n"
                   "  --parity none|odd|even   (default none)\n"
                   "  --mode async|sync        (default async)\n" + script + common;
        case Command::UsartListen:
            return "Usage: velquor-cli usart [SETTINGS] listen [--hex] [--count N] [--timeout SEC]\n"
                   "Configures and starts the USART and writes the bytes received to standard\n"
                   "output as they arrive: raw bytes, or with --hex one hex pair a line. Ends\n"
                   "after N bytes, after SEC seconds, or on Ctrl+C, then stops the USART.\n"
                   "Settings as for 'usart send'.\n" + common;
        case Command::UsartBridge:
            return "Usage: velquor-cli usart [SETTINGS] bridge [--link PATH]\n"
                   "Opens a pseudo-terminal, prints its name on standard output (and makes PATH a\n"
                   "symbolic link to it), and relays bytes both ways between it and the board's\n"
                   "USART until interrupted (Ctrl+C or SIGTERM), so a terminal program or\n"
                   "pyserial can use the board as a serial port.\n"
                   "The settings given here configure the board; the line settings a program\n"
                   "sets on the pseudo-terminal (speed, parity, ...) are ignored.\n"
                   "Settings as for 'usart send'.\n" + common;
        case Command::Spi:
        case Command::SpiListen:
            return "Usage: velquor-cli spi [SETTINGS] [--hex|--bcd] [-f FILE] LINE...\n"
                   "       velquor-cli spi --role slave [SETTINGS] listen [--hex|--bcd] [--count N] [--timeout SEC]\n"
                   "Configures the SPI port and sends each line as the SPI page does: an address,\n"
                   "then writes and reads (\"A10h D25h\", \"A10h R\"). Values read are written one\n"
                   "a line in decimal, or in hex (--hex), or decoded from packed BCD (--bcd).\n"
                   "As slave, 'listen' writes the bytes an outside master sends.\n"
                   "\nSettings:\n"
                   "  --role master|slave      (default master)\n"
                   "  --speed 3000|750|187.5|93.75|6000|1500|375   kHz (default 750)\n"
                   "  --mode 0..3              SPI mode (default 0)\n"
                   "  --method direct|inverse  (default direct)\n" + script + common;
        case Command::I2c:
            return "Usage: velquor-cli i2c [--hex|--bcd] [-f FILE] LINE...\n"
                   "Starts the I2C channel and runs each line as the I2C page does, e.g.\n"
                   "\"A50h M10h D01h 02h\" (write) or \"A50h M00h A51h R3\" (read three bytes).\n"
                   "Values read are written one a line in decimal, hex (--hex) or BCD (--bcd).\n"
                   "Every line is checked before anything is sent.\n" + script + common;
        case Command::Memory:
        case Command::None:
            break;
    }
    return "Usage: velquor-cli [--simulate] [--trace FILE] [--json] COMMAND ...\n"
           "Drives the USB adapter board's USART, SPI and I2C from a shell.\n"
           "\nCommands:\n"
           "  list                     the board's HID interfaces and their state\n"
           "  usart send LINE...       send entries on the USART\n"
           "  usart listen             write received USART bytes to standard output\n"
           "  usart bridge             relay a pseudo-terminal to the USART\n"
           "  spi LINE...              SPI transfers (spi --role slave listen: receive)\n"
           "  i2c LINE...              I2C transactions\n"
           "  i2c get|set|dump ADDR    registers, i2c-tools style (7-bit addresses)\n"
           "  eeprom read|write|verify|erase --part PART [FILE]   24-series EEPROMs\n"
           "  rtc get|set [TIME]       a DS1307-style clock\n"
           "\n'velquor-cli COMMAND --help' describes a command.\n" + common;
}

}  // namespace cli
