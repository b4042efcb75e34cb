// Full path names, letter case, and short names.
#include "sim/kernel/tests/test_util.h"

#include <cstring>

namespace sim::testing {
namespace {

// Pins down how path names are resolved, matched, shortened and refused by the simulated file
// calls. The fixture gives its tests a known current directory, against which relative names
// resolve. Full and short names are checked through tables of inputs and expected results, with
// output buffers filled beforehand so that a write, or the lack of one, shows up. The other tests
// create entries through the simulated calls or directly on the host, then look them up under a
// different case, a short name or the host's own spelling.
class PathsTest : public MachineTest {
protected:
    // Rows such as "x.txt", "..\\x", "C:x" and "." have this folder in their expected results, so
    // changing it breaks both tables. A failed assertion here keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(SetCurrentDirectoryA("C:\\WINNT\\system32")); }
};

struct FullCase {
    const char* input;
    const char* full;
    // Compared as a string, so the returned pointer has to lead to the last component and run to
    // the end of the result.
    const char* filePart; // nullptr: none
};

// None of these paths is created first: resolving is done on the text. In row 7 the second ".." is
// already at the root and stays there, giving "C:\\B". Row 6 names a drive without a current
// directory of its own, so it starts at the root of A:. Row 8 loses its trailing dot and row 12
// its trailing blanks. The row numbers are positions in the array, which is what a failure prints,
// so a row added in the middle means renumbering the rest.
const FullCase kFullCases[] = {
    /*  0 */ {"C:\\A\\B", "C:\\A\\B", "B"},
    /*  1 */ {"C:/A/B/", "C:\\A\\B\\", nullptr},
    /*  2 */ {"x.txt", "C:\\WINNT\\system32\\x.txt", "x.txt"},
    /*  3 */ {"..\\x", "C:\\WINNT\\x", "x"},
    /*  4 */ {"\\x", "C:\\x", "x"},
    /*  5 */ {"C:x", "C:\\WINNT\\system32\\x", "x"},
    /*  6 */ {"A:x", "A:\\x", "x"},
    /*  7 */ {"C:\\A\\..\\..\\B", "C:\\B", "B"},
    /*  8 */ {"C:\\A\\.\\B.", "C:\\A\\B", "B"},
    /*  9 */ {"C:\\A\\\\B", "C:\\A\\B", "B"},
    /* 10 */ {"c:\\a", "c:\\a", "a"},
    /* 11 */ {"\\\\server\\share\\x", "\\\\server\\share\\x", "x"},
    /* 12 */ {"C:\\A\\B  ", "C:\\A\\B", "B"},
    /* 13 */ {"C:\\", "C:\\", nullptr},
    /* 14 */ {".", "C:\\WINNT\\system32", "system32"},
    /* 15 */ {"\\\\.\\VelPciCheck", "\\\\.\\VelPciCheck", "VelPciCheck"},
    // DOS device names, in any folder and with any extension, are the devices, which have
    // no file part.
    /* 16 */ {"NUL", "\\\\.\\NUL", nullptr},
    /* 17 */ {"C:\\TEMP\\nul.txt", "\\\\.\\nul", nullptr},
    /* 18 */ {"C:\\no\\such\\folder\\Com1.log.old", "\\\\.\\Com1", nullptr},
    /* 19 */ {"lpt9", "\\\\.\\lpt9", nullptr},
    /* 20 */ {"con  ", "\\\\.\\con", nullptr},
    /* 21 */ {"C:aux:", "\\\\.\\aux", nullptr},
    /* 22 */ {"C:\\A\\prn", "\\\\.\\prn", nullptr},
    // Names that only look like one are files.
    /* 23 */ {"C:\\A\\null", "C:\\A\\null", "null"},
    /* 24 */ {"C:\\A\\COM0", "C:\\A\\COM0", "COM0"},
    /* 25 */ {"C:\\A\\LPT10", "C:\\A\\LPT10", "LPT10"},
    /* 26 */ {"C:\\NUL\\x.txt", "C:\\NUL\\x.txt", "x.txt"},
    /* 27 */ {"C:\\A\\con x.txt", "C:\\A\\con x.txt", "con x.txt"},
    /* 28 */ {"C:\\A\\nulfile", "C:\\A\\nulfile", "nulfile"},
};

TEST_F(PathsTest, GetFullPathNameTable) {
    for (std::size_t i = 0; i < std::size(kFullCases); ++i) {
        const FullCase& c = kFullCases[i];
        char buf[MAX_PATH];
        std::memset(buf, '#', sizeof buf);
        // An address that is neither null nor a real string: rows without a file part pass only if
        // the call itself stores null.
        LPSTR part = reinterpret_cast<LPSTR>(1);
        SetLastError(kPoison);
        const DWORD n = GetFullPathNameA(c.input, sizeof buf, buf, &part);
        // The count leaves out the terminating zero: row 0 gives 6 for "C:\\A\\B".
        EXPECT_EQ(n, std::strlen(c.full)) << "row " << i;
        EXPECT_STREQ(buf, c.full) << "row " << i;
        if (c.filePart)
            EXPECT_STREQ(part, c.filePart) << "row " << i;
        else
            EXPECT_EQ(part, nullptr) << "row " << i;
    }
}

// On success the result is the length without the zero; on a short buffer it is the size needed
// with the zero. Here the name has 23 characters: 24 bytes succeed and return 23, while 23 bytes
// fail and return 24. A caller can thus tell the cases apart by comparing the result with the size
// it passed.
TEST_F(PathsTest, GetFullPathNameBufferSizes) {
    const char* expected = "C:\\WINNT\\system32\\x.txt";
    const DWORD len = static_cast<DWORD>(std::strlen(expected));
    char buf[64];

    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(GetFullPathNameA("x.txt", len + 1, buf, nullptr), len) << "exact fit";
    EXPECT_STREQ(buf, expected);

    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(GetFullPathNameA("x.txt", len, buf, nullptr), len + 1) << "one short";
    EXPECT_EQ(buf[0], '#') << "a short buffer is left alone";

    EXPECT_EQ(GetFullPathNameA("x.txt", 0, nullptr, nullptr), len + 1) << "size query";

    SetLastError(kPoison);
    EXPECT_EQ(GetFullPathNameA("", sizeof buf, buf, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));

    // A device's name fits as any other.
    const char* device = "\\\\.\\nul";
    // Seven characters, fewer than the 15 of the input, so the size is judged by the resolved
    // name: 8 bytes suffice for "C:\\TEMP\\nul.txt".
    const auto deviceLen = static_cast<DWORD>(std::strlen(device));
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(GetFullPathNameA("C:\\TEMP\\nul.txt", deviceLen + 1, buf, nullptr), deviceLen);
    EXPECT_STREQ(buf, device);
    // The zero sits at index 7, so index 8 is the first byte outside the size passed and must keep
    // its fill.
    EXPECT_EQ(buf[deviceLen + 1], '#');
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(GetFullPathNameA("C:\\TEMP\\nul.txt", deviceLen, buf, nullptr), deviceLen + 1);
    EXPECT_EQ(buf[0], '#');
}

TEST_F(PathsTest, LookupsIgnoreCaseAndCreationKeepsIt) {
    ASSERT_TRUE(CreateDirectoryA("C:\\TEMP\\MixedCase", nullptr));
    EXPECT_TRUE(std::filesystem::is_directory(machine_.dir() / "drives/c/TEMP/MixedCase"));
    EXPECT_EQ(GetFileAttributesA("c:\\temp\\MIXEDCASE"),
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    // Part of the simulated machine from the start, unlike the folder made above, so the case
    // folding covers preinstalled entries too.
    EXPECT_EQ(GetFileAttributesA("C:\\WINNT\\SYSTEM32\\DRIVERS"),
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));

    // The folders are spelled in another case than they are stored in, and the file still has to
    // land in the existing MixedCase folder for the lookups below to find it.
    MakeFile("c:\\temp\\mixedcase\\Hello.TXT", "hi");
    EXPECT_EQ(ReadAll("C:\\TEMP\\MIXEDCASE\\hello.txt"), "hi");
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA("C:\\TEMP\\MIXEDCASE\\HELLO.TXT", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "Hello.TXT") << "the stored case is reported";
    FindClose(h);

    // A second name differing only in case is the same file.
    HANDLE again = CreateFileA("C:\\TEMP\\MixedCase\\HELLO.txt", GENERIC_READ, 0, nullptr,
                               CREATE_NEW, 0, nullptr);
    EXPECT_EQ(again, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
}

TEST_F(PathsTest, AnsiNamesAreUtf8OnTheHost) {
    // Byte E9 is e-acute in code page 1252 and becomes the two bytes C3 A9 in the UTF-8 host name.
    // The lookup below uses C9, the capital letter, which folding of ASCII letters alone would not
    // match.
    MakeFile("C:\\TEMP\\Caf\xe9.txt", "x");
    EXPECT_TRUE(std::filesystem::exists(machine_.dir() / "drives/c/TEMP/Caf\xc3\xa9.txt"));
    EXPECT_EQ(ReadAll("C:\\TEMP\\CAF\xc9.TXT"), "x") << "code page 1252 letters fold too";
}

struct ShortCase {
    const char* input;
    const char* expected; // nullptr: fails
    // Looked at only in rows that expect failure.
    DWORD error;
};

TEST_F(PathsTest, GetShortPathNameTable) {
    MakeFile("C:\\Program Files\\Long File Name.text");
    MakeFile("C:\\TEMP\\short.txt");
    // Components that already fit 8.3 keep their spelling, as in row 3, and so do the drive
    // letter, dots and trailing backslash in rows 2 and 4. Rows 5 and 6 separate a missing last
    // component from a missing folder before it.
    const ShortCase cases[] = {
        /* 0 */ {"C:\\Program Files", "C:\\PROGRA~1", 0},
        /* 1 */ {"C:\\Program Files\\Long File Name.text", "C:\\PROGRA~1\\LONGFI~1.TEX", 0},
        /* 2 */ {"c:\\program files\\", "c:\\PROGRA~1\\", 0},
        /* 3 */ {"C:\\TEMP\\short.txt", "C:\\TEMP\\short.txt", 0},
        /* 4 */ {"..\\..\\Program Files", "..\\..\\PROGRA~1", 0},
        /* 5 */ {"C:\\TEMP\\missing.txt", nullptr, ERROR_FILE_NOT_FOUND},
        /* 6 */ {"C:\\Missing\\x.txt", nullptr, ERROR_PATH_NOT_FOUND},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        char buf[MAX_PATH];
        std::memset(buf, '#', sizeof buf);
        SetLastError(kPoison);
        const DWORD n = GetShortPathNameA(cases[i].input, buf, sizeof buf);
        if (!cases[i].expected) {
            EXPECT_EQ(n, 0u) << "row " << i;
            EXPECT_EQ(GetLastError(), cases[i].error) << "row " << i;
            // There is no expected text in a failing row, so the string checks below must not be
            // reached.
            continue;
        }
        EXPECT_EQ(n, std::strlen(cases[i].expected)) << "row " << i;
        EXPECT_STREQ(buf, cases[i].expected) << "row " << i;
    }
    char small[4];
    std::memset(small, '#', sizeof small);
    // "C:\\PROGRA~1" has 11 characters, and the zero makes 12.
    EXPECT_EQ(GetShortPathNameA("C:\\Program Files", small, sizeof small), 12u)
        << "a short buffer gets the size needed";
    EXPECT_EQ(small[0], '#');
}

TEST_F(PathsTest, ShortNamesFollowCreationAndStayOnceGiven) {
    // Files placed on the drive by hand have short names handed out in name order.
    WriteHostFile(machine_.HostPath("C:\\TEMP\\Long File Name.text"), "1");
    WriteHostFile(machine_.HostPath("C:\\TEMP\\Long File Other.text"), "2");
    // The buffer starts empty, so a failed call yields "" and shows up as a mismatch.
    auto shortOf = [](const char* path) {
        char buf[MAX_PATH] = "";
        GetShortPathNameA(path, buf, sizeof buf);
        return std::string(buf);
    };
    EXPECT_EQ(shortOf("C:\\TEMP\\Long File Name.text"), "C:\\TEMP\\LONGFI~1.TEX");
    EXPECT_EQ(shortOf("C:\\TEMP\\Long File Other.text"), "C:\\TEMP\\LONGFI~2.TEX");

    // A new name that sorts first does not take their tails away.
    MakeFile("C:\\TEMP\\Long File Aaa.text", "3");
    // Tails 1 and 2 are taken, so the newcomer gets 3 although it sorts before both.
    EXPECT_EQ(shortOf("C:\\TEMP\\Long File Aaa.text"), "C:\\TEMP\\LONGFI~3.TEX");
    EXPECT_EQ(shortOf("C:\\TEMP\\Long File Name.text"), "C:\\TEMP\\LONGFI~1.TEX");

    // Nor does deleting the first, nor a later process.
    ASSERT_TRUE(DeleteFileA("C:\\TEMP\\Long File Name.text"));
    // Given tails have to outlast the process: after this, Other still has 2, and Zed gets the 1
    // freed by the deletion. Numbering the files afresh in name order would give Zed 3.
    machine_.Reattach();
    EXPECT_EQ(shortOf("C:\\TEMP\\Long File Other.text"), "C:\\TEMP\\LONGFI~2.TEX");
    MakeFile("C:\\TEMP\\Long File Zed.text");
    EXPECT_EQ(shortOf("C:\\TEMP\\Long File Zed.text"), "C:\\TEMP\\LONGFI~1.TEX")
        << "a freed tail is handed out again";

    // The short name opens the file.
    EXPECT_EQ(ReadAll("C:\\TEMP\\LONGFI~2.TEX"), "2");
    EXPECT_EQ(GetFileAttributesA("C:\\PROGRA~1"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
}

struct NameCase {
    const char* name;
    const char* shortName; // "" when the name is itself 8.3
};

TEST_F(PathsTest, ShortNameForms) {
    // Only the last dot starts an extension, so "a.b.c" becomes "AB~1.C", and the leading dot of
    // ".profile" is dropped. Blanks vanish, "+" and "=" turn into "_", the stem is cut to six
    // characters before the tail and the extension to three.
    const NameCase cases[] = {
        /* 0 */ {"README.TXT", ""},
        /* 1 */ {"readme.txt", ""},
        /* 2 */ {"a.b.c", "AB~1.C"},
        /* 3 */ {"My Documents", "MYDOCU~1"},
        /* 4 */ {"x+y=z.dat", "X_Y_Z~1.DAT"},
        /* 5 */ {"Installer.config", "INSTAL~1.CON"},
        /* 6 */ {".profile", "PROFIL~1"},
        /* 7 */ {"ABCDEFGHI", "ABCDEF~1"},
    };
    // A folder of its own keeps other files from taking tails. The rows expect tail 1, so a new
    // long name needs a stem that no other row shares.
    ASSERT_TRUE(CreateDirectoryA("C:\\N", nullptr));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string path = std::string("C:\\N\\") + cases[i].name;
        MakeFile(path);
        WIN32_FIND_DATAA data;
        HANDLE h = FindFirstFileA(path.c_str(), &data);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << "row " << i;
        EXPECT_STREQ(data.cAlternateFileName, cases[i].shortName) << "row " << i;
        FindClose(h);
    }
}

TEST_F(PathsTest, NamesWindowsRefuses) {
    // The literal with the control character is split because a hex escape takes in all hex digits
    // that follow: "\\x01b" would be the one character 1B.
    const char* bad[] = {"C:\\TEMP\\a|b",
                         "C:\\TEMP\\a<b",
                         "C:\\TEMP\\a\"b",
                         "C:\\TEMP\\a*b",
                         "C:\\TEMP\\a?b",
                         "C:\\TEMP\\a\x01"
                         "b",
                         "C:\\TEMP\\a:b"};
    for (const char* path : bad) {
        SetLastError(kPoison);
        // CREATE_ALWAYS does not need an existing file, so the failure has to come from the name
        // and not from a failed lookup.
        EXPECT_EQ(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
                  INVALID_HANDLE_VALUE)
            << path;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME)) << path;
    }
    // 8 + 260 = 268 characters, beyond MAX_PATH. The error must say the name is too long, not that
    // the file is missing.
    const std::string longPath = "C:\\TEMP\\" + std::string(260, 'x');
    SetLastError(kPoison);
    EXPECT_EQ(GetFileAttributesA(longPath.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
}

} // namespace
} // namespace sim::testing
