// The installation model and the readers of the setup information file.
#include "setupinfo/setupinfo.h"

#include "errors/xexception.h"
#include "setupinfo/tests/model_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using wnsetup::testing::ModelTest;

// The low 16 bits of a decimal number of any length.
WORD LowWord(const std::string& digits) {
    // Reducing after every digit gives the same low 16 bits as reducing the whole number at the
    // end, and n stays at or below 65535 * 10 + 9 = 655359, so no length of input can overflow it.
    // For "70000" the steps are 7, 70, 700, 7000 and then 70000 - 65536 = 4464. The input must
    // hold decimal digits only; a sign would be taken as a digit.
    unsigned long long n = 0;
    for (char c : digits)
        n = (n * 10 + static_cast<unsigned>(c - '0')) % 65536;
    return static_cast<WORD>(n);
}

// GetSystemDirectoryA gives the folder without a closing backslash, while the destinations keep
// their folders with one, so it is added for the comparison.
std::string SystemFolder() {
    char sz[MAX_PATH];
    GetSystemDirectoryA(sz, MAX_PATH);
    return std::string(sz) + "\\";
}

TEST_F(ModelTest, NewDestinationsHoldThePredefinedFolders) {
    char szWindows[MAX_PATH], szTemp[MAX_PATH];
    GetWindowsDirectoryA(szWindows, MAX_PATH);
    // GetTempPathA already ends its path with a backslash, so unlike the Windows folder it goes
    // into the table as it is.
    GetTempPathA(MAX_PATH, szTemp);
    struct Case {
        int nId;
        std::string path;
    } cases[] = {
        {DEST_WINDOWS, std::string(szWindows) + "\\"},
        {DEST_SYSTEM, SystemFolder()},
        {DEST_TEMP, szTemp},
    };
    // Nothing has been read at this point: the three records come from building the map alone, and
    // a setup file adds to them or changes them.
    EXPECT_EQ(destinations_.GetCount(), 3);
    for (const Case& c : cases) {
        const CDestination* p = destinations_.Find(c.nId);
        ASSERT_NE(p, nullptr) << c.nId;
        EXPECT_EQ(p->m_nId, c.nId);
        EXPECT_STREQ(p->m_strName, "") << c.nId;
        EXPECT_EQ(p->m_nNumber, -1) << c.nId;
        EXPECT_EQ(std::string(p->m_path.GetPath()), c.path) << c.nId;
        EXPECT_EQ(p->m_pMap, &destinations_) << c.nId;
    }
    // Id 0 is not predefined. It exists only once a [destinations] section brings a line for it.
    EXPECT_EQ(destinations_.Find(0), nullptr);
}

