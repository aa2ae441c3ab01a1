// The HID access library and the board lookup on the native platform
// (hidapi's hidraw backend), run in a client process under the mocked
// kernel of MockHidBus.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MockHidBus.h"
#include "PreloadedProcess.h"

namespace mockhid {
namespace {

const std::string BoardName = "velquor@example.org Ostrand";

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::string::size_type start = 0, at;
    while ((at = s.find(sep, start)) != std::string::npos) {
        parts.push_back(s.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(s.substr(start));
    return parts;
}

class HidapiPathTest : public ::testing::Test {
protected:
    void StartClient() { client = std::make_unique<PreloadedProcess>(VELQUOR_HID_CLIENT, std::vector<std::string>{}); }

    // Six foreign interfaces, one of them with two top-level collections.
    void PlugForeignDevices() {
        bus.Plug(ForeignDevice(0x04D9, 0x1702, "Acme", "Keyboard", KeyboardReportDescriptor()));
        bus.Plug(ForeignDevice(0x093A, 0x2510, "Pixart", "Optical Mouse", MouseReportDescriptor()));
        bus.Plug(ForeignDevice(0x1A2C, 0x2124, "Acme", "Media Keyboard", KeyboardWithMediaKeysReportDescriptor()));
        bus.Plug(ForeignDevice(0x16C0, 0x05DF, "vendor", "other V-USB gadget", BoardReportDescriptor()));
        bus.Plug(ForeignDevice(0x05DC, 0x16C0, "velquor@example.org", "Ostrand", BoardReportDescriptor()));
        bus.Plug(ForeignDevice(0x046A, 0x0011, "Acme", "Tablet", MouseReportDescriptor()));
    }

    int PlugBoard() {
        DeviceSpec plug;
        plug.board = std::make_shared<sim::SimBoard>();
        return bus.Plug(plug);
    }

    MockHidBus bus;
    std::unique_ptr<PreloadedProcess> client;
};

TEST_F(HidapiPathTest, EnumerateCountsEveryHidrawInterfaceAndListsOnlyTheBoard) {
    PlugForeignDevices();
    const int board = PlugBoard();
    StartClient();

    // Seven nodes; the one with two collections counts once. The devices
    // with only one of the two IDs (or both swapped) are not listed.
    EXPECT_EQ(client->Call("enumerate"), "7\t" + bus.Node(board));
    EXPECT_EQ(client->Call("describe " + bus.Node(board)), BoardName);
    EXPECT_EQ(client->Call("find"), "1\t" + bus.Node(board) + "\t" + BoardName);
    // Only the board was opened: nobody asked the others for feature reports.
    for (int id = 0; id < board; ++id) EXPECT_TRUE(bus.FeatureCalls(id).empty()) << bus.Node(id);
}

TEST_F(HidapiPathTest, RecordsTravelAsElevenByteFeatureReportsWithReportIdZero) {
    PlugForeignDevices();
    const int board = PlugBoard();
    StartClient();
    ASSERT_EQ(Split(client->Call("find"), '\t')[0], "1");

    // PresencePoll: byte 0 = 5, byte 1 = 0, byte 2 as it stands, byte 9 = 1.
    EXPECT_EQ(client->Call("send 05000300000000000001"), "1");
    std::vector<FeatureCall> calls = bus.FeatureCalls(board);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].set);
    EXPECT_EQ(calls[0].length, 11u);
    EXPECT_EQ(calls[0].data, (std::vector<std::uint8_t>{0, 5, 0, 3, 0, 0, 0, 0, 0, 0, 1}));
    bus.WithBoard(board, [](sim::SimBoard& b) {
        ASSERT_EQ(b.Written().size(), 1u);
        EXPECT_EQ(b.Written()[0][0], 5);
        EXPECT_EQ(b.Written()[0][9], 1);
    });

