#pragma once
// Memory contents as files hold them: runs of bytes at offsets, possibly
// with gaps (a HEX or S-record file need not cover every address). The file
// formats that fill an image are in core/MemoryFile.h.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace mem {

class MemoryImage {
public:
    // Puts bytes at an offset. Raises PlatformError when they overlap bytes
    // already held with different values. Bytes that extend the last run
    // are appended in place; a file's records in any order go through
    // ImageBuilder instead, which builds the image once.
    void Put(std::uint32_t offset, const std::vector<std::uint8_t>& bytes);

    // Contiguous runs, in ascending order, merged where they touch.
    const std::map<std::uint32_t, std::vector<std::uint8_t>>& Runs() const { return runs_; }
    bool Empty() const { return runs_.empty(); }
    // Bytes held (not counting gaps).
    std::uint64_t ByteCount() const;
    // One past the highest offset held; 0 when empty.
    std::uint64_t End() const;
    // The same image moved up by delta.
    MemoryImage Shifted(std::uint32_t delta) const;
    // Only the part within [offset, offset + length).
    MemoryImage Clipped(std::uint64_t offset, std::uint64_t length) const;

    bool operator==(const MemoryImage&) const = default;

private:
    friend class ImageBuilder;
    std::map<std::uint32_t, std::vector<std::uint8_t>> runs_;
};

// Collects a file's pieces of data in the order they come and builds the
// image once: the pieces are sorted by address (stable, so the file's order
// decides among equal addresses) and merged in one pass. The work grows
// with the bytes and the pieces' sort, whatever order the file lists them
// in; putting each piece into the image as it came costs a copy of the run
// it joins when records come in descending order.
class ImageBuilder {
public:
    // Two pieces that give one address different values: the address and
    // the tags (a file's line numbers) of the two, the earlier one first.
    struct Conflict {
        std::uint32_t address = 0;
        std::size_t firstTag = 0;
        std::size_t secondTag = 0;
    };

    // Bytes at an address; the caller keeps address + size within 4 GiB.
    void Add(std::uint32_t address, const std::uint8_t* bytes, std::size_t size, std::size_t tag);
    // Bytes collected so far, overlaps counted twice.
    std::uint64_t BytesAdded() const { return data_.size(); }
    // The image, or the first conflict by address. Leaves the builder empty.
    std::optional<Conflict> Build(MemoryImage& image);
    // Byte copies and comparisons the last Build made: about the bytes
    // added, whatever their order (the benchmark shows it).
    std::uint64_t LastBuildSteps() const { return steps_; }

private:
    struct Piece {
        std::uint32_t address;
        std::size_t at;  // first byte in data_
        std::size_t size;
        std::size_t tag;
    };
    std::vector<Piece> pieces_;
    std::vector<std::uint8_t> data_;
    std::uint64_t steps_ = 0;
};

}  // namespace mem
