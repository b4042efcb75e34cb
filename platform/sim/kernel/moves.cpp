// MoveFileExA, and the start-up processing of delayed moves and of wininit.ini.
#include "sim/restart.h"

#include "sim/kernel/charset.h"
#include "sim/kernel/ini.h"
#include "sim/kernel/machine.h"
#include "sim/kernel/moves.h"
#include "sim/kernel/paths.h"
#include "sim/kernel/pending.h"
#include "sim/sim.h"

#include <fstream>

namespace sim {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNtPrefix = "\\??\\";
constexpr const char* kWininitName = "wininit.ini";
constexpr const char* kWininitBackup = "wininit.bak";

// The NT form of a path as MoveFileEx records it: "\??\" and the full path.
DWORD RecordedPath(const char* path, std::string& recorded) {
    paths::Parsed parsed;
    if (const DWORD e = paths::Parse(path, parsed))
        return e;
    if (parsed.form == paths::Form::Unc)
        return ERROR_BAD_NETPATH;
    if (parsed.form != paths::Form::Drive)
        return ERROR_INVALID_NAME;
    recorded = std::string(kNtPrefix) + parsed.full;
    return 0;
}

DWORD QueueDelayedMove(const char* from, const char* to, bool replace) {
    std::string source, target;
    if (const DWORD e = RecordedPath(from, source))
        return e;
    if (to) {
        if (const DWORD e = RecordedPath(to, target))
            return e;
        if (replace)
            target = "!" + target;
    }
    std::vector<std::string> strings = pending::Load();
    // An incomplete pair left by hand would pair the new strings wrongly.
    if (strings.size() % 2)
        strings.pop_back();
    strings.push_back(source);
    strings.push_back(target);
    return pending::Save(strings) ? 0 : ERROR_ACCESS_DENIED;
}

std::string StripNtPrefix(std::string_view path) {
    if (path.substr(0, kNtPrefix.size()) == kNtPrefix)
        path.remove_prefix(kNtPrefix.size());
    return std::string(path);
}

std::vector<PendingOperation> DelayedMoves() {
    const std::vector<std::string> strings = pending::Load();
    std::vector<PendingOperation> ops;
    for (std::size_t i = 0; i + 1 < strings.size(); i += 2) {
        PendingOperation op;
        op.origin = PendingOrigin::DelayedMove;
        op.source = StripNtPrefix(strings[i]);
        std::string_view target = strings[i + 1];
        if (target.empty()) {
            op.kind = PendingKind::Delete;
        } else {
            op.kind = target.front() == '!' ? PendingKind::Replace : PendingKind::Move;
            if (target.front() == '!')
                target.remove_prefix(1);
            op.target = StripNtPrefix(target);
        }
        ops.push_back(std::move(op));
    }
    return ops;
}

bool HasControlCharacter(std::string_view s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) < 0x20)
            return true;
    return false;
}

std::string WininitPath() {
    return CurrentMachine().system().windowsDirectory + "\\" + kWininitName;
}

// The [rename] entries of the machine's wininit.ini, as WININIT reads them: lines
// "target=source" split at the first '=', white space around both trimmed, "NUL" as the
// target deleting the source, comments and lines without '=' passed over. A line break
// inside an entry (a lone CR) would let a path carry lines of its own, so such an entry
// is refused, as is one with an empty side.
std::vector<PendingOperation> WininitRenames() {
    paths::Resolved r;
    if (paths::Resolve(WininitPath(), r) != 0 || !r.exists || r.isDirectory)
        return {};
    std::ifstream in(r.host, std::ios::binary);
    std::vector<PendingOperation> ops;
    std::string line;
    bool inRename = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string_view text = charset::TrimBlanks(line);
        if (text.empty() || text.front() == ';')
            continue;
        if (text.front() == '[') {
            const auto close = text.find(']');
            const std::string_view name = text.substr(
                1, close == std::string_view::npos ? std::string_view::npos : close - 1);
            inRename = charset::EqualNoCase(charset::TrimBlanks(name), "rename");
            continue;
        }
        const auto eq = text.find('=');
        if (!inRename || eq == std::string_view::npos)
            continue;
        PendingOperation op;
        op.origin = PendingOrigin::Wininit;
        const std::string_view target = charset::TrimBlanks(text.substr(0, eq));
        op.source = std::string(charset::TrimBlanks(text.substr(eq + 1)));
        if (charset::EqualNoCase(target, "NUL")) {
            op.kind = PendingKind::Delete;
        } else {
            op.kind = PendingKind::Replace;
            op.target = std::string(target);
        }
        if (op.source.empty() || (op.kind != PendingKind::Delete && op.target.empty()) ||
            HasControlCharacter(op.source) || HasControlCharacter(op.target))
            op.refused = ERROR_INVALID_NAME;
        ops.push_back(std::move(op));
    }
    return ops;
}

DWORD DeleteAtStart(const std::string& path) {
    const DWORD attrs = ::GetFileAttributesA(path.c_str());
    const BOOL ok = attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)
                        ? ::RemoveDirectoryA(path.c_str())
                        : ::DeleteFileA(path.c_str());
    return ok ? 0 : ::GetLastError();
}

