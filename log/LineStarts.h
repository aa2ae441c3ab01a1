#pragma once
// The start of every line of a text buffer, four bytes a line. Starts never
// decrease, so a start past 4 Gi keeps only its low 32 bits here; the lines
// from which on the high part is one more than before are listed apart (one
// entry per 4 Gi units of text, so almost always none).

#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <vector>

class LineStarts {
public:
    qsizetype Size() const { return static_cast<qsizetype>(low_.size()); }
    qsizetype At(qsizetype line) const {
        return (HighPart(line) << 32) | static_cast<qsizetype>(low_[static_cast<std::size_t>(line)]);
    }
    // Adds the start of a new last line; `start` is not below the last one.
    void Push(qsizetype start);
    // Keeps the first `lines` starts.
    void Truncate(qsizetype lines);
    // Forgets every start and gives the memory back.
    void Release();
    // Bytes held (capacity included).
    std::size_t ResidentBytes() const;

private:
    qsizetype HighPart(qsizetype line) const { return highSteps_.empty() ? 0 : HighPartAfterSteps(line); }
    qsizetype HighPartAfterSteps(qsizetype line) const;

    std::vector<std::uint32_t> low_;
    std::vector<qsizetype> highSteps_;
};
