// sim_main's main, run as a process: a probe program built like wnsetup is started on a
// fresh machine and writes down the command line, module, current directory and title it
// was given; snapshots picture its dialogs; refused options and bad machines end with exit
// code 2.
#include "sim/display/png.h"
#include "sim/sim.h"
#include "sim/testing/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Result = sim::testing::ProgramResult;

Result Probe(const std::string& args) {
    return sim::testing::RunBuiltProgram("sim_main_probe", args);
}

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class RunTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("sim-main-test-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        sim::CreateMachine(dir_);
        fs::create_directories(dir_ / "drives" / "c" / "SETUP");
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Machine() const { return "'" + dir_.string() + "'"; }
    std::string ProbeFile() const { return Slurp(dir_ / "drives" / "c" / "PROBE.TXT"); }
    fs::path dir_;
};

TEST_F(RunTest, TheProgramGetsItsCommandLineModuleDirectoryAndResources) {
    const Result r =
        Probe("--machine " + Machine() +
              " --module 'C:\\SETUP\\SETUP.EXE' --cwd 'C:\\SETUP' -- /B '/D:C:\\ASPI'");
    EXPECT_EQ(r.status, 7) << r.output; // ExitInstance's result
    const std::string probe = ProbeFile();
    EXPECT_NE(probe.find("cmdline=[/B /D:C:\\ASPI]\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("module=C:\\SETUP\\SETUP.EXE\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("cwd=C:\\SETUP\n"), std::string::npos) << probe;
    // The title is the string AFX_IDS_APP_TITLE that RegisterSetupResources registered.
    EXPECT_NE(probe.find("title=Probe Title\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("show=1\n"), std::string::npos) << probe;
}

TEST_F(RunTest, ARobotScriptAnswersTheProgram) {
    const fs::path script = dir_ / "answer.txt";
    std::ofstream(script) << "answer no\n";
    const Result r = Probe("--machine " + Machine() + " --robot '" + script.string() + "' /WAIT");
    EXPECT_EQ(r.status, 7) << r.output; // IDNO
    // A script with a step left when the program ends fails the run.
    std::ofstream(script) << "answer yes\nanswer yes\n";
    const Result left =
        Probe("--machine " + Machine() + " --robot '" + script.string() + "' /WAIT");
    EXPECT_EQ(left.status, 4) << left.output;
    EXPECT_NE(left.output.find("before the robot's step 2"), std::string::npos) << left.output;
}

struct RefusedRow {
    int row;
    std::string args; // after --machine DIR unless it starts with '!'
    std::string message;
};

TEST_F(RunTest, RefusedRunsEndWithExitCodeTwoAndSayWhy) {
    const RefusedRow rows[] = {
        {1, "!", "--machine DIR is required"},
        {2, "--snapshots '/dev/null/shots'", "cannot make the snapshot folder '/dev/null/shots'"},
        {4, "--robot /nonexistent/robot.txt", "robot script"},
        {5, "!--machine /nonexistent/machine", "/nonexistent/machine"},
        {6, "--bogus", "unknown option --bogus"},
    };
    for (const RefusedRow& row : rows) {
        const std::string args = row.args.rfind('!', 0) == 0
                                     ? row.args.substr(1)
                                     : "--machine " + Machine() + " " + row.args;
        const Result r = Probe(args);
        EXPECT_EQ(r.status, 2) << "row " << row.row << ": " << r.output;
        EXPECT_NE(r.output.find(row.message), std::string::npos)
            << "row " << row.row << ": " << r.output;
        EXPECT_FALSE(fs::exists(dir_ / "drives" / "c" / "PROBE.TXT")) << "row " << row.row;
    }
}

// A machine the program cannot run on is refused before the program starts, and each of
// its files keeps every byte.
TEST_F(RunTest, AMachineThatCannotBeUsedIsRefusedAndKeptAsItWas) {
    enum class Setup { HeightOne, MissingQuote, KeyWithoutBracket, RandomBytes, NoDrive, InUse };
    struct Row {
        const char* what;
        Setup setup;
        const char* message;
    };
    const Row rows[] = {
        {"a screen one row high", Setup::HeightOne,
         "[display] Height=1: the screen must be taller than its taskbar"},
        {"a missing quote", Setup::MissingQuote, "registry.reg, line "},
        {"a key without ]", Setup::KeyWithoutBracket, "a key line without its closing ]"},
        {"random bytes", Setup::RandomBytes, "registry.reg, line 1: "},
        {"--cwd on a missing drive", Setup::NoDrive,
         "current directory Q:\\SETUP is on drive Q:, which the machine does not have"},
        {"a program running on it", Setup::InUse, "the machine is in use by another program"},
    };
    const fs::path ini = dir_ / "machine.ini";
    const fs::path reg = dir_ / "registry.reg";
    const std::string goodIni = Slurp(ini);
    const std::string goodReg = Slurp(reg);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::ofstream(ini, std::ios::binary) << goodIni;
        std::ofstream(reg, std::ios::binary) << goodReg;
        std::string extra;
        std::string extraMessage;
        switch (row.setup) {
        case Setup::HeightOne: {
            std::string text = goodIni;
            const auto at = text.find("Height=480");
            ASSERT_NE(at, std::string::npos);
            text.replace(at, 10, "Height=1");
            std::ofstream(ini, std::ios::binary) << text;
            const auto line =
                std::count(text.begin(), text.begin() + static_cast<long>(at), '\n') + 1;
            extraMessage = "machine.ini, line " + std::to_string(line) + ": ";
            break;
        }
        case Setup::MissingQuote:
            std::ofstream(reg, std::ios::binary | std::ios::app) << "[HKEY_USERS\\X]\r\n\"a=1\r\n";
            break;
        case Setup::KeyWithoutBracket:
            std::ofstream(reg, std::ios::binary | std::ios::app) << "[HKEY_USERS\\X\r\n";
            break;
        case Setup::RandomBytes: {
            std::string noise(512, '\0');
            for (std::size_t i = 0; i < noise.size(); ++i)
                noise[i] = static_cast<char>((i * 2654435761u) >> 13);
            std::ofstream(reg, std::ios::binary) << noise;
            break;
        }
        case Setup::NoDrive:
            extra = " --cwd 'Q:\\SETUP'";
            break;
        case Setup::InUse:
            sim::Attach(dir_);
            break;
        }
        const std::string iniBefore = Slurp(ini);
        const std::string regBefore = Slurp(reg);
        const Result r = Probe("--machine " + Machine() + extra + " /WAIT");
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_NE(r.output.find(extraMessage + row.message), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(dir_ / "drives" / "c" / "PROBE.TXT"));
        EXPECT_EQ(Slurp(ini), iniBefore);
        EXPECT_EQ(Slurp(reg), regBefore);
        if (row.setup == Setup::InUse) {
            // A view reads the machine meanwhile.
            const Result view =
                sim::testing::RunBuiltProgram("ntsim", "show " + Machine() + " registry");
            EXPECT_EQ(view.status, 0) << view.output;
            EXPECT_NE(view.output.find("HKEY_LOCAL_MACHINE"), std::string::npos) << view.output;
            sim::Detach();
            EXPECT_EQ(Probe("--machine " + Machine() + " /WAIT").status, 3)
                << "it runs once the other has ended (and waits for an answer)";
        }
    }
}

// Every dialog and message box that comes up is pictured once it is painted, and the
// robot's snapshots go to the same folder.
TEST_F(RunTest, SnapshotsPictureEachDialogAsItCameUpAndTheRobotsOnes) {
    const fs::path shots = dir_ / "shots";
    const fs::path script = dir_ / "run.robot";
    std::ofstream(script) << "snapshot at-the-question\n"
                             "answer yes\n"
                             "wait 100\n"
                             "snapshot at-the-dialog\n"
                             "click \"OK\"\n";
    const Result r = Probe("--machine " + Machine() + " --snapshots '" + shots.string() +
                           "' --robot '" + script.string() + "' /WAIT /DIALOG");
    EXPECT_EQ(r.status, 21) << r.output; // the dialog's OK
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(shots))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"001-msgbox.png", "002-100.png", "at-the-dialog.png",
                                               "at-the-question.png"}));
    std::map<std::string, sim::screen::Pixels> pictures;
    for (const std::string& name : names) {
        pictures[name] = sim::display::ReadPng(shots / name);
        EXPECT_EQ(pictures[name].width, 640) << name; // the nt4 machine's screen
        EXPECT_EQ(pictures[name].height, 480) << name;
    }
    // A robot's snapshot at the same wait shows the same screen; the two dialogs differ.
    EXPECT_EQ(pictures["001-msgbox.png"].rgb, pictures["at-the-question.png"].rgb);
    EXPECT_EQ(pictures["002-100.png"].rgb, pictures["at-the-dialog.png"].rgb);
    EXPECT_NE(pictures["001-msgbox.png"].rgb, pictures["002-100.png"].rgb);
}