    // The reply to the poll carries byte 9 set; the record takes bytes 1-10.
    const std::vector<std::string> reply = Split(client->Call("receive ffffffffffffffffffff"), '\t');
    ASSERT_EQ(reply.size(), 2u);
    EXPECT_EQ(reply[0], "1");
    EXPECT_NE(reply[1].substr(18, 2), "00");
    calls = bus.FeatureCalls(board);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FALSE(calls[1].set);
    EXPECT_EQ(calls[1].length, 11u);
    ASSERT_EQ(calls[1].data.size(), 11u);
    EXPECT_EQ(calls[1].data[0], 0);
    char hex[3];
    std::string returned;
    for (std::size_t i = 1; i < 11; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", calls[1].data[i]);
        returned += hex;
    }
    EXPECT_EQ(reply[1], returned);
}

TEST_F(HidapiPathTest, TheBoardIsToldApartByItsStringsAmongDevicesWithItsIds) {
    struct Case {
        std::string manufacturer, product, description;
    };
    const std::vector<Case> impostors = {
        {"other@example.org", "Ostrand", "other@example.org Ostrand"},
        {"velquor@example.org", "ostrand", "velquor@example.org ostrand"},
        {"velquor@example.org", "Ostrand ", "velquor@example.org Ostrand "},
        {"ab", "Ostrand", "ab"},  // two characters: the manufacturer alone
    };
    std::vector<int> ids;
    for (const Case& c : impostors) {
        DeviceSpec plug;
        plug.manufacturer = c.manufacturer;
        plug.product = c.product;
        plug.board = std::make_shared<sim::SimBoard>();
        ids.push_back(bus.Plug(plug));
    }
    StartClient();

    // Without the board: not found, and the last device the walk selected
    // stays selected.
    EXPECT_EQ(Split(client->Call("find"), '\t'), (std::vector<std::string>{"0", bus.Node(ids.back()), "ab"}));
    for (std::size_t i = 0; i < impostors.size(); ++i)
        EXPECT_EQ(client->Call("describe " + bus.Node(ids[i])), impostors[i].description);

    const int board = PlugBoard();
    EXPECT_EQ(client->Call("find"), "1\t" + bus.Node(board) + "\t" + BoardName);
    EXPECT_EQ(client->Call("send 05000300000000000001"), "1");
    EXPECT_EQ(bus.FeatureCalls(board).size(), 1u);
}

TEST_F(HidapiPathTest, ADeviceThatRefusesOpeningIsAnUnknownDeviceAndSaysWhy) {
    DeviceSpec locked;
    locked.refusesOpen = true;  // the board's IDs and strings, no access
    const int id = bus.Plug(locked);
    bus.Plug(ForeignDevice(0x04D9, 0x1702, "Acme", "Keyboard", KeyboardReportDescriptor()));
    StartClient();

    EXPECT_EQ(client->Call("enumerate"), "2\t" + bus.Node(id));
    EXPECT_EQ(client->Call("describe " + bus.Node(id)), "Unknown device");
    EXPECT_EQ(Split(client->Call("find"), '\t')[0], "0");
    EXPECT_EQ(client->Call("lasterror"), "permission denied: install the udev rule, see README");
    EXPECT_EQ(client->Call("hint"), "A device with the board's IDs (" + bus.Node(id) +
                                        ") cannot be opened: permission denied: install the udev rule, see README");
    EXPECT_EQ(client->Call("send 05000300000000000001"), "0");
    EXPECT_EQ(Split(client->Call("receive 0102030405060708090a"), '\t'),
              (std::vector<std::string>{"0", "0102030405060708090a"}));

    // With the board reachable beside it, there is nothing to tell.
    PlugBoard();
    EXPECT_EQ(Split(client->Call("find"), '\t')[0], "1");
    EXPECT_EQ(client->Call("hint"), "");
}

TEST_F(HidapiPathTest, ADeviceThatRejectsFeatureReportsGivesFalseAndAZeroRecord) {
    DeviceSpec mute;  // the board's IDs and strings, no feature report
    const int id = bus.Plug(mute);
    StartClient();
    ASSERT_EQ(Split(client->Call("find"), '\t')[0], "1");
    EXPECT_EQ(client->Call("send 05000300000000000001"), "0");
    EXPECT_EQ(Split(client->Call("receive 0102030405060708090a"), '\t'),
              (std::vector<std::string>{"0", "00000000000000000000"}));
    EXPECT_EQ(bus.FeatureCalls(id).size(), 2u);
    EXPECT_EQ(client->Call("hint"), "");  // it opens; nothing about access to say
}

TEST_F(HidapiPathTest, UnplugMakesTheLookupFailAndReplugFindsTheBoardAgain) {
    PlugForeignDevices();
    const int board = PlugBoard();
    StartClient();
    const std::string node = bus.Node(board);
    ASSERT_EQ(client->Call("find"), "1\t" + node + "\t" + BoardName);

    bus.Unplug(board);
    // The hotplug remove event clears the selection at once (the path is
    // still listed until the next listing); the old path keeps its last
    // description.
    EXPECT_EQ(client->Call("receive 0102030405060708090a"), "0\t0102030405060708090a");
    EXPECT_EQ(client->Call("name"), "");
    EXPECT_EQ(client->Call("describe " + node), BoardName);
    EXPECT_EQ(client->Call("enumerate"), "6\t");
    EXPECT_EQ(Split(client->Call("find"), '\t')[0], "0");
    EXPECT_EQ(client->Call("hint"), "");  // nothing with the board's IDs is there

    bus.Replug(board);
    EXPECT_EQ(client->Call("find"), "1\t" + bus.Node(board) + "\t" + BoardName);
    EXPECT_EQ(client->Call("send 05000300000000000001"), "1");
    const std::vector<std::string> reply = Split(client->Call("receive"), '\t');
    EXPECT_EQ(reply[0], "1");
    EXPECT_NE(reply[1].substr(18, 2), "00");
}

TEST_F(HidapiPathTest, OnceIdentifiedTheBoardIsFoundWithoutOpeningItAgain) {
    PlugForeignDevices();
    const int board = PlugBoard();
    StartClient();
    ASSERT_EQ(Split(client->Call("find"), '\t')[0], "1");
    const std::size_t opens = bus.Opens(board);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(client->Call("find"), "1\t" + bus.Node(board) + "\t" + BoardName);
    EXPECT_EQ(bus.Opens(board), opens);

    // Another device appearing makes the next lookup list and look again.
    bus.Plug(ForeignDevice(0x16C0, 0x05DC, "someone", "else", BoardReportDescriptor()));
    ASSERT_EQ(Split(client->Call("find"), '\t')[0], "1");
    EXPECT_EQ(bus.Opens(board), opens + 1);
}

TEST_F(HidapiPathTest, ADeviceTakingTheBoardsFreedNodeGetsNothing) {
    const int board = PlugBoard();
    StartClient();
    ASSERT_EQ(Split(client->Call("find"), '\t')[0], "1");
    const std::string node = bus.Node(board);

    // Unplugged; a gadget with the board's IDs but other strings gets its node.
    bus.Unplug(board);
    DeviceSpec gadget = ForeignDevice(0x16C0, 0x05DC, "hobby", "gadget", BoardReportDescriptor());
    gadget.board = std::make_shared<sim::SimBoard>();
    const int other = bus.Plug(gadget);
    ASSERT_EQ(bus.Node(other), node);

    // Neither the messages sent without a lookup nor a failed lookup reach it.
    EXPECT_EQ(client->Call("send 05000300000000000001"), "0");
    EXPECT_EQ(Split(client->Call("receive"), '\t')[0], "0");
    EXPECT_EQ(Split(client->Call("find"), '\t')[0], "0");
    EXPECT_EQ(client->Call("send 05000600000000000000"), "0");
    EXPECT_EQ(client->Call("select 0"), "1\t" + node) << "selectable, but not identified";
    EXPECT_EQ(client->Call("send 05000600000000000000"), "0");
    EXPECT_TRUE(bus.FeatureCalls(other).empty());

    // The board back on another node: found, and reached there.
    bus.Replug(board);
    EXPECT_EQ(client->Call("find"), "1\t" + bus.Node(board) + "\t" + BoardName);
    EXPECT_EQ(client->Call("send 05000300000000000001"), "1");
    EXPECT_EQ(bus.FeatureCalls(board).size(), 1u);
    EXPECT_TRUE(bus.FeatureCalls(other).empty());
}

}  // namespace
}  // namespace mockhid
