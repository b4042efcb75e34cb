// The program's resources: FindResourceA, LoadResource, LockResource, SizeofResource,
// and LoadStringA over the string table's blocks.
#include "sim/resources.h"

#include "sim/kernel/charset.h"
#include "sim/kernel/machine.h"

#include <cstring>
#include <memory>

namespace sim {
namespace {

std::vector<std::unique_ptr<Resource>>& Table() {
    static std::vector<std::unique_ptr<Resource>> table;
    return table;
}

bool Matches(const ResourceId& id, LPCSTR key) {
    if (IS_INTRESOURCE(key))
        return id.text.empty() &&
               id.number == static_cast<std::uint16_t>(reinterpret_cast<ULONG_PTR>(key));
    // "#123" names a numbered resource, as the resource functions accept.
    if (key[0] == '#')
        return id.text.empty() && id.number == std::atoi(key + 1);
    return !id.text.empty() && charset::EqualNoCase(id.text, key);
}

bool IsProgram(HMODULE module) {
    return !module || module == GetModuleHandleA(nullptr);
}

} // namespace

void RegisterResources(std::vector<Resource> resources) {
    auto& table = Table();
    table.clear();
    for (Resource& r : resources)
        table.push_back(std::make_unique<Resource>(std::move(r)));
}

} // namespace sim

using namespace sim;

extern "C" {

HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
    if (!lpName || !lpType) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!IsProgram(hModule)) {
        ::SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    bool typeSeen = false;
    for (const auto& r : Table()) {
        if (!Matches(r->type, lpType))
            continue;
        typeSeen = true;
        if (Matches(r->name, lpName))
            return reinterpret_cast<HRSRC>(r.get());
    }
    ::SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

HGLOBAL WINAPI LoadResource(HMODULE, HRSRC hResInfo) {
    if (!hResInfo) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return reinterpret_cast<Resource*>(hResInfo)->data.data();
}

LPVOID WINAPI LockResource(HGLOBAL hResData) {
    return hResData;
}

DWORD WINAPI SizeofResource(HMODULE, HRSRC hResInfo) {
    if (!hResInfo) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return static_cast<DWORD>(reinterpret_cast<Resource*>(hResInfo)->data.size());
}

BOOL WINAPI FreeResource(HGLOBAL) {
    return FALSE;
}

// Strings live in blocks of sixteen: block id / 16 + 1 holds string id, each entry a
// 16-bit length followed by that many 16-bit characters. The text is copied up to
// cchBufferMax - 1 characters and always terminated; the result is the count copied.
int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
    if (!lpBuffer || cchBufferMax <= 0) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    lpBuffer[0] = '\0';
    const HRSRC res = FindResourceA(hInstance, MAKEINTRESOURCEA((uID >> 4) + 1), RT_STRING);
    if (!res)
        return 0;
    const auto& data = reinterpret_cast<Resource*>(res)->data;
    std::size_t pos = 0;
    auto word = [&data](std::size_t at) -> std::uint16_t {
        return static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
    };
    for (UINT i = 0; i < (uID & 15); ++i) {
        if (pos + 2 > data.size())
            return 0;
        pos += 2 + 2 * static_cast<std::size_t>(word(pos));
    }
    if (pos + 2 > data.size())
        return 0;
    const std::size_t len = word(pos);
    pos += 2;
    if (len == 0 || pos + 2 * len > data.size()) {
        ::SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    std::u16string wide;
    for (std::size_t i = 0; i < len; ++i)
        wide += static_cast<char16_t>(word(pos + 2 * i));
    const std::string text = charset::WideToAnsi(wide);
    const std::size_t n =
        std::min<std::size_t>(text.size(), static_cast<std::size_t>(cchBufferMax - 1));
    std::memcpy(lpBuffer, text.data(), n);
    lpBuffer[n] = '\0';
    return static_cast<int>(n);
}

} // extern "C"
