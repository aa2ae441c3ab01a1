#pragma once
// `usart bridge`: the board's USART served to one client at a time, through
// a pseudo-terminal (BridgePty.cpp, POSIX; BridgePtyWindows.cpp refuses it)
// or a TCP port speaking RFC 2217 or raw bytes (BridgeNet.cpp). Both run until StopRequested(); a lost board
// throws BoardLost. The USART is configured and started by the relay.

#include <chrono>
#include <iosfwd>
#include <string>
#include <string_view>

#include "cli/NetAddress.h"
#include "cli/UsartRelay.h"

namespace cli {

// Opens the pseudo-terminal, writes its name (a line) to out, makes link (if
// not empty) a symbolic link to it, and relays. A link path that exists is
// refused, unless it is a dangling link to a pseudo-terminal that is gone;
// at the end the link is removed only while it still points to ours.
int RunPtyBridge(UsartRelay& relay, const std::string& link, std::ostream& out, std::ostream& err);

// Why this system has no pseudo-terminal bridge (a sentence for the bridge's
// help and its refusal, exit code 2, before the board is looked for); empty
// where it runs. The network port works everywhere.
std::string_view PtyBridgeUnavailableReason();

// Listens on `at`, writes "HOST:PORT" (a line, "[::1]:PORT" for IPv6) to out
// and serves one client at a time (cli/BridgeNet.h); a second one is
// refused with a reason. idle: a client with no traffic this long is ended
// (zero: never).
int RunNetBridge(UsartRelay& relay, const ListenAddress& at, std::chrono::milliseconds idle, std::ostream& out,
                 std::ostream& err);

}  // namespace cli
