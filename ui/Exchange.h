#pragma once
// The one exchange record. Every sender modifies it in place and every read
// overwrites it; it is never cleared, so bytes a message does not set carry
// over from the previous message or reply.

#include "core/Record.h"

extern dataexchange_t Exchange;

// The load-time value: all zero except byte 2 = 3.
inline constexpr dataexchange_t ExchangeAtLoad{{0, 0, 3, 0, 0, 0, 0, 0, 0, 0}};

// Back to the load-time value; used by tests.
void ResetExchange();
