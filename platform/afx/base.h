// Definitions every class of the library shares: calling-convention words, POSITION for
// walking collections, and the debugging macros ASSERT, VERIFY, ASSERT_VALID and TRACE.
//
// ASSERT is active unless NDEBUG is defined. A failed assertion reports the file and line
// on standard error and ends the process, which is what choosing "Abort" in the real
// library's assertion dialog does. A test may install a hook instead
// (AfxSetAssertFailedHook), which plays the part of "Ignore": the program goes on, and
// the library's own checks then refuse or clamp the bad request as each function says.
#pragma once

#include "win32/win32.h"

#ifndef PASCAL
#define PASCAL
#endif
#ifndef AFXAPI
#define AFXAPI
#endif
#ifndef AFX_CDECL
#define AFX_CDECL
#endif

// A place in a collection, as handed out by GetHeadPosition, GetStartPosition and the
// like. Only the collection that gave it out knows what it points at.
struct __POSITION {};
typedef __POSITION* POSITION;

// The position a map hands out before the first association is visited.
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(static_cast<LONG_PTR>(-1)))

// Reports a failed assertion. Returns FALSE when the program is to go on (a hook is
// installed); otherwise it does not return.
BOOL AFXAPI AfxAssertFailedLine(LPCSTR lpszFileName, int nLine, LPCSTR lpszExpression = NULL);

// Our own addition for tests: while a hook is installed, a failed assertion calls it and
// the program continues. Returns the previous hook; NULL restores the default.
typedef void (*AFX_ASSERT_FAILED_HOOK)(LPCSTR lpszFileName, int nLine, LPCSTR lpszExpression);
AFX_ASSERT_FAILED_HOOK AFXAPI AfxSetAssertFailedHook(AFX_ASSERT_FAILED_HOOK pfnHook);

// Writes printf-style text to standard error (the debugger output of the real library).
void AFX_CDECL AfxTrace(LPCTSTR lpszFormat, ...);

// The real library asks the system whether memory may be read or written; here only a
// NULL pointer is known to be bad.
inline BOOL AFXAPI AfxIsValidAddress(const void* lp, UINT nBytes, BOOL bReadWrite = TRUE) {
    (void)bReadWrite;
    return lp != NULL || nBytes == 0;
}
inline BOOL AFXAPI AfxIsValidString(LPCSTR lpsz, int nLength = -1) {
    (void)nLength;
    return lpsz != NULL;
}

#ifndef NDEBUG
#define ASSERT(f)                                                                                  \
    do {                                                                                           \
        if (!(f))                                                                                  \
            AfxAssertFailedLine(__FILE__, __LINE__, #f);                                           \
    } while (0)
#define VERIFY(f) ASSERT(f)
#define ASSERT_VALID(pOb) ASSERT((pOb) != NULL)
#define TRACE ::AfxTrace
#else
#define ASSERT(f) ((void)0)
#define VERIFY(f) ((void)(f))
#define ASSERT_VALID(pOb) ((void)0)
#define TRACE(...) ((void)0)
#endif

#define TRACE0(sz) TRACE("%s", sz)
#define TRACE1(sz, p1) TRACE(sz, p1)
#define TRACE2(sz, p1, p2) TRACE(sz, p1, p2)
#define TRACE3(sz, p1, p2, p3) TRACE(sz, p1, p2, p3)
