/*
 * Formats one exchange as a trace line: timestamp and direction, each record byte in hex, a
 * failure mark, then the record in words.
 */
#include "TraceLine.h"

#include <cstdio>

#include "core/RecordDescription.h"
#include "core/HexDigits.h"

std::string FormatTraceLine(double seconds, char direction, const dataexchange_t& record, bool ok) {
    char head[48];
    std::snprintf(head, sizeof head, "%.6f %c", seconds, direction);
    std::string line = head;
    for (std::uint8_t b : record.byte) {
        line += ' ';
        AppendHexByte(line, b);
    }
    if (!ok) line += " FAIL";
    line += " # ";
    // Any direction other than 'W' is described as read.
    line += DescribeRecord(record, direction == 'W' ? RecordDirection::Written : RecordDirection::Read);
    return line;
}
