// A soak of the whole window: a TForm1 on the simulated demo board
// (offscreen platform, the real timers in a running event loop), driven by a
// seeded traffic generator of its own through the window's buttons and entry
// fields. Each minute-long cycle keeps the USART at the poller's full rate
// (a loopback, refilled whenever fewer than 64 bytes wait), then visits the
// SPI and the I2C page with a line every 100-200 ms and now and then
// auto-send, saves and Clear there; HEX/ASCII is pressed now and then, and
// the USART panes are saved every fifth cycle and never cleared.
//
// Every `--sample` seconds it prints resident memory, the heap in use
// (mallinfo2), open descriptors and the values the panes hold, and bytes per
// value over the memory at the start of the traffic. At the end it saves
// every page and checks, value for value, that the exchange trace (written
// as --trace writes it), the receive panes and the saved logs agree, that
// the transmit lists and the logs' sent lines agree, and that nothing was
// lost: every byte sent on the USART came back, every SPI and I2C read
// brought its value.
//
// Usage: velquor_soak_bench [--mode traffic] [--minutes M] [--seed N]
//                           [--sample SECONDS] [--dir DIR]
//   --dir keeps the trace and the logs there (default: a temporary folder,
//   removed at the end).

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include "log/TransferList.h"
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchResult.h"
#include "ProcessStatus.h"
#include "QtBenchApp.h"
#include "SoakTrace.h"
#include "SoakTraffic.h"
#include "device/TraceWriter.h"
#include "core/Bcd.h"
#include "core/ControlPictures.h"
#include "core/Cp1251.h"
#include "core/I2cLine.h"
#include "core/SpiLine.h"
#include "core/UsartLine.h"
#include "core/UsartReceiveLine.h"
#include "device/HidLib.h"
#include "log/HeapRelease.h"
#include "sim/SimPlatform.h"
#include "ui/ChannelState.h"
#include "ui/Unit1.h"

namespace {

// A sent line as a saved log holds it (the code page's bytes), back as the
// characters the page's parser reads.
std::u16string LogLineText(const std::string& bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    for (const char c : bytes) text.push_back(DecodeCp1251(static_cast<unsigned char>(c)));
    return text;
}

using soak::Bus;

struct Options {
    std::string mode = "traffic";
    double minutes = 2;
    std::uint32_t seed = 1;
    double sampleSeconds = 60;
    std::string dir;
};

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; i += 2) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (value == nullptr) return false;
        if (arg == "--mode") o.mode = value;
        else if (arg == "--minutes") o.minutes = std::atof(value);
        else if (arg == "--seed") o.seed = static_cast<std::uint32_t>(std::strtoul(value, nullptr, 10));
        else if (arg == "--sample") o.sampleSeconds = std::atof(value);
        else if (arg == "--dir") o.dir = value;
        else return false;
    }
    return o.mode == "traffic" && o.minutes > 0 && o.sampleSeconds > 0;
}

long OpenDescriptors() {
    std::error_code error;
    long count = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        ++count;
    return count;
}

struct Sample {
    double minutes = 0;
    long values = 0;  // values the three receive panes hold
    long rows = 0;    // lines the three transmit lists hold
    double residentMB = 0;
    double heapMB = 0;
    // What the panes' and lists' own buffers take (capacity included), to
    // tell the program's text from everything else the process holds.
    double storesMB = 0;
    long fds = 0;
};

// Least-squares slope of resident memory over values held, in bytes per value.
double Slope(const std::vector<Sample>& samples, std::size_t from) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = from; i < samples.size(); ++i) {
        const double x = static_cast<double>(samples[i].values);
        const double y = samples[i].residentMB * 1e6;
        n += 1;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double d = n * sxx - sx * sx;
    return n >= 2 && d > 0 ? (n * sxy - sx * sy) / d : 0;
}

long PaneValues(const ReceiveMemo& pane) { return pane.lineCount() - 1; }

// The soak itself: the traffic state machine, ticked every 10 ms.
class Soak {
public:
    Soak(const Options& options, TForm1& form, sim::SimBoard& board, const QString& dir)
        : options_(options), form_(form), board_(board), dir_(dir), traffic_(options.seed) {}

    void Start();
    bool Finished() const { return phase_ == Phase::Finished; }

