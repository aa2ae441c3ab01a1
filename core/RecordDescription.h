#pragma once
// A record in words, for the trace and the golden scenarios: what a written
// record asks of the board ("I2C write byte 0x50", "USART configure divisor
// 77 8N1") and what a reply tells ("fetch SPI value 0x25", "nothing
// waiting"). Written with the protocol's names (core/Protocol.h); a record
// the board would not understand is described as such, with its numbers.

#include <string>

#include "core/Record.h"

enum class RecordDirection { Written, Read };

std::string DescribeRecord(const dataexchange_t& record, RecordDirection direction);
