// GetStdHandle and the standard handles behind ReadFile and WriteFile.
//
// NT 4.0 gives a console program the console's own handles, 0x3 (input), 0x7 (output) and
// 0xB (error): values whose low bits mark them as console handles, which no kernel object
// of the handle table (multiples of four) can have. Here they stand for the host process's
// standard input, output and error. They need no closing: CloseHandle on one succeeds and
// leaves it usable, since the host's streams belong to the process that started it.
#include "sim/kernel/console.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace sim {
namespace {

HANDLE ConsoleHandle(ULONG_PTR value) {
    return reinterpret_cast<HANDLE>(value);
}

// The host file descriptor behind a console handle, or -1.
int Descriptor(HANDLE h) {
    const auto value = reinterpret_cast<ULONG_PTR>(h);
    switch (value) {
    case 0x3:
        return STDIN_FILENO;
    case 0x7:
        return STDOUT_FILENO;
    case 0xB:
        return STDERR_FILENO;
    default:
        return -1;
    }
}

BOOL Fail(DWORD error) {
    ::SetLastError(error);
    return FALSE;
}

} // namespace

bool IsConsoleHandle(HANDLE h) {
    return Descriptor(h) >= 0;
}

BOOL ReadConsoleHandle(HANDLE h, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
    if (read)
        *read = 0;
    if (!read && !overlapped)
        return Fail(ERROR_INVALID_PARAMETER);
    if (Descriptor(h) != STDIN_FILENO)
        return Fail(ERROR_ACCESS_DENIED);
    if (!buffer && size)
        return Fail(ERROR_NOACCESS);
    // As from a console: what there is, up to the size asked for; 0 bytes at the end.
    ssize_t n;
    do
        n = ::read(STDIN_FILENO, buffer, size);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return Fail(ERROR_READ_FAULT);
    if (read)
        *read = static_cast<DWORD>(n);
    if (overlapped) {
        overlapped->Internal = 0;
        overlapped->InternalHigh = static_cast<ULONG_PTR>(n);
    }
    ::SetLastError(NO_ERROR);
    return TRUE;
}

BOOL WriteConsoleHandle(HANDLE h, LPCVOID buffer, DWORD size, LPDWORD written,
                        LPOVERLAPPED overlapped) {
    if (written)
        *written = 0;
    if (!written && !overlapped)
        return Fail(ERROR_INVALID_PARAMETER);
    const int fd = Descriptor(h);
    if (fd == STDIN_FILENO)
        return Fail(ERROR_ACCESS_DENIED);
    if (!buffer && size)
        return Fail(ERROR_NOACCESS);
    // What the program printed with the C library before comes first.
    std::fflush(fd == STDOUT_FILENO ? stdout : stderr);
    const auto* in = static_cast<const char*>(buffer);
    DWORD done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, in + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (written)
                *written = done;
            return Fail(ERROR_WRITE_FAULT);
        }
        done += static_cast<DWORD>(n);
    }
    if (written)
        *written = done;
    if (overlapped) {
        overlapped->Internal = 0;
        overlapped->InternalHigh = done;
    }
    ::SetLastError(NO_ERROR);
    return TRUE;
}

} // namespace sim

extern "C" HANDLE WINAPI GetStdHandle(DWORD nStdHandle) {
    switch (nStdHandle) {
    case STD_INPUT_HANDLE:
        return sim::ConsoleHandle(0x3);
    case STD_OUTPUT_HANDLE:
        return sim::ConsoleHandle(0x7);
    case STD_ERROR_HANDLE:
        return sim::ConsoleHandle(0xB);
    default:
        ::SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_HANDLE_VALUE;
    }
}
