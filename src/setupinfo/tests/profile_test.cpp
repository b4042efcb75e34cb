// The profile toolkit: settings, section enumeration, '|' fields and formatting.
#include "setupinfo/profile.h"

#include "errors/tests/string_table.h"
#include "sim/testing/machine_fixture.h"
#include "win32/win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

const char kFile[] = "C:\\TEMP\\profile.ini";

class ProfileTest : public sim::testing::MachineTest {
protected:
    void WriteIni(const std::string& text) {
        sim::testing::WriteHostFile(machine_.HostPath(kFile), text);
    }
    std::string ReadIni() { return sim::testing::ReadHostFile(machine_.HostPath(kFile)); }
};

// ---- CProfileEntry ----------------------------------------------------------------------

TEST_F(ProfileTest, ReadGivesTheWholeValue) {
    const std::string longDefault(300, 'd');
    struct Case {
        const char* name;
        std::string line; // the line of key "k" in [s]; empty: no such line
        const char* def;
        BOOL bResult;
        std::string value;
    } cases[] = {
        {"plain value", "k=abc", "", TRUE, "abc"},
        {"254 characters", "k=" + std::string(254, 'x'), "", TRUE, std::string(254, 'x')},
        {"255 characters: the first buffer is one short", "k=" + std::string(255, 'y'), "", TRUE,
         std::string(255, 'y')},
        {"256 characters", "k=" + std::string(256, 'w'), "", TRUE, std::string(256, 'w')},
        {"511 characters: the second buffer is one short", "k=" + std::string(511, 'v'), "", TRUE,
         std::string(511, 'v')},
        {"4000 characters", "k=" + std::string(4000, 'z'), "", TRUE, std::string(4000, 'z')},
        {"a long default", "", longDefault.c_str(), TRUE, longDefault},
        {"quotes are not part of the value", "k=\"a b\"", "", TRUE, "a b"},
        {"empty value", "k=", "dflt", FALSE, ""},
        {"missing key keeps the default", "", "dflt", TRUE, "dflt"},
        {"missing key, empty default", "", "", FALSE, ""},
    };
    for (const Case& c : cases) {
        WriteIni("[s]\r\n" + c.line + "\r\n");
        CPathName file(kFile);
        CProfileEntry entry(c.def, "s", "k", &file, FALSE, FALSE);
        EXPECT_EQ(entry.Read(), c.bResult) << c.name;
        EXPECT_EQ(std::string(entry.GetValue()), c.value) << c.name;
        EXPECT_EQ(std::string(entry.m_strLoaded), c.value) << c.name;
        EXPECT_FALSE(entry.IsModified()) << c.name;
    }
}

TEST_F(ProfileTest, ReadingAnotherKeyThatIsMissingKeepsThePreviousValue) {
    WriteIni("[s]\r\na=first\r\n");
    CPathName file(kFile);
    CProfileEntry entry("", "s", "a", &file, FALSE, TRUE);
    EXPECT_STREQ(entry.GetValue(), "first");
    entry.SetKey("missing");
    EXPECT_TRUE(entry.Read());
    EXPECT_STREQ(entry.GetValue(), "first");
}

TEST_F(ProfileTest, ReadOnCreateNeedsSectionAndKey) {
    WriteIni("[s]\r\nk=v\r\n");
    CPathName file(kFile);
    EXPECT_STREQ(CProfileEntry("", "s", "k", &file, FALSE, TRUE).GetValue(), "v");
    EXPECT_STREQ(CProfileEntry("", "s", "k", &file, FALSE, FALSE).GetValue(), "");
    EXPECT_STREQ(CProfileEntry("dflt", "s", "", &file, FALSE, TRUE).GetValue(), "dflt");
    EXPECT_STREQ(CProfileEntry("dflt", "", "k", &file, FALSE, TRUE).GetValue(), "dflt");
}

