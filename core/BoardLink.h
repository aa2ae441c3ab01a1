#pragma once
// What the bus sequences need from a connection to the board: send one
// record, receive one record into a record the caller owns. The window wraps
// its HID device object in one; the command-line program and tests supply
// their own.

#include "core/Record.h"

class BoardLink {
public:
    virtual ~BoardLink() = default;
    // Writes the record; false when it did not reach the board.
    virtual bool SendRecord(const dataexchange_t& record) = 0;
    // Reads a reply into the record; false (record as it was) when none came.
    virtual bool ReceiveRecord(dataexchange_t& record) = 0;
};
