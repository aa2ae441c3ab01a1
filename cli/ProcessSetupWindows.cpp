#include "cli/ProcessSetup.h"

#include <windows.h>
#include <shellapi.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>

#include "cli/Commands.h"

namespace cli {

namespace {

// Runs on a thread of its own; RequestStop() only sets a lock-free flag.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT: RequestStop(); return TRUE;
        default: return FALSE;
    }
}

UINT consoleOutputCodePage = 0;

// The shells' code for an interrupt (128 + SIGINT's number).
constexpr int InterruptedCode = 130;

void RestoreConsoleOutputCodePage() {
    if (consoleOutputCodePage != 0) SetConsoleOutputCP(consoleOutputCodePage);
}

std::string Utf8FromWide(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(size - 1));
    return out;
}

}  // namespace

void PrepareProcess() {
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    // Text mode would turn every LF written into CR LF, raw USART bytes
    // included; lines end in LF as on the other systems.
    _setmode(_fileno(stdout), _O_BINARY);
    // Messages and JSON are UTF-8; a console shows them as such while the
    // program runs and gets its own code page back afterwards.
    if (_isatty(_fileno(stdout)) || _isatty(_fileno(stderr))) {
        consoleOutputCodePage = GetConsoleOutputCP();
        if (consoleOutputCodePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
            std::atexit(RestoreConsoleOutputCodePage);
        } else {
            consoleOutputCodePage = 0;
        }
    }
}

int InterruptExitCode() { return InterruptedCode; }

// argv holds the arguments in the ANSI code page, where a character it
// lacks is already lost; the wide command line keeps every character.
std::vector<std::string> ProgramArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) args.push_back(Utf8FromWide(wide[i]));
    LocalFree(wide);
    return args;
}

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

}  // namespace cli