DWORD CarryOut(const PendingOperation& op) {
    if (op.refused)
        return op.refused;
    if (op.kind == PendingKind::Delete) {
        // WININIT deletes files only; the session manager also removes empty folders.
        if (op.origin == PendingOrigin::Wininit)
            return ::DeleteFileA(op.source.c_str()) ? 0 : ::GetLastError();
        return DeleteAtStart(op.source);
    }
    // Both run before any file system that could copy between drives is up, so a move
    // stays on its drive.
    return MoveEntry(op.source, op.target,
                     op.kind == PendingKind::Replace ? ExistingTarget::Replace
                                                     : ExistingTarget::Refuse,
                     OtherDrive::Refuse);
}

// The machine goes down: no program holds a file any longer, and what only lives while
// the machine runs (runtime.ini) is gone.
void ShutDown(const fs::path& dir) {
    IniFile ini;
    if (!ini.Load(dir / "machine.ini"))
        throw MachineError((dir / "machine.ini").string() + ": cannot be read");
    const auto locks = ini.Entries("locks");
    for (const auto& [path, holder] : locks)
        ini.Remove("locks", path);
    if (!locks.empty() && !ini.Save(dir / "machine.ini"))
        throw MachineError((dir / "machine.ini").string() + ": cannot be written");
    std::ofstream runtime(dir / "runtime.ini", std::ios::binary | std::ios::trunc);
    if (!runtime)
        throw MachineError((dir / "runtime.ini").string() + ": cannot be written");
}

struct DetachOnExit {
    ~DetachOnExit() { Detach(); }
};

} // namespace

std::vector<PendingOperation> PendingOperations() {
    std::vector<PendingOperation> ops = DelayedMoves();
    for (PendingOperation& op : WininitRenames())
        ops.push_back(std::move(op));
    return ops;
}

std::vector<BootAction> Restart(const fs::path& where) {
    Detach();
    const fs::path dir = fs::absolute(where);
    { const Machine probe(dir); } // throws MachineError when `dir` is no machine
    // The machine is held from the shutdown to the end of the start, and every file of it
    // must read before anything changes.
    const MachineHold hold(dir);
    Attach(dir);
    Detach();
    ShutDown(dir);

    Attach(dir);
    DetachOnExit detach;
    std::vector<BootAction> actions;

    // The session manager: delayed moves in the order they were asked for, then forgotten.
    for (const PendingOperation& op : DelayedMoves())
        actions.push_back({op, CarryOut(op)});
    pending::Save({});

    // WININIT: the [rename] section, then the file is kept as wininit.bak.
    const std::vector<PendingOperation> renames = WininitRenames();
    for (const PendingOperation& op : renames)
        actions.push_back({op, CarryOut(op)});
    if (::GetFileAttributesA(WininitPath().c_str()) != INVALID_FILE_ATTRIBUTES) {
        PendingOperation keep;
        keep.origin = PendingOrigin::Wininit;
        keep.kind = PendingKind::Replace;
        keep.source = WininitPath();
        keep.target = CurrentMachine().system().windowsDirectory + "\\" + kWininitBackup;
        actions.push_back({keep, MoveEntry(keep.source, keep.target, ExistingTarget::Replace,
                                           OtherDrive::Refuse)});
    }

    // Drivers with automatic start are started here, once the machine has services.
    return actions;
}

} // namespace sim

using namespace sim;

extern "C" {

// Windows 95 has no MoveFileEx: every call fails with ERROR_CALL_NOT_IMPLEMENTED, so a
// program falls back to wininit.ini. On NT a delayed move only records the request: the
// source need not exist and may be held open, since nothing happens before the next start.
// The strings recorded are NT's (see pending.h). A machine whose [system] says
// DelayedMoves=0 refuses delayed moves with the same error.
BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
    const Machine& m = CurrentMachine();
    if (m.system().platformId != VER_PLATFORM_WIN32_NT)
        return Fail(ERROR_CALL_NOT_IMPLEMENTED);
    constexpr DWORD kKnown = MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED |
                             MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_WRITE_THROUGH;
    if (!lpExistingFileName || (dwFlags & ~kKnown))
        return Fail(ERROR_INVALID_PARAMETER);
    const bool replace = dwFlags & MOVEFILE_REPLACE_EXISTING;
    if (dwFlags & MOVEFILE_DELAY_UNTIL_REBOOT) {
        if (dwFlags & MOVEFILE_COPY_ALLOWED)
            return Fail(ERROR_INVALID_PARAMETER);
        if (!m.system().delayedMoves)
            return Fail(ERROR_CALL_NOT_IMPLEMENTED);
        if (const DWORD e = QueueDelayedMove(lpExistingFileName, lpNewFileName, replace))
            return Fail(e);
        return TRUE;
    }
    // Only a delayed move may leave out the target (a delete at the next start).
    if (!lpNewFileName)
        return Fail(ERROR_INVALID_PARAMETER);
    const OtherDrive otherDrive =
        dwFlags & MOVEFILE_COPY_ALLOWED ? OtherDrive::Copy : OtherDrive::Refuse;
    if (const DWORD e =
            MoveEntry(lpExistingFileName, lpNewFileName,
                      replace ? ExistingTarget::Replace : ExistingTarget::Refuse, otherDrive))
        return Fail(e);
    return TRUE;
}

} // extern "C"
