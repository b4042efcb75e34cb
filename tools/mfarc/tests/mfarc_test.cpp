// mfarc as a person uses it, and its archives read back by setup's own reader.
#include "engine/archive.h"
#include "engine/installitem.h"
#include "sim/testing/run_program.h"

#include "sim/testing/machine_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace {
namespace fs = std::filesystem;
using sim::testing::ReadHostFile;
using sim::testing::WriteHostFile;

using Result = sim::testing::ProgramResult;

Result Mfarc(const std::string& args) {
    return sim::testing::RunBuiltProgram("mfarc", args);
}

// Text-like generated data: compressible, but not trivially.
std::string Generated(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    unsigned x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>("etaoin shrdlu\n"[(x >> 16) % 14]);
    }
    return s;
}

class FolderSite : public CInstallSite {
public:
    BOOL PromptForFile(LPCTSTR lpszFileName, int nDiskette) override {
        prompts.push_back(std::string(lpszFileName) + "@" + std::to_string(nDiskette));
        return GetFileAttributesA((std::string("C:\\ARC\\") + lpszFileName).c_str()) !=
               INVALID_FILE_ATTRIBUTES;
    }
    CPathName GetSourcePath() override { return CPathName("C:\\ARC\\"); }
    void OnItemProgress(CInstallItem*) override {}
    std::vector<std::string> prompts;
};

