// mfarc as a person uses it, and its archives read back by setup's own reader.
#include "engine/archive.h"
#include "engine/installitem.h"
#include "engine/multifile.h"
#include "resources/resource.h"
#include "setup_resources.h"
#include "sim/testing/machine_fixture.h"
#include "sim/testing/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
namespace fs = std::filesystem;
using sim::testing::ReadHostFile;
using sim::testing::WriteHostFile;

using Result = sim::testing::ProgramResult;

// Runs the built program through a shell-style argument string, so a path with blanks or quotes
// must go through Sh() first; plain paths from In() and Arc() are pasted in as they are.
Result Mfarc(const std::string& args) {
    return sim::testing::RunBuiltProgram("mfarc", args);
}

// A title of the program's string table, as mfarc shows it.
std::string Title(UINT nID) {
    CString text;
    text.LoadString(nID);
    return std::string(text);
}

// Quotes a host path for the shell.
std::string Sh(const fs::path& path) {
    std::string out = "'";
    for (char c : path.string())
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// One stored member with a header of the given name, as an archive of one volume.
std::string StoredArchive(const std::string& name, const std::string& data) {
    MultiFileEntryHeader h;
    // Clearing the whole header first gives the fields not set below a value of zero and leaves
    // zero bytes after the name, which ends it for names shorter than the field.
    std::memset(&h, 0, sizeof h);
    std::memcpy(h.szMagic, MULTIFILE_ENTRY_MAGIC, 4);
    h.wVersion = 1;
    h.wHeaderLength = sizeof h;
    h.dwModified = 836222400;
    // The copy stops at 260 bytes so that a longer name cannot run into the fields behind it. The
    // longest name used here, 256 bytes, is kept whole.
    std::memcpy(h.szSourceName, name.data(), std::min<std::size_t>(name.size(), 260));
    h.dwUnpackedSize = h.dwStoredSize = static_cast<DWORD>(data.size());
    h.dwChecksum = MultiFileChecksum(0, data.data(), static_cast<UINT>(data.size()));
    h.dwMethod = MULTIFILE_METHOD_STORED;
    h.wAttributes = 0x20;
    // A volume begins with eight bytes, the magic and four zero bytes, so the entry header lands
    // at offset 8, the same offset ListShowsEveryField expects for a first entry.
    return std::string(MULTIFILE_VOLUME_MAGIC, 4) + std::string(4, '\0') +
           std::string(reinterpret_cast<const char*>(&h), sizeof h) + data;
}

// Text-like generated data: compressible, but not trivially.
std::string Generated(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    // Unsigned arithmetic wraps by definition, so the sequence is the same on any platform with a
    // 32-bit unsigned. The added 1 keeps seed 0 from starting at zero.
    unsigned x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short cycles, so the upper half is used.
        // The string has 14 characters before its terminator, so % 14 reaches each of them and
        // never the terminating zero.
        s[i] = static_cast<char>("etaoin shrdlu\n"[(x >> 16) % 14]);
    }
    return s;
}

// Stands in for the setup program's user: it answers a request for a volume by looking in C:\ARC,
// and keeps the requests so that a test can check which volumes were asked for and in what order.
class FolderSite : public CInstallSite {
public:
    BOOL PromptForFile(LPCTSTR lpszFileName, int nDiskette) override {
        // Stored as name@number, for example DATA.AR2@2, so one string comparison checks both
        // arguments.
        prompts.push_back(std::string(lpszFileName) + "@" + std::to_string(nDiskette));
        // A volume that is not in the folder gives FALSE at once instead of a second request, so a
        // missing file cannot keep the reader asking.
        return GetFileAttributesA((std::string("C:\\ARC\\") + lpszFileName).c_str()) !=
               INVALID_FILE_ATTRIBUTES;
    }
    CPathName GetSourcePath() override { return CPathName("C:\\ARC\\"); }
    void OnItemProgress(CInstallItem*) override {}
    std::vector<std::string> prompts;
};

