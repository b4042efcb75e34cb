#include "afx/base.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

AFX_ASSERT_FAILED_HOOK g_assertFailedHook = NULL;

} // namespace

BOOL AFXAPI AfxAssertFailedLine(LPCSTR lpszFileName, int nLine, LPCSTR lpszExpression) {
    if (g_assertFailedHook != NULL) {
        g_assertFailedHook(lpszFileName, nLine, lpszExpression);
        return FALSE;
    }
    std::fprintf(stderr, "%s(%d): assertion failed: %s\n",
                 lpszFileName != NULL ? lpszFileName : "?", nLine,
                 lpszExpression != NULL ? lpszExpression : "");
    std::fflush(stderr);
    std::abort();
}

AFX_ASSERT_FAILED_HOOK AFXAPI AfxSetAssertFailedHook(AFX_ASSERT_FAILED_HOOK pfnHook) {
    AFX_ASSERT_FAILED_HOOK previous = g_assertFailedHook;
    g_assertFailedHook = pfnHook;
    return previous;
}

void AFX_CDECL AfxTrace(LPCTSTR lpszFormat, ...) {
    if (lpszFormat == NULL)
        return;
    va_list args;
    va_start(args, lpszFormat);
    va_list counting;
    va_copy(counting, args);
    const int length = _vscprintf(lpszFormat, counting);
    va_end(counting);
    if (length > 0) {
        std::vector<char> text(static_cast<std::size_t>(length) + 1);
        _vsnprintf(text.data(), text.size(), lpszFormat, args);
        text.back() = '\0';
        std::fputs(text.data(), stderr);
    }
    va_end(args);
}
