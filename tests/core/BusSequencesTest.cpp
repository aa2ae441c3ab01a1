// The bus sequences over a link that records every record written and plays
// back scripted replies: the exact records, in order, and what each sequence
// reports.
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "core/BusSequences.h"
#include "core/PlatformError.h"

namespace {

using Bytes = std::array<std::uint8_t, 10>;

// Copies the ten fields of a record into an array, so whole records can be compared with
// EXPECT_EQ.
Bytes BytesOf(const dataexchange_t& r) {
    Bytes b{};
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = r[i];
    return b;
}

// Every sent record is kept in sent. Each receive takes the next scripted reply, puts it in field
// 8 and sets field 9 to mark that a value is there.
class RecordingLink final : public BoardLink {
public:
    bool SendRecord(const dataexchange_t& record) override {
        sent.push_back(BytesOf(record));
        return sendOk;
    }
    bool ReceiveRecord(dataexchange_t& record) override {
        ++receives;
        // An empty script and a nullopt entry both make the read fail. Only the nullopt is
        // consumed, so later replies stay in order.
        if (replies.empty() || !replies.front()) {
            if (!replies.empty()) replies.pop_front();
            return false;
        }
        record[8] = *replies.front();
        record[9] = 1;
        replies.pop_front();
        return true;
    }

