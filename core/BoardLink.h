#pragma once
// What the bus sequences need from a connection to the board: send one
// record, receive one record into a record the caller owns. The window wraps
// its HID device object in one; the command-line program, the Python package
// and tests supply their own.
//
// The contract every link keeps: a failed exchange returns false and never
// throws, so a sequence always runs to its end or its own early return, and
// reports the failure in its [[nodiscard]] result (core/BusSequences.h). What
// a failure means is the caller's to decide: the window goes on and lets the
// next lookup or presence probe find the board gone; the command-line
// program and the Python package end the operation (the session's link remembers
// the failure, session/LostLink.h).

#include "core/Record.h"

// What every door says when an exchange with a board that was found did not
// go through: velquor-cli and the Python package (session::BoardLost, with
// the system's reason after a colon) and the window's Memory page (the
// memory tools' PlatformError).
inline constexpr const char* BoardLostText = "the board was lost";

class BoardLink {
public:
    virtual ~BoardLink() = default;
    // Writes the record; false when it did not reach the board.
    virtual bool SendRecord(const dataexchange_t& record) = 0;
    // Reads a reply into the record; false (record as it was) when none came.
    virtual bool ReceiveRecord(dataexchange_t& record) = 0;
};