// Keeps the host side, where mfarc runs, apart from the simulated machine, where the engine's
// reader runs. Under host_, "in" holds inputs, "out" holds nothing but what pack wrote, and "x" is
// made only by tests that extract; ReadBack() carries "out" over to the machine.
class MfarcTest : public sim::testing::MachineTest {
protected:
    void SetUp() override {
        RegisterSetupResources();
        // The process id and the test's name keep test processes running side by side out of each
        // other's folders.
        host_ = machine_.dir().parent_path() /
                ("mfarc-test-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed may have left a folder of the same name, and old volumes in it
        // would be copied along by ReadBack().
        fs::remove_all(host_);
        fs::create_directories(host_ / "in");
        fs::create_directories(host_ / "out");
        CreateDirectoryA("C:\\ARC", NULL);
        CreateDirectoryA("C:\\OUT", NULL);
    }
    void TearDown() override {
        std::error_code ec;
        // Tests that do not extract have no "x"; passing ec turns that error into a value, so
        // TearDown does not throw. Full owner rights are given back first because a folder without
        // them could not be emptied.
        fs::permissions(host_ / "x", fs::perms::owner_all, ec);
        fs::remove_all(host_, ec);
    }

    // Replaces a file of the same name, so loops can reuse one. The stream is a temporary that
    // closes at the end of the statement, so the contents are on disk before the path is handed to
    // mfarc.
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
        // Whatever lies in "out" is copied, so a test that packs several times must clear it when
        // an earlier run could have left more volumes. Files already on the machine are replaced,
        // but surplus ones stay there.
        for (const auto& entry : fs::directory_iterator(host_ / "out"))
            fs::copy_file(entry.path(),
                          machine_.HostPath("C:\\ARC\\" + entry.path().filename().string()),
                          fs::copy_options::overwrite_existing);
        CInstallItem item(&site);
        item.OpenArchive("C:\\ARC\\DATA.AR1");
        std::vector<std::string> names;
        CArchiveMember member;
        // One member object serves the whole loop, so its destination is set anew for each entry
        // before extraction. The names are collected in archive order, which lets callers check
        // order as well as presence.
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
        // Covers empty and one-byte members, one byte either side of 4096 to show an off-by-one at
        // a block of that size, and one megabyte for data that needs many blocks.
        for (std::size_t size : {0u, 1u, 4095u, 4096u, 4097u, 1u << 20}) {
            const std::string label = std::string(method) + "/" + std::to_string(size);
            const std::string data = Generated(size, static_cast<unsigned>(size));
            // The second member proves that the reader stops exactly at the end of the first: if
            // it took a byte too many or too few, tail.txt would not be found or would come out
            // wrong.
            const Result packed = Mfarc("pack " + Arc() + " --method " + method + " " +
                                        In("member.bin", data) + " " + In("tail.txt", "tail"));
            ASSERT_EQ(packed.status, 0) << label << packed.output;
            FolderSite site;
            EXPECT_EQ(ReadBack(site), (std::vector<std::string>{"member.bin", "tail.txt"}))
                << label;
            EXPECT_EQ(ReadHostFile(machine_.HostPath("C:\\OUT\\member.bin")), data) << label;
            EXPECT_EQ(ReadHostFile(machine_.HostPath("C:\\OUT\\tail.txt")), "tail") << label;
            // The archive is a single volume, so the reader has no reason to ask for another.
            EXPECT_TRUE(site.prompts.empty()) << label;
        }
    }
}

