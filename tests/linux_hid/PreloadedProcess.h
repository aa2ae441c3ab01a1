#pragma once
// A program run under the umockdev preload library, so that it sees the
// devices of the MockHidBus created before it (UMOCKDEV_DIR is inherited).
// Its stdin and stdout are pipes to this process; its stderr is ours.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace mockhid {

// Makes this process run under the preload library as well: the first call
// starts this program again in its place (same arguments, the preload and a
// marker added to the environment) and does not return; under the preload it
// returns at once. The testbed's hotplug events are sent through libudev,
// which finds the mocked devices only under the preload.
void RunUnderPreload(char** argv);

class PreloadedProcess {
public:
    PreloadedProcess(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& extraEnvironment = {});
    ~PreloadedProcess();
    PreloadedProcess(const PreloadedProcess&) = delete;
    PreloadedProcess& operator=(const PreloadedProcess&) = delete;

    // Writes one command line and returns the reply: the text after "= " of
    // the next line starting so (other lines are skipped). Throws when the
    // program ends or does not answer within the timeout.
    std::string Call(const std::string& command, std::chrono::milliseconds timeout = std::chrono::seconds(30));

    // Sends SIGTERM and waits (SIGKILL after the timeout). Returns the
    // wait status, or -1 when it had already been reaped.
    int Terminate(std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // Closes its stdin and waits for the exit (SIGKILL after the timeout).
    int Finish(std::chrono::milliseconds timeout = std::chrono::seconds(20));

    pid_t Pid() const { return pid_; }

private:
    int WaitFor(std::chrono::milliseconds timeout);

    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    std::string pending_;
};

}  // namespace mockhid
