/*
 * Carries out the register, clock and EEPROM commands over a session::Bus, with data on the out
 * stream and notes, progress and errors on the err stream. PrepareMemoryCommand runs first and
 * fills the EEPROM job order, reading and clipping any image file before the board hears anything,
 * so a bad file or range is refused early as text. RunMemoryCommand then takes the register, clock
 * or EEPROM path and turns NoDevice and PlatformError into exit codes. An EEPROM job polls the
 * process-wide stop request between units.
 */
#include "cli/MemoryCommands.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <ostream>

#include "cli/JsonText.h"
#include "cli/ProcessSetup.h"
#include "core/EepromParts.h"
#include "core/HexDigits.h"
#include "core/HexDumpText.h"
#include "core/MemoryFile.h"
#include "core/PlatformError.h"
#include "core/RegisterAccess.h"
#include "session/LostLink.h"

namespace cli {

namespace {

using Kind = MemoryOptions::Kind;

// Lower-case hex after 0x, as the register and mismatch lines print bytes.
std::string Hex2(std::uint8_t v) { return "0x" + HexByte(v, HexCase::Lower); }

// Padded to at least four digits, so offset 0x1a prints 0x001a; larger offsets grow, and 24
// characters hold any 64-bit value.
std::string HexOffset(std::uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%04llx", static_cast<unsigned long long>(v));
    return text;
}

// The progress line on a terminal: bytes, rate and time left, redrawn in place.
class ProgressLine {
public:
    explicit ProgressLine(std::ostream& err, bool shown) : err_(err), shown_(shown), start_(Clock::now()) {}
    void Update(const mem::EepromJob& job) {
        if (!shown_) return;
        const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
        // Rate is bytes done over seconds since construction: 4096 of 32768 bytes after 2 s gives
        // 2048 B/s and (32768 - 4096) / 2048 = 14 s left. With nothing done the rate is 0 and the
        // shorter form avoids dividing by it.
        const double rate = seconds > 0 ? static_cast<double>(job.Done()) / seconds : 0;
        char text[128];
        if (rate > 0) {
            const double left = static_cast<double>(job.Total() - job.Done()) / rate;
            // The leading carriage return redraws over the last line, and the trailing blanks
            // cover what a longer earlier line left behind.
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
        // Carriage return, then the ANSI erase-to-end-of-line sequence; nothing is written when no
        // line was drawn, which keeps a non-terminal err free of control codes.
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

std::string DifferencesText(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " difference" : " differences");
}

// A job that found differences: with --json one error object that lists the
// first of them beside the counts a finished job reports.
void ListMismatches(const mem::EepromJob& job, const char* what, std::ostream& out, bool json) {
    // The extra members follow the exit code, for a write as
    // ,"written":256,"mismatches":2,"first":[...], each entry giving offset, expected and found as
    // decimal numbers.
    if (json) {
        std::string extra = ",\"" + std::string(what) + "\":" + std::to_string(job.Done()) +
                            ",\"mismatches\":" + std::to_string(job.MismatchCount()) + ",\"first\":[";
        for (std::size_t i = 0; i < job.Mismatches().size(); ++i) {
            const mem::Mismatch& m = job.Mismatches()[i];
            extra += (i ? "," : "") + std::string("{\"offset\":") + std::to_string(m.offset) +
                     ",\"expected\":" + std::to_string(m.expected) + ",\"found\":" + std::to_string(m.found) + "}";
        }
        out << JsonError(DifferencesText(job.MismatchCount()), ExitMismatch, extra + "]");
        return;
    }
    // Without --json each listed difference gets a line on out, then the total count.
    for (const mem::Mismatch& m : job.Mismatches())
        out << HexOffset(m.offset) << ": expected " << Hex2(m.expected) << ", found " << Hex2(m.found) << '\n';
    out << DifferencesText(job.MismatchCount()) << '\n';
}

// An EEPROM read to standard output with --json: one object per row of up
// to sixteen bytes, {"address":N,"bytes":[...]}, rows as the listing has them.
void JsonRows(const mem::EepromJob& job, std::ostream& out) {
    const std::vector<std::uint8_t>& data = job.Data();
    std::size_t at = 0;
    while (at < data.size()) {
        const std::uint64_t address = job.RangeOffset() + at;
        // Rows start at multiples of sixteen, as the listing's do.
        const std::size_t n = std::min<std::size_t>(16 - address % 16, data.size() - at);
        out << "{\"address\":" << address << ",\"bytes\":[";
        for (std::size_t i = 0; i < n; ++i) out << (i ? "," : "") << unsigned{data[at + i]};
        out << "]}\n";
        at += n;
    }
}

}  // namespace

// Returns the refusal text or nullopt. Only the EEPROM kinds fill the job order; any other kind
// returns nullopt at the default branch, so the read unit below is set only for EEPROM jobs.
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
                // mem::StandardStream as the file name reads the image from the in stream instead
                // of opening a file.
                mem::ImageRead read = o.file == mem::StandardStream ? mem::ReadMemoryImage(in, o.file, request)
                                                                    : mem::ReadMemoryFile(o.file, request);
                if (read.error) return std::string(read.error->what());
                mem::MemoryImage image = std::move(read.image);
                // Clipped only when a window is asked for: a --length, or an --offset on a HEX or
                // S-record file. Without --length the window runs to 0x100000000, so --offset
                // 0x100 keeps addresses 0x100 through 0xFFFFFFFF.
                if (o.length || (read.format != mem::FileFormat::Binary && o.offset)) {
                    const std::uint64_t from = o.offset.value_or(0);
                    image = image.Clipped(from, o.length.value_or(0x100000000ull - from));
                }
                // An image left empty, by the file or by the window, is refused rather than run as
                // a job of nothing.
                if (image.Empty())
                    throw PlatformError(
                        (o.file == mem::StandardStream ? std::string("standard input") : "'" + o.file + "'") +
                        " holds no data in the range");
                job.image = std::move(image);
                break;
            }
            default: return std::nullopt;
        }
        // Ctrl+C is taken between units: small read units keep it prompt.
        job.readChunk = session::EepromStoppableReadChunk;
        // Built only for its checks; any PlatformError it throws is returned as text below, before
        // any bus traffic.
        const mem::EepromJob check(job);  // the part, the address and the range
        (void)check;
    } catch (const PlatformError& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

namespace {

int RunRegisterCommand(const MemoryOptions& o, Streams io, session::Bus& bus, bool json) {
    switch (o.kind) {
        case Kind::RegGet: {
            // A single 0xFF gets the NoAnswerNote on err, but the value is still printed and the
            // exit code stays ExitDone.
            const std::uint8_t v = bus.RegisterGet(o.device, o.reg, 1).at(0);
            if (v == 0xFF)
                io.err << "velquor-cli: " << session::NoAnswerNote(static_cast<std::uint8_t>(o.device.value), false)
                       << '\n';
            if (json)
                io.out << "{\"address\":" << o.device.value << ",\"register\":" << unsigned{o.reg}
                       << ",\"value\":" << unsigned{v} << "}\n";
            else io.out << Hex2(v) << '\n';
            return ExitDone;
        }
        case Kind::RegSet: {
            bus.RegisterSet(o.device, o.reg, {o.value});
            if (!o.readBack) return ExitDone;
            const std::uint8_t v = bus.RegisterGet(o.device, o.reg, 1).at(0);
            // Both members are built before the comparison: the mismatch object carries them after
            // the exit code, and on success substr(1) drops the leading comma to make them the
            // whole object.
            const std::string members = ",\"written\":" + std::to_string(o.value) + ",\"read\":" + std::to_string(v);
            if (v != o.value) {
                const std::string text = "wrote " + Hex2(o.value) + " but read back " + Hex2(v);
                io.err << "velquor-cli: " << text << '\n';
                if (json) io.out << JsonError(text, ExitMismatch, members);
                return ExitMismatch;
            }
            if (json) io.out << "{" << members.substr(1) << "}\n";
            if (!json) io.out << Hex2(v) << '\n';
            return ExitDone;
        }
        default: break;
    }
    // Only a dump that is 0xFF throughout gets the note, with the second argument true where the
    // single-register path passes false.
    const std::vector<std::uint8_t> bytes = bus.RegisterDump(o.device, o.first, o.last);
    if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0xFF; }))
        io.err << "velquor-cli: " << session::NoAnswerNote(static_cast<std::uint8_t>(o.device.value), true) << '\n';
    if (json) {
        io.out << "{\"address\":" << o.device.value << ",\"first\":" << unsigned{o.first} << ",\"values\":[";
        for (std::size_t i = 0; i < bytes.size(); ++i) io.out << (i ? "," : "") << unsigned{bytes[i]};
        io.out << "]}\n";
    } else {
        io.out << mem::RegisterGrid(o.first, o.last, bytes);
    }
    return ExitDone;
}

