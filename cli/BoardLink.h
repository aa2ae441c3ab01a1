#pragma once
// The command's one record and the board it goes to. Every exchange must
// reach the board: a failed write or read means the board was lost, which
// ends the command with exit code 1 (never a silent success).

#include <stdexcept>
#include <vector>

#include "device/HIDLibrary.h"
#include "device/dataexchange.h"
#include "ui/Exchange.h"

namespace cli {

struct BoardLost : std::runtime_error {
    BoardLost() : std::runtime_error("the board was lost") {}
};

class BoardLink {
public:
    explicit BoardLink(HIDLibrary<dataexchange_t>& lib) : lib_(lib) {}

    // Like the window's record it starts at its load-time value and is never
    // cleared: bytes a message does not set carry over.
    dataexchange_t record = ExchangeAtLoad;
    // Every record sent, for the JSON report; the caller clears it.
    std::vector<dataexchange_t> sent;

    void Send() {
        if (!lib_.SendRecord(&record)) throw BoardLost();
        sent.push_back(record);
    }
    void Receive() {
        if (!lib_.ReceiveRecord(&record)) throw BoardLost();
    }

private:
    HIDLibrary<dataexchange_t>& lib_;
};

}  // namespace cli
