// EEPROM jobs against the simulated 24-series parts: the part model is
// faithful (page wrap, write cycle, block select), so a job that crossed a
// page, skipped a block bit or waited too little shows up in what the part
// ends up holding and what reads back.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "core/EepromJob.h"
#include "core/MemoryFile.h"
#include "core/Messages.h"
#include "core/PlatformError.h"
#include "core/Protocol.h"
#include "sim/SimBoard.h"

namespace {

using mem::EepromJob;
using mem::JobKind;
using mem::JobOrder;
using mem::Micros;

class SimLink final : public BoardLink {
public:
    explicit SimLink(sim::SimBoard& board) : board_(board) {}
    bool SendRecord(const dataexchange_t& r) override {
        board_.Write(r);
        return true;
    }
    bool ReceiveRecord(dataexchange_t& r) override {
        r = board_.Read();
        return true;
    }

private:
    sim::SimBoard& board_;
};

// Time that moves only when the job sleeps (no real waiting in tests).
class FakeClock final : public mem::JobClock {
public:
    Micros Now() override { return now; }
    void Sleep(Micros d) override {
        now += d;
        slept += d;
    }
    Micros now{1'000'000};
    Micros slept{0};
};

struct Bench {
    sim::SimBoard board;
    SimLink link{board};
    FakeClock clock;
    dataexchange_t record{{0, 0, 3, 0, 0, 0, 0, 0, 0, 0}};

    explicit Bench(const mem::EepromPart& part) {
        board.SerialEeproms().clear();
        board.AddSerialEeprom(part, 0x50);
        board.SetTimeSource([this] { return clock.now; });
        board.SetHistoryLimit(0);
    }
    std::vector<std::uint8_t>& Memory() { return board.SerialEepromAt(0x50)->Memory(); }
    EepromJob Run(JobOrder order, const std::function<void(EepromJob&)>& onProgress = {}) {
        EepromJob job(std::move(order));
        mem::RunJob(job, link, record, clock, [&](const mem::EepromJob&) {
            if (onProgress) onProgress(job);
        });
        return job;
    }
    // The device address bytes the job put on the bus after each start.
    std::vector<std::uint8_t> AddressBytes() const {
        std::vector<std::uint8_t> seen;
        bool afterStart = false;
        for (const dataexchange_t& r : board.Written()) {
            const bool isI2c = r[proto::field::Command] == proto::command::I2c;
            if (isI2c && r[proto::field::Operation] == proto::i2c_op::StartCondition) afterStart = true;
            else if (isI2c && r[proto::field::Operation] == proto::i2c_op::WriteByte && afterStart) {
                seen.push_back(r[proto::field::Data]);
                afterStart = false;
            }
        }
        return seen;
    }
};

std::vector<std::uint8_t> Pattern(std::size_t n, unsigned seed) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>((i * 37 + seed * 11 + i / 256) ^ 0x5A);
    return v;
}

std::string Plain(std::uint64_t n) { return std::to_string(n); }

JobOrder Order(JobKind kind, const mem::EepromPart& part) {
    JobOrder s;
    s.kind = kind;
    s.part = part;
    return s;
}

