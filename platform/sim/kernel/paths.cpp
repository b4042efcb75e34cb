#include "sim/kernel/paths.h"

#include "sim/kernel/charset.h"
#include "sim/kernel/machine.h"
#include "sim/kernel/meta.h"

#include <cctype>
#include <sys/stat.h>

namespace sim::paths {
namespace fs = std::filesystem;

namespace {

bool IsSep(char c) {
    return c == '\\' || c == '/';
}

bool IsDriveSpec(std::string_view s) {
    return s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0]));
}

// Applies components of `rest` to `parts` with the "." and ".." rules.
void ApplyComponents(std::string_view rest, std::vector<std::string>& parts) {
    std::size_t i = 0;
    while (i <= rest.size()) {
        std::size_t j = i;
        while (j < rest.size() && !IsSep(rest[j]))
            ++j;
        std::string part(rest.substr(i, j - i));
        i = j + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        // Windows drops trailing dots and spaces of a component ("name." is "name"), but
        // not of a search pattern, where "*." means names without an extension.
        const bool pattern = part.find_first_of("*?") != std::string::npos;
        while (!pattern && !part.empty() && (part.back() == '.' || part.back() == ' '))
            part.pop_back();
        if (!part.empty())
            parts.push_back(std::move(part));
    }
}

std::vector<std::string> SplitComponents(std::string_view s) {
    std::vector<std::string> parts;
    ApplyComponents(s, parts);
    return parts;
}

bool EndsWithSeparator(std::string_view s) {
    return !s.empty() && IsSep(s.back());
}

// An input whose last component is "." or ".." names a folder and ends without a
// backslash; one that ends with a separator keeps it.
bool KeepsTrailingBackslash(std::string_view s) {
    return EndsWithSeparator(s);
}

std::string Join(char drive, const std::vector<std::string>& parts, bool trailing) {
    std::string out;
    out += drive;
    out += ":\\";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += '\\';
        out += parts[i];
    }
    if (trailing && !parts.empty())
        out += '\\';
    return out;
}

bool HostExists(const fs::path& p, bool* isDir) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0)
        return false;
    if (isDir)
        *isDir = S_ISDIR(st.st_mode);
    return true;
}

} // namespace

std::string DosDeviceName(std::string_view path) {
    // The last component of a path of the drive form, "C:" included.
    const auto sep = path.find_last_of("\\/");
    std::string_view name = sep == std::string_view::npos ? path : path.substr(sep + 1);
    if (sep == std::string_view::npos && name.size() >= 2 && name[1] == ':' &&
        std::isalpha(static_cast<unsigned char>(name[0])))
        name.remove_prefix(2);
    // What follows the base name: an extension, blanks, a colon.
    const auto end = name.find_first_of(". :");
    const std::string_view base = name.substr(0, end);
    if (end != std::string_view::npos) {
        const std::string_view rest = name.substr(end);
        if (rest.front() != '.' && rest.find_first_not_of(" :") != std::string_view::npos)
            return {};
    }
    const std::string upper = charset::ToUpper(base);
    static const char* const kNames[] = {"NUL", "CON", "PRN", "AUX"};
    for (const char* n : kNames)
        if (upper == n)
            return std::string(base);
    if (upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
        upper[3] >= '1' && upper[3] <= '9')
        return std::string(base);
    return {};
}

