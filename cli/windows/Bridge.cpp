/*
 * Stands in for the pseudo-terminal bridge on Windows: the reason text names the alternatives, and
 * running the bridge prints it and fails.
 */
#include "cli/Bridge.h"

#include <ostream>

#include "cli/Commands.h"

namespace cli {

std::string_view BridgeUnavailableReason() {
    return "'usart bridge' is not available on Windows: it relays a pseudo-terminal, which Windows does "
           "not have. Use 'usart send' and 'usart listen' instead.";
}

int RunBridge(HidLink&, const std::string&, std::ostream&, std::ostream& err) {
    err << "velquor-cli: " << BridgeUnavailableReason() << '\n';
    return ExitUsage;
}

}  // namespace cli
