// The system's ANSI string calls on the machine's code page 1252, which has no
// double-byte characters.
//
// Like Windows, the lstr calls take a NULL string for a bad pointer: lstrlenA counts it
// as empty, the copying calls do nothing and return NULL.
#include "win32/win32.h"

#include "sim/kernel/charset.h"

#include <cstdint>

namespace {

int Sign(int v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Whether `p` carries a single character in its low word rather than a string: a
// pointer whose high bits are zero cannot point at anything.
bool IsCharacterValue(LPCSTR p) {
    return (reinterpret_cast<std::uintptr_t>(p) >> 16) == 0;
}

} // namespace

int WINAPI lstrlenA(LPCSTR lpString) {
    if (lpString == nullptr)
        return 0;
    int n = 0;
    while (lpString[n] != '\0')
        ++n;
    return n;
}

LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2) {
    if (lpString1 == nullptr || lpString2 == nullptr)
        return nullptr;
    LPSTR d = lpString1;
    while ((*d++ = *lpString2++) != '\0') {
    }
    return lpString1;
}

// Copies at most iMaxLength - 1 characters and always terminates; with iMaxLength 0 or
// less nothing is written.
LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength) {
    if (lpString1 == nullptr || lpString2 == nullptr)
        return nullptr;
    if (iMaxLength <= 0)
        return lpString1;
    int i = 0;
    for (; i < iMaxLength - 1 && lpString2[i] != '\0'; ++i)
        lpString1[i] = lpString2[i];
    lpString1[i] = '\0';
    return lpString1;
}

LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2) {
    if (lpString1 == nullptr || lpString2 == nullptr)
        return nullptr;
    lstrcpyA(lpString1 + lstrlenA(lpString1), lpString2);
    return lpString1;
}

// Windows compares by the user locale's word sort (hyphens and apostrophes count for
// little, lower case sorts before upper case). This machine compares ordinally: byte
// values for lstrcmpA, code page 1252 upper case for lstrcmpiA. Equal strings compare
// equal either way. A NULL string sorts before every other string.
int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2) {
    if (lpString1 == nullptr || lpString2 == nullptr)
        return Sign((lpString1 != nullptr) - (lpString2 != nullptr));
    for (;; ++lpString1, ++lpString2) {
        const auto a = static_cast<unsigned char>(*lpString1);
        const auto b = static_cast<unsigned char>(*lpString2);
        if (a != b || a == 0)
            return Sign(a - b);
    }
}

int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2) {
    if (lpString1 == nullptr || lpString2 == nullptr)
        return Sign((lpString1 != nullptr) - (lpString2 != nullptr));
    return Sign(sim::charset::CompareNoCase(lpString1, lpString2));
}

LPSTR WINAPI CharUpperA(LPSTR lpsz) {
    if (IsCharacterValue(lpsz)) {
        const char c = static_cast<char>(reinterpret_cast<std::uintptr_t>(lpsz) & 0xff);
        return reinterpret_cast<LPSTR>(
            static_cast<std::uintptr_t>(static_cast<BYTE>(sim::charset::ToUpper(c))));
    }
    for (LPSTR p = lpsz; *p != '\0'; ++p)
        *p = sim::charset::ToUpper(*p);
    return lpsz;
}

LPSTR WINAPI CharLowerA(LPSTR lpsz) {
    if (IsCharacterValue(lpsz)) {
        const char c = static_cast<char>(reinterpret_cast<std::uintptr_t>(lpsz) & 0xff);
        return reinterpret_cast<LPSTR>(
            static_cast<std::uintptr_t>(static_cast<BYTE>(sim::charset::ToLower(c))));
    }
    for (LPSTR p = lpsz; *p != '\0'; ++p)
        *p = sim::charset::ToLower(*p);
    return lpsz;
}

// Converts exactly cchLength characters, zeros included, and returns that count.
DWORD WINAPI CharUpperBuffA(LPSTR lpsz, DWORD cchLength) {
    if (lpsz == nullptr)
        return 0;
    for (DWORD i = 0; i < cchLength; ++i)
        lpsz[i] = sim::charset::ToUpper(lpsz[i]);
    return cchLength;
}

DWORD WINAPI CharLowerBuffA(LPSTR lpsz, DWORD cchLength) {
    if (lpsz == nullptr)
        return 0;
    for (DWORD i = 0; i < cchLength; ++i)
        lpsz[i] = sim::charset::ToLower(lpsz[i]);
    return cchLength;
}

// Stays on the terminating zero; steps over a double-byte character whole.
LPSTR WINAPI CharNextA(LPCSTR lpsz) {
    if (*lpsz == '\0')
        return const_cast<LPSTR>(lpsz);
    if (IsDBCSLeadByte(static_cast<BYTE>(*lpsz)) && lpsz[1] != '\0')
        return const_cast<LPSTR>(lpsz + 2);
    return const_cast<LPSTR>(lpsz + 1);
}

// The start of the character before lpszCurrent, found by walking from lpszStart so that
// a trail byte is never taken for a character; lpszStart when there is none before.
LPSTR WINAPI CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent) {
    if (lpszCurrent <= lpszStart)
        return const_cast<LPSTR>(lpszStart);
    LPCSTR p = lpszStart;
    for (;;) {
        LPCSTR next = CharNextA(p);
        if (next >= lpszCurrent || next == p)
            return const_cast<LPSTR>(p);
        p = next;
    }
}

// Code page 1252 is a single-byte code page.
BOOL WINAPI IsDBCSLeadByte(BYTE TestChar) {
    (void)TestChar;
    return FALSE;
}
