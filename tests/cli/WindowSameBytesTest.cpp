// The same lines typed into the window's pages and given to velquor-cli put
// the same records on the wire: the window's records as the simulated board
// received them, the program's as its --trace file wrote them. Both start
// from the record's load-time value on boards set up alike.

#include <QLineEdit>
#include "log/TransferList.h"
#include <QPushButton>

#include <cstdio>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "FormFixture.h"
#include "cli/Commands.h"
#include "core/Messages.h"
#include "core/I2cLine.h"
#include "core/EntryText.h"
#include "ui/Exchange.h"
#include "ui/PollTimer.h"

namespace {

std::vector<std::string> Hex(const std::vector<dataexchange_t>& records) {
    std::vector<std::string> out;
    for (const dataexchange_t& r : records) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%02X %02X %02X %02X %02X %02X %02X %02X %02X %02X", r[0], r[1], r[2], r[3],
                      r[4], r[5], r[6], r[7], r[8], r[9]);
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
        const std::string trace =
            ::testing::TempDir() + "velquor-cli-same-bytes." + std::to_string(getpid()) + ".trace";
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

// One line typed into its page of a fresh window and given to velquor-cli on
// a fresh board: the same records, the same values read, the same refusal.
struct PageLine {
    char page;         // 'U' USART, 'S' SPI, 'I' I2C
    std::string line;  // UTF-8, as a shell hands it over
};

const PageLine kLines[] = {
    // USART: text in the code page, one character, hex groups.
    {'U', "S Привет"},
    {'U', "S é"},
    {'U', "S 😀!"},
    {'U', " "},
    {'U', "  "},
    {'U', ""},
    {'U', "00 1F a5"},
    {'U', "AABBCC"},
    {'U', "1 2 3"},
    {'U', "sABC"},
    {'U', "S "},
    {'U', "7"},
    {'U', "я"},
    {'U', "0D 0a ff"},
    {'U', "12 345"},
    {'U', "zz"},
    {'U', "12 Я4"},
    {'U', "12\t34"},
    // SPI: the grammar's lines, and the typos it refuses.
    {'S', "A10h D05h"},
    {'S', "a10h d25h"},
    {'S', "A3Fh D01h D02h D03h"},
    {'S', "A10hD05hR"},
    {'S', "A10 D05 R"},
    {'S', "a3fh d01h d02h r r"},
    {'S', "A10h R"},
    {'S', "A10h R R R"},
    {'S', "A05 R D07 R"},
    {'S', "A10h D0Dh"},
    {'S', "ADDh D01h"},
    {'S', "  A10h D05h\t"},
    {'S', "A10h"},
    {'S', "a10h d0x25"},
    {'S', "A10 D 25"},
    {'S', "A10 D123"},
    {'S', "A100 D25"},
    {'S', "A10h D"},
    {'S', "A10 R # note"},
    {'S', "B10"},
    {'S', "D25"},
    {'S', "R"},
    {'S', ""},
    {'S', "hello"},
    {'S', "A10h D01h 02h"},
    {'S', "A10 Дb5"},
    {'S', "А10 D05"},
    // I2C: both forms, transactions left open on purpose, continuations.
    {'I', "A50h M10h D01h 02h"},
    {'I', "A50hM10hD01h02h03h"},
    {'I', "A50 M10 D01 02 03"},
    {'I', "A50h\tM10h\tD01h"},
    {'I', "A50h M00h A51h R100"},
    {'I', "A50 M00 A51 R100"},
    {'I', "A50 M10 A51 R4"},
    {'I', "A50xM10yA51zR4"},
    {'I', "A50·M10·D01"},
    {'I', "A50😀M10😀D01"},
    {'I', "A50"},
    {'I', "A50 M10"},
    {'I', "A50h M10h"},
    {'I', "A50 M10 A51"},
    {'I', "xxxxxxxxD01h02h"},
    {'I', "D01h 02h"},
    // I2C near misses and counts out of range.
    {'I', "A50h M10h D123"},
    {'I', "A50h M10h D01h R2"},
    {'I', "A50h M10h D01h,02h"},
    {'I', "A050h M10h D01h"},
    {'I', "A50h M100h D01h"},
    {'I', "A50 M10 D01 02 1234"},
    {'I', "A50 M00 A51 R300"},
    {'I', "A50h M00h A51h R10h"},
    {'I', "A50 M10 A51 R0"},
    {'I', "A50 M10 A51 R4h"},
    {'I', "A50 M10 A51 Rä"},
    {'I', ""},
    {'I', "A"},
    {'I', "hello wor"},
    {'I', "B50 M10 D01"},
};

void PrintTo(const PageLine& p, std::ostream* os) { *os << p.page << " \"" << p.line << "\""; }

struct Outcome {
    std::vector<std::string> records;  // setup and the line's
    std::vector<std::string> values;   // read, one per line
    std::string refusal;               // the error text, empty when accepted
    std::size_t lineRecords = 0;       // of records, those the line sent
    bool listed = false;
};

// Whether a line's steps end inside a transaction (a start without its stop).
bool ThroughCliLeftOpen(const std::string& line) {
    const I2cLineScan steps = ScanI2cLine(DecodeUtf8(line).text);
    bool open = false;
    for (const I2cStep& step : steps.steps) {
        if (step.action == I2cAction::StartCondition) open = true;
        if (step.action == I2cAction::StopCondition) open = false;
    }
    return open;
}

class OneLine : public WindowAndCli, public ::testing::WithParamInterface<PageLine> {
protected:
    Outcome ThroughWindow(const PageLine& p) {
        TearDown();
        SetUp();
        ConnectBoard();
        ResetExchange();
        ClearSent();
        QLineEdit* entry = form->U_Data;
        QPushButton* send = form->U_Send;
        TransferList* list = form->U_Trans;
        ReceiveMemo* received = nullptr;
        if (p.page == 'U') {
            form->U_speed->setText(QStringLiteral("115200"));
            Click(form->U_Apply);
            Click(form->U_Start);
        } else if (p.page == 'S') {
            Click(form->S_Apply);
            entry = form->S_Data, send = form->S_Send, list = form->S_Trans, received = form->S_Rec;
        } else {
            Click(form->I_Start);
            entry = form->I_Data, send = form->I_Send, list = form->I_Trans, received = form->I_Rec;
        }
        const std::size_t setup = Sent().size();
        const int listedBefore = list->count();
        errors.clear();
        entry->setText(QString::fromStdString(p.line));
        Click(send);
        if (p.page == 'S') PollUntilIdle();

        Outcome o;
        o.records = Hex(Sent());
        o.lineRecords = o.records.size() - setup;
        o.listed = list->count() > listedBefore;
        if (!errors.isEmpty()) o.refusal = errors.join(QStringLiteral("|")).toStdString();
        if (received && !received->toPlainText().isEmpty())
            for (const QString& v : received->toPlainText().split(QLatin1Char('\n')))
                o.values.push_back(v.toStdString());
        return o;
    }

