/*
 * Test fixture that gives each test its own simulated platform and a library bound to it. Helpers
 * add interfaces with the board's IDs, with an optional caller-held SimBoard so its written
 * records can be checked, or foreign interfaces with other IDs. The index the platform returns
 * from Add is what Unplug, Replug and Interface take.
 */
#pragma once
// A HID access library on a simulated platform of its own.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "device/HIDLibrary.h"
#include "core/Record.h"
#include "sim/SimPlatform.h"

class SimLibraryTest : public ::testing::Test {
protected:
    // A device with the board's IDs and the given strings.
    std::size_t AddBoardIds(const std::string& path, const std::string& manufacturer, const std::string& product,
                            std::shared_ptr<sim::SimBoard> board = nullptr) {
        sim::SimInterface iface;
        iface.path = path;
        iface.vendorId = device::BoardVendorId;
        iface.productId = device::BoardProductId;
        iface.manufacturer = manufacturer;
        iface.product = product;
        // When no board is given, a fresh one is attached, so exchanges with the device always
        // have something to answer.
        iface.board = board ? std::move(board) : std::make_shared<sim::SimBoard>();
        return platform->Add(std::move(iface));
    }

    // foreignCount keeps numbering across calls, so the paths run /dev/foreign0, /dev/foreign1 and
    // so on and never repeat.
    void AddForeign(int count) {
        for (int i = 0; i < count; ++i)
            platform->AddForeign("/dev/foreign" + std::to_string(foreignCount++), 0x046D, 0xC31C);
    }

    std::shared_ptr<sim::SimPlatform> platform = std::make_shared<sim::SimPlatform>();
    // lib is declared after platform, so platform is already built when lib is constructed from
    // it.
    HIDLibrary<dataexchange_t> lib{platform};
    int foreignCount = 0;
};
