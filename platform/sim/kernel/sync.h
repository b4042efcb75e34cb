// Waiting on the simulated machine (kernel/sync.cpp), as the rest of the simulator sees it.
//
// The machine runs the program on one thread, so a wait cannot be ended by anything that
// happens meanwhile: only device requests that their drivers complete "later" can signal
// an event, and they complete when the program waits (kernel/device_io.h,
// RunPendingRequests). A wait on an event that is not signalled then either ends at once
// (a finite time-out: WAIT_TIMEOUT, and GetTickCount moves on by the time-out, as if the
// time had passed) or, without a time-out, can never end: the program is stopped with a
// message naming what it waited for, as a program that waits for input no one can give.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

// Exit code of a program stopped in a wait that can never end: the same as for a program
// that waits for input no one can give (sim/user.h, kNoInputExitCode).
inline constexpr int kWaitsForeverExitCode = 3;

// Ends a program that waits for something that can never come: tells on standard error
// `why` and what it waits `in`, detaches from the machine (so its state is written) and
// ends the process with `exitCode`. The window system ends a program waiting for input no
// one can give the same way.
[[noreturn]] void EndProgramThatWaits(const char* why, const std::string& in, int exitCode);

// A wait without a time-out for `what`, which nothing can end (kWaitsForeverExitCode).
[[noreturn]] void EndWaitingForever(const std::string& what);

// Milliseconds the timed-out waits of this process have moved the clock on since the
// machine was attached; GetTickCount adds them.
std::uint64_t WaitedMilliseconds();
// Moves the clock on by a time-out that ran out while nothing could answer (a DDE
// transaction with a server that does not acknowledge).
void PassTimeOut(std::uint32_t milliseconds);

} // namespace sim
