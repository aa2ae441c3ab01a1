// The options of the memory and register tools on CLI11: `eeprom
// read|write|verify|erase`, `i2c get|set|dump` and `rtc get|set`. CLI11 reads
// the words; each command's check reads the numbers, addresses and times
// through the core's parsers, so a command line is refused whole, naming
// what is wrong, before any board is touched.

#include <cstdlib>
#include <memory>

#include "cli/CliOptions.h"
#include "core/EepromParts.h"
#include "core/PlatformError.h"
#include "core/RegisterAccess.h"

namespace cli {

namespace {

using Kind = MemoryOptions::Kind;

// Joins the names of mem::KnownParts() in their order, separated by ", "; the --part help and the
// unknown-part error use it, and WrappedPartList splits it again.
std::string PartList() {
    std::string s;
    for (const mem::EepromPart& p : mem::KnownParts()) s += (s.empty() ? "" : ", ") + p.name;
    return s;
}

// The part list for a help text: lines of at most 80 characters.
std::string WrappedPartList() {
    // Each name keeps its trailing comma (end + 1 - at takes it in) and the last name gets none,
    // so "A, BB" yields the words "A," and "BB".
    std::string text, line = "Known parts:";
    const std::string all = PartList();
    for (std::size_t at = 0; at < all.size();) {
        std::size_t end = all.find(", ", at);
        const std::string word = all.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
        // A word goes to a new line when a space and the word would take the line past 79
        // characters, which leaves room for the "." the eeprom footer adds after the last name; a
        // 75-character line and a 6-character word would give 82, so the line is flushed first.
        if (line.size() + 1 + word.size() > 79) {
            text += line + "\n";
            line.clear();
        }
        // After a break the line is empty, so the word starts it without a space; a single word
        // longer than 79 characters still sits on a line of its own.
        line += (line.empty() ? "" : " ") + word;
        // Skips the ", " after the name; with no separator left the loop ends after the last name.
        at = end == std::string::npos ? all.size() : end + 2;
    }
    return text + line;
}

// Runs a check that reads with the core's parsers: their refusal is the
// command line's error.
template <typename Check>
std::string Checked(Check&& check) {
    // Only PlatformError is turned into text, and any other exception passes on. An empty result
    // means every value was accepted, and the command checks return it as their own result.
    try {
        check();
    } catch (const PlatformError& e) {
        return e.what();
    }
    return "";
}

// -a: the reserved addresses too, as i2c-tools' -a allows them.
void AddAllAddresses(CLI::App* app, bool& all) {
    app->add_flag("-a,--all-addresses", all, "allow the reserved addresses 0x00-0x02 and 0x78-0x7f (as i2c-tools' -a)");
}

// Maps -a to the range the address parser accepts, so the same range both checks the address and
// goes with it into the options.
mem::AddressRange RangeOf(bool all) { return all ? mem::AddressRange::All : mem::AddressRange::Ordinary; }

// What an eeprom command's options hold as typed until they are read.
struct EepromTexts {
    // Kept as strings so CLI11 only collects them, and the core's parsers decide, with their own
    // messages, what a number, format or time means.
    std::string part, size, addressBytes, page, address, offset, length, format, writeCycle, fill;
    bool noVerify = false;
    bool allAddresses = false;
    std::vector<std::string> files;
    CLI::App* app = nullptr;

