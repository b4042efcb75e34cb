// Libraries loaded at run time, the status library's model, and WinExec.
#include "sim/kernel/journal.h"
#include "sim/kernel/modules.h"
#include "sim/kernel/pe_writer.h"
#include "sim/kernel/tests/test_util.h"

#include <filesystem>

namespace sim::testing {
namespace {

typedef BOOL(WINAPI* InstallStatusMifProc)(LPSTR, LPSTR, LPSTR, LPSTR, LPSTR, LPSTR, LPSTR, BOOL);

constexpr const char* kSystemMif = "C:\\WINNT\\system32\\ismif32.dll";

void WritePe(const std::filesystem::path& host, pe::ImageKind kind = pe::ImageKind::Dll) {
    std::filesystem::create_directories(host.parent_path());
    pe::ImageOptions options;
    options.kind = kind;
    ASSERT_TRUE(pe::WriteImage(host, options)) << host;
}

std::string ModuleFileName(HMODULE h) {
    char name[MAX_PATH] = {};
    return GetModuleFileNameA(h, name, sizeof name) ? std::string(name) : std::string("<none>");
}

void SetPrograms(ScopedMachine& machine, const char* state, const char* result) {
    EditMachineIni(machine, [&](IniFile& ini) {
        ini.Set("programs", "StatusMif", state);
        ini.Set("programs", "StatusMifResult", result);
    });
}

class ModulesTest : public MachineTest {};

TEST_F(ModulesTest, LoadsAreCountedAndTheLastFreeUnloads) {
    HMODULE h = LoadLibraryA("ismif32.dll");
    ASSERT_NE(h, nullptr) << GetLastError();
    EXPECT_NE(h, GetModuleHandleA(nullptr));
    EXPECT_EQ(ModuleFileName(h), kSystemMif);
    // The same library by another spelling is the same module, counted again.
    EXPECT_EQ(LoadLibraryA("ISMIF32"), h);
    EXPECT_EQ(LoadLibraryA(kSystemMif), h);
    EXPECT_EQ(GetModuleHandleA("IsMif32.DLL"), h);
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(GetModuleHandleA("ismif32"), h) << "one load left";
    EXPECT_NE(GetProcAddress(h, "InstallStatusMIF"), nullptr);
    EXPECT_TRUE(FreeLibrary(h));

    SetLastError(kPoison);
    EXPECT_EQ(GetModuleHandleA("ismif32.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    SetLastError(kPoison);
    EXPECT_FALSE(FreeLibrary(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    SetLastError(kPoison);
    EXPECT_EQ(GetProcAddress(h, "InstallStatusMIF"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    SetLastError(kPoison);
    EXPECT_EQ(GetModuleFileNameA(h, nullptr, 0), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

    // Loaded again, it is a new module; the program's own module is never unloaded.
    HMODULE again = LoadLibraryA("ismif32.dll");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(FreeLibrary(again));
    EXPECT_TRUE(FreeLibrary(GetModuleHandleA(nullptr)));
    EXPECT_EQ(ModuleFileName(GetModuleHandleA(nullptr)), "A:\\SETUP.EXE");
}

TEST_F(ModulesTest, DetachingForgetsTheLoadedLibraries) {
    ASSERT_NE(LoadLibraryA("ismif32.dll"), nullptr);
    machine_.Reattach();
    EXPECT_EQ(GetModuleHandleA("ismif32.dll"), nullptr);
}

TEST_F(ModulesTest, LibrariesThatDoNotLoad) {
    std::filesystem::copy_file(machine_.HostPath(kSystemMif),
                               machine_.HostPath("C:\\WINNT\\system32\\other.dll"));
    WriteHostFile(machine_.HostPath("C:\\WINNT\\system32\\text.dll"), "not an image");
    struct Case {
        const char* what;
        const char* name;
        const char* statusMif; // [programs] StatusMif
        bool removeFile;       // the status library's file deleted
        DWORD error;
    } cases[] = {
        {"no such file", "nosuch.dll", "installed", false, ERROR_MOD_NOT_FOUND},
        {"no such folder", "C:\\NOWHERE\\ismif32.dll", "installed", false, ERROR_MOD_NOT_FOUND},
        {"an image the machine has no model for", "other.dll", "installed", false,
         ERROR_MOD_NOT_FOUND},
        {"a file that is no image", "text", "installed", false, ERROR_BAD_EXE_FORMAT},
        {"the status library missing, its file still there", "ismif32.dll", "missing", false,
         ERROR_MOD_NOT_FOUND},
        {"the status library installed, its file deleted", "ismif32.dll", "installed", true,
         ERROR_MOD_NOT_FOUND},
        {"a bad setting", "ismif32.dll", "yes", false, ERROR_MOD_NOT_FOUND},
        {"the trailing dot means no extension", "ismif32.", "installed", false,
         ERROR_MOD_NOT_FOUND},
        {"an empty name", "", "installed", false, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SetPrograms(machine_, c.statusMif, "1");
        const std::filesystem::path mif = machine_.HostPath(kSystemMif);
        const std::filesystem::path saved = machine_.dir() / "saved.dll";
        if (c.removeFile)
            std::filesystem::rename(mif, saved);
        SetLastError(kPoison);
        EXPECT_EQ(LoadLibraryA(c.name), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
        if (c.removeFile)
            std::filesystem::rename(saved, mif);
    }
    SetLastError(kPoison);
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(ModulesTest, SearchOrder) {
    struct Case {
        const char* what;
        const char* copyTo; // a copy of the status library
        const char* module;
        const char* current;
        const char* expected;
    } cases[] = {
        {"the system folder", nullptr, "A:\\SETUP.EXE", "A:\\", kSystemMif},
        // The name keeps the letter case it was asked for with, as on Windows.
        {"the program's folder first", "C:\\APPS\\Prog\\ISMIF32.DLL", "C:\\APPS\\Prog\\SETUP.EXE",
         "C:\\APPS\\Cur", "C:\\APPS\\Prog\\ismif32.dll"},
        {"then the current directory", "C:\\APPS\\Cur\\ismif32.dll", "A:\\SETUP.EXE",
         "C:\\APPS\\Cur", "C:\\APPS\\Cur\\ismif32.dll"},
        {"then the system folder before the Windows folder", "C:\\WINNT\\ismif32.dll",
         "A:\\SETUP.EXE", "C:\\APPS\\Cur", kSystemMif},
    };
    std::filesystem::create_directories(machine_.HostPath("C:\\APPS\\Prog"));
    std::filesystem::create_directories(machine_.HostPath("C:\\APPS\\Cur"));
    for (const Case& c : cases) {
        if (c.copyTo)
            std::filesystem::copy_file(machine_.HostPath(kSystemMif), machine_.HostPath(c.copyTo));
        AttachOptions options;
        options.modulePath = c.module;
        options.currentDirectory = c.current;
        machine_.Reattach(options);
        HMODULE h = LoadLibraryA("ismif32");
        ASSERT_NE(h, nullptr) << c.what << " " << GetLastError();
        EXPECT_EQ(ModuleFileName(h), c.expected) << c.what;
        EXPECT_TRUE(FreeLibrary(h));
        if (c.copyTo)
            std::filesystem::remove(machine_.HostPath(c.copyTo));
    }
}

TEST_F(ModulesTest, EntriesAreFoundByTheirExactName) {
    HMODULE h = LoadLibraryA("ismif32.dll");
    ASSERT_NE(h, nullptr);
    struct Case {
        HMODULE module;
        LPCSTR name;
        DWORD error; // 0: found
    } cases[] = {
        {h, "InstallStatusMIF", 0},
        {h, "installstatusmif", ERROR_PROC_NOT_FOUND},
        {h, "InstallStatusMIFA", ERROR_PROC_NOT_FOUND},
        {h, MAKEINTRESOURCE(1), ERROR_PROC_NOT_FOUND},
        {nullptr, "WinMain", ERROR_PROC_NOT_FOUND},
        {GetModuleHandleA(nullptr), "InstallStatusMIF", ERROR_PROC_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SetLastError(kPoison);
        const FARPROC proc = GetProcAddress(c.module, c.name);
        EXPECT_EQ(proc != nullptr, c.error == 0) << c.error;
        if (c.error) {
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
    EXPECT_TRUE(FreeLibrary(h));

    SetPrograms(machine_, "no-entry", "1");
    h = LoadLibraryA("ismif32.dll");
    ASSERT_NE(h, nullptr) << "the library itself is there";
    SetLastError(kPoison);
    EXPECT_EQ(GetProcAddress(h, "InstallStatusMIF"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_TRUE(FreeLibrary(h));
}

TEST_F(ModulesTest, TheStatusReportIsJournalledAndAnsweredAsTheMachineSays) {
    struct Case {
        const char* result; // [programs] StatusMifResult
        BOOL expected;
    } cases[] = {{"1", TRUE}, {"0", FALSE}};
    for (const Case& c : cases) {
        SetPrograms(machine_, "installed", c.result);
        HMODULE h = LoadLibraryA("ismif32.dll");
        ASSERT_NE(h, nullptr);
        auto report = reinterpret_cast<InstallStatusMifProc>(
            reinterpret_cast<void (*)()>(GetProcAddress(h, "InstallStatusMIF")));
        ASSERT_NE(report, nullptr);
        char mif[] = "WNSETUP";
        char manufacturer[] = "";
        char product[] = "Wn\tAspi\n32";
        char version[] = "1.5";
        char locale[] = "ENU";
        char message[] = "C:\\temp\\x\r";
        EXPECT_EQ(report(mif, manufacturer, product, version, locale, nullptr, message, FALSE),
                  c.expected);
        EXPECT_TRUE(FreeLibrary(h));
        const JournalEntry e = ReadJournal().back();
        EXPECT_EQ(e.kind, "status-mif");
        EXPECT_EQ(e.fields, (std::vector<std::string>{"WNSETUP", "", "Wn\tAspi\n32", "1.5", "ENU",
                                                      "<null>", "C:\\temp\\x\r", "0", c.result}));
    }
    const std::string log = ReadHostFile(machine_.dir() / "journal.log");
    EXPECT_NE(log.find("\tstatus-mif\tWNSETUP\t\tWn\\tAspi\\n32\t1.5\tENU\t<null>\t"
                       "C:\\\\temp\\x\\r\t0\t0\n"),
              std::string::npos)
        << log;
}

TEST(StatusMifSettings, Read) {
    struct Case {
        const char* state;  // nullptr: no key
        const char* result; // nullptr: no key
        StatusMifState expected;
        BOOL answer;
        bool error;
    } cases[] = {
        {nullptr, nullptr, StatusMifState::Missing, TRUE, false},
        {"installed", nullptr, StatusMifState::Installed, TRUE, false},
        {"Installed", "0", StatusMifState::Installed, FALSE, false},
        {"no-entry", "1", StatusMifState::NoEntry, TRUE, false},
        {"missing", "1", StatusMifState::Missing, TRUE, false},
        {"yes", "1", StatusMifState::Missing, TRUE, true},
        {"installed", "TRUE", StatusMifState::Missing, TRUE, true},
    };
    for (const Case& c : cases) {
        IniFile ini;
        if (c.state)
            ini.Set("programs", "StatusMif", c.state);
        if (c.result)
            ini.Set("programs", "StatusMifResult", c.result);
        const StatusMifSettings s = ReadStatusMif(ini);
        const std::string what =
            std::string(c.state ? c.state : "-") + "/" + (c.result ? c.result : "-");
        EXPECT_EQ(s.state, c.expected) << what;
        EXPECT_EQ(s.result, c.answer) << what;
        EXPECT_EQ(!s.error.empty(), c.error) << what;
    }
}

TEST(StatusMifTemplates, FreshMachines) {
    struct Case {
        Template base;
        const char* file;
        bool loads;
    } cases[] = {
        {Template::Nt4, kSystemMif, true},
        {Template::Nt351, kSystemMif, true},
        {Template::Win95, "C:\\WINDOWS\\SYSTEM\\ismif32.dll", false},
    };
    for (const Case& c : cases) {
        ScopedMachine machine(c.base);
        EXPECT_EQ(std::filesystem::exists(machine.HostPath(c.file)), c.loads) << c.file;
        HMODULE h = LoadLibraryA("ismif32.dll");
        EXPECT_EQ(h != nullptr, c.loads) << c.file;
        if (h) {
            EXPECT_TRUE(FreeLibrary(h));
        }
    }
}

class WinExecTest : public MachineTest {
protected:
    void SetUp() override {
        WritePe(machine_.HostPath("C:\\WINNT\\system32\\_vwdinst.exe"), pe::ImageKind::Gui);
        WritePe(machine_.HostPath("C:\\Program Files\\My App\\run.exe"), pe::ImageKind::Gui);
        WriteHostFile(machine_.HostPath("C:\\WINNT\\system32\\notes.exe"), "text");
    }
};

TEST_F(WinExecTest, ResultsAndJournalLines) {
    struct Case {
        const char* commandLine;
        UINT show;
        UINT result;
        const char* showField;
        const char* program; // journalled program file, "" when none
    } cases[] = {
        {"C:\\WINNT\\system32\\_vwdinst.exe /U /PP:A:\\SETUP.INI", SW_SHOW, 33, "SW_SHOW",
         "C:\\WINNT\\system32\\_vwdinst.exe"},
        {"_vwdinst /U", SW_SHOWNORMAL, 33, "SW_SHOWNORMAL", "C:\\WINNT\\system32\\_vwdinst.exe"},
        {"  \"C:\\Program Files\\My App\\run.exe\" -x", SW_HIDE, 33, "SW_HIDE",
         "C:\\Program Files\\My App\\run.exe"},
        {"C:\\Program Files\\My App\\run -x", 42, 33, "42", "C:\\Program Files\\My App\\run.exe"},
        {"C:\\WINNT\\system32\\missing.exe /U", SW_SHOW, ERROR_FILE_NOT_FOUND, "SW_SHOW", ""},
        {"C:\\NOWHERE\\x.exe", SW_SHOW, ERROR_PATH_NOT_FOUND, "SW_SHOW", ""},
        {" /U /PP:A:\\SETUP.INI", SW_SHOW, ERROR_FILE_NOT_FOUND, "SW_SHOW", ""},
        {"notes", SW_SHOW, ERROR_BAD_FORMAT, "SW_SHOW", ""},
        {"", SW_SHOW, ERROR_FILE_NOT_FOUND, "SW_SHOW", ""},
    };
    for (const Case& c : cases) {
        SetLastError(kPoison);
        EXPECT_EQ(WinExec(c.commandLine, c.show), c.result) << c.commandLine;
        EXPECT_EQ(GetLastError(), c.result > 31 ? 0u : c.result) << c.commandLine;
        const JournalEntry e = ReadJournal().back();
        EXPECT_EQ(e.kind, "exec");
        const std::string program = c.result == ERROR_BAD_FORMAT
                                        ? std::string("C:\\WINNT\\system32\\notes.exe")
                                        : std::string(c.program);
        EXPECT_EQ(e.fields, (std::vector<std::string>{c.commandLine, c.showField,
                                                      std::to_string(c.result), program}))
            << c.commandLine;
    }
}

} // namespace
} // namespace sim::testing
