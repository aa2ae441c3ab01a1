// velquor-cli's entry point: the command line, the standard streams, and
// Ctrl+C / SIGTERM ending a listen or a bridge cleanly.

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli/Commands.h"

namespace {

extern "C" void OnStopSignal(int) { cli::RequestStop(); }

}  // namespace

int main(int argc, char** argv) {
    struct sigaction sa{};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // A reader that went away (| head) ends the program through the failed write.
    std::signal(SIGPIPE, SIG_IGN);

    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int code = cli::RunCli(args, {std::cin, std::cout, std::cerr, isatty(STDERR_FILENO) == 1});
    std::cout.flush();
    return code;
}
