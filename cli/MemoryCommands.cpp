#include "cli/MemoryCommands.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <ostream>

#include "cli/JsonText.h"
#include "core/EepromParts.h"
#include "core/HexDumpText.h"
#include "core/MemoryFile.h"
#include "core/PlatformError.h"
#include "core/RegisterAccess.h"

namespace cli {

namespace {

using Kind = MemoryOptions::Kind;

std::string Hex2(unsigned v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", v & 0xFF);
    return text;
}

std::string HexOffset(std::uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%04llx", static_cast<unsigned long long>(v));
    return text;
}

std::string PartList() {
    std::string s;
    for (const mem::EepromPart& p : mem::KnownParts()) s += (s.empty() ? "" : ", ") + p.name;
    return s;
}

const char* const EepromHelp =
    "Usage: velquor-cli eeprom read   --part PART [OPTIONS] [FILE]\n"
    "       velquor-cli eeprom write  --part PART [OPTIONS] FILE\n"
    "       velquor-cli eeprom verify --part PART [OPTIONS] FILE\n"
    "       velquor-cli eeprom erase  --part PART [OPTIONS] [--fill XX]\n"
    "Reads, programs, compares or erases a 24-series I2C EEPROM. read writes FILE,\n"
    "or a hex listing on standard output without one. write splits the data at\n"
    "page boundaries, waits the write cycle after each page and reads every page\n"
    "back. verify lists the first 16 differences (offset, expected, found) and\n"
    "their count. A HEX or S-record file with gaps writes and compares only what\n"
    "it holds. FILE - is standard input (write, verify) or output (read).\n"
    "A file to write or verify is read whole first: Intel HEX or S-records by its\n"
    "content whatever its name, raw binary only when named .bin or given\n"
    "--format bin; anything else is refused with its line and nothing is sent.\n"
    "\nOptions:\n"
    "  --part PART          the part: %s\n"
    "  --size N --addr-bytes 1|2 --page N   a part of another geometry\n"
    "  --address ADDR       7-bit device address (default 0x50, address bytes A0/A1)\n"
    "  --offset N           where the range or a binary file starts (default 0)\n"
    "  --length N           bytes of the range (default: to the end)\n"
    "  --format bin|hex|srec  file format (read: by extension, .hex Intel HEX,\n"
    "                       .s19/.s28/.s37/.srec S-records, - Intel HEX, else bin)\n"
    "  --write-cycle MS     wait after each page (default 5)\n"
    "  --no-verify          do not read written pages back\n"
    "  --fill XX            erase: the byte to fill with (default FF)\n"
    "\nExit codes: 0 done, 1 board not found or lost, 2 bad usage or input file,\n"
    "5 differences found, 6 output file not written, 130 stopped by Ctrl+C.\n";

const char* const I2cHelp =
    "Usage: velquor-cli i2c get ADDR REG\n"
    "       velquor-cli i2c set ADDR REG VALUE [--read-back]\n"
    "       velquor-cli i2c dump ADDR [--range A-B]\n"
    "Register access in the manner of i2c-tools. ADDR is a 7-bit address (0x50 is\n"
    "the address byte pair A0/A1 that I2C lines write); REG and VALUE are bytes.\n"
    "get prints the value; set writes it (--read-back reads it again and exits\n"
    "with 5 when it differs); dump prints a 16x16 grid with an ASCII column.\n";

const char* const RtcHelp =
    "Usage: velquor-cli rtc get [--address ADDR]\n"
    "       velquor-cli rtc set [--address ADDR] [TIME]\n"
    "Reads or sets a DS1307-style clock (default address 0x68). get prints the date\n"
    "and time as ISO 8601 (YYYY-MM-DDTHH:MM:SS); set takes TIME in that form, or\n"
    "the host's local time without one.\n";

class Reader {
public:
    explicit Reader(const std::vector<std::string>& args) : args_(args) {}

