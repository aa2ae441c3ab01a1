#pragma once
// Whether the reader of standard output has gone away (`| head -1` exited),
// found without writing: a command waiting for data would otherwise only
// notice at its next write, which may never come.

namespace cli {

// fd: the descriptor standard output is written to; -1 (not a descriptor,
// as in tests) is never gone.
bool ReaderGone(int fd);

}  // namespace cli
