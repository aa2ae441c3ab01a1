// The entry point. HidLib already exists (static initialisation, on the
// native platform); then the application, its title, the window, the run
// loop, exit code 0. One guard around all of it shows what escapes.

#include <QApplication>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ProgramOptions.h"
#include "device/TraceWriter.h"
#include "core/Version.h"
#include "device/HidLib.h"
#include "log/HeapRelease.h"
#include "session/StartUp.h"
#include "ui/ErrorBox.h"
#include "ui/Unit1.h"

int main(int argc, char** argv) {
    KeepLargeBuffersMapped();
    const auto start = TraceWriter::Clock::now();
#ifdef SIGXFSZ
    // Past the file-size limit a write fails with "File too large" (the log,
    // the trace) instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    const std::string programName = argc > 0 && argv[0] ? argv[0] : "velquor";

    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const ProgramOptions options = ParseProgramOptions(args);
    if (!options.error.empty()) {
        std::fprintf(stderr, "velquor: %s\nTry '%s --help' for the options.\n", options.error.c_str(),
                     programName.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(UsageText(programName).c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    }

    // The demo board and the trace live as long as the program; HidLib keeps
    // its native platform unless the demo board is asked for.
    session::StartOptions startOptions;
    startOptions.simulate = options.simulate;
    startOptions.faults = options.simFaults;
    startOptions.simEeprom = options.simEeprom;
    startOptions.simState = options.simState;
    startOptions.traceFile = options.traceFile;
    const auto report = [](const std::string& message) { std::fprintf(stderr, "velquor: %s\n", message.c_str()); };
    std::optional<session::StartUp> board;
    try {
        board.emplace(startOptions, report);
        if (options.simulate) HidLib.UsePlatform(board->Platform());
        board->Trace(HidLib, start);
    } catch (const session::StartError& e) {
        report(e.what());
        return 2;
    }

    // The application sees the program name and the toolkit's own options only.
    std::vector<std::string> qtArgs{programName};
    qtArgs.insert(qtArgs.end(), options.toolkitArguments.begin(), options.toolkitArguments.end());
    std::vector<char*> qtArgv;
    for (std::string& a : qtArgs) qtArgv.push_back(a.data());
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArgs.size());

    std::unique_ptr<QApplication> app;
    std::unique_ptr<TForm1> form;
    try {
        app = std::make_unique<QApplication>(qtArgc, qtArgv.data());
        // The name only: a display name would be appended to the window's caption.
        QApplication::setApplicationName(QStringLiteral("Velquor"));
        QApplication::setApplicationVersion(QLatin1String(VelquorVersion));
        // The installed desktop entry's name: lets the desktop match the
        // window with its menu entry and icon (the Wayland app id).
        QGuiApplication::setDesktopFileName(QStringLiteral("org.example.velquor"));
        form = std::make_unique<TForm1>();
        QApplication::setWindowIcon(form->windowIcon());
        form->show();
        QApplication::exec();
    } catch (...) {
        QString message;
        try {
            throw;
        } catch (const std::exception& e) {
            message = QString::fromStdString(e.what());
        } catch (...) {
        }
        if (app) {
            ShowStandardErrorBox(nullptr, message);
        } else {
            std::fprintf(stderr, "Velquor: %s\n", ErrorBoxText(message).toStdString().c_str());
        }
    }
    form.reset();
    // A state file that cannot be written is reported; the window's work is done.
    board->Finish(HidLib);
    // Errors shown at start-up end the program normally too.
    return 0;
}
