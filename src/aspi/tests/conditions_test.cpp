// The install conditions on fresh machines: the platform, and the controller check with a
// driver image of the simulated kernel's "pcicheck" model, which answers the controller
// query from machine.ini [pci].
#include "aspi/conditions.h"

#include "sim/kernel/journal.h"
#include "sim/kernel/pe_writer.h"
#include "sim/kernel/tests/test_util.h"
#include "sim/robot.h"
#include "sim/testing/machine_fixture.h"

#include "readback.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using aspi_test::MessageBoxes;
using aspi_test::ServiceValue;

constexpr const char* kTarget = "C:\\WINNT\\system32\\drivers\\VPciChk.sys";

// "vvvv:dddd" of a pair, as [pci] lists it.
std::string PciText(DWORD dwVendor, DWORD dwDevice) {
    char text[32];
    std::snprintf(text, sizeof text, "%04lx:%04lx", static_cast<unsigned long>(dwVendor),
                  static_cast<unsigned long>(dwDevice));
    return text;
}
std::string PciText(const CONTROLLER_ID& id) {
    return PciText(id.dwVendorId, id.dwDeviceId);
}

class ConditionsTest : public sim::testing::MachineTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(SetCurrentDirectoryA("C:\\TEMP"));
        WriteCheckDriver("C:\\TEMP\\VPciChk.sys");
    }

    void WriteCheckDriver(const char* path) {
        sim::pe::StandardStrings strings;
        strings.fileName = "VPCICHK.SYS";
        strings.extra.emplace_back("SimDriverModel", "pcicheck");
        sim::pe::ImageOptions options;
        options.kind = sim::pe::ImageKind::Driver;
        options.version = sim::pe::MakeVersionInfo({1, 0, 0, 1}, {1, 0, 0, 1}, strings);
        ASSERT_TRUE(sim::pe::WriteImage(machine_.HostPath(path), options));
    }

    // Sets [pci] (empty values are removed) as a new process sees it; the current
    // directory stays C:\TEMP.
    void SetPci(const std::string& devices, const std::string& complete = "now",
                const std::string& found = "") {
        sim::testing::EditMachineIni(machine_, [&](sim::IniFile& ini) {
            ini.Set("pci", "devices", devices);
            ini.Set("pci", "complete", complete);
            if (found.empty())
                ini.Remove("pci", "found");
            else
                ini.Set("pci", "found", found);
        });
        ASSERT_TRUE(SetCurrentDirectoryA("C:\\TEMP"));
    }

    static bool Exists(const char* path) {
        return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
    }

    // The check driver left nothing behind: no service, no device, no file.
    static void ExpectCleanedUp(const std::string& what) {
        EXPECT_FALSE(ServiceValue("VelPciCheck", "Type").has_value()) << what;
        HANDLE h = CreateFileA("\\\\.\\VelPciCheck", 0, 0, NULL, OPEN_EXISTING, 0, NULL);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE) << what << ": the driver still runs";
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
        EXPECT_FALSE(Exists(kTarget)) << what;
    }
};

TEST(ConditionsRecordTest, TheSupportedListIsSixOfOneVendorAndTheFourthOfAnother) {
    EXPECT_EQ(IOCTL_CONTROLLER_QUERY, 2238467u);
    const DWORD dwVendor = g_aSupportedControllers[0].dwVendorId;
    for (int i = 0; i < SUPPORTED_CONTROLLER_COUNT; i++) {
        if (i == 3) {
            EXPECT_NE(g_aSupportedControllers[i].dwVendorId, dwVendor);
        } else {
            EXPECT_EQ(g_aSupportedControllers[i].dwVendorId, dwVendor) << i;
        }
    }
}

