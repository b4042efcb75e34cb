// Libraries loaded at run time and programs started with WinExec.
//
// The simulated machine runs no foreign code: a DLL loads when its file is on the
// machine and the simulator has a model for it, a C++ stand-in whose exports are real
// functions with the library's signatures. The only model so far is the installation
// status library "ismif32.dll" of the systems-management software, whose presence and
// answer machine.ini's [programs] section sets:
//
//     [programs]
//     StatusMif=installed        installed | missing | no-entry
//     StatusMifResult=1          what InstallStatusMIF returns (1 TRUE, 0 FALSE)
//
// WinExec starts nothing: it finds the program file as Windows would and records the
// request in journal.log (`exec`). The system programs the simulator has a model of
// (Program Manager, platform/sim/shell) are marked started in runtime.ini's [programs]
// (`progman.exe=running`), so the model answers from then on, in this process and in
// later ones, until the machine restarts.
#pragma once

#include "sim/kernel/ini.h"
#include "win32/win32.h"

#include <optional>
#include <string>
#include <string_view>

namespace sim {

inline constexpr const char* kStatusMifLibrary = "ismif32.dll";
inline constexpr const char* kStatusMifEntry = "InstallStatusMIF";

enum class StatusMifState {
    Installed, // the library loads and exports InstallStatusMIF
    Missing,   // the machine has no such library: LoadLibraryA fails
    NoEntry,   // the library loads but exports no InstallStatusMIF
};

struct StatusMifSettings {
    StatusMifState state = StatusMifState::Missing;
    BOOL result = TRUE;
    std::string error; // what is wrong with the settings, "" when they are sound
};

// The status library as [programs] describes it. A machine without the keys has no
// library; a missing StatusMifResult answers TRUE. Unknown values give `error` (and a
// missing library).
StatusMifSettings ReadStatusMif(const IniFile& config);
const char* StatusMifStateName(StatusMifState state);

// The full path of a library the process has loaded, or nullopt.
std::optional<std::string> LoadedModulePath(HMODULE module);
// A loaded library by file name (".dll" assumed without an extension) or full path.
HMODULE FindLoadedModule(std::string_view name);

// The system program whose model WinExec starts: Program Manager.
inline constexpr const char* kProgmanProgram = "progman.exe";

// What runtime.ini's [programs] says of a system program (a file name such as
// "progman.exe"): "running" once started, "exited" once it ended, "" when it was not
// started since the machine started.
std::string ProgramRunState(std::string_view fileName);
// Records the state ("" forgets it); false when runtime.ini cannot be written.
bool SetProgramRunState(std::string_view fileName, std::string_view state);

// Forgets the libraries the process has loaded (detaching from a machine).
void ForgetLoadedModules();

} // namespace sim