TEST_F(ProfileTest, WriteOnDestroyWritesOnlyAModifiedValue) {
    WriteIni("[s]\r\nk=old\r\n");
    CPathName file(kFile);
    { CProfileEntry entry("", "s", "k", &file, TRUE, TRUE); }
    EXPECT_EQ(ReadIni(), "[s]\r\nk=old\r\n");
    {
        CProfileEntry entry("", "s", "k", &file, TRUE, TRUE);
        entry.SetValue("new");
        EXPECT_TRUE(entry.IsModified());
    }
    EXPECT_EQ(ReadIni(), "[s]\r\nk=new\r\n");
    {
        CProfileEntry entry("", "s", "k", &file, FALSE, TRUE);
        entry.SetValue("not written");
    }
    EXPECT_EQ(ReadIni(), "[s]\r\nk=new\r\n");
}

TEST_F(ProfileTest, WriteLeavesTheLoadedValue) {
    CPathName file(kFile);
    CProfileEntry entry("v1", "s", "k", &file, FALSE, FALSE);
    EXPECT_TRUE(entry.Write());
    EXPECT_TRUE(entry.IsModified()); // nothing was read
    EXPECT_EQ(ReadIni(), "[s]\r\nk=v1\r\n");
}

TEST_F(ProfileTest, AnEmptyPathIsTheProgramsProfileInTheWindowsFolder) {
    char szModule[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(NULL, szModule, MAX_PATH), 0u);
    CPathName module(szModule);
    CString strTitle;
    module.GetFileTitle(strTitle);
    char szWindows[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryA(szWindows, MAX_PATH), 0u);
    const std::string own = std::string(szWindows) + "\\" + (LPCTSTR)strTitle + ".INI";
    sim::testing::WriteHostFile(machine_.HostPath(own), "[s]\r\nk=own\r\n");

    CProfileEntry entry("", "s", "k", NULL, FALSE, TRUE);
    EXPECT_STREQ(entry.GetValue(), "own");
    CProfileSection section("s");
    CProfileEntry key;
    ASSERT_TRUE(section.First(key));
    EXPECT_STREQ(key.m_strKey, "k");
}

// ---- CProfileSection --------------------------------------------------------------------

// Keys k0000, k0001, ... filling nBytes of key list (each key with its zero).
std::vector<std::string> KeysFilling(int nBytes) {
    std::vector<std::string> keys;
    int nLeft = nBytes;
    for (int i = 0; nLeft > 0; i++) {
        // Keys of 10 characters plus zero, the last one stretched to fill the rest.
        int nLength = nLeft >= 22 ? 10 : nLeft - 1;
        std::string key = "k" + std::to_string(10000 + i).substr(1);
        key.resize(static_cast<size_t>(nLength), 'x');
        keys.push_back(key);
        nLeft -= nLength + 1;
    }
    return keys;
}

TEST_F(ProfileTest, SectionGivesEveryKeyInFileOrderWhateverTheListLength) {
    struct Case {
        const char* name;
        int nBytes;
    } cases[] = {
        {"one key", 2},
        {"list of 253 bytes fits at once", 253},
        {"list of 254 bytes (size - 2) is read again with 512", 254},
        {"list of 255 bytes", 255},
        {"list of 510 bytes is read a third time", 510},
        {"list of 511 bytes", 511},
        {"thousands of keys", 11 * 5000},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> keys = KeysFilling(c.nBytes);
        int nTotal = 0;
        std::string text = "[other]\r\nx=1\r\n[list]\r\n";
        for (const std::string& key : keys) {
            text += key + "=v\r\n";
            nTotal += static_cast<int>(key.size()) + 1;
        }
        ASSERT_EQ(nTotal, c.nBytes) << c.name;
        WriteIni(text + "[after]\r\ny=2\r\n");

        CProfileSection section("list");
        section.m_filePath = CPathName(kFile);
        CProfileEntry entry;
        std::vector<std::string> seen;
        for (BOOL bMore = section.First(entry); bMore; bMore = section.Next(entry)) {
            seen.push_back((LPCTSTR)entry.m_strKey);
            EXPECT_STREQ(entry.m_strSection, "list") << c.name;
            EXPECT_STREQ(entry.m_filePath.GetPath(), kFile) << c.name;
            EXPECT_STREQ(entry.GetValue(), "") << c.name << ": the value is not read";
        }
        EXPECT_EQ(seen, keys) << c.name;
        EXPECT_EQ(section.m_pKeys, nullptr) << c.name;
        EXPECT_FALSE(section.Next(entry)) << c.name;
    }
}

