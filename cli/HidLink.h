#pragma once
// The command's link to the board and its one record. It keeps BoardLink's
// contract: a write or read that fails returns false, never throws. Every
// exchange must reach the board, so the first failure means the board was
// lost for the rest of the command: from then on every call returns false
// without reaching it, and a sequence that goes on after the failure puts
// nothing more on the wire. The command looks at the result after each
// sequence or exchange (Require) and ends with BoardLost, exit code 1
// (never a silent success).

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
        if (lost_ || !lib_.SendRecord(&r)) return Lose();
        sent.push_back(r);
        return true;
    }
    bool ReceiveRecord(dataexchange_t& r) override {
        if (lost_ || !lib_.ReceiveRecord(&r)) return Lose();
        return true;
    }

    // Whether an exchange of this command failed.
    bool Lost() const { return lost_; }
    // Ends the command with BoardLost when an exchange failed: wentThrough
    // is a sequence's or an exchange's result; the link's own record of a
    // failure counts too (a sequence without a result, a value fetched after
    // the failure).
    void Require(bool wentThrough = true) const {
        if (!wentThrough || lost_) throw BoardLost();
    }

    // Like the window's record it starts at its load-time value and is never
    // cleared: bytes a message does not set carry over.
    dataexchange_t record = ExchangeAtLoad;
    // Every record sent, for the JSON report; the caller clears it.
    std::vector<dataexchange_t> sent;

private:
    bool Lose() {
        lost_ = true;
        return false;
    }

    HIDLibrary<dataexchange_t>& lib_;
    bool lost_ = false;
};

}  // namespace cli