// Every known part: a write that starts mid-page, crosses pages and (where
// the part has blocks) the block boundary, then a read of the same range
// and a verify. The part must hold exactly the data, nothing around it.
TEST(EepromJobs, WriteReadVerifyAcrossPagesAndBlocksOnEveryPart) {
    for (const mem::EepromPart& part : mem::KnownParts()) {
        SCOPED_TRACE(part.name);
        Bench b(part);
        const std::uint32_t blockEnd = part.BlockSize() < part.size ? part.BlockSize() : part.size / 2;
        const std::uint32_t length = std::min<std::uint32_t>(part.pageSize * 3, part.size - 8);
        const std::uint32_t offset = blockEnd - length / 2 - 3;
        const auto data = Pattern(length, part.size);

        JobOrder write = Order(JobKind::Write, part);
        write.image.Put(offset, data);
        const EepromJob w = b.Run(write);
        EXPECT_EQ(w.MismatchCount(), 0u);
        EXPECT_EQ(w.Done(), length);
        EXPECT_FALSE(w.Cancelled());
        for (std::uint32_t i = 0; i < part.size; ++i) {
            const bool inside = i >= offset && i < offset + length;
            if (b.Memory()[i] != (inside ? data[i - offset] : 0xFF)) {
                ADD_FAILURE() << "byte " << i << " holds " << int(b.Memory()[i]);
                break;
            }
        }
        // One write cycle per page touched, slept out on the job's clock.
        const std::uint32_t pages = (offset + length - 1) / part.pageSize - offset / part.pageSize + 1;
        EXPECT_EQ(b.clock.slept, Micros(5000) * pages);

        JobOrder read = Order(JobKind::Read, part);
        read.offset = offset;
        read.length = length;
        EXPECT_EQ(b.Run(read).Data(), data);

        JobOrder verify = Order(JobKind::Verify, part);
        verify.image.Put(offset, data);
        EXPECT_EQ(b.Run(verify).MismatchCount(), 0u);

        // Blocks: the memory address bits above the address bytes went out
        // in the device address.
        if (part.Blocks() > 1) {
            const std::uint8_t upper = static_cast<std::uint8_t>((0x50 | (1u << part.blockShift)) << 1);
            const auto seen = b.AddressBytes();
            EXPECT_NE(std::find(seen.begin(), seen.end(), upper), seen.end());
            EXPECT_NE(std::find(seen.begin(), seen.end(), std::uint8_t{0xA0}), seen.end());
        }
    }
}

TEST(EepromJobs, BlockSelectAddressesOfTheOddParts) {
    struct Case {
        const char* part;
        std::uint32_t offset;
        std::uint8_t addressByte;  // write address byte of the transfer
    };
    const Case cases[] = {
        {"24C04", 0x100, 0xA2},    {"24C08", 0x312, 0xA6},   {"24C16", 0x7FF, 0xAE},
        {"24LC515", 0x8000, 0xA8}, {"24M01", 0x10000, 0xA2}, {"24M02", 0x3FFFF, 0xA6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        Bench b(*mem::FindPart(c.part));
        JobOrder write = Order(JobKind::Write, *mem::FindPart(c.part));
        write.image.Put(c.offset, {0x42});
        write.verifyWrites = false;
        b.Run(write);
        EXPECT_EQ(b.AddressBytes(), std::vector<std::uint8_t>{c.addressByte});
        EXPECT_EQ(b.Memory()[c.offset], 0x42);
    }
}

TEST(EepromJobs, HexImageWithGapsWritesOnlyWhatItHolds) {
    const auto part = *mem::FindPart("24C02");
    Bench b(part);
    std::fill(b.Memory().begin(), b.Memory().end(), 0x00);
    JobOrder write = Order(JobKind::Write, part);
    write.image = mem::ParseMemoryImage(":040010001122334442\n:02008000AABB19\n:00000001FF\n", "gaps.hex", {}).image;
    const EepromJob job = b.Run(write);
    EXPECT_EQ(job.Total(), 6u);
    EXPECT_EQ(job.MismatchCount(), 0u);
    std::vector<std::uint8_t> expected(256, 0x00);
    expected[0x10] = 0x11, expected[0x11] = 0x22, expected[0x12] = 0x33, expected[0x13] = 0x44;
    expected[0x80] = 0xAA, expected[0x81] = 0xBB;
    EXPECT_EQ(b.Memory(), expected);
    EXPECT_EQ(b.clock.slept, Micros(2 * 5000));  // two pages touched
}

TEST(EepromJobs, VerifyListsTheFirstSixteenMismatchesAndCountsAll) {
    const auto part = *mem::FindPart("24C32");
    Bench b(part);
    const auto data = Pattern(300, 1);
    std::copy(data.begin(), data.end(), b.Memory().begin() + 100);
    for (int i = 0; i < 20; ++i) b.Memory()[110 + i * 7] ^= 0xFF;
    JobOrder verify = Order(JobKind::Verify, part);
    verify.image.Put(100, data);
    const EepromJob job = b.Run(verify);
    EXPECT_EQ(job.MismatchCount(), 20u);
    ASSERT_EQ(job.Mismatches().size(), 16u);
    EXPECT_EQ(job.Mismatches()[0], (mem::Mismatch{110, data[10], static_cast<std::uint8_t>(data[10] ^ 0xFF)}));
    EXPECT_EQ(job.Mismatches()[15].offset, 110u + 15 * 7);
}

TEST(EepromJobs, CancelStopsBetweenPagesWithTheBusIdle) {
    const auto part = *mem::FindPart("24C64");
    Bench b(part);
    JobOrder write = Order(JobKind::Write, part);
    const auto data = Pattern(32 * 10, 2);
    write.image.Put(0, data);
    write.verifyPass = mem::VerifyPass::PerPage;
    const EepromJob job = b.Run(write, [](EepromJob& j) {
        if (j.Done() >= 64) j.Cancel();
    });
    EXPECT_TRUE(job.Cancelled());
    EXPECT_EQ(job.Done(), 64u);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 64, b.Memory().begin()));
    EXPECT_TRUE(std::all_of(b.Memory().begin() + 64, b.Memory().end(), [](std::uint8_t v) { return v == 0xFF; }));
    const dataexchange_t& last = b.board.Written().back();
    EXPECT_EQ(last[proto::field::Command], proto::command::I2c);
    EXPECT_EQ(last[proto::field::Operation], proto::i2c_op::StopCondition);
}