    Outcome ThroughCli(const PageLine& p, int& code) {
        std::vector<std::string> args;
        if (p.page == 'U') args = {"usart", "--speed", "115200", "send", p.line};
        else if (p.page == 'S') args = {"spi", p.line};
        else args = {"i2c", p.line};
        auto cliPlatform = std::make_shared<sim::SimPlatform>();
        cliPlatform->AddForeign("/dev/hidraw0", 0x046D, 0xC52B);
        cliPlatform->AddBoard(std::make_shared<sim::SimBoard>(), "/dev/hidraw1");
        const std::string trace = ::testing::TempDir() + "velquor-cli-one-line." + std::to_string(getpid()) + ".trace";
        std::remove(trace.c_str());
        args.insert(args.begin(), {"--trace", trace});
        std::istringstream in;
        std::ostringstream out, err;
        code = cli::RunCli(args, {in, out, err}, cliPlatform);

        Outcome o;
        o.records = WrittenInTrace(trace);
        std::istringstream values(out.str());
        for (std::string v; std::getline(values, v);) o.values.push_back(v);
        // "velquor-cli: line 1[, column N]: <text>"
        const std::string e = err.str();
        const std::size_t text = e.find(": ", e.find("line 1"));
        if (code == cli::ExitRefused && text != std::string::npos) o.refusal = e.substr(text + 2, e.size() - text - 3);
        return o;
    }
};

TEST_P(OneLine, WindowAndCliSendTheSameOrRefuseAlike) {
    const PageLine& p = GetParam();
    const Outcome window = ThroughWindow(p);
    int code = 0;
    const Outcome cli = ThroughCli(p, code);

    EXPECT_EQ(cli.refusal, window.refusal);
    EXPECT_EQ(cli.values, window.values);
    if (window.refusal.empty()) {
        EXPECT_EQ(code, cli::ExitDone);
        std::vector<std::string> expected = window.records;
        // A line that leaves an I2C transaction open stays open in the window,
        // for the next line typed; velquor-cli ends its run with a stop
        // condition, the record before it changed only in the stop's bytes.
        if (p.page == 'I' && ThroughCliLeftOpen(p.line)) {
            ASSERT_FALSE(cli.records.empty());
            dataexchange_t stop{};
            std::istringstream last(cli.records.size() > 1 ? cli.records[cli.records.size() - 2] : std::string());
            for (int i = 0; i < 10; ++i) {
                unsigned v = 0;
                last >> std::hex >> v;
                stop[i] = static_cast<std::uint8_t>(v);
            }
            msg::I2cStopCondition(stop);
            expected.push_back(Hex({stop}).front());
        }
        EXPECT_EQ(cli.records, expected);
    } else {
        // Refused before anything goes out: not listed, nothing sent.
        EXPECT_EQ(code, cli::ExitRefused);
        EXPECT_FALSE(window.listed);
        EXPECT_EQ(window.lineRecords, 0u);
        EXPECT_TRUE(cli.records.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, OneLine, ::testing::ValuesIn(kLines));

}  // namespace