int RunClockCommand(const MemoryOptions& o, Streams io, session::Bus& bus, bool json) {
    if (o.kind == Kind::RtcGet) {
        const mem::RtcTime t = bus.ClockGet(o.device);
        if (json)
            io.out << "{\"time\":" << JsonString(mem::IsoText(t)) << ",\"halted\":" << (t.halted ? "true" : "false")
                   << "}\n";
        else io.out << mem::IsoText(t) << '\n';
        // The halted warning goes to err after the time is printed and leaves the exit code at
        // ExitDone.
        if (t.halted) io.err << "velquor-cli: the clock is halted (seconds register bit 7 set)\n";
        return ExitDone;
    }
    // With no time given the host's local time is written, and the time actually written is
    // printed.
    const mem::RtcTime t = o.time.value_or(mem::HostLocalTime());
    bus.ClockSet(o.device, t);
    if (json) io.out << "{\"time\":" << JsonString(mem::IsoText(t)) << "}\n";
    else io.out << mem::IsoText(t) << '\n';
    return ExitDone;
}

// What a finished EEPROM read does with its bytes: a file, or a listing.
int ReportEepromRead(const MemoryOptions& o, Streams io, const mem::EepromJob& job, bool json) {
    mem::MemoryImage image;
    image.Put(job.RangeOffset(), job.Data());
    if (o.file.empty()) {
        if (json) JsonRows(job, io.out);
        else io.out << mem::HexListing(image);
        return ExitDone;
    }
    const mem::FileFormat format = o.format.value_or(mem::FormatForName(o.file));
    // A binary file holds the range itself, from its first byte.
    if (format == mem::FileFormat::Binary) image = image.Shifted(0 - job.RangeOffset());
    if (o.file == mem::StandardStream) {
        // The file's bytes on standard output, as srec_cat -o - does.
        io.out << mem::MemoryFileText(format, image) << std::flush;
        return ExitDone;
    }
    try {
        mem::WriteMemoryFile(o.file, format, image);
    } catch (const PlatformError& e) {
        io.err << "velquor-cli: " << e.what() << '\n';
        if (json) io.out << JsonError(e.what(), ExitFile);
        return ExitFile;
    }
    // The summary goes to err so out keeps only data; with --json out gets the byte count.
    io.err << "velquor-cli: read " << job.Done() << " bytes of the " << o.job.part.name << " at "
           << mem::AddressText(o.job.device7) << " into '" << o.file << "'\n";
    if (json) io.out << "{\"read\":" << job.Done() << "}\n";
    return ExitDone;
}

