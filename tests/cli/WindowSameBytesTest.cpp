// The same lines typed into the window's pages and given to velquor-cli put
// the same records on the wire: the window's records as the simulated board
// received them, the program's as its --trace file wrote them. Both start
// from the record's load-time value on boards set up alike.

#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "FormFixture.h"
#include "cli/Commands.h"
#include "ui/Exchange.h"
#include "ui/PollTimer.h"

namespace {

std::vector<std::string> Hex(const std::vector<dataexchange_t>& records) {
    std::vector<std::string> out;
    for (const dataexchange_t& r : records) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%02X %02X %02X %02X %02X %02X %02X %02X %02X %02X", r[0], r[1], r[2],
                      r[3], r[4], r[5], r[6], r[7], r[8], r[9]);
        out.push_back(buf);
    }
    return out;
}

// The ten bytes of every W line of a trace file.
std::vector<std::string> WrittenInTrace(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string seconds, direction;
        words >> seconds >> direction;
        if (direction == "W") out.push_back(line.substr(line.find(" W ") + 3, 29));
    }
    return out;
}

class WindowAndCli : public FormFixture {
protected:
    // The window's records for the actions, from the load-time record on.
    std::vector<std::string> Window(const std::function<void()>& actions) {
        ConnectBoard();
        ResetExchange();
        ClearSent();
        actions();
        return Hex(Sent());
    }

    // The program's records for the arguments, on a board set up as the fixture's.
    std::vector<std::string> Cli(std::vector<std::string> args) {
        auto cliPlatform = std::make_shared<sim::SimPlatform>();
        cliPlatform->AddForeign("/dev/hidraw0", 0x046D, 0xC52B);
        cliPlatform->AddBoard(std::make_shared<sim::SimBoard>(), "/dev/hidraw1");
        const std::string trace = ::testing::TempDir() + "velquor-cli-same-bytes.trace";
        std::remove(trace.c_str());
        args.insert(args.begin(), {"--trace", trace});
        std::istringstream in;
        std::ostringstream out, err;
        EXPECT_EQ(cli::RunCli(args, {in, out, err}, cliPlatform), cli::ExitDone) << err.str();
        return WrittenInTrace(trace);
    }

    void Send(QLineEdit* entry, QPushButton* send, const QString& line) {
        entry->setText(line);
        Click(send);
    }

    // The receive poller's ticks until it stops, as the event loop would run them.
    void PollUntilIdle() {
        for (int i = 0; i < 100 && form->Timer2->isActive(); ++i) form->Timer2Timer();
        EXPECT_FALSE(form->Timer2->isActive());
    }
};

TEST_F(WindowAndCli, UsartSendPutsTheSameRecordsOnTheWire) {
    const auto window = Window([&] {
        form->U_speed->setText(QStringLiteral("115200"));
        Click(form->U_Apply);
        Click(form->U_Start);
        Send(form->U_Data, form->U_Send, QStringLiteral("S Hi"));
        Send(form->U_Data, form->U_Send, QStringLiteral("0D 0a ff"));
    });
    ASSERT_EQ(window.size(), 7u);
    EXPECT_EQ(Cli({"usart", "--speed", "115200", "send", "S Hi", "0D 0a ff"}), window);
}

TEST_F(WindowAndCli, SpiWritesAndReadsPutTheSameRecordsOnTheWire) {
    const auto window = Window([&] {
        Click(form->S_Apply);
        Send(form->S_Data, form->S_Send, QStringLiteral("A10h D25h D26h"));
        Send(form->S_Data, form->S_Send, QStringLiteral("A10h R R"));
        PollUntilIdle();
    });
    ASSERT_GE(window.size(), 6u);  // configure, two writes, two read requests, an acknowledgement
    EXPECT_EQ(Cli({"spi", "A10h D25h D26h", "A10h R R"}), window);
}

TEST_F(WindowAndCli, I2cTransactionsPutTheSameRecordsOnTheWire) {
    const auto window = Window([&] {
        Click(form->I_Start);
        Send(form->I_Data, form->I_Send, QStringLiteral("A50h M10h D01h 02h"));
        Send(form->I_Data, form->I_Send, QStringLiteral("A50 M10 A51 R2"));
    });
    ASSERT_GE(window.size(), 10u);
    EXPECT_EQ(Cli({"i2c", "A50h M10h D01h 02h", "A50 M10 A51 R2"}), window);
}

}  // namespace
