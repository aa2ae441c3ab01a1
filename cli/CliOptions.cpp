/*
 * Builds velquor-cli's command tree with CLI11 and turns an argument list into one CliOptions.
 * Each Add* function declares options on the root or on a command, then registers the command with
 * CommandLine::Register, optionally with a finish check that runs after parsing. Settings typed as
 * words go into strings that CommandLine::Word keeps, and those finish checks turn them into the
 * board's indices. ParseCliOptions parses, lets the parsed command registered last run its finish
 * check, then applies the checks that span several options. Errors, help and version text are
 * returned inside the CliOptions rather than thrown.
 */
#include "cli/CliOptions.h"

#include <climits>
#include <cstdio>
#include <exception>
#include <memory>

#include "cli/Bridge.h"
#include "cli/NetAddress.h"
#include "core/PlatformError.h"
#include "core/RegisterAccess.h"
#include "core/SpiSpeeds.h"
#include "core/Version.h"

namespace cli {

namespace {

// The position of a word in its list, as the board takes it.
std::uint8_t IndexOf(const std::string& word, const std::vector<std::string>& words) {
    // A linear search: the index of the first equal word is the code sent to the board, so the
    // order of each list matters.
    for (std::size_t i = 0; i < words.size(); ++i)
        if (words[i] == word) return static_cast<std::uint8_t>(i);
    // A word not in the list maps to 0, the same as the first entry. For example, stop "1" gives 0
    // and "2" gives 1.
    return 0;
}

// The deepest command the parser had entered.
const CLI::App* Deepest(const CLI::App& root) {
    // Follows the last selected subcommand at each level until one has none: for "usart bridge"
    // this ends at bridge. A parse error is then attributed to it.
    const CLI::App* app = &root;
    for (;;) {
        const std::vector<CLI::App*> subs = app->get_subcommands();
        if (subs.empty()) return app;
        app = subs.back();
    }
}

CLI::Validator NotEmpty(const std::string& what) {
    // Refuses an empty argument. A FILE gets "needs a file name" and anything else gets "needs a
    // path". The blank description keeps the validator out of the help.
    return CLI::Validator(
               [what](std::string& s) {
                   // An empty return means the text is accepted.
                   return s.empty() ? "needs a " + (what == "FILE" ? std::string("file name") : "path") : "";
               },
               what)
        .description("");
}

// Every number on the command line reads one way (mem::ParseNumber: decimal,
// or hex after 0x, as i2c-tools take them); CLI11 gets it back as decimal
// text. A refusal quotes what was typed.
CLI::Validator Number(std::uint32_t min, std::uint32_t max) {
    // CLI11 converts the option only after this transform, so the target sees plain decimal text
    // whichever form was typed.
    return CLI::Validator(
               [min, max](std::string& text) -> std::string {
                   try {
                       // The upper bound is enforced inside ParseNumber, and its refusal (a
                       // PlatformError) becomes the message CLI11 shows.
                       const std::uint32_t v = mem::ParseNumber(text, max, "value");
                       // ParseNumber takes no lower bound, so the minimum is checked here. For
                       // example, --count 0 with min 1 gives "value '0' is below 1".
                       if (v < min) return "value '" + text + "' is below " + std::to_string(min);
                       // Rewrites the text in place: "0x10" becomes "16".
                       text = std::to_string(v);
                   } catch (const PlatformError& e) {
                       return e.what();
                   }
                   return "";
               },
               "")
        .description("");
}

// A quantity that may have a fraction (seconds): mem::ParseAmount.
CLI::Validator Amount(double max) {
    // Same pattern as Number, for values with a fraction.
    return CLI::Validator(
               [max](std::string& text) -> std::string {
                   try {
                       char decimal[40];
                       // %.17g keeps enough digits for the double to read back unchanged. "1.5"
                       // stays "1.5", and the 40-byte buffer holds any %.17g output.
                       std::snprintf(decimal, sizeof decimal, "%.17g", mem::ParseAmount(text, max, "value"));
                       text = decimal;
                   } catch (const PlatformError& e) {
                       return e.what();
                   }
                   return "";
               },
               "")
        .description("");
}

// A choice among numbers (data bits, an SPI mode or rate): the typed text is
// read as a number first, so 0x8 is 8, then looked up among the choices.
CLI::Validator NumberChoice(std::vector<std::string> choices) {
    // Choices are compared as decimal strings, so the typed text is normalized before the lookup.
    return CLI::Validator(
               [choices](std::string& text) -> std::string {
                   std::string decimal = text;
                   try {
                       // For example, "0x8" becomes "8". Text that is not a whole number keeps its
                       // typed form.
                       decimal = std::to_string(mem::ParseNumber(text, 0xFFFFFFFF, "value"));
                   } catch (const PlatformError&) {
                       // not a whole number: compared as typed ("187.5")
                   }
                   // On a match the stored text becomes the canonical choice. So "0x2" for --stop
                   // is stored as "2", and IndexOf later maps it to 1.
                   for (const std::string& c : choices) {
                       if (c != decimal) continue;
                       text = decimal;
                       return "";
                   }
                   std::string list;
                   // Joins the choices for the refusal, for example "5, 6, 7, 8, 9".
                   for (const std::string& c : choices) list += (list.empty() ? "" : ", ") + c;
                   return "'" + text + "' is not one of " + list;
               },
               "")
        .description("");
}

// Help that shows a flag with an optional value as "--timestamps [=relative]"
// rather than with its default in braces.
class HelpFormatter : public CLI::Formatter {
public:
    // Drops every character from an opening brace to the next closing brace, braces included. Only
    // the option name and any text set with option_text remain.
    std::string make_option_name(const CLI::Option* opt, bool positional) const override {
        const std::string name = CLI::Formatter::make_option_name(opt, positional);
        std::string shown;
        bool braces = false;
        for (char c : name) {
            if (c == '{') braces = true;
            else if (c == '}') braces = false;
            else if (!braces) shown += c;
        }
        return shown;
    }
};

}  // namespace

// Walks up the parents, putting each name in front. For the bridge command this gives "velquor-cli
// usart bridge", which errorHelp uses to name the command's help.
std::string FullName(const CLI::App* app) {
    std::string name;
    for (; app != nullptr; app = app->get_parent()) name = app->get_name() + (name.empty() ? "" : " " + name);
    return name;
}

// Built once on first use and shared by every command's footer.
const std::string& GlobalsFooter() {
    static const std::string text =
        "\nGlobal options, before or after the command: --simulate, --sim-fault NAME,\n"
        "--sim-eeprom PART, --sim-state FILE, --trace FILE, --json, --hex, --version.\n"
        "'velquor-cli --help' describes them.";
    return text;
}

// Ends with a newline for printing as text. The version flag gets it without that newline.
std::string CliVersionText() { return std::string("velquor-cli ") + VelquorVersion + '\n'; }

std::string ExitCodesText() {
    return "Exit codes: 0 done, 1 board not found or lost, 2 bad usage, 3 a line refused\n"
           "(nothing of it is sent), 4 listen ended by --timeout before --count values came,\n"
           "5 verify or read-back found differences, 6 an output file not written,\n"
           "7 nothing answers at the address (every register reads 0xFF), 130 interrupted\n"
           "(Ctrl+C; 143 after SIGTERM).\n";
}

void AddGlobalOptions(CommandLine& line) {
    CLI::App& app = line.root;
    CliOptions& o = line.o;
    app.add_flag("--simulate", o.simulate, "use the simulated board instead of the hardware");
    // Every --sim-fault occurrence is kept (TakeAll), one name per flag. A name AddSimFault
    // refuses throws ValidationError with its reason, which ends the parse.
    app.add_option_function<std::vector<std::string>>(
           "--sim-fault",
           [&o](const std::vector<std::string>& names) {
               for (const std::string& name : names)
                   if (const std::optional<std::string> why = sim::AddSimFault(o.simFaults, name))
                       throw CLI::ValidationError("--sim-fault", *why);
               // Recorded so ParseCliOptions can refuse --sim-fault without --simulate, a check
               // that needs all options parsed.
               o.simFaultGiven = true;
           },
           "with --simulate: make the simulated board misbehave (repeatable); NAME is one of\n" + sim::SimFaultHelp())
        ->type_name("NAME")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--sim-eeprom", o.simEeprom, "with --simulate: the 24-series part at 7-bit 0x50 (default 24C256)")
        ->type_name("PART");
    app.add_option("--sim-state", o.simState,
                   "with --simulate: keep the simulated memories and clock in FILE between runs")
        ->type_name("FILE")
        ->check(NotEmpty("FILE"));
    app.add_option("--trace", o.traceFile, "append every record written (W) and read (R) to FILE")
        ->type_name("FILE")
        ->check(NotEmpty("FILE"));
    app.add_flag("--json", o.json, "one JSON object per line on standard output");
    app.add_flag("--hex", o.hex, "values in hex (USART: one hex pair a line)");
    // substr drops the trailing newline of CliVersionText.
    app.set_version_flag("--version", CliVersionText().substr(0, CliVersionText().size() - 1),
                         "show the program's version");
}

void AddListCommand(CommandLine& line) {
    CLI::App* list = line.root.add_subcommand("list", "the board's HID interfaces and their state");
    list->footer(
        "Lists the HID interfaces that carry the board's IDs, tells which one is the board\n"
        "and, for any that cannot be opened, why. Exits with 1 when no board is found.\n" +
        GlobalsFooter());
    line.Register(list, Command::List);
}

namespace {

// -f FILE and the LINE arguments of a command that sends entries.
void AddEntries(CLI::App* app, CliOptions& o, const std::string& what) {
    // -f and LINE fill different fields; EntriesCheck requires exactly one of them.
    app->add_option("-f", o.scriptFile,
                    "read the entries from FILE (- for standard input): one a line, blank lines and\n"
                    "lines starting with # skipped")
        ->type_name("FILE");
    app->add_option("LINE", o.lines, what)->type_name("");
}

std::string EntriesCheck(const CliOptions& o, const std::string& name) {
    // Both empty and both given are refused, with the command's name in the message.
    if (o.lines.empty() && o.scriptFile.empty()) return "'" + name + "' needs LINE arguments or -f FILE";
    if (!o.lines.empty() && !o.scriptFile.empty()) return "'" + name + "' takes LINE arguments or -f FILE, not both";
    return "";
}

void AddListenOptions(CLI::App* app, CliOptions& o, std::string& timestamps) {
    // The 0x7FFFFFFF upper bound keeps the value within a long even where long is 32 bits.
    app->add_option_function<long>(
           "--count", [&o](const long& n) { o.count = n; }, "end after N values")
        ->type_name("N")
        ->transform(Number(1, 0x7FFFFFFF));
    app->add_option_function<double>(
           "--timeout", [&o](const double& s) { o.timeout = s; },
           "end after SEC seconds (exit code 4 when --count was not reached)")
        ->type_name("SEC")
        ->transform(Amount(1e9));
    // The braces give the value a bare --timestamps takes, "iso". --timestamps=relative gives
    // "relative", and IsMember refuses anything else. An untouched string stays empty.
    app->add_flag("--timestamps{iso}", timestamps,
                  "prefix each value with the host time it was taken: ISO 8601 with milliseconds,\n"
                  "or seconds since the start with --timestamps=relative")
        ->option_text("[=relative]")
        ->check(CLI::IsMember({"iso", "relative"}).description(""));
}

// An empty string, meaning no --timestamps, leaves o.timestamps as it was.
void ApplyTimestamps(CliOptions& o, const std::string& timestamps) {
    if (timestamps == "iso") o.timestamps = Timestamps::Iso;
    else if (timestamps == "relative") o.timestamps = Timestamps::Relative;
}

// The position in each of these lists is the index IndexOf hands to the board.
const std::vector<std::string> UsartBits = {"5", "6", "7", "8", "9"};
const std::vector<std::string> UsartStops = {"1", "2"};
const std::vector<std::string> UsartParities = {"none", "odd", "even"};
const std::vector<std::string> UsartModes = {"async", "sync"};

}  // namespace

namespace {

// The USART's line settings as typed (CommandLine::Word keeps them), shared
// by the usart command and its subcommands.
struct UsartWords {
    // References into strings that CommandLine owns. Because the usart command and each subcommand
    // bind the same strings, a setting typed before or after the subcommand word ends up in one
    // place.
    std::string& stop;
    std::string& parity;
    std::string& mode;
    std::string& timestamps;
};

// The settings are taken before or after the command word.
void AddUsartSettings(CLI::App* app, CliOptions& o, const UsartWords& w) {
    // Only the 32-bit bound is checked here. The speed range in the help is left to
    // UsartSettingsFromText, and its refusal comes back through ReadUsartSettings.
    app->add_option("--speed", o.usartSpeed, "bit/s, 2919 to 750000 (default 9600)")
        ->type_name("N")
        ->transform(Number(0, 0xFFFFFFFF));
    app->add_option("--bits", o.usartBits, "data bits (default 8)")
        ->type_name("5..9")
        ->transform(NumberChoice(UsartBits));
    app->add_option("--stop", w.stop, "stop bits (default 1)")->type_name("1|2")->transform(NumberChoice(UsartStops));
    app->add_option("--parity", w.parity, "(default none)")
        ->type_name("none|odd|even")
        ->check(CLI::IsMember(UsartParities).description(""));
    app->add_option("--mode", w.mode, "(default async)")
        ->type_name("async|sync")
        ->check(CLI::IsMember(UsartModes).description(""));
}

// The settings are read as the USART page's Apply reads its fields.
std::string ReadUsartSettings(CliOptions& opt, const UsartWords& w) {
    try {
        // Reached only after parsing, when every word has its final value. Any exception it throws
        // is reported as a --speed problem.
        opt.usart = seq::UsartSettingsFromText(opt.usartSpeed, opt.usartBits, IndexOf(w.stop, UsartStops),
                                               IndexOf(w.parity, UsartParities), IndexOf(w.mode, UsartModes));
    } catch (const std::exception& e) {
        return "option '--speed': " + std::string(e.what());
    }
    return "";
}

void AddUsartSend(CommandLine& line, CLI::App* usart, const UsartWords& w) {
    CLI::App* send = usart->add_subcommand("send", "send entries on the USART");
    AddUsartSettings(send, line.o, w);
    AddEntries(send, line.o,
               "an entry: hex bytes (\"00 1F a5\", \"AABBCC\"), one character (\"7\"), or text after S (\"S Hello\")");
    send->footer(
        "Sends each entry as the USART page does. Every entry is checked before anything\n"
        "is sent.\n" +
        GlobalsFooter());
    // The lambda copies the structure of references, which still point at the strings CommandLine
    // owns. Settings are read only when the entries check passed.
    line.Register(send, Command::UsartSend, [w](CliOptions& opt) {
        const std::string error = EntriesCheck(opt, "usart send");
        return error.empty() ? ReadUsartSettings(opt, w) : error;
    });
}

void AddUsartListen(CommandLine& line, CLI::App* usart, const UsartWords& w) {
    CLI::App* listen = usart->add_subcommand("listen", "write received USART bytes to standard output");
    AddUsartSettings(listen, line.o, w);
    AddListenOptions(listen, line.o, w.timestamps);
    listen->add_flag("--dump", line.o.dump, "a hex and ASCII dump, 16 bytes a row after the offset");
    listen->footer(
        "Writes the bytes received as they arrive: raw bytes, with --hex one hex pair a\n"
        "line, with --dump as a hex dump. Ends after N bytes, after SEC seconds or on\n"
        "Ctrl+C, then stops the USART.\n" +
        GlobalsFooter());
    line.Register(listen, Command::UsartListen, [w](CliOptions& opt) -> std::string {
        // --dump is checked against the other output forms before the timestamp word is applied.
        if (opt.dump && (opt.hex || opt.json || !w.timestamps.empty()))
            return "--dump takes none of --hex, --json and --timestamps";
        ApplyTimestamps(opt, w.timestamps);
        return ReadUsartSettings(opt, w);
    });
}

void AddUsartTransact(CommandLine& line, CLI::App* usart, const UsartWords& w) {
    CLI::App* transact = usart->add_subcommand("transact", "send entries, then print the answer");
    AddUsartSettings(transact, line.o, w);
    AddEntries(transact, line.o, "an entry, as for 'usart send'");
    transact
        ->add_option("--wait", line.o.waitMs,
                     "the answer ends when the line has been quiet MS milliseconds (default 100)")
        ->type_name("MS")
        ->transform(Number(0, 3600000));
    transact->footer(
        "Sends the entries as 'usart send' does, then writes what comes back (raw, or\n"
        "with --hex one hex pair a line) until the line has been quiet for MS ms.\n" +
        GlobalsFooter());
    line.Register(transact, Command::UsartTransact, [w](CliOptions& opt) {
        const std::string error = EntriesCheck(opt, "usart transact");
        return error.empty() ? ReadUsartSettings(opt, w) : error;
    });
}

void AddUsartBridge(CommandLine& line, CLI::App* usart, const UsartWords& w) {
    CLI::App* bridge = usart->add_subcommand("bridge", "serve the USART as a pseudo-terminal or a network port");
    AddUsartSettings(bridge, line.o, w);
    bridge->add_option("--link", line.o.link, "make PATH a symbolic link to the pseudo-terminal")
        ->type_name("PATH")
        ->check(NotEmpty("PATH"));
    bridge
        ->add_option("--listen", line.o.listen,
                     "serve the USART on TCP instead (RFC 2217, or raw bytes for a client that does\n"
                     "not negotiate); HOST defaults to 127.0.0.1")
        ->type_name("[HOST:]PORT");
    bridge
        ->add_option("--idle-timeout", line.o.idleTimeout,
                     "with --listen: end a client after SEC seconds with no traffic either way\n"
                     "(default 0: never), so a forgotten one does not hold the only place")
        ->type_name("SEC")
        ->check(CLI::Range(0.0, 1e6).description(""));
    // Where the system has no pseudo-terminals, the help says so first.
    const std::string_view ptyMissing = PtyBridgeUnavailableReason();
    // Where pseudo-terminals are missing, that reason, given a closing period, leads the footer.
    bridge->footer((ptyMissing.empty() ? std::string() : std::string(ptyMissing) + ".\n") +
                   "Opens a pseudo-terminal, prints its name on standard output and relays bytes both\n"
                   "ways between it and the USART until Ctrl+C or SIGTERM. The speed and stop bits\n"
                   "a client sets on the terminal are passed on to the board; data bits and parity\n"
                   "stay as given here (Linux resets them on a pseudo-terminal). Over RFC 2217 the\n"
                   "client sets all four. A setting the board cannot take is reported and the old\n"
                   "one kept. With --listen a second client is told why and closed.\n" +
                   GlobalsFooter());
    // Checks run in order and the first failure wins: --link against --listen, then --idle-timeout
    // without --listen (0 passes), then the address. The parsed address is only checked here, not
    // kept.
    line.Register(bridge, Command::UsartBridge, [w](CliOptions& opt) -> std::string {
        if (!opt.link.empty() && !opt.listen.empty()) return "--link and --listen exclude each other";
        if (opt.idleTimeout > 0 && opt.listen.empty()) return "--idle-timeout needs --listen";
        if (!opt.listen.empty()) {
            std::string error;
            if (!ParseListenAddress(opt.listen, &error)) return "option '--listen': " + error;
        }
        return ReadUsartSettings(opt, w);
    });
}

}  // namespace

void AddUsartCommands(CommandLine& line) {
    // The texts live in the command line until it is read whole; the
    // structure of references to them is copied freely.
    const UsartWords words{line.Word("1"), line.Word("none"), line.Word("async"), line.Word("")};
    // Recorded under its name in line.buses, as spi and i2c are.
    CLI::App* usart = line.root.add_subcommand("usart", "the board's USART: send, listen, transact, bridge");
    line.buses["usart"] = usart;
    // The settings are declared on usart itself as well, so "usart --speed 115200 send" and "usart
    // send --speed 115200" both work.
    AddUsartSettings(usart, line.o, words);
    usart->footer(
        "Configures and starts the USART with the settings, runs the command, then\n"
        "stops it. 'velquor-cli usart COMMAND --help' describes a command.\n" +
        GlobalsFooter());
    // Registered before its subcommands. ParseCliOptions checks commands in reverse order, so a
    // parsed subcommand is found first, and this refusal is reached only for a bare "usart".
    line.Register(usart, Command::None,
                  [](CliOptions&) { return std::string("usart needs a command: send, listen, transact or bridge"); });
    AddUsartSend(line, usart, words);
    AddUsartListen(line, usart, words);
    AddUsartTransact(line, usart, words);
    AddUsartBridge(line, usart, words);
}

namespace {

// "slave" is index 0, which is why the checks below test roleIndex against 0.
const std::vector<std::string> SpiRoles = {"slave", "master"};
// The board's rates as --speed takes them, in the order of its speed code.
std::vector<std::string> SpiSpeedWords() {
    std::vector<std::string> words;
    for (const SpiSpeed& speed : SpiSpeeds) words.emplace_back(speed.text);
    return words;
}

std::string SpiSpeedChoices() {
    std::string text;
    for (const SpiSpeed& speed : SpiSpeeds) text += (text.empty() ? "" : "|") + std::string(speed.text);
    return text;
}
const std::vector<std::string> SpiModes = {"0", "1", "2", "3"};
const std::vector<std::string> SpiMethods = {"direct", "inverse"};

void AddBcd(CLI::App* app, CliOptions& o) { app->add_flag("--bcd", o.bcd, "values decoded from packed BCD"); }

}  // namespace

void AddSpiCommands(CommandLine& line) {
    CliOptions& o = line.o;
    // Line-owned strings with their defaults; the lambdas below hold references to them, which
    // stay valid while the CommandLine lives.
    std::string& role = line.Word("master");
    std::string& speed = line.Word("750");
    std::string& mode = line.Word("0");
    std::string& method = line.Word("direct");
    std::string& timestamps = line.Word("");
    // Shared by spi and spi listen, so both commands declare the same options over the same
    // strings.
    const auto settings = [&](CLI::App* app) {
        app->add_option("--role", role, "(default master)")
            ->type_name("master|slave")
            ->check(CLI::IsMember(SpiRoles).description(""));
        app->add_option("--speed", speed, "kHz (default 750)")
            ->type_name(SpiSpeedChoices())
            ->transform(NumberChoice(SpiSpeedWords()));
        app->add_option("--mode", mode, "SPI mode (default 0)")->type_name("0..3")->transform(NumberChoice(SpiModes));
        app->add_option("--method", method, "(default direct)")
            ->type_name("direct|inverse")
            ->check(CLI::IsMember(SpiMethods).description(""));
        AddBcd(app, o);
    };
    const auto finishSettings = [&role, &speed, &mode, &method](CliOptions& opt) {
        // A speed word with no matching index falls back to code 0.
        opt.spi = {SpiSpeedIndex(speed).value_or(0), IndexOf(role, SpiRoles), IndexOf(mode, SpiModes),
                   IndexOf(method, SpiMethods)};
    };

    CLI::App* spi = line.root.add_subcommand("spi", "SPI transfers (spi --role slave listen: receive)");
    line.buses["spi"] = spi;
    settings(spi);
    AddEntries(spi, o,
               "a transfer as the SPI page takes it: an address, then writes and reads (\"A10h D25h\", \"A10h R\")");
    spi->footer(
        "Configures the SPI port and sends each line as the SPI page does. Values read are\n"
        "written one a line in decimal, or in hex (--hex), or decoded from packed BCD\n"
        "(--bcd). As slave, 'spi --role slave listen' writes the bytes an outside master\n"
        "sends.\n" +
        GlobalsFooter());
    // The settings are finished first, so the role index exists for the slave check.
    line.Register(spi, Command::Spi, [finishSettings](CliOptions& opt) -> std::string {
        finishSettings(opt);
        const std::string error = EntriesCheck(opt, "spi");
        if (!error.empty()) return error;
        // roleIndex 0 is slave (see SpiRoles).
        if (opt.spi.roleIndex == 0) return "a slave starts no transfers: use 'spi --role slave listen'";
        return "";
    });

    CLI::App* listen = spi->add_subcommand("listen", "as slave, write the bytes an outside master sends");
    settings(listen);
    AddListenOptions(listen, o, timestamps);
    listen->footer(
        "Configures the SPI port as slave and writes each byte an outside master sends,\n"
        "one a line. Ends after N values, after SEC seconds or on Ctrl+C.\n" +
        GlobalsFooter());
    // Captures the timestamps string by reference; it is CommandLine's string, not a local copy.
    line.Register(listen, Command::SpiListen, [finishSettings, &timestamps](CliOptions& opt) -> std::string {
        finishSettings(opt);
        ApplyTimestamps(opt, timestamps);
        if (opt.spi.roleIndex != 0) return "'spi listen' needs --role slave";
        if (!opt.lines.empty()) return "'spi listen' takes no LINE arguments";
        return "";
    });
}

void AddI2cCommand(CommandLine& line) {
    CliOptions& o = line.o;
    CLI::App* i2c = line.root.add_subcommand("i2c", "I2C transactions");
    line.buses["i2c"] = i2c;
    AddBcd(i2c, o);
    AddEntries(i2c, o,
               "a transaction as the I2C page takes it: \"A50h M10h D01h 02h\" (write) or\n"
               "\"A50h M00h A51h R3\" (read three bytes)");
    i2c->footer(
        "Starts the I2C channel and runs each line as the I2C page does. Values read are\n"
        "written one a line in decimal, hex (--hex) or BCD (--bcd). Every line is checked\n"
        "before anything is sent. When the last line leaves a transaction open, a stop\n"
        "condition ends it (said on standard error).\n" +
        GlobalsFooter());
    // I2C takes no bus settings, so its only check is the entries.
    line.Register(i2c, Command::I2c, [](CliOptions& opt) { return EntriesCheck(opt, "i2c"); });
}

CliOptions ParseCliOptions(const std::vector<std::string>& args) {
    CliOptions o;
    CLI::App root("Drives the USB adapter board's USART, SPI and I2C from a shell.", "velquor-cli");
    // Global options declared on the root are accepted after a command word too.
    root.fallthrough();  // commands pass the global options up, so they go anywhere
    root.formatter(std::make_shared<HelpFormatter>());
    root.footer(
        "\nNumbers in options and arguments are decimal, or hex after 0x (10 is ten).\n"
        "'velquor-cli COMMAND --help' describes a command.\n" +
        ExitCodesText());
    // The empty members are filled by the Add* calls below: the registered commands, the bus map
    // and the word strings.
    CommandLine line{root, o, {}, {}, {}};

    AddGlobalOptions(line);
    AddListCommand(line);
    AddUsartCommands(line);
    AddSpiCommands(line);
    AddI2cCommand(line);
    AddI2cRegisterCommands(line);
    AddEepromCommand(line);
    AddRtcCommand(line);

    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    // Keeps the message and the full name of the command whose help fits. Later checks see o.error
    // set and add nothing, so only the first error survives.
    const auto fail = [&](const std::string& text, const CLI::App* app) {
        o.error = text;
        o.errorHelp = FullName(app);
    };
    try {
        // Help and version requests arrive as exceptions and are returned as text. Any other parse
        // error is attributed to the deepest selected command.
        root.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        o.text = root.help();
        return o;
    } catch (const CLI::CallForAllHelp&) {
        o.text = root.help("", CLI::AppFormatMode::All);
        return o;
    } catch (const CLI::CallForVersion&) {
        o.text = CliVersionText();
        o.version = true;
        return o;
    } catch (const CLI::ParseError& e) {
        fail(e.what(), Deepest(root));
        return o;
    }

    // In reverse registration order, a subcommand comes before its parent, so "usart bridge" runs
    // bridge's finish check and not usart's. The break makes exactly one finish run.
    for (auto it = line.commands.rbegin(); it != line.commands.rend(); ++it) {
        if (!it->app->parsed()) continue;
        o.command = it->command;
        o.commandName = FullName(it->app);
        const std::string error = it->finish ? it->finish(o) : "";
        if (!error.empty()) fail(error, it->app);
        break;
    }
    // Nothing chosen, as for a bare "velquor-cli": the caller gets the root help and usageOnly.
    if (o.error.empty() && o.command == Command::None) {
        o.usageOnly = true;
        o.text = root.help();
        return o;
    }
    // Cross-option checks come after the command's finish check, and each is skipped once an error
    // is recorded.
    if (o.error.empty() && o.hex && o.bcd) fail("--hex and --bcd exclude each other", Deepest(root));
    if (o.error.empty() && o.simFaultGiven && !o.simulate)
        fail("option '--sim-fault' works only with --simulate", Deepest(root));
    if (o.error.empty() && (!o.simEeprom.empty() || !o.simState.empty()) && !o.simulate)
        fail("options '--sim-eeprom' and '--sim-state' work only with --simulate", Deepest(root));
    // Hex wins over BCD. After the check above, both can only be set together when an error is
    // already recorded.
    o.base = o.hex ? ValueBase::Hex : o.bcd ? ValueBase::Bcd : ValueBase::Decimal;
    return o;
}

}  // namespace cli
