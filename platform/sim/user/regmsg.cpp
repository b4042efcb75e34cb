// regmsg.cpp : RegisterWindowMessageA, the numbers of messages named by text.
//
// NT hands out the numbers 0xC000 to 0xFFFF from the atom table it shares with window
// classes and clipboard formats; here registered messages have a table of their own.
// Names compare without regard to letter case, as atoms do.
#include "win32/win32.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

namespace {

struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const {
        const std::size_t n = std::min(a.size(), b.size());
        for (std::size_t i = 0; i < n; i++) {
            const int ca = std::toupper(static_cast<unsigned char>(a[i]));
            const int cb = std::toupper(static_cast<unsigned char>(b[i]));
            if (ca != cb)
                return ca < cb;
        }
        return a.size() < b.size();
    }
};

} // namespace

UINT WINAPI RegisterWindowMessageA(LPCSTR lpString) {
    static std::map<std::string, UINT, NoCase> s_messages;
    if (lpString == nullptr || *lpString == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto it = s_messages.find(lpString);
    if (it != s_messages.end())
        return it->second;
    const UINT message = 0xC000 + static_cast<UINT>(s_messages.size());
    if (message > 0xFFFF) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    s_messages.emplace(lpString, message);
    return message;
}
