// The installation record: what SaveInstallRecord writes and what the readers read back.
#include "setupinfo/setupinfo.h"

#include "errors/xexception.h"
#include "setupinfo/tests/model_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <tuple>

namespace {

using wnsetup::testing::ModelTest;

class InstallRecordTest : public ModelTest {
protected:
    void Save() { SaveInstallRecord(Model(), CPathName(kRecord)); }
    // Saves the model, reads the record into a fresh one and expects all it keeps back.
    void ExpectRecordReadsBack();
};

// Everything of the model that the record keeps, as comparable values.
struct Snapshot {
    std::map<int, std::tuple<std::string, int, std::string>> destinations;
    std::map<std::string, std::tuple<std::string, std::string, int, int, int>> groups;
    std::map<std::string, std::tuple<std::string, int, int, int, std::string, std::string,
                                     std::string, std::string>>
        programItems;

    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const CDestinationMap& destinations, const CGroupMap& groups,
              const CProgramItemMap& programItems) {
    Snapshot s;
    for (POSITION pos = destinations.GetStartPosition(); pos != NULL;) {
        WORD wId = 0;
        CObject* pObject = NULL;
        destinations.GetNextAssoc(pos, wId, pObject);
        const CDestination* p = static_cast<CDestination*>(pObject);
        if (p->m_nId >= 0)
            s.destinations[p->m_nId] = {(LPCTSTR)p->m_strName, p->m_nNumber,
                                        (LPCTSTR)p->m_path.GetPath()};
    }
    for (POSITION pos = groups.GetStartPosition(); pos != NULL;) {
        CString strKey;
        CObject* pObject = NULL;
        groups.GetNextAssoc(pos, strKey, pObject);
        const CGroup* p = static_cast<CGroup*>(pObject);
        s.groups[(LPCTSTR)strKey] = {(LPCTSTR)p->m_strName, (LPCTSTR)p->m_strDescription,
                                     p->m_bMinimum, p->m_bTypical, p->m_bCustom};
    }
    for (POSITION pos = programItems.GetStartPosition(); pos != NULL;) {
        CString strKey;
        CObject* pObject = NULL;
        programItems.GetNextAssoc(pos, strKey, pObject);
        const CProgramItem* p = static_cast<CProgramItem*>(pObject);
        s.programItems[(LPCTSTR)strKey] = {(LPCTSTR)p->m_strKey,
                                           p->m_nIconIndex,
                                           p->m_nNumber,
                                           p->m_bMinimized,
                                           (LPCTSTR)p->m_strName,
                                           (LPCTSTR)p->m_strArguments,
                                           (LPCTSTR)p->m_strWorkDir,
                                           (LPCTSTR)p->m_path.GetPath()};
    }
    return s;
}

void InstallRecordTest::ExpectRecordReadsBack() {
    const Snapshot before = Take(destinations_, groups_, programItems_);
    Save();

    Reset();
    Read(kRecord);
    const Snapshot after = Take(destinations_, groups_, programItems_);
    EXPECT_EQ(after.destinations, before.destinations);
    EXPECT_EQ(after.groups, before.groups);
    EXPECT_EQ(after.programItems, before.programItems);
}

const char kSetupText[] =
    "[destinations]\r\n"
    "0=Application|3|C:\\Program Files\\Scanner\\\r\n"
    "-3=|0|C:\\WINNT\\system32\\\r\n"
    "5=Help|-7|C:\\Program Files\\Scanner\\Help\\\r\n"
    "[groups]\r\n"
    "Core=Core files|The ASPI layer|1|1|1\r\n"
    "Docs=Documents||0|1|0\r\n"
    "[targets]\r\n"
    "scan.exe=2|1|1|Scanner|/fast|Bin|C:\\Program Files\\Scanner\\SCAN.EXE\r\n"
    "help.hlp=0|0|0|Help|||C:\\Program Files\\Scanner\\Help\\HELP.HLP\r\n";

TEST_F(InstallRecordTest, TheRecordReadsBackUnchanged) {
    WriteSetupInfo(kSetupText);
    Read();
    ExpectRecordReadsBack();
    // The predefined system folder is not written: the removal has it from the system.
    char szSystem[MAX_PATH];
    GetSystemDirectoryA(szSystem, MAX_PATH);
    EXPECT_EQ(std::string(destinations_.GetDestinationPath(DEST_SYSTEM)),
              std::string(szSystem) + "\\");
}

TEST_F(InstallRecordTest, RecordLinesUseTheSetupInformationFormats) {
    WriteSetupInfo("[destinations]\r\n0=Main|70000|C:\\APP\\\r\n"
                   "[groups]\r\nG=Name|Desc|5|0|-1\r\n"
                   "[targets]\r\nAPP.EXE=1|2|3|Item|-a|Work|C:\\APP\\APP.EXE\r\n");
    Read();
    Save();
    const std::string expected = "[destinations]\r\n"
                                 "0=Main|" +
                                 std::to_string(static_cast<short>(70000 & 0xFFFF)) +
                                 "|C:\\APP\\\r\n"
                                 "[groups]\r\n"
                                 "G=Name|Desc|1|0|1\r\n"
                                 "[targets]\r\n"
                                 "app.exe=1|2|1|Item|-a|Work|C:\\APP\\APP.EXE\r\n";
    EXPECT_EQ(ReadRecord(), expected);
}

TEST_F(InstallRecordTest, OnlyNegativeDestinationsLeaveNoDestinationsSection) {
    WriteSetupInfo("[destinations]\r\n-2=Win|0|C:\\WINNT\\\r\n-3=Sys|0|C:\\WINNT\\system32\\\r\n"
                   "-4=Tmp|0|C:\\TEMP\\\r\n[groups]\r\nG=g|d|1|1|1\r\n");
    Read();
    Save();
    const std::string record = ReadRecord();
    EXPECT_EQ(record.find("[destinations]"), std::string::npos) << record;
    EXPECT_NE(record.find("[groups]"), std::string::npos) << record;

    Reset();
    try {
        Read(kRecord);
        ADD_FAILURE() << "the removal's reading step went on";
    } catch (CException* e) {
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CInstallProfileException)));
        e->Delete();
    }
}

