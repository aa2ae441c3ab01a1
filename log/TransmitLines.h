#pragma once
// The lines of a transmit list, kept compactly: all lines in one byte buffer
// and the start of every line, four bytes a line. A list filled for hours
// holds hundreds of thousands of lines of a few dozen characters; a row
// object per line would cost several times the line itself.
//
// The bytes are UTF-8 (lines sent are mostly ASCII: hex bytes, text), except
// that a lone surrogate, which UTF-8 cannot hold, is written in the same
// three-byte form as any other character of its range, so every line comes
// back exactly as it was added.

#include <QString>
#include <QStringView>
#include <cstddef>
#include <string>

#include "log/LineStarts.h"

class TransmitLines {
public:
    void Append(QStringView line);
    qsizetype Count() const { return starts_.Size(); }
    QString Line(qsizetype line) const;
    // Forgets every line and gives the memory back.
    void Clear();

    // Bytes held for the lines and their starts (capacity included).
    std::size_t ResidentBytes() const;

private:
    std::string bytes_;
    LineStarts starts_;
};
