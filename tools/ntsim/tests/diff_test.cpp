// ntsim snapshot and ntsim diff as a person and a test use them: a fresh machine, a
// snapshot, a change made through the Win32 calls as a program makes it, and the diff.
#include "sim/kernel/pe_writer.h"
#include "sim/sim.h"
#include "sim/testing/machine_fixture.h"
#include "sim/testing/run_program.h"
#include "win32/win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
namespace fs = std::filesystem;

using Result = sim::testing::ProgramResult;

// Runs the built tool as a process of its own, so the tests see its exit status and output as a
// user does. The arguments are one string, so paths go through Q first.
Result Ntsim(const std::string& args) {
    return sim::testing::RunBuiltProgram("ntsim", args);
}

// One line of `diff --tsv`, column by column. Columns that do not apply are empty: an added item
// has no `before`, and a row about the item itself has no `property`.
struct Row {
    std::string view, change, item, property, before, after;
    bool operator==(const Row&) const = default;
};

// Lets a failed comparison print the row in readable form.
std::ostream& operator<<(std::ostream& out, const Row& r) {
    return out << r.view << " | " << r.change << " | " << r.item << " | " << r.property << " | "
               << r.before << " | " << r.after;
}

// Splits by hand so that empty columns survive: two tabs in a row give an empty field, and a tab
// at the end gives an empty last one. A line without exactly six fields fails the test but is
// skipped, so the rest can still be compared. Empty output gives no rows.
std::vector<Row> ParseTsv(const std::string& text) {
    std::vector<Row> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::size_t start = 0;
        for (;;) {
            const std::size_t tab = line.find('\t', start);
            // For the last field `tab` is npos, and the huge length this yields makes substr take
            // the rest of the line.
            f.push_back(line.substr(start, tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        EXPECT_EQ(f.size(), 6u) << "not a row: " << line;
        if (f.size() == 6)
            rows.push_back({f[0], f[1], f[2], f[3], f[4], f[5]});
    }
    return rows;
}

// Keeps a path with blanks together as one argument; the path itself must hold no single quote.
std::string Q(const fs::path& p) {
    return "'" + p.string() + "'";
}

class DiffTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's folder.
        // Whatever an earlier run left under the same id is removed first.
        dir_ = fs::temp_directory_path() / ("ntsim-diff-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
    }
    void TearDown() override {
        // Detached before the folder goes, in case a test ended while the machine was still
        // attached.
        sim::Detach();
        fs::remove_all(dir_);
    }
    // A fresh machine with the standard ASPI layer and a snapshot "before" of it.
    void Fresh(const std::string& options = "--with-aspi") {
        // `--force` lets a test call this again on the same folder, as the loops below do. The
        // snapshot has no `--force` and is refused if `before` exists, so this also relies on
        // `new` having cleared the old snapshots.
        ASSERT_EQ(Ntsim("new " + Q(dir_) + " --force " + options).status, 0);
        const Result r = Ntsim("snapshot " + Q(dir_) + " before");
        ASSERT_EQ(r.status, 0) << r.output;
        ASSERT_EQ(r.output, (dir_ / "snapshots" / "before").string() + "\n");
    }
    // Changes the machine as a program would, in this process.
    void Change(const std::function<void()>& change) {
        // The machine is attached for the change alone and detached before ntsim, another process,
        // reads the folder. A failed ASSERT inside `change` leaves just that function, so the
        // Detach still runs.
        sim::Attach(dir_);
        change();
        sim::Detach();
    }
    // The snapshot comes first, so `added` means present on the machine but not in the snapshot.
    // `views` is a blank-separated list.
    Result Diff(const std::string& views) {
        return Ntsim("diff " + Q(dir_ / "snapshots" / "before") + " " + Q(dir_) + " --tsv " +
                     views);
    }
    fs::path dir_;
};

void WriteText(const char* path, const std::string& text) {
    // CREATE_ALWAYS makes the file or empties an existing one. The folder must be there already.
    HANDLE h =
        CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path << ": error " << GetLastError();
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
    CloseHandle(h);
}

// Writes a file's bytes anew and gives it back its last-write time, so that only the
// bytes tell the change.
void RewriteKeepingTime(const char* path, const std::string& bytes) {
    // OPEN_EXISTING keeps the file itself, and with it its attributes, which making it anew could
    // change and so add rows to the diff.
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path << ": error " << GetLastError();
    FILETIME written;
    // Read before the write, which would otherwise move the time on.
    ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &written));
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr));
    // Cuts off the old tail when the new bytes are fewer: 40 bytes written over 100 would
    // otherwise leave 60 stale ones behind.
    ASSERT_TRUE(SetEndOfFile(h));
    // Has to come after the write and the new length, so that neither changes the time again.
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &written));
    CloseHandle(h);
}

