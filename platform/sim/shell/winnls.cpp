// MultiByteToWideChar and WideCharToMultiByte for the machine's ANSI code page (1252).
#include "sim/kernel/charset.h"
#include "sim/kernel/machine.h"
#include "win32/win32.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool KnownCodePage(UINT codePage) {
    if (codePage == CP_ACP || codePage == 1252)
        return true;
    std::fprintf(stderr, "simulated machine: code page %u is not supported (only 1252)\n",
                 codePage);
    return false;
}

} // namespace

extern "C" {

// A length of -1 counts the terminating zero in, as on Windows; a zero output size asks
// for the length only. A buffer too small writes what fits and fails with
// ERROR_INSUFFICIENT_BUFFER.
int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
    (void)dwFlags;
    if (!lpMultiByteStr || cbMultiByte == 0 || cchWideChar < 0 ||
        (cchWideChar > 0 && !lpWideCharStr))
        return sim::Fail(ERROR_INVALID_PARAMETER);
    if (!KnownCodePage(CodePage))
        return sim::Fail(ERROR_INVALID_PARAMETER);
    const std::size_t length =
        cbMultiByte < 0 ? std::strlen(lpMultiByteStr) + 1 : static_cast<std::size_t>(cbMultiByte);
    const std::u16string wide = sim::charset::AnsiToWide(std::string_view(lpMultiByteStr, length));
    if (cchWideChar == 0)
        return static_cast<int>(wide.size());
    if (wide.size() > static_cast<std::size_t>(cchWideChar)) {
        std::memcpy(lpWideCharStr, wide.data(),
                    sizeof(WCHAR) * static_cast<std::size_t>(cchWideChar));
        return sim::Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(lpWideCharStr, wide.data(), sizeof(WCHAR) * wide.size());
    return static_cast<int>(wide.size());
}

// Characters the code page cannot hold become the default character ('?' without one)
// and set *lpUsedDefaultChar.
int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                               LPBOOL lpUsedDefaultChar) {
    (void)dwFlags;
    if (!lpWideCharStr || cchWideChar == 0 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && !lpMultiByteStr))
        return sim::Fail(ERROR_INVALID_PARAMETER);
    if (!KnownCodePage(CodePage))
        return sim::Fail(ERROR_INVALID_PARAMETER);
    std::size_t length = 0;
    if (cchWideChar < 0) {
        while (lpWideCharStr[length])
            ++length;
        ++length;
    } else {
        length = static_cast<std::size_t>(cchWideChar);
    }
    std::string ansi;
    BOOL usedDefault = FALSE;
    for (std::size_t i = 0; i < length; ++i) {
        const std::u16string one(1, lpWideCharStr[i]);
        std::string c = sim::charset::WideToAnsi(one);
        if (sim::charset::AnsiToWide(c) != one) {
            usedDefault = TRUE;
            c = std::string(1, lpDefaultChar ? *lpDefaultChar : '?');
        }
        ansi += c;
    }
    if (lpUsedDefaultChar)
        *lpUsedDefaultChar = usedDefault;
    if (cbMultiByte == 0)
        return static_cast<int>(ansi.size());
    if (ansi.size() > static_cast<std::size_t>(cbMultiByte)) {
        std::memcpy(lpMultiByteStr, ansi.data(), static_cast<std::size_t>(cbMultiByte));
        return sim::Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(lpMultiByteStr, ansi.data(), ansi.size());
    return static_cast<int>(ansi.size());
}

} // extern "C"