TEST_F(MfarcTest, ThirtyTwoMegabytesOverThreeVolumes) {
    const std::string data = Generated(32u << 20, 32);
    const std::string file = In("big.bin", data);
    for (const char* method : {"stored", "zlib"}) {
        // Volumes left by the previous method would spoil the check that DATA.AR4 is absent and
        // would be copied by ReadBack().
        fs::remove_all(host_ / "out");
        fs::create_directories(host_ / "out");
        // Each volume holds a little more than a third of the stored data.
        const std::string size = std::string(method) == "stored" ? "12000000" : "";
        // The stored size is known beforehand: 32 MB is 33554432 bytes, more than two volumes of
        // 12000000 hold and less than three do.
        std::string volume = size;
        if (volume.empty()) {
            ASSERT_EQ(Mfarc("pack " + Arc() + " --method zlib " + file).status, 0);
            // How far zlib shrinks the data is only known by packing it once in one volume. A
            // third of that size plus 1000 leaves about 3000 bytes spare over three volumes for
            // the further volume headers, while two volumes remain far too small.
            volume = std::to_string(fs::file_size(Arc()) / 3 + 1000);
        }
        const Result packed = Mfarc("pack " + Arc() + " --volume-size " + volume + " --method " +
                                    method + " " + file);
        ASSERT_EQ(packed.status, 0) << packed.output;
        EXPECT_TRUE(fs::exists(Arc("DATA.AR3"))) << method;
        EXPECT_FALSE(fs::exists(Arc("DATA.AR4"))) << method;
        FolderSite site;
        EXPECT_EQ(ReadBack(site), std::vector<std::string>{"big.bin"}) << method;
        // Compared with == inside EXPECT_TRUE because EXPECT_EQ would print both 32 MB strings on
        // a failure.
        EXPECT_TRUE(ReadHostFile(machine_.HostPath("C:\\OUT\\big.bin")) == data) << method;
        // The first volume is opened by its path, so requests begin with the second, and each
        // later one is asked for once and in order.
        EXPECT_EQ(site.prompts, (std::vector<std::string>{"DATA.AR2@2", "DATA.AR3@3"})) << method;
        for (char n = '1'; n <= '3'; n++)
            DeleteFileA((std::string("C:\\ARC\\DATA.AR") + n).c_str());
    }
}

// Volumes just big enough for a header or two: members span, empty members never do,
// and every entry is found again.
TEST_F(MfarcTest, SpanningLayouts) {
    // A volume header takes 8 bytes and an entry header 346. With 700, a header, one byte and a
    // second header need 8 + 346 + 1 + 346 = 701, one too many. With 354 the first volume is full
    // after the header, so the ten bytes all lie in the next. With 355 just one byte of data fits
    // beside a header.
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
        // The limit counts the whole file, headers included, not only the members' data.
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
        // The number of volumes differs between cases, and one left over on the machine could
        // stand in for a volume the next case failed to write.
        for (const auto& entry : fs::directory_iterator(machine_.HostPath("C:\\ARC")))
            fs::remove(entry.path());
    }
}

TEST_F(MfarcTest, ListShowsEveryField) {
    // Options come before the file they describe. The time is given as a date and must be shown
    // both as seconds and as the same date in UTC.
    ASSERT_EQ(Mfarc("pack " + Arc() +
                    " --dest -3 --attr RHA --time \"1996-07-01 12:00:00\" "
                    "--text \"kept text\" --method zlib " +
                    In("WNASPI32.DLL", Generated(10000, 1)) + " --method zlib " +
                    In("empty.txt", ""))
                  .status,
              0);
    const Result listed = Mfarc("list " + Arc());
    ASSERT_EQ(listed.status, 0) << listed.output;
    // Each line is looked for anywhere in the output, so neither order nor the entry it belongs to
    // is checked. The attributes add up as R 0x01, H 0x02 and A 0x20, giving 0x0023.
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
    // An option holds until it is given again: the second --attr replaces RA, so rw.txt must come
    // out writable while ro.txt does not.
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
    // A directory is read in no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ro.txt", "rw.txt"}));
}

