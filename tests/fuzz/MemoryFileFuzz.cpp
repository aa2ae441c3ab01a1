// Feeds the memory-file readers two kinds of input and checks what must hold
// whatever it is:
// - arbitrary bytes under a chosen name, format and capacity: a file is
//   either refused with a message naming it (and no image), or its image
//   lies inside the capacity, a stream holding the same gives the same, and
//   the image comes back unchanged through the HEX, S-record and binary
//   writers;
// - well-formed HEX or S-record files built from the input (records in any
//   order, overlaps, addresses anywhere): the reader agrees with a plain
//   byte-by-byte model, accepting exactly when no address is given two
//   values and none lies past the capacity.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/MemoryFile.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

using mem::FileFormat;

void CheckRoundTrip(const mem::MemoryImage& image) {
    for (const FileFormat format : {FileFormat::IntelHex, FileFormat::SRecord}) {
        const mem::ImageRead back = mem::ParseMemoryImage(mem::MemoryFileText(format, image), "x", {});
        Check(!back.error && back.format == format && back.image == image);
    }
    if (image.Empty() || image.End() > (1u << 16)) return;
    const std::string raw = mem::MemoryFileText(FileFormat::Binary, image);
    Check(raw.size() == image.End());
    for (const auto& [at, bytes] : image.Runs())
        for (std::size_t i = 0; i < bytes.size(); ++i) Check(static_cast<std::uint8_t>(raw[at + i]) == bytes[i]);
    const mem::ImageRead back = mem::ParseMemoryImage(raw, "x.bin", {});
    Check(!back.error && back.image.Runs().size() == 1 && back.image.Runs().begin()->second.size() == raw.size());
}

void CheckRaw(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return;
    static const char* const names[] = {"a.hex", "a.txt", "a.bin", "-", "a.s19", "noext"};
    const std::string name = names[data[0] % 6];
    mem::ImageRequest request;
    switch ((data[0] / 6) % 4) {
        case 0: break;
        case 1: request.format = FileFormat::IntelHex; break;
        case 2: request.format = FileFormat::SRecord; break;
        default: request.format = FileFormat::Binary;
    }
    static const std::uint64_t capacities[] = {0x100, 0x8000, 0x20000, 0x100000000ull};
    request.capacity = capacities[data[1] % 4];
    request.binaryOffset = (data[1] >> 2) * 16u;
    const std::string content(reinterpret_cast<const char*>(data + 2), size - 2);

    const mem::ImageRead read = mem::ParseMemoryImage(content, name, request);
    std::istringstream in(content);
    const mem::ImageRead streamed = mem::ReadMemoryImage(in, name, request);
    Check(streamed.error.has_value() == read.error.has_value() && streamed.image == read.image);
    if (read.error) {
        Check(read.image.Empty());
        const std::string message = read.error->what();
        Check(message.rfind(name == "-" ? "standard input" : "'" + name + "'", 0) == 0);
        return;
    }
    Check(read.image.End() <= request.capacity);
    if (read.format == FileFormat::Binary) {
        Check(request.format == FileFormat::Binary || name == "a.bin");
        Check(read.image.ByteCount() == content.size());
        if (!content.empty()) Check(read.image.Runs().begin()->first == request.binaryOffset);
    }
    CheckRoundTrip(read.image);
}

void Append(std::string& text, std::uint8_t b) {
    static const char digits[] = "0123456789ABCDEF";
    text += digits[b >> 4];
    text += digits[b & 15];
}

std::string HexRecord(std::uint8_t type, std::uint16_t address, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(address >> 8),
                                       static_cast<std::uint8_t>(address), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    std::uint8_t sum = 0;
    std::string text = ":";
    for (const std::uint8_t b : bytes) {
        Append(text, b);
        sum = static_cast<std::uint8_t>(sum + b);
    }
    Append(text, static_cast<std::uint8_t>(-sum));
    return text + "\r\n";
}

std::string SRecord(int type, std::uint32_t address, int addressBytes, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(addressBytes + data.size() + 1)};
    for (int i = addressBytes - 1; i >= 0; --i) bytes.push_back(static_cast<std::uint8_t>(address >> (8 * i)));
    bytes.insert(bytes.end(), data.begin(), data.end());
    std::uint8_t sum = 0;
    std::string text = "S" + std::to_string(type);
    for (const std::uint8_t b : bytes) {
        Append(text, b);
        sum = static_cast<std::uint8_t>(sum + b);
    }
    Append(text, static_cast<std::uint8_t>(0xFF - sum));
    return text + "\n";
}

// Records from the input: each one a flags byte, an address and up to 7
// data bytes; the flags pick the address's reach so records land near each
// other (overlaps) or far apart.
void CheckBuilt(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return;
    const bool srec = data[0] & 1;
    mem::ImageRequest request;
    request.capacity = (data[0] & 2) ? 0x100000000ull : 0x10000u << ((data[0] >> 2) & 7);
    std::string text = srec ? SRecord(0, 0, 2, {'h', 'd', 'r'}) : std::string();
    std::map<std::uint32_t, std::uint8_t> model;
    bool conflict = false;
    bool outside = false;
    std::size_t records = 0;
    std::size_t i = 1;
    while (i + 3 <= size && records < 200) {
        const std::uint8_t flags = data[i];
        const std::uint32_t address = flags & 0x80
                                          ? (std::uint32_t{data[i + 1]} << 24 | std::uint32_t{data[i + 2]} << 8)
                                          : (std::uint32_t{data[i + 1]} & 0x3F);
        const std::size_t n = flags & 7;
        i += 3;
        std::vector<std::uint8_t> bytes;
        for (std::size_t k = 0; k < n && i < size; ++k) bytes.push_back(data[i++]);
        if (std::uint64_t{address} + bytes.size() > 0x100000000ull) continue;
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            const std::uint32_t at = address + static_cast<std::uint32_t>(k);
            const auto [it, added] = model.emplace(at, bytes[k]);
            if (!added && it->second != bytes[k]) conflict = true;
        }
        if (!bytes.empty() && std::uint64_t{address} + bytes.size() > request.capacity) outside = true;
        if (srec) {
            text += SRecord(3, address, 4, bytes);
        } else {
            text +=
                HexRecord(4, 0, {static_cast<std::uint8_t>(address >> 24), static_cast<std::uint8_t>(address >> 16)});
            text += HexRecord(0, static_cast<std::uint16_t>(address), bytes);
        }
        ++records;
    }
    text += srec ? SRecord(5, static_cast<std::uint32_t>(records), 2, {}) + SRecord(7, 0, 4, {}) : HexRecord(1, 0, {});
    const mem::ImageRead read = mem::ParseMemoryImage(text, "built", request);
    Check(read.error.has_value() == (conflict || outside));
    if (read.error) return;
    Check(read.format == (srec ? FileFormat::SRecord : FileFormat::IntelHex));
    // The image holds exactly the model's bytes.
    std::size_t held = 0;
    for (const auto& [at, bytes] : read.image.Runs())
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            const auto it = model.find(at + static_cast<std::uint32_t>(k));
            Check(it != model.end() && it->second == bytes[k]);
            ++held;
        }
    Check(held == model.size());
    CheckRoundTrip(read.image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if (data[0] & 0x80) CheckBuilt(data + 1, size - 1);
    else CheckRaw(data + 1, size - 1);
    return 0;
}
