// sim_main's main, run as a process: a probe program built like wnsetup is started on a
// fresh machine and writes down the command line, module, current directory and title it
// was given; refused options and bad machines end with exit code 2.
#include "sim/sim.h"
#include "sim/testing/run_program.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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
        {2, "--display window", "--display window is not available yet"},
        {3, "--snapshots shots", "--snapshots is not available yet"},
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

TEST_F(RunTest, HelpPrintsTheUsage) {
    const Result r = Probe("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("usage: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("--machine DIR"), std::string::npos) << r.output;
}

} // namespace