TEST_F(MfarcTest, VerifyNamesTheDamage) {
    const std::string data = Generated(50000, 5);
    // Both offsets fall inside the member's data, leaving the headers whole. A changed stored byte
    // still copies, so the checksum finds it; a changed zlib byte already fails while unpacking,
    // and that error is the one reported.
    struct Case {
        const char* name;
        const char* method;
        std::size_t offset; // of the byte flipped, from the end of the file
        std::string title;
    } cases[] = {
        {"stored data", "stored", 100, Title(IDS_XERR_CRC) + " (CMultiFileException 5)"},
        {"zlib data", "zlib", 2000, Title(IDS_XERR_ZDATA) + " (CZLibException 3)"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Mfarc("pack " + Arc() + " --method " + c.method + " " + In("a.bin", data)).status,
                  0);
        std::string bytes = ReadHostFile(Arc());
        // Flipping one bit with XOR changes the byte whatever its value, and the file keeps its
        // length, so the sizes in the header still agree.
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
    WriteHostFile(host_ / "in" / "empty.arc", "");
    const std::string file = In("f.txt", "data");
    // The two failure codes are kept apart: 2 for a command line that is wrong in itself, 1 for a
    // correct one whose files or folders cannot be used.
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
        // A file that is no archive is named by its host path, and said once.
        {"not an archive", "verify " + (host_ / "in" / "not.arc").string(), 1,
         (host_ / "in" / "not.arc").string() +
             ": not an archive: it does not begin with an archive volume's header\n"},
        {"shorter than a volume header", "list " + (host_ / "in" / "short.arc").string(), 1,
         "short.arc: not an archive: it does not begin"},
        {"empty", "list " + (host_ / "in" / "empty.arc").string(), 1,
         "empty.arc: not an archive: the file is empty"},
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
    // 5000 bytes need at least three volumes of 2000, so the one removed below is in the middle,
    // and later volumes must not be taken in its place.
    ASSERT_EQ(Mfarc("pack " + Arc() + " --method stored --volume-size 2000 " +
                    In("f.bin", Generated(5000, 1)))
                  .status,
              0);
    fs::remove(Arc("DATA.AR2"));
    const Result r = Mfarc("verify " + Arc());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("the next volume DATA.AR2 is missing"), std::string::npos) << r.output;
}

// Pack refuses, with a clear message, what an archive cannot keep or extraction cannot
// give back; the limits themselves pass.
TEST_F(MfarcTest, PackRefusesWhatCannotBeKept) {
    const std::string file = In("f.txt", "data");
    // Runs while the table below is being built, so the files have their dates before the first
    // pack. It checks with EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    const auto dated = [&](const std::string& name, const char* when) {
        const std::string path = In(name, "dated");
        EXPECT_EQ(std::system(("touch -d '" + std::string(when) + "' " + Sh(path)).c_str()), 0);
        return path;
    };
    // Times are kept as unsigned 32-bit seconds since 1970, so 2106-02-07 06:28:15, second
    // 4294967295, is the last that fits and one second later is refused. A time given with --time
    // takes the place of the file's own, so a file from 1960 passes.
    struct Case {
        const char* name;
        std::string args;
        int status;
        std::string message; // empty: packed
    } cases[] = {
        {"1 volume of 1 byte", "--volume-size 1 " + file, 2, "too small"},
        {"2 volume of 7 bytes", "--volume-size 7 " + file, 2, "too small"},
        {"3 volume of 8 bytes: its header alone", "--volume-size 8 " + file, 2, "too small"},
        {"4 file time before 1970", dated("old.txt", "1969-12-31 23:59:59 UTC"), 1,
         "from 1970-01-01 to 2106-02-07"},
        {"5 file time after 2106", dated("new.txt", "2106-02-07 06:28:16 UTC"), 1,
         "from 1970-01-01 to 2106-02-07"},
        {"6 the first second", dated("first.txt", "1970-01-01 00:00:00 UTC"), 0, ""},
        {"7 the last second", dated("last.txt", "2106-02-07 06:28:15 UTC"), 0, ""},
        {"8 a time given for an old file", "--time 0 " + dated("old2.txt", "1960-01-01"), 0, ""},
        {"9 a device name with a blank", Sh(In("CON .txt", "x")), 1,
         "not a valid Windows file name"},
        {"10 a device name with blanks", Sh(In("nul  .dat", "x")), 1,
         "not a valid Windows file name"},
        {"11 COM1 with a blank", Sh(In("com1 .log", "x")), 1, "not a valid Windows file name"},
        {"12 a name like a device that is none", Sh(In("CONS .txt", "x")), 0, ""},
        {"13 a character code page 1252 leaves undefined", In("u\xC2\x81.txt", "x"), 1,
         "code page 1252 cannot hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the archive of a case that packed would still be there, and the check that
        // a refused run writes nothing would fail.
        fs::remove(Arc());
        const Result r = Mfarc("pack " + Arc() + " " + c.args);
        EXPECT_EQ(r.status, c.status) << r.output;
        if (c.message.empty()) {
            EXPECT_TRUE(fs::is_regular_file(Arc())) << r.output;
            EXPECT_EQ(Mfarc("verify " + Arc()).status, 0);
        } else {
            EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
            EXPECT_FALSE(fs::exists(Arc())) << "nothing is written";
        }
    }
}

