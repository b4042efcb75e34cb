// Libraries loaded at run time (LoadLibraryA, GetProcAddress, FreeLibrary), their models,
// and WinExec.
#include "sim/kernel/modules.h"

#include "sim/kernel/charset.h"
#include "sim/kernel/journal.h"
#include "sim/kernel/machine.h"
#include "sim/kernel/paths.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace sim {
namespace {

using Exports = std::vector<std::pair<std::string, FARPROC>>;

// ---- The status library's model -------------------------------------------------------

std::string ArgText(LPCSTR text) {
    return text ? std::string(text) : std::string("<null>");
}

// The installation status report of the systems-management software. The real library
// writes a status MIF file for the management server to collect; here the report is an
// event in journal.log, and the answer is the machine's.
BOOL WINAPI InstallStatusMIF(LPSTR szMifName, LPSTR szManufacturer, LPSTR szProduct,
                             LPSTR szVersion, LPSTR szLocale, LPSTR szSerialNumber,
                             LPSTR szStatusMessage, BOOL bSuccess) {
    const BOOL result = ReadStatusMif(CurrentMachine().config()).result;
    Journal("status-mif", ArgText(szMifName), ArgText(szManufacturer), ArgText(szProduct),
            ArgText(szVersion), ArgText(szLocale), ArgText(szSerialNumber),
            ArgText(szStatusMessage), std::to_string(bSuccess), std::to_string(result));
    return result;
}

// The exports of the library model for a file name (lower case), as this machine has
// it; nullopt when the machine has no such library.
std::optional<Exports> ModelFor(const std::string& fileName) {
    if (fileName == kStatusMifLibrary) {
        const StatusMifSettings s = ReadStatusMif(CurrentMachine().config());
        if (!s.error.empty())
            std::fprintf(stderr, "simulated machine: machine.ini [programs]: %s\n",
                         s.error.c_str());
        switch (s.state) {
        case StatusMifState::Missing:
            return std::nullopt;
        case StatusMifState::NoEntry:
            return Exports{};
        case StatusMifState::Installed:
            // Through void (*)(void), the type GCC takes as "any function" in casts.
            return Exports{{kStatusMifEntry, reinterpret_cast<FARPROC>(
                                                 reinterpret_cast<void (*)()>(&InstallStatusMIF))}};
        }
    }
    return std::nullopt;
}

// ---- The process's loaded libraries -----------------------------------------------------

struct LoadedModule {
    HMODULE handle = nullptr;
    std::string path;     // full Windows path of the file it was loaded from
    std::string fileName; // lower case
    Exports exports;
    unsigned count = 0; // LoadLibraryA calls not yet matched by FreeLibraryA
};

struct ModuleTable {
    std::vector<LoadedModule> modules;
    ULONG_PTR nextBase = 0x10000000; // where Windows puts a DLL without a base of its own
};

ModuleTable& Table() {
    static ModuleTable table;
    return table;
}

LoadedModule* FindByHandle(HMODULE h) {
    for (LoadedModule& m : Table().modules)
        if (m.handle == h)
            return &m;
    return nullptr;
}

HMODULE ProgramModule() {
    return GetModuleHandleA(nullptr);
}

std::string LastComponent(std::string_view path) {
    const std::size_t cut = path.find_last_of("\\/:");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

bool HasFolder(std::string_view name) {
    return name.find_first_of("\\/:") != std::string_view::npos;
}

// The folder part of a full path, with its backslash.
std::string FolderOf(const std::string& full) {
    const std::size_t cut = full.find_last_of('\\');
    return cut == std::string::npos ? std::string() : full.substr(0, cut + 1);
}

std::string WithBackslash(std::string folder) {
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder;
}

// The folders a bare file name is looked for in, in the order of NT's LoadLibrary and
// CreateProcess: the program's folder, the current directory, the system folder, the
// Windows folder. (The 16-bit system folder and PATH are not searched.)
std::vector<std::string> SearchFolders() {
    Machine& m = CurrentMachine();
    return {FolderOf(m.modulePath), WithBackslash(m.currentDirectory),
            WithBackslash(m.system().systemDirectory), WithBackslash(m.system().windowsDirectory)};
}

struct Found {
    std::string full; // the file's full path
    std::string host; // its host path
    DWORD error = 0;  // when not found: ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND
};

// The file a name refers to: a name with a folder as it is, a bare name in the search
// folders.
Found FindFile(const std::string& name) {
    std::vector<std::string> candidates;
    if (HasFolder(name)) {
        candidates.push_back(name);
    } else {
        for (const std::string& folder : SearchFolders())
            candidates.push_back(folder + name);
    }
    Found found;
    found.error = ERROR_PATH_NOT_FOUND;
    for (const std::string& candidate : candidates) {
        paths::Resolved r;
        const DWORD error = paths::Resolve(candidate, r);
        if (error == 0 && r.exists && !r.isDirectory) {
            found.full = r.path.full;
            found.host = r.host.string();
            found.error = 0;
            return found;
        }
        if (error == 0 || error == ERROR_FILE_NOT_FOUND)
            found.error = ERROR_FILE_NOT_FOUND;
    }
    return found;
}

// True when the file starts as a PE image: "MZ", and "PE\0\0" where e_lfanew points.
bool IsPeImage(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    std::array<unsigned char, 0x40> dos{};
    if (!in.read(reinterpret_cast<char*>(dos.data()), dos.size()) || dos[0] != 'M' || dos[1] != 'Z')
        return false;
    const std::uint32_t lfanew = dos[0x3C] | (dos[0x3D] << 8) | (dos[0x3E] << 16) |
                                 (static_cast<std::uint32_t>(dos[0x3F]) << 24);
    std::array<char, 4> sig{};
    in.seekg(lfanew);
    return in.read(sig.data(), sig.size()) && std::memcmp(sig.data(), "PE\0\0", 4) == 0;
}

// A library name as LoadLibraryA takes it: ".dll" is added to a last component without
// an extension, and a trailing dot means "no extension".
std::string LibraryName(std::string name) {
    const std::string last = LastComponent(name);
    if (!last.empty() && last.back() == '.')
        name.pop_back();
    else if (last.find('.') == std::string::npos)
        name += ".dll";
    return name;
}

const char* ShowName(UINT show) {
    static const char* const kNames[] = {
        "SW_HIDE",           "SW_SHOWNORMAL", "SW_SHOWMINIMIZED", "SW_SHOWMAXIMIZED",
        "SW_SHOWNOACTIVATE", "SW_SHOW",       "SW_MINIMIZE",      "SW_SHOWMINNOACTIVE",
        "SW_SHOWNA",         "SW_RESTORE",    "SW_SHOWDEFAULT",   "SW_FORCEMINIMIZE"};
    return show < std::size(kNames) ? kNames[show] : nullptr;
}

// The program file of a command line, as CreateProcess finds it: a quoted name is taken
// as it is; an unquoted one is tried up to each space in turn ("C:\Program Files\x.exe"
// first as "C:\Program"), ".exe" being added to a name without an extension.
Found FindProgram(std::string_view commandLine) {
    std::size_t start = commandLine.find_first_not_of(" \t");
    Found found;
    found.error = ERROR_FILE_NOT_FOUND;
    if (start == std::string_view::npos)
        return found;
    std::vector<std::string> candidates;
    if (commandLine[start] == '"') {
        const std::size_t end = commandLine.find('"', start + 1);
        candidates.emplace_back(commandLine.substr(
            start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1));
    } else {
        std::size_t end = start;
        for (;;) {
            end = commandLine.find_first_of(" \t", end);
            candidates.emplace_back(commandLine.substr(start, end - start));
            if (end == std::string_view::npos)
                break;
            end = commandLine.find_first_not_of(" \t", end);
            if (end == std::string_view::npos)
                break;
        }
    }
    bool pathMissing = true;
    for (std::string name : candidates) {
        if (name.empty())
            continue;
        if (LastComponent(name).find('.') == std::string::npos)
            name += ".exe";
        Found f = FindFile(name);
        if (f.error == 0)
            return f;
        pathMissing = pathMissing && f.error == ERROR_PATH_NOT_FOUND;
    }
    found.error = pathMissing ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
    return found;
}

} // namespace

// ---- Settings ---------------------------------------------------------------------------

StatusMifSettings ReadStatusMif(const IniFile& config) {
    StatusMifSettings s;
    const std::string state = charset::ToLower(config.GetOr("programs", "StatusMif", "missing"));
    if (state == "installed") {
        s.state = StatusMifState::Installed;
    } else if (state == "no-entry") {
        s.state = StatusMifState::NoEntry;
    } else if (state != "missing") {
        s.error = "StatusMif=" + state + " is not installed, missing or no-entry";
    }
    const std::string result = config.GetOr("programs", "StatusMifResult", "1");
    if (result == "0") {
        s.result = FALSE;
    } else if (result != "1") {
        if (s.error.empty())
            s.error = "StatusMifResult=" + result + " is not 1 or 0";
        s.state = StatusMifState::Missing;
    }
    return s;
}

const char* StatusMifStateName(StatusMifState state) {
    switch (state) {
    case StatusMifState::Installed:
        return "installed";
    case StatusMifState::NoEntry:
        return "no-entry";
    case StatusMifState::Missing:
        break;
    }
    return "missing";
}

std::optional<std::string> LoadedModulePath(HMODULE module) {
    if (const LoadedModule* m = FindByHandle(module))
        return m->path;
    return std::nullopt;
}

HMODULE FindLoadedModule(std::string_view name) {
    const std::string wanted = LibraryName(std::string(name));
    const bool byPath = HasFolder(wanted);
    std::string full;
    if (byPath && paths::GetFull(wanted, full) != 0)
        return nullptr;
    for (const LoadedModule& m : Table().modules) {
        if (byPath ? charset::EqualNoCase(m.path, full) : charset::EqualNoCase(m.fileName, wanted))
            return m.handle;
    }
    return nullptr;
}

std::string ProgramRunState(std::string_view fileName) {
    IniFile runtime;
    runtime.Load(CurrentMachine().dir() / "runtime.ini");
    return runtime.GetOr("programs", charset::ToLower(fileName), "");
}

bool SetProgramRunState(std::string_view fileName, std::string_view state) {
    const auto file = CurrentMachine().dir() / "runtime.ini";
    IniFile runtime;
    if (!runtime.Load(file))
        return false;
    if (state.empty())
        runtime.Remove("programs", charset::ToLower(fileName));
    else
        runtime.Set("programs", charset::ToLower(fileName), std::string(state));
    return runtime.Save(file);
}

void ForgetLoadedModules() {
    Table().modules.clear();
}

} // namespace sim

