/*
 * A link whose first failed exchange sticks. Lose records the system's reason once, and every
 * later call fails without touching the device object. Require turns that state into BoardLost,
 * and Found clears it.
 */
#include "session/LostLink.h"

#include <utility>

namespace session {

BoardLost::BoardLost(std::string reason)
    : std::runtime_error(reason.empty() ? std::string(BoardLostText) : BoardLostText + (": " + reason)),
      reason_(std::move(reason)) {}

bool LostLink::SendRecord(const dataexchange_t& record) {
    // A record is kept only after a send that went through, and never once the link is lost.
    if (lost_ || !lib_.SendRecord(&record)) return Lose();
    if (keepSent_) sent_.push_back(record);
    return true;
}

bool LostLink::ReceiveRecord(dataexchange_t& record) {
    if (lost_ || !lib_.ReceiveRecord(&record)) return Lose();
    return true;
}

void LostLink::Require(bool wentThrough) const {
    // Throws even when wentThrough is true if the link was lost earlier, so a result computed
    // after a failure is not trusted.
    if (!wentThrough || lost_) throw BoardLost(reason_);
}

void LostLink::Found() {
    lost_ = false;
    reason_.clear();
}

std::vector<dataexchange_t> LostLink::TakeSent() { return std::exchange(sent_, {}); }

bool LostLink::Lose() {
    // The first failure's reason: later calls do not reach the board.
    if (!lost_) reason_ = lib_.LastExchangeError();
    lost_ = true;
    return false;
}

}  // namespace session
