#pragma once
// The address `usart bridge --listen` serves on: "PORT", ":PORT" or
// "HOST:PORT" ("[::1]:PORT" for an IPv6 address). Without a host the port
// is bound on the loopback address only. Port 0 takes any free port.

#include <cstdint>
#include <optional>
#include <string>

namespace cli {

struct ListenAddress {
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;
};

// The address, or nothing with *error saying what is wrong.
std::optional<ListenAddress> ParseListenAddress(const std::string& text, std::string* error);

// "HOST:PORT" as ParseListenAddress reads it back: an IPv6 address in
// brackets ("[::1]:2217").
std::string AddressText(const std::string& host, const std::string& port);

}  // namespace cli
