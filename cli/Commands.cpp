#include "cli/Commands.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <optional>
#include <thread>

#include "app/TraceWriter.h"
#include "cli/Bridge.h"
#include "cli/HidLink.h"
#include "cli/CliOptions.h"
#include "cli/JsonText.h"
#include "cli/MemoryCommands.h"
#include "cli/ScriptLines.h"
#include "core/Bcd.h"
#include "core/BusSequences.h"
#include "core/I2cLine.h"
#include "core/SpiEntryScan.h"
#include "core/UsartEntry.h"
#include "device/BoardAccess.h"
#include "device/FindDevice.h"
#include "sim/SimPlatform.h"
#include "sim/SimState.h"

namespace cli {

namespace {

volatile std::sig_atomic_t stopRequested = 0;

std::string ValueText(std::uint8_t b, ValueBase base) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    switch (base) {
        case ValueBase::Hex: return std::string{Hex[b >> 4], Hex[b & 0x0F]};
        case ValueBase::Bcd: return ReceivedValueText(b, true);
        case ValueBase::Decimal: break;
    }
    return std::to_string(b);
}

// What one entry sends, read before anything goes out.
struct Plan {
    Entry entry;
    std::vector<std::uint8_t> usartBytes;
    SpiEntryScan spi;
    i2c::LineSteps i2c;
};

// The parser's verdict on one entry: its error text, or nothing.
std::optional<std::string> Scan(Command command, Plan& plan) {
    try {
        switch (command) {
            case Command::UsartSend: {
                const UsartEntryScan scan = ScanUsartEntry(plan.entry.text);
                if (scan.error) return scan.error->what();
                plan.usartBytes = scan.bytes;
                return std::nullopt;
            }
            case Command::Spi:
                plan.spi = ScanSpiEntry(plan.entry.text);
                if (plan.spi.error) return plan.spi.error->what();
                return std::nullopt;
            case Command::I2c:
                plan.i2c = i2c::ScanI2cLine(std::string_view(plan.entry.text));
                if (plan.i2c.error) return plan.i2c.error->what();
                return std::nullopt;
            default:
                return std::nullopt;
        }
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
}

class Run {
public:
    Run(const CliOptions& o, Streams io, HIDLibrary<dataexchange_t>& lib) : o_(o), io_(io), lib_(lib), link_(lib) {}

    int Execute() {
        if (o_.command == Command::List) return List();

        MemoryOptions memory;
        if (o_.command == Command::Memory) {
            memory = ParseMemoryOptions(o_.memoryArgs);
            if (memory.help) {
                io_.out << memory.helpText;
                return ExitDone;
            }
            std::optional<std::string> error;
            if (!memory.error.empty()) error = memory.error;
            else error = PrepareMemoryCommand(memory);
            if (error) {
                io_.err << "velquor-cli: " << *error << "\nTry 'velquor-cli " << o_.memoryArgs[0] << " --help'.\n";
                return ExitUsage;
            }
        }

        std::vector<Plan> plans;
        if (o_.command == Command::UsartSend || o_.command == Command::Spi || o_.command == Command::I2c) {
            std::vector<Entry> entries;
            if (!o_.scriptFile.empty()) {
                if (o_.scriptFile == "-") {
                    entries = EntriesFromScript(io_.in);
                } else {
                    std::ifstream file(o_.scriptFile);
                    if (!file) {
                        io_.err << "velquor-cli: cannot read '" << o_.scriptFile << "'\n";
                        return ExitUsage;
                    }
                    entries = EntriesFromScript(file);
                }
            } else {
                entries = EntriesFromArguments(o_.lines);
            }
            for (Entry& e : entries) {
                Plan plan{e, {}, {}, {}};
                if (const std::optional<std::string> error = Scan(o_.command, plan)) {
                    io_.err << "velquor-cli: line " << e.number << ": " << *error << '\n';
                    if (o_.json)
                        io_.out << "{\"line\":" << e.number << ",\"entry\":" << JsonString(e.text)
                                << ",\"error\":" << JsonString(*error) << "}\n";
                    return ExitRefused;
                }
                plans.push_back(std::move(plan));
            }
        }

        if (!FindDevice(lib_)) {
            io_.err << "velquor-cli: no board found\n";
            const std::string hint = BoardAccessHint(lib_);
            if (!hint.empty()) io_.err << "velquor-cli: " << hint << '\n';
            return ExitNoBoard;
        }
        try {
            switch (o_.command) {
                case Command::UsartSend: UsartSend(plans); break;
                case Command::UsartListen: UsartListen(); break;
                case Command::UsartBridge: return UsartBridge();
                case Command::Spi: Spi(plans); break;
                case Command::SpiListen: SpiListen(); break;
                case Command::I2c: I2c(plans); break;
                case Command::Memory: {
                    seq::I2cConfigure(link_, link_.record);
                    const int code = RunMemoryCommand(memory, io_, link_, link_.record, o_.json);
                    link_.sent.clear();
                    return code;
                }
                default: break;
            }
        } catch (const BoardLost& e) {
            io_.out.flush();
            io_.err << "velquor-cli: " << e.what() << '\n';
            if (o_.json) io_.out << "{\"error\":" << JsonString(e.what()) << "}\n";
            return ExitNoBoard;
        }
        return ExitDone;
    }

private:
    int List() {
        lib_.Enumerate();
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
        if (!board) {
            io_.err << "velquor-cli: no board found\n";
            return ExitNoBoard;
        }
        return ExitDone;
    }

    void Report(const Plan& plan, const std::vector<std::uint8_t>& read) {
        if (o_.json) {
            io_.out << "{\"line\":" << plan.entry.number << ",\"entry\":" << JsonString(plan.entry.text)
                    << ",\"sent\":[";
            for (std::size_t i = 0; i < link_.sent.size(); ++i)
                io_.out << (i ? "," : "") << JsonString(RecordHex(link_.sent[i]));
            io_.out << "],\"read\":[";
            for (std::size_t i = 0; i < read.size(); ++i)
                io_.out << (i ? "," : "") << JsonString(ValueText(read[i], o_.base));
            io_.out << "]}\n";
        } else {
            for (std::uint8_t b : read) io_.out << ValueText(b, o_.base) << '\n';
        }
        io_.out.flush();
        link_.sent.clear();
    }

    void UsartConfigureAndStart() {
        seq::UsartConfigure(link_, link_.record, o_.usart);
        seq::UsartStart(link_, link_.record);
        link_.sent.clear();
    }

    void UsartSend(const std::vector<Plan>& plans) {
        UsartConfigureAndStart();
        for (const Plan& plan : plans) {
            seq::UsartTransmitBytes(link_, link_.record, plan.usartBytes);
            Report(plan, {});
        }
    }

    // Polls the board until told to stop, the count is reached or the
    // time is up. take() acknowledges and returns a waiting value, if any.
    template <typename Take>
    void Listen(Take&& take) {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        long received = 0;
        while (!StopRequested()) {
            if (o_.count && received >= *o_.count) break;
            if (o_.timeout && std::chrono::duration<double>(Clock::now() - start).count() >= *o_.timeout) break;
            link_.ReceiveRecord(link_.record);
            const std::optional<std::uint8_t> taken = take();
            link_.sent.clear();
            if (!taken) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            const std::uint8_t value = *taken;
            ++received;
            if (o_.json) {
                io_.out << "{\"read\":" << JsonString(ValueText(value, o_.base == ValueBase::Decimal && o_.command == Command::UsartListen ? ValueBase::Hex : o_.base)) << "}\n";
            } else if (o_.command == Command::UsartListen && o_.base == ValueBase::Decimal) {
                io_.out.put(static_cast<char>(value));  // raw bytes
            } else {
                io_.out << ValueText(value, o_.base) << '\n';
            }
            io_.out.flush();
        }
    }

    void UsartListen() {
        UsartConfigureAndStart();
        Listen([&] { return seq::UsartTakeValue(link_, link_.record); });
        seq::UsartStop(link_, link_.record);
    }

    int UsartBridge() {
        UsartConfigureAndStart();
        const int code = RunBridge(link_, o_.link, io_.out, io_.err);
        seq::UsartStop(link_, link_.record);
        return code;
    }

    void SpiConfigure() {
        seq::SpiConfigure(link_, link_.record, o_.spi);
        link_.sent.clear();
    }

    void Spi(const std::vector<Plan>& plans) {
        SpiConfigure();
        for (const Plan& plan : plans) {
            const seq::SpiLineResult sent = seq::SpiSendLine(link_, link_.record, plan.spi);
            // As the window's poller after a read request: read until a reply
            // has no value waiting, acknowledging each value.
            std::vector<std::uint8_t> read;
            while (sent.readRequested) {
                link_.ReceiveRecord(link_.record);
                const std::optional<std::uint8_t> value = seq::SpiTakeValue(link_, link_.record, seq::SpiAckFor::Master);
                if (!value) break;
                read.push_back(*value);
            }
            Report(plan, read);
        }
    }

    void SpiListen() {
        SpiConfigure();
        Listen([&] { return seq::SpiTakeValue(link_, link_.record, seq::SpiAckFor::Slave); });
        seq::SpiStop(link_, link_.record);
    }

    void I2c(const std::vector<Plan>& plans) {
        seq::I2cConfigure(link_, link_.record);
        link_.sent.clear();
        for (const Plan& plan : plans) {
            // A failed fetch throws BoardLost in the link, so every byte comes.
            std::vector<std::uint8_t> read;
            seq::I2cRunSteps(link_, link_.record, plan.i2c.steps,
                             [&](std::optional<std::uint8_t> value, bool) { read.push_back(value.value_or(0)); });
            Report(plan, read);
        }
    }

    const CliOptions& o_;
    Streams io_;
    HIDLibrary<dataexchange_t>& lib_;
    HidLink link_;
};

}  // namespace

void RequestStop() { stopRequested = 1; }
bool StopRequested() { return stopRequested != 0; }
void ClearStopRequest() { stopRequested = 0; }

int RunCli(const std::vector<std::string>& args, Streams io, std::shared_ptr<device::HidPlatform> platform) {
    const auto start = TraceWriter::Clock::now();
    const CliOptions o = ParseCliOptions(args);
    if (!o.error.empty()) {
        io.err << "velquor-cli: " << o.error << "\nTry 'velquor-cli --help'.\n";
        return ExitUsage;
    }
    if (o.help) {
        io.out << HelpText(o.helpTopic);
        return ExitDone;
    }
    if (o.version) {
        io.out << CliVersionText();
        return ExitDone;
    }

    sim::DemoSetup demo;
    if (!platform && o.simulate) {
        demo = sim::MakeDemoSetup();
        platform = demo.platform;
        try {
            if (!o.simState.empty()) sim::LoadSimState(*demo.board, o.simState);
            if (!o.simEeprom.empty()) sim::ChooseSimEeprom(*demo.board, o.simEeprom);
        } catch (const std::exception& e) {
            io.err << "velquor-cli: " << e.what() << '\n';
            return ExitUsage;
        }
    } else if (!o.simState.empty() || !o.simEeprom.empty()) {
        io.err << "velquor-cli: --sim-eeprom and --sim-state go with --simulate\nTry 'velquor-cli --help'.\n";
        return ExitUsage;
    }
    HIDLibrary<dataexchange_t> lib = platform ? HIDLibrary<dataexchange_t>(platform) : HIDLibrary<dataexchange_t>();
    // Records go only to the board the lookup identified, as in the window.
    lib.GuardExchanges(true);

    std::unique_ptr<TraceWriter> trace;
    if (!o.traceFile.empty()) {
        trace = std::make_unique<TraceWriter>(o.traceFile, start);
        if (!trace->Ok()) {
            io.err << "velquor-cli: cannot open trace file '" << o.traceFile << "': " << trace->OpenError() << '\n';
            return ExitUsage;
        }
        TraceWriter* writer = trace.get();
        lib.SetExchangeObserver(
            [writer](char direction, const dataexchange_t& record, bool ok) { writer->Record(direction, record, ok); });
    }
    Run run(o, io, lib);
    int code = run.Execute();
    lib.SetExchangeObserver(nullptr);
    if (demo.board && !o.simState.empty()) {
        try {
            sim::SaveSimState(*demo.board, o.simState);
        } catch (const std::exception& e) {
            io.err << "velquor-cli: " << e.what() << '\n';
            if (code == ExitDone) code = ExitFile;
        }
    }
    return code;
}

}  // namespace cli
