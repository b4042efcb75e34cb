// mfarc's command line as a person first meets it: asking for help, and getting it wrong.
#include "sim/testing/run_program.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Result = sim::testing::ProgramResult;

TEST(MfarcOptionsTest, HelpOnStandardOutputUsageErrorsOnStandardError) {
    struct Case {
        const char* args;
        int status;
        bool usageOnStdout;  // the usage goes to standard output (help) or standard error
        const char* message; // printed before the usage, or "" for none
    };
    const Case cases[] = {
        {"--help", 0, true, ""},
        {"-h", 0, true, ""},
        {"help", 0, true, ""},
        {"", 2, false, ""},
        {"--helpme", 2, false, "mfarc: unknown command --helpme\n"},
        {"list", 2, false, "mfarc: list takes one archive\n"},
    };
    for (const Case& c : cases) {
        // Standard output alone, then standard error alone.
        const std::string mfarc = std::string(WNSETUP_BIN_DIR) + "/mfarc " + c.args;
        const Result out = sim::testing::RunCommand("(" + mfarc + " 2>/dev/null)");
        const Result err = sim::testing::RunCommand("(" + mfarc + " 2>&1 >/dev/null)");
        EXPECT_EQ(out.status, c.status) << c.args;
        const std::string& usage = c.usageOnStdout ? out.output : err.output;
        const std::string& other = c.usageOnStdout ? err.output : out.output;
        EXPECT_EQ(usage.rfind(std::string(c.message) + "usage: mfarc pack ARCHIVE", 0), 0u)
            << c.args << ":\n"
            << usage;
        for (const char* command :
             {"mfarc list ARCHIVE", "mfarc verify ARCHIVE", "mfarc extract ARCHIVE FOLDER"})
            EXPECT_NE(usage.find(command), std::string::npos) << c.args << ": " << command;
        EXPECT_EQ(other, "") << c.args;
    }
}

} // namespace
