/*
 * Push keeps each start's low 32 bits and records the line where each further 4 Gi begins; At
 * rebuilds a start by counting those steps, and Truncate drops steps past the kept lines.
 */
#include "log/LineStarts.h"

#include <algorithm>

qsizetype LineStarts::HighPartAfterSteps(qsizetype line) const {
    return std::upper_bound(highSteps_.begin(), highSteps_.end(), line) - highSteps_.begin();
}

void LineStarts::Push(qsizetype start) {
    const qsizetype line = Size();
    while ((static_cast<qsizetype>(highSteps_.size()) + 1) << 32 <= start) highSteps_.push_back(line);
    low_.push_back(static_cast<std::uint32_t>(start));
}

void LineStarts::Truncate(qsizetype lines) {
    low_.resize(static_cast<std::size_t>(std::min(lines, Size())));
    while (!highSteps_.empty() && highSteps_.back() >= lines) highSteps_.pop_back();
}

void LineStarts::Release() {
    std::vector<std::uint32_t>().swap(low_);
    std::vector<qsizetype>().swap(highSteps_);
}

std::size_t LineStarts::ResidentBytes() const {
    return low_.capacity() * sizeof(std::uint32_t) + highSteps_.capacity() * sizeof(qsizetype);
}
