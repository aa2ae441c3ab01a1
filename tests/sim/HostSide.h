#pragma once
// Drives a SimBoard the way the host does: one record carried from message to
// message, each reply overwriting it.

#include "core/Messages.h"
#include "sim/SimBoard.h"

struct HostSide {
    sim::SimBoard board;
    dataexchange_t record{{0, 0, 3, 0, 0, 0, 0, 0, 0, 0}};

    template <typename Setter, typename... Args>
    void Send(Setter setter, Args... args) {
        setter(record, args...);
        board.Write(record);
    }
    dataexchange_t Receive() {
        record = board.Read();
        return record;
    }
};
