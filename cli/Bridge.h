#pragma once
// The USART relay behind `usart bridge`: a pseudo-terminal whose bytes go out
// on the board's USART and whose reader gets what the USART receives. The
// pseudo-terminal's own line settings are not looked at: the board runs with
// the settings it was configured with. Pseudo-terminals are a POSIX
// facility: cli/posix/ has the relay, cli/windows/ the refusal.

#include <iosfwd>
#include <string>
#include <string_view>

#include "cli/HidLink.h"

namespace cli {

// Opens the pseudo-terminal, writes its name (a line) to out, makes link (if
// not empty) a symbolic link to it, and relays until StopRequested(). The
// USART must be configured and started. Returns the exit code; a lost board
// throws BoardLost.
int RunBridge(HidLink& board, const std::string& link, std::ostream& out, std::ostream& err);

// Why this system has no bridge, one sentence for `usart bridge --help` and
// the refusal (exit code 2, before the board is looked for); empty where the
// bridge runs.
std::string_view BridgeUnavailableReason();

}  // namespace cli
