// eventlog.h : the event log, section "Events" of the installation record file, for
// conditions the user is not told about in a dialog.
//
// One key per event: the local time of day "%H:%M:%S", a colon, and the system tick
// count modulo 1000 with four digits ("10:15:02:0417"); the value is the event text. Two
// events with the same key share one line, the later text replacing the earlier.
#pragma once

#include "afx/afx.h"
#include "engine/pathname.h"

// What the event log needs of the application object: the installation record's path
// (its m_pLogPath).
class CEventLogSite {
public:
    virtual ~CEventLogSite() {}
    virtual CPathName* GetLogPath() = 0;
};

// Formats the event text with printf rules (at most 511 characters), writes it as one
// event into the file of pApp->GetLogPath() and returns the text's length. A write the
// system refuses is not reported.
int AFX_CDECL LogEvent(CEventLogSite* pApp, LPCTSTR lpszFormat, ...);
int LogEventV(const CPathName& logPath, LPCTSTR lpszFormat, va_list argList);