    std::vector<Sample> samples;
    QStringList errors;
    long liveValues[soak::kBusCount] = {};
    long clearedAt[soak::kBusCount] = {};
    // Pane lines from which on the USART view is hex (true) or characters.
    std::vector<std::pair<long, bool>> usartViews{{0, false}};
    int saves = 0;

    QString LogPath(Bus bus) const;

private:
    enum class Phase { Connect, Usart, UsartDrain, Spi, SpiDrain, I2c, I2cDrain, Finished };

    void Step();
    void TakeSample();
    double Seconds() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e9; }
    void Click(QPushButton* button) { button->click(); }
    void Save(QPushButton* button, Bus bus);
    void ToPage(int index) { form_.sPageControl1->setCurrentIndex(index); }
    void BeginCycle();

    const Options& options_;
    TForm1& form_;
    sim::SimBoard& board_;
    QString dir_;
    soak::Traffic traffic_;
    soak::CyclePlan plan_;
    Phase phase_ = Phase::Connect;
    QElapsedTimer clock_;
    double trafficStart_ = 0;
    double runEnd_ = 0;
    double phaseStart_ = 0;
    double nextLineAt_ = 0;
    double autoUntil_ = -1;
    bool autoDone_ = false;
    bool toggled_ = false;
    int cycle_ = 0;
    QTimer stepTimer_;
    QTimer sampleTimer_;
};

QString Soak::LogPath(Bus bus) const {
    static const char* names[] = {"usart.txt", "spi.txt", "i2c.txt"};
    return dir_ + u'/' + QString::fromLatin1(names[static_cast<int>(bus)]);
}

void Soak::Start() {
    clock_.start();
    QObject::connect(&stepTimer_, &QTimer::timeout, [this] { Step(); });
    QObject::connect(&sampleTimer_, &QTimer::timeout, [this] { TakeSample(); });
    stepTimer_.start(10);
}

void Soak::TakeSample() {
    const struct mallinfo2 heap = mallinfo2();
    Sample s;
    s.minutes = (Seconds() - trafficStart_) / 60;
    s.values = PaneValues(*form_.U_Rec) + PaneValues(*form_.S_Rec) + PaneValues(*form_.I_Rec);
    s.rows = form_.U_Trans->count() + form_.S_Trans->count() + form_.I_Trans->count();
    s.residentMB = static_cast<double>(bench::ResidentKiB()) * 1024 / 1e6;
    s.heapMB = static_cast<double>(heap.uordblks + heap.hblkhd) / 1e6;
    s.fds = OpenDescriptors();
    std::size_t stores = 0;
    for (const ReceiveMemo* pane : {form_.U_Rec, form_.S_Rec, form_.I_Rec}) stores += pane->store().ResidentBytes();
    for (const TransferList* list : {form_.U_Trans, form_.S_Trans, form_.I_Trans}) stores += list->residentBytes();
    s.storesMB = static_cast<double>(stores) / 1e6;
    samples.push_back(s);
    const double perValue =
        s.values > 0 ? (s.residentMB - samples.front().residentMB) * 1e6 / static_cast<double>(s.values) : 0;
    std::printf(
        "  %6.1f min  %9ld values  %7ld rows  resident %7.1f MB  heap %7.1f MB  text %6.1f MB  fds %3ld  "
        "%6.1f B/value\n",
        s.minutes, s.values, s.rows, s.residentMB, s.heapMB, s.storesMB, s.fds, perValue);
    std::fflush(stdout);
}

void Soak::Save(QPushButton* button, Bus bus) {
    const QString path = LogPath(bus);
    form_.AskSaveFileName = [path] { return path; };
    Click(button);
    ++saves;
}

void Soak::BeginCycle() {
    plan_ = traffic_.NextCycle();
    toggled_ = false;
    phaseStart_ = Seconds();
    ToPage(0);
    Click(form_.U_Apply);
    Click(form_.U_Start);
    phase_ = Phase::Usart;
}