TEST_F(ModelTest, DestinationEntries) {
    // The fields of a line are name, number and path, parted by bars. The lines cover a predefined
    // id, missing fields, an empty name, a surplus field after the path, and numbers that don't
    // fit 16 bits.
    WriteSetupInfo("[destinations]\r\n"
                   "0=Main|5|C:\\APP\\\r\n"
                   "-3=System|7|D:\\SYS\\\r\n"
                   "1=Only a name\r\n"
                   "70000=Wrapped|1|C:\\W\\\r\n"
                   "2=|70000|C:\\N\\|extra\r\n"
                   "3=Long|" +
                   std::string(300, '9') + "\r\n");
    Read();
    // Ids and numbers are kept as signed 16-bit values, so 70000 becomes 4464 in the key as well
    // as in the number field. The 300 nines are 10^300 - 1; 65536 divides 10^300, so the low word
    // is 65535, which reads as -1 in a short.
    struct Case {
        const char* name;
        int nId;
        const char* destName;
        int nNumber;
        const char* path;
    } cases[] = {
        {"new id 0", 0, "Main", 5, "C:\\APP\\"},
        {"-3 changes the system folder record", DEST_SYSTEM, "System", 7, "D:\\SYS\\"},
        {"only a name: number -1, empty path", 1, "Only a name", -1, ""},
        {"key beyond 16 bits keeps its low 16 bits", static_cast<short>(70000 & 0xFFFF), "Wrapped",
         1, "C:\\W\\"},
        {"number beyond 16 bits", 2, "", static_cast<short>(70000 & 0xFFFF), "C:\\N\\"},
        {"a 300-digit number read whole", 3, "Long",
         static_cast<short>(LowWord(std::string(300, '9'))), ""},
    };
    for (const Case& c : cases) {
        const CDestination* p = destinations_.Find(c.nId);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_STREQ(p->m_strName, c.destName) << c.name;
        EXPECT_EQ(p->m_nNumber, c.nNumber) << c.name;
        EXPECT_STREQ(p->m_path.GetPath(), c.path) << c.name;
        EXPECT_STREQ(destinations_.GetDestinationPath(c.nId), c.path) << c.name;
    }
    // The section has six lines, but -3 meets a record that is already there and changes it in
    // place, so only five are added to the three predefined ones.
    EXPECT_EQ(destinations_.GetCount(), 3 + 5);
    // An id without a record gives an empty path, not a null pointer, so callers can use the
    // result without a check.
    EXPECT_STREQ(destinations_.GetDestinationPath(99), "");
}

TEST_F(ModelTest, NoDestinationsEndsTheReadingWithTheProfileException) {
    // The binary text is built with an explicit length of 7 because its first byte is a NUL;
    // without the length the string would end there and be empty.
    struct Case {
        const char* name;
        bool bFile;
        std::string text;
    } cases[] = {
        {"no destinations section", true,
         "[groups]\r\nG=g|d|1|1|1\r\n[G]\r\nA.DLL=1|0|1|1|0|t\r\n"},
        {"empty destinations section", true, "[destinations]\r\n[groups]\r\nG=g|d|1|1|1\r\n"},
        {"no file", false, ""},
        {"not a text file", true, std::string("\0\xff\xfe\x01\x02[\x80", 7)},
    };
    for (const Case& c : cases) {
        if (c.bFile)
            WriteSetupInfo(c.text);
        int nCalls = 0;
        PumpCounter(&nCalls);
        try {
            Read();
            ADD_FAILURE() << c.name << ": no exception";
        } catch (CException* e) {
            ASSERT_TRUE(e->IsKindOf(RUNTIME_CLASS(CInstallProfileException))) << c.name;
            EXPECT_EQ(static_cast<CXException*>(e)->m_nCode, 0) << c.name;
            // The exception is caught by pointer, so the handler that ends its journey has to free
            // it, with Delete as the class library requires.
            e->Delete();
        }
        // The pump runs after a reader has finished. The exception leaves the destinations reader
        // before that, so the count stays at 0.
        EXPECT_EQ(nCalls, 0) << c.name;
        EXPECT_EQ(groups_.GetCount(), 0) << c.name << ": nothing else is read";
        EXPECT_EQ(items_.GetCount(), 0) << c.name;
        // The file is removed so that the next case starts without one. The "no file" case follows
        // cases that wrote a file and would otherwise read theirs.
        RemoveSetupInfo();
    }
}

TEST_F(ModelTest, TheMessagePumpRunsAfterEachOfTheFiveReaders) {
    WriteSetupInfo("[destinations]\r\n0=Main|0|C:\\APP\\\r\n");
    int nCalls = 0;
    PumpCounter(&nCalls);
    Read();
    // Only [destinations] is present, so the count of five also shows that a reader whose section
    // is missing still lets the pump run.
    EXPECT_EQ(nCalls, 5);
}