// The board reports no acknowledgement, so only the read-back tells a write
// that went to a part still busy with its previous page.
TEST(EepromJobs, TooShortWriteCycleFailsTheReadBackAndTheRightOnePasses) {
    const auto part = *mem::FindPart("24C256");
    for (const mem::VerifyPass pass : {mem::VerifyPass::AtEnd, mem::VerifyPass::PerPage})
        for (const auto& [cycle, fails] :
             {std::pair{Micros(1000), true}, std::pair{Micros(4999), true}, std::pair{Micros(5000), false}}) {
            SCOPED_TRACE(cycle.count());
            Bench b(part);
            JobOrder write = Order(JobKind::Write, part);
            write.image.Put(0, Pattern(64 * 4, 3));
            write.writeCycle = cycle;
            write.verifyPass = pass;
            EXPECT_EQ(b.Run(write).MismatchCount() > 0, fails);
        }
}

TEST(EepromJobs, EraseFillsTheRangeAndReadStopsAtIt) {
    const auto part = *mem::FindPart("24C08");
    Bench b(part);
    JobOrder erase = Order(JobKind::Erase, part);
    erase.offset = 0xF0;
    erase.length = 0x20;
    erase.fill = 0x00;
    EXPECT_EQ(b.Run(erase).MismatchCount(), 0u);
    for (std::uint32_t i = 0; i < part.size; ++i) ASSERT_EQ(b.Memory()[i], (i >= 0xF0 && i < 0x110) ? 0x00 : 0xFF) << i;
    JobOrder read = Order(JobKind::Read, part);
    read.offset = 0xEE;
    read.length = 4;
    EXPECT_EQ(b.Run(read).Data(), (std::vector<std::uint8_t>{0xFF, 0xFF, 0x00, 0x00}));
}

TEST(EepromJobs, RefusesWhatThePartCannotHold) {
    const auto part = *mem::FindPart("24C02");
    JobOrder big = Order(JobKind::Write, part);
    big.image.Put(0, std::vector<std::uint8_t>(257, 1));
    JobOrder past = Order(JobKind::Read, part);
    past.offset = 256;
    JobOrder longRead = Order(JobKind::Read, part);
    longRead.offset = 200;
    longRead.length = 57;
    JobOrder blockBits = Order(JobKind::Read, *mem::FindPart("24C16"));
    blockBits.device7 = 0x51;
    JobOrder empty = Order(JobKind::Verify, part);
    for (const JobOrder& s : {big, past, longRead, blockBits, empty}) {
        try {
            EepromJob job(s);
            ADD_FAILURE() << "accepted";
        } catch (const PlatformError& e) {
            EXPECT_NE(std::string(e.what()), "");
        }
    }
    try {
        EepromJob job(big);
    } catch (const PlatformError& e) {
        EXPECT_EQ(std::string(e.what()), "the data reaches 0x101 but the 24C02 holds 256 bytes (to 0x100)");
    }
}