void Soak::Step() {
    const double now = Seconds();
    switch (phase_) {
        case Phase::Connect:
            // The monitor enables the start buttons once it has seen the board.
            if (!form_.U_Apply->isEnabled() || !form_.S_Apply->isEnabled() || !form_.I_Start->isEnabled()) return;
            trafficStart_ = now;
            runEnd_ = now + options_.minutes * 60;
            TakeSample();
            sampleTimer_.start(static_cast<int>(options_.sampleSeconds * 1000));
            BeginCycle();
            return;

        case Phase::Usart:
            if (plan_.toggleViewAt >= 0 && !toggled_ && now - phaseStart_ >= plan_.toggleViewAt) {
                toggled_ = true;
                Click(form_.U_Hex);
                usartViews.emplace_back(PaneValues(*form_.U_Rec), UsartHexView != 0);
            }
            if (now - phaseStart_ >= plan_.usartSeconds || now >= runEnd_) {
                phase_ = Phase::UsartDrain;
                return;
            }
            // A few lines a step at most: a send that went nowhere must not
            // hold the loop.
            for (int i = 0; i < 8 && board_.UsartPending() < 64; ++i) {
                form_.U_Data->setText(traffic_.UsartLine());
                Click(form_.U_Send);
            }
            return;

        case Phase::UsartDrain:
            if (board_.UsartPending() != 0) return;
            Click(form_.U_Start);  // stops the USART
            if (cycle_ % 5 == 1) Save(form_.U_Save, Bus::Usart);
            ToPage(1);
            form_.S_Mode1->setCurrentIndex(1);  // master
            Click(form_.S_Apply);
            phaseStart_ = now;
            nextLineAt_ = now;
            autoUntil_ = -1;
            autoDone_ = false;
            phase_ = Phase::Spi;
            return;

        case Phase::Spi:
        case Phase::I2c: {
            const bool spi = phase_ == Phase::Spi;
            QPushButton* autoButton = spi ? form_.S_Auto : form_.I_Auto;
            QLineEdit* entry = spi ? form_.S_Data : form_.I_Data;
            if (autoUntil_ >= 0) {
                if (now < autoUntil_) return;
                Click(autoButton);  // off again
                autoUntil_ = -1;
                autoDone_ = true;
            }
            if (now - phaseStart_ >= (spi ? plan_.spiSeconds : plan_.i2cSeconds)) {
                phase_ = spi ? Phase::SpiDrain : Phase::I2cDrain;
                return;
            }
            // A line sent before the poller fetched the last read would
            // replace the board's waiting value, as it does for a user who
            // is that quick; the soak waits for it like a script would.
            if (now < nextLineAt_ || (spi && form_.Timer2->isActive())) return;
            nextLineAt_ = now + traffic_.NextPauseMs() / 1000.0;
            if (!autoDone_ && (spi ? plan_.spiAutoSend : plan_.i2cAutoSend) && now - phaseStart_ >= 2) {
                (spi ? form_.S_Int : form_.I_Int)
                    ->setText(QString::number(spi ? plan_.spiInterval : plan_.i2cInterval));
                entry->setText(spi ? traffic_.SpiReadLine() : traffic_.I2cReadLine());
                Click(autoButton);
                autoUntil_ = now + 1.5;
                return;
            }
            entry->setText(spi ? traffic_.SpiLine() : traffic_.I2cLine());
            Click(spi ? form_.S_Send : form_.I_Send);
            return;
        }

        case Phase::SpiDrain:
            // The last read's value is in once the poller has stopped.
            if (form_.Timer2->isActive()) return;
            Click(form_.S_Apply);  // stops the SPI
            if (plan_.saveSpi) Save(form_.S_Save, Bus::Spi);
            if (plan_.clearSpi) {
                Click(form_.sButton11);
                clearedAt[static_cast<int>(Bus::Spi)] = liveValues[static_cast<int>(Bus::Spi)];
            }
            ToPage(2);
            Click(form_.I_Start);
            phaseStart_ = now;
            nextLineAt_ = now;
            autoUntil_ = -1;
            autoDone_ = false;
            phase_ = Phase::I2c;
            return;

        case Phase::I2cDrain:
            Click(form_.I_Start);  // stops the I2C
            if (plan_.saveI2c) Save(form_.I_Save, Bus::I2c);
            if (plan_.clearI2c) {
                Click(form_.sButton23);
                clearedAt[static_cast<int>(Bus::I2c)] = liveValues[static_cast<int>(Bus::I2c)];
            }
            ++cycle_;
            if (now < runEnd_) return BeginCycle();
            ToPage(0);
            stepTimer_.stop();
            sampleTimer_.stop();
            TakeSample();
            phase_ = Phase::Finished;
            return;

        case Phase::Finished: return;
    }
}

// --- The check at the end

struct LogSections {
    std::vector<std::string> sent;  // without their CR LF
    std::string received;           // as written
};

