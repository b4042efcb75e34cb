// The on-screen window on a real X server (Xvfb): the probe program shows its dialog in
// the window, a click at the OK button's place reaches the dialog, and a key reaches it
// too. Skipped when xvfb-run or xdotool is missing.
#include "sim/sim.h"
#include "sim/testing/run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool Have(const std::string& tool) {
    return sim::testing::RunCommand("command -v " + tool + " >/dev/null").status == 0;
}

// Runs the probe with --display window /DIALOG under its own X server and acts on the
// window as a person would once the dialog is up: `action` is shell code that may use
// $wid (the window), $x and $y (the OK button's centre in window coordinates). Every
// wait is for a condition, with a time limit, so a broken window fails instead of hanging.
constexpr const char* kScript = R"sh(#!/bin/sh
probe=$1 machine=$2 action=$3 options=$4
# $options: more options and switches, split at spaces.
"$probe" --machine "$machine" --display window $options /DIALOG &
pid=$!
fail() { echo "display test: $1"; kill $pid 2>/dev/null; wait $pid; exit 90; }
wid=$(timeout 30 xdotool search --sync --onlyvisible --name 'sim_main_probe on') ||
    fail "no window appeared"
wid=$(echo "$wid" | head -n 1)
# The probe writes where its OK button is when the dialog starts.
ok="$machine/drives/c/PROBE-OK.TXT"
tries=0
until [ -s "$ok" ]; do
    tries=$((tries + 1))
    [ $tries -le 300 ] || fail "the dialog did not start"
    kill -0 $pid 2>/dev/null || fail "the program ended before its dialog"
    sleep 0.1
done
read left top right bottom < "$ok"
eval "$(xdotool getwindowgeometry --shell "$wid")"
# The screen is 640 x 480; the window shows it at WIDTH x HEIGHT.
x=$(( (left + right) / 2 * WIDTH / 640 ))
y=$(( (top + bottom) / 2 * HEIGHT / 480 ))
echo "window $wid ${WIDTH}x$HEIGHT, OK button at $left,$top-$right,$bottom: clicking $x,$y"
eval "$action"
status=0
timeout 30 sh -c "while kill -0 $pid 2>/dev/null; do sleep 0.1; done" || fail "the program did not end"
wait $pid
status=$?
echo "exit=$status"
exit $status
)sh";

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Have("xvfb-run") || !Have("xdotool") || !Have("timeout"))
            GTEST_SKIP() << "xvfb-run, xdotool or timeout is not installed";
        dir_ = fs::temp_directory_path() / ("sim-display-test-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        sim::CreateMachine(dir_ / "machine");
        std::ofstream(dir_ / "act.sh") << kScript;
    }
    void TearDown() override {
        if (!dir_.empty())
            fs::remove_all(dir_);
    }
    // The run's exit code and output.
    sim::testing::ProgramResult Run(const std::string& action, const std::string& options = "") {
        // A screen twice the machine's, so the window shows it at scale 2.
        return sim::testing::RunCommand(
            "xvfb-run -a -s '-screen 0 1400x1100x24' sh '" + (dir_ / "act.sh").string() + "' " +
            WNSETUP_BIN_DIR "/sim_main_probe '" + (dir_ / "machine").string() + "' '" + action +
            "' '" + options + "'");
    }
    std::string Journal() const {
        std::ifstream in(dir_ / "machine" / "journal.log");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path dir_;
};

// The program's exit code as the script saw it (xvfb-run's own status also says whether
// it could clean up after its server), or -1.
int ProgramExit(const std::string& output) {
    const std::size_t at = output.rfind("exit=");
    return at == std::string::npos ? -1 : std::atoi(output.c_str() + at + 5);
}

TEST_F(DisplayTest, AClickOnTheWindowPressesTheDialogsButton) {
    const auto r = Run("xdotool mousemove --window $wid $x $y click 1");
    EXPECT_EQ(ProgramExit(r.output), 21) << r.output; // OK
    EXPECT_NE(r.output.find("window "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("1280x960,"), std::string::npos) << "not at scale 2: " << r.output;
    EXPECT_NE(Journal().find("\tdialog\t100\tProbe\n"), std::string::npos) << Journal();
}

// The robot answers the program's question; then the person at the window takes over.
TEST_F(DisplayTest, TheRobotActsFirstAndThenThePersonAtTheWindow) {
    std::ofstream(dir_ / "first.robot") << "answer yes contains \"Go on\"\n";
    const auto r = Run("xdotool mousemove --window $wid $x $y click 1",
                       "--robot " + (dir_ / "first.robot").string() + " /WAIT");
    EXPECT_EQ(ProgramExit(r.output), 21) << r.output;
    const std::string journal = Journal();
    const std::size_t box = journal.find("\tmsgbox\tProbe Title\tGo on?\t0x00000034\tIDYES\n");
    EXPECT_NE(box, std::string::npos) << journal;
    EXPECT_GT(journal.find("\tdialog\t100\tProbe\n"), box) << journal;
}

TEST_F(DisplayTest, KeysOnTheWindowReachTheDialog) {
    const auto r = Run("xdotool windowfocus --sync $wid key --window $wid Escape");
    EXPECT_EQ(ProgramExit(r.output), 22) << r.output; // Cancel
}

} // namespace

namespace {

// The window's library is loaded only when a window is asked for: the programs that run
// on a machine, and the tools, need nothing of SDL2 (nor what it pulls in) to start.
TEST(DisplayLibrary, NoProgramNeedsItToStart) {
    if (sim::testing::RunCommand("command -v readelf >/dev/null").status != 0)
        GTEST_SKIP() << "readelf is not here";
    for (const char* program : {"wnsetup", "ntsim", "mfarc", "mkdist"}) {
        const sim::testing::ProgramResult needed = sim::testing::RunCommand(
            std::string("readelf -d '") + WNSETUP_BIN_DIR + "/" + program + "'");
        ASSERT_EQ(needed.status, 0) << program << ": " << needed.output;
        EXPECT_NE(needed.output.find("(NEEDED)"), std::string::npos) << program;
        EXPECT_EQ(needed.output.find("SDL"), std::string::npos) << program << ":\n"
                                                                << needed.output;
    }
}

} // namespace
