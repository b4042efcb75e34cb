// wnsetup run as a person runs it: a process on a fresh simulated NT 4.0 machine, driven
// by robot scripts; what it did is read back from journal.log and the machine's files.
#include "e2e_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using sim::testing::ProgramResult;
using wnsetup::e2e::kDone;
using wnsetup::e2e::kFailed;
using wnsetup::e2e::WnsetupTest;

// A setup information file with what the reading step needs, and no groups.
const char kValidSetupInfo[] = "[destinations]\r\n"
                               "0=WnAspi32|0|C:\\WNASPI32\\\r\n"
                               "[diskettes]\r\n"
                               "1=WnAspi32 Disk 1|\r\n";

// The same without the destinations the reading step requires.
const char kNoDestinations[] = "[diskettes]\r\n"
                               "1=WnAspi32 Disk 1|\r\n";

// ---- Cancel and the final pages ---------------------------------------------------------

TEST_F(WnsetupTest, CancelOnWelcomeConfirmedEndsOnNotComplete) {
    const ProgramResult result = Run("", "cancel_welcome_yes.robot");
    ASSERT_EQ(result.status, kFailed) << Describe(result);
    EXPECT_EQ(Dialogs(), (std::vector<int>{102, 116})) << Describe(result);
    const std::vector<sim::JournalEntry> boxes = Events("msgbox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].fields[0], "WnAspi32 Setup");
    EXPECT_EQ(boxes[0].fields[1],
              "WnAspi32  installation not complete. Do you really want to exit Setup?");
    EXPECT_EQ(boxes[0].fields[2], "0x00000024"); // MB_YESNO | MB_ICONQUESTION
    ExpectStatusReport("Install failed.", "0");
}

TEST_F(WnsetupTest, CancelOnWelcomeRefusedStays) {
    const ProgramResult result = Run("", "cancel_welcome_no.robot");
    ASSERT_EQ(result.status, kFailed) << Describe(result);
    EXPECT_EQ(Dialogs(), (std::vector<int>{102, 116})) << Describe(result);
    const std::vector<sim::JournalEntry> boxes = Events("msgbox");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].fields[3], "IDNO");
    EXPECT_EQ(boxes[1].fields[3], "IDYES");
    ExpectStatusReport("Install failed.", "0");
}

TEST_F(WnsetupTest, CancelOnRemovalWelcomeAsksNothing) {
    const ProgramResult result = Run("/U", "cancel_removal.robot");
    ASSERT_EQ(result.status, kFailed) << Describe(result);
    EXPECT_EQ(Dialogs(), (std::vector<int>{1545, 116})) << Describe(result);
    EXPECT_TRUE(Events("msgbox").empty()) << Describe(result);
    // A removal that did not succeed hands over to no uninstall program.
    EXPECT_TRUE(Events("exec").empty()) << Describe(result);
    ExpectStatusReport("Install failed.", "0");
}

TEST_F(WnsetupTest, EscapeOnFinalPageEndsTheRun) {
    const ProgramResult result = Run("/U", "escape_final.robot");
    ASSERT_EQ(result.status, kFailed) << Describe(result);
    EXPECT_EQ(Dialogs(), (std::vector<int>{1545, 116})) << Describe(result);
    EXPECT_TRUE(Events("msgbox").empty()) << Describe(result);
}

// ---- Whole runs --------------------------------------------------------------------------

TEST_F(WnsetupTest, MissingDestinationsEndOnNotComplete) {
    struct Case {
        const char* name;
        const char* contents; // NULL: no setup information file at all
    };
    const Case cases[] = {
        {"no destinations section", kNoDestinations},
        {"empty destinations section", "[destinations]\r\n[diskettes]\r\n1=Disk|\r\n"},
        {"no file", NULL},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(machine_.HostPath("A:\\SETUP.INI"));
        if (c.contents != NULL)
            WriteFile("A:\\SETUP.INI", c.contents);
        const size_t nBefore = journal_.size();
        const ProgramResult result = Run("/B", "profile_error.robot");
        ASSERT_EQ(result.status, kFailed) << c.name << ": " << Describe(result);
        EXPECT_EQ(Dialogs(nBefore), (std::vector<int>{102, 114, 1544, 116}))
            << c.name << ": " << Describe(result);
        const sim::JournalEntry& report = journal_.back();
        ASSERT_EQ(report.kind, "status-mif") << c.name;
        EXPECT_EQ(report.fields[6], "Install failed.") << c.name;
    }
}

