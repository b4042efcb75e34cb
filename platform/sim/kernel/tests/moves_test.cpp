// MoveFileExA on NT and on Windows 95, the delayed moves it records, and what a restart
// does with them and with wininit.ini.
#include "sim/kernel/machine.h"
#include "sim/kernel/pending.h"
#include "sim/kernel/registry_store.h"
#include "sim/kernel/tests/test_util.h"
#include "sim/restart.h"

#include <functional>
#include <optional>

namespace sim::testing {
namespace {

namespace fs = std::filesystem;

// The strings of PendingFileRenameOperations, each followed by CR LF.
std::string Pending(const ScopedMachine&) {
    std::string text;
    for (const std::string& s : pending::Load())
        text += s + "\r\n";
    return text;
}

DWORD FreeClusters(const char* root) {
    DWORD spc = 0, bps = 0, free = 0, total = 0;
    EXPECT_TRUE(GetDiskFreeSpaceA(root, &spc, &bps, &free, &total));
    return free;
}

// ---- Moves now ----------------------------------------------------------------------

struct MoveCase {
    const char* name;
    std::function<void(ScopedMachine&)> setup; // after C:\TEMP\src.txt ("new") and dst.txt ("old")
    const char* from;
    const char* to;
    DWORD flags;
    DWORD error; // 0: the move succeeds and `to` holds "new"
};

TEST(MoveFileExNowTest, EachCase) {
    const auto readOnly = [](ScopedMachine&) {
        ASSERT_TRUE(SetFileAttributesA("C:\\TEMP\\dst.txt", FILE_ATTRIBUTE_READONLY));
    };
    const auto locked = [](ScopedMachine& m) {
        EditMachineIni(m, [](IniFile& ini) { ini.Set("locks", "C:\\TEMP\\dst.txt", "app"); });
    };
    // Open without delete sharing; the handle goes when the machine is detached.
    const auto open = [](ScopedMachine&) {
        ASSERT_NE(CreateFileA("C:\\TEMP\\dst.txt", GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr),
                  INVALID_HANDLE_VALUE);
    };
    const auto folder = [](ScopedMachine&) {
        ASSERT_TRUE(CreateDirectoryA("C:\\TEMP\\dir", nullptr));
    };
    const MoveCase cases[] = {
        {"a new name", nullptr, "C:\\TEMP\\src.txt", "C:\\TEMP\\new.txt", 0, 0},
        {"an existing target without replace", nullptr, "C:\\TEMP\\src.txt", "C:\\TEMP\\dst.txt", 0,
         ERROR_ALREADY_EXISTS},
        {"an existing target replaced", nullptr, "C:\\TEMP\\src.txt", "C:\\TEMP\\dst.txt",
         MOVEFILE_REPLACE_EXISTING, 0},
        {"replacing under another letter case", nullptr, "C:\\TEMP\\src.txt", "c:\\temp\\DST.TXT",
         MOVEFILE_REPLACE_EXISTING, 0},
        {"a read-only target", readOnly, "C:\\TEMP\\src.txt", "C:\\TEMP\\dst.txt",
         MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
        {"a target held open", open, "C:\\TEMP\\src.txt", "C:\\TEMP\\dst.txt",
         MOVEFILE_REPLACE_EXISTING, ERROR_SHARING_VIOLATION},
        {"a target a program holds", locked, "C:\\TEMP\\src.txt", "C:\\TEMP\\dst.txt",
         MOVEFILE_REPLACE_EXISTING, ERROR_SHARING_VIOLATION},
        {"a folder as the target", folder, "C:\\TEMP\\src.txt", "C:\\TEMP\\dir",
         MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
        {"another drive without copying", nullptr, "C:\\TEMP\\src.txt", "A:\\src.txt", 0,
         ERROR_NOT_SAME_DEVICE},
        {"another drive with copying", nullptr, "C:\\TEMP\\src.txt", "A:\\src.txt",
         MOVEFILE_COPY_ALLOWED, 0},
        {"a missing source", nullptr, "C:\\TEMP\\none.txt", "C:\\TEMP\\x.txt", 0,
         ERROR_FILE_NOT_FOUND},
        {"no target without a delay", nullptr, "C:\\TEMP\\src.txt", nullptr, 0,
         ERROR_INVALID_PARAMETER},
        {"an unknown flag", nullptr, "C:\\TEMP\\src.txt", "C:\\TEMP\\x.txt", 0x100,
         ERROR_INVALID_PARAMETER},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedMachine machine;
        MakeFile("C:\\TEMP\\src.txt", "new");
        MakeFile("C:\\TEMP\\dst.txt", "old");
        if (c.setup)
            c.setup(machine);
        SetLastError(kPoison);
        const BOOL ok = MoveFileExA(c.from, c.to, c.flags);
        if (c.error) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(GetLastError(), c.error);
            EXPECT_EQ(ReadAll("C:\\TEMP\\src.txt"), "new") << "the source stays";
            EXPECT_EQ(ReadAll("C:\\TEMP\\dst.txt"), "old") << "the target stays";
            continue;
        }
        EXPECT_TRUE(ok) << GetLastError();
        EXPECT_EQ(ReadAll(c.to), "new");
        EXPECT_EQ(GetFileAttributesA("C:\\TEMP\\src.txt"), INVALID_FILE_ATTRIBUTES);
    }
}

TEST(MoveFileExNowTest, ReplacingGivesBackTheOldFileAndItsAttributes) {
    ScopedMachine machine;
    MakeFile("C:\\TEMP\\src.txt", "new");
    MakeFile("C:\\TEMP\\dst.txt", "old");
    ASSERT_TRUE(SetFileAttributesA("C:\\TEMP\\dst.txt", FILE_ATTRIBUTE_HIDDEN));
    const DWORD before = FreeClusters("C:\\");
    ASSERT_TRUE(MoveFileExA("C:\\TEMP\\src.txt", "c:\\temp\\DST.TXT", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(FreeClusters("C:\\"), before + 1) << "the replaced file's cluster is free";
    EXPECT_EQ(GetFileAttributesA("C:\\TEMP\\dst.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE))
        << "the source's attributes, not the replaced file's";
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA("C:\\TEMP\\d*", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "DST.TXT") << "the name as written";
    EXPECT_FALSE(FindNextFileA(h, &data)) << "one file, not two";
    FindClose(h);
}

// ---- Delayed moves ------------------------------------------------------------------

struct DelayCase {
    const char* name;
    const char* from;
    const char* to;
    DWORD flags;
    DWORD error;
    const char* recorded; // the list afterwards
};

TEST(MoveFileExDelayTest, RecordsWhatNtRecords) {
    constexpr DWORD kDelay = MOVEFILE_DELAY_UNTIL_REBOOT;
    const DelayCase cases[] = {
        {"a replace", "C:\\TEMP\\new.dll", "C:\\WINNT\\system32\\x.dll",
         kDelay | MOVEFILE_REPLACE_EXISTING, 0,
         "\\??\\C:\\TEMP\\new.dll\r\n!\\??\\C:\\WINNT\\system32\\x.dll\r\n"},
        {"a move", "C:\\TEMP\\new.dll", "C:\\WINNT\\x.dll", kDelay, 0,
         "\\??\\C:\\TEMP\\new.dll\r\n\\??\\C:\\WINNT\\x.dll\r\n"},
        {"a delete", "C:\\TEMP\\old.dll", nullptr, kDelay, 0, "\\??\\C:\\TEMP\\old.dll\r\n\r\n"},
        {"full paths", "c:\\temp\\.\\sub\\..\\n.dll", "C:/WINNT/x.dll", kDelay, 0,
         "\\??\\c:\\temp\\n.dll\r\n\\??\\C:\\WINNT\\x.dll\r\n"},
        {"copying cannot be delayed", "C:\\TEMP\\new.dll", "C:\\WINNT\\x.dll",
         kDelay | MOVEFILE_COPY_ALLOWED, ERROR_INVALID_PARAMETER, ""},
        {"a line break in the source", "C:\\TEMP\\a\r\nb.dll", "C:\\WINNT\\x.dll", kDelay,
         ERROR_INVALID_NAME, ""},
        {"a line break in the target", "C:\\TEMP\\a.dll", "C:\\WINNT\\x\n.dll", kDelay,
         ERROR_INVALID_NAME, ""},
        {"a network path", "\\\\server\\share\\a.dll", "C:\\WINNT\\x.dll", kDelay,
         ERROR_BAD_NETPATH, ""},
    };
    for (const DelayCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedMachine machine;
        SetLastError(kPoison);
        const BOOL ok = MoveFileExA(c.from, c.to, c.flags);
        EXPECT_EQ(ok, c.error == 0);
        if (c.error) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        EXPECT_EQ(Pending(machine), c.recorded);
    }
}

TEST(MoveFileExDelayTest, ADeleteIsAnEmptyStringInsideTheValue) {
    ScopedMachine machine;
    ASSERT_TRUE(MoveFileExA("C:\\TEMP\\old.dll", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    ASSERT_TRUE(MoveFileExA("C:\\TEMP\\a.dll", "C:\\TEMP\\b.dll", MOVEFILE_DELAY_UNTIL_REBOOT));
    const auto value = registry::GetValue(pending::kKey, pending::kValue);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, static_cast<DWORD>(REG_MULTI_SZ));
    const std::string bytes(value->data.begin(), value->data.end());
    static const char kExpected[] = "\\??\\C:\\TEMP\\old.dll\0\0\\??\\C:\\TEMP\\a.dll\0"
                                    "\\??\\C:\\TEMP\\b.dll\0";
    EXPECT_EQ(bytes, std::string(kExpected, sizeof kExpected)) << "pairs, then one more zero";
    EXPECT_EQ(PendingOperations().size(), 2u) << "the move after the delete is not lost";
    machine.Reattach();
    EXPECT_EQ(PendingOperations().size(), 2u) << "registry.reg keeps it for the next process";
}

TEST(MoveFileExDelayTest, NeedsNeitherAnExistingNorAFreeSource) {
    ScopedMachine machine;
    MakeFile("C:\\TEMP\\held.dll", "x");
    EditMachineIni(machine, [](IniFile& ini) { ini.Set("locks", "C:\\TEMP\\held.dll", "app"); });
    EXPECT_TRUE(MoveFileExA("C:\\TEMP\\held.dll", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    EXPECT_TRUE(MoveFileExA("C:\\TEMP\\none.dll", "C:\\TEMP\\x.dll", MOVEFILE_DELAY_UNTIL_REBOOT));
    EXPECT_EQ(ReadAll("C:\\TEMP\\held.dll"), "x") << "nothing happens before the restart";

    const std::vector<PendingOperation> ops = PendingOperations();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].kind, PendingKind::Delete);
    EXPECT_EQ(ops[0].source, "C:\\TEMP\\held.dll");
    EXPECT_EQ(ops[1].kind, PendingKind::Move);
    EXPECT_EQ(ops[1].target, "C:\\TEMP\\x.dll");
}

TEST(MoveFileExDelayTest, RefusedWithoutDelayedMoves) {
    ScopedMachine machine;
    EditMachineIni(machine, [](IniFile& ini) { ini.Set("system", "DelayedMoves", "0"); });
    MakeFile("C:\\TEMP\\a.txt");
    SetLastError(kPoison);
    EXPECT_FALSE(MoveFileExA("C:\\TEMP\\a.txt", "C:\\TEMP\\b.txt", MOVEFILE_DELAY_UNTIL_REBOOT));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
    EXPECT_EQ(Pending(machine), "");
    EXPECT_TRUE(MoveFileExA("C:\\TEMP\\a.txt", "C:\\TEMP\\b.txt", 0)) << "moves now still work";
}

TEST(MoveFileExWin95Test, NotImplementedWhateverTheFlags) {
    ScopedMachine machine(Template::Win95);
    MakeFile("C:\\WINDOWS\\TEMP\\a.txt", "a");
    const DWORD flags[] = {0, MOVEFILE_REPLACE_EXISTING, MOVEFILE_COPY_ALLOWED,
                           MOVEFILE_DELAY_UNTIL_REBOOT,
                           MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING};
    for (const DWORD f : flags) {
        SCOPED_TRACE(f);
        SetLastError(kPoison);
        EXPECT_FALSE(MoveFileExA("C:\\WINDOWS\\TEMP\\a.txt", "C:\\WINDOWS\\TEMP\\b.txt", f));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
    }
    EXPECT_EQ(ReadAll("C:\\WINDOWS\\TEMP\\a.txt"), "a");
    EXPECT_EQ(Pending(machine), "");
    EXPECT_TRUE(MoveFileA("C:\\WINDOWS\\TEMP\\a.txt", "C:\\WINDOWS\\TEMP\\b.txt"))
        << "MoveFile is there";
}

// ---- Restart ------------------------------------------------------------------------

struct Outcome {
    PendingKind kind;
    std::string source;
    DWORD error;
};

std::vector<Outcome> Outcomes(const std::vector<BootAction>& actions) {
    std::vector<Outcome> out;
    for (const BootAction& a : actions)
        out.push_back({a.operation.kind, a.operation.source, a.error});
    return out;
}

void ExpectOutcomes(const std::vector<BootAction>& actions, const std::vector<Outcome>& expected) {
    const std::vector<Outcome> got = Outcomes(actions);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("action " + std::to_string(i) + " " + expected[i].source);
        EXPECT_EQ(got[i].kind, expected[i].kind);
        EXPECT_EQ(got[i].source, expected[i].source);
        EXPECT_EQ(got[i].error, expected[i].error);
    }
}

TEST(RestartTest, CarriesOutDelayedMovesInOrder) {
    ScopedMachine machine;
    constexpr DWORD kDelay = MOVEFILE_DELAY_UNTIL_REBOOT;
    constexpr DWORD kReplace = kDelay | MOVEFILE_REPLACE_EXISTING;
    MakeFile("C:\\WINNT\\system32\\x.dll", "old");
    MakeFile("C:\\TEMP\\x.tmp", "new");
    MakeFile("C:\\TEMP\\y.tmp", "y");
    MakeFile("C:\\TEMP\\kept.txt", "kept");
    MakeFile("C:\\TEMP\\gone.txt");
    ASSERT_TRUE(CreateDirectoryA("C:\\TEMP\\empty", nullptr));
    ASSERT_TRUE(CreateDirectoryA("C:\\TEMP\\full", nullptr));
    MakeFile("C:\\TEMP\\full\\f");
    MakeFile("C:\\TEMP\\a.txt", "a");
    EditMachineIni(machine, [](IniFile& ini) {
        ini.Set("locks", "C:\\WINNT\\system32\\x.dll", "explorer.exe");
    });
    ASSERT_TRUE(MoveFileExA("C:\\TEMP\\x.tmp", "C:\\WINNT\\system32\\x.dll", kReplace));
    ASSERT_TRUE(MoveFileExA("C:\\TEMP\\y.tmp", "C:\\TEMP\\kept.txt", kDelay));
    ASSERT_TRUE(MoveFileExA("C:\\TEMP\\gone.txt", nullptr, kDelay));
    ASSERT_TRUE(MoveFileExA("C:\\TEMP\\empty", nullptr, kDelay));
    ASSERT_TRUE(MoveFileExA("C:\\TEMP\\full", nullptr, kDelay));
    ASSERT_TRUE(MoveFileExA("C:\\TEMP\\none.tmp", "C:\\TEMP\\n.txt", kDelay));
    ASSERT_TRUE(MoveFileExA("C:\\TEMP\\a.txt", "C:\\TEMP\\b.txt", kDelay));
    ASSERT_TRUE(MoveFileExA("C:\\TEMP\\b.txt", "C:\\TEMP\\c.txt", kDelay));
    ASSERT_TRUE(MoveFileExA("C:\\TEMP\\c.txt", "A:\\c.txt", kDelay));
    WriteHostFile(machine.dir() / "runtime.ini", "[services]\r\nAspi32=running\r\n");

    const std::vector<BootAction> actions = Restart(machine.dir());
    ExpectOutcomes(actions, {
                                {PendingKind::Replace, "C:\\TEMP\\x.tmp", 0},
                                {PendingKind::Move, "C:\\TEMP\\y.tmp", ERROR_ALREADY_EXISTS},
                                {PendingKind::Delete, "C:\\TEMP\\gone.txt", 0},
                                {PendingKind::Delete, "C:\\TEMP\\empty", 0},
                                {PendingKind::Delete, "C:\\TEMP\\full", ERROR_DIR_NOT_EMPTY},
                                {PendingKind::Move, "C:\\TEMP\\none.tmp", ERROR_FILE_NOT_FOUND},
                                {PendingKind::Move, "C:\\TEMP\\a.txt", 0},
                                {PendingKind::Move, "C:\\TEMP\\b.txt", 0},
                                {PendingKind::Move, "C:\\TEMP\\c.txt", ERROR_NOT_SAME_DEVICE},
                            });
    EXPECT_FALSE(IsAttached()) << "a restart ends every program";

    machine.Reattach();
    EXPECT_EQ(ReadAll("C:\\WINNT\\system32\\x.dll"), "new") << "the held file was replaced";
    EXPECT_EQ(ReadAll("C:\\TEMP\\kept.txt"), "kept") << "no replace marker";
    EXPECT_EQ(GetFileAttributesA("C:\\TEMP\\gone.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA("C:\\TEMP\\empty"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(ReadAll("C:\\TEMP\\c.txt"), "a") << "in order: a to b, then b to c";
    EXPECT_TRUE(PendingOperations().empty()) << "the list is forgotten";
    EXPECT_FALSE(registry::GetValue(pending::kKey, pending::kValue)) << "the value is gone";
    EXPECT_TRUE(CurrentMachine().locks().empty()) << "no program holds a file";
    EXPECT_EQ(ReadHostFile(machine.dir() / "runtime.ini"), "");
    EXPECT_TRUE(DeleteFileA("C:\\WINNT\\system32\\x.dll"));
}

struct WininitCase {
    const char* name;
    const char* wininit;
    std::vector<Outcome> outcomes; // without the final rename to wininit.bak
    std::vector<std::pair<const char*, const char*>> after; // file, contents (nullptr: gone)
};

TEST(RestartTest, ProcessesWininitAsWindows95Does) {
    const WininitCase cases[] = {
        {"a replace and a delete",
         "[rename]\r\nC:\\WINDOWS\\SYSTEM\\X.DLL=C:\\WINDOWS\\TEMP\\X.TMP\r\n"
         "NUL=C:\\WINDOWS\\TEMP\\OLD.TXT\r\n",
         {{PendingKind::Replace, "C:\\WINDOWS\\TEMP\\X.TMP", 0},
          {PendingKind::Delete, "C:\\WINDOWS\\TEMP\\OLD.TXT", 0}},
         {{"C:\\WINDOWS\\SYSTEM\\X.DLL", "new"}, {"C:\\WINDOWS\\TEMP\\OLD.TXT", nullptr}}},
        {"other sections, comments, blanks and spaces",
         "[other]\nC:\\A.TXT=C:\\WINDOWS\\TEMP\\X.TMP\n; comment\n\n [Rename] \n"
         "  C:\\NEW.TXT  =  C:\\WINDOWS\\TEMP\\X.TMP  \nnot an entry\n",
         {{PendingKind::Replace, "C:\\WINDOWS\\TEMP\\X.TMP", 0}},
         {{"C:\\NEW.TXT", "new"}, {"C:\\A.TXT", "a"}}},
        {"in order",
         "[rename]\r\nC:\\B.TXT=C:\\WINDOWS\\TEMP\\X.TMP\r\nC:\\C.TXT=C:\\B.TXT\r\n",
         {{PendingKind::Replace, "C:\\WINDOWS\\TEMP\\X.TMP", 0},
          {PendingKind::Replace, "C:\\B.TXT", 0}},
         {{"C:\\C.TXT", "new"}, {"C:\\B.TXT", nullptr}}},
        {"a line break inside an entry",
         "[rename]\r\nC:\\WINDOWS\\SYSTEM\\X.DLL=C:\\WINDOWS\\TEMP\\X.TMP\rNUL=C:\\IO.SYS\r\n",
         {{PendingKind::Replace, "C:\\WINDOWS\\TEMP\\X.TMP\rNUL=C:\\IO.SYS", ERROR_INVALID_NAME}},
         {{"C:\\WINDOWS\\SYSTEM\\X.DLL", "old"}, {"C:\\IO.SYS", "io"}}},
        {"an empty side",
         "[rename]\r\n=C:\\IO.SYS\r\nNUL=\r\n",
         {{PendingKind::Replace, "C:\\IO.SYS", ERROR_INVALID_NAME},
          {PendingKind::Delete, "", ERROR_INVALID_NAME}},
         {{"C:\\IO.SYS", "io"}}},
        {"another drive",
         "[rename]\r\nA:\\X.DLL=C:\\WINDOWS\\TEMP\\X.TMP\r\n",
         {{PendingKind::Replace, "C:\\WINDOWS\\TEMP\\X.TMP", ERROR_NOT_SAME_DEVICE}},
         {{"C:\\WINDOWS\\TEMP\\X.TMP", "new"}}},
        {"no rename section", "[other]\r\nk=v\r\n", {}, {}},
    };
    for (const WininitCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedMachine machine(Template::Win95);
        MakeFile("C:\\WINDOWS\\SYSTEM\\X.DLL", "old");
        MakeFile("C:\\WINDOWS\\TEMP\\X.TMP", "new");
        MakeFile("C:\\WINDOWS\\TEMP\\OLD.TXT");
        MakeFile("C:\\IO.SYS", "io");
        MakeFile("C:\\A.TXT", "a");
        MakeFile("C:\\WINDOWS\\wininit.bak", "older");
        WriteHostFile(machine.HostPath("C:\\WINDOWS\\wininit.ini"), c.wininit);

        // What waits, with the entries a start refuses marked as such.
        const std::vector<PendingOperation> waiting = PendingOperations();
        ASSERT_EQ(waiting.size(), c.outcomes.size());
        for (std::size_t i = 0; i < waiting.size(); ++i)
            EXPECT_EQ(waiting[i].refused,
                      c.outcomes[i].error == ERROR_INVALID_NAME ? c.outcomes[i].error : 0u)
                << "entry " << i;

        std::vector<Outcome> expected = c.outcomes;
        expected.push_back({PendingKind::Replace, "C:\\WINDOWS\\wininit.ini", 0});
        ExpectOutcomes(Restart(machine.dir()), expected);

        machine.Reattach();
        for (const auto& [file, contents] : c.after) {
            if (contents) {
                EXPECT_EQ(ReadAll(file), contents) << file;
            } else {
                EXPECT_EQ(GetFileAttributesA(file), INVALID_FILE_ATTRIBUTES) << file;
            }
        }
        EXPECT_EQ(GetFileAttributesA("C:\\WINDOWS\\wininit.ini"), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(ReadAll("C:\\WINDOWS\\wininit.bak"), c.wininit) << "kept, replacing the old";
        EXPECT_TRUE(PendingOperations().empty());
    }
}

TEST(RestartTest, WithNothingPendingOnlyClears) {
    ScopedMachine machine;
    EditMachineIni(machine, [](IniFile& ini) { ini.Set("locks", "C:\\TEMP\\a.dll", "app"); });
    EXPECT_TRUE(Restart(machine.dir()).empty());
    IniFile ini;
    ASSERT_TRUE(ini.Load(machine.dir() / "machine.ini"));
    EXPECT_TRUE(ini.HasSection("locks")) << "the section stays, with its comment";
    EXPECT_TRUE(ini.Entries("locks").empty());
    EXPECT_FALSE(fs::exists(machine.HostPath("C:\\WINNT\\wininit.bak")));
}

TEST(RestartTest, RefusesAFolderThatIsNoMachine) {
    ScopedMachine machine;
    const fs::path empty = machine.dir() / "drives" / "c" / "TEMP";
    EXPECT_THROW(Restart(empty), MachineError);
    EXPECT_THROW(Restart(machine.dir() / "none"), MachineError);
}

} // namespace
} // namespace sim::testing