    MemoryOptions Read() {
        try {
            ReadAll();
        } catch (const PlatformError& e) {
            if (o_.error.empty()) o_.error = e.what();
        }
        return o_;
    }

private:
    void ReadAll() {
        const std::string group = args_.empty() ? "" : args_[0];
        const std::string sub = args_.size() > 1 ? args_[1] : "";
        if (group == "eeprom") {
            o_.helpText = EepromHelp;
            const std::size_t at = o_.helpText.find("%s");
            o_.helpText.replace(at, 2, PartList());
        } else {
            o_.helpText = group == "rtc" ? RtcHelp : I2cHelp;
        }
        if (sub == "--help" || sub == "-h") {
            o_.help = true;
            return;
        }
        if (group == "eeprom") {
            if (sub == "read") o_.kind = Kind::EepromRead;
            else if (sub == "write") o_.kind = Kind::EepromWrite;
            else if (sub == "verify") o_.kind = Kind::EepromVerify;
            else if (sub == "erase") o_.kind = Kind::EepromErase;
            else throw PlatformError("eeprom needs a command: read, write, verify or erase");
        } else if (group == "rtc") {
            if (sub == "get") o_.kind = Kind::RtcGet;
            else if (sub == "set") o_.kind = Kind::RtcSet;
            else throw PlatformError("rtc needs a command: get or set");
            o_.device7 = mem::DefaultClockAddress;
        } else {
            if (sub == "get") o_.kind = Kind::RegGet;
            else if (sub == "set") o_.kind = Kind::RegSet;
            else o_.kind = Kind::RegDump;
        }
        name_ = group + " " + sub;

        std::vector<std::string> words;
        std::optional<std::uint32_t> size, addressBytes, page;
        std::string partName;
        bool endOfOptions = false;
        for (i_ = 2; i_ < args_.size(); ++i_) {
            const std::string& a = args_[i_];
            if (endOfOptions || a.empty() || a[0] != '-' || a == "-") {
                words.push_back(a);
            } else if (a == "--") {
                endOfOptions = true;
            } else if (a == "--help" || a == "-h") {
                o_.help = true;
                return;
            } else if (a == "--address" && Group("eeprom", "rtc")) {
                o_.device7 = mem::ParseDeviceAddress(Value(a));
            } else if (a == "--part" && Group("eeprom")) {
                partName = Value(a);
            } else if (a == "--size" && Group("eeprom")) {
                size = mem::ParseNumber(Value(a), 16u * 1024 * 1024, "size");
            } else if (a == "--addr-bytes" && Group("eeprom")) {
                addressBytes = mem::ParseNumber(Value(a), 2, "address bytes");
            } else if (a == "--page" && Group("eeprom")) {
                page = mem::ParseNumber(Value(a), 16u * 1024 * 1024, "page size");
            } else if (a == "--offset" && Group("eeprom")) {
                o_.offset = mem::ParseNumber(Value(a), 0xFFFFFFFF, "offset");
            } else if (a == "--length" && Group("eeprom")) {
                o_.length = mem::ParseNumber(Value(a), 0xFFFFFFFF, "length");
            } else if (a == "--format" && Group("eeprom")) {
                o_.format = mem::ParseFormat(Value(a));
            } else if (a == "--write-cycle" && Group("eeprom")) {
                const std::string v = Value(a);
                char* end = nullptr;
                const double ms = std::strtod(v.c_str(), &end);
                if (v.empty() || *end != '\0' || !(ms >= 0) || ms > 10000)
                    throw PlatformError("option '--write-cycle' takes milliseconds from 0 to 10000");
                o_.job.writeCycle = mem::Micros(static_cast<long long>(ms * 1000 + 0.5));
            } else if (a == "--no-verify" && Group("eeprom") && o_.kind != Kind::EepromVerify) {
                o_.job.verifyWrites = false;
            } else if (a == "--fill" && o_.kind == Kind::EepromErase) {
                const std::string v = Value(a);
                const bool prefixed = v.rfind("0x", 0) == 0 || v.rfind("0X", 0) == 0;
                o_.job.fill = static_cast<std::uint8_t>(mem::ParseNumber(prefixed ? v : "0x" + v, 0xFF, "fill byte"));
            } else if (a == "--read-back" && o_.kind == Kind::RegSet) {
                o_.readBack = true;
            } else if (a == "--range" && o_.kind == Kind::RegDump) {
                const std::string v = Value(a);
                const std::size_t dash = v.find('-');
                if (dash == std::string::npos) throw PlatformError("option '--range' takes A-B, e.g. 0x00-0x0f");
                o_.first = static_cast<std::uint8_t>(mem::ParseNumber(v.substr(0, dash), 0xFF, "range start"));
                o_.last = static_cast<std::uint8_t>(mem::ParseNumber(v.substr(dash + 1), 0xFF, "range end"));
                if (o_.first > o_.last) throw PlatformError("option '--range': the start is above the end");
            } else {
                throw PlatformError("unknown option '" + a + "' for '" + name_ + "'");
            }
        }

        auto expectWords = [&](std::size_t least, std::size_t most, const char* what) {
            if (words.size() < least || words.size() > most) throw PlatformError("'" + name_ + "' takes " + what);
        };
        switch (o_.kind) {
            case Kind::EepromRead: expectWords(0, 1, "at most one FILE"); break;
            case Kind::EepromWrite:
            case Kind::EepromVerify: expectWords(1, 1, "one FILE"); break;
            case Kind::EepromErase: expectWords(0, 0, "no FILE"); break;
            case Kind::RegGet: expectWords(2, 2, "ADDR REG"); break;
            case Kind::RegSet: expectWords(3, 3, "ADDR REG VALUE"); break;
            case Kind::RegDump: expectWords(1, 1, "ADDR"); break;
            case Kind::RtcGet: expectWords(0, 0, "no arguments"); break;
            case Kind::RtcSet: expectWords(0, 1, "at most one TIME"); break;
        }
        if (Group("eeprom")) {
            if (!words.empty()) o_.file = words[0];
            if (!partName.empty() && (size || addressBytes || page))
                throw PlatformError("give --part or --size, --addr-bytes and --page, not both");
            if (!partName.empty()) {
                const std::optional<mem::EepromPart> part = mem::FindPart(partName);
                if (!part) throw PlatformError("unknown part '" + partName + "' (" + PartList() + ")");
                o_.job.part = *part;
            } else if (size && addressBytes && page) {
                o_.job.part = mem::CustomPart(*size, static_cast<std::uint8_t>(*addressBytes), *page);
            } else {
                throw PlatformError("'" + name_ + "' needs --part PART, or --size, --addr-bytes and --page");
            }
            o_.job.device7 = o_.device7;
        } else if (o_.kind == Kind::RegGet || o_.kind == Kind::RegSet || o_.kind == Kind::RegDump) {
            o_.device7 = mem::ParseDeviceAddress(words[0]);
            if (words.size() > 1) o_.reg = static_cast<std::uint8_t>(mem::ParseNumber(words[1], 0xFF, "register"));
            if (words.size() > 2) o_.value = static_cast<std::uint8_t>(mem::ParseNumber(words[2], 0xFF, "value"));
        } else if (o_.kind == Kind::RtcSet && !words.empty() && words[0] != "now") {
            o_.time = mem::ParseIsoTime(words[0]);
        }
    }

