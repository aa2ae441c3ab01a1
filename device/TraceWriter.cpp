/*
 * Appends one flushed trace line per exchange and turns the first failed write into a single
 * report.
 */
#include "TraceWriter.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "TraceLine.h"

TraceWriter::TraceWriter(const std::filesystem::path& path, Clock::time_point start, FailureReport onWriteFailure)
    : start_(start), onWriteFailure_(std::move(onWriteFailure)) {
    // Clearing errno first lets an open that fails without setting it get the fallback text rather
    // than a stale error.
    errno = 0;
#ifdef _WIN32
    file_ = _wfopen(path.c_str(), L"ab");
#else
    file_ = std::fopen(path.c_str(), "ab");
#endif
    if (!file_) openError_ = errno != 0 ? std::strerror(errno) : "cannot open the file";
}

TraceWriter::~TraceWriter() {
    if (file_) std::fclose(file_);
}

void TraceWriter::Record(char direction, const dataexchange_t& record, bool ok) {
    if (!file_) return;
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    const std::string line = FormatTraceLine(seconds, direction, record, ok) + '\n';
    errno = 0;
    const bool written = std::fwrite(line.data(), 1, line.size(), file_) == line.size() && std::fflush(file_) == 0;
    if (written) return;
    // A failed write that set no errno is reported as EIO.
    const int error = errno != 0 ? errno : EIO;
    // What the stream still holds would fail the same way; fclose drops it.
    std::fclose(file_);
    // With file_ null, later Record calls return at once and Ok() turns false, so the reporter
    // runs only once.
    file_ = nullptr;
    stopped_ = true;
    if (onWriteFailure_) onWriteFailure_(std::strerror(error));
}
