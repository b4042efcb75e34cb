// `ntsim new --with-aspi`, `ntsim show DIR registry` and `ntsim show DIR services`.
#include "sim/testing/run_program.h"
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
namespace fs = std::filesystem;

std::string Ntsim(const std::string& args, int& status) {
    const sim::testing::ProgramResult r = sim::testing::RunBuiltProgram("ntsim", args);
    status = r.status;
    return r.output;
}

class RegistryViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("ntsim-registry-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(RegistryViewTest, ShowsTheRegistryAndServicesOfEachTemplate) {
    struct Case {
        int row;
        std::string newArgs;
        std::vector<std::string> registry; // each must appear in `show registry`
        std::string services;              // `show services`, whole
    };
    const Case cases[] = {
        {1,
         "--template nt4 --with-aspi",
         {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\n"
          "    ProgramFilesDir = REG_SZ \"C:\\Program Files\"\n",
          "    Programs = REG_SZ \"C:\\WINNT\\Profiles\\Administrator\\Start Menu\\Programs\"\n",
          "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Aspi32\n"
          "    Type = REG_DWORD 0x00000001 (1)\n",
          "    C:\\WINNT\\system32\\wnaspi32.dll = REG_DWORD 0x00000001 (1)\n"},
         "Aspi32\n"
         "    Type          1 (kernel driver)\n"
         "    Start         2 (automatic)\n"
         "    ErrorControl  1 (normal)\n"
         "    ImagePath     \"System32\\DRIVERS\\aspi32.sys\"\n"
         "    DisplayName   \"Aspi32\"\n"
         "    State         running\n"},
        {2,
         "--template nt351",
         {"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\n",
          "    CurrentVersion = REG_SZ \"3.51\"\n"},
         ""},
        {3,
         "--template win95",
         {"    Programs = REG_SZ \"C:\\WINDOWS\\Start Menu\\Programs\"\n"},
         ""},
    };
    for (const Case& c : cases) {
        int status = 0;
        const std::string made = Ntsim("new " + dir_.string() + " --force " + c.newArgs, status);
        ASSERT_EQ(status, 0) << "row " << c.row << ": " << made;
        const std::string registry = Ntsim("show " + dir_.string() + " registry", status);
        EXPECT_EQ(status, 0) << "row " << c.row;
        for (const std::string& text : c.registry)
            EXPECT_NE(registry.find(text), std::string::npos) << "row " << c.row << ": no\n"
                                                              << text << "in\n"
                                                              << registry;
        EXPECT_EQ(Ntsim("show " + dir_.string() + " services", status), c.services)
            << "row " << c.row;
        EXPECT_EQ(status, 0) << "row " << c.row;
    }
}

TEST_F(RegistryViewTest, AServiceStoppedAfterBootShowsStopped) {
    int status = 0;
    Ntsim("new " + dir_.string() + " --with-aspi", status);
    ASSERT_EQ(status, 0);
    fs::resize_file(dir_ / "runtime.ini", 0);
    const std::string services = Ntsim("show " + dir_.string() + " services", status);
    EXPECT_NE(services.find("    State         stopped\n"), std::string::npos) << services;
}

} // namespace
