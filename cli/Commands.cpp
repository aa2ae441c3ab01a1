#include "cli/Commands.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <thread>

#include "device/TraceWriter.h"
#include "cli/Bridge.h"
#include "cli/HidLink.h"
#include "cli/CliOptions.h"
#include "cli/FileNames.h"
#include "cli/JsonText.h"
#include "cli/MemoryCommands.h"
#include "cli/ReaderGone.h"
#include "cli/ScriptLines.h"
#include "core/HexDigits.h"
#include "core/Bcd.h"
#include "core/BusSequences.h"
#include "core/I2cLine.h"
#include "core/PlatformError.h"
#include "core/SpeedDivisor.h"
#include "core/SpiLine.h"
#include "core/StrToInt.h"
#include "core/UsartLine.h"
#include "device/BoardAccess.h"
#include "device/FindDevice.h"
#include "sim/ProgramBoard.h"

namespace cli {

namespace {

// Set from a signal handler or, on Windows, the console's handler thread.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// --json among the arguments, for an error met before the parser got to it.
bool JsonAsked(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        if (a == "--") break;
        if (a == "--json") return true;
    }
    return false;
}

// The one JSON object an error prints with --json.
std::string JsonError(const std::string& text, int code) {
    return "{\"error\":" + JsonString(text) + ",\"exit\":" + std::to_string(code) + "}\n";
}

std::string ValueText(std::uint8_t b, ValueBase base) {
    switch (base) {
        case ValueBase::Hex: return HexByte(b);
        case ValueBase::Bcd: return ReceivedValueText(b, true);
        case ValueBase::Decimal: break;
    }
    return std::to_string(b);
}

// A value as a JSON member value: a number, or for the hex and BCD display
// forms that are not plain numbers, their text ("0A", "9Ah").
std::string JsonValue(std::uint8_t b, ValueBase base) {
    if (base == ValueBase::Decimal) return std::to_string(b);
    if (base == ValueBase::Bcd) {
        if (const std::optional<std::uint8_t> d = FromBcd(b)) return std::to_string(*d);
    }
    return JsonString(ValueText(b, base));
}

// Standard output can no longer be written: its reader went away (a pipe
// into `head`), which ends the command as done, or another write error.
struct OutputLost {
    bool readerGone;
};

// Runs f when the scope ends however (a bus is stopped even when the board
// was lost or the reader went away on the way). Such a stop's result is not
// looked at: a board lost by then needs no stop, and the end's own cause is
// what the command reports.
class AtEnd {
public:
    explicit AtEnd(std::function<void()> f) : f_(std::move(f)) {}
    ~AtEnd() {
        try {
            f_();
        } catch (...) {
        }
    }
    AtEnd(const AtEnd&) = delete;
    AtEnd& operator=(const AtEnd&) = delete;

private:
    std::function<void()> f_;
};

// The host time a value was taken: ISO 8601 in UTC with milliseconds, or
// seconds since the start.
std::string TimeText(Timestamps form, std::chrono::steady_clock::time_point start) {
    char buf[40];
    if (form == Timestamps::Relative) {
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::snprintf(buf, sizeof buf, "%.3f", s);
        return buf;
    }
    const auto now = std::chrono::system_clock::now();
    const std::time_t secs = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
#ifdef _WIN32
    gmtime_s(&tm, &secs);
#else
    gmtime_r(&secs, &tm);
#endif
    const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    std::snprintf(buf + n, sizeof buf - n, ".%03dZ", static_cast<int>(ms));
    return buf;
}

// One row of a hex dump: offset, sixteen bytes in pairs, then as text.
std::string DumpRow(std::size_t offset, const std::vector<std::uint8_t>& row) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08zx: ", offset);
    std::string s = buf;
    std::string text;
    for (std::size_t i = 0; i < 16; ++i) {
        if (i < row.size()) {
            std::snprintf(buf, sizeof buf, "%02x", row[i]);
            s += buf;
            text += row[i] >= 0x20 && row[i] < 0x7F ? static_cast<char>(row[i]) : '.';
        } else {
            s += "  ";
        }
        if (i % 2 == 1 && i != 15) s += ' ';
    }
    return s + "  " + text + '\n';
}

// What one entry sends, read before anything goes out.
struct Plan {
    Entry entry;
    std::vector<std::uint8_t> usartBytes;
    SpiLineScan spi;
    I2cLineScan i2c;
};

