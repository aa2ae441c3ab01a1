#include "cli/ProcessSetup.h"

#include <csignal>

#include <unistd.h>

#include "cli/Commands.h"

namespace cli {

namespace {

// The signal that asked to stop, for the exit code.
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void OnStopSignal(int signal) {
    stopSignal = signal;
    RequestStop();
}

}  // namespace

int InterruptExitCode() { return 128 + (stopSignal != 0 ? static_cast<int>(stopSignal) : SIGINT); }

void PrepareProcess() {
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // A reader that went away (| head) ends the program through the failed write.
    std::signal(SIGPIPE, SIG_IGN);
    // Past the file-size limit a trace write fails with "File too large"
    // (and tracing stops) instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
}

// The command line arrives as bytes in the locale's encoding, which on the
// systems this builds for is UTF-8.
std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace cli
