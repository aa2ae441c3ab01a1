#pragma once
// One line of the exchange trace: "0.000153 W 00 00 03 00 00 00 00 00 00 01",
// seconds since start with six decimals, W (written) or R (read), the ten
// bytes of the record after the call, " FAIL" when the call failed, then
// " # " and the record in words (core/RecordDescription.h), e.g.
// "0.000153 W 00 00 03 00 00 00 00 00 00 01 # greeting". Readers take the
// fields before the '#'. No line end.

#include <string>

#include "core/Record.h"

std::string FormatTraceLine(double seconds, char direction, const dataexchange_t& record, bool ok);