// The parser's verdict on one entry: why it is refused, or nothing. The
// entry's characters are read as the window reads its field's text.
std::optional<PlatformError> Scan(Command command, Plan& plan) {
    if (plan.entry.invalidColumn != 0) {
        const std::size_t column = plan.entry.invalidColumn;
        return PlatformError::AtColumn("Invalid UTF-8 at column " + std::to_string(column), column);
    }
    switch (command) {
        case Command::UsartSend:
        case Command::UsartTransact: {
            const UsartLineScan scan = ScanUsartLine(plan.entry.line);
            if (scan.error) return scan.error;
            plan.usartBytes = scan.bytes;
            return std::nullopt;
        }
        case Command::Spi: plan.spi = ScanSpiLine(plan.entry.line); return plan.spi.error;
        case Command::I2c: plan.i2c = ScanI2cLine(plan.entry.line); return plan.i2c.error;
        default: return std::nullopt;
    }
}

// Where a refusal points: "line 2" when its text names the column, else
// "line 2, column 14" (or the line alone when it names no column).
std::string RefusalPlace(int number, const PlatformError& error) {
    std::string place = "line " + std::to_string(number);
    if (error.Column() != 0 && !error.NamesColumn()) place += ", column " + std::to_string(error.Column());
    return place;
}

class Run {
public:
    Run(const CliOptions& o, Streams io, HIDLibrary<dataexchange_t>& lib) : o_(o), io_(io), lib_(lib), link_(lib) {}

    int Execute() {
        if (o_.command == Command::List) return List();
        if (o_.command == Command::UsartBridge && o_.listen.empty() && !PtyBridgeUnavailableReason().empty())
            return Fail(std::string(PtyBridgeUnavailableReason()), ExitUsage);

        MemoryOptions memory;
        const bool memoryTool =
            o_.command == Command::Eeprom || o_.command == Command::Rtc || o_.command == Command::I2cRegisters;
        if (memoryTool) {
            memory = ParseMemoryOptions(o_.memoryArgs);
            if (memory.help) {
                io_.out << memory.helpText;
                return ExitDone;
            }
            std::optional<std::string> error;
            if (!memory.error.empty()) error = memory.error;
            else error = PrepareMemoryCommand(memory, io_.in);
            if (error) {
                io_.err << "velquor-cli: " << *error << "\nRun 'velquor-cli " << o_.memoryArgs[0]
                        << (o_.memoryArgs[0] == "i2c" ? " " + o_.memoryArgs[1] : std::string()) << " --help'.\n";
                return ExitUsage;
            }
        }

        std::vector<Plan> plans;
        if (o_.command == Command::UsartSend || o_.command == Command::UsartTransact || o_.command == Command::Spi ||
            o_.command == Command::I2c) {
            std::vector<Entry> entries;
            if (!o_.scriptFile.empty()) {
                if (o_.scriptFile == "-") {
                    entries = EntriesFromScript(io_.in);
                } else {
                    // A folder opens as a file on some systems and reads as
                    // empty: it is refused like a file that cannot be read.
                    std::error_code ec;
                    const std::filesystem::path path = PathFromUtf8(o_.scriptFile);
                    const bool folder = std::filesystem::is_directory(path, ec);
                    std::ifstream file;
                    if (!folder) file.open(path);
                    if (folder || !file) {
                        const std::string why = folder ? "it is a directory" : std::strerror(errno);
                        return Fail("cannot read '" + o_.scriptFile + "': " + why, ExitUsage);
                    }
                    entries = EntriesFromScript(file);
                    if (file.bad()) return Fail("cannot read '" + o_.scriptFile + "'", ExitUsage);
                }
            } else {
                entries = EntriesFromArguments(o_.lines);
            }
            for (Entry& e : entries) {
                Plan plan{e, {}, {}, {}};
                if (const std::optional<PlatformError> error = Scan(o_.command, plan)) {
                    io_.err << "velquor-cli: " << RefusalPlace(e.number, *error) << ": " << error->what() << '\n';
                    if (o_.json) {
                        io_.out << "{\"line\":" << e.number << ",\"entry\":" << JsonString(e.text);
                        if (error->Column() != 0) io_.out << ",\"column\":" << error->Column();
                        io_.out << ",\"error\":" << JsonString(error->what()) << ",\"exit\":" << ExitRefused << "}\n";
                    }
                    return ExitRefused;
                }
                plans.push_back(std::move(plan));
            }
        }

        if (!FindDevice(lib_)) {
            const std::string hint = BoardAccessHint(lib_);
            return Fail(hint.empty() ? "no board found" : "no board found\nvelquor-cli: " + hint, ExitNoBoard);
        }
        try {
            switch (o_.command) {
                case Command::UsartSend: UsartSend(plans); break;
                case Command::UsartListen: return UsartListen();
                case Command::UsartTransact: UsartTransact(plans); break;
                case Command::UsartBridge: return UsartBridge();
                case Command::Spi: Spi(plans); break;
                case Command::SpiListen: return SpiListen();
                case Command::I2c: I2c(plans); break;
                case Command::Eeprom:
                case Command::Rtc:
                case Command::I2cRegisters: {
                    link_.Require(seq::I2cConfigure(link_, link_.record));
                    const int code = RunMemoryCommand(memory, io_, link_, link_.record, o_.json);
                    link_.sent.clear();
                    return code;
                }
                default: break;
            }
        } catch (const BoardLost& e) {
            io_.out.flush();
            return Fail(e.what(), ExitNoBoard);
        } catch (const OutputLost& lost) {
            if (lost.readerGone) return ExitDone;
            io_.err << "velquor-cli: cannot write standard output\n";
            return ExitNoBoard;
        }
        return ExitDone;
    }

private:
    // An error that ends the command: on standard error, and with --json as
    // one object on standard output too.
    int Fail(const std::string& text, int code) {
        io_.err << "velquor-cli: " << text << '\n';
        if (o_.json) {
            const std::size_t line = text.find('\n');
            io_.out << "{\"error\":" << JsonString(text.substr(0, line)) << ",\"exit\":" << code << "}\n";
            io_.out.flush();
        }
        return code;
    }

