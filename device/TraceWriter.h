#pragma once
// Appends trace lines to a file, one per exchange, each flushed at once so
// the file is complete however the program ends.
//
// A line that cannot be written (a full disk, the file-size limit) ends the
// tracing: the file is closed, the failure is handed once to the reporter
// given at construction, and later records are ignored; the program itself
// goes on. (SIGXFSZ must be ignored for a file-size limit to fail the write
// rather than end the process; both programs do so at start-up.)

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "core/Record.h"

class TraceWriter {
public:
    using Clock = std::chrono::steady_clock;
    // Receives the system's reason once, when tracing stops on a failed write.
    using FailureReport = std::function<void(const std::string& reason)>;

    // Opens the file for appending; Ok() tells whether that worked and
    // OpenError() why not. Lines end in LF on every system.
    TraceWriter(const std::filesystem::path& path, Clock::time_point start, FailureReport onWriteFailure = {});
    ~TraceWriter();
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    bool Ok() const { return file_ != nullptr; }
    const std::string& OpenError() const { return openError_; }
    // True once a failed write has stopped the tracing.
    bool Stopped() const { return stopped_; }

    void Record(char direction, const dataexchange_t& record, bool ok);

private:
    std::FILE* file_ = nullptr;
    std::string openError_;
    Clock::time_point start_;
    FailureReport onWriteFailure_;
    bool stopped_ = false;
};