// Every name a member can have, up to 255 characters, is verified and extracted whole.
TEST_F(MfarcTest, LongNamesAreExtractedWhole) {
    // The name is filled up so that its length with ".txt" is exactly the number given; 255 is the
    // longest that must work.
    for (std::size_t length : {251u, 252u, 253u, 254u, 255u}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'n') + ".txt";
        const std::string data = "member of " + std::to_string(length);
        WriteHostFile(host_ / "in" / "long.ar1", StoredArchive(name, data));
        const std::string archive = (host_ / "in" / "long.ar1").string();
        const Result verified = Mfarc("verify " + archive);
        EXPECT_EQ(verified.status, 0) << verified.output;
        fs::remove_all(host_ / "x");
        const Result extracted = Mfarc("extract " + archive + " " + (host_ / "x").string());
        EXPECT_EQ(extracted.status, 0) << extracted.output;
        EXPECT_EQ(ReadHostFile(host_ / "x" / name), data);
        // Exactly one entry also rules out a second file under a shortened name or a leftover
        // temporary one.
        EXPECT_EQ(std::distance(fs::directory_iterator(host_ / "x"), fs::directory_iterator()), 1);
    }
    // A member name of 256 characters is no Windows file name.
    WriteHostFile(host_ / "in" / "long.ar1", StoredArchive(std::string(256, 'n'), "x"));
    // 256 bytes still fit the header's 260-byte name field, so the name is refused for its length
    // and not because it was cut.
    const Result r = Mfarc("verify " + (host_ / "in" / "long.ar1").string());
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(Title(IDS_XERR_NOENTRY)), std::string::npos) << r.output;
}

// A member name with a byte code page 1252 leaves undefined is told as such, not as a
// file that cannot be found.
TEST_F(MfarcTest, AMemberNameWithAnUndefinedByteIsTold) {
    WriteHostFile(host_ / "in" / "u.ar1", StoredArchive("u\x81.txt", "x"));
    for (const char* command : {"verify", "extract"}) {
        SCOPED_TRACE(command);
        const Result r = Mfarc(
            std::string(command) + " " + (host_ / "in" / "u.ar1").string() +
            (std::string(command) == "extract" ? " " + (host_ / "x").string() : std::string()));
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("leaves undefined"), std::string::npos) << r.output;
    }
}

