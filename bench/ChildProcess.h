#pragma once
// A program started with its stdout on a pipe to this process, for the
// start-up benchmark: read a line with a timeout, look at its memory, stop it.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace bench {

class ChildProcess {
public:
    // Starts program with args; extraEnvironment entries ("NAME=value") are
    // added to this process's environment.
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& extraEnvironment = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line the child prints; empty when it ends or times out first.
    std::string ReadLine(std::chrono::milliseconds timeout);

    // SIGTERM, then SIGKILL after the timeout; returns the wait status.
    int Stop(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Waits for the exit (SIGKILL after the timeout); returns the wait status.
    int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int fromChild_ = -1;
    std::string pending_;
};

}  // namespace bench
