// The removal of recorded files and destination folders on fresh machines: an installation
// record as an installation leaves it (and damaged ones), the model read back from it as
// a removal run reads it, and the machine's files and shared counts afterwards.
#include "aspi/uninstall.h"

#include "setupinfo/setupinfo.h"
#include "sim/kernel/registry_store.h"
#include "sim/kernel/tests/test_util.h"
#include "sim/testing/machine_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

namespace reg = sim::registry;

constexpr const char* kRecord = "C:\\WINNT\\myapp.log";
constexpr const char* kSharedDlls =
    "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class UninstallTest : public sim::testing::MachineTest {
protected:
    void WriteRecord(const std::string& text) {
        sim::testing::WriteHostFile(machine_.HostPath(kRecord), text);
    }
    // The destinations and groups, read from the record as the removal run reads them.
    void ReadRecord() {
        destinations_.ReadDestinations(CPathName(kRecord));
        groups_.ReadGroups(CPathName(kRecord));
    }
    // A file with its folders, as the user or an installation left it.
    void MakeFile(const std::string& path, const std::string& contents) {
        sim::testing::WriteHostFile(machine_.HostPath(path), contents);
    }
    void RemoveFiles() { RemoveGroupFiles(&groups_, CPathName(kRecord), &destinations_); }

    CDestinationMap destinations_;
    CGroupMap groups_;
};

// The record of an installation into C:\WnAspi32 with two groups, one of which installed
// nothing and so has no section: the recorded file goes, then its emptied folder.
TEST_F(UninstallTest, TheRecordedFileGoesAndThenItsFolder) {
    WriteRecord("[destinations]\r\n0=Application|0|C:\\WnAspi32\\\r\n"
                "[groups]\r\nCore=Core files||1|1|1\r\nDocs=Documents||0|1|0\r\n"
                "[Core]\r\nwnaspi.ini=0|1|0\r\n");
    ReadRecord();
    MakeFile("C:\\WnAspi32\\wnaspi.ini", "[settings]\r\n");
    ASSERT_TRUE(PostMessageA(NULL, WM_USER + 1, 0, 0));

    RemoveFiles();
    EXPECT_FALSE(Exists("C:\\WnAspi32\\wnaspi.ini"));
    EXPECT_TRUE(Exists("C:\\WnAspi32"));
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE))
        << "waiting messages are dispatched during the removal";

    RemoveDestinationFolders(&destinations_);
    EXPECT_FALSE(Exists("C:\\WnAspi32"));
    EXPECT_TRUE(Exists(kRecord));
}

// Each entry of one group's section against the files of the machine: only a plain file
// name in a destination that the record defines is removed, read-only or not, and the
// user's own files stay.
TEST_F(UninstallTest, OnlyWhatTheRecordNamesInItsFolderGoes) {
    struct Case {
        int row;
        const char* key; // the entry of the record; NULL: a file the record does not name
        const char* value;
        const char* file; // a file on the machine
        bool removed;
    } cases[] = {
        {1, "a.dll", "0|1|0", "C:\\WnAspi32\\a.dll", true},
        {2, "READONLY.TXT", "0|1|1", "C:\\WnAspi32\\readonly.txt", true},
        {3, NULL, NULL, "C:\\WnAspi32\\user.doc", false},
        {4, "help.hlp", "5|1|0", "C:\\WnAspi32\\Help\\help.hlp", true},
        {5, "setup.ini", "-2|1|0", "C:\\WINNT\\setup.ini", true},
        {6, "wn.tmp", "-4|1|0", "C:\\TEMP\\wn.tmp", true},
        {7, "b.dll", "7|1|0", "C:\\WnAspi32\\b.dll", false},  // no destination 7
        {8, "c.dll", "-1|1|0", "C:\\WnAspi32\\c.dll", false}, // not installed
        {9, "..\\boot.ini", "0|1|0", "C:\\boot.ini", false},
        {10, "Help\\other.hlp", "0|1|0", "C:\\WnAspi32\\Help\\other.hlp", false},
        {11, "C:\\autoexec.bat", "0|1|0", "C:\\autoexec.bat", false},
        {12, "C:config.sys", "0|1|0", "C:\\config.sys", false},
        {13, "..", "0|1|0", "C:\\keep.txt", false},
        {14, "*.doc", "0|1|0", "C:\\WnAspi32\\mine.doc", false},
        {15, "/etc.txt", "0|1|0", "C:\\etc.txt", false},
    };
    std::string record = "[destinations]\r\n0=Application|0|C:\\WnAspi32\\\r\n"
                         "5=Help|0|C:\\WnAspi32\\Help\\\r\n"
                         "[groups]\r\nCore=Core files||1|1|1\r\n[Core]\r\n";
    for (const Case& c : cases) {
        if (c.key != NULL)
            record += std::string(c.key) + "=" + c.value + "\r\n";
        MakeFile(c.file, c.file);
    }
    ASSERT_TRUE(SetFileAttributesA("C:\\WnAspi32\\readonly.txt", FILE_ATTRIBUTE_READONLY));
    WriteRecord(record);
    ReadRecord();

    RemoveFiles();
    for (const Case& c : cases)
        EXPECT_EQ(Exists(c.file), !c.removed) << "row " << c.row << " " << c.file;

    RemoveDestinationFolders(&destinations_);
    EXPECT_TRUE(Exists("C:\\WnAspi32\\user.doc")) << "a folder with the user's files stays";
}

