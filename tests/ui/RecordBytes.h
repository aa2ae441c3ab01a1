/*
 * Copies records into fixed ten-byte arrays so tests can compare and print them with EXPECT_EQ;
 * the vector overload converts each record in order.
 */
#pragma once
// Records as comparable byte arrays for the window tests.

#include <array>
#include <cstdint>
#include <vector>

#include "core/Record.h"

using RecordBytes = std::array<std::uint8_t, 10>;

inline RecordBytes BytesOf(const dataexchange_t& r) {
    RecordBytes b{};
    // Reads only indexes 0 to 9, so a record must hold at least ten bytes.
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = r[i];
    return b;
}

inline std::vector<RecordBytes> BytesOf(const std::vector<dataexchange_t>& records) {
    std::vector<RecordBytes> out;
    for (const auto& r : records) out.push_back(BytesOf(r));
    return out;
}
