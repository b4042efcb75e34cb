// The private-profile calls: values, lists, truncation, defaults and the exact bytes the
// writes leave in the file.
#include "sim/kernel/tests/test_util.h"

#include <cstring>
#include <optional>

namespace sim::testing {
namespace {

// Exercises reading and writing of INI files through the profile calls, down to single bytes.
// Tests mostly place a file's text straight on the host, make a call, and compare the result, the
// buffer and the last error with a table row; write tests then read the host file back. Buffers
// are filled with a poison byte and the last error is set to a poison value before the calls where
// untouched memory or an unchanged error matters. The rows carry their own numbers, which serve
// just to name a failing row.
class ProfileTest : public MachineTest {
protected:
    // Goes around the profile calls, so the file holds exactly the given bytes, with odd line
    // ends, zeros or a missing last line end intact.
    void Put(const std::string& windowsPath, const std::string& text) {
        WriteHostFile(machine_.HostPath(windowsPath), text);
    }
    // Gives back the raw text, so that a comparison also covers line ends and blanks that a
    // profile read would strip.
    std::string Host(const std::string& windowsPath) {
        return ReadHostFile(machine_.HostPath(windowsPath));
    }
};

// Fills buffers before a call. Finding it right after the expected bytes shows that the call wrote
// no further.
constexpr char kPoisonByte = '\x5A';

// Values: names ignore case and white space, quotes come off, first duplicate wins,
// comments and lines without '=' are no values, the second section of a name is not
// looked at.
constexpr const char* kValues = "; leading comment\r\n"
                                "[Sec]\r\n"
                                "  key1 = value1  \r\n"
                                "KEY2=\"quoted\"\r\n"
                                "key3='single'\r\n"
                                "key4=\"unbalanced\r\n"
                                "dup=first\r\n"
                                "dup=second\r\n"
                                "nokey\r\n"
                                "empty=\r\n"
                                ";comment=x\r\n"
                                "[sec]\r\n"
                                "other=from the second section\r\n"
                                "[Last]\n"
                                "tail=end";

struct ValueCase {
    int row;
    const char* section;
    const char* key;
    const char* def;
    // The size told to the call, not that of the real buffer, which is larger so that writing too
    // far can be seen.
    DWORD size;
    const char* expected; // buffer contents up to the zero; nullptr: buffer untouched
    DWORD result;
    bool defaulted; // ERROR_FILE_NOT_FOUND, else the last error is left alone
};

TEST_F(ProfileTest, GetPrivateProfileStringValues) {
    Put("C:\\TEMP\\v.ini", kValues);
    // Unlike the path calls, a short buffer receives cut text, and the result is size - 1: row 17
    // has 6 bytes for "value1" and gets "value" and 5. Quotes come off before the cut, so row 18
    // gives "quo". An unpaired quote belongs to the value and counts, making 11 in row 6. Defaults
    // lose their trailing blanks in row 11 and are cut like values in row 21, where 3 bytes hold
    // "ab".
    const ValueCase cases[] = {
        {1, "Sec", "key1", "d", 64, "value1", 6, false},
        {2, "SEC", "KEY1", "d", 64, "value1", 6, false},
        {3, " Sec ", " key1 ", "d", 64, "value1", 6, false},
        {4, "Sec", "key2", "d", 64, "quoted", 6, false},
        {5, "Sec", "key3", "d", 64, "single", 6, false},
        {6, "Sec", "key4", "d", 64, "\"unbalanced", 11, false},
        {7, "Sec", "dup", "d", 64, "first", 5, false},
        {8, "Sec", "empty", "d", 64, "", 0, false},
        {9, "Sec", "nokey", "def", 64, "def", 3, true},
        {10, "Sec", ";comment", "def", 64, "def", 3, true},
        {11, "Sec", "missing", "dflt  ", 64, "dflt", 4, true},
        {12, "Sec", "missing", nullptr, 64, "", 0, true},
        {13, "Sec", "other", "def", 64, "def", 3, true},
        {14, "Nope", "key1", "def", 64, "def", 3, true},
        {15, "Last", "tail", "d", 64, "end", 3, false},
        {16, "Sec", "key1", "d", 7, "value1", 6, false}, // exact fit
        {17, "Sec", "key1", "d", 6, "value", 5, false},  // one short
        {18, "Sec", "key2", "d", 4, "quo", 3, false},
        {19, "Sec", "key1", "d", 1, "", 0, false},
        {20, "Sec", "key1", "d", 0, nullptr, 0, false},
        {21, "Sec", "missing", "abcdef", 3, "ab", 2, true},
    };
    for (const ValueCase& c : cases) {
        // Must stay larger than the biggest size in the table, as the check after the terminator
        // reads one byte beyond what the call may use.
        char buf[80];
        std::memset(buf, kPoisonByte, sizeof buf);
        SetLastError(kPoison);
        const DWORD r =
            GetPrivateProfileStringA(c.section, c.key, c.def, buf, c.size, "C:\\TEMP\\v.ini");
        EXPECT_EQ(r, c.result) << "row " << c.row;
        if (c.expected) {
            EXPECT_STREQ(buf, c.expected) << "row " << c.row;
            // In the exact and cut rows this is the first byte outside the size: row 16 passes 7,
            // its zero is at index 6, and index 7 is checked.
            EXPECT_EQ(buf[std::strlen(c.expected) + 1], kPoisonByte) << "row " << c.row;
        } else {
            EXPECT_EQ(buf[0], kPoisonByte) << "row " << c.row;
        }
        // Rows 8 and 12 both give an empty string and 0. Just the last error tells an empty value,
        // which leaves it alone, from a missing key.
        EXPECT_EQ(GetLastError(), c.defaulted ? static_cast<DWORD>(ERROR_FILE_NOT_FOUND) : kPoison)
            << "row " << c.row;
    }
}

struct ListCase {
    int row;
    const char* section; // nullptr: the section names
    DWORD size;
    // A std::string rather than a C string, because the zeros between the names are part of what
    // is compared.
    std::string expected; // the bytes written, zeros included
    DWORD result;
};

TEST_F(ProfileTest, KeyAndSectionLists) {
    Put("C:\\TEMP\\l.ini", "[A]\r\none=1\r\n; no key\r\ntwo = 2\r\n[B]\r\n\r\n[C]\r\nbare\r\n");
    using namespace std::string_literals;
    // The result leaves out the closing zero: row 1 writes 9 bytes and returns 8. When the list
    // does not fit, the first size - 2 bytes stay and two zeros follow, wherever the cut falls:
    // row 3 breaks "two" into "tw", and row 12 ends right after the zero of "B", so three zeros
    // stand in a row. With one byte, as in row 6, there is room for a single zero.
    const ListCase cases[] = {
        {1, "A", 64, "one\0two\0\0"s, 8},
        {2, "a", 9, "one\0two\0\0"s, 8}, // exact fit
        {3, "A", 8, "one\0tw\0\0"s, 6},  // one short: cut, two zeros, size - 2
        {4, "A", 5, "one\0\0"s, 3},
        {5, "A", 2, "\0\0"s, 0},
        {6, "A", 1, "\0"s, 0},
        {7, "A", 0, ""s, 0},
        {8, "B", 64, "\0\0"s, 0},
        {9, "C", 64, "\0\0"s, 0}, // a line without '=' is not listed
        {10, nullptr, 64, "A\0B\0C\0\0"s, 6},
        {11, nullptr, 7, "A\0B\0C\0\0"s, 6},
        {12, nullptr, 6, "A\0B\0\0\0"s, 4},
    };
    for (const ListCase& c : cases) {
        char buf[80];
        std::memset(buf, kPoisonByte, sizeof buf);
        SetLastError(kPoison);
        const DWORD r =
            GetPrivateProfileStringA(c.section, nullptr, "def", buf, c.size, "C:\\TEMP\\l.ini");
        EXPECT_EQ(r, c.result) << "row " << c.row;
        // Built with an explicit length, since a C string comparison would stop at the zero after
        // the first name.
        EXPECT_EQ(std::string(buf, c.expected.size()), c.expected) << "row " << c.row;
        EXPECT_EQ(buf[c.expected.size()], kPoisonByte) << "row " << c.row;
        // Holds for rows 8 and 9 too: a section that exists but has no keys gives an empty list,
        // not the default and not an error.
        EXPECT_EQ(GetLastError(), kPoison) << "row " << c.row;
    }
}

// Headers with blanks inside their brackets, and lines ended by a CR alone, read as NT
// reads them.
TEST_F(ProfileTest, BlanksInHeadersAndLoneCarriageReturns) {
    using namespace std::string_literals;
    struct Case {
        int row;
        const char* text;
        const char* section; // nullptr: the section names
        const char* key;     // nullptr: the key names
        std::string expected;
        DWORD result;
    };
    // Names are listed without the blanks inside the brackets, so row 2 returns "Name" and 5. In
    // row 8 the empty lines, whether made by a lone CR or by CR LF, neither show up as keys nor
    // end the section.
    const Case cases[] = {
        {1, "[  Name  ]\r\nk=v\r\n", "Name", "k", "v", 1},
        {2, "[  Name  ]\r\nk=v\r\n", nullptr, nullptr, "Name\0\0"s, 5},
        {3, "[\tName ]\r\nk=v\r\n", " name", "k", "v", 1},
        {4, "[S]\rk=v\rj=w\r", "S", "j", "w", 1},
        {5, "[S]\rk=v\rj=w\r", "S", nullptr, "k\0j\0\0"s, 4},
        {6, "[S]\rk=v\r[T]\rk=t", "T", "k", "t", 1},
        {7, "[S]\rk=v\r[T]\rk=t", nullptr, nullptr, "S\0T\0\0"s, 4},
        {8, "[S]\r\rk=v\r\n\r\nj=w", "S", nullptr, "k\0j\0\0"s, 4},
    };
    for (const Case& c : cases) {
        // The same file gets new text for each row, so a read has to see the current contents and
        // not those of an earlier row.
        Put("C:\\TEMP\\b.ini", c.text);
        char buf[32];
        std::memset(buf, kPoisonByte, sizeof buf);
        SetLastError(kPoison);
        const DWORD r =
            GetPrivateProfileStringA(c.section, c.key, "def", buf, sizeof buf, "C:\\TEMP\\b.ini");
        EXPECT_EQ(r, c.result) << "row " << c.row;
        // A value is followed by one zero that the table leaves out, while the lists already
        // contain theirs. This is the number of bytes the call should have written in either case.
        const std::size_t shown = c.key ? c.expected.size() + 1 : c.expected.size();
        EXPECT_EQ(std::string(buf, shown), c.key ? c.expected + '\0' : c.expected)
            << "row " << c.row;
        EXPECT_EQ(buf[shown], kPoisonByte) << "row " << c.row;
        EXPECT_EQ(GetLastError(), kPoison) << "row " << c.row;
    }
}

TEST_F(ProfileTest, ListsOfMissingSectionsAndFiles) {
    Put("C:\\TEMP\\l.ini", "[A]\r\nk=v\r\n");
    struct Case {
        int row;
        const char* section;
        const char* file;
    };
    // A missing section and a missing file look alike to the caller. An existing section without
    // keys also returns 0, but it leaves the last error alone.
    const Case cases[] = {
        {1, "Nope", "C:\\TEMP\\l.ini"},
        {2, "A", "C:\\TEMP\\missing.ini"},
        {3, nullptr, "C:\\TEMP\\missing.ini"},
    };
    for (const Case& c : cases) {
        char buf[8];
        std::memset(buf, kPoisonByte, sizeof buf);
        SetLastError(kPoison);
        // The default "def" plays no part when a list is asked for: the result is 0 and the buffer
        // holds two zeros.
        EXPECT_EQ(GetPrivateProfileStringA(c.section, nullptr, "def", buf, sizeof buf, c.file), 0u)
            << "row " << c.row;
        EXPECT_EQ(std::string(buf, 2), std::string("\0\0", 2)) << "row " << c.row;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << "row " << c.row;
    }
}

// The setup program reads key lists with 256 bytes and reads again with twice the size
// while the result is size - 2: 254 bytes of names and zeros give exactly that.
TEST_F(ProfileTest, KeyListOf254BytesReturnsSizeMinusTwo) {
    std::string text = "[Keys]\r\n";
    std::string expected;
    // 25 names of 9 letters and one of 3 make 25 * 10 + 4 = 254 bytes.
    for (int i = 0; i < 25; ++i) {
        // The letter runs from 'a' to 'y', which keeps the 25 names distinct at 9 letters each.
        const std::string key = "key" + std::string(6, static_cast<char>('a' + i));
        text += key + "=1\r\n";
        expected += key + '\0';
    }
    text += "end=1\r\n";
    expected += std::string("end") + '\0';
    // Guards the arithmetic the test rests on: with another total the first read would no longer
    // return its size - 2.
    ASSERT_EQ(expected.size(), 254u);
    Put("C:\\TEMP\\k.ini", text);
    std::vector<char> small(256, kPoisonByte);
    // The names and the closing zero need 255 bytes, so nothing is cut here, yet the result is the
    // same as for a cut list. A caller cannot tell the two apart and has to read again.
    EXPECT_EQ(GetPrivateProfileStringA("Keys", nullptr, "", small.data(), 256, "C:\\TEMP\\k.ini"),
              254u);
    std::vector<char> large(512, kPoisonByte);
    // With 512 bytes a cut list would return 510. Getting 254 again ends the caller's loop.
    EXPECT_EQ(GetPrivateProfileStringA("Keys", nullptr, "", large.data(), 512, "C:\\TEMP\\k.ini"),
              254u);
    EXPECT_EQ(std::string(large.data(), 255), expected + '\0');
}

TEST_F(ProfileTest, IntValues) {
    struct Case {
        int row;
        const char* value; // nullptr: key missing
        UINT expected;
    };
    // Digits are read up to the first character that does not fit, so "12abc" is 12. Text without
    // digits is 0, while an empty or missing value gives the default 7. The number wraps at 32
    // bits: 4294967297 is 2^32 + 1 and comes out as 1, and -1 as 0xFFFFFFFF. The prefixes 0x and
    // 0b switch the base, and quotes are taken off first.
    const Case cases[] = {
        {1, "12", 12},   {2, " 42 ", 42},       {3, "-1", 0xFFFFFFFFu}, {4, "+5", 5},
        {5, "0x1F", 31}, {6, "12abc", 12},      {7, "abc", 0},          {8, "", 7},
        {9, nullptr, 7}, {10, "4294967297", 1}, {11, "\"3\"", 3},       {12, "0b101", 5},
    };
    for (const Case& c : cases) {
        // A null value leaves out the whole key line, while "" writes "k=" with nothing after it,
        // so rows 8 and 9 are different files.
        Put("C:\\TEMP\\i.ini", c.value ? std::string("[S]\r\nk=") + c.value + "\r\n" : "[S]\r\n");
        EXPECT_EQ(GetPrivateProfileIntA("S", "k", 7, "C:\\TEMP\\i.ini"), c.expected)
            << "row " << c.row;
    }
}

TEST_F(ProfileTest, SectionEntries) {
    Put("C:\\TEMP\\v.ini", kValues);
    using namespace std::string_literals;
    // Whole lines are returned here, under other rules than single values: blanks around the name
    // and value go, but quotes stay, both "dup" lines appear, and so does "nokey" without a "=".
    // Comments are left out, and the list ends where the second [sec] begins.
    const std::string all = "key1=value1\0KEY2=\"quoted\"\0key3='single'\0key4=\"unbalanced\0"
                            "dup=first\0dup=second\0nokey\0empty=\0"s;
    struct Case {
        int row;
        DWORD size;
        std::string expected;
        DWORD result;
    };
    // The entries with their zeros take 91 bytes. Row 2 passes 92, which just holds the closing
    // zero as well. Row 3 passes 91, so 89 bytes are kept and two zeros added, which turns the
    // last entry "empty=" into "empty".
    const Case cases[] = {
        {1, 200, all + '\0', static_cast<DWORD>(all.size())},
        {2, static_cast<DWORD>(all.size() + 1), all + '\0', static_cast<DWORD>(all.size())},
        {3, static_cast<DWORD>(all.size()), all.substr(0, all.size() - 2) + "\0\0"s,
         static_cast<DWORD>(all.size() - 2)},
        {4, 0, ""s, 0},
    };
    for (const Case& c : cases) {
        char buf[200];
        std::memset(buf, kPoisonByte, sizeof buf);
        SetLastError(kPoison);
        EXPECT_EQ(GetPrivateProfileSectionA("sec", buf, c.size, "C:\\TEMP\\v.ini"), c.result)
            << "row " << c.row;
        EXPECT_EQ(std::string(buf, c.expected.size()), c.expected) << "row " << c.row;
        EXPECT_EQ(buf[c.expected.size()], kPoisonByte) << "row " << c.row;
        EXPECT_EQ(GetLastError(), kPoison) << "row " << c.row;
    }
}

// A null value asks for the key to be deleted, and a null key for the whole section.
struct WriteCase {
    int row;
    std::optional<std::string> before; // nullopt: no file
    const char* section;
    const char* key;
    const char* value;
    std::optional<std::string> after; // nullopt: still no file
};

TEST_F(ProfileTest, WritePrivateProfileStringBytes) {
    // A replaced line is rebuilt as "key=value" with the file's spelling of the key and its own
    // line end: row 3 turns "  A = 1" into "A=9" although "a" was passed. Writing the value that
    // is already there keeps the line's blanks, as in row 12. New keys go after the section's last
    // line that is not blank, comments included (rows 4 and 15), and end in CR LF even among lone
    // CRs (row 22). Deleting a section takes its trailing blank line along (row 8), and deleting
    // what does not exist succeeds without creating a file.
    const WriteCase cases[] = {
        {1, std::nullopt, "S", "k", "v", "[S]\r\nk=v\r\n"},
        {2, "[S]\r\nk=old\r\nz=1\r\n", "S", "k", "new", "[S]\r\nk=new\r\nz=1\r\n"},
        {3, "; c\n[S]\n  A = 1\nb=2\n", "s", "a", "9", "; c\n[S]\nA=9\nb=2\n"},
        {4, "[S]\r\nk=v\r\n\r\n[T]\r\nx=1\r\n", "S", "new", "n",
         "[S]\r\nk=v\r\nnew=n\r\n\r\n[T]\r\nx=1\r\n"},
        {5, "[S]\r\nk=v\r\n", "T", "a", "b", "[S]\r\nk=v\r\n[T]\r\na=b\r\n"}, // no blank line
        {16, "[S]\r\nk=v", "T", "a", "b", "[S]\r\nk=v\r\n[T]\r\na=b\r\n"},
        {17, "[S]\r\nk=v\r\n\r\n", "T", "a", "b", "[S]\r\nk=v\r\n\r\n[T]\r\na=b\r\n"},
        // A header with blanks inside its brackets is the section of the trimmed name.
        {18, "[  S  ]\r\nk=v\r\n", "S", "n", "1", "[  S  ]\r\nk=v\r\nn=1\r\n"},
        {19, "[ S ]\r\nk=v\r\n", " s ", "k", "w", "[ S ]\r\nk=w\r\n"},
        {20, "[ S ]\r\nk=v\r\n[T]\r\n", "S", nullptr, nullptr, "[T]\r\n"},
        // A CR alone ends a line, and stays as the file had it.
        {21, "[S]\rk=v\r[T]\rx=1\r", "S", "k", "new", "[S]\rk=new\r[T]\rx=1\r"},
        {22, "[S]\rk=v\r[T]\rx=1\r", "S", "n", "1", "[S]\rk=v\rn=1\r\n[T]\rx=1\r"},
        {23, "[S]\rk=v\r\n", "S", "k", nullptr, "[S]\r"},
        {6, "[S]\r\nk=v", "S", "n", "1", "[S]\r\nk=v\r\nn=1\r\n"},
        {7, "[S]\r\na=1\r\nb=2\r\n", "S", "A", nullptr, "[S]\r\nb=2\r\n"},
        {8, "[S]\r\na=1\r\n\r\n[T]\r\nb=2\r\n", "s", nullptr, nullptr, "[T]\r\nb=2\r\n"},
        {9, std::nullopt, "S", "k", nullptr, std::nullopt},
        {10, std::nullopt, "S", nullptr, nullptr, std::nullopt},
        {11, "[S]\r\nd=1\r\nd=2\r\n", "S", "D", "x", "[S]\r\nd=x\r\nd=2\r\n"},
        {12, "[S]\r\n k = v \r\n", "S", "k", "v", "[S]\r\n k = v \r\n"}, // unchanged
        {13, "[S]\r\nk=v\r\n", "S", "gone", nullptr, "[S]\r\nk=v\r\n"},
        {14, "", "S", "k", "v", "[S]\r\nk=v\r\n"},
        {15, "[S]\r\n;c\r\nk=v\r\n;end\r\n", "S", "n", "1", "[S]\r\n;c\r\nk=v\r\n;end\r\nn=1\r\n"},
        // Only the first section of a name is written into; a shorter line shortens the file.
        {24, "[S]", "S", "n", "1", "[S]\r\nn=1\r\n"},
        {25, "[S]\r\na=1\r\n[T]\r\n[S]\r\nb=2\r\n", "s", "b", "3",
         "[S]\r\na=1\r\nb=3\r\n[T]\r\n[S]\r\nb=2\r\n"},
        {26, "[S]\r\nk=a long value\r\nz=1\r\n", "S", "k", "v", "[S]\r\nk=v\r\nz=1\r\n"},
    };
    const std::string file = "C:\\TEMP\\w.ini";
    for (const WriteCase& c : cases) {
        // Clears what the previous row left, as rows without a starting text need the file to be
        // absent. Removing a file that is not there is no error.
        std::filesystem::remove(machine_.HostPath(file));
        if (c.before)
            Put(file, *c.before);
        SetLastError(kPoison);
        EXPECT_TRUE(WritePrivateProfileStringA(c.section, c.key, c.value, file.c_str()))
            << "row " << c.row << " error " << GetLastError();
        const bool exists = std::filesystem::exists(machine_.HostPath(file));
        // Deleting from a missing file must not leave an empty one behind, which a comparison of
        // contents alone would not show.
        EXPECT_EQ(exists, c.after.has_value()) << "row " << c.row;
        if (c.after && exists) {
            EXPECT_EQ(Host(file), *c.after) << "row " << c.row;
        }
    }
}

// Outer blanks and a surrounding pair of quotes do not survive the round trip: the 10 characters
// of "  spaced  " come back as 6, and the 3 of the quoted q as 1.
TEST_F(ProfileTest, WriteThenReadBack) {
    const char* file = "C:\\TEMP\\rt.ini";
    ASSERT_TRUE(WritePrivateProfileStringA("S", "a", "  spaced  ", file));
    ASSERT_TRUE(WritePrivateProfileStringA("S", "b", "\"q\"", file));
    char buf[32];
    EXPECT_EQ(GetPrivateProfileStringA("S", "a", "", buf, sizeof buf, file), 6u);
    EXPECT_STREQ(buf, "spaced");
    EXPECT_EQ(GetPrivateProfileStringA("S", "b", "", buf, sizeof buf, file), 1u);
    EXPECT_STREQ(buf, "q");
}

TEST_F(ProfileTest, WriteWholeSections) {
    const std::string file = "C:\\TEMP\\s.ini";
    using namespace std::string_literals;
    struct Case {
        int row;
        std::string before;
        const char* lines; // nullptr deletes the section
        std::string after;
    };
    // The entries end in single zeros and the list in one more. The suffix makes the string keep
    // them, where a plain literal would stop at the first. The cases below hold pointers into this
    // string, so it has to outlive them and stay unchanged.
    const std::string lines = "a=1\0b=2\0\0"s;
    // Row 1 replaces the old keys but keeps the comment and the blank line, with the new lines
    // placed before them. Row 2 adds the missing section at the end, and row 4 keeps the header's
    // own spelling.
    const Case cases[] = {
        {1, "[S]\r\nold=x\r\n;keep\r\n\r\n[T]\r\n", lines.c_str(),
         "[S]\r\na=1\r\nb=2\r\n;keep\r\n\r\n[T]\r\n"},
        {2, "[T]\r\nx=1\r\n", lines.c_str(), "[T]\r\nx=1\r\n[S]\r\na=1\r\nb=2\r\n"},
        {4, "[ S ]\r\nold=x\r\n", lines.c_str(), "[ S ]\r\na=1\r\nb=2\r\n"},
        {3, "[S]\r\nx=1\r\n[T]\r\n", nullptr, "[T]\r\n"},
    };
    for (const Case& c : cases) {
        Put(file, c.before);
        EXPECT_TRUE(WritePrivateProfileSectionA("S", c.lines, file.c_str())) << "row " << c.row;
        EXPECT_EQ(Host(file), c.after) << "row " << c.row;
    }
}

TEST_F(ProfileTest, BareNamesAndWinIniLiveInTheWindowsFolder) {
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", "bare.ini"));
    EXPECT_EQ(Host("C:\\WINNT\\bare.ini"), "[S]\r\nk=v\r\n");
    ASSERT_TRUE(WriteProfileStringA("windows", "load", "x.exe"));
    // The comparison covers the whole file, so the simulated machine must not come with entries of
    // its own in win.ini.
    EXPECT_EQ(Host("C:\\WINNT\\win.ini"), "[windows]\r\nload=x.exe\r\n");
    char buf[16];
    EXPECT_EQ(GetProfileStringA("Windows", "LOAD", "", buf, sizeof buf), 5u);
    EXPECT_STREQ(buf, "x.exe");
    // A null file name stands for win.ini, so this finds the value written through
    // WriteProfileStringA above.
    EXPECT_EQ(GetPrivateProfileStringA("windows", "load", "", buf, sizeof buf, nullptr), 5u);
    EXPECT_EQ(GetProfileIntA("windows", "none", 3), 3u);
    // A relative path with a folder is taken from the current directory, not the Windows
    // folder.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\TEMP"));
    // The leading ".\\" is what counts as a folder here: without it the file would go to
    // C:\\WINNT, as bare.ini did.
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", ".\\rel.ini"));
    EXPECT_TRUE(std::filesystem::exists(machine_.HostPath("C:\\TEMP\\rel.ini")));
}

TEST_F(ProfileTest, WritesThatTheSystemRefuses) {
    Put("C:\\TEMP\\ro.ini", "[S]\r\nk=v\r\n");
    ASSERT_TRUE(SetFileAttributesA("C:\\TEMP\\ro.ini", FILE_ATTRIBUTE_READONLY));
    Put("C:\\TEMP\\held.ini", "[S]\r\nk=v\r\n");
    // Entered in the machine's own settings, this makes the file count as held by another program,
    // without a handle open in the test. Row 3 below depends on it.
    EditMachineIni(machine_, [](IniFile& ini) { ini.Set("locks", "C:\\TEMP\\held.ini", "x.exe"); });
    struct Case {
        int row;
        const char* section;
        const char* key;
        const char* value;
        const char* file;
        DWORD error;
    };
    // Deleting a key needs write access just as setting one does (row 2). A missing folder is
    // reported and not created (row 4). A null section is an invalid parameter when a key is
    // given, unlike the call with all three names null at the end.
    const Case cases[] = {
        {1, "S", "k", "new", "C:\\TEMP\\ro.ini", ERROR_ACCESS_DENIED},
        {2, "S", "k", nullptr, "C:\\TEMP\\ro.ini", ERROR_ACCESS_DENIED},
        {3, "S", "k", "new", "C:\\TEMP\\held.ini", ERROR_SHARING_VIOLATION},
        {4, "S", "k", "new", "C:\\NOPE\\x.ini", ERROR_PATH_NOT_FOUND},
        {5, nullptr, "k", "v", "C:\\TEMP\\x.ini", ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SetLastError(kPoison);
        EXPECT_FALSE(WritePrivateProfileStringA(c.section, c.key, c.value, c.file))
            << "row " << c.row;
        EXPECT_EQ(GetLastError(), c.error) << "row " << c.row;
    }
    // A refused write must leave the old bytes in place, not a cut or emptied file.
    EXPECT_EQ(Host("C:\\TEMP\\ro.ini"), "[S]\r\nk=v\r\n");
    EXPECT_EQ(Host("C:\\TEMP\\held.ini"), "[S]\r\nk=v\r\n");
    // A held file can still be read, as the holder shares reading.
    char buf[8];
    EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", buf, sizeof buf, "C:\\TEMP\\held.ini"), 1u);
    // All three names NULL only flushes, and says FALSE.
    EXPECT_FALSE(WritePrivateProfileStringA(nullptr, nullptr, nullptr, "C:\\TEMP\\x.ini"));
}

TEST_F(ProfileTest, AFileOpenedWithoutSharingReadsAsMissing) {
    Put("C:\\TEMP\\x.ini", "[S]\r\nk=v\r\n");
    // A share mode of 0 shuts out later opens, even for reading, which sets this apart from the
    // held file in the test above.
    HANDLE h = CreateFileA("C:\\TEMP\\x.ini", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buf[8];
    // The read has no way to report the conflict in its result and falls back to the default,
    // whereas the write below fails with the sharing error.
    EXPECT_EQ(GetPrivateProfileStringA("S", "k", "d", buf, sizeof buf, "C:\\TEMP\\x.ini"), 1u);
    EXPECT_STREQ(buf, "d");
    SetLastError(kPoison);
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "w", "C:\\TEMP\\x.ini"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(h);
}

// Profile files are outside input: long lines, binary bytes and a file without any line
// end are read without harm.
TEST_F(ProfileTest, OddFilesAreReadSafely) {
    const std::string longValue(100000, 'x');
    Put("C:\\TEMP\\odd.ini",
        "[S]\r\nlong=" + longValue + "\r\nbin=\x01\x02\xff\r\n[unclosed\r\nk=v");
    char buf[300];
    // The size passed is 255 although the buffer has 300 bytes, so the value of 100000 characters
    // is cut to 254 and a zero.
    EXPECT_EQ(GetPrivateProfileStringA("S", "long", "", buf, 255, "C:\\TEMP\\odd.ini"), 254u);
    EXPECT_EQ(std::string(buf), std::string(254, 'x'));
    // Control bytes and FF count as ordinary characters of the value: all 3 come back, with none
    // trimmed as white space.
    EXPECT_EQ(GetPrivateProfileStringA("S", "bin", "", buf, sizeof buf, "C:\\TEMP\\odd.ini"), 3u);
    // "[unclosed" is no header: "k=v" after it still belongs to [S].
    EXPECT_EQ(GetPrivateProfileStringA("S", "k", "", buf, sizeof buf, "C:\\TEMP\\odd.ini"), 1u);
    // The length is given because the text starts with zeros and would otherwise be empty. A line
    // of zeros around a "=" is no header, so the list of sections is empty.
    Put("C:\\TEMP\\odd.ini", std::string("\0\0\0=\0", 5));
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, "C:\\TEMP\\odd.ini"),
              0u);
}

} // namespace
} // namespace sim::testing