    // Hands what was written to standard output on; a failure means nobody
    // reads it any more.
    void Flush() {
        io_.out.flush();
        if (!io_.out) throw OutputLost{errno == EPIPE || ReaderGone(io_.outFd)};
    }

    int List() {
        const int examined = lib_.Enumerate();
        const std::string identity = DeviceIdentity();
        bool board = false;
        for (const std::string& path : lib_.DevicePaths) {
            const std::string description = lib_.DeviceNames[path];
            const bool isBoard = !board && description == identity;
            board = board || isBoard;
            const std::optional<std::string> why = isBoard ? std::nullopt : WhyUnopened(lib_, path);
            if (o_.json) {
                io_.out << "{\"path\":" << JsonString(path) << ",\"board\":" << (isBoard ? "true" : "false");
                if (why) io_.out << ",\"opens\":false,\"reason\":" << JsonString(*why);
                else io_.out << ",\"opens\":true,\"description\":" << JsonString(description);
                io_.out << "}\n";
            } else if (isBoard) {
                io_.out << path << "\tboard\t" << description << '\n';
            } else if (why) {
                io_.out << path << "\tcannot be opened" << (why->empty() ? "" : ": " + *why) << '\n';
            } else {
                io_.out << path << "\tnot the board\t" << description << '\n';
            }
        }
        if (!board)
            return Fail("no board found (" + std::to_string(examined) + " HID interface" + (examined == 1 ? "" : "s") +
                            " examined)",
                        ExitNoBoard);
        return ExitDone;
    }

    void Report(const Plan& plan, const std::vector<std::uint8_t>& read) {
        if (o_.json) {
            io_.out << "{\"line\":" << plan.entry.number << ",\"entry\":" << JsonString(plan.entry.text)
                    << ",\"sent\":[";
            for (std::size_t i = 0; i < link_.sent.size(); ++i)
                io_.out << (i ? "," : "") << JsonString(RecordHex(link_.sent[i]));
            io_.out << "],\"read\":[";
            for (std::size_t i = 0; i < read.size(); ++i) io_.out << (i ? "," : "") << JsonValue(read[i], o_.base);
            io_.out << "]}\n";
        } else {
            for (std::uint8_t b : read) io_.out << ValueText(b, o_.base) << '\n';
        }
        link_.sent.clear();
        Flush();
    }

    void UsartConfigureAndStart() {
        link_.Require(seq::UsartConfigure(link_, link_.record, o_.usart));
        // The speed was read when the options were; the board runs anyway.
        const std::string warning = UsartRateWarning(StrToInt(o_.usartSpeed));
        if (!warning.empty()) io_.err << "velquor-cli: " << warning << '\n';
        link_.Require(seq::UsartStart(link_, link_.record));
        link_.sent.clear();
    }

    void UsartSend(const std::vector<Plan>& plans) {
        UsartConfigureAndStart();
        for (const Plan& plan : plans) {
            link_.Require(seq::UsartSendBytes(link_, link_.record, plan.usartBytes));
            Report(plan, {});
        }
    }

