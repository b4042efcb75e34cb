// Shell link files (.lnk) as the shell-link object saves them.
//
// The layout, little-endian throughout:
//
//   ShellLinkHeader   76 bytes
//     HeaderSize        4   0x0000004C
//     LinkCLSID        16   {00021401-0000-0000-C000-000000000046}
//     LinkFlags         4   HasLinkInfo, HasName, HasWorkingDir, HasArguments,
//                           HasIconLocation as present; IsUnicode always
//     FileAttributes    4   of the target, when it exists when the path is set
//     CreationTime      8   (the five fields)
//     AccessTime        8
//     WriteTime         8
//     FileSize          4
//     IconIndex         4
//     ShowCommand       4   SW_SHOWNORMAL, SW_SHOWMAXIMIZED or SW_SHOWMINNOACTIVE
//     HotKey            2
//     Reserved       2+4+4  zero
//   LinkInfo          (HasLinkInfo: a target on a drive of the machine)
//     LinkInfoSize 4, LinkInfoHeaderSize 4 (0x1C), LinkInfoFlags 4 (VolumeIDAndLocalBasePath),
//     VolumeIDOffset 4, LocalBasePathOffset 4, CommonNetworkRelativeLinkOffset 4 (0),
//     CommonPathSuffixOffset 4;
//     VolumeID: VolumeIDSize 4, DriveType 4, DriveSerialNumber 4, VolumeLabelOffset 4
//     (0x10), the label, zero-terminated;
//     LocalBasePath (ANSI, zero-terminated); CommonPathSuffix "" (zero-terminated)
//   StringData        each: a 16-bit count of characters, then UTF-16 text, no zero:
//     NAME_STRING (the description), WORKING_DIR, COMMAND_LINE_ARGUMENTS, ICON_LOCATION
//   TerminalBlock     4 bytes of zero (no extra data blocks)
//
// No item id list is written: the link info names the target, which every reader of the
// format accepts.
#pragma once

#include "win32/win32.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sim::shell {

struct ShellLinkData {
    std::string target; // full path, ANSI
    std::string arguments;
    std::string workingDirectory;
    std::string description;
    std::string iconPath;
    int iconIndex = 0;
    int showCommand = SW_SHOWNORMAL;
    WORD hotKey = 0;
    // What the target was when the path was set (zero when it did not exist).
    DWORD fileAttributes = 0;
    FILETIME creationTime{};
    FILETIME accessTime{};
    FILETIME writeTime{};
    DWORD fileSize = 0;
    UINT driveType = DRIVE_UNKNOWN; // of the target's drive; DRIVE_UNKNOWN: no link info
};

// The file's bytes. Texts longer than a 16-bit count can hold are cut there.
std::vector<std::uint8_t> FormatShellLink(const ShellLinkData& link);

// The shell-link object of the machine (CoCreateInstance of CLSID_ShellLink), with one
// reference, for IID_IShellLinkA or IID_IPersistFile or IID_IUnknown; E_NOINTERFACE for
// any other interface.
HRESULT CreateShellLink(REFIID riid, void** ppv);

} // namespace sim::shell
