// Installations end to end: wnsetup on fresh machines with the demo distribution on A:,
// and the machine looked at afterwards: files, services, the installation record, the
// event log and the status report.
#include "e2e_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using sim::testing::ProgramResult;
using wnsetup::e2e::kDone;
using wnsetup::e2e::kFailed;
using wnsetup::e2e::WnsetupTest;

const std::vector<int> kInstalled = {102, 114, 108, 118, 1549, 115};

class InstallTest : public WnsetupTest {
protected:
    // What every machine holds after a good installation on NT with the system folder
    // C:\WINNT\system32.
    void ExpectLayerInstalled() {
        EXPECT_EQ(VersionMS("C:\\WINNT\\system32\\drivers\\VeAspi32.sys"), 0x00020002u);
        EXPECT_EQ(VersionMS("C:\\WINNT\\system32\\wnAspi32.dll"), 0x00020002u);
        EXPECT_TRUE(Exists("C:\\WINNT\\system32\\_instpgm.exe"));
        EXPECT_TRUE(Exists("C:\\WINNT\\system32\\_vwdinst.exe"));
        ExpectRunningAutomatic("VelAspi32");
        // The controller check left nothing behind.
        EXPECT_EQ(ServiceState("VelPciCheck"), "missing");
        EXPECT_FALSE(Exists("C:\\WINNT\\system32\\drivers\\VPciChk.sys"));
        // The record for the removal.
        char szDestination[MAX_PATH] = "";
        ::GetPrivateProfileStringA("destinations", "0", "", szDestination, sizeof szDestination,
                                   "C:\\WINNT\\myapp.log");
        EXPECT_STREQ(szDestination, "WnAspi32|0|C:\\WNASPI32\\");
    }
};