TEST_F(ModelTest, Groups) {
    WriteSetupInfo("[destinations]\r\n0=Main|0|C:\\APP\\\r\n"
                   "[groups]\r\n"
                   "Core=Core files|The driver|1|0|1\r\n"
                   "core=Other case|x|0|7|-1\r\n"
                   "Short=Name only\r\n"
                   "Flags=f||0|7|-1\r\n");
    Read();
    struct Case {
        const char* key;
        const char* name;
        const char* description;
        BOOL bMinimum, bTypical, bCustom;
    } cases[] = {
        {"Core", "Core files", "The driver", 1, 0, 1},
        // A group of its own (the map is case-sensitive), but the profile calls find
        // the first key of any letter case, so it gets the fields of Core's line.
        {"core", "Core files", "The driver", 1, 0, 1},
        {"Short", "Name only", "", 0, 0, 0},
        {"Flags", "f", "", 0, 1, 1},
    };
    // "Core" and "core" count as two groups, even though both are filled from the same line.
    EXPECT_EQ(groups_.GetCount(), 4);
    for (const Case& c : cases) {
        const CGroup* p = groups_.Find(c.key);
        ASSERT_NE(p, nullptr) << c.key;
        EXPECT_STREQ(p->m_strKey, c.key);
        EXPECT_STREQ(p->m_strName, c.name) << c.key;
        EXPECT_STREQ(p->m_strDescription, c.description) << c.key;
        EXPECT_FALSE(p->m_bSelected) << c.key;
        // The flags are compared with exactly 0 or 1, not just as true or false: in the Flags line
        // the fields 7 and -1 must both have become 1. Its empty second field also has to stay in
        // place, or the numbers after it would move up by one.
        EXPECT_EQ(p->m_bMinimum, c.bMinimum) << c.key;
        EXPECT_EQ(p->m_bTypical, c.bTypical) << c.key;
        EXPECT_EQ(p->m_bCustom, c.bCustom) << c.key;
    }
}

TEST_F(ModelTest, ProgramItemKeysAreStoredInLowerCase) {
    WriteSetupInfo("[destinations]\r\n0=Main|0|C:\\APP\\\r\n"
                   "[targets]\r\n"
                   "SETUP.EXE=3|70001|1|Setup|/x|Bin|C:\\APP\\SETUP.EXE\r\n"
                   "Read.Me=0|0|0|Read me\r\n");
    Read();
    EXPECT_EQ(programItems_.GetCount(), 2);
    CObject* pObject = NULL;
    // Lookup compares the stored key as it stands, so it finds the lower-case spelling alone.
    // FindByFileName is the way in for names of any letter case.
    EXPECT_TRUE(programItems_.Lookup("setup.exe", pObject));
    EXPECT_FALSE(programItems_.Lookup("SETUP.EXE", pObject));
    for (const char* name : {"setup.exe", "SETUP.EXE", "Setup.Exe", "sEtUp.eXe"}) {
        const CProgramItem* p = programItems_.FindByFileName(name);
        ASSERT_NE(p, nullptr) << name;
        // The record keeps the spelling of the file in m_strKey; only the key of the map is
        // lowered.
        EXPECT_STREQ(p->m_strKey, "SETUP.EXE") << name;
    }
    const CProgramItem* p = programItems_.FindByFileName("setup.exe");
    EXPECT_EQ(p->m_nIconIndex, 3);
    // 70001 doesn't fit 16 bits and leaves 70001 - 65536 = 4465.
    EXPECT_EQ(p->m_nNumber, static_cast<short>(70001 & 0xFFFF));
    EXPECT_EQ(p->m_bMinimized, 1);
    EXPECT_STREQ(p->m_strName, "Setup");
    EXPECT_STREQ(p->m_strArguments, "/x");
    EXPECT_STREQ(p->m_strWorkDir, "Bin");
    EXPECT_STREQ(p->m_path.GetPath(), "C:\\APP\\SETUP.EXE");

    // This line stops after its fourth field, so the arguments, folder and path are missing; the
    // path is then empty and the record is still made.
    const CProgramItem* q = programItems_.FindByFileName("READ.ME");
    ASSERT_NE(q, nullptr);
    EXPECT_STREQ(q->m_strName, "Read me");
    EXPECT_STREQ(q->m_path.GetPath(), "");
    EXPECT_EQ(programItems_.FindByFileName("other.exe"), nullptr);
}

