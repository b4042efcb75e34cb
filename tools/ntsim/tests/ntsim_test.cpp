// ntsim as a person uses it: making machines from each template and showing them.
#include "sim/testing/run_program.h"
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;

using Result = sim::testing::ProgramResult;

Result Ntsim(const std::string& args) {
    return sim::testing::RunBuiltProgram("ntsim", args);
}

class NtsimTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("ntsim-test-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string dir() const { return dir_.string(); }
    fs::path dir_;
};

struct TemplateCase {
    const char* name;
    std::vector<const char*> lines; // each must appear in `show files`
};

TEST_F(NtsimTest, NewThenShowEachTemplate) {
    const TemplateCase cases[] = {
        {"nt4",
         {"A:\\  removable", "C:\\  fixed", "  WINNT\\", "    system32\\", "      drivers\\",
          "  TEMP\\", "  Program Files\\  [PROGRA~1]"}},
        {"nt351",
         {"A:\\  removable", "  WINNT\\", "    system32\\", "      drivers\\", "  TEMP\\"}},
        {"win95", {"A:\\  removable", "  WINDOWS\\", "    SYSTEM\\", "    TEMP\\"}},
    };
    for (const TemplateCase& c : cases) {
        const Result made = Ntsim("new " + dir() + " --template " + c.name + " --force");
        ASSERT_EQ(made.status, 0) << c.name << ": " << made.output;
        const Result shown = Ntsim("show " + dir() + " files");
        ASSERT_EQ(shown.status, 0) << c.name << ": " << shown.output;
        for (const char* line : c.lines)
            EXPECT_NE(shown.output.find(line), std::string::npos)
                << c.name << " lacks \"" << line << "\" in:\n"
                << shown.output;
    }
    EXPECT_EQ(Ntsim("show " + dir()).output, Ntsim("show " + dir() + " files").output)
        << "files is the default view";
}

TEST_F(NtsimTest, RefusesWhatItCannotDo) {
    ASSERT_EQ(Ntsim("new " + dir()).status, 0);
    const Result again = Ntsim("new " + dir());
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.output.find("not empty"), std::string::npos) << again.output;
    EXPECT_NE(again.output.find("--force"), std::string::npos) << again.output;

    struct Case {
        std::string args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"new " + dir() + " --template nt5 --force", 2, "unknown template"},
        {"new", 2, "needs a folder"},
        {"frobnicate", 2, "unknown command"},
        {"show " + dir() + " weather", 2, "unknown view"},
        {"show /nonexistent/machine", 1, "no such machine folder"},
        {"", 2, "usage"},
    };
    for (const Case& c : cases) {
        const Result r = Ntsim(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << ": " << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << ": " << r.output;
    }
}

} // namespace