TEST_F(ProfileTest, EmptyOrMissingSectionOrFileHasNoFirstKey) {
    struct Case {
        const char* name;
        bool bFile;
        std::string text;
    } cases[] = {
        {"empty section", true, "[list]\r\n[next]\r\na=1\r\n"},
        {"section of comments and lines without '='", true, "[list]\r\n;c=1\r\nbare\r\n"},
        {"missing section", true, "[other]\r\na=1\r\n"},
        {"missing file", false, ""},
        {"not a text file", true, std::string("\x01\x02\xff\xfe\0\0[\x80\x90=\0\r\n", 13)},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(machine_.HostPath(kFile));
        if (c.bFile)
            WriteIni(c.text);
        CProfileSection section("list");
        section.m_filePath = CPathName(kFile);
        CProfileEntry entry;
        EXPECT_FALSE(section.First(entry)) << c.name;
        EXPECT_EQ(section.m_pKeys, nullptr) << c.name;
        EXPECT_FALSE(section.Next(entry)) << c.name;
    }
}

TEST_F(ProfileTest, FreeKeysEndsTheEnumeration) {
    WriteIni("[list]\r\na=1\r\nb=2\r\n");
    CProfileSection section("list");
    section.m_filePath = CPathName(kFile);
    CProfileEntry entry;
    ASSERT_TRUE(section.First(entry));
    section.FreeKeys();
    EXPECT_EQ(section.m_pNextKey, nullptr);
    EXPECT_FALSE(section.Next(entry));
    EXPECT_STREQ(entry.m_strKey, "a");
}

// ---- Fields -----------------------------------------------------------------------------

TEST_F(ProfileTest, TextFields) {
    struct Case {
        const char* name;
        const char* value;
        int nField;
        BOOL bPresent;
        const char* field;
    } cases[] = {
        {"a||c field 0", "a||c", 0, TRUE, "a"},
        {"a||c field 1 is present and empty", "a||c", 1, TRUE, ""},
        {"a||c field 2", "a||c", 2, TRUE, "c"},
        {"a||c field 3 is missing", "a||c", 3, FALSE, ""},
        {"empty value has an empty field 0", "", 0, TRUE, ""},
        {"empty value has no field 1", "", 1, FALSE, ""},
        {"trailing separator gives an empty last field", "a|", 1, TRUE, ""},
        {"blanks are kept", " a | b ", 1, TRUE, " b "},
        {"negative index", "a|b", -1, FALSE, ""},
    };
    for (const Case& c : cases) {
        CString strField("previous");
        EXPECT_EQ(GetField(strField, c.value, c.nField, '|'), c.bPresent) << c.name;
        EXPECT_STREQ(strField, c.field) << c.name;
    }
}

TEST_F(ProfileTest, NumberFields) {
    struct Case {
        const char* name;
        const char* value;
        int nField;
        BOOL bPresent;
        LONG nLong;
    } cases[] = {
        {"plain", "12", 0, TRUE, 12},
        {"negative", "-3", 0, TRUE, -3},
        {"blanks and a plus sign", "  +7", 0, TRUE, 7},
        {"stops at the first non-digit", "42abc", 0, TRUE, 42},
        {"no digits", "abc", 0, TRUE, 0},
        {"empty field of a||c", "a||c", 1, TRUE, 0},
        {"two signs", "--5", 0, TRUE, 0},
        {"beyond 16 bits", "70000", 0, TRUE, 70000},
        {"largest 32-bit", "2147483647", 0, TRUE, 2147483647},
        {"beyond 32 bits wraps", "4294967297", 0, TRUE, 1},
        {"second field", "1|-40000|3", 1, TRUE, -40000},
        {"missing field", "1|2", 2, FALSE, 0},
    };
    for (const Case& c : cases) {
        LONG nLong = 99;
        EXPECT_EQ(GetLongField(nLong, c.value, c.nField, '|'), c.bPresent) << c.name;
        EXPECT_EQ(nLong, c.bPresent ? c.nLong : 99) << c.name;

        short nShort = 99;
        EXPECT_EQ(GetShortField(nShort, c.value, c.nField, '|'), c.bPresent) << c.name;
        const short nLow = static_cast<short>(static_cast<WORD>(static_cast<DWORD>(c.nLong)));
        EXPECT_EQ(nShort, c.bPresent ? nLow : 99) << c.name;

        int nBool = 99;
        EXPECT_EQ(GetBoolField(nBool, c.value, c.nField, '|'), c.bPresent) << c.name;
        EXPECT_EQ(nBool, c.bPresent ? (c.nLong != 0 ? 1 : 0) : 99) << c.name;
    }
}