class MfarcTest : public sim::testing::MachineTest {
protected:
    void SetUp() override {
        host_ = machine_.dir().parent_path() /
                ("mfarc-test-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(host_);
        fs::create_directories(host_ / "in");
        fs::create_directories(host_ / "out");
        CreateDirectoryA("C:\\ARC", NULL);
        CreateDirectoryA("C:\\OUT", NULL);
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(host_ / "x", fs::perms::owner_all, ec);
        fs::remove_all(host_, ec);
    }

    std::string In(const std::string& name, const std::string& contents) {
        std::ofstream(host_ / "in" / name, std::ios::binary) << contents;
        return (host_ / "in" / name).string();
    }
    std::string Arc(const std::string& name = "DATA.AR1") const {
        return (host_ / "out" / name).string();
    }

    // Copies the volumes mfarc wrote onto the machine and extracts them with the engine's
    // reader into C:\OUT; returns the names.
    std::vector<std::string> ReadBack(FolderSite& site) {
        for (const auto& entry : fs::directory_iterator(host_ / "out"))
            fs::copy_file(entry.path(),
                          machine_.HostPath("C:\\ARC\\" + entry.path().filename().string()),
                          fs::copy_options::overwrite_existing);
        CInstallItem item(&site);
        item.OpenArchive("C:\\ARC\\DATA.AR1");
        std::vector<std::string> names;
        CArchiveMember member;
        while (item.ReadNextEntry(member)) {
            const std::string name(member.GetSourceFileName());
            member.SetDestPath(("C:\\OUT\\" + name).c_str());
            item.ExtractMember(member);
            names.push_back(name);
        }
        return names;
    }

    fs::path host_;
};

TEST_F(MfarcTest, RoundTripsThroughTheReader) {
    for (const char* method : {"stored", "zlib"}) {
        for (std::size_t size : {0u, 1u, 4095u, 4096u, 4097u, 1u << 20}) {
            const std::string label = std::string(method) + "/" + std::to_string(size);
            const std::string data = Generated(size, static_cast<unsigned>(size));
            const Result packed = Mfarc("pack " + Arc() + " --method " + method + " " +
                                        In("member.bin", data) + " " + In("tail.txt", "tail"));
            ASSERT_EQ(packed.status, 0) << label << packed.output;
            FolderSite site;
            EXPECT_EQ(ReadBack(site), (std::vector<std::string>{"member.bin", "tail.txt"}))
                << label;
            EXPECT_EQ(ReadHostFile(machine_.HostPath("C:\\OUT\\member.bin")), data) << label;
            EXPECT_EQ(ReadHostFile(machine_.HostPath("C:\\OUT\\tail.txt")), "tail") << label;
            EXPECT_TRUE(site.prompts.empty()) << label;
        }
    }
}

TEST_F(MfarcTest, ThirtyTwoMegabytesOverThreeVolumes) {
    const std::string data = Generated(32u << 20, 32);
    const std::string file = In("big.bin", data);
    for (const char* method : {"stored", "zlib"}) {
        fs::remove_all(host_ / "out");
        fs::create_directories(host_ / "out");
        // Each volume holds a little more than a third of the stored data.
        const std::string size = std::string(method) == "stored" ? "12000000" : "";
        std::string volume = size;
        if (volume.empty()) {
            ASSERT_EQ(Mfarc("pack " + Arc() + " --method zlib " + file).status, 0);
            volume = std::to_string(fs::file_size(Arc()) / 3 + 1000);
        }
        const Result packed = Mfarc("pack " + Arc() + " --volume-size " + volume + " --method " +
                                    method + " " + file);
        ASSERT_EQ(packed.status, 0) << packed.output;
        EXPECT_TRUE(fs::exists(Arc("DATA.AR3"))) << method;
        EXPECT_FALSE(fs::exists(Arc("DATA.AR4"))) << method;
        FolderSite site;
        EXPECT_EQ(ReadBack(site), std::vector<std::string>{"big.bin"}) << method;
        EXPECT_TRUE(ReadHostFile(machine_.HostPath("C:\\OUT\\big.bin")) == data) << method;
        EXPECT_EQ(site.prompts, (std::vector<std::string>{"DATA.AR2@2", "DATA.AR3@3"})) << method;
        for (char n = '1'; n <= '3'; n++)
            DeleteFileA((std::string("C:\\ARC\\DATA.AR") + n).c_str());
    }
}

// Volumes just big enough for a header or two: members span, empty members never do,
// and every entry is found again.
TEST_F(MfarcTest, SpanningLayouts) {
    struct Case {
        const char* name;
        std::string volumeSize;
        std::vector<std::size_t> sizes;
    } cases[] = {
        {"two volumes", "6000", {5000, 2000}},
        {"three volumes", "5000", {12000}},
        {"headers only just fit", "700", {1, 1, 1, 1}},
        {"empty members between", "1100", {3000, 0, 0, 10, 0}},
        {"data crosses right after the header", "354", {10}},
        {"smallest volumes for two members", "355", {10, 10}},
    };
    for (const Case& c : cases) {
        fs::remove_all(host_ / "out");
        fs::create_directories(host_ / "out");
        std::string files;
        std::vector<std::string> names;
        for (std::size_t i = 0; i < c.sizes.size(); i++) {
            names.push_back("f" + std::to_string(i) + ".bin");
            files += " " + In(names.back(), Generated(c.sizes[i], static_cast<unsigned>(i)));
        }
        const Result packed =
            Mfarc("pack " + Arc() + " --method stored --volume-size " + c.volumeSize + files);
        ASSERT_EQ(packed.status, 0) << c.name << packed.output;
        for (const auto& entry : fs::directory_iterator(host_ / "out"))
            EXPECT_LE(fs::file_size(entry.path()), std::stoul(c.volumeSize)) << c.name;
        FolderSite site;
        EXPECT_EQ(ReadBack(site), names) << c.name;
        for (std::size_t i = 0; i < names.size(); i++)
            EXPECT_EQ(ReadHostFile(machine_.HostPath("C:\\OUT\\" + names[i])),
                      Generated(c.sizes[i], static_cast<unsigned>(i)))
                << c.name << " " << names[i];
        const Result verified = Mfarc("verify " + Arc());
        EXPECT_EQ(verified.status, 0) << c.name << verified.output;
        for (const auto& entry : fs::directory_iterator(machine_.HostPath("C:\\ARC")))
            fs::remove(entry.path());
    }
}

TEST_F(MfarcTest, ListShowsEveryField) {
    ASSERT_EQ(Mfarc("pack " + Arc() +
                    " --dest -3 --attr RHA --time \"1996-07-01 12:00:00\" "
                    "--text \"kept text\" --method zlib " +
                    In("WNASPI32.DLL", Generated(10000, 1)) + " --method zlib " +
                    In("empty.txt", ""))
                  .status,
              0);
    const Result listed = Mfarc("list " + Arc());
    ASSERT_EQ(listed.status, 0) << listed.output;
    for (const char* line :
         {"volume 1: DATA.AR1", "entry 1 in DATA.AR1 at offset 8", "  magic          mfen",
          "  version        1", "  header length  346",
          "  modified       836222400 (1996-07-01 12:00:00 UTC)",
          "  source name    \"WNASPI32.DLL\"", "  unpacked size  10000",
          "  method         4 (zlib)", "  destination    -3 (system folder)",
          "  attributes     0x0023 (RHA)", "  continued      0", "  text           \"kept text\"",
          // An empty file is stored, never an empty zlib stream.
          "  source name    \"empty.txt\"", "  stored size    0", "  method         2 (stored)",
          "  checksum       0x00000000 (not checked)"}) {
        EXPECT_NE(listed.output.find(line), std::string::npos) << line << " in\n" << listed.output;
    }
}

TEST_F(MfarcTest, ExtractGivesFilesTheirTimeAndReadOnly) {
    const std::string data = Generated(5000, 9);
    ASSERT_EQ(Mfarc("pack " + Arc() + " --attr RA --time 836222400 " + In("ro.txt", data) +
                    " --attr A " + In("rw.txt", "rw"))
                  .status,
              0);
    const Result extracted = Mfarc("extract " + Arc() + " " + (host_ / "x").string());
    ASSERT_EQ(extracted.status, 0) << extracted.output;
    EXPECT_EQ(ReadHostFile(host_ / "x" / "ro.txt"), data);
    EXPECT_EQ(ReadHostFile(host_ / "x" / "rw.txt"), "rw");
    struct stat st;
    ASSERT_EQ(::stat((host_ / "x" / "ro.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 836222400);
    EXPECT_EQ(fs::status(host_ / "x" / "ro.txt").permissions() & fs::perms::owner_write,
              fs::perms::none);
    EXPECT_NE(fs::status(host_ / "x" / "rw.txt").permissions() & fs::perms::owner_write,
              fs::perms::none);
    // Only the members: nothing of the simulator's own bookkeeping.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(host_ / "x"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ro.txt", "rw.txt"}));
}

TEST_F(MfarcTest, VerifyNamesTheDamage) {
    const std::string data = Generated(50000, 5);
    struct Case {
        const char* name;
        const char* method;
        std::size_t offset; // of the byte flipped, from the end of the file
        std::string title;
    } cases[] = {
        {"stored data", "stored", 100,
         "Archive file damaged (CRC Mismatch) (CMultiFileException 5)"},
        {"zlib data", "zlib", 2000, "Archive file damaged (data error). (CZLibException 3)"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Mfarc("pack " + Arc() + " --method " + c.method + " " + In("a.bin", data)).status,
                  0);
        std::string bytes = ReadHostFile(Arc());
        bytes[bytes.size() - c.offset] ^= 0x20;
        WriteHostFile(Arc(), bytes);
        const Result verified = Mfarc("verify " + Arc());
        EXPECT_EQ(verified.status, 1) << c.name;
        EXPECT_NE(verified.output.find(c.title), std::string::npos) << c.name << verified.output;
    }
}

TEST_F(MfarcTest, BadInputGetsAClearMessage) {
    WriteHostFile(host_ / "in" / "not.arc", "MZ this is no archive");
    WriteHostFile(host_ / "in" / "short.arc", "mfl");
    const std::string file = In("f.txt", "data");
    struct Case {
        const char* name;
        std::string args;
        int status;
        std::string message;
    } cases[] = {
        {"no command", "", 2, "usage: mfarc"},
        {"unknown command", "frob x", 2, "unknown command frob"},
        {"pack without files", "pack " + Arc(), 2, "at least one file"},
        {"missing input", "pack " + Arc() + " /nonexistent/x", 1, "no such file"},
        {"bad method", "pack " + Arc() + " --method lzw " + file, 2, "stored or zlib"},
        {"bad attributes", "pack " + Arc() + " --attr Q " + file, 2, "R, H, S and A"},
        {"volume too small", "pack " + Arc() + " --volume-size 300 " + file, 2, "too small"},
        {"no output folder", "pack " + (host_ / "nope" / "A.AR1").string() + " " + file, 1,
         "no such folder"},
        {"not an archive", "verify " + (host_ / "in" / "not.arc").string(), 1,
         "File is not an archive file."},
        {"shorter than a volume header", "list " + (host_ / "in" / "short.arc").string(), 1,
         "shorter than its 8-byte header"},
        {"missing archive", "list /nonexistent/A.AR1", 1, "no such file"},
        {"extract without folder", "extract " + Arc(), 2, "an archive and a folder"},
    };
    for (const Case& c : cases) {
        const Result r = Mfarc(c.args);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.name << ": " << r.output;
    }
}

TEST_F(MfarcTest, MissingNextVolumeIsNamed) {
    ASSERT_EQ(Mfarc("pack " + Arc() + " --method stored --volume-size 2000 " +
                    In("f.bin", Generated(5000, 1)))
                  .status,
              0);
    fs::remove(Arc("DATA.AR2"));
    const Result r = Mfarc("verify " + Arc());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("the next volume DATA.AR2 is missing"), std::string::npos) << r.output;
}

} // namespace
