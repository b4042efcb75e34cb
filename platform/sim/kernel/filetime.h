// FILETIME values (100 ns since 1601-01-01 UTC) and host times.
#pragma once

#include "win32/win32.h"

#include <cstdint>
#include <ctime>

namespace sim {

inline constexpr std::int64_t kUnixEpochInFileTimeSeconds = 11644473600LL;

inline std::uint64_t FileTimeValue(const FILETIME& ft) {
    return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

inline FILETIME MakeFileTime(std::uint64_t value) {
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(value);
    ft.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return ft;
}

inline std::uint64_t FileTimeFromUnix(std::int64_t seconds, long nanoseconds) {
    if (seconds < -kUnixEpochInFileTimeSeconds)
        return 0;
    return static_cast<std::uint64_t>(seconds + kUnixEpochInFileTimeSeconds) * 10000000ULL +
           static_cast<std::uint64_t>(nanoseconds / 100);
}

inline timespec UnixFromFileTime(std::uint64_t value) {
    timespec ts;
    ts.tv_sec = static_cast<time_t>(static_cast<std::int64_t>(value / 10000000ULL) -
                                    kUnixEpochInFileTimeSeconds);
    ts.tv_nsec = static_cast<long>(value % 10000000ULL) * 100;
    return ts;
}

} // namespace sim
