#pragma once
// The one exchange record. Every sender modifies it in place and every read
// overwrites it; it is never cleared, so bytes a message does not set carry
// over from the previous message or reply.

#include "core/Record.h"

extern dataexchange_t Exchange;

// Back to the load-time value; used by tests.
void ResetExchange();