TEST_F(ProfileTest, ShortFieldKeepsTheLow16BitsAsASignedValue) {
    struct Case {
        const char* value;
        short nExpected;
    } cases[] = {
        {"32767", 32767}, {"32768", -32768}, {"65535", -1}, {"65536", 0},
        {"65539", 3},     {"-32769", 32767}, {"-65536", 0},
    };
    for (const Case& c : cases) {
        short nShort = 0;
        EXPECT_TRUE(GetShortField(nShort, c.value, 0, '|')) << c.value;
        EXPECT_EQ(nShort, c.nExpected) << c.value;
    }
}

// ---- Formatting -------------------------------------------------------------------------

TEST_F(ProfileTest, FormatTextCutsAt511Characters) {
    struct Case {
        const char* name;
        size_t nArgLength;
        size_t nExpected;
    } cases[] = {
        {"short", 5, 7},
        {"510 characters", 508, 510},
        {"511 characters fit exactly", 509, 511},
        {"512 characters are cut", 510, 511},
        {"5000 characters are cut", 4998, 511},
    };
    for (const Case& c : cases) {
        const std::string arg(c.nArgLength, 'q');
        CString strOut("previous");
        const int n = FormatText(strOut, "<%s>", arg.c_str());
        EXPECT_EQ(n, static_cast<int>(c.nExpected)) << c.name;
        ASSERT_EQ(strOut.GetLength(), static_cast<int>(c.nExpected)) << c.name;
        const std::string full = "<" + arg + ">";
        EXPECT_EQ(std::string(strOut), full.substr(0, c.nExpected)) << c.name;
    }
}

TEST_F(ProfileTest, FormatTextUsesTheWindowsSizePrefixes) {
    CString strOut;
    EXPECT_EQ(FormatText(strOut, "%s:%04ld|%hd", "12:00:00", static_cast<LONG>(7), 70000), 18);
    EXPECT_STREQ(strOut, "12:00:00:0007|4464");
}

class ResourceTextTest : public ProfileTest {
protected:
    void SetUp() override {
        wnsetup::testing::RegisterStringTable({{28, "file '%s' on %d"}, {29, "plain"}});
    }
    void TearDown() override { sim::RegisterResources({}); }
};

TEST_F(ResourceTextTest, FormatResourceTextUsesTheStringAsFormat) {
    CString strOut("previous");
    EXPECT_EQ(FormatResourceText(strOut, 28, "A.TXT", 2), 17);
    EXPECT_STREQ(strOut, "file 'A.TXT' on 2");

    const std::string longArg(1000, 'w');
    EXPECT_EQ(FormatResourceText(strOut, 28, longArg.c_str(), 2), 511);
    EXPECT_EQ(strOut.GetLength(), 511);
}

TEST_F(ResourceTextTest, MissingStringLeavesTheOutput) {
    CString strOut("previous");
    EXPECT_EQ(FormatResourceText(strOut, 30, "x"), 0);
    EXPECT_STREQ(strOut, "previous");
    EXPECT_STREQ(LoadResourceText(29), "plain");
    EXPECT_STREQ(LoadResourceText(30), "");
}

} // namespace
