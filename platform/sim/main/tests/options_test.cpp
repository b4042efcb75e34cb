// The options of a program run on the simulated machine, as a table of command lines.
#include "sim/main/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using sim::main::Display;
using sim::main::Options;
using sim::main::ParseOptions;
using sim::main::ParseResult;

struct Row {
    int row;
    std::vector<std::string> args;
    ParseResult result;
    // For Run: the fields; for Error: a part of the message.
    std::string machine, module, cwd, robot, snapshots;
    Display display;
    std::string commandLine;
    std::string error;
};

TEST(ParseOptionsTest, Table) {
    const Row rows[] = {
        {1, {"--machine", "m"}, ParseResult::Run, "m", "", "", "", "", Display::None, "", ""},
        {2,
         {"--machine", "m", "--module", "A:\\SETUP.EXE", "--cwd", "A:\\", "/B", "/D:C:\\X"},
         ParseResult::Run,
         "m",
         "A:\\SETUP.EXE",
         "A:\\",
         "",
         "",
         Display::None,
         "/B /D:C:\\X",
         ""},
        {3,
         {"--machine=m", "--display=window", "--", "--not-an-option", "/U"},
         ParseResult::Run,
         "m",
         "",
         "",
         "",
         "",
         Display::Window,
         "--not-an-option /U",
         ""},
        {4,
         {"--machine", "m", "--display", "none", "--robot", "r.txt", "--snapshots", "shots"},
         ParseResult::Run,
         "m",
         "",
         "",
         "r.txt",
         "shots",
         Display::None,
         "",
         ""},
        // The options end at the first switch of the program's own.
        {5,
         {"--machine", "m", "/I", "--cwd", "C:\\"},
         ParseResult::Run,
         "m",
         "",
         "",
         "",
         "",
         Display::None,
         "/I --cwd C:\\",
         ""},
        {6,
         {"--machine", "m", "--", "a", "", "b"},
         ParseResult::Run,
         "m",
         "",
         "",
         "",
         "",
         Display::None,
         "a  b",
         ""},
        {7,
         {},
         ParseResult::Error,
         "",
         "",
         "",
         "",
         "",
         Display::None,
         "",
         "--machine DIR is required"},
        {8,
         {"/B"},
         ParseResult::Error,
         "",
         "",
         "",
         "",
         "",
         Display::None,
         "",
         "--machine DIR is required"},
        {9,
         {"--machine"},
         ParseResult::Error,
         "",
         "",
         "",
         "",
         "",
         Display::None,
         "",
         "option --machine needs a value"},
        {10,
         {"--machine="},
         ParseResult::Error,
         "",
         "",
         "",
         "",
         "",
         Display::None,
         "",
         "option --machine needs a value"},
        {11,
         {"--machine", "m", "--display", "tv"},
         ParseResult::Error,
         "",
         "",
         "",
         "",
         "",
         Display::None,
         "",
         "--display must be none or window, not tv"},
        {12,
         {"--machine", "m", "--verbose"},
         ParseResult::Error,
         "",
         "",
         "",
         "",
         "",
         Display::None,
         "",
         "unknown option --verbose"},
        {13,
         {"-x", "--machine", "m"},
         ParseResult::Error,
         "",
         "",
         "",
         "",
         "",
         Display::None,
         "",
         "unknown option -x"},
        {14,
         {"--machine", "m", "--help"},
         ParseResult::Help,
         "",
         "",
         "",
         "",
         "",
         Display::None,
         "",
         ""},
        {15, {"-h"}, ParseResult::Help, "", "", "", "", "", Display::None, "", ""},
    };
    for (const Row& r : rows) {
        Options o;
        std::string error;
        const ParseResult result = ParseOptions(r.args, o, error);
        ASSERT_EQ(result, r.result) << "row " << r.row << ": " << error;
        if (result == ParseResult::Error) {
            EXPECT_EQ(error, r.error) << "row " << r.row;
            continue;
        }
        if (result != ParseResult::Run)
            continue;
        EXPECT_EQ(o.machine, r.machine) << "row " << r.row;
        EXPECT_EQ(o.module, r.module) << "row " << r.row;
        EXPECT_EQ(o.cwd, r.cwd) << "row " << r.row;
        EXPECT_EQ(o.robot, r.robot) << "row " << r.row;
        EXPECT_EQ(o.snapshots, r.snapshots) << "row " << r.row;
        EXPECT_EQ(o.display, r.display) << "row " << r.row;
        EXPECT_EQ(o.CommandLine(), r.commandLine) << "row " << r.row;
    }
}

} // namespace
