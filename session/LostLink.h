#pragma once
// The one link to the board that remembers losing it, and the error an
// operation ends with when it did.
//
// Every exchange of an operation must reach the board, so the first failure
// means the board is lost for the rest of the operation: from then on every
// call returns false without reaching it, and a sequence that goes on after
// the failure puts nothing more on the wire. The link keeps BoardLink's
// contract (core/BoardLink.h): it never throws from SendRecord or
// ReceiveRecord; the operation looks at the result after each sequence or
// exchange (Require) and ends with BoardLost, never with a silent success.
//
// The device object keeps the system's reason for a failed exchange
// (HIDLibrary::LastExchangeError); BoardLost carries it to the user.

#include <stdexcept>
#include <string>
#include <vector>

#include "core/BoardLink.h"
#include "core/Record.h"
#include "device/HIDLibrary.h"

namespace session {

// An exchange with a board that was found did not go through.
class BoardLost : public std::runtime_error {
public:
    // reason: the system's words for the failed exchange ("No such device"),
    // or empty when it gave none. what() is "the board was lost", followed
    // by ": <reason>" when there is one.
    explicit BoardLost(std::string reason = {});
    const std::string& Reason() const { return reason_; }

private:
    std::string reason_;
};

class LostLink final : public BoardLink {
public:
    explicit LostLink(HIDLibrary<dataexchange_t>& lib) : lib_(lib) {}

    bool SendRecord(const dataexchange_t& record) override;
    bool ReceiveRecord(dataexchange_t& record) override;

    // Whether an exchange failed since the board was last found.
    bool Lost() const { return lost_; }
    // The system's reason for the first failed exchange (may be empty).
    const std::string& Reason() const { return reason_; }
    // Throws BoardLost (with the reason) when wentThrough is false or an
    // exchange failed: wentThrough is a sequence's or an exchange's result;
    // the link's own record of a failure counts too (a sequence without a
    // result, a value fetched after the failure).
    void Require(bool wentThrough = true) const;
    // The board was looked up and found again (a caller whose operations
    // are apart, like the Python package): exchanges reach it again.
    void Found();

    // Keeps every record sent, for a caller that lists them (velquor-cli's
    // JSON report); off by default, so a long listen keeps nothing.
    void KeepSent(bool on) { keepSent_ = on; }
    // The records sent since the last call, when kept.
    std::vector<dataexchange_t> TakeSent();

private:
    bool Lose();

    HIDLibrary<dataexchange_t>& lib_;
    bool lost_ = false;
    std::string reason_;
    bool keepSent_ = false;
    std::vector<dataexchange_t> sent_;
};

}  // namespace session
