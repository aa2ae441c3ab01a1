// The bridge's --listen address: read as typed, and written back the way it
// is read.

#include <gtest/gtest.h>

#include "cli/NetAddress.h"

namespace {

TEST(NetAddress, ListenAddressesAreReadAndWrittenBackTheSameWay) {
    struct Case {
        std::string text, host;
        std::uint16_t port;
    };
    // The brackets are never part of the host, but a zone after % inside them is, as in
    // fe80::1%lo.
    const std::vector<Case> cases = {
        {"2217", "127.0.0.1", 2217},         {":0", "127.0.0.1", 0},
        {"0.0.0.0:65535", "0.0.0.0", 65535}, {"[::1]:36553", "::1", 36553},
        {"[fe80::1%lo]:1", "fe80::1%lo", 1},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::optional<cli::ListenAddress> a = cli::ParseListenAddress(c.text, &error);
        // ASSERT ends the test at the first case that does not parse, so the dereferences below
        // never touch an empty optional.
        ASSERT_TRUE(a.has_value()) << c.text << ": " << error;
        EXPECT_EQ(a->host, c.host) << c.text;
        EXPECT_EQ(a->port, c.port) << c.text;
        // Printed, it reads back as the same address.
        const std::string printed = cli::AddressText(a->host, std::to_string(a->port));
        const std::optional<cli::ListenAddress> back = cli::ParseListenAddress(printed, &error);
        ASSERT_TRUE(back.has_value()) << printed << ": " << error;
        EXPECT_EQ(back->host, a->host) << printed;
        EXPECT_EQ(back->port, a->port) << printed;
    }
    // An IPv6 host comes back in brackets and an IPv4 one without, which is what lets the reparse
    // above read "::1" back as one host.
    EXPECT_EQ(cli::AddressText("::1", "36553"), "[::1]:36553");
    EXPECT_EQ(cli::AddressText("127.0.0.1", "2217"), "127.0.0.1:2217");
}

// A refusal must both fail and carry the given text; the match is by substring, so wording around
// it is allowed.
TEST(NetAddress, WhatIsNotAnAddressIsRefusedSayingWhy) {
    struct Case {
        std::string text, error;
    };
    const std::vector<Case> cases = {
        {"::1:2217", "write an IPv6 address in brackets: [::1]:PORT"},
        {"65536", "'65536' is not [HOST:]PORT with a port from 0 (any free one) to 65535"},
        {"host:", "'host:' is not [HOST:]PORT"},
        {"12a", "'12a' is not [HOST:]PORT"},
    };
    for (const Case& c : cases) {
        // A fresh string for each case, so text left by an earlier refusal cannot satisfy the
        // find.
        std::string error;
        EXPECT_FALSE(cli::ParseListenAddress(c.text, &error).has_value()) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
    }
}

}  // namespace
