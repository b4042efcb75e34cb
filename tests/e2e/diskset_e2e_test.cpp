// wnsetup installing a distribution's groups from a set of diskettes: the archives laid
// over DISK01, DISK02, DISK03 by the diskette-set library, installed with /T:4 /B without
// a prompt, and the same set with diskettes 2 and 3 in folders setup cannot guess, which
// a user points at through the insert-diskette dialog and Browse.
#include "diskset.h"
#include "e2e_fixture.h"

#include "sim/kernel/journal.h"
#include "sim/testing/machine_fixture.h"
#include "sim/testing/run_program.h"
#include "win32/win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using mkdist::DiskSetFile;
using mkdist::DiskSetGroup;
using sim::testing::ProgramResult;

// Builds test data from a linear congruential sequence, so equal arguments give equal bytes. SetUp
// relies on that when it calls it once for the archive and again for the expected content. Change
// a length or seed in one place and the other must follow.
std::string Pattern(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    unsigned x = seed;
    for (std::size_t i = 0; i < n; i++) {
        // Unsigned arithmetic wraps by definition, so the sequence is the same on each run.
        x = x * 1103515245u + 12345u;
        // Runs of 256 bytes alternate: offsets 0 to 255 are drawn from the ten characters of the
        // literal, offsets 256 to 511 are arbitrary bytes, zeros included. The index uses the
        // higher bits of x because the low bits of such a generator repeat quickly.
        s[i] = (i / 256) % 2 == 0 ? "abcdefgh \n"[(x >> 16) % 10] : static_cast<char>(x >> 24);
    }
    return s;
}

// The key left of each equals sign is the number a file's record starts with: docs files carry 1
// and land in C:\DEMO\DOCS\. The closing line break matters, as LayOut appends the set's own
// sections directly.
constexpr const char* kDestinations = "[destinations]\r\n"
                                      "0=Demo|0|C:\\DEMO\\\r\n"
                                      "1=Documents|1|C:\\DEMO\\DOCS\\\r\n";

struct Installed {
    const char* path;
    std::string data;
    const char* group;
    const char* record; // destination|moved|replaced
};

// Each test calls LayOut first, then RunFrom, then checks the machine against expected_, which has
// to mirror groups_ file by file.
class DiskSetEndToEnd : public wnsetup::e2e::WnsetupTest {
protected:
    void SetUp() override {
        // The layer's own files on A: and a supported host adapter: the fixed steps find
        // what they need, whatever the groups hold.
        LayDistribution();
        // Without a supported adapter the run ends on the conditions page with a failure, before
        // any group is copied.
        AddController();
        mkdist::DiskSetArchive docs{"DOCS.AR1",
                                    {DiskSetFile("README.TXT", Pattern(30000, 1), 1),
                                     DiskSetFile("MANUAL.TXT", Pattern(60000, 2), 1, false)},
                                    "documentation"};
        mkdist::DiskSetArchive samples{"SAMPLE.AR1",
                                       {DiskSetFile("SAMPLE.EXE", Pattern(20000, 3), 0),
                                        DiskSetFile("SHARED.DLL", Pattern(8000, 4), -3)},
                                       "sample program"};
        groups_ = {{"docs", "Documentation", "", false, true, true, {docs}},
                   {"samples", "Sample program", "", false, false, true, {samples}}};
        // Destination and name combine into the path: 0 with SAMPLE.EXE gives C:\DEMO\SAMPLE.EXE.
        // The -3 of SHARED.DLL has no line in kDestinations; that file is expected in the system
        // folder.
        expected_ = {
            {"C:\\DEMO\\DOCS\\README.TXT", Pattern(30000, 1), "docs", "1|1|0"},
            {"C:\\DEMO\\DOCS\\MANUAL.TXT", Pattern(60000, 2), "docs", "1|1|0"},
            {"C:\\DEMO\\SAMPLE.EXE", Pattern(20000, 3), "samples", "0|1|0"},
            {"C:\\WINNT\\system32\\SHARED.DLL", Pattern(8000, 4), "samples", "-3|1|0"},
        };
    }

    // Lays the set out: diskette 1 in folder1 with the setup information file, diskettes 2
    // and 3 in folder2 and folder3. Three diskettes of 40 KiB hold it.
    void LayOut(const std::string& folder1, const std::string& folder2,
                const std::string& folder3) {
        mkdist::DiskSetOptions options;
        options.diskBytes = 40960;
        options.labelFormat = "Demo Disk %d";
        const mkdist::DiskSet set = mkdist::PackDiskSet(groups_, options);
        // The loop below indexes exactly three diskettes, so new file sizes or another diskBytes
        // must still pack into three.
        ASSERT_EQ(set.disks.size(), 3u);
        // File names are appended as they are, so each folder must end in a backslash.
        const std::string folders[] = {folder1, folder2, folder3};
        for (std::size_t n = 0; n < 3; n++)
            for (const mkdist::Diskette::File& f : set.disks[n].files)
                sim::testing::WriteHostFile(machine_.HostPath(folders[n] + f.name), f.data);
        sim::testing::WriteHostFile(machine_.HostPath(folder1 + "SETUP.INI"),
                                    kDestinations + set.Sections());
    }