    bool Group(const char* a, const char* b = nullptr) const { return args_[0] == a || (b && args_[0] == b); }

    std::string Value(const std::string& option) {
        if (i_ + 1 >= args_.size()) throw PlatformError("option '" + option + "' needs a value");
        return args_[++i_];
    }

    const std::vector<std::string>& args_;
    std::size_t i_ = 0;
    std::string name_;
    MemoryOptions o_;
};

// The progress line on a terminal: bytes, rate and time left, redrawn in place.
class ProgressLine {
public:
    explicit ProgressLine(std::ostream& err, bool shown) : err_(err), shown_(shown), start_(Clock::now()) {}
    void Update(const mem::EepromJob& job) {
        if (!shown_) return;
        const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
        const double rate = seconds > 0 ? static_cast<double>(job.Done()) / seconds : 0;
        char text[128];
        if (rate > 0) {
            const double left = static_cast<double>(job.Total() - job.Done()) / rate;
            std::snprintf(text, sizeof text, "\r%llu/%llu bytes  %.0f B/s  %.0f s left   ",
                          static_cast<unsigned long long>(job.Done()), static_cast<unsigned long long>(job.Total()),
                          rate, left);
        } else {
            std::snprintf(text, sizeof text, "\r%llu/%llu bytes   ", static_cast<unsigned long long>(job.Done()),
                          static_cast<unsigned long long>(job.Total()));
        }
        err_ << text << std::flush;
        drawn_ = true;
    }
    void Clear() {
        if (drawn_) err_ << "\r\033[K" << std::flush;
        drawn_ = false;
    }

private:
    using Clock = std::chrono::steady_clock;
    std::ostream& err_;
    bool shown_;
    Clock::time_point start_;
    bool drawn_ = false;
};

void ListMismatches(const mem::EepromJob& job, std::ostream& out, bool json) {
    if (json) {
        out << "{\"mismatches\":" << job.MismatchCount() << ",\"first\":[";
        for (std::size_t i = 0; i < job.Mismatches().size(); ++i) {
            const mem::Mismatch& m = job.Mismatches()[i];
            out << (i ? "," : "") << "{\"offset\":" << m.offset << ",\"expected\":" << unsigned{m.expected}
                << ",\"found\":" << unsigned{m.found} << "}";
        }
        out << "]}\n";
        return;
    }
    for (const mem::Mismatch& m : job.Mismatches())
        out << HexOffset(m.offset) << ": expected " << Hex2(m.expected) << ", found " << Hex2(m.found) << '\n';
    out << job.MismatchCount() << (job.MismatchCount() == 1 ? " difference\n" : " differences\n");
}

}  // namespace

bool IsMemoryCommandWord(const std::string& word, const std::string& next) {
    if (word == "eeprom" || word == "rtc") return true;
    return word == "i2c" && (next == "get" || next == "set" || next == "dump");
}

MemoryOptions ParseMemoryOptions(const std::vector<std::string>& args) { return Reader(args).Read(); }

std::optional<std::string> PrepareMemoryCommand(MemoryOptions& o, std::istream& in) {
    try {
        mem::JobOrder& job = o.job;
        switch (o.kind) {
            case Kind::EepromRead:
            case Kind::EepromErase:
                job.kind = o.kind == Kind::EepromRead ? mem::JobKind::Read : mem::JobKind::Erase;
                job.offset = o.offset.value_or(0);
                job.length = o.length;
                break;
            case Kind::EepromWrite:
            case Kind::EepromVerify: {
                job.kind = o.kind == Kind::EepromWrite ? mem::JobKind::Write : mem::JobKind::Verify;
                // Read whole before the board hears anything: addresses past
                // the part are refused with their line. A binary file starts
                // at --offset; a HEX or S-record file's addresses are where
                // its bytes go, and --offset/--length pick a window of them.
                mem::ImageRequest request;
                request.format = o.format;
                request.capacity = job.part.size;
                request.binaryOffset = o.offset.value_or(0);
                mem::ImageRead read = o.file == mem::StandardStream ? mem::ReadMemoryImage(in, o.file, request)
                                                                    : mem::ReadMemoryFile(o.file, request);
                if (read.error) return std::string(read.error->what());
                mem::MemoryImage image = std::move(read.image);
                if (o.length || (read.format != mem::FileFormat::Binary && o.offset)) {
                    const std::uint64_t from = o.offset.value_or(0);
                    image = image.Clipped(from, o.length.value_or(0x100000000ull - from));
                }
                if (image.Empty())
                    throw PlatformError(
                        (o.file == mem::StandardStream ? std::string("standard input") : "'" + o.file + "'") +
                        " holds no data in the range");
                job.image = std::move(image);
                break;
            }
            default: return std::nullopt;
        }
        const mem::EepromJob check(job);  // the part, the address and the range
        (void)check;
    } catch (const PlatformError& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

int RunMemoryCommand(const MemoryOptions& o, Streams io, HidLink& link, dataexchange_t& record, bool json) {
    try {
        switch (o.kind) {
            case Kind::RegGet: {
                const std::uint8_t v = mem::ReadRegisters(link, record, o.device7, o.reg, 1).at(0);
                if (json)
                    io.out << "{\"address\":" << unsigned{o.device7} << ",\"register\":" << unsigned{o.reg}
                           << ",\"value\":" << unsigned{v} << "}\n";
                else io.out << Hex2(v) << '\n';
                return ExitDone;
            }
            case Kind::RegSet: {
                mem::WriteRegisters(link, record, o.device7, o.reg, {o.value});
                if (!o.readBack) return ExitDone;
                const std::uint8_t v = mem::ReadRegisters(link, record, o.device7, o.reg, 1).at(0);
                if (json) io.out << "{\"written\":" << unsigned{o.value} << ",\"read\":" << unsigned{v} << "}\n";
                if (v != o.value) {
                    io.err << "velquor-cli: wrote " << Hex2(o.value) << " but read back " << Hex2(v) << '\n';
                    return ExitMismatch;
                }
                if (!json) io.out << Hex2(v) << '\n';
                return ExitDone;
            }
            case Kind::RegDump: {
                const std::vector<std::uint8_t> bytes =
                    mem::ReadRegisters(link, record, o.device7, o.first,
                                       static_cast<std::uint32_t>(o.last - o.first + 1));
                if (json) {
                    io.out << "{\"address\":" << unsigned{o.device7} << ",\"first\":" << unsigned{o.first}
                           << ",\"values\":[";
                    for (std::size_t i = 0; i < bytes.size(); ++i) io.out << (i ? "," : "") << unsigned{bytes[i]};
                    io.out << "]}\n";
                } else {
                    io.out << mem::RegisterGrid(o.first, o.last, bytes);
                }
                return ExitDone;
            }
            case Kind::RtcGet: {
                const std::vector<std::uint8_t> r = mem::ReadRegisters(link, record, o.device7, 0, 7);
                std::array<std::uint8_t, 7> regs{};
                std::copy(r.begin(), r.end(), regs.begin());
                const mem::RtcTime t = mem::TimeFromRegisters(regs);
                if (json)
                    io.out << "{\"time\":" << JsonString(mem::IsoText(t))
                           << ",\"halted\":" << (t.halted ? "true" : "false") << "}\n";
                else io.out << mem::IsoText(t) << '\n';
                if (t.halted) io.err << "velquor-cli: the clock is halted (seconds register bit 7 set)\n";
                return ExitDone;
            }
            case Kind::RtcSet: {
                const mem::RtcTime t = o.time.value_or(mem::HostLocalTime());
                const auto regs = mem::RegistersFromTime(t);
                mem::WriteRegisters(link, record, o.device7, 0, std::vector<std::uint8_t>(regs.begin(), regs.end()));
                if (json) io.out << "{\"time\":" << JsonString(mem::IsoText(t)) << "}\n";
                else io.out << mem::IsoText(t) << '\n';
                return ExitDone;
            }
            default: break;
        }

        mem::EepromJob job(o.job);
        mem::SteadyJobClock clock;
        ProgressLine progress(io.err, io.errIsTerminal);
        mem::RunJob(
            job, link, record, clock, [&](const mem::EepromJob& j) { progress.Update(j); },
            [] { return StopRequested(); });
        progress.Clear();
        const char* what = o.kind == Kind::EepromRead ? "read" : o.kind == Kind::EepromVerify ? "compared" : "written";
        if (job.Cancelled()) {
            io.err << "velquor-cli: stopped after " << job.Done() << " of " << job.Total() << " bytes " << what
                   << "; the bus is idle\n";
            if (json) io.out << "{\"stopped\":true,\"done\":" << job.Done() << ",\"total\":" << job.Total() << "}\n";
            return ExitInterrupted;
        }
        if (o.kind == Kind::EepromRead) {
            mem::MemoryImage image;
            image.Put(job.RangeOffset(), job.Data());
            const mem::FileFormat format = o.format.value_or(mem::FormatForName(o.file));
            // A binary file holds the range itself, from its first byte.
            if (!o.file.empty() && format == mem::FileFormat::Binary) image = image.Shifted(0 - job.RangeOffset());
            if (o.file.empty()) {
                io.out << mem::HexListing(image);
            } else if (o.file == mem::StandardStream) {
                // The file's bytes on standard output, as srec_cat -o - does.
                io.out << mem::MemoryFileText(format, image) << std::flush;
                return ExitDone;
            } else {
                try {
                    mem::WriteMemoryFile(o.file, format, image);
                } catch (const PlatformError& e) {
                    io.err << "velquor-cli: " << e.what() << '\n';
                    return ExitFile;
                }
                io.err << "velquor-cli: read " << job.Done() << " bytes of the " << o.job.part.name << " at "
                       << mem::AddressText(o.job.device7) << " into '" << o.file << "'\n";
            }
            if (json && !o.file.empty()) io.out << "{\"read\":" << job.Done() << "}\n";
            return ExitDone;
        }
        if (job.MismatchCount() > 0) {
            ListMismatches(job, io.out, json);
            return ExitMismatch;
        }
        if (json) io.out << "{\"" << what << "\":" << job.Done() << ",\"mismatches\":0}\n";
        else
            io.err << "velquor-cli: " << job.Done() << " bytes " << what
                   << (o.kind != Kind::EepromVerify && o.job.verifyWrites ? " and verified" : "")
                   << (o.kind == Kind::EepromVerify ? ", all equal" : "") << '\n';
        return ExitDone;
    } catch (const PlatformError& e) {
        // The memory tools say "the board did not answer" on any failed
        // exchange; one the link failed is the lost board.
        link.Require();
        io.err << "velquor-cli: " << e.what() << '\n';
        return ExitNoBoard;
    }
}

}  // namespace cli
