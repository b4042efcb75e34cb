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
    // Every saved copy is the DLL of its folder again, and the standard driver runs.
    EXPECT_EQ(VersionMS("C:\\WINNT\\system32\\WnAspi32.dll"), 0x0004003Cu);
    EXPECT_EQ(VersionMS("C:\\APPS\\SCANNER\\WnAspi32.dll"), 0x0004003Cu);
    EXPECT_FALSE(Exists("C:\\WINNT\\system32\\OrgWnAspi32.dll"));
    EXPECT_FALSE(Exists("C:\\APPS\\SCANNER\\OrgWnAspi32.dll"));
    DWORD dwStart = 0;
    EXPECT_EQ(ServiceState("Aspi32", &dwStart), "running");
    EXPECT_EQ(dwStart, static_cast<DWORD>(SERVICE_AUTO_START));
}

TEST_F(RemovalTest, MachineWithoutALayerKeepsNone) {
    for (sim::Template base : {sim::Template::Nt4, sim::Template::Nt351}) {
        InstallThenRemove(base, /*withAspi=*/false);
        ExpectLayerRemoved();
        EXPECT_FALSE(Exists("C:\\WINNT\\system32\\WnAspi32.dll"));
        EXPECT_EQ(ServiceState("Aspi32"), "missing");
    }
}

} // namespace
