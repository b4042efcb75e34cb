// _splitpath, _makepath, rand and srand against the Windows run-time library's behaviour.
#include "win32/win32.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kPoison = '\x5a';

// Output buffers of exactly the size the run-time library promises to respect, on the
// heap so that a write past their end is caught by AddressSanitizer.
struct SplitBuffers {
    std::vector<char> drive = std::vector<char>(_MAX_DRIVE, kPoison);
    std::vector<char> dir = std::vector<char>(_MAX_DIR, kPoison);
    std::vector<char> fname = std::vector<char>(_MAX_FNAME, kPoison);
    std::vector<char> ext = std::vector<char>(_MAX_EXT, kPoison);

    void Split(const char* path) {
        _splitpath(path, drive.data(), dir.data(), fname.data(), ext.data());
    }
};

struct SplitCase {
    const char* name;
    const char* path;
    const char* drive;
    const char* dir;
    const char* fname;
    const char* ext;
};

const SplitCase kSplitCases[] = {
    {"1 full path", "D:\\DIR\\SUB\\NAME.EXT", "D:", "\\DIR\\SUB\\", "NAME", ".EXT"},
    {"2 root", "C:\\", "C:", "\\", "", ""},
    {"3 two dots", "A.B.EXT", "", "", "A.B", ".EXT"},
    {"4 drive relative", "C:NAME", "C:", "", "NAME", ""},
    {"5 forward slashes", "dir/sub/file.txt", "", "dir/sub/", "file", ".txt"},
    {"6 mixed separators", "x\\a/b.c", "", "x\\a/", "b", ".c"},
    {"7 dot in a folder only", "\\a.b\\c", "", "\\a.b\\", "c", ""},
    {"8 empty", "", "", "", "", ""},
    {"9 drive alone", "C:", "C:", "", "", ""},
    {"10 name is all extension", ".profile", "", "", "", ".profile"},
    {"11 trailing dot", "name.", "", "", "name", "."},
    {"12 network path", "\\\\srv\\share\\f.x", "", "\\\\srv\\share\\", "f", ".x"},
    {"13 folder form", "C:\\DIR\\", "C:", "\\DIR\\", "", ""},
    {"14 one character", "x", "", "", "x", ""},
    {"15 colon later on", "ab:c", "", "", "ab:c", ""},
};

TEST(SplitPath, Table) {
    for (const SplitCase& c : kSplitCases) {
        SCOPED_TRACE(c.name);
        SplitBuffers b;
        b.Split(c.path);
        EXPECT_STREQ(b.drive.data(), c.drive);
        EXPECT_STREQ(b.dir.data(), c.dir);
        EXPECT_STREQ(b.fname.data(), c.fname);
        EXPECT_STREQ(b.ext.data(), c.ext);
    }
}

TEST(SplitPath, AnyOutputMayBeNull) {
    std::vector<char> dir(_MAX_DIR, kPoison);
    _splitpath("C:\\A\\B.C", nullptr, dir.data(), nullptr, nullptr);
    EXPECT_STREQ(dir.data(), "\\A\\");

    std::vector<char> ext(_MAX_EXT, kPoison);
    _splitpath("C:\\A\\B.C", nullptr, nullptr, nullptr, ext.data());
    EXPECT_STREQ(ext.data(), ".C");
}

TEST(SplitPath, NullPathSplitsLikeEmpty) {
    SplitBuffers b;
    b.Split(nullptr);
    EXPECT_STREQ(b.drive.data(), "");
    EXPECT_STREQ(b.dir.data(), "");
    EXPECT_STREQ(b.fname.data(), "");
    EXPECT_STREQ(b.ext.data(), "");
}

