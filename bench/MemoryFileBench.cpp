// Reading a 4 MiB image from Intel HEX (16 bytes a record, as srec_cat and
// intelhex write it) with its records ascending, descending and from both
// ends at once. The reader builds the image once from its sorted records,
// so the three take about the same time: the figure is each order's time
// against the ascending one, and the builder's steps (byte copies and
// comparisons) per byte of the image.
//
// Usage: velquor_memory_file_bench [--mib N]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchResult.h"
#include "core/MemoryFile.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsToRead(const std::string& text, std::size_t expectBytes) {
    double best = 0;
    for (int run = 0; run < 3; ++run) {
        const auto start = Clock::now();
        const mem::ImageRead read = mem::ParseMemoryImage(text, "bench.hex", {});
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        if (read.error || read.image.ByteCount() != expectBytes) {
            std::fprintf(stderr, "bench: the HEX text was not read back: %s\n",
                         read.error ? read.error->what() : "wrong size");
            std::exit(1);
        }
        if (run == 0 || took < best) best = took;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t mib = 4;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--mib") == 0) mib = static_cast<std::size_t>(std::atoi(argv[i + 1]));
    const std::size_t size = mib << 20;
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 12));
    mem::MemoryImage image;
    image.Put(0, bytes);

    // The writer's records, then the same lines in the other orders; the
    // extended address record goes with every data record so each line
    // stands on its own.
    const std::string ascendingText = mem::IntelHexText(image);
    std::vector<std::string> records;
    std::string upper = ":020000040000FA\n";  // the writer gives none for the first 64 KiB
    std::size_t pos = 0;
    while (pos < ascendingText.size()) {
        const std::size_t end = ascendingText.find('\n', pos) + 1;
        const std::string line = ascendingText.substr(pos, end - pos);
        pos = end;
        if (line.compare(7, 2, "04") == 0) upper = line;
        else if (line.compare(7, 2, "00") == 0) records.push_back(upper + line);
    }
    auto textOf = [&](const std::vector<std::size_t>& order) {
        std::string text;
        for (const std::size_t r : order) text += records[r];
        return text + ":00000001FF\n";
    };
    std::vector<std::size_t> ascending(records.size()), descending, bothEnds;
    for (std::size_t r = 0; r < records.size(); ++r) ascending[r] = r;
    descending.assign(ascending.rbegin(), ascending.rend());
    for (std::size_t r = 0; r < records.size(); ++r) bothEnds.push_back(r % 2 ? records.size() - 1 - r / 2 : r / 2);

    std::printf("Reading %zu MiB of Intel HEX (%zu data records)\n", mib, records.size());
    const double up = SecondsToRead(textOf(ascending), size);
    std::printf("  ascending      %.3f s\n", up);
    for (const auto& [name, order] : {std::pair{"descending", &descending}, {"from both ends", &bothEnds}}) {
        const double t = SecondsToRead(textOf(*order), size);
        const double ratio = t / up;
        std::printf("  %-14s %.3f s  (%.2f x ascending)\n", name, t, ratio);
        bench::PrintResult(std::string("HEX records ") + name + ", time against ascending",
                           bench::Format("%.2f x", ratio), "<= 2", bench::Verdict(ratio <= 2.0));
    }

    // The builder's work per byte, records descending.
    mem::ImageBuilder builder;
    for (const std::size_t r : descending)
        builder.Add(static_cast<std::uint32_t>(r * 16), bytes.data() + r * 16, 16, r);
    mem::MemoryImage built;
    static_cast<void>(builder.Build(built));
    const double steps = static_cast<double>(builder.LastBuildSteps()) / static_cast<double>(size);
    bench::PrintResult("HEX image builder steps per byte, records descending", bench::Format("%.2f", steps), "<= 1",
                       bench::Verdict(steps <= 1.0));
    return 0;
}
