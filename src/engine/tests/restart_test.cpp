// QueueReplaceAtRestart, CRenameSectionWriter and CProfileRewriter, and a replacement at
// restart from the locked file to the restarted machine.
#include "engine/restart.h"
#include "engine/rewriter.h"
#include "sim/testing/run_program.h"

#include "sim/kernel/ini.h"
#include "sim/restart.h"
#include "sim/testing/machine_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using sim::testing::ReadHostFile;
using sim::testing::WriteHostFile;

// These paths belong to the simulated machine; a test reaches the host file behind one through
// HostPath. The directory is the NT one, so the Windows 95 cases further down spell out paths
// under C:\WINDOWS instead.
constexpr const char* kIni = "C:\\WINNT\\wininit.ini";
constexpr const char* kTarget = "C:\\WINNT\\system32\\WNASPI32.DLL";
// The source comes after the equals sign in the ini entry but is the first argument of
// QueueReplaceAtRestart, so the two orders are easily swapped.
constexpr const char* kSource = "C:\\WINNT\\system32\\1a2b3c4d.DLL";
// The entry as it reads in the file (text mode writes CR LF).
constexpr const char* kEntry =
    "C:\\WINNT\\system32\\WNASPI32.DLL=C:\\WINNT\\system32\\1a2b3c4d.DLL\r\n";

// Lists one directory without descending. Comparing the sets from before and after a call shows
// whether a temporary copy was left behind, whatever its random name.
std::set<std::string> NamesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// Sets one key of the machine's machine.ini, as if edited between two runs.
void EditMachineIni(sim::testing::ScopedMachine& machine, const char* section, const char* key,
                    const char* value) {
    // The machine is detached while its machine.ini changes on disk and attached again afterwards,
    // so the simulation picks up the new value. The ASSERT macros return from the enclosing
    // function alone, which must therefore be void; a failed one skips Reattach and the caller
    // carries on.
    sim::Detach();
    sim::IniFile ini;
    ASSERT_TRUE(ini.Load(machine.dir() / "machine.ini"));
    ini.Set(section, key, value);
    ASSERT_TRUE(ini.Save(machine.dir() / "machine.ini"));
    machine.Reattach();
}

// ---- The [rename] section, before and after ----------------------------------------

struct RenameCase {
    const char* name;
    // An absent value and an empty string are different cases: the first leaves no file at all,
    // the second writes one of zero bytes.
    std::optional<std::string> before; // nullopt: no wininit.ini
    std::string after;                 // byte for byte; equal to before: unchanged
};

class RenameSectionTest : public sim::testing::MachineTest {
protected:
    fs::path Host(const char* path) const { return machine_.HostPath(path); }
};