std::string ReadAll(const char* path) {
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    // EXPECT and not ASSERT, since ASSERT can be used only in functions that return void.
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << path;
    std::string bytes(GetFileSize(h, nullptr), '\0');
    DWORD n = 0;
    EXPECT_TRUE(ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr));
    CloseHandle(h);
    return bytes;
}

void SetDword(HKEY root, const char* key, const char* name, DWORD value) {
    HKEY h = nullptr;
    // Creates the key or opens the one that is there, so the same helper serves for adding a value
    // and for changing one.
    ASSERT_EQ(RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS)
        << key;
    ASSERT_EQ(
        RegSetValueExA(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
        ERROR_SUCCESS);
    RegCloseKey(h);
}

// Key paths are given without their root; the tests use them under HKEY_LOCAL_MACHINE.
constexpr const char* kServices = "SYSTEM\\CurrentControlSet\\Services";
constexpr const char* kEnvironment =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr const char* kSharedDlls = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

// Runs each case on a machine of its own: snapshot, change, diff of the named views, then a
// comparison row by row. Both the number and the order of the rows count, so a side effect that
// shows up as an unexpected row fails the case. Rows whose property is listed in `mayAlso` are
// dropped before the comparison.
TEST_F(DiffTest, EachViewShowsWhatTheRunChanged) {
    struct Case {
        const char* name;
        const char* views; // the views asked for
        std::function<void()> change;
        std::vector<Row> rows;                 // exactly the rows of those views, in order
        std::vector<std::string> mayAlso = {}; // properties whose rows may come too
    };
    const std::string programs =
        "C:\\WINNT\\Profiles\\Administrator\\Start Menu\\Programs\\WnAspi32";
    const Case cases[] = {
        {"a folder and a file added, a file removed",
         "files",
         [] {
             // Three changes that come back sorted by path and not by kind, so the removed DLL
             // under APPS leads. A folder's path ends in a backslash and its row gives a type
             // instead of a size.
             ASSERT_TRUE(CreateDirectoryA("C:\\WNASPI32", nullptr));
             WriteText("C:\\WNASPI32\\README.TXT", "hello");
             ASSERT_TRUE(DeleteFileA("C:\\APPS\\SCANNER\\wnaspi32.dll"));
         },
         {
             {"files", "removed", "C:\\APPS\\SCANNER\\wnaspi32.dll", "", "size *", ""},
             {"files", "added", "C:\\WNASPI32\\", "", "", "type folder, attributes ----"},
             {"files", "added", "C:\\WNASPI32\\README.TXT", "", "", "size 5, attributes ---A"},
         },
         // A cluster charged for the new file, and one given back for the old one, which
         // the machine's template placed uncharged: FreeSpaceFollowsTheFilesWritten.
         {"free"}},
        {"a DLL replaced by another version, another made read-only",
         "files",
         [] {
             // Builds a real DLL image, because the version row is read from the file's version
             // resource: 4.60.0.1021 becomes 4.71.0.5. The time is put back, so no row for it is
             // expected.
             sim::pe::ImageOptions image;
             image.kind = sim::pe::ImageKind::Dll;
             sim::pe::StandardStrings strings;
             strings.fileName = "wnaspi32.dll";
             image.version = sim::pe::MakeVersionInfo({4, 71, 0, 5}, {4, 71, 0, 5}, strings);
             const std::vector<BYTE> bytes = sim::pe::BuildImage(image);
             RewriteKeepingTime("C:\\WINNT\\system32\\wnaspi32.dll",
                                std::string(bytes.begin(), bytes.end()));
             // The call replaces the whole set of attributes, so ARCHIVE is given again; with
             // READONLY alone the row would end in `R---` instead of `R--A`.
             ASSERT_TRUE(SetFileAttributesA("C:\\APPS\\SCANNER\\wnaspi32.dll",
                                            FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
         },
         {
             {"files", "changed", "C:\\APPS\\SCANNER\\wnaspi32.dll", "attributes", "---A", "R--A"},
             {"files", "changed", "C:\\WINNT\\system32\\wnaspi32.dll", "version", "4.60.0.1021",
              "4.71.0.5"},
             {"files", "changed", "C:\\WINNT\\system32\\wnaspi32.dll", "contents", "*", "*"},
         },
         {"size", "free"}}, // as the two images' lengths fall
        {"the same size and time, other bytes",
         "files",
         [] {
             std::string bytes = ReadAll("C:\\WINNT\\system32\\ismif32.dll");
             // Guards the index below; the file must reach past offset 0x300.
             ASSERT_GT(bytes.size(), 0x300u);
             // XOR with a nonzero value is sure to change the byte, whatever it was. Size and time
             // stay equal, so the diff can find this change only by comparing the bytes.
             bytes[0x300] = static_cast<char>(bytes[0x300] ^ 0x5a); // in the code's padding
             RewriteKeepingTime("C:\\WINNT\\system32\\ismif32.dll", bytes);
         },
         {
             {"files", "changed", "C:\\WINNT\\system32\\ismif32.dll", "contents", "*", "*"},
         }},
        {"registry keys and values",
         "registry",
         [] {
             // A new key with one value gives two rows: one for the key, with an empty property,
             // and one for the value.
             SetDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\WnAspi32", "Installed", 1);
             // Here the value's name is itself a path, and the value exists with 1, so the row is
             // `changed` and not `added`.
             SetDword(HKEY_LOCAL_MACHINE, kSharedDlls, "C:\\WINNT\\system32\\wnaspi32.dll", 2);
             HKEY h = nullptr;
             ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kEnvironment, 0, KEY_ALL_ACCESS, &h),
                       ERROR_SUCCESS);
             ASSERT_EQ(RegDeleteValueA(h, "windir"), ERROR_SUCCESS);
             RegCloseKey(h);
         },
         {
             {"registry", "changed",
              "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs",
              "C:\\WINNT\\system32\\wnaspi32.dll", "REG_DWORD 0x00000001 (1)",
              "REG_DWORD 0x00000002 (2)"},
             {"registry", "added", "HKEY_LOCAL_MACHINE\\SOFTWARE\\WnAspi32", "", "", ""},
             {"registry", "added", "HKEY_LOCAL_MACHINE\\SOFTWARE\\WnAspi32", "Installed", "",
              "REG_DWORD 0x00000001 (1)"},
             {"registry", "removed",
              "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session "
              "Manager\\Environment",
              "windir", "REG_EXPAND_SZ \"%SystemRoot%\"", ""},
         }},
        {"a service added, one changed",
         "services",
         [] {
             SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
             ASSERT_NE(scm, nullptr);
             // The new service gives one row for itself and one for each of its six fields, in the
             // order ReadServices lists them, with State last.
             SC_HANDLE svc = CreateServiceA(scm, "VelAspi", "Vel ASPI", SERVICE_ALL_ACCESS,
                                            SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START,
                                            SERVICE_ERROR_NORMAL, "System32\\DRIVERS\\velaspi.sys",
                                            nullptr, nullptr, nullptr, nullptr, nullptr);
             ASSERT_NE(svc, nullptr) << GetLastError();
             CloseServiceHandle(svc);
             CloseServiceHandle(scm);
             // Changed straight in the registry and not through the service calls: the view reads
             // Start from the key, where 2 becomes 4.
             SetDword(HKEY_LOCAL_MACHINE, (std::string(kServices) + "\\Aspi32").c_str(), "Start",
                      SERVICE_DISABLED);
         },
         {
             {"services", "changed", "Aspi32", "Start", "2 (automatic)", "4 (disabled)"},
             {"services", "added", "VelAspi", "", "", ""},
             {"services", "added", "VelAspi", "Type", "", "1 (kernel driver)"},
             {"services", "added", "VelAspi", "Start", "", "3 (on demand)"},
             {"services", "added", "VelAspi", "ErrorControl", "", "1 (normal)"},
             {"services", "added", "VelAspi", "ImagePath", "",
              "\"System32\\DRIVERS\\velaspi.sys\""},
             {"services", "added", "VelAspi", "DisplayName", "", "\"Vel ASPI\""},
             {"services", "added", "VelAspi", "State", "", "stopped"},
         }},
        {"a shortcut file in a new group",
         "programs",
         [&] {
             // Makes the last folder of the path alone, so `Programs` has to exist. The group gets
             // no row of its own in this view; it shows as part of the item's name.
             ASSERT_TRUE(CreateDirectoryA(programs.c_str(), nullptr));
             // The literal turns into a std::string at the call and so ends at its first zero: one
             // byte, `L`, is written, which is why the row says `item 1 bytes`.
             WriteText((programs + "\\Uninstall WnAspi32.lnk").c_str(), "L\0\0\0link");
         },
         {
             {"programs", "added", "Start Menu: Programs\\WnAspi32\\Uninstall WnAspi32.lnk", "", "",
              "item 1 bytes, digest *"},
         }},
        {"a delayed delete and a delayed replacement",
         "pending",
         [] {
             // A null target asks for a delete at the next start. Neither file in TEMP is created
             // here; the calls just record the operations.
             ASSERT_TRUE(MoveFileExA("C:\\TEMP\\OLD.DLL", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
             // With MOVEFILE_REPLACE_EXISTING the operation is listed as `replace`, target first.
             ASSERT_TRUE(MoveFileExA("C:\\TEMP\\NEW.DLL", "C:\\WINNT\\system32\\wnaspi32.dll",
                                     MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING));
         },
         {
             {"pending", "added", "delayed move: delete C:\\TEMP\\OLD.DLL", "", "",
              "at start carried out"},
             {"pending", "added",
              "delayed move: replace C:\\WINNT\\system32\\wnaspi32.dll with C:\\TEMP\\NEW.DLL", "",
              "", "at start carried out"},
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        Change(c.change);
        const Result r = Diff(c.views);
        // Status 1 means that differences were found; it is not an error here.
        EXPECT_EQ(r.status, 1) << r.output;
        std::vector<Row> rows;
        for (const Row& row : ParseTsv(r.output))
            if (std::find(c.mayAlso.begin(), c.mayAlso.end(), row.property) == c.mayAlso.end())
                rows.push_back(row);
        // Must stop the test on a mismatch, because the loop below uses one index for both lists.
        ASSERT_EQ(rows.size(), c.rows.size()) << r.output;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // "*" stands for what the machine decides (free bytes, digests, times); it
            // must be there, and a changed property must have changed.
            Row want = c.rows[i];
            const Row& got = rows[i];
            // Overwrites the expected text with the actual one where the pattern fits, so that the
            // plain comparison below can pass. `*` alone takes any text that is not empty.
            // Otherwise the part before the star must match and something must follow it: `size *`
            // fits `size 5120` but not `size `. Where nothing fits, the star stays and the
            // comparison fails.
            auto wild = [](std::string& w, const std::string& g) {
                if (w == "*" && !g.empty())
                    w = g;
                const std::size_t star = w.find('*');
                if (star != std::string::npos && g.compare(0, star, w, 0, star) == 0 &&
                    g.size() > star)
                    w = g;
            };
            wild(want.before, got.before);
            wild(want.after, got.after);
            EXPECT_EQ(got, want) << "row " << i << " of:\n" << r.output;
            // Two wildcards would also accept equal texts, so a `changed` row has to prove that
            // its two sides differ.
            if (got.change == "changed") {
                EXPECT_NE(got.before, got.after) << got;
            }
        }
    }
}

TEST_F(DiffTest, FreeSpaceFollowsTheFilesWritten) {
    Fresh();
    // 10000 bytes fill two clusters of 4096 and part of a third, so 3 * 4096 = 12288 bytes are
    // charged.
    Change([] { WriteText("C:\\BIG.DAT", std::string(10000, 'x')); });
    const std::vector<Row> rows = ParseTsv(Diff("files").output);
    ASSERT_FALSE(rows.empty());
    // The row for the drive's free space comes ahead of the one for the file.
    ASSERT_EQ(rows[0].property, "free");
    // Whole 4096-byte clusters are charged for 10000 bytes.
    EXPECT_EQ(std::stoull(rows[0].before) - std::stoull(rows[0].after), 3u * 4096u) << rows[0];
}

// Compares the views diff takes when none is named, on three kinds of machine. The second round
// would show it if the first diff had altered either side.
TEST_F(DiffTest, AnUnchangedMachineHasNoDifferences) {
    for (const char* options : {"--with-aspi", "--template nt351", "--template win95"}) {
        SCOPED_TRACE(options);
        Fresh(options);
        // The snapshot keeps every file's time and bytes, and reading a machine to
        // compare it changes neither side.
        for (int round = 0; round < 2; ++round) {
            const Result r = Ntsim("diff " + Q(dir_ / "snapshots" / "before") + " " + Q(dir_));
            EXPECT_EQ(r.status, 0) << r.output;
            EXPECT_EQ(r.output, "no differences\n");
        }
    }
}

// Checks the table meant for people, without `--tsv`. The lines are searched for one by one, so
// their order is not tested, but their blanks are: the shorter path is padded until both details
// start in the same column.
TEST_F(DiffTest, TheTableReadsAsAPersonReadsIt) {
    Fresh();
    Change([] {
        ASSERT_TRUE(CreateDirectoryA("C:\\WNASPI32", nullptr));
        WriteText("C:\\WNASPI32\\README.TXT", "hello");
        SetDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\WnAspi32", "Installed", 1);
    });
    const Result r =
        Ntsim("diff " + Q(dir_ / "snapshots" / "before") + " " + Q(dir_) + " files registry");
    EXPECT_EQ(r.status, 1);
    // The one changed file item is the free space, which falls as README.TXT is written. The
    // registry heading counts items and not lines: the key and its value are two lines but `1
    // added`.
    const char* const lines[] = {
        "files: 2 added, 0 removed, 1 changed\n",
        "  added    C:\\WNASPI32\\README.TXT  size 5, attributes ---A\n",
        "  added    C:\\WNASPI32\\            type folder, attributes ----\n",
        "registry: 1 added, 0 removed, 0 changed\n",
        "  added    HKEY_LOCAL_MACHINE\\SOFTWARE\\WnAspi32\n",
        "  added    HKEY_LOCAL_MACHINE\\SOFTWARE\\WnAspi32  Installed: REG_DWORD 0x00000001 (1)\n",
    };
    for (const char* line : lines)
        EXPECT_NE(r.output.find(line), std::string::npos) << "lacks \"" << line << "\" in:\n"
                                                          << r.output;
    EXPECT_EQ(r.output.find("services"), std::string::npos) << "only the views asked for";
}

// Each command must end with its status and with output that starts with the message. Status 2
// marks a command that cannot be understood and 1 a snapshot that cannot be made, so a folder that
// is no machine gives 2 from diff but 1 from snapshot.
TEST_F(DiffTest, BadCommandLinesAndFoldersAreRefused) {
    Fresh();
    const fs::path before = dir_ / "snapshots" / "before";
    struct Case {
        std::string args;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"diff " + Q(dir_), 2, "ntsim: diff needs two machine folders\n"},
        {"diff " + Q(before) + " " + Q(dir_) + " folders", 2, "ntsim: unknown view \"folders\""},
        {"diff " + Q(before) + " " + Q(dir_) + " --all", 2, "ntsim: unknown option --all\n"},
        {"diff " + Q(before) + " " + Q(dir_ / "drives"), 2,
         "ntsim: " + (dir_ / "drives").string() + " is not a machine folder (no machine.ini)\n"},
        {"snapshot " + Q(dir_) + " before", 1,
         "ntsim: " + before.string() + " exists already (--force replaces it)\n"},
        {"snapshot " + Q(dir_) + " ../up", 2, "ntsim: a snapshot name is letters"},
        {"snapshot " + Q(dir_) + " .hidden", 2, "ntsim: a snapshot name is letters"},
        {"snapshot " + Q(dir_ / "drives") + " x", 1,
         "ntsim: " + (dir_ / "drives").string() + " is not a machine folder (no machine.ini)\n"},
        {"snapshot " + Q(dir_), 2, "ntsim: snapshot takes a machine folder and a name\n"},
    };
    for (const Case& c : cases) {
        const Result r = Ntsim(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << ": " << r.output;
        // Searching backwards from position 0 can match only at the very start, so this tests a
        // prefix; the longer messages are given by their first words.
        EXPECT_EQ(r.output.rfind(c.message, 0), 0u) << c.args << ": " << r.output;
    }
    // A refusal must leave nothing behind: `../up`, taken from the snapshots folder, would have
    // landed here.
    EXPECT_FALSE(fs::exists(dir_ / "up"));
    EXPECT_FALSE(fs::exists(dir_ / "drives" / "snapshots"));
}

TEST_F(DiffTest, ASnapshotIsAMachineOfItsOwnAndForceReplacesIt) {
    Fresh();
    Change([] { WriteText("C:\\AFTER.TXT", "1"); });
    // The snapshot is a machine: shown as one, and left as it was.
    EXPECT_EQ(Ntsim("show " + Q(dir_ / "snapshots" / "before") + " files").output.find("AFTER.TXT"),
              std::string::npos);
    // Until now the snapshot lacked AFTER.TXT. Taken again it holds the file, so the diff that
    // follows is empty.
    ASSERT_EQ(Ntsim("snapshot " + Q(dir_) + " before --force").status, 0);
    // With `--tsv`, no differences means no output at all, unlike the table's `no differences`
    // line.
    EXPECT_EQ(Diff("files").output, "");
    EXPECT_EQ(Diff("files").status, 0);
    // The machine's own snapshots are not copied into a new one.
    ASSERT_EQ(Ntsim("snapshot " + Q(dir_) + " second").status, 0);
    // Copying them would nest each snapshot in the next and make every new one larger.
    EXPECT_FALSE(fs::exists(dir_ / "snapshots" / "second" / "snapshots"));
}

TEST_F(DiffTest, ShowProgramsListsTheItemsOfEachPlace) {
    Fresh();
    // A fresh machine has no items, and the view says so instead of leaving the heading bare.
    EXPECT_NE(Ntsim("show " + Q(dir_) + " programs").output.find("Program items:\n    (none)\n"),
              std::string::npos);
    // One item under All Users and one under a user's own profile, because the place shown depends
    // on it: the first is listed under `Common Start Menu`, the second under plain `Desktop`.
    Change([] {
        ASSERT_TRUE(CreateDirectoryA(
            "C:\\WINNT\\Profiles\\All Users\\Start Menu\\Programs\\WnAspi32", nullptr));
        WriteText("C:\\WINNT\\Profiles\\All Users\\Start Menu\\Programs\\WnAspi32\\Readme.lnk",
                  "12345");
        WriteText("C:\\WINNT\\Profiles\\Administrator\\Desktop\\Setup.lnk", "1");
    });
    const std::string shown = Ntsim("show " + Q(dir_) + " programs").output;
    // The lines stop before the digest, so that the sizes, 1 and 5 bytes, are checked and the
    // digest's value is not.
    for (const char* line :
         {"    Desktop: Setup.lnk  (1 bytes, digest ",
          "    Common Start Menu: Programs\\WnAspi32\\Readme.lnk  (5 bytes, digest "})
        EXPECT_NE(shown.find(line), std::string::npos) << "lacks \"" << line << "\" in:\n" << shown;
}

} // namespace
