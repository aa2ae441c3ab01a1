/*
 * Checks each msg setter against a table of cases, where each case pairs a setter, wrapped as a
 * callable on a ten-byte dataexchange_t, with the exact byte indexes and values it must write. One
 * test applies every case to two sentinel-filled records and requires listed bytes to take their
 * values while all others keep the sentinel. The other test feeds boundary values through the
 * setters that take arguments and checks that each lands unchanged in its byte.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "core/Messages.h"

namespace {

struct MessageCase {
    const char* name;
    // Setters that take extra arguments are wrapped in lambdas with fixed values, so every case
    // shares the signature void(dataexchange_t&).
    std::function<void(dataexchange_t&)> set;
    std::map<int, std::uint8_t> bytes;  // exactly the bytes the message sets
};

// The table is a function-local static, built on the first call and returned by reference
// afterward.
const std::vector<MessageCase>& Cases() {
    static const std::vector<MessageCase> cases = {
        {"Greeting", msg::Greeting, {{9, 1}}},
        {"UsartConfigure",
         [](dataexchange_t& r) { msg::UsartConfigure(r, 77, 8, 1, 2, 1); },
         {{0, 0}, {1, 1}, {2, 77}, {3, 8}, {4, 1}, {5, 2}, {6, 1}}},
        {"UsartStart", msg::UsartStart, {{0, 1}, {2, 1}}},
        {"UsartStop", msg::UsartStop, {{0, 1}, {2, 0}}},
        {"UsartTransmit", [](dataexchange_t& r) { msg::UsartTransmit(r, 0x41); }, {{0, 1}, {2, 2}, {7, 0x41}}},
        {"UsartTransmitSelect", msg::UsartTransmitSelect, {{0, 1}, {2, 2}}},
        {"UsartAck", msg::UsartAck, {{0, 6}, {1, 1}, {8, 0}, {9, 0}}},
        {"SpiConfigure",
         [](dataexchange_t& r) { msg::SpiConfigure(r, 6, 1, 3, 1); },
         {{0, 0}, {1, 2}, {2, 6}, {3, 1}, {4, 3}, {5, 1}}},
        {"SpiStop", msg::SpiStop, {{0, 2}, {1, 0}, {2, 0}}},
        {"SpiWrite", [](dataexchange_t& r) { msg::SpiWrite(r, 0x10, 0x5A); }, {{0, 2}, {2, 1}, {6, 0x10}, {7, 0x5A}}},
        {"SpiAddress", [](dataexchange_t& r) { msg::SpiAddress(r, 0x3F); }, {{6, 0x3F}}},
        {"SpiReadRequest", msg::SpiReadRequest, {{0, 6}, {1, 2}, {9, 1}}},
        {"SpiAck", msg::SpiAck, {{0, 6}, {1, 2}, {9, 0}}},
        {"SlaveAck", msg::SlaveAck, {{0, 6}, {1, 4}, {9, 0}}},
        {"I2cConfigure", msg::I2cConfigure, {{0, 0}, {1, 3}}},
        {"I2cDisable", msg::I2cDisable, {{0, 3}, {2, 0}}},
        {"I2cStartCondition", msg::I2cStartCondition, {{0, 3}, {2, 1}}},
        {"I2cStopCondition", msg::I2cStopCondition, {{0, 3}, {2, 2}}},
        {"I2cWriteByte", [](dataexchange_t& r) { msg::I2cWriteByte(r, 0xA0); }, {{0, 3}, {2, 3}, {7, 0xA0}}},
        {"I2cReadBegin", msg::I2cReadBegin, {{0, 6}, {1, 3}, {6, 0}}},
        {"I2cReadLast", msg::I2cReadLast, {{0, 6}, {1, 3}, {6, 1}}},
        {"Indicator",
         [](dataexchange_t& r) { msg::Indicator(r, 4); },
         {{0, 5}, {1, 0}, {2, 4}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}}},
        {"PresencePoll", msg::PresencePoll, {{0, 5}, {1, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 1}}},
        {"Release", msg::Release, {{0, 5}, {2, 6}}},
        {"ServiceHead", msg::ServiceHead, {{0, 5}, {1, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}}},
        {"IndicatorStep", [](dataexchange_t& r) { msg::IndicatorStep(r, 3); }, {{2, 3}}},
        {"SetFlag", msg::SetFlag, {{9, 1}}},
        {"ClearFlag", msg::ClearFlag, {{9, 0}}},
    };
    return cases;
}

// Each message sets exactly its listed bytes: starting from two different
// sentinel patterns (so a byte that happens to equal the sentinel can't hide
// a missing write), listed bytes get their values and all others stay.
TEST(Messages, EachSetsExactlyItsListedBytes) {
    // The two patterns differ at every index, for example 0xC0 against 0x3F at byte 0, so a
    // written value equal to one sentinel still shows against the other.
    const dataexchange_t sentinels[] = {
        {{0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9}},
        {{0x3F, 0x3E, 0x3D, 0x3C, 0x3B, 0x3A, 0x39, 0x38, 0x37, 0x36}},
    };
    for (const MessageCase& c : Cases()) {
        for (const dataexchange_t& sentinel : sentinels) {
            SCOPED_TRACE(c.name);
            dataexchange_t r = sentinel;
            c.set(r);
            // An unlisted byte must equal its sentinel. For example, Greeting lists only byte 9,
            // so on the first pass bytes 0 to 8 must still read 0xC0 to 0xC8.
            for (int i = 0; i < 10; ++i) {
                const auto listed = c.bytes.find(i);
                const std::uint8_t expected = listed != c.bytes.end() ? listed->second : sentinel[i];
                EXPECT_EQ(r[i], expected) << "byte " << i;
            }
        }
    }
}

// Runs over 0, 1, 0x7F, 0x80 and 0xFF to cover the ends of the byte range and both sides of the
// high bit.
TEST(Messages, SettersPassTheirArgumentsThrough) {
    // Extremes of each argument land in their byte unchanged.
    for (int v : {0, 1, 0x7F, 0x80, 0xFF}) {
        const auto b = static_cast<std::uint8_t>(v);
        // The record is not cleared between setters, so each check reads only the bytes the setter
        // just before it wrote.
        dataexchange_t r{};
        msg::UsartConfigure(r, b, b, b, b, b);
        for (int i = 2; i <= 6; ++i) EXPECT_EQ(r[i], b);
        msg::SpiConfigure(r, b, b, b, b);
        for (int i = 2; i <= 5; ++i) EXPECT_EQ(r[i], b);
        // The second argument is the complement of the first, so bytes 6 and 7 differ for every
        // value (0x80 against 0x7F) and a swap of the two would fail.
        msg::SpiWrite(r, b, static_cast<std::uint8_t>(~b));
        EXPECT_EQ(r[6], b);
        EXPECT_EQ(r[7], static_cast<std::uint8_t>(~b));
        msg::UsartTransmit(r, b);
        EXPECT_EQ(r[7], b);
        msg::I2cWriteByte(r, b);
        EXPECT_EQ(r[7], b);
        msg::Indicator(r, b);
        EXPECT_EQ(r[2], b);
    }
}

}  // namespace