TEST_F(RenameSectionTest, BeforeAndAfter) {
    const std::string e = kEntry;
    // Differs from kEntry in letter case on both sides of the equals sign, so both key and value
    // have to be compared without regard to case for the file to stay unchanged.
    const std::string dup =
        "[rename]\r\nc:\\winnt\\system32\\wnaspi32.dll=C:\\WINNT\\SYSTEM32\\1A2B3C4D.DLL\r\n";
    const std::string spaced = std::string("[rename]\r\n  ") + kTarget + "=" + kSource + "  \r\n";
    // Same key as kEntry but another value. Only a match of both counts as a duplicate, so the new
    // entry is appended after this one.
    const std::string other = std::string("[rename]\r\n") + kTarget + "=C:\\X.TMP\r\n";
    const std::string longLine = "[a]\r\n" + std::string(700, 'x') + "\r\n";
    // The rule behind the expected texts: the entry goes to the end of the first [rename] section,
    // or into a new section at the end of the file if there is none. With [rename], [other],
    // [rename] it lands just before [other], and the second [rename] is left alone. Added text
    // ends in CR LF even in an LF file, while existing bytes stay. The string with a NUL byte
    // gives its length, 5 for the header line plus 7, because the constructor would otherwise stop
    // at the NUL.
    const RenameCase cases[] = {
        {"no wininit.ini", std::nullopt, "[rename]\r\n" + e},
        {"an empty file", "", "[rename]\r\n" + e},
        {"only a comment", "; setup\r\n", "; setup\r\n[rename]\r\n" + e},
        {"the last section is [rename], in another case",
         "[boot]\r\na=b\r\n[RENAME]\r\nNUL=C:\\OLD.TXT\r\n",
         "[boot]\r\na=b\r\n[RENAME]\r\nNUL=C:\\OLD.TXT\r\n" + e},
        {"[rename] followed by another section",
         "[rename]\r\nNUL=C:\\OLD.TXT\r\n[other]\r\nk=v\r\n[rename]\r\nx=y\r\n",
         "[rename]\r\nNUL=C:\\OLD.TXT\r\n" + e + "[other]\r\nk=v\r\n[rename]\r\nx=y\r\n"},
        {"the same entry, letter case ignored", dup, dup},
        {"the same entry with spaces before the key and after the value", spaced, spaced},
        {"a lookalike outside [rename] is no duplicate", "[other]\r\n" + e,
         "[other]\r\n" + e + "[rename]\r\n" + e},
        {"another value for the same key is added", other, other + e},
        {"a last line without a line end gets one", "[rename]\r\nNUL=C:\\OLD.TXT",
         "[rename]\r\nNUL=C:\\OLD.TXT\r\n" + e},
        {"lines ending in LF alone stay so", "[boot]\na=b\n[rename]\nNUL=C:\\OLD.TXT\n",
         "[boot]\na=b\n[rename]\nNUL=C:\\OLD.TXT\n" + e},
        {"mixed line ends stay as they are", "[boot]\r\na=b\n[rename]\r\nNUL=C:\\OLD.TXT\n",
         "[boot]\r\na=b\n[rename]\r\nNUL=C:\\OLD.TXT\n" + e},
        {"a Ctrl-Z does not end the file", "[boot]\r\n\x1a\r\nk=v\r\n[rename]\r\nx=y\r\n",
         "[boot]\r\n\x1a\r\nk=v\r\n[rename]\r\nx=y\r\n" + e},
        {"a Ctrl-Z inside a line and at the end", "[a]\r\nk=v\x1aw\r\n[b]\r\n\x1a",
         "[a]\r\nk=v\x1aw\r\n[b]\r\n\x1a\r\n[rename]\r\n" + e},
        {"a NUL byte is kept", std::string("[a]\r\nk=v\0w\r\n", 12),
         std::string("[a]\r\nk=v\0w\r\n", 12) + "[rename]\r\n" + e},
        {"a line longer than 511 characters is copied whole", longLine,
         longLine + "[rename]\r\n" + e},
    };
    for (const RenameCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one machine, so the file of the previous case has to go; otherwise the
        // case without a wininit.ini would start with one. Removing a missing file is no error.
        fs::remove(Host(kIni));
        if (c.before) {
            WriteHostFile(Host(kIni), *c.before);
            fs::last_write_time(Host(kIni), fs::file_time_type(std::chrono::hours(24 * 365 * 30)));
        }
        // The date is read back rather than reused from the value set, since the file system may
        // store it more coarsely.
        const auto time = c.before ? fs::last_write_time(Host(kIni)) : fs::file_time_type();
        const std::set<std::string> names = NamesIn(Host("C:\\WINNT"));

        CRenameSectionWriter writer(kIni);
        EXPECT_TRUE(writer.AddEntry("rename", kTarget, kSource));

        EXPECT_EQ(ReadHostFile(Host(kIni)), c.after);
        // An unchanged text alone would not show that the file was left alone, as a rewrite could
        // produce the same bytes. The old date set above would give such a rewrite away. AddEntry
        // still returns TRUE here, because the entry is present.
        if (c.before && c.after == *c.before) {
            EXPECT_EQ(fs::last_write_time(Host(kIni)), time) << "the date stays too";
        }
        std::set<std::string> expected = names;
        // Matters only where the case began without the file; otherwise the name is already in the
        // set.
        expected.insert("wininit.ini");
        EXPECT_EQ(NamesIn(Host("C:\\WINNT")), expected) << "no copy is left behind";
    }
}