// Each part is cut to its buffer, terminating zero included: exact fit, one over, far over.
TEST(SplitPath, PartsAreCutToTheirBuffers) {
    struct Case {
        const char* name;
        std::size_t dirLength, fnameLength, extLength; // ext length without the dot
    };
    const Case cases[] = {
        {"1 exact fit", _MAX_DIR - 2, _MAX_FNAME - 1, _MAX_EXT - 2},
        {"2 one over", _MAX_DIR - 1, _MAX_FNAME, _MAX_EXT - 1},
        {"3 far over", 600, 600, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = "\\" + std::string(c.dirLength, 'd') + "\\";
        const std::string fname(c.fnameLength, 'f');
        const std::string ext = "." + std::string(c.extLength, 'e');
        SplitBuffers b;
        b.Split(("C:" + dir + fname + ext).c_str());
        EXPECT_STREQ(b.drive.data(), "C:");
        EXPECT_EQ(std::string(b.dir.data()), dir.substr(0, _MAX_DIR - 1));
        EXPECT_EQ(std::string(b.fname.data()), fname.substr(0, _MAX_FNAME - 1));
        EXPECT_EQ(std::string(b.ext.data()), ext.substr(0, _MAX_EXT - 1));
    }
}

struct MakeCase {
    const char* name;
    const char* drive;
    const char* dir;
    const char* fname;
    const char* ext;
    const char* expected;
};

const MakeCase kMakeCases[] = {
    {"1 all parts", "C", "\\DIR", "NAME", "EXT", "C:\\DIR\\NAME.EXT"},
    {"2 only the drive letter is used", "C:\\X", "\\DIR", "NAME", "EXT", "C:\\DIR\\NAME.EXT"},
    {"3 dir with trailing backslash", "C", "\\DIR\\", "N", "E", "C:\\DIR\\N.E"},
    {"4 dir with trailing slash", "C", "\\DIR/", "N", "E", "C:\\DIR/N.E"},
    {"5 ext with its dot", "C", "\\D", "N", ".E", "C:\\D\\N.E"},
    {"6 all NULL", nullptr, nullptr, nullptr, nullptr, ""},
    {"7 all empty", "", "", "", "", ""},
    {"8 empty dir adds no backslash", "C", "", "F", "", "C:F"},
    {"9 no drive", nullptr, "DIR", "F", "TXT", "DIR\\F.TXT"},
    {"10 extension without a title", "C", "\\D", nullptr, "TXT", "C:\\D\\.TXT"},
    {"11 folder only", "C", "\\D\\", nullptr, nullptr, "C:\\D\\"},
    {"12 root", "C", "\\", "", "", "C:\\"},
};

TEST(MakePath, Table) {
    for (const MakeCase& c : kMakeCases) {
        SCOPED_TRACE(c.name);
        std::vector<char> path(_MAX_PATH, kPoison);
        _makepath(path.data(), c.drive, c.dir, c.fname, c.ext);
        EXPECT_STREQ(path.data(), c.expected);
    }
}

// A result that does not fit _MAX_PATH - 1 characters is never cut into another path: the
// buffer holds an empty text and errno is ERANGE, wherever the overflow falls.
TEST(MakePath, AResultTooLongComesBackEmpty) {
    struct Case {
        const char* name;
        std::size_t fnameLength; // between "C:\D\" and ".EXT", 9 characters together
        bool whole;              // whether the whole path fits
    };
    const Case cases[] = {
        {"1 exact fit", _MAX_PATH - 1 - 9, true},
        {"2 one over", _MAX_PATH - 9, false},
        {"3 over inside the extension", _MAX_PATH - 1 - 7, false},
        {"4 over inside the file name", _MAX_PATH, false},
        {"5 far over", 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string fname(c.fnameLength, 'f');
        const std::string full = "C:\\D\\" + fname + ".EXT";
        std::vector<char> path(_MAX_PATH + 1, kPoison);
        errno = 0;
        _makepath(path.data(), "C", "\\D", fname.c_str(), "EXT");
        EXPECT_EQ(std::string(path.data()), c.whole ? full : "");
        EXPECT_EQ(errno, c.whole ? 0 : ERANGE);
        EXPECT_EQ(path[_MAX_PATH], kPoison) << "written past the buffer";
    }
}

TEST(MakePath, JoinsWhatSplitGives) {
    const char* paths[] = {"D:\\DIR\\SUB\\NAME.EXT", "C:\\",  "A.B.EXT", "C:NAME",
                           "\\\\srv\\s\\f.x",        "dir/f", ".profile"};
    for (const char* p : paths) {
        SCOPED_TRACE(p);
        SplitBuffers b;
        b.Split(p);
        std::vector<char> path(_MAX_PATH, kPoison);
        _makepath(path.data(), b.drive.data(), b.dir.data(), b.fname.data(), b.ext.data());
        EXPECT_STREQ(path.data(), p);
    }
}

// The first values of the Windows run-time library's generator for seeds 1 and 0.
const int kSeed1[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
const int kSeed0[] = {38, 7719, 21238, 2437, 8855, 11797, 8365, 32285, 10450, 30612};

TEST(Rand, SeedGivesTheWindowsSequence) {
    struct Case {
        const char* name;
        unsigned seed;
        const int* expected;
    };
    const Case cases[] = {{"1 seed 1", 1, kSeed1}, {"2 seed 0", 0, kSeed0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::srand(c.seed);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(std::rand(), c.expected[i]) << "value " << i;
    }
}

TEST(Rand, StaysInRangeForLargeSeeds) {
    std::srand(0xffffffffu);
    for (int i = 0; i < 1000; ++i) {
        const int v = std::rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 0x7fff);
    }
}

// A process that never calls srand starts from seed 1. The check runs in a freshly
// started copy of this program, whose generator nothing has touched yet.
TEST(RandDeathTest, UnseededProcessStartsAtSeedOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool same = true;
            for (int i = 0; i < 10; ++i)
                same = same && std::rand() == kSeed1[i];
            std::exit(same ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
