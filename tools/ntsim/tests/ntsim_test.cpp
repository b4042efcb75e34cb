// ntsim as a person uses it: making machines from each template and showing them.
#include "sim/testing/run_program.h"
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

TEST_F(NtsimTest, ShowProgramsReadsTheStatusLibrarySettings) {
    struct Case {
        const char* tmpl;
        const char* edit; // appended to machine.ini's [programs] values, or nullptr
        std::vector<const char*> lines;
    } cases[] = {
        {"nt4",
         nullptr,
         {"explorer (Start Menu shortcuts)", "ismif32.dll installed, InstallStatusMIF answers TRUE",
          "C:\\WINNT\\system32\\ismif32.dll (present)"}},
        {"nt351", nullptr, {"progman (Program Manager"}},
        {"win95",
         nullptr,
         {"ismif32.dll missing (LoadLibraryA fails)",
          "C:\\WINDOWS\\SYSTEM\\ismif32.dll (no such file)"}},
        {"nt4", "StatusMifResult=0", {"InstallStatusMIF answers FALSE"}},
        {"nt4", "StatusMif=no-entry", {"installed without InstallStatusMIF"}},
        {"nt4",
         "StatusMif=sometimes",
         {"StatusMif=sometimes is not installed, missing or no-entry"}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Ntsim("new " + dir() + " --template " + c.tmpl + " --force").status, 0);
        if (c.edit) {
            // A later key of the same name is ignored, so the edit replaces the line.
            const fs::path ini = dir_ / "machine.ini";
            std::ifstream in(ini, std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
            const std::string key =
                std::string(c.edit).substr(0, std::string(c.edit).find('=') + 1);
            const std::size_t at = text.find("\n" + key);
            ASSERT_NE(at, std::string::npos) << key;
            text.replace(at + 1, text.find('\r', at + 1) - at - 1, c.edit);
            std::ofstream(ini, std::ios::binary | std::ios::trunc) << text;
        }
        const Result shown = Ntsim("show " + dir() + " programs");
        ASSERT_EQ(shown.status, 0) << shown.output;
        for (const char* line : c.lines)
            EXPECT_NE(shown.output.find(line), std::string::npos)
                << c.tmpl << " lacks \"" << line << "\" in:\n"
                << shown.output;
    }
}

TEST_F(NtsimTest, ShowProgramsListsGroupsAndShortcuts) {
    ASSERT_EQ(Ntsim("new " + dir() + " --template nt351 --force").status, 0);
    std::ofstream(dir_ / "progman.txt", std::ios::binary)
        << "active\tTools\r\n"
           "group\tGames\t1\r\n"
           "group\tTools\t1\r\n"
           "item\tSetup Notes\t\"C:\\A B\\x.exe\" -q\t\t0\t2\t0\t\t\t1\r\n";
    Result shown = Ntsim("show " + dir() + " programs");
    ASSERT_EQ(shown.status, 0) << shown.output;
    for (const char* line :
         {"Program Manager       running (the shell)", "  Games\n", "  Tools  (active)\n",
          "    Setup Notes  \"C:\\A B\\x.exe\" -q  at 2,0  minimized\n",
          "    Program Manager: Tools\\Setup Notes  (\"C:\\A B\\x.exe\" -q  at 2,0  minimized)\n"})
        EXPECT_NE(shown.output.find(line), std::string::npos) << line << " in:\n" << shown.output;

    ASSERT_EQ(Ntsim("new " + dir() + " --template nt4 --force").status, 0);
    const fs::path group =
        dir_ / "drives/c/WINNT/Profiles/Administrator/Start Menu/Programs/WnAspi32 PM Group";
    fs::create_directories(group);
    std::ofstream(group / "Setup Notes.lnk", std::ios::binary) << "L";
    shown = Ntsim("show " + dir() + " programs");
    for (const char* line : {"Program Manager       not running (starts with progman.exe)",
                             "Program groups        (none)",
                             "    Start Menu: Programs\\WnAspi32 PM Group\\Setup Notes.lnk  (1 bytes"})
        EXPECT_NE(shown.output.find(line), std::string::npos) << line << " in:\n" << shown.output;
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

// A restart starts the automatic drivers, and drops a service marked for delete instead.
TEST_F(NtsimTest, RestartStartsAutomaticDriversAndDropsDeletedServices) {
    ASSERT_EQ(Ntsim("new " + dir() + " --with-aspi").status, 0);
    const Result restarted = Ntsim("restart " + dir());
    ASSERT_EQ(restarted.status, 0) << restarted.output;
    EXPECT_NE(restarted.output.find("driver: start Aspi32 (aspi)\nrestarted\n"), std::string::npos)
        << restarted.output;
    EXPECT_NE(Ntsim("show " + dir() + " services").output.find("State         running\n"),
              std::string::npos);
    EXPECT_NE(Ntsim("show " + dir() + " journal").output.find("driver-start\tAspi32\taspi"),
              std::string::npos);

    // Marked for delete as DeleteService marks it.
    const fs::path file = dir_ / "registry.reg";
    std::string text;
    {
        std::ifstream in(file, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string section = "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Aspi32]";
    const auto at = text.find(section);
    ASSERT_NE(at, std::string::npos) << text;
    text.insert(text.find('\n', at) + 1, "\"DeleteFlag\"=dword:00000001\r\n");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    EXPECT_NE(Ntsim("show " + dir() + " services").output.find("running, marked for delete\n"),
              std::string::npos);

    const Result again = Ntsim("restart " + dir());
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_NE(again.output.find("service: delete Aspi32 (marked for delete)\nrestarted\n"),
              std::string::npos)
        << again.output;
    EXPECT_EQ(Ntsim("show " + dir() + " services").output.find("Aspi32"), std::string::npos);
}

} // namespace