// A line break would turn one entry into several lines: the first case would write C:\A.DLL and
// then NUL=C:\WINNT\IO.SYS, which asks for that file to be deleted at the restart. An equals sign
// in the target shifts the split, so NUL=C:\IO.SYS as a key would read back as key NUL.
TEST_F(RenameSectionTest, RefusesEntriesThatWouldAddLines) {
    const std::string before = std::string("[rename]\r\n") + kEntry;
    struct Case {
        const char* name;
        const char* key;
        const char* value;
    } const cases[] = {
        {"a line break in the target", "C:\\A.DLL\r\nNUL", "C:\\WINNT\\IO.SYS"},
        {"a line feed in the target", "C:\\A.DLL\n[boot]", "C:\\B.TMP"},
        {"a carriage return in the source", "C:\\A.DLL", "C:\\B.TMP\rNUL=C:\\IO.SYS"},
        {"a line feed in the source", "C:\\A.DLL", "C:\\B.TMP\n"},
        {"an equals sign in the target", "NUL=C:\\IO.SYS", "C:\\B.TMP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written afresh for each case, so an entry wrongly accepted in one does not fail the ones
        // after it.
        WriteHostFile(Host(kIni), before);
        CRenameSectionWriter writer(kIni);
        EXPECT_FALSE(writer.AddEntry("rename", c.key, c.value));
        EXPECT_EQ(ReadHostFile(Host(kIni)), before);
    }
    fs::remove(Host(kIni));
    CRenameSectionWriter writer(kIni);
    EXPECT_FALSE(writer.AddEntry("rename", "C:\\A=B", "C:\\B.TMP"));
    EXPECT_FALSE(fs::exists(Host(kIni))) << "nothing is created for a refused entry";
}

TEST_F(RenameSectionTest, AFileThatCannotBeReplacedStaysAsItWas) {
    const std::string before = "[rename]\r\nNUL=C:\\OLD.TXT\r\n";
    // The lambda writes the file before listing the directory, so the set already contains
    // wininit.ini and can be compared as it is.
    const std::set<std::string> names = [&] {
        WriteHostFile(Host(kIni), before);
        return NamesIn(Host("C:\\WINNT"));
    }();

    // Held open without read sharing: it cannot be read, so it is not rewritten.
    HANDLE h = CreateFileA(kIni, GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    {
        CRenameSectionWriter writer(kIni);
        EXPECT_FALSE(writer.AddEntry("rename", kTarget, kSource));
    }
    // Closing the handle ends the sharing conflict, so the second half meets the lock alone.
    CloseHandle(h);
    EXPECT_EQ(ReadHostFile(Host(kIni)), before);
    EXPECT_EQ(NamesIn(Host("C:\\WINNT")), names);

    // Held by a program ([locks]): it can be read, but not deleted.
    EditMachineIni(machine_, "locks", kIni, "app");
    {
        // This failure comes later than the first: the old text can be read and copied, and only
        // putting the copy in its place fails. AddEntry reports both with FALSE, not with an
        // exception.
        CRenameSectionWriter writer(kIni);
        EXPECT_FALSE(writer.AddEntry("rename", kTarget, kSource));
    }
    EXPECT_EQ(ReadHostFile(Host(kIni)), before);
    EXPECT_EQ(NamesIn(Host("C:\\WINNT")), names) << "the copy goes";
}

// The folder does not exist. A missing ini file is no error in itself, as the first case of
// BeforeAndAfter shows, so what fails is creating the copy next to it.
TEST_F(RenameSectionTest, ACopyThatCannotBeCreatedThrows) {
    CRenameSectionWriter writer("C:\\NONE\\wininit.ini");
    try {
        writer.AddEntry("rename", kTarget, kSource);
        ADD_FAILURE() << "no exception";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::badPath);
        // MFC throws exceptions by pointer, and the handler that does not pass one on has to
        // release it with Delete.
        e->Delete();
    }
}

TEST_F(RenameSectionTest, NeverOverwritesAFileWhenEveryCopyNameIsTaken) {
    // The copy's names come from rand(): after srand(3) these 1000 are tried, in order.
    const char* kFolder = "C:\\TEMP\\W\\";
    std::srand(3);
    std::vector<std::string> taken;
    for (int i = 0; i < 1000; i++)
        taken.push_back(std::string(kFolder) + (LPCTSTR)RandomHex(8) + ".ini");
    for (const std::string& name : taken)
        WriteHostFile(machine_.HostPath(name), "keep");
    const std::string ini = std::string(kFolder) + "wininit.ini";
    // Seeding again rewinds the sequence, so the writer draws the same names that were just taken.
    // Any other call of rand() between here and AddEntry would shift them and let a free name
    // through.
    std::srand(3);
    CRenameSectionWriter writer(ini.c_str());
    try {
        writer.AddEntry("rename", kTarget, kSource);
        ADD_FAILURE() << "no exception";
    } catch (CFileException* e) {
        // The error is that of a create that refuses existing files, so a taken name is never
        // opened for writing.
        EXPECT_EQ(e->m_lOsError, ERROR_FILE_EXISTS);
        e->Delete();
    }
    // The first and last names stand for the whole run of attempts.
    for (const std::string& name : {taken.front(), taken.back()})
        EXPECT_EQ(ReadHostFile(machine_.HostPath(name)), "keep") << name;
    EXPECT_FALSE(fs::exists(machine_.HostPath(ini)));
}

// A rewriter that keeps a backup of the old file under another name.
class CBackupRewriter : public CProfileRewriter {
public:
    // TRUE keeps the line, which is why "one" is still there in the result.
    BOOL ProcessLine() override { return TRUE; }
    // Runs after the last line has been handled, so the text ends up at the end of the file.
    void EndFile() override { WriteText("added\r\n"); }
    // Only the extension changes, so f.txt is kept as f.bak in the same folder.
    void MakeBackupName() override {
        m_pathBackup = m_pathFile;
        m_pathBackup.SetExtension("bak");
    }
};

TEST_F(RenameSectionTest, ARewriterMayKeepABackup) {
    WriteHostFile(Host("C:\\TEMP\\f.txt"), "one\r\n");
    // An older backup is already there, and the test expects the new one to replace it.
    WriteHostFile(Host("C:\\TEMP\\f.bak"), "older\r\n");
    CBackupRewriter rewriter;
    EXPECT_TRUE(rewriter.Open("C:\\TEMP\\f.txt"));
    rewriter.Run();
    EXPECT_TRUE(rewriter.Succeeded());
    EXPECT_EQ(ReadHostFile(Host("C:\\TEMP\\f.txt")), "one\r\nadded\r\n");
    EXPECT_EQ(ReadHostFile(Host("C:\\TEMP\\f.bak")), "one\r\n");
}

// ---- QueueReplaceAtRestart ---------------------------------------------------------

TEST(QueueReplaceAtRestartTest, UsesTheDelayedMoveOnNt) {
    sim::testing::ScopedMachine machine;
    EXPECT_TRUE(QueueReplaceAtRestart(kSource, kTarget));
    const std::vector<sim::PendingOperation> ops = sim::PendingOperations();
    // Fatal, because the checks below index the first element.
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].kind, sim::PendingKind::Replace);
    EXPECT_EQ(ops[0].source, kSource);
    EXPECT_EQ(ops[0].target, kTarget);
    EXPECT_FALSE(fs::exists(machine.HostPath(kIni)));
}