    ProgramResult RunFrom(const std::string& module, const std::string& switches,
                          const std::string& script = "") {
        // Run puts this option before the "--" and the switches after it. The single quotes keep
        // the shell from touching the backslashes.
        return Run(switches, script, "--module '" + module + "'");
    }

    // Every file in place with its install record, and the shared DLL counted once.
    void ExpectInstalled() {
        for (const Installed& f : expected_) {
            SCOPED_TRACE(f.path);
            ASSERT_NE(GetFileAttributesA(f.path), INVALID_FILE_ATTRIBUTES);
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing up to 60000 partly
            // binary bytes.
            EXPECT_TRUE(sim::testing::ReadHostFile(machine_.HostPath(f.path)) == f.data);
            char value[64] = {};
            const std::string path = f.path;
            // C:\DEMO\DOCS\README.TXT becomes README.TXT, the key under the group's section in the
            // record.
            const std::string name = path.substr(path.rfind('\\') + 1);
            // A missing entry yields the empty default, which then differs from any expected
            // record.
            GetPrivateProfileStringA(f.group, name.c_str(), "", value, sizeof value,
                                     "C:\\WINNT\\myapp.log");
            EXPECT_STREQ(value, f.record);
        }
        HKEY hKey = NULL;
        ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                                "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs", 0,
                                KEY_READ, &hKey),
                  ERROR_SUCCESS);
        // dwSize goes in as the buffer's capacity and comes back as the size stored.
        DWORD dwCount = 0, dwType = 0, dwSize = sizeof dwCount;
        EXPECT_EQ(RegQueryValueExA(hKey, "C:\\WINNT\\system32\\SHARED.DLL", NULL, &dwType,
                                   reinterpret_cast<LPBYTE>(&dwCount), &dwSize),
                  ERROR_SUCCESS);
        EXPECT_EQ(dwType, static_cast<DWORD>(REG_DWORD));
        EXPECT_EQ(dwCount, 1u);
        RegCloseKey(hKey);
    }

    std::vector<DiskSetGroup> groups_;
    std::vector<Installed> expected_;
};

TEST_F(DiskSetEndToEnd, AllGroupsInstallFromDisketteFoldersWithoutAPrompt) {
    LayOut("C:\\DIST\\DISK01\\", "C:\\DIST\\DISK02\\", "C:\\DIST\\DISK03\\");
    const ProgramResult result = RunFrom("C:\\DIST\\DISK01\\SETUP.EXE", "/T:4 /B");
    EXPECT_EQ(result.status, 0) << result.output;
    const std::vector<int> dialogs = Dialogs();
    EXPECT_EQ(std::count(dialogs.begin(), dialogs.end(), 113), 0) << "no diskette prompt";
    // Calling back() on an empty vector is undefined, so this must stop the test first.
    ASSERT_FALSE(dialogs.empty());
    // Successful installations close with dialog 115, failed ones with 116.
    EXPECT_EQ(dialogs.back(), 115);
    ExpectInstalled();
}

// Same layout as the test above, but without /T:4: the run still succeeds and leaves none of the
// groups' files.
TEST_F(DiskSetEndToEnd, WithoutTheSwitchNoGroupIsInstalled) {
    LayOut("C:\\DIST\\DISK01\\", "C:\\DIST\\DISK02\\", "C:\\DIST\\DISK03\\");
    const ProgramResult result = RunFrom("C:\\DIST\\DISK01\\SETUP.EXE", "/B");
    EXPECT_EQ(result.status, 0) << result.output;
    for (const Installed& f : expected_)
        EXPECT_EQ(GetFileAttributesA(f.path), INVALID_FILE_ATTRIBUTES) << f.path;
}

TEST_F(DiskSetEndToEnd, AUserPointsAtEachDisketteWithBrowse) {
    // The folders of diskettes 2 and 3 lie below the first one's and follow no DISKnn numbering,
    // so the robot script has to choose them.
    LayOut("C:\\SETUP\\", "C:\\SETUP\\SECOND\\", "C:\\SETUP\\THIRD\\");
    const ProgramResult result =
        RunFrom("C:\\SETUP\\SETUP.EXE", "/T:4 /B", "browse_diskettes.robot");
    EXPECT_EQ(result.status, 0) << result.output;
    const std::vector<int> dialogs = Dialogs();
    // One chooser for each of diskettes 2 and 3.
    EXPECT_EQ(std::count(dialogs.begin(), dialogs.end(), 138), 2);
    ASSERT_FALSE(dialogs.empty());
    EXPECT_EQ(dialogs.back(), 115);
    ExpectInstalled();
}

} // namespace