// A stored member's unpacked size is checked against what comes out, as a zlib member's is.
TEST_F(MfarcTest, AStoredMembersUnpackedSizeIsChecked) {
    ASSERT_EQ(Mfarc("pack " + Arc() + " --method stored " + In("a.bin", Generated(1000, 3))).status,
              0);
    // The first entry header follows the 8-byte volume header, so the field's place in the file is
    // 8 plus its offset in the structure.
    const std::size_t unpackedAt = 8 + offsetof(MultiFileEntryHeader, dwUnpackedSize);
    for (DWORD unpacked : {999u, 1001u, 0u}) {
        SCOPED_TRACE(unpacked);
        // Starts again from the packed archive in each round and writes to another file, so one
        // changed size never carries over to the next.
        std::string bytes = ReadHostFile(Arc());
        std::memcpy(&bytes[unpackedAt], &unpacked, sizeof unpacked);
        WriteHostFile(host_ / "in" / "sized.ar1", bytes);
        const Result r = Mfarc("verify " + (host_ / "in" / "sized.ar1").string());
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("the header says " + std::to_string(unpacked) + " unpacked"),
                  std::string::npos)
            << r.output;
    }
}

// Every volume is checked as the first one is: a folder, a FIFO or a device in a
// volume's place is named, and nothing waits for it.
TEST_F(MfarcTest, AVolumeThatIsNoFileIsNamed) {
    ASSERT_EQ(Mfarc("pack " + Arc() + " --method stored --volume-size 2000 " +
                    In("f.bin", Generated(5000, 1)))
                  .status,
              0);
    struct Case {
        const char* name;
        // Puts the object in a volume's place; it is called for the second volume and again for
        // the first. An ASSERT inside it ends only the lambda, not the test.
        std::function<void(const fs::path&)> make;
        std::string said;
    } cases[] = {
        {"a folder", [](const fs::path& p) { fs::create_directory(p); },
         "is a folder, not an archive file"},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "is not a regular file"},
        {"a device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "is not a regular file"},
        {"nothing", [](const fs::path&) {}, "is missing"},
    };
    const fs::path second = Arc("DATA.AR2");
    fs::rename(second, host_ / "in" / "DATA.AR2");
    for (const Case& c : cases) {
        for (const char* command : {"list", "verify", "extract"}) {
            SCOPED_TRACE(std::string(c.name) + " " + command);
            // Clears what the previous round made. For a symbolic link this removes the link
            // itself and leaves the device alone.
            fs::remove_all(second);
            c.make(second);
            const std::string extra =
                std::string(command) == "extract" ? " " + (host_ / "x").string() : "";
            // A reader that waits for the volume would hold the test: it is ended instead.
            const Result r = sim::testing::RunCommand("timeout 60 " + std::string(WNSETUP_BIN_DIR) +
                                                      "/mfarc " + command + " " + Arc() + extra);
            EXPECT_EQ(r.status, 1) << r.output;
            EXPECT_NE(r.output.find("the next volume DATA.AR2 " + c.said), std::string::npos)
                << r.output;
        }
        // The first volume the same way.
        fs::remove_all(host_ / "in" / "first");
        // Only the status is checked here, since the wording about a next volume does not apply to
        // the first.
        c.make(host_ / "in" / "first");
        const Result r =
            sim::testing::RunCommand("timeout 60 " + std::string(WNSETUP_BIN_DIR) +
                                     "/mfarc verify " + (host_ / "in" / "first").string());
        EXPECT_EQ(r.status, 1) << c.name << r.output;
        fs::remove_all(host_ / "in" / "first");
    }
}

