// The attached simulated machine: what machine.ini says it is, and the per-process state
// a Windows process keeps (current directory, module path, last error, handles).
#pragma once

#include "sim/kernel/ini.h"
#include "win32/win32.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct Drive {
    char letter = 'C'; // upper case
    UINT type = DRIVE_FIXED;
    std::uint32_t clusterSize = 4096;
    std::uint64_t totalBytes = 0;
    std::uint64_t freeBytes = 0;
    std::filesystem::path root; // host folder of the drive
};

struct SystemInfo {
    DWORD platformId = VER_PLATFORM_WIN32_NT;
    DWORD majorVersion = 4;
    DWORD minorVersion = 0;
    DWORD buildNumber = 1381;
    std::string csdVersion;
    std::string windowsDirectory = "C:\\WINNT";
    std::string systemDirectory = "C:\\WINNT\\system32";
    std::string tempDirectory = "C:\\TEMP";
    bool delayedMoves = true;
    std::string currentDirectory = "A:\\";
    std::string modulePath = "A:\\SETUP.EXE";
    int timeZoneBias = 0;                  // minutes; UTC = local time + bias, as on Windows
    std::optional<std::int64_t> fixedTime; // seconds since 1970 UTC when the clock stands still
};

// The free space of the drives changes with nearly every file a program writes; it is
// kept in the machine folder's drives.free as the program goes, one fixed-size record
// per drive overwritten in place ("C <figure machine.ini holds> <free bytes>"), and
// written into machine.ini when the program lets the machine go. A record counts only
// while machine.ini still holds the figure it names: a machine.ini edited since wins.
inline constexpr const char* kFreeSpaceFileName = "drives.free";

class Machine {
public:
    // Loads the machine in `dir`; throws MachineError (sim/sim.h) when it is not one.
    explicit Machine(const std::filesystem::path& dir);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    const SystemInfo& system() const { return system_; }
    IniFile& config() { return config_; }

    // The drive of a letter (either case), or nullptr.
    Drive* FindDrive(char letter);
    const std::map<char, Drive>& drives() const { return drives_; }

    // Charges (positive) or credits (negative) clusters of a drive's free space. Returns
    // false, changing nothing, when a charge is larger than the free space.
    bool ChargeSpace(char letter, std::int64_t bytes);
    std::uint64_t ClusterRound(char letter, std::uint64_t size);
    // Writes changed free-space figures to drives.free (below), each in place.
    void SaveDrives();
    // Writes the free-space figures into machine.ini and lets drives.free go: as a
    // program ends with the machine.
    void FlushDrives();

    // Paths held open by other programs ([locks]), as written there.
    const std::vector<std::string>& locks() const { return locks_; }

    std::string currentDirectory; // full Windows path, no trailing backslash but at a root
    std::string modulePath;
    // Attached by a view (AttachOptions::viewOnly): the machine files are not written.
    bool viewOnly = false;
    std::chrono::steady_clock::time_point attachedAt;

    // The longest side of a screen machine.ini may give.
    static constexpr std::uint64_t kMaxScreenSide = 8192;

private:
    void LoadSystem();
    void LoadDisplay();
    void LoadDrives();
    void LoadFreeSpace();
    [[noreturn]] void Refuse(const std::string& section, const std::string& key,
                             const std::string& why) const;
    std::uint64_t Number(const std::string& section, const std::string& key,
                         const std::string& text) const;

    std::filesystem::path dir_;
    IniFile config_;
    SystemInfo system_;
    std::map<char, Drive> drives_;
    std::vector<std::string> locks_;
    bool drivesDirty_ = false;
    std::map<char, std::uint64_t> iniFree_;     // the free bytes machine.ini holds
    std::map<char, std::uint64_t> writtenFree_; // the free bytes drives.free holds
    int freeFd_ = -1;
};

// The file in a machine folder that a process running on the machine holds locked, so
// that a second one is refused instead of interleaving its changes with the first's. It
// names the holder, for the message.
inline constexpr const char* kLockFileName = "machine.lock";

// Holds the machine in `dir` for this process while it lives; holds in one process are
// counted. Throws MachineError naming the holder when another process holds it.
class MachineHold {
public:
    explicit MachineHold(const std::filesystem::path& dir);
    ~MachineHold();
    MachineHold(const MachineHold&) = delete;
    MachineHold& operator=(const MachineHold&) = delete;

private:
    std::filesystem::path dir_;
};

// The attached machine. A Win32 call made while none is attached is a programming error
// of the host program: it stops the process with a message.
Machine& CurrentMachine();
Machine* CurrentMachineOrNull();

// How many times this process has attached a machine: modules that keep state derived
// from machine.ini (the screen) notice a new attach when the count changes.
std::uint64_t AttachCount();

// Win32 calls report failure through the thread's last error.
inline BOOL Fail(DWORD error) {
    ::SetLastError(error);
    return FALSE;
}

} // namespace sim
