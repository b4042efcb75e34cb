// Drives, the system version, time, the last error, the module and resources.
#include "sim/kernel/tests/test_util.h"
#include "sim/resources.h"

#include <cstring>

namespace sim::testing {
namespace {

struct VersionCase {
    Template base;
    DWORD platform, major, minor, build;
    const char* csd;
    DWORD getVersion;
};

TEST(SystemVersion, GetVersionExPerTemplate) {
    const VersionCase cases[] = {
        {Template::Nt4, VER_PLATFORM_WIN32_NT, 4, 0, 1381, "Service Pack 6", 0x05650004},
        {Template::Nt351, VER_PLATFORM_WIN32_NT, 3, 51, 1057, "Service Pack 5", 0x04213303},
        {Template::Win95, VER_PLATFORM_WIN32_WINDOWS, 4, 0, 0x040003B6, "", 0x83B60004},
    };
    for (const VersionCase& c : cases) {
        ScopedMachine machine(c.base);
        OSVERSIONINFOA info;
        std::memset(&info, 0xAB, sizeof info);
        info.dwOSVersionInfoSize = sizeof info;
        ASSERT_TRUE(GetVersionExA(&info));
        EXPECT_EQ(info.dwPlatformId, c.platform);
        EXPECT_EQ(info.dwMajorVersion, c.major);
        EXPECT_EQ(info.dwMinorVersion, c.minor);
        EXPECT_EQ(info.dwBuildNumber, c.build);
        EXPECT_STREQ(info.szCSDVersion, c.csd);
        EXPECT_EQ(GetVersion(), c.getVersion);
    }
}

class SystemTest : public MachineTest {};

TEST_F(SystemTest, GetVersionExChecksTheSize) {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info - 1;
    SetLastError(kPoison);
    EXPECT_FALSE(GetVersionExA(&info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    OSVERSIONINFOEXA ex{};
    ex.dwOSVersionInfoSize = sizeof ex;
    ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&ex)));
    EXPECT_EQ(ex.wServicePackMajor, 6);
    static_assert(sizeof(OSVERSIONINFOA) == 148 && sizeof(OSVERSIONINFOEXA) == 156);
    static_assert(sizeof(WIN32_FIND_DATAA) == 320 && sizeof(SYSTEMTIME) == 16);
}

TEST_F(SystemTest, Drives) {
    EXPECT_EQ(GetLogicalDrives(), 0x5u) << "A: and C:";
    struct Case {
        const char* root;
        UINT type;
    };
    const Case cases[] = {
        {"C:\\", DRIVE_FIXED},
        {"c:", DRIVE_FIXED},
        {"A:\\", DRIVE_REMOVABLE},
        {"Q:\\", DRIVE_NO_ROOT_DIR},
        {"C:\\WINNT\\", DRIVE_NO_ROOT_DIR},
        {"", DRIVE_NO_ROOT_DIR},
        {nullptr, DRIVE_REMOVABLE}, // the current directory is on A:
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetDriveTypeA(c.root), c.type) << (c.root ? c.root : "NULL");

    DWORD spc = 0, bps = 0, freeClusters = 0, total = 0;
    ASSERT_TRUE(GetDiskFreeSpaceA("C:\\", &spc, &bps, &freeClusters, &total));
    EXPECT_EQ(spc * bps, 4096u);
    EXPECT_EQ(static_cast<unsigned long long>(freeClusters) * 4096, 1610612736ull);
    EXPECT_EQ(static_cast<unsigned long long>(total) * 4096, 2147483648ull);
    ASSERT_TRUE(GetDiskFreeSpaceA("A:\\", &spc, &bps, &freeClusters, &total));
    EXPECT_EQ(spc * bps, 512u);
    EXPECT_EQ(total, 2847u);
    SetLastError(kPoison);
    EXPECT_FALSE(GetDiskFreeSpaceA("Q:\\", &spc, &bps, &freeClusters, &total));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(SystemTest, TimeConversions) {
    struct Case {
        SYSTEMTIME st;
        ULONGLONG value;
    };
    const Case cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ULL},
        {{2000, 2, 2, 29, 12, 30, 45, 500}, 125963010455000000ULL},
    };
    for (const Case& c : cases) {
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft)) << c.st.wYear;
        EXPECT_EQ((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, c.value)
            << c.st.wYear;
        SYSTEMTIME back;
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_EQ(std::memcmp(&back, &c.st, sizeof back), 0) << c.st.wYear << " day of week too";
    }
    SYSTEMTIME bad = {1999, 2, 0, 29, 0, 0, 0, 0};
    FILETIME ft;
    SetLastError(kPoison);
    EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft)) << "1999 had no 29 February";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(SystemTest, FixedClockAndTimeZone) {
    EditMachineIni(machine_, [](IniFile& ini) {
        ini.Set("system", "FixedTime", "2026-12-18 09:15:30");
        ini.Set("system", "TimeZoneBias", "-60"); // one hour east of UTC
    });
    SYSTEMTIME utc, local;
    GetSystemTime(&utc);
    GetLocalTime(&local);
    EXPECT_EQ(utc.wYear, 2026);
    EXPECT_EQ(utc.wMonth, 12);
    EXPECT_EQ(utc.wDay, 18);
    EXPECT_EQ(utc.wHour, 9);
    EXPECT_EQ(utc.wMinute, 15);
    EXPECT_EQ(utc.wSecond, 30);
    EXPECT_EQ(utc.wDayOfWeek, 5) << "a Friday";
    EXPECT_EQ(local.wHour, 10);
    FILETIME a, b;
    GetSystemTimeAsFileTime(&a);
    GetSystemTimeAsFileTime(&b);
    EXPECT_EQ(CompareFileTime(&a, &b), 0) << "the clock stands still";
}

