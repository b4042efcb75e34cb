// mkpe as a person uses it, and its files read by an independent PE reader (Debian's
// python3-pefile).
#include "sim/testing/run_program.h"
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
namespace fs = std::filesystem;

using Result = sim::testing::ProgramResult;

Result Shell(const std::string& command) {
    return sim::testing::RunCommand(command);
}

std::string Mkpe(const std::string& args) {
    return std::string(WNSETUP_BIN_DIR) + "/mkpe " + args;
}

// Debian's interpreter, which sees Debian's python3-pefile whatever else is on the PATH.
std::string Python() {
    return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

// Prints what pefile reads from a file, one fact a line.
constexpr const char* kProbe = R"PY(
import sys
import pefile
pe = pefile.PE(sys.argv[1])
print("machine=%#x" % pe.FILE_HEADER.Machine)
print("subsystem=%d" % pe.OPTIONAL_HEADER.Subsystem)
print("dll=%s" % pe.is_dll())
print("checksum=%s" % pe.verify_checksum())
print("entry=%#x" % pe.OPTIONAL_HEADER.AddressOfEntryPoint)
f = pe.VS_FIXEDFILEINFO[0]
print("signature=%#x" % f.Signature)
print("file=%#x.%#x" % (f.FileVersionMS, f.FileVersionLS))
print("product=%#x.%#x" % (f.ProductVersionMS, f.ProductVersionLS))
print("type=%d.%d" % (f.FileType, f.FileSubtype))
for info in pe.FileInfo:
    for e in info:
        if e.Key == b"StringFileInfo":
            for table in e.StringTable:
                for k, v in table.entries.items():
                    print("%s:%s=%s" % (table.LangID.decode(), k.decode(), v.decode()))
        if e.Key == b"VarFileInfo":
            for var in e.Var:
                for k, v in var.entry.items():
                    print("%s=%s" % (k.decode(), v))
)PY";

class MkpeTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("mkpe-test-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

TEST_F(MkpeTest, CommandLineErrors) {
    struct Case {
        int row;
        std::string args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {1, "", 2, "usage"},
        {2, Path("a.dll") + " --file-version 1.2.x", 2, "bad file version"},
        {3, Path("a.dll") + " --product-version 70000", 2, "bad product version"},
        {4, Path("a.dll") + " --kind vxd", 2, "unknown kind"},
        {5, Path("a.dll") + " --string novalue", 2, "KEY=VALUE"},
        {6, Path("a.dll") + " --frobnicate", 2, "unknown option"},
        {7, Path("a.dll") + " --no-version --driver-model aspi", 2, "need a version"},
        {8, Path("a.dll") + " " + Path("b.dll"), 2, "more than one"},
        {9, Path("nofolder/a.dll"), 1, "cannot be written"},
        {10, Path("a.dll") + " --file-version", 2, "needs a value"},
    };
    for (const Case& c : cases) {
        const Result r = Shell(Mkpe(c.args));
        EXPECT_EQ(r.status, c.status) << "row " << c.row << ": " << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos)
            << "row " << c.row << ": " << r.output;
    }
}

TEST_F(MkpeTest, PefileReadsWhatMkpeWrites) {
    if (Shell(Python() + " -c 'import pefile'").status != 0)
        GTEST_SKIP() << "python3-pefile is not installed (apt-get install python3-pefile)";
    { std::ofstream(Path("probe.py")) << kProbe; }
    struct Case {
        int row;
        std::string file;
        std::string args;
        std::vector<std::string> lines; // each must be printed
    };
    const Case cases[] = {
        {1,
         "wnaspi32.dll",
         "--file-version 4.60.0.1021 --company \"Peripheral Interface Group\" --description \"ASPI "
         "for Win32\" "
         "--product \"ASPI Layer\" --string Comments=kept",
         {"machine=0x14c", "subsystem=2", "dll=True", "checksum=True", "entry=0x1000",
          "signature=0xfeef04bd", "file=0x4003c.0x3fd", "product=0x4003c.0x3fd", "type=2.0",
          "040904B0:CompanyName=Peripheral Interface Group",
          "040904B0:FileDescription=ASPI for Win32", "040904B0:FileVersion=4.60.0.1021",
          "040904B0:InternalName=wnaspi32", "040904B0:OriginalFilename=wnaspi32.dll",
          "040904B0:ProductName=ASPI Layer", "040904B0:ProductVersion=4.60.0.1021",
          "040904B0:Comments=kept", "Translation=0x0409 0x04b0"}},
        {2,
         "aspi32.sys",
         "--file-version 4.60 --product-version 4.0.1381.1 --driver-model aspi",
         {"subsystem=1", "dll=False", "checksum=True", "file=0x4003c.0x0",
          "product=0x40000.0x5650001", "type=3.7", "040904B0:SimDriverModel=aspi",
          "040904B0:OriginalFilename=aspi32.sys"}},
        {3,
         "setup.exe",
         "--language 0407 --codepage 04e4 --original-filename SETUP.EXE",
         {"subsystem=2", "dll=False", "checksum=True", "file=0x10000.0x0", "type=1.0",
          "040704E4:OriginalFilename=SETUP.EXE", "040704E4:InternalName=SETUP",
          "Translation=0x0407 0x04e4"}},
        {4, "tool.bin", "--kind console", {"subsystem=3", "dll=False", "checksum=True"}},
    };
    for (const Case& c : cases) {
        const Result made = Shell(Mkpe(Path(c.file) + " " + c.args));
        ASSERT_EQ(made.status, 0) << "row " << c.row << ": " << made.output;
        const Result read = Shell(Python() + " " + Path("probe.py") + " " + Path(c.file));
        ASSERT_EQ(read.status, 0) << "row " << c.row << ": " << read.output;
        for (const std::string& line : c.lines)
            EXPECT_NE(read.output.find(line + "\n"), std::string::npos)
                << "row " << c.row << ": no \"" << line << "\" in\n"
                << read.output;
    }
}

TEST_F(MkpeTest, PefileReadsAnImageWithoutVersion) {
    if (Shell(Python() + " -c 'import pefile'").status != 0)
        GTEST_SKIP() << "python3-pefile is not installed (apt-get install python3-pefile)";
    ASSERT_EQ(Shell(Mkpe(Path("plain.dll") + " --no-version")).status, 0);
    const Result read =
        Shell(Python() + " -c \"import pefile; pe = pefile.PE('" + Path("plain.dll") +
              "'); print(hasattr(pe, 'VS_FIXEDFILEINFO'), pe.verify_checksum(), "
              "pe.is_dll())\"");
    EXPECT_EQ(read.status, 0) << read.output;
    EXPECT_EQ(read.output, "False True True\n");
}

} // namespace
