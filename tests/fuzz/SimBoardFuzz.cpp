// Any sequence of records, reads, plug events and faults through the HID
// access library on the simulated platform: nothing may crash, every
// exchange closes its device, and a failed read leaves a defined record.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "device/HIDLibrary.h"
#include "sim/SimPlatform.h"

// Each 11-byte slice of the input is one step: its first byte, taken mod 8, picks the action and
// the bytes after it fill the record. A last slice shorter than 11 bytes is ignored; for example,
// a 25-byte input runs slices at 0 and 11 and leaves bytes 22 to 24 unused.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto platform = std::make_shared<sim::SimPlatform>();
    auto board = std::make_shared<sim::SimBoard>();
    // The clock source returns one fixed time of day, so every run of the same input sees the same
    // clock.
    board->SetClockSource([] { return sim::SimBoard::TimeOfDay{23, 59, 59, 7, 31, 12, 2099}; });
    // A second, non-board device is registered before the board, so device selection has more than
    // one candidate.
    platform->AddForeign("/dev/hidraw0", 0x046D, 0xC31C);
    const std::size_t boardIndex = platform->AddBoard(board, "/dev/hidraw1");
    HIDLibrary<dataexchange_t> lib(platform);

    dataexchange_t record{};
    for (std::size_t at = 0; at + 11 <= size; at += 11) {
        const std::uint8_t op = data[at];
        std::memcpy(record.byte, data + at + 1, sizeof record.byte);
        // The interface is looked up again on each pass, so the checks below see the plug and
        // fault state that earlier steps left.
        sim::SimInterface& iface = platform->Interface(boardIndex);
        // Values 0 to 2 all send, so a send is three times as likely as any other action.
        switch (op % 8) {
            case 0:
            case 1:
            case 2: lib.SendRecord(&record); break;
            case 3: {
                dataexchange_t before = record;
                // A read counts as able to open only when the interface is present, openable and a
                // device path is selected. When it cannot open and the read fails, the record must
                // come back byte for byte as it was.
                const bool opened = iface.present && iface.openable && !lib.CurrentPath.empty();
                const bool ok = lib.ReceiveRecord(&record);
                if (!opened && !ok && std::memcmp(&before, &record, sizeof record) != 0) std::abort();
                break;
            }
            case 4:
                if (iface.present) platform->Unplug(boardIndex);
                else platform->Replug(boardIndex);
                break;
            case 5: lib.SelectDevice(record[0] % 3); break;
            case 6:
                board->InjectUsartReceive({record[0], record[1]});
                board->InjectSpiSlaveReceive({record[2]});
                break;
            case 7:
                // Bits of record[0] set the faults: bit 0 clear keeps the interface openable, bit
                // 1 fails get-feature and bit 2 fails set-feature. For example, 6 leaves it
                // openable with both feature calls failing.
                iface.openable = (record[0] & 1) == 0;
                iface.failGetFeature = (record[0] & 2) != 0;
                iface.failSetFeature = (record[0] & 4) != 0;
                break;
        }
        // The open-handle check runs after every step, including the plug, selection and fault
        // steps that make no exchange.
        if (platform->OpenHandles() != 0) std::abort();
    }
    // The injected USART and SPI traffic must never change the size of either memory.
    if (board->SpiMemory().size() != 256 || board->EepromMemory().size() != 256) std::abort();
    return 0;
}
