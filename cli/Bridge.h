#pragma once
// `usart bridge`: the board's USART served to one client at a time, through
// a pseudo-terminal (BridgePty.cpp, POSIX) or a TCP port speaking RFC 2217
// or raw bytes (BridgeNet.cpp). Both run until StopRequested(); a lost board
// throws BoardLost. The USART is configured and started by the relay.

#include <iosfwd>
#include <string>

#include "cli/NetAddress.h"
#include "cli/UsartRelay.h"

namespace cli {

// Opens the pseudo-terminal, writes its name (a line) to out, makes link (if
// not empty) a symbolic link to it, and relays. A link path that exists is
// refused, unless it is a dangling link to a pseudo-terminal that is gone;
// at the end the link is removed only while it still points to ours.
int RunPtyBridge(UsartRelay& relay, const std::string& link, std::ostream& out, std::ostream& err);

// Listens on `at`, writes "HOST:PORT" (a line) to out and serves one client
// at a time; a second one is refused.
int RunNetBridge(UsartRelay& relay, const ListenAddress& at, std::ostream& out, std::ostream& err);

}  // namespace cli
