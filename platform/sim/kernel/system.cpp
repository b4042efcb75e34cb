// Drives, the system version, time, the last error and the program's module.
#include "sim/kernel/charset.h"
#include "sim/kernel/filetime.h"
#include "sim/kernel/machine.h"
#include "sim/kernel/modules.h"
#include "sim/kernel/sync.h"

#include <chrono>
#include <cstring>

namespace sim {
namespace {

thread_local DWORD lastError = 0;

// The program instance handle, where Windows loads a program by default.
HMODULE ProgramModule() {
    return reinterpret_cast<HMODULE>(static_cast<ULONG_PTR>(0x00400000));
}

std::uint64_t NowFileTime() {
    const Machine& m = CurrentMachine();
    if (m.system().fixedTime)
        return FileTimeFromUnix(*m.system().fixedTime, 0);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    return FileTimeFromUnix(ns / 1000000000, static_cast<long>(ns % 1000000000));
}

std::int64_t BiasInFileTime() {
    return static_cast<std::int64_t>(CurrentMachine().system().timeZoneBias) * 60 * 10000000LL;
}

// Days since 1601-01-01 for a civil date, and back (proleptic Gregorian calendar).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t unixDays = era * 146097 + static_cast<std::int64_t>(doe) - 719468;
    return unixDays + 134774; // 1601-01-01 is 134774 days before 1970-01-01
}

void CivilFromDays(std::int64_t days1601, std::int64_t& y, unsigned& m, unsigned& d) {
    const std::int64_t z = days1601 - 134774 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

bool IsLeap(unsigned y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

} // namespace
} // namespace sim

using namespace sim;

extern "C" {

DWORD WINAPI GetLastError(void) {
    return sim::lastError;
}
void WINAPI SetLastError(DWORD dwErrCode) {
    sim::lastError = dwErrCode;
}

UINT WINAPI GetACP(void) {
    return 1252;
}

DWORD WINAPI GetLogicalDrives(void) {
    DWORD mask = 0;
    for (const auto& [letter, drive] : CurrentMachine().drives())
        mask |= 1u << (letter - 'A');
    return mask;
}

// The root may be given as "C:\" or "C:"; NULL means the current directory's drive. A
// path that is not a drive's root has no drive type.
UINT WINAPI GetDriveTypeA(LPCSTR lpRootPathName) {
    Machine& m = CurrentMachine();
    std::string root = lpRootPathName ? lpRootPathName : m.currentDirectory.substr(0, 3);
    if (root.size() < 2 || root[1] != ':' || (root.size() > 2 && root.substr(2) != "\\"))
        return DRIVE_NO_ROOT_DIR;
    const Drive* d = m.FindDrive(root[0]);
    return d ? d->type : DRIVE_NO_ROOT_DIR;
}

BOOL WINAPI GetDiskFreeSpaceA(LPCSTR lpRootPathName, LPDWORD lpSectorsPerCluster,
                              LPDWORD lpBytesPerSector, LPDWORD lpNumberOfFreeClusters,
                              LPDWORD lpTotalNumberOfClusters) {
    Machine& m = CurrentMachine();
    std::string root = lpRootPathName ? lpRootPathName : m.currentDirectory.substr(0, 3);
    if (root.size() < 2 || root[1] != ':')
        return Fail(ERROR_INVALID_NAME);
    if (root.size() > 2 && root.substr(2) != "\\")
        return Fail(ERROR_INVALID_NAME);
    const Drive* d = m.FindDrive(root[0]);
    if (!d)
        return Fail(ERROR_PATH_NOT_FOUND);
    constexpr DWORD kBytesPerSector = 512;
    const auto clamp = [](std::uint64_t v) {
        return static_cast<DWORD>(v > 0xFFFFFFFFull ? 0xFFFFFFFFull : v);
    };
    if (lpSectorsPerCluster)
        *lpSectorsPerCluster = d->clusterSize / kBytesPerSector;
    if (lpBytesPerSector)
        *lpBytesPerSector = kBytesPerSector;
    if (lpNumberOfFreeClusters)
        *lpNumberOfFreeClusters = clamp(d->freeBytes / d->clusterSize);
    if (lpTotalNumberOfClusters)
        *lpTotalNumberOfClusters = clamp(d->totalBytes / d->clusterSize);
    return TRUE;
}

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA lpVersionInformation) {
    if (!lpVersionInformation)
        return Fail(ERROR_INVALID_PARAMETER);
    const DWORD size = lpVersionInformation->dwOSVersionInfoSize;
    if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA))
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    const SystemInfo& s = CurrentMachine().system();
    lpVersionInformation->dwMajorVersion = s.majorVersion;
    lpVersionInformation->dwMinorVersion = s.minorVersion;
    // Windows 95 puts its version in the high word of the build number.
    lpVersionInformation->dwBuildNumber =
        s.platformId == VER_PLATFORM_WIN32_NT
            ? s.buildNumber
            : (s.buildNumber & 0xFFFF) | (s.majorVersion << 24) | (s.minorVersion << 16);
    lpVersionInformation->dwPlatformId = s.platformId;
    std::memset(lpVersionInformation->szCSDVersion, 0, sizeof lpVersionInformation->szCSDVersion);
    std::strncpy(lpVersionInformation->szCSDVersion, s.csdVersion.c_str(),
                 sizeof lpVersionInformation->szCSDVersion - 1);
    if (size == sizeof(OSVERSIONINFOEXA)) {
        auto* ex = reinterpret_cast<LPOSVERSIONINFOEXA>(lpVersionInformation);
        ex->wServicePackMajor = 0;
        ex->wServicePackMinor = 0;
        const auto pos = s.csdVersion.find_last_of(' ');
        if (pos != std::string::npos)
            ex->wServicePackMajor = static_cast<WORD>(std::atoi(s.csdVersion.c_str() + pos + 1));
        ex->wSuiteMask = 0;
        ex->wProductType = 1; // workstation
        ex->wReserved = 0;
    }
    return TRUE;
}

