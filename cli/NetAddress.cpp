/*
 * Reads a listening address as [HOST:]PORT, splitting at the last colon, and writes a host and
 * port back in the form it reads. A bracketed host drops its brackets; a host with a colon but no
 * brackets is refused, since its last colon would be taken for the port's.
 */
#include "cli/NetAddress.h"

namespace cli {

std::optional<ListenAddress> ParseListenAddress(const std::string& text, std::string* error) {
    ListenAddress a;
    std::string port = text;
    const std::size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        std::string host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
        else if (host.find(':') != std::string::npos) {
            *error = "write an IPv6 address in brackets: [" + host + "]:PORT";
            return std::nullopt;
        }
        if (!host.empty()) a.host = host;
    }
    unsigned long n = 0;
    // At most five digits keep n small: "70000" passes the length test and then fails n > 65535,
    // while "123456" fails on length.
    bool digits = !port.empty() && port.size() <= 5;
    for (char c : port) {
        if (c < '0' || c > '9') digits = false;
        else n = n * 10 + static_cast<unsigned long>(c - '0');
    }
    if (!digits || n > 65535) {
        *error = "'" + text + "' is not [HOST:]PORT with a port from 0 (any free one) to 65535";
        return std::nullopt;
    }
    a.port = static_cast<std::uint16_t>(n);
    return a;
}

std::string AddressText(const std::string& host, const std::string& port) {
    if (host.find(':') != std::string::npos) return "[" + host + "]:" + port;
    return host + ":" + port;
}

}  // namespace cli