// The characters @, [, ` and { stand directly beside the letter ranges and catch a bound that is
// off by one. The byte C9 is a capital letter in the Western Windows code page, so a conversion
// that follows the locale would change it and the key would depend on the machine.
TEST_F(ModelTest, LowerCaseKeyChangesOnlyTheLettersAToZ) {
    EXPECT_STREQ(ProgramItemKey("SETUP.EXE"), "setup.exe");
    EXPECT_STREQ(ProgramItemKey("A-Z_[@]`{"), "a-z_[@]`{");
    EXPECT_STREQ(ProgramItemKey("\xC9T\xC9.EXE"), "\xC9t\xC9.exe");
}

TEST_F(ModelTest, DisketteLabels) {
    WriteSetupInfo("[destinations]\r\n0=Main|0|C:\\APP\\\r\n"
                   "[diskettes]\r\n"
                   "1=Disk one|first\r\n"
                   "3=Disk three\r\n"
                   "-1=Negative\r\n"
                   "2000000000=Huge\r\n");
    Read();
    struct Case {
        const char* name;
        int nDiskette;
        const char* label;
    } cases[] = {
        {"entry 1", 1, "Disk one"},
        {"no entry 2", 2, ""},
        {"entry 3", 3, "Disk three"},
        {"past the end", 4, ""},
        {"no entry 0", 0, ""},
        {"negative number", -1, ""},
        {"huge number is not kept", 2000000000, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(diskettes_.GetLabel(c.nDiskette), c.label) << c.name;
    // The array is indexed by diskette number, so the highest kept entry, 3, gives four slots,
    // with 0 and 2 left empty. Keeping 2000000000 would need an array of that many slots.
    EXPECT_EQ(diskettes_.GetSize(), 4);
    ASSERT_NE(diskettes_.GetDiskette(1), nullptr);
    EXPECT_STREQ(diskettes_.GetDiskette(1)->m_strText, "first");
    // An empty slot gives a null record here but an empty text from GetLabel, so users of
    // GetDiskette have to check for null.
    EXPECT_EQ(diskettes_.GetDiskette(2), nullptr);
}

TEST_F(ModelTest, ItemsAreOrderedByDiskette) {
    // The fields of an item are size, type, file count, diskette, destination and text. The lines
    // stand in the reverse of the expected order, so the sorting has to move each new item to the
    // front.
    WriteSetupInfo("[destinations]\r\n0=Main|0|C:\\APP\\\r\n"
                   "[groups]\r\nG=Group|d|1|1|1\r\n"
                   "[G]\r\n"
                   "TWO.DAT=100|0|1|2|0|on two\r\n"
                   "CONT.ARC=5000|1|12|-1|-1|continues\r\n"
                   "ONE.DAT=4000000000|0|1|1|-3|\r\n");
    Read();
    const std::vector<std::string> expected = {"ONE.DAT", "CONT.ARC", "TWO.DAT"};
    EXPECT_EQ(ItemNames(), expected);

    const CInstallItem* p = FindItem("CONT.ARC");
    ASSERT_NE(p, nullptr);
    // The file says diskette -1: the sign marks an item that continues, and the number without it
    // is the diskette. That is why CONT.ARC sorts among the items of diskette 1, behind ONE.DAT,
    // which doesn't continue.
    EXPECT_EQ(p->m_nDiskette, 1);
    EXPECT_TRUE(p->m_bContinues);
    EXPECT_EQ(p->m_nType, 1);
    EXPECT_EQ(p->m_nSize, 5000);
    EXPECT_EQ(p->m_nFileCount, 12);
    EXPECT_EQ(p->m_nDestination, -1);
    EXPECT_STREQ(p->m_strText, "continues");
    EXPECT_EQ(p->m_pGroup, groups_.Find("G"));
    EXPECT_EQ(p->m_pSite, nullptr);

    const CInstallItem* q = FindItem("ONE.DAT");
    ASSERT_NE(q, nullptr);
    EXPECT_FALSE(q->m_bContinues);
    EXPECT_EQ(q->m_nDestination, DEST_SYSTEM);
    // The size is read as an unsigned 32-bit number and kept in a LONG, so 4000000000 appears as
    // 4000000000 - 4294967296 = -294967296.
    EXPECT_EQ(q->m_nSize, static_cast<LONG>(static_cast<DWORD>(4000000000u)));
}

TEST_F(ModelTest, GoesBefore) {
    struct Case {
        const char* name;
        int nListed;
        BOOL bListedContinues;
        int nNew;
        BOOL bNewContinues;
        BOOL bExpected;
    } cases[] = {
        {"higher diskette", 2, FALSE, 1, FALSE, TRUE},
        {"lower diskette", 1, TRUE, 2, FALSE, FALSE},
        {"same diskette, listed continues", 1, TRUE, 1, FALSE, TRUE},
        {"same diskette, both continue", 1, TRUE, 1, TRUE, FALSE},
        {"same diskette, neither continues", 1, FALSE, 1, FALSE, FALSE},
        {"same diskette, new continues", 1, FALSE, 1, TRUE, FALSE},
    };
    for (const Case& c : cases) {
        CInstallItem listed(NULL), added(NULL);
        listed.m_nDiskette = c.nListed;
        listed.m_bContinues = c.bListedContinues;
        added.m_nDiskette = c.nNew;
        added.m_bContinues = c.bNewContinues;
        // The question is put to the item already in the list, and TRUE means that the new item
        // goes before it. A tie gives FALSE, so equal items stay in the order they were read; the
        // one exception is a listed item that continues, which lets a new one that doesn't go
        // ahead.
        EXPECT_EQ(listed.GoesBefore(&added), c.bExpected) << c.name;
    }
}

// The class library's map order: bucket h mod 17 ascending (h = h * 33 + c over signed
// characters), the newest key first within a bucket.
std::vector<std::string> MapOrder(const std::vector<std::string>& keysInReadOrder) {
    std::vector<std::vector<std::string>> buckets(17);
    for (const std::string& key : keysInReadOrder) {
        // Characters count as signed, so the byte E9 adds -23, wrapped in unsigned arithmetic,
        // where an unsigned character would add 233 and could land in another bucket. The key "A"
        // has h = 65 and goes to bucket 65 % 17 = 14.
        unsigned h = 0;
        for (char c : key)
            h = h * 33 + static_cast<unsigned>(static_cast<signed char>(c));
        buckets[h % 17].insert(buckets[h % 17].begin(), key);
    }
    std::vector<std::string> order;
    for (const auto& bucket : buckets)
        order.insert(order.end(), bucket.begin(), bucket.end());
    return order;
}

TEST_F(ModelTest, ItemsOfEqualDisketteFollowTheGroupMapOrder) {
    // Enough groups for buckets to be shared; one item per group, all on diskette 1,
    // and one on diskette 0 in a group read late, which goes first.
    std::vector<std::string> keys;
    std::string text = "[destinations]\r\n0=Main|0|C:\\APP\\\r\n[groups]\r\n";
    // Forty keys in 17 buckets must share some of them, which tests the order within a bucket too.
    // Every third key ends in a byte above 7F, so the signed hashing is tested as well.
    for (int i = 0; i < 40; i++) {
        keys.push_back("Grp" + std::to_string(i * 7) + (i % 3 == 0 ? "\xE9" : ""));
        text += keys.back() + "=g|d|1|1|1\r\n";
    }
    for (size_t i = 0; i < keys.size(); i++) {
        text += "[" + keys[i] + "]\r\nF" + std::to_string(i) + ".DAT=1|0|1|1|0|\r\n";
        if (i == 5)
            text += "ZERO.DAT=1|0|1|0|0|\r\n";
    }
    WriteSetupInfo(text);
    Read();

    // ZERO.DAT is on diskette 0 and leads the list whatever its group. The rest tie on diskette 1,
    // so they keep the order in which the groups are walked, which is the map's order and not that
    // of the file.
    std::vector<std::string> expected = {"ZERO.DAT"};
    for (const std::string& key : MapOrder(keys)) {
        for (size_t i = 0; i < keys.size(); i++)
            if (keys[i] == key)
                expected.push_back("F" + std::to_string(i) + ".DAT");
    }
    EXPECT_EQ(ItemNames(), expected);
}

TEST_F(ModelTest, ItemKeysThatAreNotPlainFileNamesAreRefused) {
    const char* badKeys[] = {"..\\..\\WINNT\\WIN.INI",
                             "SUB\\FILE.DAT",
                             "C:FILE.DAT",
                             "C:\\FILE.DAT",
                             "../up.dat",
                             "..",
                             "NUL",
                             "A|B"};
    for (const char* key : badKeys) {
        // GOOD.DAT stands before the bad key, so it may already be in the list when the exception
        // comes. The check below therefore accepts a list that is empty or holds GOOD.DAT, but no
        // other name.
        WriteSetupInfo(std::string("[destinations]\r\n0=Main|0|C:\\APP\\\r\n"
                                   "[groups]\r\nG=g|d|1|1|1\r\n[G]\r\nGOOD.DAT=1|0|1|1|0|\r\n") +
                       key + "=1|0|1|1|0|\r\n");
        try {
            Read();
            ADD_FAILURE() << key << ": read";
        } catch (CException* e) {
            EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CInstallProfileException))) << key;
            e->Delete();
        }
        for (const std::string& name : ItemNames())
            EXPECT_EQ(name, "GOOD.DAT") << key;
        Reset();
    }
}

