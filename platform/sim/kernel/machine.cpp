#include "sim/kernel/machine.h"

#include "sim/kernel/charset.h"
#include "sim/sim.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>

namespace sim {
namespace fs = std::filesystem;

namespace {

std::uint64_t ParseNumber(const std::string& text, const std::string& what) {
    try {
        std::size_t used = 0;
        const unsigned long long v = std::stoull(text, &used, 0);
        if (used != text.size())
            throw std::invalid_argument(text);
        return v;
    } catch (const std::exception&) {
        throw MachineError("machine.ini: " + what + " is not a number: \"" + text + "\"");
    }
}

UINT ParseDriveType(const std::string& text) {
    const std::string t = charset::ToLower(text);
    if (t == "fixed")
        return DRIVE_FIXED;
    if (t == "removable")
        return DRIVE_REMOVABLE;
    if (t == "cdrom")
        return DRIVE_CDROM;
    if (t == "remote")
        return DRIVE_REMOTE;
    if (t == "ramdisk")
        return DRIVE_RAMDISK;
    throw MachineError("machine.ini: unknown drive type \"" + text + "\"");
}

std::vector<std::string> SplitFields(const std::string& text) {
    std::vector<std::string> fields;
    std::stringstream in(text);
    std::string field;
    while (std::getline(in, field, ',')) {
        const auto a = field.find_first_not_of(' ');
        const auto b = field.find_last_not_of(' ');
        fields.push_back(a == std::string::npos ? "" : field.substr(a, b - a + 1));
    }
    return fields;
}

// "YYYY-MM-DD HH:MM:SS" in UTC to seconds since 1970.
std::int64_t ParseUtc(const std::string& text) {
    std::tm tm{};
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                    &tm.tm_hour, &tm.tm_min, &tm.tm_sec) != 6)
        throw MachineError("machine.ini: FixedTime must read YYYY-MM-DD HH:MM:SS, not \"" + text +
                           "\"");
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    return static_cast<std::int64_t>(timegm(&tm));
}

} // namespace

Machine::Machine(const fs::path& dir) : dir_(dir) {
    const fs::path ini = dir / "machine.ini";
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        throw MachineError(dir.string() + ": no such machine folder");
    if (!fs::exists(ini, ec))
        throw MachineError(dir.string() + ": not a simulated machine (no machine.ini)");
    if (!config_.Load(ini))
        throw MachineError(ini.string() + ": cannot be read");
    LoadSystem();
    LoadDrives();
    for (const auto& [path, holder] : config_.Entries("locks"))
        locks_.push_back(path);
    currentDirectory = system_.currentDirectory;
    modulePath = system_.modulePath;
    attachedAt = std::chrono::steady_clock::now();
}

void Machine::LoadSystem() {
    if (!config_.HasSection("system"))
        throw MachineError("machine.ini: no [system] section");
    auto num = [this](const char* key, DWORD fallback) -> DWORD {
        const auto v = config_.Get("system", key);
        return v ? static_cast<DWORD>(ParseNumber(*v, key)) : fallback;
    };
    auto text = [this](const char* key, const std::string& fallback) {
        return config_.GetOr("system", key, fallback);
    };
    system_.platformId = num("PlatformId", VER_PLATFORM_WIN32_NT);
    system_.majorVersion = num("MajorVersion", 4);
    system_.minorVersion = num("MinorVersion", 0);
    system_.buildNumber = num("BuildNumber", 1381);
    system_.csdVersion = text("CSDVersion", "");
    system_.windowsDirectory = text("WindowsDirectory", "C:\\WINNT");
    system_.systemDirectory = text("SystemDirectory", system_.windowsDirectory + "\\system32");
    system_.tempDirectory = text("TempDirectory", "C:\\TEMP");
    system_.delayedMoves = num("DelayedMoves", 1) != 0;
    system_.currentDirectory = text("CurrentDirectory", "C:\\");
    system_.modulePath = text("ModulePath", "C:\\SETUP.EXE");
    const std::string bias = text("TimeZoneBias", "0");
    try {
        system_.timeZoneBias = std::stoi(bias);
    } catch (const std::exception&) {
        throw MachineError("machine.ini: TimeZoneBias is not a number: \"" + bias + "\"");
    }
    if (const auto fixed = config_.Get("system", "FixedTime"); fixed && !fixed->empty())
        system_.fixedTime = ParseUtc(*fixed);
}

void Machine::LoadDrives() {
    for (const auto& [key, value] : config_.Entries("drives")) {
        if (key.size() != 1 || !std::isalpha(static_cast<unsigned char>(key[0])))
            throw MachineError("machine.ini: [drives] key \"" + key + "\" is not a drive letter");
        const std::vector<std::string> f = SplitFields(value);
        if (f.size() != 4)
            throw MachineError("machine.ini: drive " + key +
                               " must read type,cluster size,total bytes,free bytes");
        Drive d;
        d.letter = charset::ToUpper(key[0]);
        d.type = ParseDriveType(f[0]);
        d.clusterSize = static_cast<std::uint32_t>(ParseNumber(f[1], "cluster size"));
        d.totalBytes = ParseNumber(f[2], "total bytes");
        d.freeBytes = ParseNumber(f[3], "free bytes");
        if (d.clusterSize == 0 || d.clusterSize % 512 != 0)
            throw MachineError("machine.ini: drive " + key +
                               " cluster size must be a multiple of 512");
        d.root = dir_ / "drives" / std::string(1, charset::ToLower(d.letter));
        std::error_code ec;
        fs::create_directories(d.root, ec);
        drives_[d.letter] = d;
    }
    if (drives_.empty())
        throw MachineError("machine.ini: no drives in [drives]");
}

Drive* Machine::FindDrive(char letter) {
    const auto it = drives_.find(charset::ToUpper(letter));
    return it == drives_.end() ? nullptr : &it->second;
}

std::uint64_t Machine::ClusterRound(char letter, std::uint64_t size) {
    const Drive* d = FindDrive(letter);
    const std::uint64_t c = d ? d->clusterSize : 4096;
    return (size + c - 1) / c * c;
}

bool Machine::ChargeSpace(char letter, std::int64_t bytes) {
    Drive* d = FindDrive(letter);
    if (!d || bytes == 0)
        return true;
    if (bytes > 0) {
        if (static_cast<std::uint64_t>(bytes) > d->freeBytes)
            return false;
        d->freeBytes -= static_cast<std::uint64_t>(bytes);
    } else {
        // Space of files placed on the drive by hand was never charged; the free space
        // never grows past the drive's size.
        d->freeBytes = std::min(d->totalBytes, d->freeBytes + static_cast<std::uint64_t>(-bytes));
    }
    drivesDirty_ = true;
    return true;
}

// machine.ini is written only when a drive's line differs from what it holds: a file
// replaced by one of the same size leaves the free space as it was.
void Machine::SaveDrives() {
    if (!drivesDirty_)
        return;
    bool bChanged = false;
    for (const auto& [letter, d] : drives_) {
        static const char* const kTypes[] = {"unknown", "unknown", "removable", "fixed",
                                             "remote",  "cdrom",   "ramdisk"};
        const std::string value = std::string(kTypes[d.type < 7 ? d.type : 0]) + "," +
                                  std::to_string(d.clusterSize) + "," +
                                  std::to_string(d.totalBytes) + "," + std::to_string(d.freeBytes);
        const std::string key(1, letter);
        if (config_.Get("drives", key) != value) {
            config_.Set("drives", key, value);
            bChanged = true;
        }
    }
    if (bChanged)
        config_.Save(dir_ / "machine.ini");
    drivesDirty_ = false;
}

} // namespace sim