// Nothing is ever written outside the target folder, through a symbolic link already in
// it, whether the scratch machine is on the target's file system or another one.
TEST_F(MfarcTest, NothingIsWrittenThroughALinkInTheTarget) {
    ASSERT_EQ(Mfarc("pack " + Arc() + " " + In("m.txt", "member")).status, 0);
    const fs::path archive = host_ / "in" / "M.AR1";
    // The second half of the loop replaces Arc() with a link, so extraction works from a copy that
    // stays the same for each case.
    fs::copy_file(Arc(), archive);
    struct Case {
        const char* name;
        fs::path scratch; // TMPDIR of the run
    };
    std::vector<Case> cases = {{"same file system", host_ / "scratch"}};
    struct stat here, shm;
    // A rename works only within one file system, so moving results out of the scratch folder
    // takes another path when the device numbers differ. If /dev/shm is absent or on the same
    // device, that case is left out.
    const bool otherFileSystem = ::stat(host_.c_str(), &here) == 0 &&
                                 ::stat("/dev/shm", &shm) == 0 && here.st_dev != shm.st_dev;
    if (otherFileSystem)
        cases.push_back({"another file system", "/dev/shm"});
    fs::create_directories(host_ / "scratch");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path outside = host_ / "outside.txt";
        WriteHostFile(outside, "the user's file");
        // extract: the member's name is a link to a file outside the target.
        fs::remove_all(host_ / "x");
        fs::create_directories(host_ / "x");
        fs::create_symlink(outside, host_ / "x" / "m.txt");
        Result r = sim::testing::RunCommand("TMPDIR=" + Sh(c.scratch) + " " +
                                            std::string(WNSETUP_BIN_DIR) + "/mfarc extract " +
                                            Sh(archive) + " " + Sh(host_ / "x"));
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(ReadHostFile(outside), "the user's file");
        // The link must have been replaced by a real file: unchanged contents outside would also
        // be seen if nothing had been extracted.
        EXPECT_FALSE(fs::is_symlink(host_ / "x" / "m.txt"));
        EXPECT_EQ(ReadHostFile(host_ / "x" / "m.txt"), "member");
        // pack: the archive's name is such a link.
        fs::remove(Arc());
        fs::create_symlink(outside, Arc());
        r = sim::testing::RunCommand("TMPDIR=" + Sh(c.scratch) + " " +
                                     std::string(WNSETUP_BIN_DIR) + "/mfarc pack " + Sh(Arc()) +
                                     " " + Sh(host_ / "in" / "m.txt"));
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(ReadHostFile(outside), "the user's file");
        EXPECT_FALSE(fs::is_symlink(Arc()));
        EXPECT_EQ(Mfarc("verify " + Arc()).status, 0);
    }
    // Skipping comes last, so the case on one file system has been checked by then; the skip only
    // records that the other was not.
    if (!otherFileSystem)
        GTEST_SKIP() << "no second file system at /dev/shm: the copy across file systems was "
                        "not tried";
}

// Ctrl-C or SIGTERM in the middle of a run leaves no scratch machine behind, and the
// program ends by the signal.
TEST_F(MfarcTest, ASignalTakesTheScratchMachineAlong) {
    // 96 MB keeps pack busy long enough for the signal to arrive while it is still working.
    const std::string big = In("big.txt", Generated(96u << 20, 7));
    const fs::path scratch = host_ / "scratch";
    for (const auto& [name, number] : {std::pair{"TERM", 15}, std::pair{"INT", 2}}) {
        SCOPED_TRACE(name);
        fs::remove_all(scratch);
        fs::create_directories(scratch);
        // The signal comes as soon as the scratch folder is there.
        const std::string script =
            "TMPDIR=" + Sh(scratch) + " " + std::string(WNSETUP_BIN_DIR) + "/mfarc pack " +
            Sh(Arc()) + " " + Sh(big) + " >/dev/null 2>&1 & pid=$!; " + "while [ -z \"$(ls " +
            Sh(scratch) + ")\" ]; do :; done; kill -" + name + " $pid; wait $pid; exit $?";
        // The script starts mfarc in the background, spins until its scratch folder appears, sends
        // the signal and passes on the status from wait. A shell without job control starts
        // background commands with SIGINT ignored, so the INT round passes only if the program
        // sets its own handling.
        const Result r = sim::testing::RunCommand("sh -c " + Sh(script));
        // The shell reports a process ended by a signal as 128 plus its number, so 143 for TERM
        // and 130 for INT. A program that cleaned up and then exited normally with 1 would fail
        // here.
        EXPECT_EQ(r.status, 128 + number) << r.output;
        EXPECT_TRUE(fs::is_empty(scratch)) << "the scratch machine was left behind";
    }
}

} // namespace