TEST_F(InstallRecordTest, ProgramItemsWithoutACommandPathAreNotSaved) {
    WriteSetupInfo("[destinations]\r\n0=Main|0|C:\\APP\\\r\n"
                   "[targets]\r\nDONE.EXE=0|0|0|Done|||C:\\APP\\DONE.EXE\r\n"
                   "LATER.EXE=0|0|0|Not installed|||\r\n");
    Read();
    Save();
    Reset();
    Read(kRecord);
    EXPECT_NE(programItems_.FindByFileName("done.exe"), nullptr);
    EXPECT_EQ(programItems_.FindByFileName("later.exe"), nullptr);
    EXPECT_EQ(programItems_.GetCount(), 1);
}

TEST_F(InstallRecordTest, EarlierKeysOfTheRecordStay) {
    sim::testing::WriteHostFile(machine_.HostPath(kRecord),
                                "[Core]\r\nOLD.DLL=-3|1|0\r\n"
                                "[destinations]\r\n7=Earlier|0|C:\\OLD\\\r\n0=Was|0|C:\\WAS\\\r\n"
                                "[Events]\r\n10:00:00:0001=event\r\n");
    WriteSetupInfo("[destinations]\r\n0=Main|0|C:\\APP\\\r\n");
    Read();
    Save();
    const std::string expected = "[Core]\r\nOLD.DLL=-3|1|0\r\n"
                                 "[destinations]\r\n7=Earlier|0|C:\\OLD\\\r\n0=Main|0|C:\\APP\\\r\n"
                                 "[Events]\r\n10:00:00:0001=event\r\n";
    EXPECT_EQ(ReadRecord(), expected);
}

// Values of every length come back as they were written: a program item's command path of
// 300 characters (the copy engine fills it in), texts of 400 characters, a whole value of
// more than the 511 characters of a formatted text.
TEST_F(InstallRecordTest, LongValuesReadBackWhole) {
    struct Case {
        const char* name;
        std::size_t length; // of each long text
    };
    const Case cases[] = {{"1 254 characters", 254},
                          {"2 255 characters", 255},
                          {"3 300 characters", 300},
                          {"4 400 characters", 400},
                          {"5 1000 characters", 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        std::filesystem::remove(machine_.HostPath(kRecord));
        const std::string text(c.length, 't');
        const std::string path = "C:\\" + std::string(c.length - 3, 'p');
        CDestination* pDestination = destinations_.FindOrAdd(0);
        pDestination->m_strName = text.c_str();
        pDestination->m_path.SetPath(path.c_str());
        CGroup* pGroup = new CGroup("G");
        pGroup->m_strName = text.c_str();
        pGroup->m_strDescription = text.c_str();
        pGroup->m_bTypical = TRUE;
        groups_.SetAt("G", pGroup);
        CProgramItem* pItem = new CProgramItem("scan.exe");
        pItem->m_strName = text.c_str();
        pItem->m_strArguments = "/fast";
        pItem->m_strWorkDir = text.c_str();
        pItem->m_path.SetPath(path.c_str());
        programItems_.SetAt("scan.exe", pItem);
        ExpectRecordReadsBack();
    }
}

// A group keyed like one of the file's own sections would share it: the event log's time
// stamps would be read as its files, and the removal could not read the record. Such a
// group is refused when the setup information is read, before anything is installed.
TEST_F(InstallRecordTest, AGroupNamedLikeAnOwnSectionIsRefused) {
    const char* keys[] = {"Events", "EVENTS",  "events",   "destinations",
                          "Groups", "targets", "diskettes"};
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        Reset();
        WriteSetupInfo(std::string("[destinations]\r\n0=Main|0|C:\\APP\\\r\n"
                                   "[groups]\r\nCore=c|d|1|1|1\r\n") +
                       key + "=Event files|d|1|1|1\r\n");
        try {
            Read();
            ADD_FAILURE() << "the group was read";
        } catch (CException* e) {
            EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CInstallProfileException)));
            e->Delete();
        }
    }
    // A name that only begins like one is an ordinary group.
    Reset();
    WriteSetupInfo("[destinations]\r\n0=Main|0|C:\\APP\\\r\n"
                   "[groups]\r\nEventsLog=e|d|1|1|1\r\n");
    Read();
    EXPECT_NE(groups_.Find("EventsLog"), nullptr);
}

} // namespace
