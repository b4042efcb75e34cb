// Diskette sets, read back the way setup reads them: the folders DISK01, DISK02, ... laid
// on a fresh machine, the sections read by the setup information reader, and every
// archive installed by the copy engine, following its volumes from diskette to diskette.
#include "diskset.h"

#include "engine/installitem.h"
#include "setupinfo/setupinfo.h"

#include "sim/testing/machine_fixture.h"
#include "win32/win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using mkdist::DiskSetArchive;
using mkdist::DiskSetError;
using mkdist::DiskSetFile;
using mkdist::DiskSetGroup;
using mkdist::DiskSetOptions;

std::string Pattern(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    unsigned x = seed;
    for (std::size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        // Half text, half noise, so that zlib output is of a size between.
        s[i] = (i / 512) % 2 == 0 ? "abcdefgh \n"[(x >> 16) % 10] : static_cast<char>(x >> 24);
    }
    return s;
}

// The diskette folders beside each other, as PromptForFile finds them; the files go to
// destination folders by id.
class FolderSite : public CInstallSite {
public:
    BOOL PromptForFile(LPCTSTR lpszFileName, int nDiskette) override {
        prompts.push_back(std::string(lpszFileName) + "@" + std::to_string(nDiskette));
        char folder[64];
        std::snprintf(folder, sizeof folder, "C:\\DIST\\DISK%02d\\", nDiskette);
        if (GetFileAttributesA((std::string(folder) + lpszFileName).c_str()) ==
            INVALID_FILE_ATTRIBUTES)
            return FALSE;
        source = folder;
        return TRUE;
    }
    CPathName GetSourcePath() override { return CPathName(source.c_str()); }
    void OnItemProgress(CInstallItem*) override {}
    BOOL GetDestinationFolder(int nId, CPathName& folder) override {
        folder.SetPath(("C:\\OUT\\" + std::to_string(nId + 10) + "\\").c_str());
        return TRUE;
    }
    BOOL AskContinueAfterError(CException*, LPCTSTR lpszFileName) override {
        errors.push_back(lpszFileName);
        return TRUE;
    }

    std::string source = "C:\\DIST\\DISK01\\";
    std::vector<std::string> prompts;
    std::vector<std::string> errors;
};

// The file's bytes as installed for destination id, or "(missing)".
std::string Installed(const sim::testing::ScopedMachine& machine, int nDestination,
                      const std::string& name) {
    {
        const fs::path host =
            machine.HostPath("C:\\OUT\\" + std::to_string(nDestination + 10) + "\\" + name);
        if (GetFileAttributesA(
                ("C:\\OUT\\" + std::to_string(nDestination + 10) + "\\" + name).c_str()) ==
            INVALID_FILE_ATTRIBUTES)
            return "(missing)";
        return sim::testing::ReadHostFile(host);
    }
}

class DiskSetTest : public sim::testing::MachineTest {};

std::vector<DiskSetGroup> DemoGroups() {
    DiskSetGroup docs{"docs", "Documentation", "Manuals and notes", false, true, true, {}};
    docs.archives.push_back({"DOCS.AR1",
                             {{"README.TXT", Pattern(30000, 1), 0},
                              {"EMPTY.TXT", "", 0},
                              {"MANUAL.TXT", Pattern(90000, 2), 0, false},
                              {"NOTES.TXT", Pattern(700, 3), 0}},
                             "documentation"});
    DiskSetGroup samples{"samples", "Sample program", "", false, false, true, {}};
    samples.archives.push_back(
        {"SAMPLE.AR1",
         {{"SAMPLE.EXE", Pattern(50000, 4), 1}, {"SHARED.DLL", Pattern(20000, 5), -3, false}},
         ""});
    return {docs, samples};
}

