#include "SimPlatform.h"

#include <cstring>

#include "SimState.h"
#include "device/FindDevice.h"

namespace sim {

// What --simulate shows: a keyboard and a mouse (two interfaces) that are not
// the board, then the board itself with a loopback USART, an SPI memory whose
// every cell holds its own address, an EEPROM with a greeting at address 0,
// a clock on the machine's local time, and an SPI master that has sent a few
// bytes, picked up once the board is configured as SPI slave. The faults
// asked for are put in place last; a state file kept from an earlier run and
// the chosen EEPROM part then replace the demo's memories.
DemoSetup MakeDemoSetup(const SimFaults& faults, const SimMemoryOptions& memory) {
    DemoSetup demo;
    demo.platform = std::make_shared<SimPlatform>();
    demo.board = std::make_shared<SimBoard>();
    // The demo may run for hours with the poller reading every millisecond.
    demo.board->SetHistoryLimit(4096);

    demo.platform->AddForeign("/dev/hidraw0", 0x046D, 0xC31C);  // keyboard
    demo.platform->AddForeign("/dev/hidraw1", 0x046D, 0xC31C);  // its media keys
    demo.platform->AddForeign("/dev/hidraw2", 0x046D, 0xC077);  // mouse
    if (faults.foreign) {
        // A hobby device with the board's IDs, listed before the board: the
        // lookup must pass it by and nothing may be sent to it. It would
        // answer like a board if anything were.
        SimInterface gadget;
        gadget.path = "/dev/hidraw4";
        gadget.vendorId = device::BoardVendorId;
        gadget.productId = device::BoardProductId;
        gadget.manufacturer = "maker@example.net";
        gadget.product = "Gadget";
        demo.foreign = std::make_shared<SimBoard>();
        demo.foreign->SetHistoryLimit(4096);
        gadget.board = demo.foreign;
        demo.foreignIndex = demo.platform->Add(std::move(gadget));
    }
    demo.boardIndex = demo.platform->AddBoard(demo.board, "/dev/hidraw3");
    SimInterface& board = demo.platform->Interface(demo.boardIndex);
    board.failGetFeature = faults.readsFail;
    board.reportDelay = faults.reportDelay;
    if (faults.boardAbsent) {
        demo.platform->Unplug(demo.boardIndex);
        demo.platform->TakeDeviceChanges();  // it never was there
    } else if (faults.unplugAfter.count() > 0) {
        demo.platform->ScheduleUnplugs(demo.boardIndex, faults.unplugAfter, faults.unplugFor);
    }

    auto& spi = demo.board->SpiMemory();
    for (std::size_t i = 0; i < spi.size(); ++i) spi[i] = static_cast<std::uint8_t>(i);

    static const char greeting[] = "Hello from the simulated EEPROM";
    auto& eeprom = demo.board->EepromMemory();
    std::memcpy(eeprom.data(), greeting, sizeof greeting - 1);

    demo.board->InjectSpiSlaveReceive({0x12, 0x34, 0x56, 0x78});

    if (!memory.stateFile.empty()) LoadSimState(*demo.board, memory.stateFile);
    if (!memory.eeprom.empty()) ChooseSimEeprom(*demo.board, memory.eeprom);
    return demo;
}

}  // namespace sim
