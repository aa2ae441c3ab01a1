#pragma once
// The command's link to the board and its one record. Every exchange must
// reach the board: a failed write or read means the board was lost, so the
// link throws BoardLost, which ends the command with exit code 1 (never a
// silent success), even in the middle of one of the bus sequences.

#include <stdexcept>
#include <vector>

#include "core/BoardLink.h"
#include "core/Record.h"
#include "device/HIDLibrary.h"

namespace cli {

struct BoardLost : std::runtime_error {
    BoardLost() : std::runtime_error("the board was lost") {}
};

class HidLink final : public BoardLink {
public:
    explicit HidLink(HIDLibrary<dataexchange_t>& lib) : lib_(lib) {}

    bool SendRecord(const dataexchange_t& r) override {
        if (!lib_.SendRecord(&r)) throw BoardLost();
        sent.push_back(r);
        return true;
    }
    bool ReceiveRecord(dataexchange_t& r) override {
        if (!lib_.ReceiveRecord(&r)) throw BoardLost();
        return true;
    }

    // Like the window's record it starts at its load-time value and is never
    // cleared: bytes a message does not set carry over.
    dataexchange_t record = ExchangeAtLoad;
    // Every record sent, for the JSON report; the caller clears it.
    std::vector<dataexchange_t> sent;

private:
    HIDLibrary<dataexchange_t>& lib_;
};

}  // namespace cli
