// CreateFileA and the calls on file handles: dispositions, attributes, sharing between
// handles and against other programs, reading, writing, seeking, times and disk space.
#include "sim/kernel/tests/test_util.h"

#include <cstring>
#include <vector>

namespace sim::testing {
namespace {

class FilesTest : public MachineTest {};

enum class Setup { None, File, ReadOnly, Hidden, Folder, Locked };

struct OpenCase {
    const char* what;
    Setup setup;
    const char* path; // "" = C:\TEMP\f.txt
    DWORD access;
    DWORD share;
    DWORD disposition;
    DWORD flags;
    DWORD error;     // 0: the open succeeds
    DWORD lastError; // on success
};

constexpr DWORD R = GENERIC_READ;
constexpr DWORD W = GENERIC_WRITE;
constexpr DWORD SR = FILE_SHARE_READ;
constexpr DWORD SW = FILE_SHARE_WRITE;

const OpenCase kOpenCases[] = {
    {"open missing", Setup::None, "", R, 0, OPEN_EXISTING, 0, ERROR_FILE_NOT_FOUND, 0},
    {"open in missing folder", Setup::None, "C:\\NOPE\\f.txt", R, 0, OPEN_EXISTING, 0,
     ERROR_PATH_NOT_FOUND, 0},
    {"create in missing folder", Setup::None, "C:\\NOPE\\f.txt", W, 0, CREATE_ALWAYS, 0,
     ERROR_PATH_NOT_FOUND, 0},
    {"create new over existing", Setup::File, "", W, 0, CREATE_NEW, 0, ERROR_FILE_EXISTS, 0},
    {"create always over existing", Setup::File, "", W, 0, CREATE_ALWAYS, 0, 0,
     ERROR_ALREADY_EXISTS},
    {"create always new", Setup::None, "", W, 0, CREATE_ALWAYS, 0, 0, 0},
    {"open always missing", Setup::None, "", R | W, 0, OPEN_ALWAYS, 0, 0, 0},
    {"open always existing", Setup::File, "", R, 0, OPEN_ALWAYS, 0, 0, ERROR_ALREADY_EXISTS},
    {"truncate without write", Setup::File, "", R, 0, TRUNCATE_EXISTING, 0, ERROR_INVALID_PARAMETER,
     0},
    {"truncate missing", Setup::None, "", W, 0, TRUNCATE_EXISTING, 0, ERROR_FILE_NOT_FOUND, 0},
    {"write read-only", Setup::ReadOnly, "", W, 0, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED, 0},
    {"read read-only", Setup::ReadOnly, "", R, 0, OPEN_EXISTING, 0, 0, 0},
    {"overwrite read-only", Setup::ReadOnly, "", W, 0, CREATE_ALWAYS, 0, ERROR_ACCESS_DENIED, 0},
    {"overwrite hidden as normal", Setup::Hidden, "", W, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
     ERROR_ACCESS_DENIED, 0},
    {"overwrite hidden as hidden", Setup::Hidden, "", W, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, 0,
     ERROR_ALREADY_EXISTS},
    {"folder", Setup::Folder, "C:\\TEMP\\dir", R, 0, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED, 0},
    {"folder with backup semantics", Setup::Folder, "C:\\TEMP\\dir", R, SR, OPEN_EXISTING,
     FILE_FLAG_BACKUP_SEMANTICS, 0, 0},
    {"bad disposition", Setup::None, "", R, 0, 0, 0, ERROR_INVALID_PARAMETER, 0},
    {"missing drive", Setup::None, "Q:\\f.txt", R, 0, OPEN_EXISTING, 0, ERROR_PATH_NOT_FOUND, 0},
    {"network path", Setup::None, "\\\\srv\\share\\f.txt", R, 0, OPEN_EXISTING, 0,
     ERROR_BAD_NETPATH, 0},
    {"locked, for writing", Setup::Locked, "", W, SR | SW, OPEN_EXISTING, 0,
     ERROR_SHARING_VIOLATION, 0},
    {"locked, reading shared", Setup::Locked, "", R, SR, OPEN_EXISTING, 0, 0, 0},
    {"locked, reading alone", Setup::Locked, "", R, 0, OPEN_EXISTING, 0, ERROR_SHARING_VIOLATION,
     0},
    {"locked, no data access", Setup::Locked, "", 0, 0, OPEN_EXISTING, 0, 0, 0},
    {"trailing backslash on a file", Setup::File, "C:\\TEMP\\f.txt\\", R, 0, OPEN_EXISTING, 0,
     ERROR_INVALID_NAME, 0},
    {"create new over a folder", Setup::Folder, "C:\\TEMP\\dir", W, 0, CREATE_NEW, 0,
     ERROR_FILE_EXISTS, 0},
    {"create new over a folder, backup semantics", Setup::Folder, "C:\\TEMP\\dir", R, 0, CREATE_NEW,
     FILE_FLAG_BACKUP_SEMANTICS, ERROR_FILE_EXISTS, 0},
    {"create always over a folder", Setup::Folder, "C:\\TEMP\\dir", W, 0, CREATE_ALWAYS, 0,
     ERROR_ACCESS_DENIED, 0},
    {"missing, created with a trailing backslash", Setup::None, "C:\\TEMP\\new.txt\\", W, 0,
     CREATE_ALWAYS, 0, ERROR_FILE_NOT_FOUND, 0},
    {"missing, created new with a trailing backslash", Setup::None, "C:\\TEMP\\new.txt\\", W, 0,
     CREATE_NEW, 0, ERROR_FILE_NOT_FOUND, 0},
    {"missing, opened always with a trailing backslash", Setup::None, "C:\\TEMP\\new.txt\\", R | W,
     0, OPEN_ALWAYS, 0, ERROR_FILE_NOT_FOUND, 0},
    {"missing, opened with a trailing backslash", Setup::None, "C:\\TEMP\\new.txt\\", R, 0,
     OPEN_EXISTING, 0, ERROR_FILE_NOT_FOUND, 0},
    {"the null device", Setup::None, "nul", R | W, 0, OPEN_EXISTING, 0, 0, 0},
    {"the null device in a folder", Setup::None, "C:\\TEMP\\NUL.txt", W, 0, CREATE_NEW, 0, 0, 0},
    {"the null device by its device name", Setup::None, "\\\\.\\NUL", R, 0, OPEN_EXISTING, 0, 0, 0},
    {"a device the machine lacks", Setup::None, "C:\\TEMP\\com1", R | W, 0, OPEN_EXISTING, 0,
     ERROR_FILE_NOT_FOUND, 0},
};

DWORD FreeClustersOfC() {
    DWORD perCluster = 0, bytes = 0, free = 0, total = 0;
    EXPECT_TRUE(GetDiskFreeSpaceA("C:\\", &perCluster, &bytes, &free, &total));
    return free;
}

// No name is no path.
TEST(FilesOpen, NoNameIsNoPath) {
    ScopedMachine machine;
    for (LPCSTR name : {static_cast<LPCSTR>(nullptr), ""}) {
        SetLastError(kPoison);
        EXPECT_EQ(CreateFileA(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND))
            << (name ? "\"\"" : "NULL");
    }
    SetLastError(kPoison);
    EXPECT_FALSE(DeleteFileA(""));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// The null device keeps nothing: writes vanish, reads end at once, no file is made and no
// space is used; every open shares it.
TEST(FilesOpen, TheNullDevice) {
    ScopedMachine machine;
    const DWORD before = FreeClustersOfC();
    HANDLE a = CreateFileA("C:\\TEMP\\nul.log", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, 0, nullptr);
    HANDLE b = CreateFileA("NUL", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    ASSERT_NE(b, INVALID_HANDLE_VALUE) << "an open without sharing does not exclude another";
    const std::string data(10000, 'x');
    DWORD n = kPoison;
    ASSERT_TRUE(WriteFile(a, data.data(), static_cast<DWORD>(data.size()), &n, nullptr));
    EXPECT_EQ(n, data.size());
    ASSERT_TRUE(WriteFile(b, data.data(), 3, &n, nullptr));
    EXPECT_EQ(n, 3u);
    char buf[16];
    std::memset(buf, 'p', sizeof buf);
    n = kPoison;
    EXPECT_TRUE(ReadFile(a, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(buf[0], 'p');
    EXPECT_TRUE(CloseHandle(a));
    EXPECT_TRUE(CloseHandle(b));
    EXPECT_FALSE(std::filesystem::exists(machine.HostPath("C:\\TEMP\\nul.log")));
    EXPECT_FALSE(std::filesystem::exists(machine.HostPath("C:\\TEMP\\nul")));
    EXPECT_EQ(FreeClustersOfC(), before);
}

// A file deleted while open with delete sharing: the name stays, delete-pending, until the
// last handle closes, and cannot be opened or looked at meanwhile.
TEST(FilesOpen, DeletingAnOpenFileWaitsForItsLastHandle) {
    struct Case {
        const char* what;
        int handles; // opened with delete sharing before the delete
        bool detach; // the process ends instead of closing them
    };
    const Case cases[] = {
        {"one handle", 1, false},
        {"two handles", 2, false},
        {"the process ends", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedMachine machine;
        const char* path = "C:\\TEMP\\busy.txt";
        MakeFile(path, std::string(10000, 'b'));
        const DWORD full = FreeClustersOfC();
        std::vector<HANDLE> open;
        for (int i = 0; i < c.handles; ++i) {
            open.push_back(CreateFileA(path, GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_NE(open.back(), INVALID_HANDLE_VALUE);
        }
        SetLastError(kPoison);
        ASSERT_TRUE(DeleteFileA(path));

        SetLastError(kPoison);
        EXPECT_EQ(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        SetLastError(kPoison);
        EXPECT_EQ(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        SetLastError(kPoison);
        EXPECT_EQ(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        SetLastError(kPoison);
        EXPECT_FALSE(DeleteFileA(path));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_TRUE(std::filesystem::exists(machine.HostPath(path))) << "the name stays";

        char buf[4] = {};
        DWORD n = 0;
        EXPECT_TRUE(ReadFile(open[0], buf, 3, &n, nullptr)) << "open handles still read";
        EXPECT_STREQ(buf, "bbb");
        if (c.detach) {
            machine.Reattach();
        } else {
            for (std::size_t i = 0; i < open.size(); ++i) {
                EXPECT_TRUE(std::filesystem::exists(machine.HostPath(path))) << "handle " << i;
                EXPECT_TRUE(CloseHandle(open[i]));
            }
        }
        EXPECT_FALSE(std::filesystem::exists(machine.HostPath(path))) << "gone at the last close";
        SetLastError(kPoison);
        EXPECT_EQ(GetFileAttributesA(path), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        EXPECT_EQ(FreeClustersOfC(), full + 3) << "its three clusters are given back";
        MakeFile(path, "new");
        EXPECT_EQ(ReadAll(path), "new") << "the name is free again";
    }
}

TEST(FilesOpen, CreateFileTable) {
    for (const OpenCase& c : kOpenCases) {
        ScopedMachine machine;
        const std::string path = *c.path ? c.path : "C:\\TEMP\\f.txt";
        const std::string target = path.back() == '\\' ? path.substr(0, path.size() - 1) : path;
        switch (c.setup) {
        case Setup::None:
            break;
        case Setup::File:
            MakeFile(target, "old");
            break;
        case Setup::ReadOnly:
            MakeFile(path, "old");
            ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
            break;
        case Setup::Hidden:
            MakeFile(path, "old");
            ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
            break;
        case Setup::Folder:
            ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
            break;
        case Setup::Locked:
            MakeFile(path, "old");
            EditMachineIni(machine, [&](IniFile& ini) { ini.Set("locks", path, "scanner.exe"); });
            break;
        }
        SetLastError(kPoison);
        HANDLE h =
            CreateFileA(path.c_str(), c.access, c.share, nullptr, c.disposition, c.flags, nullptr);
        if (c.error) {
            EXPECT_EQ(h, INVALID_HANDLE_VALUE) << c.what;
            EXPECT_EQ(GetLastError(), c.error) << c.what;
            continue;
        }
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << c.what << " error " << GetLastError();
        EXPECT_EQ(GetLastError(), c.lastError) << c.what;
        EXPECT_TRUE(CloseHandle(h)) << c.what;
    }
}

TEST_F(FilesTest, CreateAlwaysTruncatesAndSetsAttributes) {
    MakeFile("C:\\TEMP\\f.txt", "old contents");
    HANDLE h = CreateFileA("C:\\TEMP\\f.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_HIDDEN, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(h, nullptr), 0u);
    CloseHandle(h);
    EXPECT_EQ(GetFileAttributesA("C:\\TEMP\\f.txt"),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
}

struct ShareCase {
    DWORD access1, share1, access2, share2;
    bool secondOpens;
};

TEST_F(FilesTest, SharingBetweenHandles) {
    MakeFile("C:\\TEMP\\s.txt", "data");
    const ShareCase cases[] = {
        /* 0 */ {R, SR, R, SR, true},
        /* 1 */ {R, SR, W, SR, false},
        /* 2 */ {R, SR | SW, W, SR, true},
        /* 3 */ {W, 0, R, SR | SW, false},
        /* 4 */ {R, SR, R, 0, false},
        /* 5 */ {0, 0, R, 0, true},
        /* 6 */ {R, 0, 0, 0, true},
        /* 7 */ {R | W, SR | SW, R | W, SR | SW, true},
        /* 8 */ {W, SR, R, SR, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const ShareCase& c = cases[i];
        HANDLE first =
            CreateFileA("C:\\TEMP\\s.txt", c.access1, c.share1, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(first, INVALID_HANDLE_VALUE) << "row " << i;
        SetLastError(kPoison);
        HANDLE second =
            CreateFileA("C:\\TEMP\\S.TXT", c.access2, c.share2, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens) << "row " << i;
        if (second != INVALID_HANDLE_VALUE)
            CloseHandle(second);
        else
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << "row " << i;
        CloseHandle(first);
    }
    // Once the first handle is closed nothing stands in the way.
    HANDLE h = CreateFileA("C:\\TEMP\\s.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

TEST_F(FilesTest, ReadWriteAndSeek) {
    HANDLE h = CreateFileA("C:\\TEMP\\rw.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = kPoison;
    ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
    EXPECT_EQ(n, 11u);
    EXPECT_EQ(GetFileSize(h, nullptr), 11u);

    EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);
    char buf[32] = {};
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(n, 5u);
    EXPECT_STREQ(buf, "world");

    n = kPoison;
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr)) << "reading at the end succeeds";
    EXPECT_EQ(n, 0u);

    EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 6u);
    EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_CURRENT), 4u);
    SetLastError(kPoison);
    EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 4u) << "a failed seek moves nothing";
    SetLastError(kPoison);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    LONG high = 0;
    EXPECT_EQ(SetFilePointer(h, 20, &high, FILE_BEGIN), 20u) << "past the end is allowed";
    EXPECT_EQ(high, 0);
    ASSERT_TRUE(WriteFile(h, "!", 1, &n, nullptr));
    EXPECT_EQ(GetFileSize(h, nullptr), 21u);

    EXPECT_EQ(SetFilePointer(h, 5, nullptr, FILE_BEGIN), 5u);
    ASSERT_TRUE(SetEndOfFile(h));
    DWORD sizeHigh = kPoison;
    EXPECT_EQ(GetFileSize(h, &sizeHigh), 5u);
    EXPECT_EQ(sizeHigh, 0u);
    CloseHandle(h);
    EXPECT_EQ(ReadAll("C:\\TEMP\\rw.bin"), "hello");
}

TEST_F(FilesTest, AccessIsCheckedPerHandle) {
    MakeFile("C:\\TEMP\\a.txt", "abc");
    char buf[4];
    DWORD n;
    HANDLE reader =
        CreateFileA("C:\\TEMP\\a.txt", GENERIC_READ, SR | SW, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE writer =
        CreateFileA("C:\\TEMP\\a.txt", GENERIC_WRITE, SR | SW, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    SetLastError(kPoison);
    EXPECT_FALSE(WriteFile(reader, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    SetLastError(kPoison);
    EXPECT_FALSE(ReadFile(writer, buf, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    SetLastError(kPoison);
    EXPECT_FALSE(SetEndOfFile(reader));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    FILETIME ft = {1, 1};
    SetLastError(kPoison);
    EXPECT_FALSE(SetFileTime(reader, nullptr, nullptr, &ft));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(reader);
    CloseHandle(writer);
}

TEST_F(FilesTest, BadHandles) {
    char buf[4];
    DWORD n;
    HANDLE bogus = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x1234));
    struct Call {
        const char* name;
        bool ok;
    };
    SetLastError(kPoison);
    const Call calls[] = {
        {"ReadFile", ReadFile(bogus, buf, 1, &n, nullptr) != FALSE},
        {"WriteFile", WriteFile(bogus, buf, 1, &n, nullptr) != FALSE},
        {"SetFilePointer",
         SetFilePointer(bogus, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER},
        {"GetFileSize", GetFileSize(bogus, nullptr) != INVALID_FILE_SIZE},
        {"SetEndOfFile", SetEndOfFile(bogus) != FALSE},
        {"GetFileTime", GetFileTime(bogus, nullptr, nullptr, nullptr) != FALSE},
        {"CloseHandle", CloseHandle(bogus) != FALSE},
    };
    for (const Call& c : calls)
        EXPECT_FALSE(c.ok) << c.name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    HANDLE h = CreateFileA("C:\\TEMP\\c.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_TRUE(CloseHandle(h));
    SetLastError(kPoison);
    EXPECT_FALSE(CloseHandle(h)) << "a handle closes once";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(FilesTest, FileTimesRoundTripAndSurviveAProcess) {
    MakeFile("C:\\TEMP\\t.txt", "x");
    SYSTEMTIME st = {1997, 3, 0, 14, 9, 30, 15, 0};
    FILETIME written, created;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &written));
    st.wYear = 1996;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &created));
    HANDLE h = CreateFileA("C:\\TEMP\\t.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_TRUE(SetFileTime(h, &created, nullptr, &written));
    CloseHandle(h);

    machine_.Reattach();
    h = CreateFileA("C:\\TEMP\\t.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME c, a, w;
    ASSERT_TRUE(GetFileTime(h, &c, &a, &w));
    CloseHandle(h);
    EXPECT_EQ(CompareFileTime(&w, &written), 0);
    EXPECT_EQ(CompareFileTime(&c, &created), 0);
    EXPECT_EQ(CompareFileTime(&a, &written), 0) << "access time follows the last write";

    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA("C:\\TEMP\\t.txt", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    FindClose(find);
    EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &written), 0);
    EXPECT_EQ(CompareFileTime(&data.ftCreationTime, &created), 0);
}

TEST_F(FilesTest, WritingMarksTheFileForArchiving) {
    MakeFile("C:\\TEMP\\ar.txt", "x");
    ASSERT_TRUE(SetFileAttributesA("C:\\TEMP\\ar.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA("C:\\TEMP\\ar.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    HANDLE h =
        CreateFileA("C:\\TEMP\\ar.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD n;
    WriteFile(h, "y", 1, &n, nullptr);
    CloseHandle(h);
    EXPECT_EQ(GetFileAttributesA("C:\\TEMP\\ar.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
}

TEST_F(FilesTest, DuplicatedHandlesShareTheOpenFile) {
    MakeFile("C:\\TEMP\\d.txt", "abcdef");
    HANDLE h = CreateFileA("C:\\TEMP\\d.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    HANDLE dup = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &dup, 0, FALSE,
                                DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE));
    SetLastError(kPoison);
    EXPECT_FALSE(CloseHandle(h)) << "the source was closed by the duplication";
    char buf[8] = {};
    DWORD n = 0;
    ASSERT_TRUE(ReadFile(dup, buf, 3, &n, nullptr));
    EXPECT_STREQ(buf, "abc");
    HANDLE other = CreateFileA("C:\\TEMP\\d.txt", GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE) << "the duplicate keeps the original's exclusive open";

    BY_HANDLE_FILE_INFORMATION info;
    ASSERT_TRUE(GetFileInformationByHandle(dup, &info));
    EXPECT_EQ(info.nFileSizeLow, 6u);
    EXPECT_EQ(info.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(info.nNumberOfLinks, 1u);
    CloseHandle(dup);
}

// Every call that moves the file pointer is seen by the next one, also through a
// duplicated handle, which shares the pointer as it shares the open file.
TEST_F(FilesTest, FilePointerFollowsEveryCall) {
    HANDLE h = CreateFileA("C:\\TEMP\\p.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 10u);
    EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_CURRENT), 6u);
    char buf[8] = {};
    ASSERT_TRUE(ReadFile(h, buf, 2, &n, nullptr));
    EXPECT_STREQ(buf, "67");
    ASSERT_TRUE(WriteFile(h, "AB", 2, &n, nullptr)); // over bytes 8 and 9: no growth
    EXPECT_EQ(GetFileSize(h, nullptr), 10u);
    ASSERT_TRUE(WriteFile(h, "C", 1, &n, nullptr));
    EXPECT_EQ(GetFileSize(h, nullptr), 11u);

    OVERLAPPED at{};
    at.Offset = 2;
    ASSERT_TRUE(WriteFile(h, "xy", 2, &n, &at));
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 4u) << "after the positioned write";
    at.Offset = 8;
    ASSERT_TRUE(ReadFile(h, buf, 3, &n, &at));
    EXPECT_EQ(std::string(buf, 3), "ABC");
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 11u) << "after the positioned read";

    HANDLE dup = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &dup, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    EXPECT_EQ(SetFilePointer(dup, 5, nullptr, FILE_BEGIN), 5u);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 5u) << "the duplicate moved it";
    ASSERT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(GetFileSize(dup, nullptr), 5u);
    ASSERT_TRUE(WriteFile(dup, "!", 1, &n, nullptr));
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 6u);
    CloseHandle(dup);
    CloseHandle(h);
    EXPECT_EQ(ReadAll("C:\\TEMP\\p.bin"), "01xy4!");
}

TEST_F(FilesTest, DeleteOnClose) {
    HANDLE h = CreateFileA("C:\\TEMP\\gone.tmp", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_NE(GetFileAttributesA("C:\\TEMP\\gone.tmp"), INVALID_FILE_ATTRIBUTES);
    CloseHandle(h);
    EXPECT_EQ(GetFileAttributesA("C:\\TEMP\\gone.tmp"), INVALID_FILE_ATTRIBUTES);
}

class DiskFullTest : public MachineTest {
protected:
    void SetUp() override {
        // Two 4096-byte clusters free on C:.
        EditMachineIni(machine_,
                       [](IniFile& ini) { ini.Set("drives", "C", "fixed,4096,1048576,8192"); });
    }
    DWORD FreeClusters() {
        DWORD spc, bps, free, total;
        EXPECT_TRUE(GetDiskFreeSpaceA("C:\\", &spc, &bps, &free, &total));
        return free;
    }
};

TEST_F(DiskFullTest, WritesUseUpFreeSpaceAndFailWhenItEnds) {
    HANDLE h = CreateFileA("C:\\TEMP\\big.bin", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::vector<char> block(4097, 'x');
    DWORD n = kPoison;
    ASSERT_TRUE(WriteFile(h, block.data(), 4097, &n, nullptr)) << "two clusters";
    EXPECT_EQ(FreeClusters(), 0u);
    ASSERT_TRUE(WriteFile(h, block.data(), 4095, &n, nullptr)) << "fills the second cluster";
    n = kPoison;
    SetLastError(kPoison);
    EXPECT_FALSE(WriteFile(h, block.data(), 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(GetFileSize(h, nullptr), 8192u) << "a refused write writes nothing";
    CloseHandle(h);

    machine_.Reattach();
    EXPECT_EQ(FreeClusters(), 0u) << "the free space is kept in machine.ini";
    SetLastError(kPoison);
    EXPECT_FALSE(CopyFileA("C:\\TEMP\\big.bin", "C:\\TEMP\\copy.bin", TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(GetFileAttributesA("C:\\TEMP\\copy.bin"), INVALID_FILE_ATTRIBUTES);

    ASSERT_TRUE(DeleteFileA("C:\\TEMP\\big.bin"));
    EXPECT_EQ(FreeClusters(), 2u);
}

TEST_F(DiskFullTest, TruncatingGivesSpaceBack) {
    HANDLE h = CreateFileA("C:\\TEMP\\t.bin", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    std::vector<char> block(8192, 'x');
    DWORD n;
    ASSERT_TRUE(WriteFile(h, block.data(), 8192, &n, nullptr));
    SetFilePointer(h, 100, nullptr, FILE_BEGIN);
    ASSERT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(FreeClusters(), 1u);
    CloseHandle(h);
    h = CreateFileA("C:\\TEMP\\t.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_EQ(FreeClusters(), 2u);
    ASSERT_TRUE(WriteFile(h, block.data(), 4096, &n, nullptr));
    CloseHandle(h);
    machine_.Reattach();
    EXPECT_EQ(FreeClusters(), 1u) << "machine.ini has the space as the handle left it";
}

TEST_F(FilesTest, StatOnWindowsPaths) {
    MakeFile("C:\\TEMP\\s.exe", "12345");
    ASSERT_TRUE(SetFileAttributesA("C:\\TEMP\\s.exe", FILE_ATTRIBUTE_READONLY));
    struct _stat st;
    ASSERT_EQ(_stat("c:\\temp\\S.EXE", &st), 0);
    EXPECT_EQ(st.st_size, 5);
    EXPECT_EQ(st.st_mode & _S_IFMT, _S_IFREG);
    EXPECT_TRUE(st.st_mode & _S_IEXEC);
    EXPECT_FALSE(st.st_mode & _S_IWRITE) << "read-only";
    EXPECT_EQ(st.st_dev, 2u) << "drive C: is 2";
    ASSERT_EQ(_stat("C:\\TEMP", &st), 0);
    EXPECT_EQ(st.st_mode & _S_IFMT, _S_IFDIR);
    EXPECT_EQ(_stat("C:\\", &st), 0);

    errno = 0;
    EXPECT_EQ(_stat("C:\\TEMP\\", &st), -1) << "a trailing backslash is refused but at a root";
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(_stat("C:\\TEMP\\missing", &st), -1);
    EXPECT_EQ(_stat("C:\\TEMP\\*.exe", &st), -1);
}

} // namespace
} // namespace sim::testing
