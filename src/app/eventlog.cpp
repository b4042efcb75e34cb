#include "app/eventlog.h"

#include "setupinfo/profile.h"
#include "win32/win32.h"

int LogEventV(const CPathName& logPath, LPCTSTR lpszFormat, va_list argList) {
    CString strText;
    const int nLength = FormatTextV(strText, lpszFormat, argList);

    // The suffix is the tick count's remainder, not the milliseconds of the clock: it
    // tells apart events of one second only as far as the ticks do.
    const CString strTime = CTime::GetCurrentTime().Format("%H:%M:%S");
    CString strKey;
    FormatText(strKey, "%s:%04ld", (LPCTSTR)strTime, static_cast<LONG>(GetTickCount() % 1000));

    // With an empty key nothing is read at construction.
    CProfileEntry entry("", "Events", "", NULL, FALSE, TRUE);
    entry.SetFile(logPath);
    entry.SetKey(strKey);
    entry.SetValue(strText);
    entry.Write();
    return nLength;
}

int AFX_CDECL LogEvent(CEventLogSite* pApp, LPCTSTR lpszFormat, ...) {
    CPathName logPath;
    if (pApp != NULL && pApp->GetLogPath() != NULL)
        logPath = *pApp->GetLogPath();
    va_list argList;
    va_start(argList, lpszFormat);
    const int nLength = LogEventV(logPath, lpszFormat, argList);
    va_end(argList);
    return nLength;
}
