// Installations followed by removals end to end: after the removal the machine holds
// what it had before, the two uninstall programs and the record.
#include "e2e_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using sim::testing::ProgramResult;
using wnsetup::e2e::kDone;
using wnsetup::e2e::WnsetupTest;

class RemovalTest : public WnsetupTest {
protected:
    // The value of the Uninstall entry, or "" when there is none.
    static std::string UninstallString() {
        HKEY hKey = NULL;
        if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                            "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\WnAspi32", 0,
                            KEY_READ, &hKey) != ERROR_SUCCESS)
            return "";
        char szValue[MAX_PATH] = "";
        DWORD dwSize = sizeof szValue;
        ::RegQueryValueExA(hKey, "UninstallString", NULL, NULL, reinterpret_cast<LPBYTE>(szValue),
                           &dwSize);
        ::RegCloseKey(hKey);
        return szValue;
    }
    void InstallThenRemove(sim::Template base, bool withAspi) {
        NewMachine(base, withAspi);
        LayDistribution();
        AddController();
        const ProgramResult install = Run("/B");
        ASSERT_EQ(install.status, kDone) << Describe(install);
        ASSERT_EQ(journal_.back().fields[6], "Successful installation.") << Describe(install);
        EXPECT_EQ(UninstallString(), "C:\\WINNT\\system32\\_instpgm /U");
        const size_t nBefore = journal_.size();
        const ProgramResult removal = Run("/U /B");
        ASSERT_EQ(removal.status, kDone) << Describe(removal);
        EXPECT_EQ(Dialogs(nBefore), (std::vector<int>{1545, 114, 1546, 1550, 1547}))
            << Describe(removal);
    }
    void InstallAndRemoveDisketteSet(sim::Template base);
    // Program Manager's groups as the machine keeps them ("" without any).
    std::string ProgmanGroups() const {
        const std::filesystem::path file = machine_.dir() / "progman.txt";
        return std::filesystem::exists(file) ? sim::testing::ReadHostFile(file) : "";
    }
    // Every saved copy is the DLL of its folder again, and the standard driver runs.
    void ExpectStandardLayerBack() {
        EXPECT_EQ(VersionMS("C:\\WINNT\\system32\\WnAspi32.dll"), 0x0004003Cu);
        EXPECT_EQ(VersionMS("C:\\APPS\\SCANNER\\WnAspi32.dll"), 0x0004003Cu);
        EXPECT_FALSE(Exists("C:\\WINNT\\system32\\OrgWnAspi32.dll"));
        EXPECT_FALSE(Exists("C:\\APPS\\SCANNER\\OrgWnAspi32.dll"));
        ExpectRunningAutomatic("Aspi32");
    }
    // What stays after any removal: the uninstall programs, which the removal hands over
    // to, and the record; what goes: the layer's driver and its entries.
    void ExpectLayerRemoved() {
        EXPECT_EQ(ServiceState("VelAspi32"), "missing");
        EXPECT_FALSE(Exists("C:\\WINNT\\system32\\drivers\\VeAspi32.sys"));
        EXPECT_EQ(UninstallString(), "");
        EXPECT_TRUE(Exists("C:\\WINNT\\system32\\_instpgm.exe"));
        EXPECT_TRUE(Exists("C:\\WINNT\\system32\\_vwdinst.exe"));
        EXPECT_TRUE(Exists("C:\\WINNT\\myapp.log"));
        // The hand-over is the removal's last act.
        ASSERT_FALSE(journal_.empty());
        EXPECT_EQ(journal_.back().kind, "exec");
        EXPECT_EQ(journal_.back().fields[0].rfind("C:\\WINNT\\system32\\_vwdinst.exe /U /PP:", 0),
                  0u)
            << journal_.back().fields[0];
    }
};

TEST_F(RemovalTest, StandardLayerComesBack) {
    InstallThenRemove(sim::Template::Nt4, /*withAspi=*/true);
    ExpectLayerRemoved();
    ExpectStandardLayerBack();
}

TEST_F(RemovalTest, MachineWithoutALayerKeepsNone) {
    for (sim::Template base : {sim::Template::Nt4, sim::Template::Nt351}) {
        InstallThenRemove(base, /*withAspi=*/false);
        ExpectLayerRemoved();
        EXPECT_FALSE(Exists("C:\\WINNT\\system32\\WnAspi32.dll"));
        EXPECT_EQ(ServiceState("Aspi32"), "missing");
    }
}

TEST_F(RemovalTest, AfterAFailedInstallationTheStandardLayerComesBack) {
    NewMachine(sim::Template::Nt4, /*withAspi=*/true);
    LayDistribution();
    AddController();
    RemoveFile("A:\\VAspi32.dll");
    const ProgramResult install = Run("/B", "missing_dll.robot");
    ASSERT_EQ(install.status, wnsetup::e2e::kFailed) << Describe(install);
    const ProgramResult removal = Run("/U /B");
    ASSERT_EQ(removal.status, kDone) << Describe(removal);
    ExpectLayerRemoved();
    ExpectStandardLayerBack();
}

