#include "sim/kernel/machine.h"

#include "sim/kernel/charset.h"
#include "sim/sim.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace sim {
namespace fs = std::filesystem;

namespace {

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
    return 0;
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

// A whole number in decimal, or hexadecimal after 0x; nullopt for anything else.
std::optional<std::uint64_t> ParseNumber(const std::string& text) {
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ')
        return std::nullopt;
    try {
        std::size_t used = 0;
        const unsigned long long v = std::stoull(text, &used, 0);
        if (used != text.size())
            return std::nullopt;
        return v;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// "YYYY-MM-DD HH:MM:SS" in UTC to seconds since 1970.
std::optional<std::int64_t> ParseUtc(const std::string& text) {
    std::tm tm{};
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                    &tm.tm_hour, &tm.tm_min, &tm.tm_sec) != 6)
        return std::nullopt;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    return static_cast<std::int64_t>(timegm(&tm));
}

// The colour depths NT's display drivers offer.
bool IsDisplayDepth(std::uint64_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 15 || bits == 16 || bits == 24 ||
           bits == 32;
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
    LoadDisplay();
    LoadDrives();
    for (const auto& [path, holder] : config_.Entries("locks"))
        locks_.push_back(path);
    currentDirectory = system_.currentDirectory;
    modulePath = system_.modulePath;
    attachedAt = std::chrono::steady_clock::now();
}

// Names the file, the line and the entry that cannot be used, so that a person can mend
// it; the machine is not attached.
void Machine::Refuse(const std::string& section, const std::string& key,
                     const std::string& why) const {
    std::string where = (dir_ / "machine.ini").string();
    if (const int line = config_.LineOf(section, key))
        where += ", line " + std::to_string(line);
    const std::string value = config_.GetOr(section, key, "");
    throw MachineError(where + ": [" + section + "] " + key + "=" + value + ": " + why);
}

std::uint64_t Machine::Number(const std::string& section, const std::string& key,
                              const std::string& text) const {
    const auto v = ParseNumber(text);
    if (!v)
        Refuse(section, key, "\"" + text + "\" is not a whole number");
    return *v;
}

void Machine::LoadSystem() {
    if (!config_.HasSection("system"))
        throw MachineError((dir_ / "machine.ini").string() + ": no [system] section");
    auto num = [this](const char* key, DWORD fallback) -> DWORD {
        const auto v = config_.Get("system", key);
        if (!v)
            return fallback;
        const std::uint64_t n = Number("system", key, *v);
        if (n > 0xFFFFFFFFu)
            Refuse("system", key, "too large");
        return static_cast<DWORD>(n);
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
        std::size_t used = 0;
        system_.timeZoneBias = std::stoi(bias, &used);
        if (used != bias.size())
            throw std::invalid_argument(bias);
    } catch (const std::exception&) {
        Refuse("system", "TimeZoneBias", "\"" + bias + "\" is not a number of minutes");
    }
    if (const auto fixed = config_.Get("system", "FixedTime"); fixed && !fixed->empty()) {
        system_.fixedTime = ParseUtc(*fixed);
        if (!system_.fixedTime)
            Refuse("system", "FixedTime", "must read YYYY-MM-DD HH:MM:SS");
    }
}

// The screen: the drawing module and the window system read [display] as they need it;
// here it is only checked, so that a screen that cannot be drawn refuses the machine
// instead of giving a program a display no one can use.
void Machine::LoadDisplay() {
    auto value = [this](const char* key) -> std::optional<std::uint64_t> {
        const auto v = config_.Get("display", key);
        if (!v || v->empty())
            return std::nullopt;
        return Number("display", key, *v);
    };
    const std::uint64_t width = value("Width").value_or(640);
    const std::uint64_t height = value("Height").value_or(480);
    const std::uint64_t bits = value("BitsPerPixel").value_or(8);
    const auto taskbar = value("TaskbarHeight");
    if (width < 1 || width > kMaxScreenSide)
        Refuse("display", "Width", "a screen is 1 to 8192 pixels wide");
    if (height < 1 || height > kMaxScreenSide)
        Refuse("display", "Height", "a screen is 1 to 8192 pixels high");
    if (!IsDisplayDepth(bits))
        Refuse("display", "BitsPerPixel", "a display has 1, 4, 8, 15, 16, 24 or 32 bits per pixel");
    // NT 4.0 and Windows 95 keep the bottom rows of the screen for the taskbar.
    const std::uint64_t bar = taskbar ? *taskbar : (system_.majorVersion >= 4 ? 28 : 0);
    if (bar >= height)
        Refuse("display", taskbar ? "TaskbarHeight" : "Height",
               "the screen must be taller than its taskbar (" + std::to_string(bar) +
                   " rows), leaving room for windows");
}

void Machine::LoadDrives() {
    for (const auto& [key, value] : config_.Entries("drives")) {
        if (key.size() != 1 || !std::isalpha(static_cast<unsigned char>(key[0])))
            Refuse("drives", key, "\"" + key + "\" is not a drive letter");
        const std::vector<std::string> f = SplitFields(value);
        if (f.size() != 4)
            Refuse("drives", key, "a drive must read type,cluster size,total bytes,free bytes");
        Drive d;
        d.letter = charset::ToUpper(key[0]);
        d.type = ParseDriveType(f[0]);
        if (!d.type)
            Refuse("drives", key,
                   "unknown drive type \"" + f[0] +
                       "\" (fixed, removable, cdrom, remote, ramdisk)");
        const std::uint64_t cluster = Number("drives", key, f[1]);
        d.totalBytes = Number("drives", key, f[2]);
        d.freeBytes = Number("drives", key, f[3]);
        if (cluster == 0 || cluster % 512 != 0 || cluster > 0x10000000u)
            Refuse("drives", key, "the cluster size must be a multiple of 512");
        d.clusterSize = static_cast<std::uint32_t>(cluster);
        if (d.freeBytes > d.totalBytes)
            Refuse("drives", key, "the free bytes are more than the drive holds");
        d.root = dir_ / "drives" / std::string(1, charset::ToLower(d.letter));
        std::error_code ec;
        fs::create_directories(d.root, ec);
        drives_[d.letter] = d;
        iniFree_[d.letter] = d.freeBytes;
    }
    if (drives_.empty())
        throw MachineError((dir_ / "machine.ini").string() + ": no drives in [drives]");
    LoadFreeSpace();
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
namespace {

constexpr std::size_t kFreeRecord = 44; // "C 20 digits 20 digits\n"

std::string FreeRecord(char letter, std::uint64_t base, std::uint64_t free) {
    char record[kFreeRecord + 1];
    std::snprintf(record, sizeof record, "%c %020llu %020llu\n", letter,
                  static_cast<unsigned long long>(base), static_cast<unsigned long long>(free));
    return std::string(record, kFreeRecord);
}

} // namespace

Machine::~Machine() {
    if (freeFd_ >= 0)
        ::close(freeFd_);
}

// The figures of drives.free that machine.ini has not taken in yet.
void Machine::LoadFreeSpace() {
    const int fd = ::open((dir_ / kFreeSpaceFileName).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char text[26 * kFreeRecord];
    const ssize_t n = ::pread(fd, text, sizeof text, 0);
    ::close(fd);
    for (std::size_t k = 0; n > 0 && (k + 1) * kFreeRecord <= static_cast<std::size_t>(n); ++k) {
        const char* r = text + k * kFreeRecord;
        const char letter = static_cast<char>('A' + k);
        if (r[0] != letter || r[1] != ' ' || r[22] != ' ' || r[kFreeRecord - 1] != '\n')
            continue;
        auto number = [](const char* p, std::uint64_t& value) {
            value = 0;
            for (int i = 0; i < 20; ++i) {
                if (p[i] < '0' || p[i] > '9')
                    return false;
                value = value * 10 + static_cast<std::uint64_t>(p[i] - '0');
            }
            return true;
        };
        std::uint64_t base = 0, free = 0;
        Drive* d = FindDrive(letter);
        if (!d || !number(r + 2, base) || !number(r + 23, free) || base != iniFree_[letter] ||
            free > d->totalBytes)
            continue;
        d->freeBytes = free;
        writtenFree_[letter] = free;
    }
}

void Machine::SaveDrives() {
    if (!drivesDirty_ || viewOnly)
        return;
    for (const auto& [letter, d] : drives_) {
        const auto written = writtenFree_.find(letter);
        if (written != writtenFree_.end() ? written->second == d.freeBytes
                                          : iniFree_[letter] == d.freeBytes)
            continue;
        if (freeFd_ < 0)
            freeFd_ =
                ::open((dir_ / kFreeSpaceFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (freeFd_ < 0)
            return;
        // One record, one write: a program killed at any point leaves it whole.
        const std::string record = FreeRecord(letter, iniFree_[letter], d.freeBytes);
        if (::pwrite(freeFd_, record.data(), record.size(),
                     static_cast<off_t>((letter - 'A') * kFreeRecord)) !=
            static_cast<ssize_t>(record.size()))
            return;
        writtenFree_[letter] = d.freeBytes;
    }
    drivesDirty_ = false;
}

// machine.ini is written only when a drive's line differs from what it holds: a file
// replaced by one of the same size leaves the free space as it was. It is replaced
// first, drives.free removed after: a program killed between the two leaves records
// whose machine.ini figure is no longer there, so they no longer count.
void Machine::FlushDrives() {
    if (viewOnly)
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
    if (bChanged && !config_.Save(dir_ / "machine.ini")) {
        SaveDrives();
        return;
    }
    for (const auto& [letter, d] : drives_)
        iniFree_[letter] = d.freeBytes;
    writtenFree_.clear();
    if (freeFd_ >= 0) {
        ::close(freeFd_);
        freeFd_ = -1;
    }
    ::unlink((dir_ / kFreeSpaceFileName).c_str());
    drivesDirty_ = false;
}

} // namespace sim
