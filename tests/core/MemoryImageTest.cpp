// Memory images: runs put one by one, and the builder that makes an image
// of a file's pieces in any order.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/MemoryFile.h"
#include "core/MemoryImage.h"
#include "core/PlatformError.h"

namespace {

namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() /
               ("velquor-image-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

TEST(MemoryImage, RunsMergeAndConflictsAreRefused) {
    mem::MemoryImage image;
    image.Put(10, {1, 2, 3});
    image.Put(20, {9});
    image.Put(13, {4, 5});  // touches the first run
    image.Put(11, {2, 3});  // same values again: fine
    ASSERT_EQ(image.Runs().size(), 2u);
    EXPECT_EQ(image.Runs().at(10), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(image.ByteCount(), 6u);
    EXPECT_EQ(image.End(), 21u);
    image.Put(15, {6, 7, 8, 9, 10, 9});  // bridges both
    ASSERT_EQ(image.Runs().size(), 1u);
    EXPECT_THROW(image.Put(20, {0}), PlatformError);
    EXPECT_EQ(image.Clipped(12, 3).Runs().at(12), (std::vector<std::uint8_t>{3, 4, 5}));
    EXPECT_EQ(image.Shifted(100).Runs().begin()->first, 110u);
}

TEST(ImageBuilder, AnyOrderGivesOneImageInStepsThatFollowTheBytes) {
    // 4,096 records of 16 bytes over 64 KiB, ascending, descending and
    // interleaved: the same image, and as many steps each way.
    const std::size_t records = 4096;
    auto byteAt = [](std::size_t i) { return static_cast<std::uint8_t>(i * 7 + (i >> 8)); };
    std::vector<std::uint8_t> all(records * 16);
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = byteAt(i);
    std::vector<std::vector<std::size_t>> orders(3);
    for (std::size_t r = 0; r < records; ++r) {
        orders[0].push_back(r);
        orders[1].push_back(records - 1 - r);
        orders[2].push_back(r % 2 ? records - r : r);  // from both ends
    }
    mem::MemoryImage want;
    want.Put(0, all);
    for (const std::vector<std::size_t>& order : orders) {
        mem::ImageBuilder builder;
        for (const std::size_t r : order) builder.Add(static_cast<std::uint32_t>(r * 16), all.data() + r * 16, 16, r);
        mem::MemoryImage image;
        EXPECT_FALSE(builder.Build(image));
        EXPECT_EQ(image, want);
        EXPECT_EQ(builder.LastBuildSteps(), all.size());
    }
}

TEST(ImageBuilder, ConflictNamesTheFirstAndTheDifferingPieceInTheirOrder) {
    mem::ImageBuilder builder;
    const std::uint8_t a[] = {1, 2, 3, 4}, same[] = {3}, other[] = {9, 9};
    builder.Add(10, a, 4, 5);      // 10..13
    builder.Add(12, same, 1, 2);   // agrees with tag 5, comes first
    builder.Add(11, other, 2, 8);  // 11 and 12 differ
    builder.Add(40, same, 1, 9);
    mem::MemoryImage image;
    const std::optional<mem::ImageBuilder::Conflict> c = builder.Build(image);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->address, 11u);
    EXPECT_EQ(c->firstTag, 5u);
    EXPECT_EQ(c->secondTag, 8u);
    EXPECT_TRUE(image.Empty());
}

// File names come in UTF-8. On Windows they hold characters the ANSI code
// page lacks (Cyrillic and Greek together fit no single one): the file must
// be made and found under its own name.
TEST(MemoryFiles, NamesInUtf8WithAnyCharacter) {
    TempDir dir;
    const std::u8string leaf = u8"образ-εικόνα.bin";
    const std::u8string folder = dir.path.u8string();
    const std::string name(folder.begin(), folder.end());
    const std::string full = name + "/" + std::string(leaf.begin(), leaf.end());
    mem::MemoryImage image;
    image.Put(0, {0x12, 0x34});
    mem::WriteMemoryFile(full, mem::FileFormat::Binary, image);
    EXPECT_TRUE(fs::exists(dir.path / fs::path(leaf)));
    mem::ImageRequest request;
    request.format = mem::FileFormat::Binary;
    const mem::ImageRead read = mem::ReadMemoryFile(full, request);
    ASSERT_FALSE(read.error) << read.error->what();
    EXPECT_EQ(read.image, image);
}

}  // namespace
