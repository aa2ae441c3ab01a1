#pragma once
// One program at a time works on a simulation state file. Each program keeps
// the simulated board's memories in memory while it runs and writes them back
// at its end, so a window and velquor-cli on the same file would each write
// over what the other wrote meanwhile. The lock (a file beside the state
// file, FILE.lock, removed again when the lock ends) makes the second program
// refuse to start instead, naming the file and the program holding it.
//
// A folder where the lock cannot be made (read-only, say) is no folder a
// state can be written to either: the lock is then not held, and a program
// that only reads the state goes on.

#include <string>

namespace sim {

class SimStateLock {
public:
    // Raises std::runtime_error when another program holds the file's lock.
    explicit SimStateLock(const std::string& stateFile);
    ~SimStateLock();
    SimStateLock(const SimStateLock&) = delete;
    SimStateLock& operator=(const SimStateLock&) = delete;

    // Whether this program holds the lock (false where it could not be made).
    bool Held() const;

private:
    std::string path_;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

}  // namespace sim