bool ReadLog(const QString& path, LogSections& log, std::string& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot read " + path.toStdString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    const std::string text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const std::string sentMark = "\n\n***Transmitted***\n";
    const std::string receivedMark = "\n***Recieved***\n";
    const std::string end = "\nEND\r\n";
    const std::size_t sentAt = text.find(sentMark);
    const std::size_t receivedAt = text.find(receivedMark, sentAt == std::string::npos ? 0 : sentAt);
    if (sentAt == std::string::npos || receivedAt == std::string::npos || text.size() < end.size() ||
        text.compare(text.size() - end.size(), end.size(), end) != 0) {
        error = path.toStdString() + " is not laid out as a log";
        return false;
    }
    std::size_t at = sentAt + sentMark.size();
    while (at < receivedAt) {
        const std::size_t lineEnd = text.find("\r\n", at);
        if (lineEnd == std::string::npos || lineEnd > receivedAt) {
            error = path.toStdString() + ": a sent line without CR LF";
            return false;
        }
        log.sent.push_back(text.substr(at, lineEnd - at));
        at = lineEnd + 2;
    }
    const std::size_t from = receivedAt + receivedMark.size();
    log.received = text.substr(from, text.size() - end.size() - from);
    return true;
}

class Checker {
public:
    void Fail(const std::string& what) {
        if (failures_++ < 20) std::printf("  MISMATCH: %s\n", what.c_str());
    }
    bool Ok() const { return failures_ == 0; }

private:
    int failures_ = 0;
};

// The texts a value has in the pane and in the log.
struct ValueTexts {
    QString pane;
    std::string log;
};

ValueTexts UsartTexts(std::uint8_t value, bool hex) {
    const std::u16string shown = UsartReceiveLine(value, hex);
    return {QString::fromStdU16String(shown), EncodeCp1251(RestoreControlCharacters(shown)) + "\r\n"};
}

ValueTexts DecimalTexts(std::uint8_t value) {
    const std::string text = ReceivedValueText(value, false);
    return {QString::fromStdString(text), text + "\r\n"};
}