TEST_F(WnsetupTest, SwitchesAsTheProgramTakesThem) {
    // The layer's files on A: (the steps look for them in the current folder, A:\), but
    // only C:\SETUP has a setup information file.
    LayDistribution();
    AddController();
    RemoveFile("A:\\SETUP.INI");
    WriteFile("C:\\SETUP\\SETUP.INI", kValidSetupInfo);
    struct Case {
        const char* switches;
        const char* script;
        std::vector<int> dialogs;
        int status;
    };
    const Case cases[] = {
        // D moves the setup information file's folder.
        {"/B /D:C:\\SETUP", "", {102, 114, 108, 118, 1549, 115}, kDone},
        // /DC:\SETUP is the key DC: no effect, so the missing A:\SETUP.INI is read.
        {"/B /DC:\\SETUP", "profile_error.robot", {102, 114, 1544, 116}, kFailed},
        // /u is not U: an installation starts.
        {"/u", "cancel_welcome_yes.robot", {102, 116}, kFailed},
        {"/U", "cancel_removal.robot", {1545, 116}, kFailed},
    };
    for (const Case& c : cases) {
        const size_t nBefore = journal_.size();
        const ProgramResult result = Run(c.switches, c.script);
        ASSERT_EQ(result.status, c.status) << c.switches << ": " << Describe(result);
        EXPECT_EQ(Dialogs(nBefore), c.dialogs) << c.switches << ": " << Describe(result);
    }
}

TEST_F(WnsetupTest, RemovalHandsOverToTheUninstallProgram) {
    // The removal reads the installation record; the uninstall program gets the short
    // path of the setup program's profile file: the program's path with the extension
    // "ini" put in its place.
    WriteFile("C:\\WINNT\\myapp.log", kValidSetupInfo);
    WriteFile("C:\\WINNT\\system32\\_vwdinst.exe", "MZ");
    struct Case {
        const char* module;
        const char* profile; // written beside the program
        const char* command;
    };
    const Case cases[] = {
        {"C:\\Program Files\\WnAspi32 Setup\\SETUP.EXE",
         "C:\\Program Files\\WnAspi32 Setup\\SETUP.ini",
         "C:\\WINNT\\system32\\_vwdinst.exe /U /PP:C:\\PROGRA~1\\WNASPI~1\\SETUP.ini"},
        // The short path is longer than the long one here ("a b.ini" is "AB~1.INI").
        {"C:\\S\\a b.exe", "C:\\S\\a b.ini",
         "C:\\WINNT\\system32\\_vwdinst.exe /U /PP:C:\\S\\AB~1.INI"},
        // Without the profile file the argument stays empty.
        {"C:\\NONE\\SETUP.EXE", NULL, "C:\\WINNT\\system32\\_vwdinst.exe /U /PP:"},
    };
    for (const Case& c : cases) {
        if (c.profile != NULL)
            WriteFile(c.profile, kValidSetupInfo);
        const size_t nBefore = journal_.size();
        const ProgramResult result = Run("/U /B", "", std::string("--module '") + c.module + "'");
        ASSERT_EQ(result.status, kDone) << c.module << ": " << Describe(result);
        EXPECT_EQ(Dialogs(nBefore), (std::vector<int>{1545, 114, 1546, 1550, 1547}))
            << Describe(result);
        std::vector<sim::JournalEntry> runs;
        for (size_t n = nBefore; n < journal_.size(); n++)
            if (journal_[n].kind == "exec")
                runs.push_back(journal_[n]);
        ASSERT_EQ(runs.size(), 1u) << c.module << ": " << Describe(result);
        EXPECT_EQ(runs[0].fields[0], c.command) << c.module;
        EXPECT_EQ(runs[0].fields[1], "SW_SHOW");
        // The status report comes first; the hand-over is the run's last act.
        ASSERT_GE(journal_.size(), 2u);
        EXPECT_EQ(journal_.back().kind, "exec");
        const sim::JournalEntry& report = journal_[journal_.size() - 2];
        EXPECT_EQ(report.kind, "status-mif");
        EXPECT_EQ(report.fields[6], "Successful installation.");
    }
}

TEST_F(WnsetupTest, RemovalByHandEndsWithFinish) {
    WriteFile("C:\\WINNT\\myapp.log", kValidSetupInfo);
    const ProgramResult result = Run("/U", "removed_finish.robot");
    ASSERT_EQ(result.status, kDone) << Describe(result);
    EXPECT_EQ(Dialogs(), (std::vector<int>{1545, 114, 1546, 1550, 1547})) << Describe(result);
    // Without the uninstall program's file nothing is started.
    EXPECT_TRUE(Events("exec").empty()) << Describe(result);
}

TEST_F(WnsetupTest, FailedStatusReportIsLogged) {
    sim::testing::EditMachineIni(
        machine_, [](sim::IniFile& ini) { ini.Set("programs", "StatusMif", "missing"); });
    const ProgramResult result = Run("/U", "cancel_removal.robot");
    ASSERT_EQ(result.status, kFailed) << Describe(result);
    EXPECT_TRUE(Events("status-mif").empty());
    char szKeys[1024] = "";
    GetPrivateProfileStringA("Events", NULL, "", szKeys, sizeof szKeys, "C:\\WINNT\\myapp.log");
    ASSERT_NE(szKeys[0], '\0') << "no event logged";
    EXPECT_EQ(szKeys[strlen(szKeys) + 1], '\0') << "one event only";
    char szText[512] = "";
    GetPrivateProfileStringA("Events", szKeys, "", szText, sizeof szText, "C:\\WINNT\\myapp.log");
    EXPECT_STREQ(szText, "Could not write SMS status.");
}

} // namespace
