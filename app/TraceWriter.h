#pragma once
// Appends trace lines to a file, one per exchange, each flushed at once so
// the file is complete however the program ends.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/Record.h"

class TraceWriter {
public:
    using Clock = std::chrono::steady_clock;

    // Opens the file for appending; Ok() tells whether that worked and
    // OpenError() why not. Lines end in LF on every system.
    TraceWriter(const std::filesystem::path& path, Clock::time_point start);
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    bool Ok() const { return file_.is_open(); }
    const std::string& OpenError() const { return openError_; }

    void Record(char direction, const dataexchange_t& record, bool ok);

private:
    std::ofstream file_;
    std::string openError_;
    Clock::time_point start_;
};
