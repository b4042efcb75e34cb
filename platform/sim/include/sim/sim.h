// Attaching a process to a simulated machine.
//
// A program written against win32/win32.h runs on a simulated Windows machine kept in a
// folder (see platform/sim/README.md). Before its first Win32 call the process attaches
// to one machine; every call then acts on that machine's drives, registry and devices.
// One machine is live per process.
//
//     sim::AttachOptions options;
//     options.modulePath = "A:\\SETUP.EXE";   // optional: defaults from machine.ini
//     options.currentDirectory = "A:\\";      // optional: defaults from machine.ini
//     sim::Attach("/path/to/machine", options);
//     ... Win32 calls ...
//     sim::Detach();
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace sim {

// A machine folder that is missing, or whose machine.ini is missing or malformed.
class MachineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AttachOptions {
    std::string modulePath;       // Windows path of the running program; "" = machine.ini's
    std::string currentDirectory; // starting current directory; "" = machine.ini's
    // A view that only reads (ntsim show): it may attach while a program runs on the
    // machine, and writes nothing back.
    bool viewOnly = false;
};

// Attaches the process to the machine in `dir`, detaching from any earlier one first.
// Throws MachineError when the folder is not a machine, when a file of it cannot be read
// whole (machine.ini, registry.reg: the message names the file and line), when the
// current directory is not a folder of the machine, or when another process runs on it
// (unless viewOnly). The machine's files are then left exactly as they were.
void Attach(const std::filesystem::path& dir, const AttachOptions& options = {});

// Writes back what the machine keeps in memory, closes every handle and detaches.
void Detach();

bool IsAttached();

// The folder of the attached machine; empty when none is attached.
std::filesystem::path MachineDir();

} // namespace sim

// The same for callers that prefer a C interface. Returns 0 on success, -1 with a message
// on standard error otherwise. module_path and current_directory may be NULL.
extern "C" int SimAttachMachine(const char* dir, const char* module_path,
                                const char* current_directory);
extern "C" void SimDetachMachine(void);

namespace sim {

enum class Template {
    Nt4,   // Windows NT 4.0 Workstation, build 1381
    Nt351, // Windows NT 3.51, build 1057; Program Manager is the shell
    Win95, // Windows 95, build 950; not NT, no delayed moves
};

// Parses "nt4", "nt351" or "win95"; throws std::invalid_argument otherwise.
Template ParseTemplate(const std::string& name);

struct CreateOptions {
    Template base = Template::Nt4;
    bool force = false; // allow a non-empty folder, whose old contents are removed
    // A standard ASPI layer that an installation must preserve: wnaspi32.dll in the
    // system folder and in C:\APPS\SCANNER, and on NT the Aspi32 driver
    // (drivers\aspi32.sys) registered as an automatic kernel-driver service and running.
    bool withAspi = false;
};

// Writes a fresh machine into `dir`. Throws MachineError when `dir` is not empty and
// force is not set, or when the folder cannot be written.
void CreateMachine(const std::filesystem::path& dir, const CreateOptions& options = {});

} // namespace sim
