// The simulated board driven through the HID access library with the host's
// message sequences, one record carried from message to message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SimFixture.h"
#include "device/FindDevice.h"
#include "core/Messages.h"

namespace {

// Every message in a test goes through the one shared exchange record. Send fills fields in place
// and writes the record, and Receive reads into the same record. So fields a message leaves alone
// keep the values from earlier replies, and the sequences depend on that.
class BoardSequencesTest : public SimLibraryTest {
protected:
    void SetUp() override {
        // Two foreign interfaces come first, so the board sits third in the listing and the lookup
        // has to walk past them.
        AddForeign(2);
        boardIndex = AddBoardIds("/dev/hidraw2", ManufacturerText, ProductText, board);
        // The assertion in SetUp stops each test if the board was not identified.
        ASSERT_TRUE(FindDevice(lib));
    }

    // The setter gets the record by reference plus any extra arguments, and returns before the
    // write, so Send always writes the record as the setter left it.
    template <typename Setter, typename... Args>
    void Send(Setter setter, Args... args) {
        setter(exchange, args...);
        lib.SendRecord(&exchange);
    }
    void Receive() { lib.ReceiveRecord(&exchange); }

    std::shared_ptr<sim::SimBoard> board = std::make_shared<sim::SimBoard>();
    std::size_t boardIndex = 0;
    dataexchange_t exchange{{0, 0, 3, 0, 0, 0, 0, 0, 0, 0}};
};

TEST_F(BoardSequencesTest, PresenceHandshake) {
    Send(msg::PresencePoll);
    // Byte 9 is cleared first, so a read that never fills the record leaves 0. That is how the
    // unplugged case below is told apart.
    exchange[9] = 0;
    Receive();
    EXPECT_NE(exchange[9], 0);

    platform->Unplug(boardIndex);
    Send(msg::PresencePoll);
    exchange[9] = 0;
    Receive();
    EXPECT_EQ(exchange[9], 0) << "a read that fails at the open leaves the cleared byte";
}

TEST_F(BoardSequencesTest, SpiWriteThenReadRequestOfTheSameAddress) {
    Send(msg::SpiConfigure, 1, 1, 0, 0);
    Send(msg::SpiWrite, 0x10, 0x5A);
    Send(msg::SpiWrite, 0x11, 0xA5);
    Send(msg::SpiReadRequest);  // byte 6 still holds the line's address, 0x11
    Receive();
    // Byte 9 set to 1 flags a waiting value and byte 8 carries it. After SpiAck the flag reads 0
    // again.
    EXPECT_EQ(exchange[9], 1);
    EXPECT_EQ(exchange[8], 0xA5);
    Send(msg::SpiAck);
    Receive();
    EXPECT_EQ(exchange[9], 0);

    // Setting byte 6 by hand asks for address 0x10 without another write.
    exchange[6] = 0x10;
    Send(msg::SpiReadRequest);
    Receive();
    EXPECT_EQ(exchange[8], 0x5A);
    EXPECT_EQ(exchange[6], 0x10) << "the reply keeps the address byte";
}

// The write puts 0x11, 0x22 and 0x33 at addresses 0x20 to 0x22. The read of four bytes from 0x20
// then returns those three plus the preloaded 0x77 at 0x23.
TEST_F(BoardSequencesTest, I2cEepromWriteOfThreeBytesThenReadOfFour) {
    board->EepromMemory()[0x23] = 0x77;
    Send(msg::I2cConfigure);
    // Write transfer.
    Send(msg::I2cStartCondition);
    Send(msg::I2cWriteByte, std::uint8_t{0x50});
    Send(msg::I2cWriteByte, std::uint8_t{0x20});
    for (std::uint8_t v : {0x11, 0x22, 0x33}) Send(msg::I2cWriteByte, v);
    Send(msg::I2cStopCondition);
    // Read transfer of 4 bytes from the same start address.
    Send(msg::I2cStartCondition);
    Send(msg::I2cWriteByte, std::uint8_t{0x50});
    Send(msg::I2cWriteByte, std::uint8_t{0x20});
    Send(msg::I2cStopCondition);
    Send(msg::I2cStartCondition);
    Send(msg::I2cWriteByte, std::uint8_t{0x51});
    Send(msg::I2cReadBegin);
    std::vector<std::uint8_t> values;
    // The first three bytes are read while the transfer continues. The fourth only after
    // I2cReadLast.
    for (int i = 0; i < 3; ++i) {
        Receive();
        values.push_back(exchange[8]);
    }
    Send(msg::I2cReadLast);
    EXPECT_EQ(exchange[1], 3);
    Receive();
    values.push_back(exchange[8]);
    Send(msg::I2cStopCondition);
    EXPECT_EQ(values, (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0x77}));
    // 17 records are written: 1 configure, 7 for the write transfer (start, two address bytes,
    // three data bytes, stop), 8 for the read setup up to I2cReadLast, and 1 final stop. Receives
    // add nothing to the list.
    EXPECT_EQ(board->Written().size(), 1u + 7u + 8u + 1u);
}

