// Writing PE files: the programs, DLLs and drivers placed on simulated machines, each
// carrying a version resource that GetFileVersionInfoA and VerQueryValueA read back.
//
// The image is a real 32-bit (i386) PE file that Windows would load:
//
//     0x000  DOS header ("MZ", e_lfanew = 0x80) and the DOS stub program
//     0x080  "PE\0\0", the file header, the PE32 optional header (16 data directories)
//            and two section headers
//     0x200  .text   (RVA 0x1000): the entry point, which only returns success:
//                    programs  xor eax,eax / ret        (exit code 0)
//                    DLLs      mov eax,1 / ret 0Ch      (DllMain returns TRUE)
//                    drivers   xor eax,eax / ret 8      (DriverEntry: STATUS_SUCCESS)
//     0x400  .rsrc   (RVA 0x2000): the resource directory (type, name, language levels,
//                    IDs ascending), its data entries, then the data, 4-byte aligned
//
// The optional header's checksum is the PE checksum, as drivers need it.
//
// The version resource (VS_VERSIONINFO) is the one the resource compiler makes: the
// VS_FIXEDFILEINFO, then a StringFileInfo with one string table (language and code page
// as eight hex digits, e.g. "040904B0") and a VarFileInfo whose Translation holds the same
// language and code page. Each block is wLength, wValueLength, wType (1 text, 0 binary),
// a UTF-16 key, padding to 4 bytes, the value, padding, the children.
#pragma once

#include "win32/win32.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim::pe {

enum class ImageKind { Gui, Console, Dll, Driver };

using Version = std::array<WORD, 4>; // major, minor, build, revision

// "gui", "console", "dll" or "driver"; false for any other text.
bool ParseImageKind(std::string_view text, ImageKind& out);

// "1.2.3.4" (missing parts are 0); false for text that is not up to four numbers < 65536.
bool ParseVersion(std::string_view text, Version& out);
std::string FormatVersion(const Version& v);

struct VersionInfo {
    Version fileVersion{1, 0, 0, 0};
    Version productVersion{1, 0, 0, 0};
    WORD language = 0x0409; // U.S. English
    WORD codePage = 0x04B0; // Unicode (1200)
    DWORD fileFlags = 0;
    std::vector<std::pair<std::string, std::string>> strings; // in table order
};

// A version resource with the usual strings: CompanyName, FileDescription, FileVersion,
// InternalName, OriginalFilename, ProductName, ProductVersion (taken from the file name
// and versions where not given), then `extra` in its order.
struct StandardStrings {
    std::string fileName; // e.g. "wnaspi32.dll"
    std::string company = "Simulated Software";
    std::string description; // default: the file name
    std::string product;     // default: the file's title
    std::vector<std::pair<std::string, std::string>> extra;
};
VersionInfo MakeVersionInfo(const Version& fileVersion, const Version& productVersion,
                            const StandardStrings& strings);

struct Resource {
    WORD type = 0;
    WORD name = 0;
    WORD language = 0x0409;
    std::vector<BYTE> data;
};

struct ImageOptions {
    ImageKind kind = ImageKind::Gui;
    std::optional<VersionInfo> version; // as resource 16/1
    std::vector<Resource> resources;    // any others
};

// The VS_VERSIONINFO bytes of `info` for an image of `kind`.
std::vector<BYTE> BuildVersionResource(const VersionInfo& info, ImageKind kind);

std::vector<BYTE> BuildImage(const ImageOptions& options);

// Writes an image to a host file; false when it cannot be written.
bool WriteImage(const std::filesystem::path& hostPath, const ImageOptions& options);

} // namespace sim::pe
