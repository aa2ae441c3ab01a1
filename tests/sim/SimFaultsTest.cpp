// The fault names both programs take, and what each does to the demo set-up.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "device/FindDevice.h"
#include "sim/SimFaults.h"
#include "sim/SimPlatform.h"

namespace {

using namespace std::chrono_literals;
using sim::SimFaults;

TEST(SimFaults, NamesAndValuesAreReadStrictly) {
    struct Case {
        const char* text;
        bool ok;
        void (*check)(const SimFaults&);
    };
    // Each text is parsed into a fresh SimFaults; accepted texts are checked by their function,
    // and refused ones carry nullptr.
    const Case cases[] = {
        {"reads-fail", true, [](const SimFaults& f) { EXPECT_TRUE(f.readsFail); }},
        {"foreign", true, [](const SimFaults& f) { EXPECT_TRUE(f.foreign && !f.boardAbsent); }},
        {"foreign-only", true, [](const SimFaults& f) { EXPECT_TRUE(f.foreign && f.boardAbsent); }},
        {"delay=0", true, [](const SimFaults& f) { EXPECT_EQ(f.reportDelay, 0ms); }},
        {"delay=20", true, [](const SimFaults& f) { EXPECT_EQ(f.reportDelay, 20ms); }},
        {"delay=10000", true, [](const SimFaults& f) { EXPECT_EQ(f.reportDelay, 10000ms); }},
        {"unplug=5,2", true,
         [](const SimFaults& f) {
             EXPECT_EQ(f.unplugAfter, 5s);
             EXPECT_EQ(f.unplugFor, 2s);
         }},
        {"unplug=0.5,0.03", true,
         [](const SimFaults& f) {
             EXPECT_EQ(f.unplugAfter, 500ms);
             EXPECT_EQ(f.unplugFor, 30ms);
         }},
        {"unplug=.25,1.000001", true,
         [](const SimFaults& f) {
             // A leading dot is accepted, so .25 s gives 250 ms, and 1.000001 s keeps its
             // microsecond as 1000001 us.
             EXPECT_EQ(f.unplugAfter, 250ms);
             EXPECT_EQ(f.unplugFor, 1000001us);
         }},
        {"", false, nullptr},
        {"Reads-fail", false, nullptr},
        {"reads-fail=1", false, nullptr},
        {"foreign=", false, nullptr},
        {"delay", false, nullptr},
        {"delay=", false, nullptr},
        {"delay=-1", false, nullptr},
        {"delay=10001", false, nullptr},
        {"delay=2.5", false, nullptr},
        {"delay= 5", false, nullptr},
        {"unplug=5", false, nullptr},
        {"unplug=5,", false, nullptr},
        {"unplug=0,1", false, nullptr},
        {"unplug=1,0.0000001", false, nullptr},
        {"unplug=1.,2", false, nullptr},
        {"unplug=1,2,3", false, nullptr},
        {"unplug=86401,1", false, nullptr},
        {"unplug=a,b", false, nullptr},
    };
    // The table sets the rules: names are lower-case, flag faults take no value, delay takes whole
    // milliseconds from 0 to 10000, and unplug needs exactly two numbers with a nonzero first, no
    // trailing dot, no seventh decimal place, and 86401 refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SimFaults faults;
        const auto error = sim::AddSimFault(faults, c.text);
        // A present error means the text was refused, and its message is printed if the
        // expectation fails.
        EXPECT_EQ(!error.has_value(), c.ok) << error.value_or("");
        if (c.check) c.check(faults);
        if (!c.ok) {
            // A refused fault changes nothing and says what is wrong.
            EXPECT_FALSE(faults.readsFail || faults.foreign || faults.boardAbsent);
            EXPECT_EQ(faults.reportDelay, 0ms);
            EXPECT_EQ(faults.unplugAfter, 0us);
            EXPECT_NE(error->find("simulated fault"), std::string::npos);
        }
    }
}

TEST(SimFaults, ScheduledUnplugsFollowTheClockAndCountUnseenCycles) {
    auto now = std::chrono::steady_clock::time_point{};
    sim::SimPlatform p;
    p.SetClock([&] { return now; });
    const auto board = p.AddBoard(std::make_shared<sim::SimBoard>(), "/dev/hidraw1");
    // Draining the change list first keeps the board's own addition out of the first step's count.
    p.TakeDeviceChanges();
    // Each unplug comes 1 s after the clock start or the last plug-in and lasts 300 ms.
    p.ScheduleUnplugs(board, 1s, 300ms);

    struct Step {
        std::chrono::milliseconds at;
        bool present;
        std::size_t removed;  // removals reported since the last step
        unsigned plugCount;
    };
    // After the replug at 1300 ms, the next unplug falls at 2300 ms and is seen at 2400. By 5300
    // ms the board has left at 3600 and 4900 and returned at 2600, 3900 and 5200, which gives two
    // removals and a plug count of 4.
    const Step steps[] = {
        {999ms, true, 0, 0},
        {1000ms, false, 1, 0},
        {1299ms, false, 0, 0},
        {1300ms, true, 0, 1},
        {2400ms, false, 1, 1},
        // Two whole cycles later, never looked at while away: still counted.
        {5300ms, true, 2, 4},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at.count());
        // Only the clock moves between steps, and each TakeDeviceChanges catches up on everything
        // due by then.
        now = std::chrono::steady_clock::time_point{} + s.at;
        const auto changes = p.TakeDeviceChanges();
        EXPECT_EQ(p.Interface(board).present, s.present);
        EXPECT_EQ(changes.removed.size(), s.removed);
        EXPECT_EQ(p.Interface(board).plugCount, s.plugCount);
    }
}

TEST(SimFaults, DemoSetupPutsEachFaultInPlace) {
    SimFaults faults;
    // AddSimFault returns no error on success, so ASSERT_FALSE confirms each fault was accepted.
    ASSERT_FALSE(sim::AddSimFault(faults, "reads-fail"));
    ASSERT_FALSE(sim::AddSimFault(faults, "foreign"));
    ASSERT_FALSE(sim::AddSimFault(faults, "delay=3"));
    sim::DemoSetup demo = sim::MakeDemoSetup(faults);
    const sim::SimInterface& board = demo.platform->Interface(demo.boardIndex);
    // reads-fail becomes a failing feature read on the board, and delay=3 becomes a 3 ms report
    // delay.
    EXPECT_TRUE(board.failGetFeature);
    EXPECT_EQ(board.reportDelay, 3ms);
    ASSERT_TRUE(demo.foreignIndex && demo.foreign);
    const sim::SimInterface& gadget = demo.platform->Interface(*demo.foreignIndex);
    // The foreign gadget shares the board's vendor and product IDs but not its manufacturer and
    // product text, so only that text tells the two apart.
    EXPECT_EQ(gadget.vendorId, device::BoardVendorId);
    EXPECT_EQ(gadget.productId, device::BoardProductId);
    EXPECT_NE(gadget.manufacturer + " " + gadget.product, DeviceIdentity());
    EXPECT_LT(*demo.foreignIndex, demo.boardIndex) << "listed before the board";

    SimFaults only;
    ASSERT_FALSE(sim::AddSimFault(only, "foreign-only"));
    // foreign-only leaves the board absent while the gadget is present.
    demo = sim::MakeDemoSetup(only);
    EXPECT_FALSE(demo.platform->Interface(demo.boardIndex).present);
    EXPECT_TRUE(demo.platform->Interface(*demo.foreignIndex).present);
}

}  // namespace
