#pragma once
// What the operating system hands velquor-cli and how the process answers
// it: the arguments, the streams and the requests to stop. cli/posix/ and
// cli/windows/ each implement it for their systems.

#include <string>
#include <vector>

namespace cli {

// Readies the process before any command runs: an interrupt (Ctrl+C, and
// SIGTERM or a closing console where the system has them) asks a running
// listen or bridge to stop, so it ends cleanly through RequestStop(), and
// standard output carries the bytes written to it unchanged (raw USART
// bytes included).
void PrepareProcess();

// The exit code of a command an interrupt stopped short, the shells' own:
// 128 + the signal's number, so 130 after Ctrl+C (SIGINT) and 143 after
// SIGTERM; 130 where the system has no signals (a console's Ctrl+C) and
// when no signal came (a test asking to stop).
int InterruptExitCode();

// The arguments after the program's name, as UTF-8 text whatever the
// system's own encoding of the command line.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Whether standard error is a terminal (progress lines are drawn only there).
bool StandardErrorIsTerminal();

}  // namespace cli
