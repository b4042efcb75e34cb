// FindFirstFileA and FindNextFileA: patterns, order, what each entry carries, errors.
#include "sim/kernel/tests/test_util.h"

#include <vector>

namespace sim::testing {
namespace {

class FindTest : public MachineTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateDirectoryA("C:\\F", nullptr));
        MakeFile("C:\\F\\b.TXT", "bb");
        MakeFile("C:\\F\\a.txt", "a");
        MakeFile("C:\\F\\readme", "");
        MakeFile("C:\\F\\Long Name.html", "<html>");
        ASSERT_TRUE(CreateDirectoryA("C:\\F\\sub", nullptr));
    }

    static std::vector<std::string> Find(const std::string& pattern) {
        std::vector<std::string> names;
        WIN32_FIND_DATAA data;
        HANDLE h = FindFirstFileA(pattern.c_str(), &data);
        if (h == INVALID_HANDLE_VALUE)
            return names;
        do
            names.push_back(data.cFileName);
        while (FindNextFileA(h, &data));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(h));
        return names;
    }
};

using Names = std::vector<std::string>;

struct PatternCase {
    const char* pattern;
    Names expected;
};

TEST_F(FindTest, PatternsAndOrder) {
    const PatternCase cases[] = {
        /*  0 */ {"C:\\F\\*.*", {".", "..", "a.txt", "b.TXT", "Long Name.html", "readme", "sub"}},
        /*  1 */ {"C:\\F\\*", {".", "..", "a.txt", "b.TXT", "Long Name.html", "readme", "sub"}},
        /*  2 */ {"C:\\F\\*.txt", {"a.txt", "b.TXT"}},
        /*  3 */ {"C:\\F\\*.", {".", "..", "readme", "sub"}},
        /*  4 */ {"C:\\F\\?.txt", {"a.txt", "b.TXT"}},
        /*  5 */ {"C:\\F\\read??", {"readme"}},
        /*  6 */ {"C:\\F\\readme??", {"readme"}},
        /*  7 */ {"C:\\F\\readme.*", {"readme"}},
        /*  8 */ {"C:\\F\\*.htm", {"Long Name.html"}}, // through its short name LONGNA~1.HTM
        /*  9 */ {"C:\\F\\long*", {"Long Name.html"}},
        /* 10 */ {"c:\\f\\A.TXT", {"a.txt"}},
        /* 11 */ {"C:\\F\\sub", {"sub"}},
        /* 12 */ {"C:\\F\\*.zip", {}},
        /* 13 */ {"C:\\*", {"F", "Program Files", "TEMP", "WINNT"}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Find(cases[i].pattern), cases[i].expected)
            << "row " << i << " " << cases[i].pattern;
    }
}

TEST_F(FindTest, WhatAnEntryCarries) {
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA("C:\\F\\Long Name.html", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FindClose(h);
    EXPECT_EQ(data.nFileSizeLow, 6u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_STREQ(data.cAlternateFileName, "LONGNA~1.HTM");

    ASSERT_TRUE(
        SetFileAttributesA("C:\\F\\a.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    h = FindFirstFileA("C:\\F\\a.txt", &data);
    FindClose(h);
    EXPECT_EQ(data.dwFileAttributes,
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_STREQ(data.cAlternateFileName, "") << "an 8.3 name has no second name";

    h = FindFirstFileA("C:\\F\\sub", &data);
    FindClose(h);
    EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(data.nFileSizeLow, 0u);
}

TEST_F(FindTest, Errors) {
    WIN32_FIND_DATAA data;
    struct Case {
        const char* pattern;
        DWORD error;
    };
    const Case cases[] = {
        {"C:\\F\\*.zip", ERROR_FILE_NOT_FOUND},
        {"C:\\F\\none", ERROR_FILE_NOT_FOUND},
        {"C:\\NONE\\*.*", ERROR_PATH_NOT_FOUND},
        {"C:\\F\\", ERROR_FILE_NOT_FOUND},
        {"C:\\", ERROR_FILE_NOT_FOUND},
        {"C:\\F\\a|b", ERROR_INVALID_NAME},
        {"Q:\\*.*", ERROR_PATH_NOT_FOUND},
        // A search in a file: its folder is no folder.
        {"C:\\F\\a.txt\\*", ERROR_DIRECTORY},
        {"C:\\F\\A.TXT\\x.txt", ERROR_DIRECTORY},
        {"C:\\F\\a.txt\\sub\\*", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SetLastError(kPoison);
        EXPECT_EQ(FindFirstFileA(c.pattern, &data), INVALID_HANDLE_VALUE) << c.pattern;
        EXPECT_EQ(GetLastError(), c.error) << c.pattern;
    }

    HANDLE h = FindFirstFileA("C:\\F\\a.txt", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    SetLastError(kPoison);
    EXPECT_FALSE(FindNextFileA(h, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    SetLastError(kPoison);
    EXPECT_FALSE(CloseHandle(h)) << "a search is closed with FindClose";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(FindClose(h));
    SetLastError(kPoison);
    EXPECT_FALSE(FindClose(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(FindTest, EntriesRemovedDuringASearchAreSkipped) {
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA("C:\\F\\*.txt", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "a.txt");
    ASSERT_TRUE(DeleteFileA("C:\\F\\b.TXT"));
    EXPECT_FALSE(FindNextFileA(h, &data));
    FindClose(h);
}

TEST_F(FindTest, HiddenHostFilesAreNotListed) {
    // The simulator's own bookkeeping, and host names no Windows name can be, stay out.
    WriteHostFile(machine_.dir() / "drives/c/F/what?", "x");
    ASSERT_TRUE(SetFileAttributesA("C:\\F\\readme", FILE_ATTRIBUTE_HIDDEN));
    EXPECT_TRUE(std::filesystem::exists(machine_.dir() / "drives/c/F/.nt:meta"));
    const Names names = Find("C:\\F\\*");
    EXPECT_EQ(names, (Names{".", "..", "a.txt", "b.TXT", "Long Name.html", "readme", "sub"}));
}

} // namespace
} // namespace sim::testing
