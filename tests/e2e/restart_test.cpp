// An installation that replaces a file in use: the replacement waits for the restart,
// the run ends on the restart page, Restart ends the session, and `ntsim restart` puts
// the new file in place.
#include "e2e_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using sim::testing::ProgramResult;
using wnsetup::e2e::kDoneRestartNeeded;
using wnsetup::e2e::WnsetupTest;

const std::string kNewNotes = "The notes of this release.\r\n";

class RestartTest : public WnsetupTest {
protected:
    // The demo distribution with a group of one plain file, README.TXT for the
    // application's folder, where an older copy is held open by another program.
    void SetUp() override {
        LayDistribution();
        AddController();
        WriteFile("A:\\SETUP.INI", "[destinations]\r\n"
                                   "0=WnAspi32|0|C:\\WNASPI32\\\r\n"
                                   "[diskettes]\r\n"
                                   "1=WnAspi32 Disk 1|\r\n"
                                   "[groups]\r\n"
                                   "docs=Documentation|The release notes|1|1|1\r\n"
                                   "[docs]\r\n"
                                   "README.TXT=" +
                                       std::to_string(kNewNotes.size()) + "|0|0|1|0|\r\n");
        WriteFile("A:\\README.TXT", kNewNotes);
        WriteFile("C:\\WNASPI32\\README.TXT", "Old notes.\r\n");
        // The copy in place is older than the distribution's.
        std::filesystem::last_write_time(
            machine_.HostPath("C:\\WNASPI32\\README.TXT"),
            std::filesystem::last_write_time(machine_.HostPath("A:\\README.TXT")) -
                std::chrono::hours(24 * 30));
        sim::testing::EditMachineIni(machine_, [](sim::IniFile& ini) {
            ini.Set("locks", "C:\\WNASPI32\\README.TXT", "notepad.exe");
        });
    }
    std::string Notes() const {
        return sim::testing::ReadHostFile(machine_.HostPath("C:\\WNASPI32\\README.TXT"));
    }
};

TEST_F(RestartTest, BatchRunEndsOnTheRestartPageAndSaysSo) {
    const ProgramResult result = Run("/T:4 /B");
    EXPECT_EQ(exitCode_, kDoneRestartNeeded) << Describe(result);
    EXPECT_EQ(result.status, kDoneRestartNeeded & 0xFF) << "the host keeps the low byte";
    EXPECT_EQ(Dialogs(), (std::vector<int>{102, 114, 108, 118, 1549, 1558})) << Describe(result);
    // Recorded as queued, not moved: destination 0, not moved, replaced an older copy.
    char szValue[32] = "";
    ::GetPrivateProfileStringA("docs", "README.TXT", "", szValue, sizeof szValue,
                               "C:\\WINNT\\myapp.log");
    EXPECT_STREQ(szValue, "0|0|1");
    EXPECT_EQ(Notes(), "Old notes.\r\n");
    ExpectStatusReport("Successful installation.", "1");
}

TEST_F(RestartTest, RestartByThePersonAndTheMachineFinishesTheWork) {
    const ProgramResult result = Run("/T:4", "restart_now.robot");
    // The system ended the program after the session's end.
    ASSERT_EQ(result.status, 0) << Describe(result);
    EXPECT_FALSE(exitCode_.has_value()) << "the program did not return";
    const std::vector<sim::JournalEntry> requests = Events("restart-request");
    ASSERT_EQ(requests.size(), 1u) << Describe(result);
    EXPECT_EQ(requests[0].fields[0], "0x00000002"); // EWX_REBOOT alone
    ASSERT_FALSE(journal_.empty());
    EXPECT_EQ(journal_.back().kind, "session-end") << Describe(result);
    // The application's exit ran at the session's end: the report is written.
    ExpectStatusReport("Successful installation.", "1");
    EXPECT_EQ(Notes(), "Old notes.\r\n");

    sim::Detach();
    const ProgramResult restart =
        sim::testing::RunBuiltProgram("ntsim", "restart '" + machine_.dir().string() + "'");
    machine_.Reattach();
    ASSERT_EQ(restart.status, 0) << restart.output;
    EXPECT_EQ(Notes(), kNewNotes);
    EXPECT_EQ(ServiceState("VelAspi32"), "running");
}

} // namespace
