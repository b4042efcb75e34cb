// Windows paths on the simulated machine: the full-path rules of GetFullPathName, and
// the resolution of a path to the host file behind it.
//
// A Windows path C:\WINNT\System32\X.DLL lives at MACHINE/drives/c/WINNT/system32/x.dll,
// or whatever letter case the host names already have: every lookup ignores letter case
// (and accepts the 8.3 short name of a component), new names keep the case they were
// created with. Host names are the UTF-8 form of the ANSI (code page 1252) names.
#pragma once

#include "win32/win32.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sim::paths {

// The name of the per-folder file in which the simulator keeps what the host file
// system cannot: attributes, short names. Its ':' makes it a name no Windows program can
// create or see.
inline constexpr const char* kMetaFileName = ".nt:meta";

// The name of the DOS device a path's last component names (NUL, CON, PRN, AUX, COM1 to
// COM9, LPT1 to LPT9: with any extension, followed by blanks or a colon, letter case
// ignored), as written without what follows it; "" when it names none.
std::string DosDeviceName(std::string_view path);

// GetFullPathName's rules against the process's current directory: a DOS device name in
// any folder is the device, "\\.\NAME" (the name as written, extension dropped); '/' becomes '\',
// "." and ".." are applied, repeated separators collapse, trailing dots and spaces of a
// component are dropped, a trailing backslash stays. Drive-relative paths ("C:x") on
// another drive than the current one are taken from that drive's root. Returns 0 or
// ERROR_INVALID_NAME for an empty path.
DWORD GetFull(std::string_view path, std::string& full);

enum class Form {
    Drive,  // X:\...
    Unc,    // \\server\share\...
    Device, // \\.\NAME
};

struct Parsed {
    Form form = Form::Drive;
    char drive = 0;                 // as written
    std::vector<std::string> parts; // components below the root
    bool trailingBackslash = false;
    std::string full; // the full path text
};

enum class Wildcards { Refuse, AllowInLast };

// Full path and components. ERROR_INVALID_NAME for characters no Windows name may hold,
// ERROR_FILENAME_EXCED_RANGE for a path over MAX_PATH - 1 or a component over 255.
DWORD Parse(std::string_view path, Parsed& out, Wildcards wildcards = Wildcards::Refuse);

// A path resolved against the machine's drives.
struct Resolved {
    Parsed path;
    char drive = 0;                   // upper case
    std::filesystem::path host;       // the host path (missing tail as given)
    std::filesystem::path hostParent; // the host folder that holds (or would hold) it
    std::string hostName;             // host name of the last component ("" at a root)
    std::string name;                 // ANSI name of the last component, as stored
    bool exists = false;
    bool isDirectory = false;
    bool isRoot = false;
    bool parentExists = false;
};

// Resolves a path. Fails with ERROR_BAD_NETPATH for network paths, ERROR_FILE_NOT_FOUND
// for device paths, ERROR_PATH_NOT_FOUND when the drive is missing, a folder on the way
// is missing or is a file. A missing last component is not an error (exists is false).
DWORD Resolve(std::string_view path, Resolved& out, Wildcards wildcards = Wildcards::Refuse);

// The host path of a parsed drive path's first `count` components taken as written,
// without looking at the host; empty when the drive is missing. (A path written in the
// letter case it was created with names its host file directly.)
std::filesystem::path DirectHostPath(const Parsed& path, std::size_t count);

// The host name in `hostDir` that the ANSI `name` refers to (letter case ignored, short
// names accepted), or "" when there is none.
std::string LookupInFolder(const std::filesystem::path& hostDir, std::string_view name);

// True for a name of one component that Windows accepts (no control characters and none
// of < > : " / \ | ? *).
bool IsValidName(std::string_view name, Wildcards wildcards = Wildcards::Refuse);

} // namespace sim::paths