TEST_F(InstallTest, GoodInstallationsInstallTheLayer) {
    struct Case {
        const char* name;
        sim::Template base;
        bool withAspi;
        const char* switches;
        const char* script; // a person's keys and clicks, or none for a batch run
    };
    const Case cases[] = {
        {"NT 4.0, batch", sim::Template::Nt4, false, "/B", ""},
        {"NT 4.0 with a standard layer, batch", sim::Template::Nt4, true, "/B", ""},
        {"NT 3.51, batch", sim::Template::Nt351, false, "/B", ""},
        {"NT 4.0, by mouse", sim::Template::Nt4, false, "", "install_by_hand.robot"},
        {"NT 4.0, by keyboard", sim::Template::Nt4, false, "", "install_by_keyboard.robot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewMachine(c.base, c.withAspi);
        LayDistribution();
        AddController();
        const ProgramResult result = Run(c.switches, c.script);
        ASSERT_EQ(result.status, kDone) << Describe(result);
        EXPECT_EQ(Dialogs(), kInstalled) << Describe(result);
        EXPECT_TRUE(MessageBoxTexts().empty()) << Describe(result);
        ExpectLayerInstalled();
        ExpectStatusReport("Successful installation.", "1");
        if (!c.withAspi) {
            // No layer was there before: nothing to save.
            EXPECT_FALSE(Exists("C:\\WINNT\\system32\\OrgWnAspi32.dll"));
            continue;
        }
        // Every copy of the standard DLL is saved in its own folder; ours takes its
        // place in the system folder only.
        EXPECT_EQ(VersionMS("C:\\WINNT\\system32\\OrgWnAspi32.dll"), 0x0004003Cu);
        EXPECT_EQ(VersionMS("C:\\APPS\\SCANNER\\OrgWnAspi32.dll"), 0x0004003Cu);
        EXPECT_FALSE(Exists("C:\\APPS\\SCANNER\\wnaspi32.dll"));
        // The standard driver's service goes; its file stays for a removal to bring back.
        EXPECT_EQ(ServiceState("Aspi32"), "missing");
        EXPECT_TRUE(Exists("C:\\WINNT\\system32\\drivers\\aspi32.sys"));
    }
}

TEST_F(InstallTest, UnmetConditionsShowTheirLine) {
    struct Case {
        const char* name;
        sim::Template base;
        bool controller;
        const char* switches;
        const char* script; // checks the line on 1537
        std::vector<int> dialogs;
        bool installed;
    };
    const Case cases[] = {
        {"Windows 95",
         sim::Template::Win95,
         true,
         "",
         "conditions_not_nt.robot",
         {102, 114, 1537, 116},
         false},
        {"Windows 95, batch", sim::Template::Win95, true, "/B", "", {102, 114, 1537, 116}, false},
        {"NT without controller",
         sim::Template::Nt4,
         false,
         "",
         "conditions_no_controller.robot",
         {102, 114, 1537, 116},
         false},
        {"NT without controller, /I",
         sim::Template::Nt4,
         false,
         "/I",
         "conditions_ignored.robot",
         {102, 114, 1537, 108, 118, 1549, 115},
         true},
    };
    for (const Case& c : cases) {
        NewMachine(c.base);
        LayDistribution();
        if (c.controller)
            AddController();
        const ProgramResult result = Run(c.switches, c.script);
        ASSERT_EQ(result.status, c.installed ? kDone : kFailed)
            << c.name << ": " << Describe(result);
        EXPECT_EQ(Dialogs(), c.dialogs) << c.name << ": " << Describe(result);
        // The check driver never stays, whatever it answered.
        EXPECT_EQ(ServiceState("VelPciCheck"),
                  c.base == sim::Template::Win95 ? "no manager" : "missing")
            << c.name;
        EXPECT_FALSE(Exists("C:\\WINNT\\system32\\drivers\\VPciChk.sys")) << c.name;
        if (c.installed) {
            ExpectLayerInstalled();
            ExpectStatusReport("Successful installation.", "1");
        } else {
            // Not a thing of the layer on the machine, and the report says it failed.
            EXPECT_FALSE(Exists("C:\\WINNT\\system32\\drivers\\VeAspi32.sys")) << c.name;
            EXPECT_FALSE(Exists("C:\\WINNT\\system32\\wnAspi32.dll")) << c.name;
            EXPECT_FALSE(Exists("C:\\WINDOWS\\SYSTEM\\wnAspi32.dll")) << c.name;
            // No record; Windows 95 has no status library, which the event log notes.
            if (c.base == sim::Template::Win95) {
                EXPECT_EQ(LoggedEvents("C:\\WINDOWS\\myapp.log"),
                          (std::vector<std::string>{"Could not write SMS status."}))
                    << c.name;
                EXPECT_TRUE(Events("status-mif").empty()) << c.name;
            } else {
                EXPECT_FALSE(Exists("C:\\WINNT\\myapp.log")) << c.name;
                ExpectStatusReport("Install failed.", "0");
            }
        }
    }
}

TEST_F(InstallTest, MissingDistributionFileIsToldLoggedAndFailsTheRun) {
    LayDistribution();
    AddController();
    RemoveFile("A:\\VAspi32.dll");
    const ProgramResult result = Run("/B", "missing_dll.robot");
    ASSERT_EQ(result.status, kFailed) << Describe(result);
    EXPECT_EQ(Dialogs(), (std::vector<int>{102, 114, 108, 118, 1549, 116})) << Describe(result);
    // The last place tried, Z:\, does not exist: the error is that of its missing path.
    const char* const kText = "Error Code: 3, Could not copy the file wnAspi32.dll to "
                              "C:\\WINNT\\system32\\wnAspi32.dll !";
    ASSERT_EQ(MessageBoxTexts(), (std::vector<std::string>{kText})) << Describe(result);
    // The other steps went on: the driver and the uninstall programs are in place, and
    // the record is there for a removal.
    EXPECT_EQ(ServiceState("VelAspi32"), "running");
    EXPECT_TRUE(Exists("C:\\WINNT\\system32\\_vwdinst.exe"));
    EXPECT_FALSE(Exists("C:\\WINNT\\system32\\wnAspi32.dll"));
    EXPECT_TRUE(Exists("C:\\WINNT\\myapp.log"));
    EXPECT_EQ(LoggedEvents("C:\\WINNT\\myapp.log"), (std::vector<std::string>{kText}));
    ExpectStatusReport("Install failed.", "0");
}

TEST_F(InstallTest, SecondBatchRunOnTheSameMachine) {
    LayDistribution();
    AddController();
    for (int nRun = 1; nRun <= 2; nRun++) {
        const size_t nBefore = journal_.size();
        const ProgramResult result = Run("/B");
        ASSERT_EQ(result.status, kDone) << "run " << nRun << ": " << Describe(result);
        EXPECT_EQ(Dialogs(nBefore), kInstalled) << "run " << nRun << ": " << Describe(result);
        ExpectLayerInstalled();
        EXPECT_EQ(journal_.back().kind, "status-mif");
        EXPECT_EQ(journal_.back().fields[6], "Successful installation.");
    }
}

} // namespace
