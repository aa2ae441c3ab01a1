#pragma once
// How sending and receiving share the board on the USART. The board takes
// one report at a time and sends each byte as a report of its own, while
// the line keeps delivering received bytes into the board's small buffer:
// a long send that reads nothing in between lets that buffer overflow.
// Whoever sends many bytes on the USART therefore takes what the board
// received at least once after every UsartSendsPerRead transmit records.
//
// The figure comes from bench/UsartPacingBench.cpp, which counts reports:
// on a quiet line each read between runs costs one report, so runs of 16
// keep 94 % of the rate of a send that never reads (8: 89 %, 1: 50 %); on a
// line that answers every byte the board then holds at most about 30 bytes
// unread, against the whole send's worth (4,608 of 4,096 sent) unpaced.
// The read after a run takes whatever came (for a few milliseconds at most).

#include <cstddef>

inline constexpr std::size_t UsartSendsPerRead = 16;