TEST_F(RunTest, WithoutASnapshotFolderTheRobotsSnapshotsGoToTheCurrentDirectory) {
    const fs::path here = dir_ / "here";
    fs::create_directories(here);
    const fs::path script = dir_ / "run.robot";
    std::ofstream(script) << "wait 100\nsnapshot probe\nkey escape\n";
    const Result r = sim::testing::RunCommand(
        "cd '" + here.string() + "' && " WNSETUP_BIN_DIR "/sim_main_probe --machine " + Machine() +
        " --robot '" + script.string() + "' /DIALOG");
    EXPECT_EQ(r.status, 22) << r.output; // Cancel
    ASSERT_TRUE(fs::exists(here / "probe.png")) << r.output;
    EXPECT_EQ(sim::display::ReadPng(here / "probe.png").width, 640);
    EXPECT_EQ(std::distance(fs::directory_iterator(here), fs::directory_iterator()), 1);
}

TEST_F(RunTest, AWindowWithoutADisplayIsRefused) {
    const std::pair<std::string, std::string> rows[] = {
        {"env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER",
         "--display window needs a display, and DISPLAY is not set"},
        // No X server there: SDL's off-screen fallback is no window for a person.
        {"env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:64999",
         "cannot open a window on display ':64999'"},
    };
    for (const auto& [environment, message] : rows) {
        const Result r = sim::testing::RunCommand(environment +
                                                  " " WNSETUP_BIN_DIR "/sim_main_probe --machine " +
                                                  Machine() + " --display window /DIALOG");
        EXPECT_EQ(r.status, 2) << environment << ": " << r.output;
        EXPECT_NE(r.output.find(message), std::string::npos) << environment << ": " << r.output;
        EXPECT_FALSE(fs::exists(dir_ / "drives" / "c" / "PROBE.TXT")) << environment;
    }
}

TEST_F(RunTest, HelpExplainsOptionsSwitchesAndExitCodes) {
    // Each option, each setup switch and each exit code a script can see is explained on a
    // line of its own.
    const char* const lines[] = {
        "usage: ",
        "  --machine DIR ",
        "  --module WINPATH ",
        "  --cwd WINPATH ",
        "  --display none|window",
        "  --robot SCRIPT ",
        "  --snapshots DIR ",
        "  /B ",
        "  /U ",
        "  /I ",
        "  /D:FOLDER ",
        "  /T:n                 setup type 0 to 4, the groups to install",
        "  0     ",
        "  1     ",
        "  3010  ",
    };
    for (const char* option : {"--help", "-h"}) {
        const Result r = Probe(option);
        EXPECT_EQ(r.status, 0) << option;
        const std::string text = "\n" + r.output;
        for (const char* line : lines)
            EXPECT_NE(text.find(std::string("\n") + line), std::string::npos)
                << option << " lacks \"" << line << "\" in:\n"
                << r.output;
        EXPECT_FALSE(fs::exists(dir_ / "drives" / "c" / "PROBE.TXT")) << "help runs nothing";
    }
}

} // namespace