// A file of the system folder stays on disk; its shared count goes down by one and its
// value goes with the last user.
TEST_F(UninstallTest, ASharedFileStaysAndItsCountGoesDown) {
    struct Case {
        int row;
        const char* name;
        std::optional<DWORD> before, after;
    } cases[] = {
        {1, "twice.dll", 2, 1},
        {2, "once.dll", 1, std::nullopt},
        {3, "uncounted.dll", std::nullopt, std::nullopt},
    };
    std::string record = "[destinations]\r\n0=Application|0|C:\\WnAspi32\\\r\n"
                         "[groups]\r\nCore=Core files||1|1|1\r\n[Core]\r\n";
    for (const Case& c : cases) {
        const std::string path = std::string("C:\\WINNT\\system32\\") + c.name;
        MakeFile(path, c.name);
        if (c.before) {
            ASSERT_TRUE(reg::SetValue(kSharedDlls, path, REG_DWORD, reg::DwordData(*c.before)));
        }
        record += std::string(c.name) + "=-3|1|0\r\n";
    }
    WriteRecord(record);
    ReadRecord();

    RemoveFiles();
    for (const Case& c : cases) {
        const std::string path = std::string("C:\\WINNT\\system32\\") + c.name;
        EXPECT_TRUE(Exists(path)) << "row " << c.row;
        const auto v = reg::GetValue(kSharedDlls, path);
        EXPECT_EQ(v ? reg::DwordValue(v->data) : std::nullopt, c.after) << "row " << c.row;
    }
}

// A damaged record whose destinations have no folder on a drive removes nothing from the
// current directory, neither files nor folders.
TEST_F(UninstallTest, ADestinationWithoutAFolderRemovesNothing) {
    WriteRecord("[destinations]\r\n0=Application|0|\r\n1=Relative|0|WnAspi32\\\r\n"
                "2=Folder|0|Empty\\\r\n"
                "[groups]\r\nCore=Core files||1|1|1\r\n"
                "[Core]\r\nnotes.txt=0|1|0\r\ndata.txt=1|1|0\r\n");
    ReadRecord();
    MakeFile("C:\\Work\\notes.txt", "mine");
    MakeFile("C:\\Work\\WnAspi32\\data.txt", "mine too");
    ASSERT_TRUE(CreateDirectoryA("C:\\Work\\Empty", NULL));
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\Work"));

    RemoveFiles();
    RemoveDestinationFolders(&destinations_);

    EXPECT_TRUE(Exists("C:\\Work\\notes.txt"));
    EXPECT_TRUE(Exists("C:\\Work\\WnAspi32\\data.txt"));
    EXPECT_TRUE(Exists("C:\\Work\\Empty"));
}

// Which destination folders go: only empty ones of destinations 0 and up. The predefined
// destinations stay even when their folders are empty.
TEST_F(UninstallTest, OnlyEmptyFoldersOfTheSetupsDestinationsGo) {
    struct Case {
        int row;
        int id;
        const char* folder;
        const char* content; // a file or, ending in a backslash, a folder inside; NULL: none
        bool removed;
    } cases[] = {
        {1, 0, "C:\\WnAspi32\\", NULL, true},
        {2, 1, "C:\\Program Files\\WnAspi32 Docs\\", NULL, true},
        {3, 2, "C:\\Docs\\", "C:\\Docs\\letter.doc", false},
        {4, 3, "C:\\Nested\\", "C:\\Nested\\Empty\\", false},
        {5, DEST_WINDOWS, "C:\\EmptyWin\\", NULL, false},
        {6, DEST_SYSTEM, "C:\\EmptySys\\", NULL, false},
        {7, DEST_TEMP, "C:\\EmptyTemp\\", NULL, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(CreateDirectoryA(c.folder, NULL)) << "row " << c.row;
        if (c.content != NULL && std::string(c.content).back() == '\\') {
            ASSERT_TRUE(CreateDirectoryA(c.content, NULL)) << "row " << c.row;
        } else if (c.content != NULL) {
            MakeFile(c.content, "mine");
        }
        destinations_.FindOrAdd(c.id)->m_path.SetPath(c.folder);
    }
    destinations_.FindOrAdd(4); // a destination without a path

    RemoveDestinationFolders(&destinations_);
    for (const Case& c : cases) {
        EXPECT_EQ(Exists(c.folder), !c.removed) << "row " << c.row;
        if (c.content != NULL) {
            EXPECT_TRUE(Exists(c.content)) << "row " << c.row;
        }
    }
    EXPECT_TRUE(Exists("C:\\Program Files")) << "only the destination's own folder goes";
}

} // namespace
