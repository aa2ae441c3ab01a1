#include "TraceWriter.h"

#include <cerrno>
#include <cstring>

#include "TraceLine.h"

TraceWriter::TraceWriter(const std::string& path, Clock::time_point start) : start_(start) {
    file_ = std::fopen(path.c_str(), "a");
    if (!file_) openError_ = std::strerror(errno);
}

TraceWriter::~TraceWriter() {
    if (file_) std::fclose(file_);
}

void TraceWriter::Record(char direction, const dataexchange_t& record, bool ok) {
    if (!file_) return;
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    const std::string line = FormatTraceLine(seconds, direction, record, ok) + '\n';
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
}