    std::vector<Bytes> sent;
    std::deque<std::optional<std::uint8_t>> replies;  // nothing: a failed read
    bool sendOk = true;
    int receives = 0;
};

// Each sequence test starts from this record, so the expected records show only what the sequences
// change.
const dataexchange_t AtLoad{{0, 0, 3, 0, 0, 0, 0, 0, 0, 0}};

TEST(UsartSequences, ConfigureStartTransmitStopOnOneCarriedRecord) {
    RecordingLink link;
    dataexchange_t r = AtLoad;
    const seq::UsartSettings s = seq::UsartSettingsFromText("9600", "8", 1, 2, 0);
    EXPECT_EQ(s.divisor, 77);
    EXPECT_TRUE(seq::UsartConfigure(link, r, s));
    EXPECT_TRUE(seq::UsartStart(link, r));
    EXPECT_TRUE(seq::UsartSendBytes(link, r, {0x48, 0x69}));
    EXPECT_TRUE(seq::UsartStop(link, r));
    // Configure sends the divisor, the data bits and the other settings. Start, each byte and stop
    // then resend the record with field 0 at 1, the settings kept in fields 3 to 5, field 2 set to
    // 1, 2, 2 and 0, and the byte in field 7. Two bytes therefore make five records.
    const std::vector<Bytes> expected = {
        {0, 1, 77, 8, 1, 2, 0, 0, 0, 0},   {1, 1, 1, 8, 1, 2, 0, 0, 0, 0},    {1, 1, 2, 8, 1, 2, 0, 0x48, 0, 0},
        {1, 1, 2, 8, 1, 2, 0, 0x69, 0, 0}, {1, 1, 0, 8, 1, 2, 0, 0x69, 0, 0},
    };
    EXPECT_EQ(link.sent, expected);
}

TEST(UsartSequences, SettingsTextErrorsAndFailedSends) {
    const std::pair<const char*, const char*> refused[] = {
        {"96OO", "'96OO' is not a valid integer value"},
        {"2918", "Speed must be between 2919 and 750000 bit/s"},
        {"", "'' is not a valid integer value"},
    };
    // Each refused speed must throw PlatformError with exactly this text; reaching ADD_FAILURE
    // means it was accepted.
    for (const auto& [speed, text] : refused) {
        try {
            seq::UsartSettingsFromText(speed, "8", 0, 0, 0);
            ADD_FAILURE() << speed << " was accepted";
        } catch (const PlatformError& e) {
            EXPECT_STREQ(e.what(), text);
        }
    }
    // Nothing to send still selects transmission; a failed write is reported.
    RecordingLink link;
    dataexchange_t r = AtLoad;
    // With no bytes, fields 0 and 2 are still set for transmission, but nothing is written to the
    // link.
    EXPECT_TRUE(seq::UsartSendBytes(link, r, {}));
    EXPECT_TRUE(link.sent.empty());
    EXPECT_EQ(BytesOf(r), (Bytes{1, 0, 2, 0, 0, 0, 0, 0, 0, 0}));
    link.sendOk = false;
    // With the link refusing writes, both bytes are still tried and the call reports failure.
    EXPECT_FALSE(seq::UsartSendBytes(link, r, {1, 2}));
    EXPECT_EQ(link.sent.size(), 2u);
}

TEST(TakeValue, AcknowledgesOnlyAWaitingValue) {
    struct Case {
        const char* name;
        // The captureless lambdas below convert to this pointer, so the SPI variants fit the same
        // table as the USART one.
        std::optional<std::uint8_t> (*take)(BoardLink&, dataexchange_t&);
        Bytes ack;  // the record after the reply {.., 8:0x5A, 9:1} is acknowledged
    };
    const Case cases[] = {
        {"usart", seq::UsartTakeValue, {6, 1, 7, 7, 7, 7, 7, 7, 0, 0}},
        {"spi master",
         [](BoardLink& l, dataexchange_t& r) { return seq::SpiTakeValue(l, r, seq::SpiAckFor::Master); },
         {6, 2, 7, 7, 7, 7, 7, 7, 0x5A, 0}},
        {"spi slave",
         [](BoardLink& l, dataexchange_t& r) { return seq::SpiTakeValue(l, r, seq::SpiAckFor::Slave); },
         {6, 4, 7, 7, 7, 7, 7, 7, 0x5A, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingLink link;
        dataexchange_t r{{7, 7, 7, 7, 7, 7, 7, 7, 0x5A, 0}};
        // Field 9 is 0, so no value waits: nothing comes back and nothing is sent.
        EXPECT_EQ(c.take(link, r), std::nullopt);
        EXPECT_TRUE(link.sent.empty());
        r[9] = 1;
        EXPECT_EQ(c.take(link, r), std::optional<std::uint8_t>(0x5A));
        // Exactly one acknowledgement goes out. USART clears field 8 as well as 9, while SPI keeps
        // the value in field 8 and marks master or slave in field 1.
        EXPECT_EQ(link.sent, std::vector<Bytes>{c.ack});
    }
}

TEST(SpiSequences, LineGoesOutInRunsEachEndingWithAReadRequest) {
    RecordingLink link;
    dataexchange_t r = AtLoad;
    EXPECT_TRUE(seq::SpiConfigure(link, r, {6, 1, 3, 0}));
    SpiLineScan scan;
    scan.address = 0x3F;
    scan.steps = {{SpiStep::Kind::Write, 0x01},
                  {SpiStep::Kind::ReadRequest},
                  {SpiStep::Kind::ReadRequest},
                  {SpiStep::Kind::Write, 0x02}};
    // Each SpiSendRun sends the steps from next up to and including the first read request and
    // moves next past them. It returns true only when the run ended on a read request.
    std::size_t next = 0;
    EXPECT_TRUE(seq::SpiSendRun(link, r, scan, next));
    EXPECT_EQ(next, 2u);
    EXPECT_EQ(link.sent.size(), 3u);  // configure, the write, the first read request
    EXPECT_TRUE(seq::SpiSendRun(link, r, scan, next));
    EXPECT_EQ(next, 3u);
    EXPECT_FALSE(seq::SpiSendRun(link, r, scan, next));
    EXPECT_EQ(next, 4u);
    EXPECT_FALSE(seq::SpiSendRun(link, r, scan, next));  // nothing left
    EXPECT_TRUE(seq::SpiStop(link, r));
    // Read requests go out with field 0 at 6 and field 9 at 1; writes have field 0 at 2 and the
    // byte in field 7. Field 9 stays 1 on the later write and the stop.
    const std::vector<Bytes> expected = {
        {0, 2, 6, 1, 3, 0, 0, 0, 0, 0},       {2, 2, 1, 1, 3, 0, 0x3F, 0x01, 0, 0},
        {6, 2, 1, 1, 3, 0, 0x3F, 0x01, 0, 1}, {6, 2, 1, 1, 3, 0, 0x3F, 0x01, 0, 1},
        {2, 2, 1, 1, 3, 0, 0x3F, 0x02, 0, 1}, {2, 0, 0, 1, 3, 0, 0x3F, 0x02, 0, 1},
    };
    EXPECT_EQ(link.sent, expected);

    // A line with an address and no steps sends nothing but keeps the address.
    RecordingLink quiet;
    SpiLineScan bare;
    bare.address = 0x44;
    std::size_t from = 0;
    EXPECT_FALSE(seq::SpiSendRun(quiet, r, bare, from));
    EXPECT_TRUE(quiet.sent.empty());
    EXPECT_EQ(r[6], 0x44);

    // A refused line (no address) sends nothing.
    RecordingLink none;
    SpiLineScan refused;
    refused.steps = {{SpiStep::Kind::ReadRequest}};
    // from = 0 restarts the index inside the call.
    EXPECT_FALSE(seq::SpiSendRun(none, r, refused, from = 0));
    EXPECT_TRUE(none.sent.empty());
}

TEST(I2cSequences, WriteThenReadReportsEachByteAndFailedFetches) {
    RecordingLink link;
    dataexchange_t r = AtLoad;
    EXPECT_TRUE(seq::I2cConfigure(link, r));
    const I2cLineScan line = ScanI2cLine(u"A50h M00h A51h R3");
    ASSERT_FALSE(line.error);
    link.replies = {0x11, std::nullopt, 0x33};
    std::vector<std::pair<std::optional<std::uint8_t>, bool>> got;
    // The callback gets each fetched byte, or nullopt for a failed read, with true only for the
    // last byte of R3.
    seq::I2cSendSteps(link, r, line.steps, [&](std::optional<std::uint8_t> v, bool last) { got.push_back({v, last}); });
    EXPECT_EQ(link.receives, 3);
    const std::vector<std::pair<std::optional<std::uint8_t>, bool>> expectedBytes = {{0x11, false},
                                                                                     {std::nullopt, false},
                                                                                     {0x33, true}};
    EXPECT_EQ(got, expectedBytes);
    // Configure, then start 50 00 stop start 51, read begin, read last, stop.
    ASSERT_GE(link.sent.size(), 2u);
    EXPECT_EQ(link.sent.front(), (Bytes{0, 3, 3, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(link.sent.back()[0], 3);
    EXPECT_EQ(link.sent.back()[2], 2);
    std::vector<std::uint8_t> written;
    // Byte writes are the I2C records (field 0 is 3) with field 2 at 3; field 7 holds the byte put
    // on the bus.
    for (const Bytes& b : link.sent)
        if (b[0] == 3 && b[2] == 3) written.push_back(b[7]);
    EXPECT_EQ(written, (std::vector<std::uint8_t>{0x50, 0x00, 0x51}));
    // Disabling sends one more record, with field 2 at 0.
    EXPECT_TRUE(seq::I2cDisable(link, r));
    EXPECT_EQ(link.sent.back()[0], 3);
    EXPECT_EQ(link.sent.back()[2], 0);
}

}  // namespace