// Each case runs the whole check on the same machine; what the check leaves must be gone
// before the next one, so every row also shows the clean-up.
TEST_F(ConditionsTest, TheCheckAnswersFromTheDriverAndRemovesIt) {
    struct Case {
        std::string name;
        std::string devices;
        std::string complete;
        std::string found;
        BOOL present;
    };
    std::vector<Case> cases;
    for (int i = 0; i < SUPPORTED_CONTROLLER_COUNT; i++)
        cases.push_back({"supported pair " + std::to_string(i), PciText(g_aSupportedControllers[i]),
                         "now", "", TRUE});
    const CONTROLLER_ID& first = g_aSupportedControllers[0];
    const CONTROLLER_ID& fourth = g_aSupportedControllers[3];
    cases.push_back({"no controllers", "", "now", "", FALSE});
    cases.push_back({"a supported vendor's other device",
                     PciText(first.dwVendorId, first.dwDeviceId + 1), "now", "", FALSE});
    cases.push_back({"the fourth vendor with another pair's device",
                     PciText(fourth.dwVendorId, first.dwDeviceId), "now", "", FALSE});
    cases.push_back({"among other devices", "8086:7010," + PciText(g_aSupportedControllers[6]),
                     "now", "", TRUE});
    cases.push_back({"answered later", PciText(fourth), "later", "", TRUE});
    cases.push_back({"answered later, none", "", "later", "", FALSE});
    cases.push_back({"found 2", PciText(first), "now", "2", FALSE});
    cases.push_back({"found 255", PciText(first), "now", "255", FALSE});
    cases.push_back({"found 255 later", PciText(first), "later", "255", FALSE});
    cases.push_back({"found 1 without a controller", "", "now", "1", TRUE});
    for (const Case& c : cases) {
        SetPci(c.devices, c.complete, c.found);
        EXPECT_EQ(RunControllerCheck(), c.present) << c.name;
        ExpectCleanedUp(c.name);
        EXPECT_TRUE(Exists("C:\\TEMP\\VPciChk.sys")) << c.name << ": the source stays";
    }
    EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(ConditionsTest, TheDriverRunsOnceForTheQuery) {
    SetPci(PciText(g_aSupportedControllers[1]));
    ASSERT_TRUE(RunControllerCheck());
    std::vector<std::string> events;
    for (const sim::JournalEntry& e : sim::ReadJournal())
        events.push_back(e.kind + " " + e.fields.at(0));
    EXPECT_EQ(events,
              (std::vector<std::string>{"driver-start VelPciCheck", "driver-stop VelPciCheck"}));
}

// A registration left by an earlier run (here on another driver, running) is cleared away
// first, so the check's own registration is the one that starts.
TEST_F(ConditionsTest, AnEarlierRegistrationIsClearedFirst) {
    SetPci(PciText(g_aSupportedControllers[2]));
    WriteCheckDriver("C:\\TEMP\\Old.sys");
    SC_HANDLE hManager = OpenSCManagerA(NULL, NULL, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(hManager, (SC_HANDLE)NULL);
    SC_HANDLE hService =
        CreateServiceA(hManager, "VelPciCheck", "VelPciCheck", SERVICE_ALL_ACCESS,
                       SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                       "C:\\TEMP\\Old.sys", NULL, NULL, NULL, NULL, NULL);
    ASSERT_NE(hService, (SC_HANDLE)NULL);
    ASSERT_TRUE(StartServiceA(hService, 0, NULL));
    CloseServiceHandle(hService);
    CloseServiceHandle(hManager);

    EXPECT_TRUE(RunControllerCheck());
    ExpectCleanedUp("after an earlier registration");
    EXPECT_TRUE(Exists("C:\\TEMP\\Old.sys")) << "only the drivers directory's copy is deleted";
}

TEST_F(ConditionsTest, TheDriverIsTakenFromADriveRootWhenTheCurrentDirectoryLacksIt) {
    ASSERT_TRUE(DeleteFileA("C:\\TEMP\\VPciChk.sys"));
    WriteCheckDriver("A:\\VPciChk.sys");
    SetPci(PciText(g_aSupportedControllers[5]));
    EXPECT_TRUE(RunControllerCheck());
    ExpectCleanedUp("from A:");
    EXPECT_TRUE(Exists("A:\\VPciChk.sys"));
    EXPECT_TRUE(MessageBoxes().empty());
}

// No driver file anywhere: the message names the last failed copy's error (z:\VPciChk.sys,
// on a drive the machine does not have), the query finds no device, and nothing stays.
TEST_F(ConditionsTest, ADriverFoundNowhereIsToldAndTheCheckFails) {
    ASSERT_TRUE(DeleteFileA("C:\\TEMP\\VPciChk.sys"));
    SetPci(PciText(g_aSupportedControllers[0]));
    sim::Robot robot;
    robot.Answer(sim::RobotButton::Ok, "Could not load");
    robot.Install();
    EXPECT_FALSE(RunControllerCheck());
    EXPECT_TRUE(robot.finished());
    robot.Uninstall();
    const std::vector<std::vector<std::string>> expected = {
        {"Error", "Error Code: 3, Could not load the VELTRA Setup driver!", "0x00000030", "IDOK"}};
    EXPECT_EQ(MessageBoxes(), expected);
    ExpectCleanedUp("no driver");
}

TEST_F(ConditionsTest, TheQueryWithoutTheDriverAnswersFalseAtOnce) {
    SetPci(PciText(g_aSupportedControllers[0]));
    EXPECT_FALSE(QueryControllerPresent());
}

using ConditionsDeathTest = ConditionsTest;

// A driver that accepts the query and never answers it holds the check for ever; on the
// simulated machine the program ends instead, naming the request. The child shares this
// test's machine folder, which the parent removes.
TEST_F(ConditionsDeathTest, ADriverThatNeverAnswersHoldsTheCheck) {
    GTEST_FLAG_SET(death_test_style, "fast");
    SetPci(PciText(g_aSupportedControllers[0]), "never");
    EXPECT_EXIT(RunControllerCheck(), ::testing::ExitedWithCode(3),
                "VelPciCheck: DeviceIoControl code 2238467");
}

TEST(PlatformIdTest, TheSystemsPlatform) {
    struct Case {
        sim::Template base;
        DWORD platform;
    };
    for (const Case& c : {Case{sim::Template::Nt4, VER_PLATFORM_WIN32_NT},
                          Case{sim::Template::Nt351, VER_PLATFORM_WIN32_NT},
                          Case{sim::Template::Win95, VER_PLATFORM_WIN32_WINDOWS}}) {
        sim::testing::ScopedMachine machine(c.base);
        DWORD dwPlatform = 0xDEAD;
        ASSERT_TRUE(GetPlatformId(&dwPlatform));
        EXPECT_EQ(dwPlatform, c.platform);
    }
}

} // namespace