// The window runs a job in slices of a few messages; the result must be the
// same as one run to the end, and no slice exceeds its budget.
TEST(EepromJobs, SlicedRunMatchesAndHoldsItsBudget) {
    const auto part = *mem::FindPart("24C128");
    Bench b(part);
    JobOrder write = Order(JobKind::Write, part);
    const auto data = Pattern(1000, 4);
    write.image.Put(50, data);
    EepromJob job(write);
    std::uint64_t messages = 0;
    while (job.CurrentState() != EepromJob::State::Finished) {
        const auto state = job.Step(b.link, b.record, b.clock, 7);
        EXPECT_LE(job.Messages() - messages, 7u);
        messages = job.Messages();
        if (state == EepromJob::State::Waiting) b.clock.now = job.WaitUntil();
    }
    EXPECT_EQ(job.MismatchCount(), 0u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), b.Memory().begin() + 50));
    EXPECT_EQ(job.Messages(), mem::MessagesNeeded(write));
}

// The reports a job sends, against what the protocol needs at least for the
// same work (two address bytes): a sequential read of n bytes is start,
// device, two address bytes, stop, start, device, read begin, n - 1 fetches,
// read last, fetch, stop; a page write of k bytes is start, device, two
// address bytes, k bytes, stop.
TEST(EepromJobs, ReportsAreTheProtocolsFloor) {
    const auto part = *mem::FindPart("24C256");
    const std::uint64_t n = part.size, pages = n / part.pageSize;
    const std::uint64_t read = n + 10, writes = pages * (part.pageSize + 5);
    struct Case {
        const char* what;
        JobKind kind;
        bool verify;
        mem::VerifyPass pass;
        std::uint64_t floor;
    };
    const Case cases[] = {
        {"read", JobKind::Read, false, mem::VerifyPass::AtEnd, read},
        {"verify", JobKind::Verify, false, mem::VerifyPass::AtEnd, read},
        {"write", JobKind::Write, false, mem::VerifyPass::AtEnd, writes},
        {"write, verify at the end", JobKind::Write, true, mem::VerifyPass::AtEnd, writes + read},
        // Each page addressed again for its read-back: ten more a page.
        {"write, verify per page", JobKind::Write, true, mem::VerifyPass::PerPage,
         writes + pages * (part.pageSize + 10)},
    };
    const auto data = Pattern(n, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b(part);
        if (c.kind != JobKind::Write) std::copy(data.begin(), data.end(), b.Memory().begin());
        JobOrder order = Order(c.kind, part);
        if (c.kind != JobKind::Read) order.image.Put(0, data);
        order.verifyWrites = c.verify;
        order.verifyPass = c.pass;
        std::vector<std::uint64_t> progress;
        const EepromJob job = b.Run(order, [&](EepromJob& j) { progress.push_back(j.Done()); });
        EXPECT_EQ(job.Messages(), c.floor);
        EXPECT_EQ(mem::MessagesNeeded(order), c.floor);
        EXPECT_EQ(job.MismatchCount(), 0u);
        EXPECT_EQ(job.Done(), n);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), b.Memory().begin()));
        if (c.kind == JobKind::Read) EXPECT_EQ(job.Data(), data);
        // Progress goes up in steps all the way, never back.
        EXPECT_GE(progress.size(), 32u);
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    }
}

