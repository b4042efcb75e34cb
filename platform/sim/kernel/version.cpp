// GetFileVersionInfoSizeA, GetFileVersionInfoA and VerQueryValueA: the version resource
// of a program, DLL or driver on the simulated machine, read from the file's PE resource
// directory as the loader maps an image as data.
#include "sim/kernel/machine.h"
#include "sim/kernel/pe_image.h"

#include <cstring>
#include <set>
#include <string>
#include <string_view>

namespace sim {
namespace {

constexpr char kAnsiMark[4] = {'F', 'E', '2', 'X'};

// The version resource of a file, or 0 with the last error set.
bool ReadVersionResource(LPCSTR file, std::vector<BYTE>& resource) {
    if (!file)
        return Fail(ERROR_INVALID_PARAMETER);
    HANDLE h = CreateFileA(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    std::vector<BYTE> bytes;
    BYTE buf[16384];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    CloseHandle(h);
    if (const DWORD e = pe::FindResourceData(bytes, 16, VS_VERSION_INFO, resource))
        return Fail(e);
    // A resource too short for its own header is no version information.
    const auto root = pe::ReadVersionBlock(resource, 0, resource.size());
    if (!root || root->key != "VS_VERSION_INFO")
        return Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
    resource.resize(root->end);
    return true;
}

// ANSI copies of the strings VerQueryValueA hands out; the pool only grows, so a pointer
// handed out stays valid.
const char* PooledText(std::string text) {
    static std::set<std::string> pool;
    return pool.insert(std::move(text)).first->c_str();
}

} // namespace
} // namespace sim

using namespace sim;

extern "C" {

// The size is twice the resource's plus four bytes, as NT gives it (NT keeps the ANSI
// forms of the UTF-16 strings in the second half). A file that
// is not a PE image fails with ERROR_BAD_FORMAT, an image without resources with
// ERROR_RESOURCE_DATA_NOT_FOUND, one without a version resource with
// ERROR_RESOURCE_TYPE_NOT_FOUND.
DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle) {
    if (lpdwHandle)
        *lpdwHandle = 0;
    const DWORD saved = GetLastError();
    std::vector<BYTE> resource;
    if (!ReadVersionResource(lptstrFilename, resource))
        return 0;
    SetLastError(saved);
    return static_cast<DWORD>(resource.size() * 2 + sizeof kAnsiMark);
}

// Copies as much of the resource as dwLen allows. A buffer of the size
// GetFileVersionInfoSizeA gave gets the "FE2X" mark after the resource, as on NT; a cut
// copy has its length field lowered to what was copied, so that VerQueryValueA never
// reads past the buffer.
BOOL WINAPI GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
    if (!lpData)
        return Fail(ERROR_INVALID_PARAMETER);
    const DWORD saved = GetLastError();
    std::vector<BYTE> resource;
    if (!ReadVersionResource(lptstrFilename, resource))
        return FALSE;
    auto* out = static_cast<BYTE*>(lpData);
    const std::size_t copied = std::min<std::size_t>(dwLen, resource.size());
    std::memcpy(out, resource.data(), copied);
    if (copied < resource.size() && copied >= 2) {
        out[0] = static_cast<BYTE>(copied);
        out[1] = static_cast<BYTE>(copied >> 8);
    } else if (copied == resource.size() && dwLen >= resource.size() * 2 + sizeof kAnsiMark) {
        std::memcpy(out + resource.size(), kAnsiMark, sizeof kAnsiMark);
    }
    SetLastError(saved);
    return TRUE;
}

// "\" gives the VS_FIXEDFILEINFO (length in bytes), "\VarFileInfo\Translation" the
// language and code page pairs, "\StringFileInfo\<table>\<name>" a string in ANSI
// (length in characters with the zero). Names ignore case. Only blocks made by a 32-bit
// resource compiler (UTF-16 keys) are read; a failed query returns FALSE and leaves the
// last error alone.
BOOL WINAPI VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
    if (!pBlock || !lpSubBlock || !lplpBuffer)
        return FALSE;
    const auto* base = static_cast<const BYTE*>(pBlock);
    const std::size_t length = static_cast<std::size_t>(base[0] | base[1] << 8);
    const std::span<const BYTE> data(base, length);
    const auto root = pe::ReadVersionBlock(data, 0, length);
    if (!root || root->key != "VS_VERSION_INFO")
        return FALSE;
    const auto block = pe::FindVersionValue(data, lpSubBlock);
    if (!block)
        return FALSE;
    // The root's value is the VS_FIXEDFILEINFO whatever type the block claims.
    const bool isRoot =
        std::string_view(lpSubBlock).find_first_not_of('\\') == std::string_view::npos;
    if (block->type != 1 || isRoot) {
        if (block->valueSize == 0)
            return FALSE;
        *lplpBuffer = const_cast<BYTE*>(base + block->valueOffset);
        if (puLen)
            *puLen = static_cast<UINT>(
                isRoot ? std::min<std::size_t>(block->valueSize, block->valueLength)
                       : block->valueSize);
        return TRUE;
    }
    // NT converts into the second half of the buffer; the stand-in cannot tell how large
    // the caller's buffer is, so it keeps the ANSI copy itself rather than risk writing
    // past a smaller one.
    const std::string text = pe::VersionText(data, *block);
    char* target = const_cast<char*>(PooledText(text));
    *lplpBuffer = target;
    if (puLen)
        *puLen = block->valueSize ? static_cast<UINT>(text.size() + 1) : 0;
    return TRUE;
}

} // extern "C"