TEST(QueueReplaceAtRestartTest, WritesWininitWithoutDelayedMoves) {
    struct Case {
        const char* name;
        sim::Template base;
        const char* ini;
        // False makes the test write DelayedMoves=0 into machine.ini. True leaves the template's
        // own setting, so for Windows 95 it does not mean that delayed moves work there.
        bool delayedMoves;
    } const cases[] = {
        {"Windows 95", sim::Template::Win95, "C:\\WINDOWS\\wininit.ini", true},
        {"NT with DelayedMoves=0", sim::Template::Nt4, kIni, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::testing::ScopedMachine machine(c.base);
        if (!c.delayedMoves)
            EditMachineIni(machine, "system", "DelayedMoves", "0");
        EXPECT_TRUE(QueueReplaceAtRestart("C:\\NEW.TMP", "C:\\OLD.DLL"));
        // The repeated request succeeds without adding a second line, as the comparison below
        // confirms.
        EXPECT_TRUE(QueueReplaceAtRestart("C:\\NEW.TMP", "C:\\OLD.DLL")) << "already there";
        EXPECT_EQ(ReadHostFile(machine.HostPath(c.ini)), "[rename]\r\nC:\\OLD.DLL=C:\\NEW.TMP\r\n");
        // The refusal by the ini writer reaches the caller as FALSE, and the file keeps its
        // earlier entry.
        EXPECT_FALSE(QueueReplaceAtRestart("C:\\NEW.TMP", "C:\\OLD.DLL\r\nNUL=C:\\IO.SYS"));
        EXPECT_EQ(ReadHostFile(machine.HostPath(c.ini)), "[rename]\r\nC:\\OLD.DLL=C:\\NEW.TMP\r\n");
    }
}

// ---- From a locked file to the restarted machine -----------------------------------

using NtsimRun = sim::testing::ProgramResult;

// Runs the simulator's command line program on a machine directory. The tests detach first, so the
// state passes between the two through that directory.
NtsimRun Ntsim(const std::string& args) {
    return sim::testing::RunBuiltProgram("ntsim", args);
}

// Writes through the simulated Win32 calls, so the path is one of the attached machine and no host
// path is needed. CREATE_ALWAYS replaces an existing file.
void PutFile(const char* path, const char* text) {
    HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    DWORD n = 0;
    ASSERT_TRUE(::WriteFile(h, text, static_cast<DWORD>(std::string(text).size()), &n, NULL));
    CloseHandle(h);
}

struct EndToEndCase {
    const char* name;
    sim::Template base;
    const char* target;
    const char* source;
    const char* pending; // what `ntsim show pending` lists
};

TEST(ReplaceAtRestartEndToEnd, ALockedFileIsReplacedByTheRestart) {
    const EndToEndCase cases[] = {
        {"NT: a delayed move", sim::Template::Nt4, kTarget, kSource,
         "delayed move: replace C:\\WINNT\\system32\\WNASPI32.DLL with "
         "C:\\WINNT\\system32\\1a2b3c4d.DLL\n"},
        {"Windows 95: wininit.ini", sim::Template::Win95, "C:\\WINDOWS\\SYSTEM\\WNASPI32.DLL",
         "C:\\WINDOWS\\SYSTEM\\1A2B3C4D.DLL",
         "wininit.ini: replace C:\\WINDOWS\\SYSTEM\\WNASPI32.DLL with "
         "C:\\WINDOWS\\SYSTEM\\1A2B3C4D.DLL\n"},
    };
    for (const EndToEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim::testing::ScopedMachine machine(c.base);
        const std::string dir = machine.dir().string();
        PutFile(c.target, "old");
        PutFile(c.source, "new");
        // The lock comes after both files are written, since a locked target can't be overwritten,
        // as the CopyFileA check below shows.
        EditMachineIni(machine, "locks", c.target, "explorer.exe");

        // Deleting and overwriting both have to fail first; otherwise the test would not show that
        // the restart is needed.
        EXPECT_FALSE(DeleteFileA(c.target)) << "the file is in use";
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_FALSE(CopyFileA(c.source, c.target, FALSE));
        ASSERT_TRUE(QueueReplaceAtRestart(c.source, c.target));
        sim::Detach();

        // Showing the pending work must not carry it out: the restart below still has to find it.
        const NtsimRun shown = Ntsim("show " + dir + " pending");
        EXPECT_EQ(shown.status, 0);
        EXPECT_EQ(shown.output, c.pending);

        const NtsimRun restarted = Ntsim("restart " + dir);
        EXPECT_EQ(restarted.status, 0) << restarted.output;
        // The final line feed is cut off, so the text is found even if the restart's report
        // continues on the same line.
        EXPECT_NE(restarted.output.find(
                      std::string(c.pending).substr(0, std::string(c.pending).size() - 1)),
                  std::string::npos)
            << restarted.output;
        EXPECT_EQ(restarted.output.find("failed"), std::string::npos) << restarted.output;

        machine.Reattach();
        HANDLE h =
            CreateFileA(c.target, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        // One byte more than is ever read, and zeroed, so the content is a terminated string for
        // the comparison.
        char buf[8] = {};
        DWORD n = 0;
        ReadFile(h, buf, sizeof buf - 1, &n, NULL);
        CloseHandle(h);
        EXPECT_STREQ(buf, "new");
        // The source is gone, so the replacement moved the file instead of copying it.
        EXPECT_EQ(GetFileAttributesA(c.source), INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(DeleteFileA(c.target)) << "the lock is gone with the restart";
        sim::Detach();

        // The request is used up by one restart and would not be repeated at the next.
        EXPECT_EQ(Ntsim("show " + dir + " pending").output, "nothing waits for the next start\n");
    }
}

} // namespace
