#include "core/MemoryImage.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "core/PlatformError.h"

namespace mem {

void MemoryImage::Put(std::uint32_t offset, const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) return;
    const std::uint64_t end = std::uint64_t{offset} + bytes.size();
    if (end > 0x100000000ull) throw PlatformError("data runs past the 4 GiB address space");
    auto first = runs_.upper_bound(offset);
    // The usual case (files list their bytes in order): the bytes extend a
    // run and reach no other, so they are appended in place.
    if (first != runs_.begin() && (first == runs_.end() || first->first > end)) {
        auto& [at, run] = *std::prev(first);
        if (std::uint64_t{at} + run.size() == offset) {
            run.insert(run.end(), bytes.begin(), bytes.end());
            return;
        }
    }
    // Runs that touch or overlap [offset, end) are merged into one.
    if (first != runs_.begin()) {
        auto before = std::prev(first);
        if (before->first + before->second.size() >= offset) first = before;
    }
    std::uint32_t start = offset;
    std::uint64_t stop = end;
    auto last = first;
    while (last != runs_.end() && last->first <= end) {
        start = std::min(start, last->first);
        stop = std::max<std::uint64_t>(stop, last->first + last->second.size());
        ++last;
    }
    std::vector<std::uint8_t> merged(static_cast<std::size_t>(stop - start));
    std::vector<bool> held(merged.size(), false);
    for (auto it = first; it != last; ++it) {
        const std::size_t at = it->first - start;
        std::copy(it->second.begin(), it->second.end(), merged.begin() + static_cast<std::ptrdiff_t>(at));
        std::fill(held.begin() + static_cast<std::ptrdiff_t>(at),
                  held.begin() + static_cast<std::ptrdiff_t>(at + it->second.size()), true);
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::size_t at = offset - start + i;
        if (held[at] && merged[at] != bytes[i]) {
            char text[80];
            std::snprintf(text, sizeof text, "address 0x%X is given twice with different values",
                          static_cast<unsigned>(offset + i));
            throw PlatformError(text);
        }
        merged[at] = bytes[i];
    }
    runs_.erase(first, last);
    runs_.emplace(start, std::move(merged));
}

std::uint64_t MemoryImage::ByteCount() const {
    std::uint64_t n = 0;
    for (const auto& [at, bytes] : runs_) n += bytes.size();
    return n;
}

std::uint64_t MemoryImage::End() const {
    if (runs_.empty()) return 0;
    const auto& last = *runs_.rbegin();
    return std::uint64_t{last.first} + last.second.size();
}

MemoryImage MemoryImage::Shifted(std::uint32_t delta) const {
    MemoryImage moved;
    for (const auto& [at, bytes] : runs_) moved.Put(at + delta, bytes);
    return moved;
}

MemoryImage MemoryImage::Clipped(std::uint64_t offset, std::uint64_t length) const {
    MemoryImage part;
    const std::uint64_t end = offset + length;
    for (const auto& [at, bytes] : runs_) {
        const std::uint64_t from = std::max<std::uint64_t>(at, offset);
        const std::uint64_t to = std::min<std::uint64_t>(at + bytes.size(), end);
        if (from >= to) continue;
        part.runs_.emplace(static_cast<std::uint32_t>(from),
                           std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(from - at),
                                                     bytes.begin() + static_cast<std::ptrdiff_t>(to - at)));
    }
    return part;
}

void ImageBuilder::Add(std::uint32_t address, const std::uint8_t* bytes, std::size_t size, std::size_t tag) {
    if (size == 0) return;
    pieces_.push_back({address, data_.size(), size, tag});
    data_.insert(data_.end(), bytes, bytes + size);
}

std::optional<ImageBuilder::Conflict> ImageBuilder::Build(MemoryImage& image) {
    steps_ = 0;
    image.runs_.clear();
    std::stable_sort(pieces_.begin(), pieces_.end(),
                     [](const Piece& a, const Piece& b) { return a.address < b.address; });
    std::optional<Conflict> conflict;
    std::uint32_t runStart = 0;
    std::vector<std::uint8_t> run;
    for (const Piece& p : pieces_) {
        const std::uint8_t* bytes = data_.data() + p.at;
        if (run.empty() || p.address > std::uint64_t{runStart} + run.size()) {
            if (!run.empty()) image.runs_.emplace(runStart, std::move(run));
            runStart = p.address;
            run.assign(bytes, bytes + p.size);
            steps_ += p.size;
            continue;
        }
        // The piece starts inside the run or where it ends: the bytes it
        // shares with the run must agree, the rest extends it.
        const std::size_t inRun = p.address - runStart;
        const std::size_t shared = std::min(p.size, run.size() - inRun);
        const auto differs = std::mismatch(bytes, bytes + shared, run.begin() + static_cast<std::ptrdiff_t>(inRun));
        steps_ += shared;
        if (differs.first != bytes + shared) {
            conflict = Conflict{p.address + static_cast<std::uint32_t>(differs.first - bytes), 0, 0};
            break;
        }
        run.insert(run.end(), bytes + shared, bytes + p.size);
        steps_ += p.size - shared;
    }
    if (conflict) {
        // The two pieces to name: the first in the file's order that holds
        // the address, and the first after it that gives it another value.
        std::vector<const Piece*> holding;
        for (const Piece& p : pieces_)
            if (p.address <= conflict->address && conflict->address < std::uint64_t{p.address} + p.size)
                holding.push_back(&p);
        std::sort(holding.begin(), holding.end(), [](const Piece* a, const Piece* b) { return a->tag < b->tag; });
        auto value = [&](const Piece* p) { return data_[p->at + (conflict->address - p->address)]; };
        conflict->firstTag = holding.front()->tag;
        for (const Piece* p : holding)
            if (value(p) != value(holding.front())) {
                conflict->secondTag = p->tag;
                break;
            }
        image.runs_.clear();
    } else if (!run.empty()) {
        image.runs_.emplace(runStart, std::move(run));
    }
    pieces_.clear();
    data_.clear();
    return conflict;
}

}  // namespace mem
