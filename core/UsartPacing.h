#pragma once
// How sending and receiving share the board on the USART. The board takes
// one report at a time and sends each byte as a report of its own, while
// the line keeps delivering received bytes into the board's small buffer:
// a long send that reads nothing in between lets that buffer overflow.
// Whoever sends many bytes on the USART therefore takes what the board
// received at least once after every UsartSendsPerRead transmit records.
//
// The figure comes from bench/UsartPacingBench.cpp (a streaming peer and a
// client sending at once, each report costing the same): fewer sends per
// read halve the send rate for no gain, many more leave the board holding
// that many more unread bytes between reads.

#include <cstddef>

inline constexpr std::size_t UsartSendsPerRead = 16;
