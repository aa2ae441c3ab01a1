/*
 * Checks the one-line trace text that DescribeRecord gives for a record, both for records the
 * programs write and for replies read back. Written cases start from a fresh copy of
 * ExchangeAtLoad, apply one msg setter (or two in a row), and compare the text. Reply cases are
 * literal ten-field records read with RecordDirection::Read. The last test feeds written records
 * the describer does not recognise, or whose fields it cannot name, and expects their raw numbers
 * in the text.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "core/RecordDescription.h"

namespace {

// Every message the programs send, set by its setter on a record in its
// load-time state, and what the trace says of it.
struct WrittenCase {
    // Takes the record by reference and fills it in place; setters that need arguments are wrapped
    // in lambdas so every case has this one shape.
    std::function<void(dataexchange_t&)> set;
    const char* text;
};

TEST(DescribeRecord, EveryMessageWritten) {
    const std::vector<WrittenCase> cases = {
        {msg::Greeting, "greeting"},
        {[](dataexchange_t& r) { msg::UsartConfigure(r, 77, 8, 0, 0, 0); }, "USART configure divisor 77 8N1"},
        {[](dataexchange_t& r) { msg::UsartConfigure(r, 2, 7, 1, 2, 1); }, "USART configure divisor 2 7E2 synchronous"},
        {msg::UsartStart, "USART start"},
        {msg::UsartStop, "USART stop"},
        {[](dataexchange_t& r) { msg::UsartTransmit(r, 0x41); }, "USART transmit 0x41"},
        {msg::UsartAck, "acknowledge USART value"},
        {[](dataexchange_t& r) { msg::SpiConfigure(r, 1, 1, 0, 0); }, "SPI configure master 750 kHz mode 0 direct"},
        {[](dataexchange_t& r) { msg::SpiConfigure(r, 3, 0, 2, 1); }, "SPI configure slave 93.75 kHz mode 2 inverse"},
        {msg::SpiStop, "SPI stop"},
        {[](dataexchange_t& r) { msg::SpiWrite(r, 0x10, 0x5A); }, "SPI write 0x5A at 0x10"},
        {[](dataexchange_t& r) {
             // Order matters here: the read-request text names the address 0x10, which only this
             // earlier SpiAddress call put in the record.
             msg::SpiAddress(r, 0x10);
             msg::SpiReadRequest(r);
         },
         "SPI read request at 0x10"},
        {msg::SpiAck, "acknowledge SPI value"},
        {msg::SlaveAck, "acknowledge SPI slave value"},
        {msg::I2cConfigure, "I2C configure"},
        {msg::I2cDisable, "I2C disable"},
        {msg::I2cStartCondition, "I2C start condition"},
        {msg::I2cStopCondition, "I2C stop condition"},
        {[](dataexchange_t& r) { msg::I2cWriteByte(r, 0x50); }, "I2C write byte 0x50"},
        {msg::I2cReadBegin, "I2C read byte"},
        {msg::I2cReadLast, "I2C read last byte"},
        {[](dataexchange_t& r) { msg::Indicator(r, 3); }, "indicator step 3"},
        {msg::PresencePoll, "presence poll, indicator step 3"},
        {msg::Release, "release"},
    };
    for (const WrittenCase& c : cases) {
        // A fresh copy per case keeps fields from leaking between cases, so the "indicator step 3"
        // in the presence-poll text comes from PresencePoll or the load-time state, not from the
        // Indicator case just before it.
        dataexchange_t r = ExchangeAtLoad;
        c.set(r);
        EXPECT_EQ(DescribeRecord(r, RecordDirection::Written), c.text);
    }
}

// Replies are told apart by the second field (2 SPI, 3 I2C, 4 SPI slave) and by the last field:
// the same fetch record with that field 0 reads as "nothing waiting".
TEST(DescribeRecord, RepliesByWhatTheyCarry) {
    struct ReplyCase {
        dataexchange_t record;
        const char* text;
    };
    const std::vector<ReplyCase> cases = {
        {{{6, 2, 0, 0, 0, 0, 0x10, 0, 0x25, 1}}, "fetch SPI value 0x25"},
        {{{6, 3, 0, 0, 0, 0, 1, 0, 0xC3, 1}}, "fetch I2C value 0xC3"},
        {{{6, 4, 0, 0, 0, 0, 0, 0, 0x07, 1}}, "fetch SPI slave value 0x07"},
        {{{1, 0, 1, 0, 0, 0, 0, 0, 0x41, 1}}, "value 0x41 waiting"},
        {{{5, 0, 2, 0, 0, 0, 0, 0, 0, 1}}, "board present"},
        {{{6, 2, 0, 0, 0, 0, 0x10, 0, 0x25, 0}}, "nothing waiting"},
    };
    for (const ReplyCase& c : cases) EXPECT_EQ(DescribeRecord(c.record, RecordDirection::Read), c.text);
}

// Numbers the board does not know are named, never guessed at.
TEST(DescribeRecord, UnknownRecordsSayWhatTheyHold) {
    // Fields with no name are shown as '#' and their number: the written record with command 6,
    // selector 3 and 5 in the seventh field reads "I2C read #5", while in the configure cases only
    // the unnamed parts get '#'.
    const std::vector<std::pair<dataexchange_t, std::string>> cases = {
        {{{9, 1, 2, 0, 0, 0, 0, 0, 0, 0}}, "unknown command 9 selector 1 operation 2"},
        {{{0, 7, 0, 0, 0, 0, 0, 0, 0, 0}}, "unknown command 0 selector 7 operation 0"},
        {{{1, 0, 5, 0, 0, 0, 0, 0, 0, 0}}, "unknown command 1 selector 0 operation 5"},
        {{{2, 0, 9, 0, 0, 0, 0, 0, 0, 0}}, "unknown command 2 selector 0 operation 9"},
        {{{3, 0, 4, 0, 0, 0, 0, 0, 0, 0}}, "unknown command 3 selector 0 operation 4"},
        {{{6, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, "unknown command 6 selector 0 operation 0"},
        {{{6, 3, 0, 0, 0, 0, 5, 0, 0, 0}}, "I2C read #5"},
        {{{0, 1, 9, 8, 4, 3, 2, 0, 0, 0}}, "USART configure divisor 9 8#3#4 mode #2"},
        {{{0, 2, 7, 2, 4, 2, 0, 0, 0, 0}}, "SPI configure #2 #7 kHz mode 4 #2"},
    };
    for (const auto& [record, text] : cases) EXPECT_EQ(DescribeRecord(record, RecordDirection::Written), text);
}

}  // namespace
