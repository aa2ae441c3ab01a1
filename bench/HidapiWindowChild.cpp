// The window's real 1 ms receive poller on the native platform: run by
// velquor_hidapi_bench under the umockdev preload library, so the program's
// HidLib (hidapi) finds the parent's mocked board. It starts the USART as the
// page does, spins the event loop and answers the first line it reads with
//   = <values/s>\t<Timer2 ticks/s>
// (values: lines added to the USART receive pane). Usage: <seconds>

#include <QApplication>
#include "log/ReceiveMemo.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "QtBenchApp.h"
#include "Timing.h"
#include "ui/ChannelState.h"
#include "ui/Exchange.h"
#include "ui/PollTimer.h"
#include "ui/Unit1.h"

int main(int argc, char** argv) {
    const double seconds = argc > 1 && std::atof(argv[1]) > 0 ? std::atof(argv[1]) : 3.0;
    bench::DefaultToOffscreen();
    QApplication app(argc, argv);
    ResetChannelState();
    ResetExchange();
    auto form = std::make_unique<TForm1>();  // FormCreate looks the board up
    form->show();
    bench::SpinEventLoop(0.3);
    form->Guarded([&] { form->U_ApplyClick(); });
    form->Guarded([&] { form->U_StartClick(); });

    long ticks = 0;
    QObject::connect(form->Timer2, &PollTimer::timeout, [&] { ++ticks; });
    const int linesBefore = static_cast<int>(form->U_Rec->lineCount());
    const auto start = bench::Clock::now();
    bench::SpinEventLoop(seconds);
    const double took = bench::SecondsSince(start);
    const int lines = static_cast<int>(form->U_Rec->lineCount()) - linesBefore;
    const bool started = ActiveChannel == 1;
    form->Guarded([&] { form->U_StartClick(); });

    std::string line;
    std::getline(std::cin, line);
    if (!started) std::cout << "= the USART did not start" << std::endl;
    else std::cout << "= " << lines / took << '\t' << static_cast<double>(ticks) / took << std::endl;
    form.reset();
    return 0;
}
