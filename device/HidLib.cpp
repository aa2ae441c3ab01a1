#include "HidLib.h"

HIDLibrary<dataexchange_t> HidLib;

namespace {
// The program talks only to the board its lookup identified.
const bool exchangesGuarded = (HidLib.GuardExchanges(true), true);
}  // namespace