    // True only when the option was typed. An option this subcommand does not define (--fill
    // outside erase, --format on erase) comes back as nullptr and counts as not given, so
    // ReadEeprom can ask about every option whatever the kind.
    bool Given(const char* option) const {
        const CLI::Option* given = app->get_option_no_throw(option);
        return given != nullptr && given->count() > 0;
    }
};

// Reads an eeprom command's texts into the options; PlatformError when one
// is refused.
void ReadEeprom(const EepromTexts& t, Kind kind, MemoryOptions& m) {
    // The error texts name the command as typed, e.g. "eeprom write".
    const std::string name = "eeprom " + t.app->get_name();
    m.kind = kind;
    mem::JobOrder& job = m.job;
    // Without --address, the default text "0x50" goes through the same parser and range as a typed
    // one; job.device7 then takes the parsed value as a byte.
    m.device = {mem::ParseDeviceAddress(t.Given("--address") ? t.address : "0x50", RangeOf(t.allAddresses)),
                RangeOf(t.allAddresses)};
    job.device7 = static_cast<std::uint8_t>(m.device.value);
    job.addressRange = m.device.range;
    // Any one of the three geometry options asks for a custom part. Together with --part it is
    // refused, and without all three it falls through to the final error.
    const bool custom = t.Given("--size") || t.Given("--addr-bytes") || t.Given("--page");
    if (t.Given("--part") && custom) throw PlatformError("give --part or --size, --addr-bytes and --page, not both");
    if (t.Given("--part")) {
        const std::optional<mem::EepromPart> part = mem::FindPart(t.part);
        if (!part) throw PlatformError("unknown part '" + t.part + "' (" + PartList() + ")");
        job.part = *part;
    } else if (t.Given("--size") && t.Given("--addr-bytes") && t.Given("--page")) {
        // Size and page size may reach 16 MiB (16777216) and address bytes at most 2; each limit
        // goes to ParseNumber with the name its error uses.
        job.part = mem::CustomPart(mem::ParseNumber(t.size, 16u * 1024 * 1024, "size"),
                                   static_cast<std::uint8_t>(mem::ParseNumber(t.addressBytes, 2, "address bytes")),
                                   mem::ParseNumber(t.page, 16u * 1024 * 1024, "page size"));
    } else {
        throw PlatformError("'" + name + "' needs --part PART, or --size, --addr-bytes and --page");
    }
    // Offset and length that are not given keep whatever MemoryOptions already holds; a given one
    // may reach 0xFFFFFFFF.
    if (t.Given("--offset")) m.offset = mem::ParseNumber(t.offset, 0xFFFFFFFF, "offset");
    if (t.Given("--length")) m.length = mem::ParseNumber(t.length, 0xFFFFFFFF, "length");
    if (t.Given("--format")) m.format = mem::ParseFormat(t.format);
    if (t.Given("--write-cycle")) {
        // The wait is typed in milliseconds, up to 10000, and stored in microseconds rounded to
        // the nearest: "2.5" gives 2500, and "1.2345" gives 1234.5 + 0.5, so 1235.
        const double ms = mem::ParseAmount(t.writeCycle, 10000, "write cycle");
        job.writeCycle = mem::Micros(static_cast<long long>(ms * 1000 + 0.5));
    }
    // read and verify define no --no-verify, so for them noVerify stays false and verifyWrites is
    // true.
    job.verifyWrites = !t.noVerify;
    if (t.Given("--fill")) job.fill = static_cast<std::uint8_t>(mem::ParseNumber(t.fill, 0xFF, "fill byte"));
    // The check has already refused more than one FILE, so only the first is taken.
    if (!t.files.empty()) m.file = t.files[0];
}

// One eeprom command: its options, its FILE and its check.
void AddEepromJob(CommandLine& line, CLI::App* eeprom, const std::string& name, const std::string& about, Kind kind) {
    CLI::App* app = eeprom->add_subcommand(name, about);
    // Shared so the texts outlive this function: CLI11 writes into its fields during parsing, and
    // the check below reads them later through its own copy of the pointer.
    auto t = std::make_shared<EepromTexts>();
    t->app = app;
    app->add_option("--part", t->part, "the part: " + PartList())->type_name("PART");
    app->add_option("--size", t->size, "a part of another geometry: its size in bytes ...")->type_name("N");
    app->add_option("--addr-bytes", t->addressBytes, "... its address bytes ...")->type_name("1|2");
    app->add_option("--page", t->page, "... and its page size")->type_name("N");
    app->add_option("--address", t->address, "7-bit device address (default 0x50, address bytes A0/A1)")
        ->type_name("ADDR");
    AddAllAddresses(app, t->allAddresses);
    // read and erase work on a range of the part, so their offset is where that range starts; for
    // write and verify it places the file's data.
    app->add_option("--offset", t->offset,
                    kind == Kind::EepromRead || kind == Kind::EepromErase
                        ? "where the range starts (default 0)"
                        : "where a binary file starts, or the start of a HEX file's window (default 0)")
        ->type_name("N");
    app->add_option("--length", t->length, "bytes of the range (default: to the end)")->type_name("N");
    if (kind != Kind::EepromErase) {
        app->add_option("--format", t->format,
                        kind == Kind::EepromRead
                            ? "file format (default: by extension: .hex Intel HEX, .s19/.s28/.s37/.srec "
                              "S-records, - Intel HEX, else bin)"
                            : "file format (default: Intel HEX or S-records by content, bin when named .bin)")
            ->type_name("bin|hex|srec");
    }
    if (kind == Kind::EepromWrite || kind == Kind::EepromErase) {
        app->add_option("--write-cycle", t->writeCycle, "wait after each page (default 5)")->type_name("MS");
        app->add_flag("--no-verify", t->noVerify, "do not read written pages back");
    }
    // erase takes a fill byte and no FILE; every other kind takes a FILE and no --fill.
    if (kind == Kind::EepromErase)
        app->add_option("--fill", t->fill, "the byte to fill with (default 0xff)")->type_name("N");
    else
        app->add_option("FILE", t->files,
                        kind == Kind::EepromRead
                            ? "the file to write, - for standard output (a hex listing on standard output without one)"
                            : "the file to write or compare, - for standard input")
            ->type_name("");
    app->footer(GlobalsFooter());
    // The check refuses a wrong number of FILEs first: read takes none or one, and write and
    // verify take exactly one. erase defines no FILE, so its list stays empty and passes.
    line.Register(app, Command::Eeprom, [t, kind, name](CliOptions& opt) -> std::string {
        const std::string words = kind == Kind::EepromRead ? "at most one FILE" : "one FILE";
        const bool needsFile = kind == Kind::EepromWrite || kind == Kind::EepromVerify;
        if (t->files.size() > 1 || (needsFile && t->files.empty())) return "'eeprom " + name + "' takes " + words;
        return Checked([&] { ReadEeprom(*t, kind, opt.memory); });
    });
}

}  // namespace

void AddEepromCommand(CommandLine& line) {
    CLI::App* eeprom =
        line.root.add_subcommand("eeprom", "24-series EEPROMs: read|write|verify|erase --part PART [FILE]");
    // Shared for the same reason as an eeprom command's texts: the option fills it while parsing
    // and the check reads it later.
    auto word = std::make_shared<std::string>();
    // A word that is none of the commands is caught here, to name them.
    eeprom->add_option("COMMAND", *word, "read, write, verify or erase")->type_name("");
    eeprom->footer(
        "Reads, programs, compares or erases a 24-series I2C EEPROM. read writes FILE,\n"
        "or a hex listing on standard output without one. write splits the data at\n"
        "page boundaries, waits the write cycle after each page and reads every page\n"
        "back. verify lists the first 16 differences (offset, expected, found) and\n"
        "their count. A HEX or S-record file with gaps writes and compares only what\n"
        "it holds. A file to write or verify is read whole first: Intel HEX or\n"
        "S-records by its content whatever its name, raw binary only when named .bin\n"
        "or given --format bin; anything else is refused with its line and nothing is\n"
        "sent. FILE - is standard input (write, verify) or output (read).\n" +
        WrappedPartList() +
        ".\n'velquor-cli eeprom COMMAND --help' describes a command's options.\n"
        "\nExit codes: 0 done, 1 board not found or lost, 2 bad usage or input file,\n"
        "5 differences found, 6 output file not written, 130 stopped by Ctrl+C.\n" +
        GlobalsFooter());
    // This check returns an error text whenever it runs, and quotes the stray word when COMMAND
    // caught one.
    line.Register(eeprom, Command::None, [word](CliOptions&) {
        return std::string("eeprom needs a command: read, write, verify or erase") +
               (word->empty() ? "" : ", not '" + *word + "'");
    });
    AddEepromJob(line, eeprom, "read", "read the part or a range of it into FILE", Kind::EepromRead);
    AddEepromJob(line, eeprom, "write", "program FILE into the part, reading every page back", Kind::EepromWrite);
    AddEepromJob(line, eeprom, "verify", "compare the part with FILE", Kind::EepromVerify);
    AddEepromJob(line, eeprom, "erase", "fill the part or a range of it", Kind::EepromErase);
}

namespace {

// What a register or clock command holds as typed until it is read.
struct RegisterTexts {
    // One set of texts serves both register and clock commands: reg, value and range are filled
    // only by i2c get, set and dump, and time only by rtc set.
    std::string address, reg, value, range, time;
    bool allAddresses = false;
    bool readBack = false;
    CLI::App* app = nullptr;
};

void AddRegisterCommand(CommandLine& line, CLI::App* i2c, const std::string& name, const std::string& about,
                        const std::string& footer, Kind kind) {
    CLI::App* app = i2c->add_subcommand(name, about);
    auto t = std::make_shared<RegisterTexts>();
    t->app = app;
    app->add_option("ADDR", t->address, "7-bit device address (0x50 is the A0/A1 pair)")->type_name("");
    // dump takes no REG and covers a range instead; set adds VALUE and --read-back.
    if (kind != Kind::RegDump) app->add_option("REG", t->reg, "the register, a byte")->type_name("");
    if (kind == Kind::RegSet) {
        app->add_option("VALUE", t->value, "the byte to write")->type_name("");
        app->add_flag("--read-back", t->readBack, "read the register again; exit with 5 when it differs");
    }
    if (kind == Kind::RegDump)
        app->add_option("--range", t->range, "the registers to show (default 0x00-0xff)")->type_name("A-B");
    AddAllAddresses(app, t->allAddresses);
    // i2c-tools' habit: -y skips their confirmation question. This program
    // asks none, so the flag is taken and changes nothing.
    static const std::string yesHelp = "taken as i2c-tools take it; no question is asked anyway";
    app->add_flag("-y,--yes", yesHelp);
    app->footer(footer + GlobalsFooter());
    line.Register(app, Command::I2cRegisters, [t, kind, name](CliOptions& opt) -> std::string {
        // "i2c A50 get": a register command only as the first word after i2c.
        if (!opt.lines.empty() || !opt.scriptFile.empty())
            return "'i2c " + name + "' comes right after 'i2c', without LINE arguments or -f";
        const char* words = kind == Kind::RegGet ? "ADDR REG" : kind == Kind::RegSet ? "ADDR REG VALUE" : "ADDR";
        // The positionals are checked here rather than by CLI11, so the message gives the full
        // form, e.g. "'i2c set' takes ADDR REG VALUE".
        if (t->address.empty() || (kind != Kind::RegDump && t->reg.empty()) ||
            (kind == Kind::RegSet && t->value.empty()))
            return "'i2c " + name + "' takes " + words;
        MemoryOptions& m = opt.memory;
        m.kind = kind;
        // Everything after the usage check is parsed inside Checked, so the first refused value
        // becomes the command's error and the values after it are not read.
        return Checked([&] {
            const mem::AddressRange range = RangeOf(t->allAddresses);
            m.device = {mem::ParseDeviceAddress(t->address, range), range};
            // REG and VALUE are bytes, 0 to 0xFF, parsed only when given; the usage check above
            // requires them for the kinds that have them.
            if (!t->reg.empty()) m.reg = static_cast<std::uint8_t>(mem::ParseNumber(t->reg, 0xFF, "register"));
            if (!t->value.empty()) m.value = static_cast<std::uint8_t>(mem::ParseNumber(t->value, 0xFF, "value"));
            m.readBack = t->readBack;
            if (!t->range.empty()) {
                // The range splits at its first '-': "0x10-0x1f" gives first 0x10 and last 0x1f,
                // "0x20-0x10" is refused, and equal ends show one register. Without --range, first
                // and last keep the options' own values.
                const std::size_t dash = t->range.find('-');
                if (dash == std::string::npos) throw PlatformError("option '--range' takes A-B, e.g. 0x00-0x0f");
                m.first = static_cast<std::uint8_t>(mem::ParseNumber(t->range.substr(0, dash), 0xFF, "range start"));
                m.last = static_cast<std::uint8_t>(mem::ParseNumber(t->range.substr(dash + 1), 0xFF, "range end"));
                if (m.first > m.last) throw PlatformError("option '--range': the start is above the end");
            }
        });
    });
}

void AddClockCommand(CommandLine& line, CLI::App* rtc, const std::string& name, const std::string& about, Kind kind) {
    CLI::App* app = rtc->add_subcommand(name, about);
    auto t = std::make_shared<RegisterTexts>();
    t->app = app;
    // No default is bound here; the check below substitutes "0x68" when --address was not typed.
    app->add_option("--address", t->address, "the clock's 7-bit address (default 0x68)")->type_name("ADDR");
    AddAllAddresses(app, t->allAddresses);
    if (kind == Kind::RtcSet)
        app->add_option("TIME", t->time, "YYYY-MM-DDTHH:MM:SS, or now (the default: the host's local time)")
            ->type_name("");
    app->footer(GlobalsFooter());
    line.Register(app, Command::Rtc, [t, kind](CliOptions& opt) -> std::string {
        MemoryOptions& m = opt.memory;
        m.kind = kind;
        return Checked([&] {
            const mem::AddressRange range = RangeOf(t->allAddresses);
            // As with Given for the eeprom texts, a typed address is used only when the option
            // appeared; otherwise "0x68" goes through the same parser and range.
            const std::string address = t->app->count("--address") > 0 ? t->address : "0x68";
            m.device = {mem::ParseDeviceAddress(address, range), range};
            // An empty TIME or "now" leaves m.time unset, which the help describes as the host's
            // local time; any other text must parse as YYYY-MM-DDTHH:MM:SS.
            if (!t->time.empty() && t->time != "now") m.time = mem::ParseIsoTime(t->time);
        });
    });
}

}  // namespace

void AddRtcCommand(CommandLine& line) {
    CLI::App* rtc = line.root.add_subcommand("rtc", "a DS1307-style clock: get|set [TIME]");
    rtc->footer(
        "Reads or sets a DS1307-style clock (default address 0x68). get prints the date\n"
        "and time as ISO 8601 (YYYY-MM-DDTHH:MM:SS); set takes TIME in that form, or\n"
        "the host's local time without one. The board reports no acknowledgement, so a\n"
        "missing clock reads 0xFF in every register: get says so and exits with 7.\n" +
        GlobalsFooter());
    // This check returns an error whenever it runs; get and set register their own checks below.
    line.Register(rtc, Command::None, [](CliOptions&) { return std::string("rtc needs a command: get or set"); });
    AddClockCommand(line, rtc, "get", "print the clock's time", Kind::RtcGet);
    AddClockCommand(line, rtc, "set", "set the clock and start it", Kind::RtcSet);
}

void AddI2cRegisterCommands(CommandLine& line) {
    CLI::App* i2c = line.Bus("i2c");
    // Each register command's footer starts with this shared text and adds its own last line
    // before the global options.
    const std::string about =
        "Register access in the manner of i2c-tools. ADDR is a 7-bit address, 0x03-0x77\n"
        "(all of 0x00-0x7f with -a); REG and VALUE are bytes. Numbers are decimal, or\n"
        "hex after 0x (80 and 0x50 are the same address). The board reports no\n"
        "acknowledgement: an address where no device answers reads 0xFF, which get and\n"
        "dump point out on standard error.\n";
    AddRegisterCommand(line, i2c, "get", "read a register: get ADDR REG (7-bit address)", about + "Prints the value.\n",
                       Kind::RegGet);
    AddRegisterCommand(line, i2c, "set", "write a register: set ADDR REG VALUE [--read-back]",
                       about + "Writes the value; --read-back reads it again and exits with 5 when it differs.\n",
                       Kind::RegSet);
    AddRegisterCommand(line, i2c, "dump", "a 16x16 register grid: dump ADDR [--range A-B]",
                       about + "Prints a 16x16 grid of the registers with an ASCII column.\n", Kind::RegDump);
}

}  // namespace cli
