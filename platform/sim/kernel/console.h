// The standard handles of a console program (GetStdHandle, kernel/console.cpp): the
// host process's standard input, output and error, so that what a console program writes
// with WriteFile appears where the person who started it looks.
#pragma once

#include "win32/win32.h"

namespace sim {

// TRUE for the handles GetStdHandle gives.
bool IsConsoleHandle(HANDLE h);

// ReadFile and WriteFile on such a handle.
BOOL ReadConsoleHandle(HANDLE h, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped);
BOOL WriteConsoleHandle(HANDLE h, LPCVOID buffer, DWORD size, LPDWORD written,
                        LPOVERLAPPED overlapped);

} // namespace sim
