/*
 * Runs test programs, and this process itself, under the mocked kernel's preload library.
 * ChildEnvironment builds an environment that puts the preload first, and Pointers turns it into
 * the null-terminated array execve takes. RunUnderPreload re-executes the current program once
 * with that environment. PreloadedProcess starts a child whose stdin and stdout are pipes,
 * exchanges line-based commands with it through Call, and reaps it with Finish, Terminate or the
 * destructor. Any output read past a reply stays in pending_ for the next Call, and pid_ drops to
 * -1 once the child has been waited for.
 */
#include "PreloadedProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "tests/support/WaitForChild.h"

extern char** environ;

namespace mockhid {

namespace {

// umockdev's, after ours that gives back what it keeps for a failed open.
constexpr const char* PreloadLibrary = VELQUOR_FAILED_OPEN_RELEASE ":libumockdev-preload.so.0";

// The environment of this process with the preload library put first and,
// for sanitizer builds, ASan told that it does not come first itself.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    std::string preload = PreloadLibrary, asan = "verify_asan_link_order=0";
    // Moves any inherited preload behind ours and any inherited ASan options in front of ours, so
    // each name appears once; e.g. LD_PRELOAD=libx.so gives
    // "<ours>:libumockdev-preload.so.0:libx.so". 11 and 13 are the lengths of the two prefixes,
    // and empty values are dropped.
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("LD_PRELOAD=", 0) == 0) {
            if (entry.size() > 11) preload += ":" + entry.substr(11);
        } else if (entry.rfind("ASAN_OPTIONS=", 0) == 0) {
            if (entry.size() > 13) asan = entry.substr(13) + ":" + asan;
        } else {
            env.push_back(entry);
        }
    }
    env.push_back("LD_PRELOAD=" + preload);
    env.push_back("ASAN_OPTIONS=" + asan);
    // The extra entries are appended last and are not checked against names already present.
    for (const std::string& e : extra) env.push_back(e);
    return env;
}

// The pointers point into strings, so that vector must outlive the result and stay unchanged until
// execve has run.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

constexpr const char* UnderPreloadMarker = "VELQUOR_UNDER_PRELOAD";

}  // namespace

void RunUnderPreload(char** argv) {
    // The marker set for the re-executed copy stops it from re-executing itself again.
    if (std::getenv(UnderPreloadMarker) != nullptr) return;
    std::vector<std::string> env = ChildEnvironment({std::string(UnderPreloadMarker) + "=1"});
    std::vector<char*> envp = Pointers(env);
    ::execve("/proc/self/exe", argv, envp.data());
    // execve returns only on failure.
    throw std::runtime_error(std::string("cannot start this program under the preload: ") + std::strerror(errno));
}

PreloadedProcess::PreloadedProcess(const std::string& program, const std::vector<std::string>& args,
                                   const std::vector<std::string>& extraEnvironment) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = ChildEnvironment(extraEnvironment);
    std::vector<char*> argp = Pointers(argv), envp = Pointers(env);

    int in[2], out[2];
    // O_CLOEXEC keeps the parent's pipe ends out of the exec'd program; dup2 leaves the copies on
    // 0 and 1 inheritable.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // Only async-signal-safe calls from here on: the parent has threads.
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::execve(program.c_str(), argp.data(), envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // The child's ends are closed first, so a read gets end-of-file once the child exits.
    toChild_ = in[1];
    fromChild_ = out[0];
    ::signal(SIGPIPE, SIG_IGN);
}

PreloadedProcess::~PreloadedProcess() {
    if (pid_ > 0) Terminate();
    if (toChild_ >= 0) ::close(toChild_);
    if (fromChild_ >= 0) ::close(fromChild_);
}

std::string PreloadedProcess::Call(const std::string& command, std::chrono::milliseconds timeout) {
    const std::string line = command + "\n";
    if (::write(toChild_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        throw std::runtime_error("the client is gone (writing \"" + command + "\")");
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::size_t eol;
        // Lines before the reply, such as log output, are discarded, and bytes after it stay
        // buffered: "log\n= 7\nx" returns "7" and keeps "x".
        while ((eol = pending_.find('\n')) != std::string::npos) {
            std::string reply = pending_.substr(0, eol);
            pending_.erase(0, eol + 1);
            if (reply.rfind("= ", 0) == 0) return reply.substr(2);
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) throw std::runtime_error("no answer to \"" + command + "\"");
        pollfd p{fromChild_, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR) continue;
        // On a poll timeout the loop returns to the deadline check, which throws.
        if (r <= 0) continue;
        char buf[4096];
        const ssize_t n = ::read(fromChild_, buf, sizeof buf);
        if (n <= 0) throw std::runtime_error("the client ended before answering \"" + command + "\"");
        pending_.append(buf, static_cast<std::size_t>(n));
    }
}

int PreloadedProcess::WaitFor(std::chrono::milliseconds timeout) {
    const int status = WaitForChild(pid_, timeout);
    // Once reaped, later Terminate, Finish and destructor calls return -1 without signalling the
    // pid.
    pid_ = -1;
    return status;
}

int PreloadedProcess::Terminate(std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    return WaitFor(timeout);
}

int PreloadedProcess::Finish(std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return -1;
    // Closing the child's stdin gives it end-of-file, which lets it end on its own.
    if (toChild_ >= 0) {
        ::close(toChild_);
        toChild_ = -1;
    }
    return WaitFor(timeout);
}

}  // namespace mockhid