// A read addresses the part once and pauses at every read chunk without a
// new address phase; a cancel at a pause fetches one more byte as the last
// and stops the bus.
TEST(EepromJobs, ReadPausesWithoutAddressingAgainAndCancelEndsTheTransfer) {
    const auto part = *mem::FindPart("24C256");
    Bench b(part);
    const auto data = Pattern(part.size, 9);
    std::copy(data.begin(), data.end(), b.Memory().begin());
    JobOrder read = Order(JobKind::Read, part);
    read.offset = 0x7000;  // to the end of the part
    read.readChunk = 1024;
    std::vector<std::uint64_t> progress;
    std::vector<bool> idle;
    const EepromJob whole = b.Run(read, [&](EepromJob& j) {
        progress.push_back(j.Done());
        idle.push_back(j.BusIdle());
    });
    EXPECT_EQ(progress, (std::vector<std::uint64_t>{1024, 2048, 3072, 4096}));
    // The pauses fall inside the one transfer (the last one too, just before
    // its final fetch): nothing else may use the bus there; only the job's
    // end leaves the bus idle.
    EXPECT_EQ(idle, (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(b.AddressBytes(), (std::vector<std::uint8_t>{0xA0, 0xA1}));
    EXPECT_EQ(whole.Data(), std::vector<std::uint8_t>(data.begin() + 0x7000, data.end()));
    EXPECT_TRUE(whole.BusIdle());

    Bench c(part);
    std::copy(data.begin(), data.end(), c.Memory().begin());
    read.offset = 0x100;
    const EepromJob stopped = c.Run(read, [](EepromJob& j) {
        if (j.Done() >= 2048) j.Cancel();
    });
    EXPECT_TRUE(stopped.Cancelled());
    EXPECT_EQ(stopped.Done(), 2049u);
    EXPECT_EQ(stopped.Data(), std::vector<std::uint8_t>(data.begin() + 0x100, data.begin() + 0x100 + 2049));
    EXPECT_EQ(stopped.Messages(), 2049u + 10);
    const auto& written = c.board.Written();
    ASSERT_GE(written.size(), 2u);
    EXPECT_EQ(written[written.size() - 2][proto::field::Command], proto::command::Fetch);
    EXPECT_EQ(written[written.size() - 2][proto::field::Address], 1) << "read last";
    EXPECT_EQ(written.back()[proto::field::Operation], proto::i2c_op::StopCondition);
}

// Write and verify with the read-back at the end: progress counts the write
// pass and the read-back each for half, and a cancel in the write pass stops
// after the page under way without reading back.
TEST(EepromJobs, VerifyAtTheEndCountsBothPassesAndCancelsBetweenPages) {
    const auto part = *mem::FindPart("24C64");
    Bench b(part);
    JobOrder write = Order(JobKind::Write, part);
    const auto data = Pattern(32 * 10, 2);
    write.image.Put(0, data);
    const EepromJob job = b.Run(write, [](EepromJob& j) {
        if (j.Done() >= 32) j.Cancel();
    });
    EXPECT_TRUE(job.Cancelled());
    EXPECT_EQ(job.Done(), 32u) << "two pages written, none read back";
    EXPECT_EQ(job.Written(), 64u);
    EXPECT_EQ(job.Checked(), 0u);
    EXPECT_EQ(mem::ProgressWords(job, Plain), "64 of 320 bytes written and 0 verified");
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 64, b.Memory().begin()));
    EXPECT_TRUE(std::all_of(b.Memory().begin() + 64, b.Memory().end(), [](std::uint8_t v) { return v == 0xFF; }));
    EXPECT_EQ(b.board.Written().back()[proto::field::Operation], proto::i2c_op::StopCondition);
}

// A stop names what each kind of job did with its bytes; a write read back
// at the end counts both passes, one read back page by page counts a page
// once it is checked.
TEST(EepromJobs, ProgressWordsSayWhatWasDone) {
    const auto part = *mem::FindPart("24C02");
    const auto data = Pattern(32, 3);
    const struct {
        const char* name;
        JobKind kind;
        bool verify;
        mem::VerifyPass pass;
        std::uint64_t stopAt;
        const char* words;
    } cases[] = {
        {"read", JobKind::Read, false, mem::VerifyPass::AtEnd, 0, "256 of 256 bytes read"},
        {"write", JobKind::Write, false, mem::VerifyPass::AtEnd, 0, "32 of 32 bytes written"},
        {"write, read back at the end", JobKind::Write, true, mem::VerifyPass::AtEnd, 0,
         "32 of 32 bytes written and 32 verified"},
        {"write stopped before the read-back", JobKind::Write, true, mem::VerifyPass::AtEnd, 8,
         "16 of 32 bytes written and 0 verified"},
        {"write, page by page", JobKind::Write, true, mem::VerifyPass::PerPage, 8,
         "8 of 32 bytes written and verified"},
        {"erase", JobKind::Erase, false, mem::VerifyPass::AtEnd, 0, "256 of 256 bytes erased"},
        {"compare", JobKind::Verify, false, mem::VerifyPass::AtEnd, 0, "32 of 32 bytes compared"},
    };
    for (const auto& c : cases) {
        Bench b(part);
        JobOrder order = Order(c.kind, part);
        order.verifyWrites = c.verify;
        order.verifyPass = c.pass;
        if (c.kind == JobKind::Write || c.kind == JobKind::Verify) order.image.Put(0, data);
        const EepromJob job = b.Run(order, [&](EepromJob& j) {
            if (c.stopAt != 0 && j.Done() >= c.stopAt) j.Cancel();
        });
        EXPECT_EQ(mem::ProgressWords(job, Plain), c.words) << c.name;
    }
}

}  // namespace
