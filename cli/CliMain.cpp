// velquor-cli's entry point: the command line, the standard streams, and an
// interrupt ending a listen or a bridge cleanly.

#include <iostream>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/ProcessSetup.h"

int main(int argc, char** argv) {
    cli::PrepareProcess();
    const std::vector<std::string> args = cli::ProgramArguments(argc, argv);
    const int code = cli::RunCli(args, {std::cin, std::cout, std::cerr, 1, cli::StandardErrorIsTerminal()});
    std::cout.flush();
    return code;
}
