// Folders, deleting, moving and copying, attributes, the current directory and the
// special folders.
#include "sim/kernel/tests/test_util.h"

#include <cstring>
#include <functional>

namespace sim::testing {
namespace {

class DirsTest : public MachineTest {};

void ExpectFails(bool ok, DWORD error, const std::string& what) {
    EXPECT_FALSE(ok) << what;
    EXPECT_EQ(GetLastError(), error) << what;
}

TEST_F(DirsTest, CreateDirectory) {
    SetLastError(kPoison);
    ASSERT_TRUE(CreateDirectoryA("C:\\TEMP\\New", nullptr));
    ExpectFails(CreateDirectoryA("C:\\temp\\NEW", nullptr), ERROR_ALREADY_EXISTS, "exists");
    ExpectFails(CreateDirectoryA("C:\\TEMP\\a\\b", nullptr), ERROR_PATH_NOT_FOUND, "no parent");
    ExpectFails(CreateDirectoryA("C:\\", nullptr), ERROR_ACCESS_DENIED, "root");
    ExpectFails(CreateDirectoryA("Q:\\x", nullptr), ERROR_PATH_NOT_FOUND, "no drive");
    MakeFile("C:\\TEMP\\file");
    ExpectFails(CreateDirectoryA("C:\\TEMP\\file\\sub", nullptr), ERROR_PATH_NOT_FOUND,
                "a file on the way");
    ASSERT_TRUE(CreateDirectoryA("C:\\TEMP\\With\\", nullptr)) << "a trailing backslash is fine";
    EXPECT_EQ(GetFileAttributesA("C:\\TEMP\\With"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
}

TEST_F(DirsTest, RemoveDirectory) {
    ASSERT_TRUE(CreateDirectoryA("C:\\TEMP\\d", nullptr));
    MakeFile("C:\\TEMP\\d\\f");
    ExpectFails(RemoveDirectoryA("C:\\TEMP\\d"), ERROR_DIR_NOT_EMPTY, "not empty");
    ExpectFails(RemoveDirectoryA("C:\\TEMP\\d\\f"), ERROR_DIRECTORY, "a file");
    ExpectFails(RemoveDirectoryA("C:\\TEMP\\none"), ERROR_FILE_NOT_FOUND, "missing");
    ASSERT_TRUE(DeleteFileA("C:\\TEMP\\d\\f"));

    ASSERT_TRUE(SetCurrentDirectoryA("C:\\TEMP\\d"));
    ExpectFails(RemoveDirectoryA("C:\\TEMP\\d"), ERROR_SHARING_VIOLATION, "current directory");
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));

    ASSERT_TRUE(SetFileAttributesA("C:\\TEMP\\d", FILE_ATTRIBUTE_READONLY));
    ExpectFails(RemoveDirectoryA("C:\\TEMP\\d"), ERROR_ACCESS_DENIED, "read-only");
    ASSERT_TRUE(SetFileAttributesA("C:\\TEMP\\d", FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(RemoveDirectoryA("C:\\TEMP\\D\\"));
    EXPECT_EQ(GetFileAttributesA("C:\\TEMP\\d"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(DirsTest, DeleteFile) {
    MakeFile("C:\\TEMP\\ro");
    ASSERT_TRUE(SetFileAttributesA("C:\\TEMP\\ro", FILE_ATTRIBUTE_READONLY));
    ExpectFails(DeleteFileA("C:\\TEMP\\ro"), ERROR_ACCESS_DENIED, "read-only");
    ExpectFails(DeleteFileA("C:\\TEMP"), ERROR_ACCESS_DENIED, "a folder");
    ExpectFails(DeleteFileA("C:\\TEMP\\none"), ERROR_FILE_NOT_FOUND, "missing");
    ExpectFails(DeleteFileA("C:\\NONE\\x"), ERROR_PATH_NOT_FOUND, "missing folder");

    MakeFile("C:\\TEMP\\open");
    HANDLE h = CreateFileA("C:\\TEMP\\open", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           0, nullptr);
    ExpectFails(DeleteFileA("C:\\TEMP\\open"), ERROR_SHARING_VIOLATION, "open elsewhere");
    CloseHandle(h);
    h = CreateFileA("C:\\TEMP\\open", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
    EXPECT_TRUE(DeleteFileA("C:\\TEMP\\open")) << "opened with delete sharing";
    CloseHandle(h);

    MakeFile("C:\\TEMP\\held.dll");
    EditMachineIni(machine_, [](IniFile& ini) { ini.Set("locks", "C:\\TEMP\\held.dll", "app"); });
    ExpectFails(DeleteFileA("c:\\temp\\HELD.DLL"), ERROR_SHARING_VIOLATION, "held by a program");
    ExpectFails(MoveFileA("C:\\TEMP\\held.dll", "C:\\TEMP\\x.dll"), ERROR_SHARING_VIOLATION,
                "held files cannot be renamed");
    EXPECT_TRUE(CopyFileA("C:\\TEMP\\held.dll", "C:\\TEMP\\copy.dll", TRUE))
        << "but they can be read";
}

TEST_F(DirsTest, MoveFile) {
    MakeFile("C:\\TEMP\\a.txt", "A");
    MakeFile("C:\\TEMP\\b.txt", "B");
    ExpectFails(MoveFileA("C:\\TEMP\\a.txt", "C:\\TEMP\\b.txt"), ERROR_ALREADY_EXISTS, "target");
    ExpectFails(MoveFileA("C:\\TEMP\\none", "C:\\TEMP\\c.txt"), ERROR_FILE_NOT_FOUND, "source");
    ExpectFails(MoveFileA("C:\\TEMP\\a.txt", "C:\\NONE\\c.txt"), ERROR_PATH_NOT_FOUND, "folder");

    ASSERT_TRUE(MoveFileA("C:\\TEMP\\a.txt", "C:\\TEMP\\A.TXT")) << "a change of case";
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA("C:\\TEMP\\a.txt", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "A.TXT");
    FindClose(h);

    ASSERT_TRUE(SetFileAttributesA("C:\\TEMP\\A.TXT", FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(MoveFileA("C:\\TEMP\\A.TXT", "C:\\WINNT\\moved.txt"))
        << "read-only files can be moved";
    EXPECT_EQ(ReadAll("C:\\WINNT\\moved.txt"), "A");
    EXPECT_EQ(GetFileAttributesA("C:\\WINNT\\moved.txt"),
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))
        << "attributes go along";

    ASSERT_TRUE(MoveFileA("C:\\TEMP\\b.txt", "A:\\b.txt")) << "files move across drives";
    EXPECT_EQ(ReadAll("A:\\b.txt"), "B");
    EXPECT_EQ(GetFileAttributesA("C:\\TEMP\\b.txt"), INVALID_FILE_ATTRIBUTES);

    ASSERT_TRUE(CreateDirectoryA("C:\\TEMP\\dir", nullptr));
    ExpectFails(MoveFileA("C:\\TEMP\\dir", "A:\\dir"), ERROR_NOT_SAME_DEVICE, "folders do not");
    ASSERT_TRUE(MoveFileA("C:\\TEMP\\dir", "C:\\renamed"));
    EXPECT_EQ(GetFileAttributesA("C:\\renamed"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));

    MakeFile("C:\\TEMP\\open.txt");
    HANDLE open = CreateFileA("C:\\TEMP\\open.txt", GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ExpectFails(MoveFileA("C:\\TEMP\\open.txt", "C:\\TEMP\\x.txt"), ERROR_SHARING_VIOLATION,
                "open without delete sharing");
    CloseHandle(open);
}

TEST_F(DirsTest, CopyFile) {
    MakeFile("C:\\TEMP\\src.txt", "source");
    ASSERT_TRUE(SetFileAttributesA("C:\\TEMP\\src.txt", FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(CopyFileA("C:\\TEMP\\src.txt", "C:\\TEMP\\dst.txt", TRUE));
    EXPECT_EQ(ReadAll("C:\\TEMP\\dst.txt"), "source");
    EXPECT_EQ(GetFileAttributesA("C:\\TEMP\\dst.txt"),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));

    ExpectFails(CopyFileA("C:\\TEMP\\src.txt", "C:\\TEMP\\dst.txt", TRUE), ERROR_FILE_EXISTS,
                "fail if exists");
    MakeFile("C:\\TEMP\\src2.txt", "second");
    EXPECT_TRUE(CopyFileA("C:\\TEMP\\src2.txt", "C:\\TEMP\\dst.txt", FALSE));
    EXPECT_EQ(ReadAll("C:\\TEMP\\dst.txt"), "second");

    ASSERT_TRUE(SetFileAttributesA("C:\\TEMP\\dst.txt", FILE_ATTRIBUTE_READONLY));
    ExpectFails(CopyFileA("C:\\TEMP\\src.txt", "C:\\TEMP\\dst.txt", FALSE), ERROR_ACCESS_DENIED,
                "read-only target");
    ExpectFails(CopyFileA("C:\\TEMP\\none", "C:\\TEMP\\x", FALSE), ERROR_FILE_NOT_FOUND, "source");
    ExpectFails(CopyFileA("C:\\TEMP\\src.txt", "C:\\NONE\\x", FALSE), ERROR_PATH_NOT_FOUND,
                "folder");

    FILETIME before, after;
    HANDLE h = CreateFileA("C:\\TEMP\\src.txt", GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    GetFileTime(h, nullptr, nullptr, &before);
    CloseHandle(h);
    ASSERT_TRUE(CopyFileA("C:\\TEMP\\src.txt", "A:\\copy.txt", FALSE));
    h = CreateFileA("A:\\copy.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                    nullptr);
    GetFileTime(h, nullptr, nullptr, &after);
    CloseHandle(h);
    EXPECT_EQ(CompareFileTime(&before, &after), 0) << "a copy keeps the last-write time";
}

struct AttrCase {
    DWORD set;
    DWORD expected;
};

TEST_F(DirsTest, AttributesTable) {
    MakeFile("C:\\TEMP\\f");
    const AttrCase cases[] = {
        /* 0 */ {FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_NORMAL},
        /* 1 */ {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY},
        /* 2 */
        {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
        /* 3 */ {FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_ARCHIVE},
        /* 4 */ {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY},
        /* 5 */ {FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_TRUE(SetFileAttributesA("C:\\TEMP\\f", cases[i].set)) << "row " << i;
        EXPECT_EQ(GetFileAttributesA("c:\\temp\\F"), cases[i].expected) << "row " << i;
    }
    machine_.Reattach();
    EXPECT_EQ(GetFileAttributesA("C:\\TEMP\\f"), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN))
        << "attributes are kept for the next process";

    EXPECT_EQ(GetFileAttributesA("C:\\"),
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN |
                                 FILE_ATTRIBUTE_SYSTEM));
    EXPECT_EQ(GetFileAttributesA("A:\\"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    SetLastError(kPoison);
    EXPECT_EQ(GetFileAttributesA("C:\\TEMP\\none"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    ExpectFails(SetFileAttributesA("C:\\TEMP\\none", FILE_ATTRIBUTE_NORMAL), ERROR_FILE_NOT_FOUND,
                "missing");
}

TEST_F(DirsTest, CurrentDirectory) {
    char buf[MAX_PATH];
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), 3u);
    EXPECT_STREQ(buf, "A:\\") << "the machine's starting directory";

    ASSERT_TRUE(SetCurrentDirectoryA("c:\\winnt\\SYSTEM32\\"));
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), 17u);
    EXPECT_STREQ(buf, "c:\\winnt\\SYSTEM32") << "kept as given, without the trailing backslash";
    ASSERT_TRUE(SetCurrentDirectoryA(".."));
    GetCurrentDirectoryA(sizeof buf, buf);
    EXPECT_STREQ(buf, "c:\\winnt");

    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(GetCurrentDirectoryA(8, buf), 9u) << "one short";
    EXPECT_EQ(buf[0], '#');
    EXPECT_EQ(GetCurrentDirectoryA(9, buf), 8u) << "exact fit";
    EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), 9u);

    MakeFile("C:\\TEMP\\f");
    ExpectFails(SetCurrentDirectoryA("C:\\TEMP\\f"), ERROR_DIRECTORY, "a file");
    ExpectFails(SetCurrentDirectoryA("C:\\TEMP\\none"), ERROR_FILE_NOT_FOUND, "missing");
    ExpectFails(SetCurrentDirectoryA("C:\\none\\x"), ERROR_PATH_NOT_FOUND, "missing parent");
    ExpectFails(SetCurrentDirectoryA("Q:\\"), ERROR_PATH_NOT_FOUND, "missing drive");
}

struct FolderCase {
    const char* name;
    std::function<UINT(LPSTR, UINT)> call;
    const char* expected;
};

TEST_F(DirsTest, SpecialFoldersAndBufferSizes) {
    const FolderCase cases[] = {
        {"windows", [](LPSTR b, UINT n) { return GetWindowsDirectoryA(b, n); }, "C:\\WINNT"},
        {"system", [](LPSTR b, UINT n) { return GetSystemDirectoryA(b, n); },
         "C:\\WINNT\\system32"},
        {"temp", [](LPSTR b, UINT n) { return static_cast<UINT>(GetTempPathA(n, b)); },
         "C:\\TEMP\\"},
    };
    for (const FolderCase& c : cases) {
        const auto len = static_cast<UINT>(std::strlen(c.expected));
        char buf[MAX_PATH];
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(c.call(buf, len + 1), len) << c.name << " exact fit";
        EXPECT_STREQ(buf, c.expected) << c.name;
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(c.call(buf, len), len + 1) << c.name << " one short";
        EXPECT_EQ(buf[0], '#') << c.name;
        EXPECT_EQ(c.call(nullptr, 0), len + 1) << c.name << " empty";
    }
}

} // namespace
} // namespace sim::testing
