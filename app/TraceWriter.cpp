/*
 * Writes one formatted trace line per record to a file opened for appending in the constructor;
 * when the open failed, records are dropped and OpenError holds the reason.
 */
#include "TraceWriter.h"

#include <cerrno>
#include <cstring>

#include "TraceLine.h"

TraceWriter::TraceWriter(const std::filesystem::path& path, Clock::time_point start) : start_(start) {
    // Cleared so that an open failing without setting errno gives the fixed text and not a stale
    // message.
    errno = 0;
    file_.open(path, std::ios::out | std::ios::app | std::ios::binary);
    if (!file_.is_open()) openError_ = errno != 0 ? std::strerror(errno) : "cannot open the file";
}

void TraceWriter::Record(char direction, const dataexchange_t& record, bool ok) {
    // A failed open makes every record a no-op.
    if (!file_.is_open()) return;
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    file_ << FormatTraceLine(seconds, direction, record, ok) << '\n';
    file_.flush();
}