TEST_F(SystemTest, TickCountNeverGoesBack) {
    const DWORD a = GetTickCount();
    const DWORD b = GetTickCount();
    EXPECT_GE(a, 600000u);
    EXPECT_GE(b, a);
}

TEST_F(SystemTest, LastErrorIsKept) {
    SetLastError(1234);
    EXPECT_EQ(GetLastError(), 1234u);
    SetLastError(0);
    EXPECT_EQ(GetLastError(), 0u);
}

TEST_F(SystemTest, ModuleFileName) {
    char buf[MAX_PATH];
    std::memset(buf, '#', sizeof buf);
    SetLastError(kPoison);
    EXPECT_EQ(GetModuleFileNameA(nullptr, buf, sizeof buf), 12u);
    EXPECT_STREQ(buf, "A:\\SETUP.EXE");
    EXPECT_EQ(GetModuleFileNameA(GetModuleHandleA(nullptr), buf, 13), 12u) << "exact fit";

    std::memset(buf, '#', sizeof buf);
    SetLastError(kPoison);
    EXPECT_EQ(GetModuleFileNameA(nullptr, buf, 5), 5u) << "cut to fit";
    EXPECT_STREQ(buf, "A:\\S") << "and still terminated";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    EXPECT_EQ(GetModuleHandleA("setup"), GetModuleHandleA(nullptr));
    EXPECT_EQ(GetModuleHandleA("SETUP.EXE"), GetModuleHandleA(nullptr));
    SetLastError(kPoison);
    EXPECT_EQ(GetModuleHandleA("other.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

    ScopedMachine other(Template::Nt4, AttachOptions{"C:\\DIST\\INSTALL.EXE", "C:\\DIST"});
    GetModuleFileNameA(nullptr, buf, sizeof buf);
    EXPECT_STREQ(buf, "C:\\DIST\\INSTALL.EXE") << "the module path is set when attaching";
    GetCurrentDirectoryA(sizeof buf, buf);
    EXPECT_STREQ(buf, "C:\\DIST");
}

// One string-table block: strings 16..31, with 17 = "Hello" and 20 = "Caf\xe9".
std::vector<std::uint8_t> Block() {
    std::vector<std::uint8_t> data;
    auto add = [&data](const std::u16string& s) {
        data.push_back(static_cast<std::uint8_t>(s.size()));
        data.push_back(0);
        for (char16_t c : s) {
            data.push_back(static_cast<std::uint8_t>(c & 0xFF));
            data.push_back(static_cast<std::uint8_t>(c >> 8));
        }
    };
    for (int i = 16; i < 32; ++i)
        add(i == 17 ? u"Hello" : i == 20 ? u"Caf\u00e9" : u"");
    return data;
}

TEST_F(SystemTest, StringResources) {
    RegisterResources({{ResourceId::Number(6), ResourceId::Number(2), 0x0409, Block()}});
    char buf[16];
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(LoadStringA(GetModuleHandleA(nullptr), 17, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "Hello");
    EXPECT_EQ(LoadStringA(nullptr, 20, buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "Caf\xe9");
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(LoadStringA(nullptr, 17, buf, 3), 2) << "cut to fit";
    EXPECT_STREQ(buf, "He");
    EXPECT_EQ(LoadStringA(nullptr, 18, buf, sizeof buf), 0) << "an empty slot";
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(LoadStringA(nullptr, 99, buf, sizeof buf), 0) << "a missing block";

    HRSRC res = FindResourceA(nullptr, MAKEINTRESOURCEA(2), RT_STRING);
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(SizeofResource(nullptr, res), Block().size());
    EXPECT_EQ(std::memcmp(LockResource(LoadResource(nullptr, res)), Block().data(), Block().size()),
              0);
    EXPECT_EQ(FindResourceA(nullptr, "#2", RT_STRING), res);
    SetLastError(kPoison);
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(3), RT_STRING), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    SetLastError(kPoison);
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(2), RT_DIALOG), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    RegisterResources({});
}

} // namespace
} // namespace sim::testing
