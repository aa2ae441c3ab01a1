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

#include "cli/Bridge.h"
#include "cli/CliOptions.h"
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
#include "device/TraceWriter.h"
#include "session/BoardBus.h"
#include "session/Lookup.h"
#include "session/StartUp.h"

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
            AppendHexByte(s, row[i], HexCase::Lower);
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
    Run(const CliOptions& o, Streams io, HIDLibrary<dataexchange_t>& lib) : o_(o), io_(io), lib_(lib), bus_(lib) {}

    int Execute() {
        if (o_.command == Command::List) return List();
        if (o_.command == Command::UsartBridge && o_.listen.empty() && !PtyBridgeUnavailableReason().empty())
            return Fail(std::string(PtyBridgeUnavailableReason()), ExitUsage);
        // Everything the command sends is read whole before the board is touched.
        MemoryOptions memory = o_.memory;
        if (const std::optional<int> code = PrepareMemory(memory)) return *code;
        std::vector<Plan> plans;
        if (const std::optional<int> code = ReadPlans(plans)) return *code;
        try {
            session::FindBoard(lib_);
        } catch (const session::BoardNotFound& e) {
            return Fail(e.Hint().empty() ? e.what() : std::string(e.what()) + "\nvelquor-cli: " + e.Hint(),
                        ExitNoBoard);
        }
        return OnTheBoard(plans, memory);
    }