TEST_F(BoardSequencesTest, I2cClockReadOfOneByte) {
    // The clock source returns a fixed time, so the byte read from register 0x01 is known in
    // advance: the 41 in that time, read back as 0x41.
    board->SetClockSource([] { return sim::SimBoard::TimeOfDay{9, 41, 7, 2, 14, 12, 2026}; });
    Send(msg::I2cConfigure);
    Send(msg::I2cStartCondition);
    Send(msg::I2cWriteByte, std::uint8_t{0xD0});
    Send(msg::I2cWriteByte, std::uint8_t{0x01});
    Send(msg::I2cStopCondition);
    Send(msg::I2cStartCondition);
    Send(msg::I2cWriteByte, std::uint8_t{0xD1});
    Send(msg::I2cReadBegin);
    Send(msg::I2cReadLast);  // count 0 or 1: straight after the begin
    EXPECT_EQ(exchange[1], 3);
    Receive();
    EXPECT_EQ(exchange[8], 0x41) << "minutes in packed BCD";
    Send(msg::I2cStopCondition);
}

TEST_F(BoardSequencesTest, UsartTransmitComesBackThroughTheLoopbackPeer) {
    Send(msg::UsartConfigure, 77, 8, 0, 0, 0);
    Send(msg::UsartStart);
    for (char c : std::string("Hi!")) Send(msg::UsartTransmit, static_cast<std::uint8_t>(c));
    std::string received;
    // Ten ticks are more than the three bytes need. Ticks with flag byte 9 at 0 are skipped, and
    // each byte is acknowledged before the next can show.
    for (int tick = 0; tick < 10; ++tick) {  // the receive poller's ticks
        ASSERT_TRUE(FindDevice(lib));
        Receive();
        if (exchange[9] == 0) continue;
        received += static_cast<char>(exchange[8]);
        Send(msg::UsartAck);
    }
    EXPECT_EQ(received, "Hi!");
    Send(msg::UsartStop);
    // UsartStop must leave the board with its USART no longer started.
    EXPECT_FALSE(board->UsartStarted());
}

TEST_F(BoardSequencesTest, SpiSlaveReceivesFromTheExternalMaster) {
    // Three bytes are queued as though an external master had sent them. The configuration that
    // follows is the one this test treats as slave mode.
    board->InjectSpiSlaveReceive({1, 2, 3});
    Send(msg::SpiConfigure, 0, 0, 0, 0);
    std::vector<std::uint8_t> received;
    for (int tick = 0; tick < 10; ++tick) {
        Receive();
        if (exchange[9] == 0) continue;
        received.push_back(exchange[8]);
        Send(msg::SlaveAck);
    }
    EXPECT_EQ(received, (std::vector<std::uint8_t>{1, 2, 3}));
    Send(msg::SpiStop);
    EXPECT_FALSE(board->SpiConfigured());
}

}  // namespace