using namespace sim;

extern "C" {

// A library loads when its file is found (a name with a folder as given, a bare name in
// the program's folder, the current directory, the system and the Windows folder) and
// the simulator has a model for it; a file that is not a PE image fails with
// ERROR_BAD_EXE_FORMAT, a PE image without a model with ERROR_MOD_NOT_FOUND, as a DLL that
// cannot be loaded does. A library already loaded (by the same file name) is counted
// again and keeps its handle.
HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
    if (!lpLibFileName || !*lpLibFileName) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string name = LibraryName(lpLibFileName);
    if (HMODULE loaded = FindLoadedModule(name)) {
        ++FindByHandle(loaded)->count;
        ::SetLastError(NO_ERROR);
        return loaded;
    }
    const Found file = FindFile(name);
    if (file.error != 0) {
        ::SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (!IsPeImage(file.host)) {
        ::SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    const std::string fileName = charset::ToLower(LastComponent(file.full));
    std::optional<Exports> exports = ModelFor(fileName);
    if (!exports) {
        ::SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    ModuleTable& table = Table();
    LoadedModule m;
    m.handle = reinterpret_cast<HMODULE>(table.nextBase);
    table.nextBase += 0x00100000;
    m.path = file.full;
    m.fileName = fileName;
    m.exports = std::move(*exports);
    m.count = 1;
    table.modules.push_back(std::move(m));
    ::SetLastError(NO_ERROR);
    return table.modules.back().handle;
}

// Exports are found by name, letter case counting. The program exports nothing, and the
// models export nothing by ordinal. An unknown handle fails with ERROR_MOD_NOT_FOUND.
FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    const LoadedModule* m = nullptr;
    if (hModule && hModule != ProgramModule()) {
        m = FindByHandle(hModule);
        if (!m) {
            ::SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
    }
    const bool byOrdinal = (reinterpret_cast<ULONG_PTR>(lpProcName) >> 16) == 0;
    if (m && !byOrdinal) {
        for (const auto& [exportName, proc] : m->exports) {
            if (exportName == lpProcName) {
                ::SetLastError(NO_ERROR);
                return proc;
            }
        }
    }
    ::SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

// The library goes when its last LoadLibraryA is matched. The program's own module is
// never unloaded (TRUE, as NT answers); a handle of no loaded library fails with
// ERROR_MOD_NOT_FOUND.
BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
    if (hLibModule && hLibModule == ProgramModule())
        return TRUE;
    auto& modules = Table().modules;
    for (auto it = modules.begin(); it != modules.end(); ++it) {
        if (it->handle != hLibModule)
            continue;
        if (--it->count == 0)
            modules.erase(it);
        return TRUE;
    }
    return Fail(ERROR_MOD_NOT_FOUND);
}

// Nothing is run: the program file is looked for as CreateProcess does (see FindProgram
// and SearchFolders), and the request is recorded in journal.log as an `exec` event with
// the command line, the show flag, the result and the program file found. Success is 33
// (a value above 31, as WinExec gives); a missing file gives ERROR_FILE_NOT_FOUND (or
// ERROR_PATH_NOT_FOUND when not even its folder exists), a file that is not a PE image
// ERROR_BAD_FORMAT. The result is also the last error, as on NT.
UINT WINAPI WinExec(LPCSTR lpCmdLine, UINT uCmdShow) {
    const std::string commandLine = lpCmdLine ? lpCmdLine : "";
    const Found program = FindProgram(commandLine);
    UINT result = 33;
    if (program.error != 0)
        result = program.error;
    else if (!IsPeImage(program.host))
        result = ERROR_BAD_FORMAT;
    // The one program with a model: Program Manager answers DDE once started.
    if (result == 33) {
        const std::string& full = program.full;
        const std::string fileName = full.substr(full.find_last_of('\\') + 1);
        if (charset::EqualNoCase(fileName, kProgmanProgram))
            SetProgramRunState(kProgmanProgram, "running");
    }
    const char* show = ShowName(uCmdShow);
    Journal("exec", commandLine, show ? std::string(show) : std::to_string(uCmdShow),
            std::to_string(result), program.error == 0 ? program.full : std::string());
    ::SetLastError(result > 31 ? NO_ERROR : result);
    return result;
}

} // extern "C"
