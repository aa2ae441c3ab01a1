/*
 * Keeps a transmit list's lines as one byte buffer plus the byte offset where each line starts.
 * Append records the offset and encodes the UTF-16 text into the buffer. Line decodes the slice
 * from its own start to the next line's start, or to the buffer's end for the last line. Clear
 * drops both and returns their memory, and ResidentBytes counts capacities rather than sizes.
 */
#include "log/TransmitLines.h"

namespace {

// Appends one UTF-16 unit, or the pair at `i` as one character, and returns
// how many units it took.
qsizetype EncodeAt(QStringView text, qsizetype i, std::string& out) {
    const char16_t unit = text[i].unicode();
    if (unit < 0x80) {
        out += static_cast<char>(unit);
        return 1;
    }
    if (unit < 0x800) {
        out += static_cast<char>(0xC0 | (unit >> 6));
        out += static_cast<char>(0x80 | (unit & 0x3F));
        return 1;
    }
    // Only a high surrogate followed by a low one becomes four bytes, e.g. D83D DE00 gives code
    // 0x1F600 and bytes F0 9F 98 80. A lone surrogate falls through to the three-byte form below.
    if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
        const char32_t code = QChar::surrogateToUcs4(unit, text[i + 1].unicode());
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
        return 2;
    }
    out += static_cast<char>(0xE0 | (unit >> 12));
    out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (unit & 0x3F));
    return 1;
}

}  // namespace

void TransmitLines::Append(QStringView line) {
    // The start is taken before encoding, so an empty line's start equals the next line's start
    // and it decodes to an empty string.
    starts_.Push(static_cast<qsizetype>(bytes_.size()));
    for (qsizetype i = 0; i < line.size();) i += EncodeAt(line, i, bytes_);
}

QString TransmitLines::Line(qsizetype line) const {
    const auto start = static_cast<std::size_t>(starts_.At(line));
    const std::size_t end = line + 1 < Count() ? static_cast<std::size_t>(starts_.At(line + 1)) : bytes_.size();
    QString text;
    text.reserve(static_cast<qsizetype>(end - start));
    // Only what Append wrote is read back, so every sequence is whole.
    const auto* bytes = reinterpret_cast<const unsigned char*>(bytes_.data());
    for (std::size_t i = start; i < end;) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            text += QChar(lead);
            i += 1;
        } else if (lead < 0xE0) {
            text += QChar(static_cast<char16_t>(((lead & 0x1F) << 6) | (bytes[i + 1] & 0x3F)));
            i += 2;
        } else if (lead < 0xF0) {
            text += QChar(
                static_cast<char16_t>(((lead & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) | (bytes[i + 2] & 0x3F)));
            i += 3;
        } else {
            const char32_t code = ((lead & 0x07) << 18) | ((bytes[i + 1] & 0x3F) << 12) | ((bytes[i + 2] & 0x3F) << 6) |
                                  (bytes[i + 3] & 0x3F);
            text += QChar(QChar::highSurrogate(code));
            text += QChar(QChar::lowSurrogate(code));
            i += 4;
        }
    }
    return text;
}

void TransmitLines::Clear() {
    // Swapping with a fresh string frees the capacity, which clear() would keep.
    std::string().swap(bytes_);
    starts_.Release();
}

std::size_t TransmitLines::ResidentBytes() const { return bytes_.capacity() + starts_.ResidentBytes(); }