TEST_F(DiskSetTest, EveryArchiveInstallsFromItsDiskettes) {
    // Tiny members on the smallest diskettes that work for them: the empty member cannot
    // carry anything over, so the one before it must, and each diskette's volume ends
    // right after an entry header.
    DiskSetGroup tiny{"tiny", "Tiny", "", true, true, true, {}};
    tiny.archives.push_back(
        {"TINY.AR1", {{"A.TXT", "a", 0}, {"E.TXT", "", 0}, {"B.TXT", "bb", 0}}, ""});
    struct Case {
        const char* name;
        std::vector<DiskSetGroup> groups;
        std::uint64_t diskBytes;
        std::uint64_t firstDiskUsed;
        std::size_t disks; // at least this many diskettes (exactly, for the tiny set)
    };
    const Case cases[] = {
        {"one large diskette", DemoGroups(), 1457664, 0, 1},
        {"diskettes of 40 KiB", DemoGroups(), 40960, 0, 4},
        {"a first diskette nearly full", DemoGroups(), 40960, 40960 - 1024, 5},
        {"diskettes of 16 KiB", DemoGroups(), 16384, 0, 9},
        {"tiny members, smallest diskettes", {tiny}, 8 + 346 * 2 + 1, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::testing::ScopedMachine machine;
        DiskSetOptions options;
        options.diskBytes = c.diskBytes;
        options.clusterBytes = 1;
        options.firstDiskUsed = c.firstDiskUsed;
        const std::vector<DiskSetGroup>& groups = c.groups;
        const mkdist::DiskSet set = mkdist::PackDiskSet(groups, options);
        EXPECT_GE(set.disks.size(), c.disks);
        mkdist::WriteDiskSet(set, machine.HostPath("C:\\DIST"));

        // No diskette holds more than it can.
        for (std::size_t n = 0; n < set.disks.size(); n++) {
            std::uint64_t bytes = n == 0 ? c.firstDiskUsed : 0;
            for (const auto& f : set.disks[n].files)
                bytes += f.data.size();
            EXPECT_LE(bytes, c.diskBytes) << "diskette " << n + 1;
        }

        // The setup information file the set describes, read as setup reads it.
        const std::string ini = "[destinations]\r\n0=App|0|C:\\APP\\\r\n" + set.Sections();
        sim::testing::WriteHostFile(machine.HostPath("C:\\DIST\\DISK01\\SETUP.INI"), ini);
        FolderSite site;
        CDestinationMap destinations;
        CGroupMap groupMap;
        CProgramItemMap programItems;
        CInstallItemList items;
        CDisketteArray diskettes;
        ReadSetupInformation({&destinations, &groupMap, &programItems, &items, &diskettes, &site},
                             CPathName("C:\\DIST\\DISK01\\SETUP.INI"));
        ASSERT_EQ(groupMap.GetCount(), static_cast<INT_PTR>(groups.size()));
        EXPECT_EQ(groupMap.Find(groups[0].key.c_str())->m_strName, CString(groups[0].name.c_str()));
        EXPECT_EQ(diskettes.GetLabel(static_cast<int>(set.disks.size())),
                  CString(("Disk " + std::to_string(set.disks.size())).c_str()));
        std::size_t nArchives = 0;
        for (const DiskSetGroup& g : groups)
            nArchives += g.archives.size();
        ASSERT_EQ(static_cast<std::size_t>(items.GetCount()), nArchives);

        // Every item installed in list order, as the copying page does.
        for (POSITION pos = items.GetHeadPosition(); pos != NULL;) {
            CInstallItem* pItem = static_cast<CInstallItem*>(items.GetNext(pos));
            EXPECT_EQ(pItem->m_nType, 1);
            pItem->Install(NULL);
        }
        EXPECT_TRUE(site.errors.empty()) << site.errors.front();
        if (groups[0].key == "tiny") {
            EXPECT_EQ(site.prompts,
                      (std::vector<std::string>{"TINY.AR1@1", "TINY.AR2@2", "TINY.AR3@3"}));
        }
        for (const DiskSetGroup& g : groups)
            for (const DiskSetArchive& a : g.archives)
                for (const DiskSetFile& f : a.files)
                    EXPECT_TRUE(Installed(machine, f.destination, f.name) == f.data) << f.name;
    }
}

TEST_F(DiskSetTest, TheFileListSaysWhereEachArchiveStartsAndWhetherItGoesOn) {
    DiskSetOptions options;
    options.diskBytes = 64 * 1024;
    options.clusterBytes = 512;
    options.labelFormat = "WnAspi32 Disk %d";
    const mkdist::DiskSet set = mkdist::PackDiskSet(DemoGroups(), options);
    // DOCS.AR1 (about 105 KB) begins on diskette 1 and runs onto 2; SAMPLE.AR1 follows it.
    ASSERT_GE(set.disks.size(), 2u);
    EXPECT_EQ(set.disks[0].files[0].name, "DOCS.AR1");
    EXPECT_EQ(set.disks[1].files[0].name, "DOCS.AR2");
    EXPECT_NE(set.itemSections.find("[docs]\r\nDOCS.AR1=" + std::to_string(30000 + 90000 + 700) +
                                    "|1|4|-1|0|documentation\r\n"),
              std::string::npos)
        << set.itemSections;
    EXPECT_NE(set.groupsSection.find("samples=Sample program||0|0|1\r\n"), std::string::npos)
        << set.groupsSection;
    EXPECT_NE(set.diskettesSection.find("2=WnAspi32 Disk 2|\r\n"), std::string::npos);
    for (const mkdist::Diskette& d : set.disks)
        EXPECT_LE(d.usedBytes, options.diskBytes);
}

TEST(DiskSetErrors, BadInputIsRefusedWithAClearError) {
    struct Case {
        const char* name;
        std::vector<DiskSetGroup> groups;
        std::uint64_t diskBytes;
        const char* message; // part of the error
    };
    const Case cases[] = {
        {"a file name with a folder",
         {{"g", "G", "", false, true, true, {{"A.AR1", {{"..\\X", "x"}}, ""}}}},
         1457664,
         "is not a file name"},
        {"an archive name with a folder",
         {{"g", "G", "", false, true, true, {{"C:\\A.AR1", {{"X", "x"}}, ""}}}},
         1457664,
         "is not a file name"},
        {"a group key with '|'", {{"g|h", "G", "", false, true, true, {}}}, 1457664, "cannot"},
        {"diskettes too small",
         {{"g", "G", "", false, true, true, {{"A.AR1", {{"X", "x"}}, ""}}}},
         300,
         "too small"},
        {"no volume name after 9",
         {{"g", "G", "", false, true, true, {{"A.AR9", {{"X", Pattern(5000, 6)}}, ""}}}},
         2048,
         "no volume name"},
        {"two archives of one name",
         {{"g",
           "G",
           "",
           false,
           true,
           true,
           {{"A.AR1", {{"X", "x"}}, ""}, {"A.AR1", {{"Y", "y"}}, ""}}}},
         1457664,
         "both named"},
    };
    for (const Case& c : cases) {
        DiskSetOptions options;
        options.diskBytes = c.diskBytes;
        try {
            mkdist::PackDiskSet(c.groups, options);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const DiskSetError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
}

} // namespace