bool IsValidName(std::string_view name, Wildcards wildcards) {
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20)
            return false;
        switch (c) {
        case '<':
        case '>':
        case ':':
        case '"':
        case '/':
        case '\\':
        case '|':
            return false;
        case '*':
        case '?':
            if (wildcards == Wildcards::Refuse)
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

DWORD GetFull(std::string_view input, std::string& full) {
    if (input.empty())
        return ERROR_INVALID_NAME;
    std::string s(input);
    for (char& c : s)
        if (c == '/')
            c = '\\';

    // \\.\NAME and \\?\... are device and literal paths: taken as they are.
    if (s.size() >= 4 && s[0] == '\\' && s[1] == '\\' && (s[2] == '.' || s[2] == '?') &&
        s[3] == '\\') {
        full = s;
        return 0;
    }
    const bool unc = s.size() >= 2 && s[0] == '\\' && s[1] == '\\';
    if (!unc) {
        if (const std::string device = DosDeviceName(s); !device.empty()) {
            full = "\\\\.\\" + device;
            return 0;
        }
    }
    // \\server\share\rest
    if (unc) {
        std::vector<std::string> head = SplitComponents(std::string_view(s).substr(2));
        std::string out = "\\\\";
        for (std::size_t i = 0; i < head.size(); ++i) {
            if (i)
                out += '\\';
            out += head[i];
        }
        if (KeepsTrailingBackslash(s) && head.size() > 2)
            out += '\\';
        full = out;
        return 0;
    }

    const std::string& cwd = CurrentMachine().currentDirectory;
    const char cwdDrive = cwd.empty() ? 'C' : cwd[0];
    char drive;
    std::vector<std::string> parts;
    std::string_view rest;
    if (IsDriveSpec(s)) {
        drive = s[0];
        rest = std::string_view(s).substr(2);
        if (rest.empty() || !IsSep(rest[0])) {
            // "C:name": relative to the current directory when that is on C:, else to the
            // root of C:.
            if (charset::ToUpper(drive) == charset::ToUpper(cwdDrive)) {
                drive = cwdDrive;
                ApplyComponents(std::string_view(cwd).substr(2), parts);
            }
        }
    } else if (IsSep(s[0])) {
        drive = cwdDrive;
        rest = s;
    } else {
        drive = cwdDrive;
        ApplyComponents(std::string_view(cwd).substr(2), parts);
        rest = s;
    }
    ApplyComponents(rest, parts);
    full = Join(drive, parts, KeepsTrailingBackslash(s));
    return 0;
}

DWORD Parse(std::string_view path, Parsed& out, Wildcards wildcards) {
    out = Parsed{};
    std::string full;
    if (const DWORD e = GetFull(path, full))
        return e;
    out.full = full;
    if (full.size() >= 4 && full[0] == '\\' && full[1] == '\\' &&
        (full[2] == '.' || full[2] == '?') && full[3] == '\\') {
        out.form = Form::Device;
        out.parts.push_back(full.substr(4));
        return 0;
    }
    if (full.size() >= 2 && full[0] == '\\' && full[1] == '\\') {
        out.form = Form::Unc;
        out.parts = SplitComponents(std::string_view(full).substr(2));
        return 0;
    }
    if (full.size() > MAX_PATH - 1)
        return ERROR_FILENAME_EXCED_RANGE;
    out.form = Form::Drive;
    out.drive = full[0];
    out.trailingBackslash = full.size() > 3 && full.back() == '\\';
    out.parts = SplitComponents(std::string_view(full).substr(3));
    for (std::size_t i = 0; i < out.parts.size(); ++i) {
        const bool last = i + 1 == out.parts.size();
        if (!IsValidName(out.parts[i], last ? wildcards : Wildcards::Refuse))
            return ERROR_INVALID_NAME;
        if (out.parts[i].size() > 255)
            return ERROR_FILENAME_EXCED_RANGE;
    }
    return 0;
}

fs::path DirectHostPath(const Parsed& path, std::size_t count) {
    const Drive* drive = CurrentMachine().FindDrive(path.drive);
    if (!drive || path.form != Form::Drive)
        return {};
    std::string p = drive->root.string();
    for (std::size_t i = 0; i < count && i < path.parts.size(); ++i) {
        p += '/';
        p += charset::AnsiToUtf8(path.parts[i]);
    }
    return p;
}

// The exact name costs one host lookup; any other letter case, or a short name, one
// search of the folder's index.
std::string LookupInFolder(const fs::path& hostDir, std::string_view name) {
    const std::string utf8 = charset::AnsiToUtf8(name);
    if (HostExists(hostDir / utf8, nullptr))
        return utf8;
    const FolderMeta meta(hostDir);
    std::string found = meta.Lookup(name);
    if (!found.empty() && !HostExists(hostDir / found, nullptr))
        found.clear();
    return found;
}

DWORD Resolve(std::string_view path, Resolved& out, Wildcards wildcards) {
    out = Resolved{};
    if (const DWORD e = Parse(path, out.path, wildcards))
        return e;
    if (out.path.form == Form::Unc)
        return ERROR_BAD_NETPATH;
    if (out.path.form == Form::Device)
        return ERROR_FILE_NOT_FOUND;
    Drive* drive = CurrentMachine().FindDrive(out.path.drive);
    if (!drive)
        return ERROR_PATH_NOT_FOUND;
    out.drive = drive->letter;
    const std::vector<std::string>& parts = out.path.parts;
    if (parts.empty()) {
        out.host = drive->root;
        out.hostParent = drive->root;
        out.exists = out.isDirectory = out.isRoot = out.parentExists = true;
        return 0;
    }

    // Most paths are written in the letter case they were created with: try the whole
    // path at once before looking up component by component. A search pattern is not
    // a name, so then only its folder is tried.
    const bool wildLast = parts.back().find_first_of("*?") != std::string::npos;
    fs::path direct = drive->root;
    for (std::size_t i = 0; i + (wildLast ? 1 : 0) < parts.size(); ++i)
        direct /= charset::AnsiToUtf8(parts[i]);
    bool isDir = false;
    if (wildLast && HostExists(direct, &isDir) && isDir) {
        out.hostParent = direct;
        out.hostName = charset::AnsiToUtf8(parts.back());
        out.host = direct / out.hostName;
        out.name = parts.back();
        out.parentExists = true;
        return 0;
    }
    if (!wildLast && HostExists(direct, &isDir)) {
        out.host = direct;
        out.hostParent = direct.parent_path();
        out.hostName = direct.filename().string();
        out.name = parts.back();
        out.exists = out.parentExists = true;
        out.isDirectory = isDir;
        return 0;
    }

    fs::path dir = drive->root;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        const bool wild = last && parts[i].find_first_of("*?") != std::string::npos;
        const std::string found = wild ? std::string() : LookupInFolder(dir, parts[i]);
        if (found.empty()) {
            if (!last)
                return ERROR_PATH_NOT_FOUND;
            out.hostParent = dir;
            out.hostName = charset::AnsiToUtf8(parts[i]);
            out.host = dir / out.hostName;
            out.name = parts[i];
            out.parentExists = true;
            return 0;
        }
        const fs::path next = dir / found;
        bool nextIsDir = false;
        HostExists(next, &nextIsDir);
        if (!last) {
            if (!nextIsDir)
                return ERROR_PATH_NOT_FOUND;
            dir = next;
            continue;
        }
        out.hostParent = dir;
        out.hostName = found;
        out.host = next;
        out.name = charset::Utf8ToAnsi(found);
        out.exists = out.parentExists = true;
        out.isDirectory = nextIsDir;
    }
    return 0;
}

} // namespace sim::paths