// The low word holds the major and minor version; on NT the high word is the build
// number, on Windows 95 the high bit is set.
DWORD WINAPI GetVersion(void) {
    const SystemInfo& s = CurrentMachine().system();
    const DWORD low = (s.majorVersion & 0xFF) | ((s.minorVersion & 0xFF) << 8);
    if (s.platformId == VER_PLATFORM_WIN32_NT)
        return low | ((s.buildNumber & 0xFFFF) << 16);
    return low | 0x80000000u | ((s.buildNumber & 0x7FFF) << 16);
}

// Milliseconds since the machine started: it is taken to have been running for ten
// minutes when the program attached. Waits that timed out count as the time they waited.
DWORD WINAPI GetTickCount(void) {
    const auto elapsed = std::chrono::steady_clock::now() - CurrentMachine().attachedAt;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    return static_cast<DWORD>(600000 + ms + WaitedMilliseconds());
}

void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime) {
    if (lpSystemTimeAsFileTime)
        *lpSystemTimeAsFileTime = MakeFileTime(NowFileTime());
}

void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime) {
    if (!lpSystemTime)
        return;
    const FILETIME ft = MakeFileTime(NowFileTime());
    FileTimeToSystemTime(&ft, lpSystemTime);
}

void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) {
    if (!lpSystemTime)
        return;
    const FILETIME utc = MakeFileTime(NowFileTime());
    FILETIME local;
    FileTimeToLocalFileTime(&utc, &local);
    FileTimeToSystemTime(&local, lpSystemTime);
}

BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime) {
    if (!lpFileTime || !lpSystemTime)
        return Fail(ERROR_INVALID_PARAMETER);
    const std::uint64_t v = FileTimeValue(*lpFileTime);
    if (v >> 63)
        return Fail(ERROR_INVALID_PARAMETER);
    const std::uint64_t ms = v / 10000;
    const auto days = static_cast<std::int64_t>(ms / 86400000ULL);
    std::uint64_t rest = ms % 86400000ULL;
    std::int64_t y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    if (y > 30827)
        return Fail(ERROR_INVALID_PARAMETER);
    lpSystemTime->wYear = static_cast<WORD>(y);
    lpSystemTime->wMonth = static_cast<WORD>(m);
    lpSystemTime->wDay = static_cast<WORD>(d);
    lpSystemTime->wDayOfWeek = static_cast<WORD>((days + 1) % 7); // 1601-01-01 was a Monday
    lpSystemTime->wHour = static_cast<WORD>(rest / 3600000);
    rest %= 3600000;
    lpSystemTime->wMinute = static_cast<WORD>(rest / 60000);
    rest %= 60000;
    lpSystemTime->wSecond = static_cast<WORD>(rest / 1000);
    lpSystemTime->wMilliseconds = static_cast<WORD>(rest % 1000);
    return TRUE;
}

BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME lpFileTime) {
    if (!st || !lpFileTime)
        return Fail(ERROR_INVALID_PARAMETER);
    static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
        st->wDay < 1 || st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 ||
        st->wMilliseconds > 999)
        return Fail(ERROR_INVALID_PARAMETER);
    const unsigned monthDays =
        kDays[st->wMonth - 1] + (st->wMonth == 2 && IsLeap(st->wYear) ? 1 : 0);
    if (st->wDay > monthDays)
        return Fail(ERROR_INVALID_PARAMETER);
    const std::int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay);
    const std::uint64_t ms = static_cast<std::uint64_t>(days) * 86400000ULL +
                             st->wHour * 3600000ULL + st->wMinute * 60000ULL +
                             st->wSecond * 1000ULL + st->wMilliseconds;
    *lpFileTime = MakeFileTime(ms * 10000);
    return TRUE;
}

BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime) {
    if (!lpFileTime || !lpLocalFileTime)
        return Fail(ERROR_INVALID_PARAMETER);
    const auto v = static_cast<std::int64_t>(FileTimeValue(*lpFileTime)) - BiasInFileTime();
    *lpLocalFileTime = MakeFileTime(static_cast<std::uint64_t>(v < 0 ? 0 : v));
    return TRUE;
}

BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime) {
    if (!lpFileTime || !lpLocalFileTime)
        return Fail(ERROR_INVALID_PARAMETER);
    const auto v = static_cast<std::int64_t>(FileTimeValue(*lpLocalFileTime)) + BiasInFileTime();
    *lpFileTime = MakeFileTime(static_cast<std::uint64_t>(v < 0 ? 0 : v));
    return TRUE;
}

LONG WINAPI CompareFileTime(const FILETIME* a, const FILETIME* b) {
    const std::uint64_t x = FileTimeValue(*a);
    const std::uint64_t y = FileTimeValue(*b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// When the buffer is too small the name is cut to fit and terminated, and the call
// returns nSize with ERROR_INSUFFICIENT_BUFFER. (NT 4 left such a name unterminated; a
// terminated one is what later systems give, and it cannot be read past its buffer.)
DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
    std::string path = CurrentMachine().modulePath;
    if (hModule && hModule != ProgramModule()) {
        std::optional<std::string> library = LoadedModulePath(hModule);
        if (!library) {
            ::SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        path = *library;
    }
    if (!lpFilename || nSize == 0) {
        ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() < nSize) {
        std::memcpy(lpFilename, path.c_str(), path.size() + 1);
        ::SetLastError(NO_ERROR);
        return static_cast<DWORD>(path.size());
    }
    std::memcpy(lpFilename, path.c_str(), nSize - 1);
    lpFilename[nSize - 1] = '\0';
    ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
    if (!lpModuleName)
        return ProgramModule();
    // The program itself answers to its file name, with or without the extension.
    const std::string& path = CurrentMachine().modulePath;
    const std::string file = path.substr(path.find_last_of("\\:") + 1);
    const std::string stem = file.substr(0, file.rfind('.'));
    if (charset::EqualNoCase(lpModuleName, file) || charset::EqualNoCase(lpModuleName, stem) ||
        charset::EqualNoCase(lpModuleName, path))
        return ProgramModule();
    // Then the libraries loaded with LoadLibraryA.
    if (HMODULE library = FindLoadedModule(lpModuleName))
        return library;
    ::SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

} // extern "C"