    // Polls the board until told to stop, the count is reached or the
    // time is up. take() acknowledges and returns a waiting value, if any.
    // ExitShort when the time ran out before --count values came.
    template <typename Take>
    int Listen(Take&& take) {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        const bool usart = o_.command == Command::UsartListen;
        long received = 0;
        bool timedOut = false;
        std::vector<std::uint8_t> row;  // --dump: the row being filled
        while (!StopRequested()) {
            if (o_.count && received >= *o_.count) break;
            if (o_.timeout && std::chrono::duration<double>(Clock::now() - start).count() >= *o_.timeout) {
                timedOut = true;
                break;
            }
            link_.Require(link_.ReceiveRecord(link_.record));
            const std::optional<std::uint8_t> taken = take();
            link_.Require();
            link_.sent.clear();
            if (!taken) {
                if (ReaderGone(io_.outFd)) throw OutputLost{true};
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            const std::uint8_t value = *taken;
            ++received;
            const bool stamped = o_.timestamps != Timestamps::None;
            if (o_.json) {
                io_.out << '{';
                if (stamped) {
                    const std::string t = TimeText(o_.timestamps, start);
                    io_.out << "\"t\":" << (o_.timestamps == Timestamps::Relative ? t : JsonString(t)) << ',';
                }
                io_.out << "\"read\":" << JsonValue(value, o_.base) << "}\n";
            } else if (o_.dump) {
                row.push_back(value);
                if (row.size() < 16) continue;
                io_.out << DumpRow(static_cast<std::size_t>(received) - 16, row);
                row.clear();
            } else if (usart && o_.base == ValueBase::Decimal && !stamped) {
                io_.out.put(static_cast<char>(value));  // raw bytes
            } else {
                // Stamped USART bytes are written as hex, one a line.
                if (stamped) io_.out << TimeText(o_.timestamps, start) << ' ';
                io_.out << ValueText(value, usart && o_.base == ValueBase::Decimal ? ValueBase::Hex : o_.base) << '\n';
            }
            Flush();
        }
        if (!row.empty()) {
            io_.out << DumpRow(static_cast<std::size_t>(received) - row.size(), row);
            Flush();
        }
        if (timedOut && o_.count && received < *o_.count) {
            return Fail(std::to_string(received) + " of " + std::to_string(*o_.count) +
                            " values came before the timeout",
                        ExitShort);
        }
        return ExitDone;
    }

    int UsartListen() {
        UsartConfigureAndStart();
        AtEnd stop([&] { static_cast<void>(seq::UsartStop(link_, link_.record)); });
        return Listen([&] { return seq::UsartTakeValue(link_, link_.record); });
    }

    // Sends the entries, then writes what comes back until the line has been
    // quiet for --wait milliseconds.
    void UsartTransact(const std::vector<Plan>& plans) {
        UsartConfigureAndStart();
        AtEnd stop([&] { static_cast<void>(seq::UsartStop(link_, link_.record)); });
        for (const Plan& plan : plans) {
            link_.Require(seq::UsartSendBytes(link_, link_.record, plan.usartBytes));
            if (o_.json) Report(plan, {});
            link_.sent.clear();
        }
        using Clock = std::chrono::steady_clock;
        auto last = Clock::now();
        const auto quiet = std::chrono::milliseconds(o_.waitMs);
        std::vector<std::uint8_t> answer;
        while (!StopRequested()) {
            link_.Require(link_.ReceiveRecord(link_.record));
            const std::optional<std::uint8_t> value = seq::UsartTakeValue(link_, link_.record);
            link_.Require();
            link_.sent.clear();
            if (value) {
                last = Clock::now();
                answer.push_back(*value);
                if (o_.json) continue;
                if (o_.base == ValueBase::Decimal) io_.out.put(static_cast<char>(*value));
                else io_.out << ValueText(*value, ValueBase::Hex) << '\n';
                Flush();
                continue;
            }
            if (Clock::now() - last >= quiet) break;
            if (ReaderGone(io_.outFd)) throw OutputLost{true};
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (o_.json) {
            io_.out << "{\"answer\":[";
            for (std::size_t i = 0; i < answer.size(); ++i) io_.out << (i ? "," : "") << JsonValue(answer[i], o_.base);
            io_.out << "]}\n";
            Flush();
        }
    }

    int UsartBridge() {
        UsartConfigureAndStart();
        AtEnd stop([&] { static_cast<void>(seq::UsartStop(link_, link_.record)); });
        UsartRelay relay(link_, o_.usart, static_cast<std::uint32_t>(StrToInt(o_.usartSpeed)), io_.err);
        if (o_.listen.empty()) return RunPtyBridge(relay, o_.link, io_.out, io_.err);
        std::string error;
        return RunNetBridge(relay, *ParseListenAddress(o_.listen, &error), io_.out, io_.err);
    }

    void SpiConfigure() {
        link_.Require(seq::SpiConfigure(link_, link_.record, o_.spi));
        link_.sent.clear();
    }

    void Spi(const std::vector<Plan>& plans) {
        SpiConfigure();
        for (const Plan& plan : plans) {
            std::vector<std::uint8_t> read;
            std::size_t next = 0;
            for (;;) {
                const bool awaitsValue = seq::SpiSendRun(link_, link_.record, plan.spi, next);
                link_.Require();
                if (!awaitsValue) break;
                if (SpiFetch(read)) continue;
                // What did arrive is printed before the command ends.
                Report(plan, read);
                throw BoardLost();
            }
            Report(plan, read);
        }
    }

    // The value of one read request, fetched as the window's poller fetches
    // it: read until a reply has no value waiting, acknowledging each value.
    // False when the first reply brings no value: the value was lost, and
    // the board no longer answers as it should.
    bool SpiFetch(std::vector<std::uint8_t>& read) {
        const std::size_t before = read.size();
        for (;;) {
            link_.Require(link_.ReceiveRecord(link_.record));
            const std::optional<std::uint8_t> value = seq::SpiTakeValue(link_, link_.record, seq::SpiAckFor::Master);
            link_.Require();
            if (!value) break;
            read.push_back(*value);
        }
        return read.size() != before;
    }

    int SpiListen() {
        SpiConfigure();
        AtEnd stop([&] { static_cast<void>(seq::SpiStop(link_, link_.record)); });
        return Listen([&] { return seq::SpiTakeValue(link_, link_.record, seq::SpiAckFor::Slave); });
    }

    void I2c(const std::vector<Plan>& plans) {
        link_.Require(seq::I2cConfigure(link_, link_.record));
        link_.sent.clear();
        bool open = false;  // inside a transaction (a start without its stop)
        for (const Plan& plan : plans) {
            // A failed fetch ends the command before the line is reported,
            // so every byte reported came.
            std::vector<std::uint8_t> read;
            seq::I2cSendSteps(link_, link_.record, plan.i2c.steps,
                              [&](std::optional<std::uint8_t> value, bool) { read.push_back(value.value_or(0)); });
            link_.Require();
            for (const I2cStep& step : plan.i2c.steps) {
                if (step.action == I2cAction::StartCondition) open = true;
                if (step.action == I2cAction::StopCondition) open = false;
            }
            Report(plan, read);
        }
        // The window leaves a transaction open for the next line; the
        // program has no next line, so the bus is not left held.
        if (open) {
            seq::I2cSendSteps(link_, link_.record, {{I2cAction::StopCondition}}, {});
            link_.Require();
            io_.err << "velquor-cli: the last line left an I2C transaction open: ended it with a stop condition\n";
        }
    }

    const CliOptions& o_;
    Streams io_;
    HIDLibrary<dataexchange_t>& lib_;
    HidLink link_;
};

}  // namespace

void RequestStop() { stopRequested = true; }
bool StopRequested() { return stopRequested; }
void ClearStopRequest() { stopRequested = false; }

int RunCli(const std::vector<std::string>& args, Streams io, std::shared_ptr<device::HidPlatform> platform) {
    const auto start = TraceWriter::Clock::now();
    const CliOptions o = ParseCliOptions(args);
    if (!o.error.empty()) {
        io.err << "velquor-cli: " << o.error << "\nRun '" << o.errorHelp << " --help'.\n";
        if (JsonAsked(args)) io.out << JsonError(o.error, ExitUsage);
        return ExitUsage;
    }
    if (o.usageOnly) {
        io.err << o.text;
        if (o.json) io.out << JsonError("no command given", ExitUsage);
        return ExitUsage;
    }
    if (!o.text.empty()) {
        io.out << o.text;
        return ExitDone;
    }

    sim::ProgramBoard board([&io](const std::string& message) { io.err << "velquor-cli: " << message << '\n'; });
    if (!platform && o.simulate) {
        if (!board.Simulate(o.simFaults, {o.simEeprom, o.simState})) return ExitUsage;
        platform = board.Demo().platform;
    }
    HIDLibrary<dataexchange_t> lib = platform ? HIDLibrary<dataexchange_t>(platform) : HIDLibrary<dataexchange_t>();
    // Records go only to the board the lookup identified, as in the window.
    lib.GuardExchanges(true);

    if (!o.traceFile.empty() && !board.Trace(lib, PathFromUtf8(o.traceFile), o.traceFile, start)) return ExitUsage;
    Run run(o, io, lib);
    int code = run.Execute();
    if (!board.Finish(lib, o.simState) && code == ExitDone) code = ExitFile;
    return code;
}

}  // namespace cli