TEST_F(ModelTest, ThousandsOfItemsInOneGroup) {
    std::string text = "[destinations]\r\n0=Main|0|C:\\APP\\\r\n[groups]\r\nG=g|d|1|1|1\r\n[G]\r\n";
    // The diskettes run 3, 2, 1, 3, 2, 1 and so on, so new items keep going in ahead of listed
    // ones, 1000 on each diskette in the end.
    for (int i = 0; i < 3000; i++)
        text += "FILE" + std::to_string(i) + ".DAT=1|0|1|" + std::to_string(3 - i % 3) + "|0|\r\n";
    WriteSetupInfo(text);
    Read();
    EXPECT_EQ(items_.GetCount(), 3000);
    int nLast = 0;
    for (POSITION pos = items_.GetHeadPosition(); pos != NULL;) {
        const CInstallItem* p = static_cast<CInstallItem*>(items_.GetNext(pos));
        EXPECT_GE(p->m_nDiskette, nLast);
        nLast = p->m_nDiskette;
    }
}

TEST_F(ModelTest, MissingNumericItemFieldsInstallNothing) {
    WriteSetupInfo("[destinations]\r\n0=Main|0|C:\\APP\\\r\n"
                   "[groups]\r\nG=g\r\n[G]\r\nBARE.DAT=\r\n");
    Read();
    const CInstallItem* p = FindItem("BARE.DAT");
    ASSERT_NE(p, nullptr);
    // A missing destination must not be read as 0, since 0 is a real destination, here C:\APP\,
    // and the item would be installed there.
    EXPECT_EQ(p->m_nDestination, DEST_NOT_INSTALLED);
    EXPECT_EQ(p->m_nType, 0);
    EXPECT_FALSE(p->m_bContinues);
}

} // namespace