private:
    // An error that ends the command: on standard error, and with --json as
    // one object on standard output too.
    int Fail(const std::string& text, int code) {
        io_.err << "velquor-cli: " << text << '\n';
        if (o_.json) {
            io_.out << JsonError(text.substr(0, text.find('\n')), code);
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

    bool MemoryTool() const {
        return o_.command == Command::Eeprom || o_.command == Command::Rtc || o_.command == Command::I2cRegisters;
    }

    // The memory tools' input file and job, checked against the part.
    std::optional<int> PrepareMemory(MemoryOptions& memory) {
        if (!MemoryTool()) return std::nullopt;
        const std::optional<std::string> error = PrepareMemoryCommand(memory, io_.in);
        if (!error) return std::nullopt;
        io_.err << "velquor-cli: " << *error << "\nRun '" << o_.commandName << " --help'.\n";
        if (o_.json) io_.out << JsonError(*error, ExitUsage);
        return ExitUsage;
    }

    // The entries of a command that sends them, each read by its page's
    // grammar: the first refused one ends the command with ExitRefused.
    std::optional<int> ReadPlans(std::vector<Plan>& plans) {
        if (o_.command != Command::UsartSend && o_.command != Command::UsartTransact && o_.command != Command::Spi &&
            o_.command != Command::I2c)
            return std::nullopt;
        std::vector<Entry> entries;
        if (const std::optional<int> code = ReadEntries(entries)) return *code;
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
        return std::nullopt;
    }

    // The LINE arguments, or the lines of -f FILE (- for standard input).
    std::optional<int> ReadEntries(std::vector<Entry>& entries) {
        if (o_.scriptFile.empty()) {
            entries = EntriesFromArguments(o_.lines);
            return std::nullopt;
        }
        if (o_.scriptFile == "-") {
            entries = EntriesFromScript(io_.in);
            return std::nullopt;
        }
        // A folder opens as a file on some systems and reads as empty: it is
        // refused like a file that cannot be read.
        std::error_code ec;
        const std::filesystem::path path = session::PathFromUtf8(o_.scriptFile);
        const bool folder = std::filesystem::is_directory(path, ec);
        std::ifstream file;
        if (!folder) file.open(path);
        if (folder || !file) {
            const std::string why = folder ? "it is a directory" : std::strerror(errno);
            return Fail("cannot read '" + o_.scriptFile + "': " + why, ExitUsage);
        }
        entries = EntriesFromScript(file);
        if (file.bad()) return Fail("cannot read '" + o_.scriptFile + "'", ExitUsage);
        return std::nullopt;
    }

    // The command on the board that was found; a lost board or a reader that
    // went away ends it.
    int OnTheBoard(const std::vector<Plan>& plans, const MemoryOptions& memory) {
        // The JSON report lists the records each entry sent.
        bus_.Link().KeepSent(o_.json && !plans.empty());
        try {
            switch (o_.command) {
                case Command::UsartSend: UsartSend(plans); break;
                case Command::UsartListen: return UsartListen();
                case Command::UsartTransact: UsartTransact(plans); break;
                case Command::UsartBridge: return UsartBridge();
                case Command::Spi: return Spi(plans);
                case Command::SpiListen: return SpiListen();
                case Command::I2c: I2c(plans); break;
                case Command::Eeprom:
                case Command::Rtc:
                case Command::I2cRegisters: bus_.I2cConfigure(); return RunMemoryCommand(memory, io_, bus_, o_.json);
                default: break;
            }
        } catch (const session::BoardLost& e) {
            io_.out.flush();
            return Fail(e.what(), ExitNoBoard);
        } catch (const OutputLost& lost) {
            if (lost.readerGone) return ExitDone;
            // Standard output is what failed: the error goes to standard error only.
            io_.err << "velquor-cli: cannot write standard output\n";
            return ExitNoBoard;
        }
        return ExitDone;
    }

    int List() {
        const session::DeviceList list = session::ListDevices(lib_);
        for (const session::DeviceEntry& e : list.entries) {
            if (o_.json) {
                io_.out << "{\"path\":" << JsonString(e.path) << ",\"board\":" << (e.board ? "true" : "false");
                if (!e.opens) io_.out << ",\"opens\":false,\"reason\":" << JsonString(e.reason);
                else io_.out << ",\"opens\":true,\"description\":" << JsonString(e.description);
                io_.out << "}\n";
            } else if (e.board) {
                io_.out << e.path << "\tboard\t" << e.description << '\n';
            } else if (!e.opens) {
                io_.out << e.path << "\tcannot be opened" << (e.reason.empty() ? "" : ": " + e.reason) << '\n';
            } else {
                io_.out << e.path << "\tnot the board\t" << e.description << '\n';
            }
        }
        if (!list.BoardFound())
            return Fail("no board found (" + std::to_string(list.examined) + " HID interface" +
                            (list.examined == 1 ? "" : "s") + " examined)",
                        ExitNoBoard);
        return ExitDone;
    }

    // One entry's outcome: with --json the records it sent and the values
    // read, otherwise the values one a line.
    void Report(const Plan& plan, const std::vector<std::uint8_t>& read) {
        const std::vector<dataexchange_t> sent = bus_.TakeSent();
        if (o_.json) {
            io_.out << "{\"line\":" << plan.entry.number << ",\"entry\":" << JsonString(plan.entry.text)
                    << ",\"sent\":[";
            for (std::size_t i = 0; i < sent.size(); ++i) io_.out << (i ? "," : "") << JsonString(RecordHex(sent[i]));
            io_.out << "],\"read\":[";
            for (std::size_t i = 0; i < read.size(); ++i) io_.out << (i ? "," : "") << JsonValue(read[i], o_.base);
            io_.out << "]}\n";
        } else {
            for (std::uint8_t b : read) io_.out << ValueText(b, o_.base) << '\n';
        }
        Flush();
    }

    // --- USART

    void UsartConfigureAndStart() {
        bus_.UsartConfigure(o_.usart);
        // The speed was read when the options were; the board runs anyway.
        const std::string warning = UsartRateWarning(StrToInt(o_.usartSpeed));
        if (!warning.empty()) io_.err << "velquor-cli: " << warning << '\n';
        bus_.UsartStart();
        bus_.TakeSent();
    }

    void UsartSend(const std::vector<Plan>& plans) {
        UsartConfigureAndStart();
        for (const Plan& plan : plans) {
            bus_.UsartSend(plan.usartBytes);
            Report(plan, {});
        }
    }

    // Writes each value a listen takes as --json, --dump, --hex or
    // --timestamps ask.
    class ListenPrinter {
    public:
        ListenPrinter(Run& run, bool usart) : run_(run), usart_(usart) {}

        void Value(std::uint8_t value) {
            const CliOptions& o = run_.o_;
            std::ostream& out = run_.io_.out;
            ++received_;
            const bool stamped = o.timestamps != Timestamps::None;
            if (o.json) {
                out << '{';
                if (stamped) {
                    const std::string t = TimeText(o.timestamps, start_);
                    out << "\"t\":" << (o.timestamps == Timestamps::Relative ? t : JsonString(t)) << ',';
                }
                out << "\"read\":" << JsonValue(value, o.base) << "}\n";
            } else if (o.dump) {
                row_.push_back(value);
                if (row_.size() < 16) return;
                out << DumpRow(received_ - 16, row_);
                row_.clear();
            } else if (usart_ && o.base == ValueBase::Decimal && !stamped) {
                out.put(static_cast<char>(value));  // raw bytes
            } else {
                // Stamped USART bytes are written as hex, one a line.
                if (stamped) out << TimeText(o.timestamps, start_) << ' ';
                out << ValueText(value, usart_ && o.base == ValueBase::Decimal ? ValueBase::Hex : o.base) << '\n';
            }
            // A stream that never leaves the board idle still shows promptly.
            if (std::chrono::steady_clock::now() - flushed_ >= MostHeld) Flush();
        }
        // Before a wait for the board: what came so far goes out in one write.
        void Flush() {
            run_.Flush();
            flushed_ = std::chrono::steady_clock::now();
        }
        // The last, partly filled row of a dump.
        void End() {
            if (!row_.empty()) run_.io_.out << DumpRow(received_ - row_.size(), row_);
            Flush();
        }

    private:
        // Output is written in batches: before each wait for the board, or
        // after this long while values keep coming.
        static constexpr std::chrono::milliseconds MostHeld{50};

        Run& run_;
        bool usart_;
        std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
        std::chrono::steady_clock::time_point flushed_ = start_;
        std::size_t received_ = 0;
        std::vector<std::uint8_t> row_;  // --dump: the row being filled
    };

    // Takes values until told to stop, the count is reached or the time is
    // up. ExitShort when the time ran out before --count values came.
    int Listen(session::ListenTo from) {
        ListenPrinter printer(*this, from == session::ListenTo::Usart);
        session::ListenOptions options;
        if (o_.count) options.count = static_cast<std::size_t>(*o_.count);
        if (o_.timeout)
            options.timeout = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(*o_.timeout));
        options.onValue = [&](std::uint8_t value) { printer.Value(value); };
        options.stopRequested = [] { return StopRequested(); };
        options.pause = [this, &printer] {
            printer.Flush();
            if (ReaderGone(io_.outFd)) throw OutputLost{true};
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        const session::ListenResult result = session::Listen(bus_, from, options);
        printer.End();
        if (result.timedOut && o_.count && result.received < static_cast<std::size_t>(*o_.count)) {
            return Fail(std::to_string(result.received) + " of " + std::to_string(*o_.count) +
                            " values came before the timeout",
                        ExitShort);
        }
        return ExitDone;
    }

    int UsartListen() {
        UsartConfigureAndStart();
        AtEnd stop([&] { bus_.UsartStop(); });
        return Listen(session::ListenTo::Usart);
    }

    // Sends the entries, then writes what comes back until the line has been
    // quiet for --wait milliseconds.
    void UsartTransact(const std::vector<Plan>& plans) {
        UsartConfigureAndStart();
        AtEnd stop([&] { bus_.UsartStop(); });
        for (const Plan& plan : plans) {
            bus_.UsartSend(plan.usartBytes);
            if (o_.json) Report(plan, {});
        }
        bus_.Link().KeepSent(false);
        using Clock = std::chrono::steady_clock;
        auto last = Clock::now();
        auto flushed = last;
        const auto quiet = std::chrono::milliseconds(o_.waitMs);
        std::vector<std::uint8_t> answer;
        while (!StopRequested()) {
            if (const std::optional<std::uint8_t> value = bus_.UsartTake()) {
                last = Clock::now();
                answer.push_back(*value);
                if (o_.json) continue;
                if (o_.base == ValueBase::Decimal) io_.out.put(static_cast<char>(*value));
                else io_.out << ValueText(*value, ValueBase::Hex) << '\n';
                // A long answer that never pauses still shows promptly.
                if (last - flushed >= std::chrono::milliseconds(50)) {
                    Flush();
                    flushed = last;
                }
                continue;
            }
            // Nothing waiting: what came so far goes out in one write before
            // the wait, not one write a byte.
            Flush();
            flushed = Clock::now();
            if (Clock::now() - last >= quiet) break;
            if (ReaderGone(io_.outFd)) throw OutputLost{true};
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Flush();
        if (o_.json) {
            io_.out << "{\"answer\":[";
            for (std::size_t i = 0; i < answer.size(); ++i) io_.out << (i ? "," : "") << JsonValue(answer[i], o_.base);
            io_.out << "]}\n";
            Flush();
        }
    }

    int UsartBridge() {
        UsartConfigureAndStart();
        AtEnd stop([&] { bus_.UsartStop(); });
        UsartRelay relay(bus_, o_.usart, static_cast<std::uint32_t>(StrToInt(o_.usartSpeed)), io_.err);
        if (o_.listen.empty()) return RunPtyBridge(relay, o_.link, io_.out, io_.err);
        std::string error;
        return RunNetBridge(relay, *ParseListenAddress(o_.listen, &error),
                            std::chrono::milliseconds(static_cast<long long>(o_.idleTimeout * 1000)), io_.out, io_.err);
    }

    // --- SPI

    int Spi(const std::vector<Plan>& plans) {
        bus_.SpiConfigure(o_.spi);
        bus_.TakeSent();
        for (const Plan& plan : plans) {
            try {
                Report(plan, bus_.SpiRunLine(plan.spi));
            } catch (const session::NoReply& e) {
                // What did arrive is printed before the command ends.
                Report(plan, e.Read());
                return Fail(e.what(), ExitNoBoard);
            }
        }
        return ExitDone;
    }

    int SpiListen() {
        bus_.SpiConfigure(o_.spi);
        AtEnd stop([&] { bus_.SpiStop(); });
        return Listen(session::ListenTo::SpiSlave);
    }

    // --- I2C

    void I2c(const std::vector<Plan>& plans) {
        bus_.I2cConfigure();
        bus_.TakeSent();
        bool open = false;  // inside a transaction (a start without its stop)
        for (const Plan& plan : plans) {
            // A failed fetch ends the command before the line is reported,
            // so every byte reported came.
            const std::vector<std::uint8_t> read = bus_.I2cRunSteps(plan.i2c.steps);
            for (const I2cStep& step : plan.i2c.steps) {
                if (step.action == I2cAction::StartCondition) open = true;
                if (step.action == I2cAction::StopCondition) open = false;
            }
            Report(plan, read);
        }
        // The window leaves a transaction open for the next line; the
        // program has no next line, so the bus is not left held.
        if (open) {
            bus_.I2cRunSteps({{I2cAction::StopCondition}});
            io_.err << "velquor-cli: the last line left an I2C transaction open: ended it with a stop condition\n";
        }
    }

    const CliOptions& o_;
    Streams io_;
    HIDLibrary<dataexchange_t>& lib_;
    session::BoardBus bus_;
};

}  // namespace

void RequestStop() { stopRequested = true; }
bool StopRequested() { return stopRequested; }
void ClearStopRequest() { stopRequested = false; }

int RunCli(const std::vector<std::string>& args, Streams io, std::shared_ptr<device::HidPlatform> platform) {
    const auto begin = TraceWriter::Clock::now();
    const CliOptions o = ParseCliOptions(args);
    if (!o.error.empty()) {
        io.err << "velquor-cli: " << o.error << "\nRun '" << o.errorHelp << " --help'.\n";
        if (JsonAsked(args)) io.out << JsonError(o.error, ExitUsage);
        return ExitUsage;
    }
    if (o.usageOnly) {
        io.err << o.text;
        if (JsonAsked(args)) io.out << JsonError("no command given", ExitUsage);
        return ExitUsage;
    }
    if (!o.text.empty()) {
        // --help and --version: with --json, one object holding the text.
        if (JsonAsked(args))
            io.out << "{\"" << (o.version ? "version" : "help")
                   << "\":" << JsonString(o.text.substr(0, o.text.find_last_not_of('\n') + 1)) << "}\n";
        else io.out << o.text;
        return ExitDone;
    }

    session::StartOptions start;
    start.simulate = o.simulate;
    start.faults = o.simFaults;
    start.simEeprom = o.simEeprom;
    start.simState = o.simState;
    start.traceFile = o.traceFile;
    std::string lastReport;  // for the JSON object of a state file not written
    const auto report = [&io, &lastReport](const std::string& message) {
        io.err << "velquor-cli: " << message << '\n';
        lastReport = message;
    };
    // An error the run ends with before or after the command: with --json
    // one object on standard output too.
    const auto fail = [&](const std::string& message, int code) {
        report(message);
        if (o.json) io.out << JsonError(message, code);
        return code;
    };
    std::optional<session::StartUp> startUp;
    try {
        startUp.emplace(start, report, platform);
    } catch (const session::StartError& e) {
        return fail(e.what(), ExitUsage);
    }
    HIDLibrary<dataexchange_t> lib(startUp->Platform());
    // Records go only to the board the lookup identified, as in the window.
    lib.GuardExchanges(true);
    try {
        startUp->Trace(lib, begin);
    } catch (const session::StartError& e) {
        return fail(e.what(), ExitUsage);
    }
    Run run(o, io, lib);
    int code = run.Execute();
    if (!startUp->Finish(lib) && code == ExitDone) {
        code = ExitFile;
        if (o.json) io.out << JsonError(lastReport, code);
    }
    return code;
}

}  // namespace cli