TEST_F(RemovalTest, DamagedRecordRemovesNothing) {
    NewMachine(sim::Template::Nt4, /*withAspi=*/true);
    LayDistribution();
    AddController();
    ASSERT_EQ(Run("/B").status, kDone);
    // The record lost its destinations (a cut file).
    WriteFile("C:\\WINNT\\myapp.log", "[groups]\r\n");
    const size_t nBefore = journal_.size();
    const ProgramResult removal = Run("/U /B", "removal_profile_error.robot");
    ASSERT_EQ(removal.status, wnsetup::e2e::kFailed) << Describe(removal);
    EXPECT_EQ(Dialogs(nBefore), (std::vector<int>{1545, 114, 1544, 116})) << Describe(removal);
    // Everything the installation left, the saved copies above all, is still there, and
    // no uninstall program was started.
    EXPECT_EQ(ServiceState("VelAspi32"), "running");
    EXPECT_EQ(VersionMS("C:\\WINNT\\system32\\OrgWnAspi32.dll"), 0x0004003Cu);
    EXPECT_EQ(VersionMS("C:\\APPS\\SCANNER\\OrgWnAspi32.dll"), 0x0004003Cu);
    EXPECT_EQ(VersionMS("C:\\WINNT\\system32\\wnAspi32.dll"), 0x00020002u);
    for (size_t i = nBefore; i < journal_.size(); i++)
        EXPECT_NE(journal_[i].kind, "exec");
}

// The sample program's item: a Start Menu shortcut on NT 4.0, a Program Manager item
// over DDE on NT 3.51 (kept in the machine folder's progman.txt).
const char* const kShortcut = "C:\\WINNT\\Profiles\\Administrator\\Start Menu\\Programs\\"
                              "WnAspi32 PM Group\\ASPI Device List.lnk";

TEST_F(RemovalTest, DisketteSetInstallsItsGroupsAndTheRemovalTakesThemAway) {
    for (sim::Template base : {sim::Template::Nt4, sim::Template::Nt351}) {
        SCOPED_TRACE(base == sim::Template::Nt4 ? "NT 4.0" : "NT 3.51");
        NewMachine(base);
        InstallAndRemoveDisketteSet(base);
    }
}

void RemovalTest::InstallAndRemoveDisketteSet(sim::Template base) {
    // The demo distribution as diskettes copied to C:\\DIST\\DISK01, DISK02: the groups'
    // archives span them, the program files and SETUP.INI are on the first.
    sim::Detach();
    const ProgramResult laid =
        sim::testing::RunBuiltProgram("mkdist", "--machine '" + machine_.dir().string() +
                                                    "' --diskettes 'C:\\DIST' "
                                                    "--disk-size 40960");
    machine_.Reattach();
    ASSERT_EQ(laid.status, 0) << laid.output;
    ASSERT_TRUE(Exists("C:\\DIST\\DISK02\\DOCS.AR2")) << laid.output;
    AddController();
    const std::string options = "--module 'C:\\DIST\\DISK01\\SETUP.EXE' --cwd 'C:\\DIST\\DISK01'";
    const ProgramResult install = Run("/T:4 /B", "", options);
    ASSERT_EQ(install.status, kDone) << Describe(install);
    // The billboards follow the bytes of the file being copied against the whole amount.
    EXPECT_EQ(Dialogs(), (std::vector<int>{102, 114, 108, 118, 120, 1549, 115}))
        << Describe(install);
    for (const char* path : {"C:\\WNASPI32\\DOCS\\README.TXT", "C:\\WNASPI32\\DOCS\\MANUAL.TXT",
                             "C:\\WNASPI32\\ASPICHK.EXE", "C:\\WINNT\\system32\\ASPIUTIL.DLL"})
        EXPECT_TRUE(Exists(path)) << path;
    // The layer too: the fixed steps found its files where the run started.
    EXPECT_EQ(ServiceState("VelAspi32"), "running");
    // The sample's item, with the installed program as its command.
    if (base == sim::Template::Nt4)
        EXPECT_TRUE(Exists(kShortcut));
    else
        EXPECT_NE(ProgmanGroups().find("item\tASPI Device List\tC:\\\\WNASPI32\\\\ASPICHK.EXE"),
                  std::string::npos)
            << ProgmanGroups();
    char szCommand[MAX_PATH] = "";
    ::GetPrivateProfileStringA("targets", "aspichk.exe", "", szCommand, sizeof szCommand,
                               "C:\\WINNT\\myapp.log");
    EXPECT_STREQ(szCommand, "0|0|0|ASPI Device List||DOCS|C:\\WNASPI32\\ASPICHK.EXE");

    const ProgramResult removal = Run("/U /B", "", options);
    ASSERT_EQ(removal.status, kDone) << Describe(removal);
    ExpectLayerRemoved();
    for (const char* path : {"C:\\WNASPI32\\DOCS\\README.TXT", "C:\\WNASPI32\\ASPICHK.EXE",
                             kShortcut, "C:\\WNASPI32\\DOCS", "C:\\WNASPI32"})
        EXPECT_FALSE(Exists(path)) << path;
    EXPECT_EQ(ProgmanGroups().find("WnAspi32 PM Group"), std::string::npos) << ProgmanGroups();
    // The shared library stays, and its count is gone.
    EXPECT_TRUE(Exists("C:\\WINNT\\system32\\ASPIUTIL.DLL"));
    HKEY hKey = NULL;
    ASSERT_EQ(::RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                              "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs", 0,
                              KEY_READ, &hKey),
              ERROR_SUCCESS);
    EXPECT_EQ(::RegQueryValueExA(hKey, "C:\\WINNT\\system32\\ASPIUTIL.DLL", NULL, NULL, NULL, NULL),
              ERROR_FILE_NOT_FOUND);
    ::RegCloseKey(hKey);
}

} // namespace
