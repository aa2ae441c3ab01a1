// Windows has no pseudo-terminals: the bridge's pseudo-terminal form is
// refused there, and its network port (BridgeNet.cpp) is the way in.

#include "cli/Bridge.h"

#include <ostream>

#include "cli/Commands.h"

namespace cli {

std::string_view PtyBridgeUnavailableReason() {
    return "'usart bridge' needs --listen on Windows, which has no pseudo-terminals";
}

int RunPtyBridge(UsartRelay&, const std::string&, std::ostream&, std::ostream& err) {
    err << "velquor-cli: " << PtyBridgeUnavailableReason() << '\n';
    return ExitUsage;
}

}  // namespace cli