void CheckBus(Checker& check, const char* name, const std::vector<std::uint8_t>& traced, const ReceiveMemo& pane,
              const TransferList& list, const LogSections& log,
              const std::function<ValueTexts(long, std::uint8_t)>& texts) {
    const long values = static_cast<long>(traced.size());
    if (PaneValues(pane) != values)
        check.Fail(bench::Format("%s: the trace has %ld values, the pane %ld", name, values, PaneValues(pane)));
    std::size_t at = 0;
    for (long i = 0; i < values; ++i) {
        const ValueTexts expected = texts(i, traced[static_cast<std::size_t>(i)]);
        if (i < PaneValues(pane) && pane.store().Line(i) != expected.pane)
            check.Fail(bench::Format("%s value %ld: the pane shows '%s', the trace has %02X", name, i,
                                     pane.store().Line(i).toString().toStdString().c_str(),
                                     traced[static_cast<std::size_t>(i)]));
        if (log.received.compare(at, expected.log.size(), expected.log) != 0) {
            check.Fail(bench::Format("%s value %ld: the log differs from the trace (%02X)", name, i,
                                     traced[static_cast<std::size_t>(i)]));
            return;
        }
        at += expected.log.size();
    }
    if (at != log.received.size())
        check.Fail(
            bench::Format("%s: the log holds %zu bytes after the last traced value", name, log.received.size() - at));
    if (static_cast<long>(log.sent.size()) != list.count())
        check.Fail(bench::Format("%s: the log has %zu sent lines, the list %d", name, log.sent.size(), list.count()));
    for (int row = 0; row < std::min<int>(list.count(), static_cast<int>(log.sent.size())); ++row) {
        if (EncodeCp1251(list.line(row).toStdU16String()) != log.sent[static_cast<std::size_t>(row)]) {
            check.Fail(bench::Format("%s: sent line %d differs between the list and the log", name, row));
            break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: velquor_soak_bench [--mode traffic] [--minutes M] [--seed N] [--sample SECONDS] "
                     "[--dir DIR]\n");
        return 2;
    }
    // As the program does at start.
    KeepLargeBuffersMapped();
    bench::DefaultToOffscreen();
    QApplication app(argc, argv);

    std::unique_ptr<QTemporaryDir> temporary;
    QString dir = QString::fromStdString(options.dir);
    if (dir.isEmpty()) {
        temporary = std::make_unique<QTemporaryDir>();
        dir = temporary->path();
    }
    QDir().mkpath(dir);
    const std::string tracePath = (dir + QStringLiteral("/trace.txt")).toStdString();
    std::remove(tracePath.c_str());

    sim::DemoSetup demo = sim::MakeDemoSetup();
    HidLib.UsePlatform(demo.platform);
    TraceWriter trace(tracePath, TraceWriter::Clock::now());
    if (!trace.Ok()) {
        std::fprintf(stderr, "velquor_soak_bench: %s\n", trace.OpenError().c_str());
        return 1;
    }

    auto form = std::make_unique<TForm1>();
    Soak soak(options, *form, *demo.board, dir);
    soak::ValueDecoder live;
    HidLib.SetExchangeObserver([&](char direction, const dataexchange_t& record, bool ok) {
        trace.Record(direction, record, ok);
        if (const auto value = live.Feed(direction, record, ok)) ++soak.liveValues[static_cast<int>(value->bus)];
    });
    form->ShowErrorBox = [&](const QString& message) { soak.errors << message; };
    form->show();

    std::printf("soak: %.1f minutes, seed %u, a sample every %.0f s, files in %s\n", options.minutes, options.seed,
                options.sampleSeconds, dir.toLocal8Bit().constData());
    soak.Start();
    while (!soak.Finished()) bench::SpinEventLoop(0.5);
    const std::vector<Sample>& samples = soak.samples;

    // Every page saved at the end, then compared with the trace.
    for (auto [button, bus] :
         {std::pair{form->U_Save, Bus::Usart}, {form->S_Save, Bus::Spi}, {form->I_Save, Bus::I2c}}) {
        const QString path = soak.LogPath(bus);
        form->AskSaveFileName = [path] { return path; };
        button->click();
    }
    HidLib.SetExchangeObserver(nullptr);

    Checker check;
    for (const QString& error : soak.errors) check.Fail("error box: " + error.toStdString());
    soak::TraceValues traced;
    std::string error;
    if (!soak::ReadTraceValues(tracePath, soak.clearedAt, traced, error)) check.Fail(error);
    LogSections logs[soak::kBusCount];
    for (int bus = 0; bus < soak::kBusCount; ++bus) {
        if (!ReadLog(soak.LogPath(static_cast<Bus>(bus)), logs[bus], error)) check.Fail(error);
    }
    const auto& usart = traced.perBus[static_cast<int>(Bus::Usart)];
    const auto& spi = traced.perBus[static_cast<int>(Bus::Spi)];
    const auto& i2c = traced.perBus[static_cast<int>(Bus::I2c)];
    const auto& views = soak.usartViews;
    CheckBus(check, "USART", usart, *form->U_Rec, *form->U_Trans, logs[0], [&views](long i, std::uint8_t v) {
        const auto next =
            std::upper_bound(views.begin(), views.end(), i,
                             [](long index, const std::pair<long, bool>& view) { return index < view.first; });
        return UsartTexts(v, std::prev(next)->second);
    });
    CheckBus(check, "SPI", spi, *form->S_Rec, *form->S_Trans, logs[1],
             [](long, std::uint8_t v) { return DecimalTexts(v); });
    CheckBus(check, "I2C", i2c, *form->I_Rec, *form->I_Trans, logs[2],
             [](long, std::uint8_t v) { return DecimalTexts(v); });

    // Nothing lost: the loopback returned every byte sent, in order; every
    // SPI and I2C read brought its value.
    std::string sentBytes;
    for (const std::string& line : logs[0].sent) {
        const UsartLineScan scan = ScanUsartLine(LogLineText(line));
        sentBytes.append(scan.bytes.begin(), scan.bytes.end());
    }
    if (sentBytes.size() != usart.size() ||
        !std::equal(usart.begin(), usart.end(), sentBytes.begin(),
                    [](std::uint8_t got, char sent) { return got == static_cast<std::uint8_t>(sent); }))
        check.Fail(bench::Format("USART: %zu bytes sent, %zu received, or not the same bytes", sentBytes.size(),
                                 usart.size()));
    long spiReads = 0;
    for (const std::string& line : logs[1].sent)
        for (const SpiStep& step : ScanSpiLine(LogLineText(line)).steps)
            spiReads += step.kind == SpiStep::Kind::ReadRequest;
    long i2cReads = 0;
    for (const std::string& line : logs[2].sent)
        for (const I2cStep& step : ScanI2cLine(LogLineText(line)).steps)
            i2cReads += step.action == I2cAction::ReadNext || step.action == I2cAction::ReadFinal;
    if (spiReads != static_cast<long>(spi.size()))
        check.Fail(bench::Format("SPI: %ld reads sent, %zu values", spiReads, spi.size()));
    if (i2cReads != static_cast<long>(i2c.size()))
        check.Fail(bench::Format("I2C: %ld reads sent, %zu values", i2cReads, i2c.size()));
    std::printf(
        "  trace %ld lines; values USART %zu, SPI %zu/%ld reads, I2C %zu/%ld reads (since the last Clear); "
        "%d saves during the run\n",
        traced.lines, usart.size(), spi.size(), spiReads, i2c.size(), i2cReads, soak.saves);
    // Values lost: sent or asked for but not in the trace (a surplus counts too).
    const long lostUsart = std::labs(static_cast<long>(sentBytes.size()) - static_cast<long>(usart.size()));
    const long lostSpi = std::labs(spiReads - static_cast<long>(spi.size()));
    const long lostI2c = std::labs(i2cReads - static_cast<long>(i2c.size()));
    std::printf("  lost %ld (USART %ld, SPI %ld, I2C %ld)\n", lostUsart + lostSpi + lostI2c, lostUsart, lostSpi,
                lostI2c);

    // Memory: bytes per value over the start of the traffic, and the slope
    // of resident memory over values held from the second sample on (the
    // first minute still holds start-up growth).
    const Sample& first = samples.front();
    const Sample& last = samples.back();
    const double perValue = (last.residentMB - first.residentMB) * 1e6 / std::max<double>(1, last.values);
    const double slope = Slope(samples, samples.size() > 3 ? 2 : 1);
    const double peakMB = static_cast<double>(bench::PeakResidentKiB()) * 1024 / 1e6;
    long fdLow = first.fds, fdHigh = first.fds;
    for (const Sample& s : samples) fdLow = std::min(fdLow, s.fds), fdHigh = std::max(fdHigh, s.fds);
    // An hour at the poller's full rate: 3.6 million values.
    const double hourMB = first.residentMB + slope * 3.6e6 / 1e6;
    // Bytes per value held at the milestones a long run passes (the sample
    // nearest each), then the run's end.
    for (const double mark : {2.0, 10.0, 30.0, 60.0}) {
        if (last.minutes + 0.5 < mark) break;
        const auto near = std::min_element(samples.begin(), samples.end(), [mark](const Sample& a, const Sample& b) {
            return std::fabs(a.minutes - mark) < std::fabs(b.minutes - mark);
        });
        std::printf("  at %4.1f min: %9ld values, %6ld rows, resident %.1f MB, heap %.1f MB, fds %ld, %.1f B/value\n",
                    near->minutes, near->values, near->rows, near->residentMB, near->heapMB, near->fds,
                    (near->residentMB - first.residentMB) * 1e6 / std::max<double>(1, near->values));
    }
    std::printf(
        "  %.1f min, %ld values held, resident %.1f -> %.1f MB (peak %.1f), heap %.1f -> %.1f MB, fds %ld..%ld, "
        "%.1f B/value, slope %.1f B/value; an hour at 1000 values/s would hold %.0f MB\n",
        last.minutes, last.values, first.residentMB, last.residentMB, peakMB, first.heapMB, last.heapMB, fdLow, fdHigh,
        perValue, slope, hourMB);

    const std::string run = bench::Format(" (%g min soak)", options.minutes);
    bench::PrintResult("soak: trace, panes and logs agree, nothing lost" + run,
                       bench::Format("%ld values", last.values), "all", bench::Verdict(check.Ok()));
    bench::PrintResult("soak: resident bytes per value held" + run, bench::Format("%.1f B/value", perValue),
                       bench::NoTarget, "-");
    bench::PrintResult("soak: slope of resident memory" + run, bench::Format("%.1f B/value", slope), "<= 16 B/value",
                       bench::Verdict(slope <= 16));
    bench::PrintResult("soak: an hour at 1000 values/s, projected" + run, bench::Format("%.0f MB", hourMB), "< 100 MB",
                       bench::Verdict(hourMB < 100));
    bench::PrintResult("soak: open descriptors" + run, bench::Format("%ld..%ld", fdLow, fdHigh), "flat",
                       bench::Verdict(fdHigh - fdLow <= 1));
    form.reset();
    return check.Ok() ? 0 : 1;
}