// A count of bytes with its thousands grouped: "32,768".
std::string Grouped(std::uint64_t n) {
    std::string digits = std::to_string(n);
    // Commas go in from the right, so earlier insert positions stay put: 1234567 becomes 1234,567
    // and then 1,234,567, and 32768 gets one comma at 2.
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
    return digits;
}

int RunEepromJob(const MemoryOptions& o, Streams io, session::Bus& bus, bool json) {
    mem::EepromJob job(o.job);
    mem::SteadyJobClock clock;
    ProgressLine progress(io.err, io.errIsTerminal);
    session::EepromHooks hooks;
    // Called between units: redraws progress and hands back the stop request, which is how Ctrl+C
    // reaches a running job.
    hooks.betweenUnits = [&](const mem::EepromJob& j) {
        progress.Update(j);
        return StopRequested();
    };
    // A stop asked for before the job began: not even its first unit runs.
    if (StopRequested()) job.Cancel();
    try {
        bus.EepromRun(job, clock, hooks);
    } catch (const session::BoardLost& e) {
        // How far it got, as a stop says it; only missing bytes make it a failure.
        progress.Clear();
        const bool complete = job.Done() == job.Total();
        const std::string text = "the board was lost after " + mem::ProgressWords(job, Grouped) +
                                 (e.Reason().empty() ? "" : " (" + e.Reason() + ")");
        io.err << "velquor-cli: " << text << '\n';
        if (!complete) {
            if (json)
                io.out << "{\"error\":" << JsonString(text) << ",\"exit\":" << ExitNoBoard << ",\"done\":" << job.Done()
                       << ",\"total\":" << job.Total() << "}\n";
            return ExitNoBoard;
        }
    }
    progress.Clear();
    const char* what = o.kind == Kind::EepromRead ? "read" : o.kind == Kind::EepromVerify ? "compared" : "written";
    // A cancelled job reports how far it got and exits with the interrupt code, before any
    // mismatches are looked at.
    if (job.Cancelled()) {
        const std::string text = "stopped after " +
                                 mem::ProgressWords(job, [](std::uint64_t n) { return std::to_string(n); }) +
                                 "; the bus is idle";
        io.err << "velquor-cli: " << text << '\n';
        if (json)
            io.out << JsonError(text, InterruptExitCode(),
                                ",\"stopped\":true,\"done\":" + std::to_string(job.Done()) +
                                    ",\"total\":" + std::to_string(job.Total()));
        return InterruptExitCode();
    }
    if (o.kind == Kind::EepromRead) return ReportEepromRead(o, io, job, json);
    if (job.MismatchCount() > 0) {
        ListMismatches(job, what, io.out, json);
        return ExitMismatch;
    }
    // With verifyWrites a write or erase says "and verified", and a verify says "all equal".
    if (json) io.out << "{\"" << what << "\":" << job.Done() << ",\"mismatches\":0}\n";
    else
        io.err << "velquor-cli: " << job.Done() << " bytes " << what
               << (o.kind != Kind::EepromVerify && o.job.verifyWrites ? " and verified" : "")
               << (o.kind == Kind::EepromVerify ? ", all equal" : "") << '\n';
    return ExitDone;
}

}  // namespace

// NoDevice maps to ExitNoDevice and any other PlatformError to ExitNoBoard, each printed on err
// and, with --json, as an error object on out.
int RunMemoryCommand(const MemoryOptions& o, Streams io, session::Bus& bus, bool json) {
    try {
        switch (o.kind) {
            case Kind::RegGet:
            case Kind::RegSet:
            case Kind::RegDump: return RunRegisterCommand(o, io, bus, json);
            case Kind::RtcGet:
            case Kind::RtcSet: return RunClockCommand(o, io, bus, json);
            default: return RunEepromJob(o, io, bus, json);
        }
    } catch (const session::NoDevice& e) {
        io.err << "velquor-cli: " << e.what() << '\n';
        if (json) io.out << JsonError(e.what(), ExitNoDevice);
        return ExitNoDevice;
    } catch (const PlatformError& e) {
        // Registers that hold no time, a time the clock cannot hold.
        io.err << "velquor-cli: " << e.what() << '\n';
        if (json) io.out << JsonError(e.what(), ExitNoBoard);
        return ExitNoBoard;
    }
}

}  // namespace cli
