// CTime, an absolute time as seconds since 1970-01-01 00:00:00 UTC, and CTimeSpan, a
// difference between two of them.
//
// Calendar components (the constructor from year, month ... and GetYear ... GetSecond,
// Format) are in the local time of the machine the program runs on, converted with the
// system's time calls rather than the host's C library. That machine keeps one fixed
// offset from UTC all year, so the nDST arguments are accepted and ignored.
#pragma once

#include "afx/cstring.h"

#include <ctime>

// The system headers of Windows define GetCurrentTime as a macro for GetTickCount.
#ifdef GetCurrentTime
#undef GetCurrentTime
#endif

class CTimeSpan {
public:
    CTimeSpan() = default;
    CTimeSpan(time_t time) : m_timeSpan(time) {}
    CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs);

    LONG GetDays() const;
    LONG GetTotalHours() const;
    int GetHours() const;
    LONG GetTotalMinutes() const;
    int GetMinutes() const;
    LONG GetTotalSeconds() const;
    int GetSeconds() const;

    CTimeSpan operator-(CTimeSpan timeSpan) const { return m_timeSpan - timeSpan.m_timeSpan; }
    CTimeSpan operator+(CTimeSpan timeSpan) const { return m_timeSpan + timeSpan.m_timeSpan; }
    const CTimeSpan& operator+=(CTimeSpan timeSpan);
    const CTimeSpan& operator-=(CTimeSpan timeSpan);
    bool operator==(CTimeSpan timeSpan) const { return m_timeSpan == timeSpan.m_timeSpan; }
    bool operator!=(CTimeSpan timeSpan) const { return m_timeSpan != timeSpan.m_timeSpan; }
    bool operator<(CTimeSpan timeSpan) const { return m_timeSpan < timeSpan.m_timeSpan; }
    bool operator>(CTimeSpan timeSpan) const { return m_timeSpan > timeSpan.m_timeSpan; }
    bool operator<=(CTimeSpan timeSpan) const { return m_timeSpan <= timeSpan.m_timeSpan; }
    bool operator>=(CTimeSpan timeSpan) const { return m_timeSpan >= timeSpan.m_timeSpan; }

private:
    friend class CTime;
    time_t m_timeSpan = 0;
};

class CTime {
public:
    // The system clock, to the second.
    static CTime PASCAL GetCurrentTime();

    CTime() = default;
    CTime(time_t time) : m_time(time) {}
    // Local time. Values past their range carry over as the run-time library's mktime
    // carries them (1997-02-30 is 1997-03-02); a date the system cannot represent gives
    // a time of -1.
    CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST = -1);
    CTime(WORD wDosDate, WORD wDosTime, int nDST = -1);
    // Local time; a year before 1900 gives the time 0.
    CTime(const SYSTEMTIME& sysTime, int nDST = -1);
    // A UTC file time; one before 1900 in local time gives the time 0.
    CTime(const FILETIME& fileTime, int nDST = -1);

    const CTime& operator=(time_t t);

    time_t GetTime() const { return m_time; }
    // The local time as a tm of the run-time library. Without ptm the result is kept in
    // a buffer of the thread that the next call overwrites.
    struct tm* GetLocalTm(struct tm* ptm = NULL) const;
    struct tm* GetGmtTm(struct tm* ptm = NULL) const;
    // The local time; FALSE when the system cannot represent it.
    BOOL GetAsSystemTime(SYSTEMTIME& timeDest) const;

    int GetYear() const;
    int GetMonth() const;     // 1 to 12
    int GetDay() const;       // 1 to 31
    int GetHour() const;      // 0 to 23
    int GetMinute() const;    // 0 to 59
    int GetSecond() const;    // 0 to 59
    int GetDayOfWeek() const; // 1 = Sunday to 7 = Saturday

    CTimeSpan operator-(CTime time) const { return m_time - time.m_time; }
    CTime operator-(CTimeSpan timeSpan) const { return m_time - timeSpan.m_timeSpan; }
    CTime operator+(CTimeSpan timeSpan) const { return m_time + timeSpan.m_timeSpan; }
    const CTime& operator+=(CTimeSpan timeSpan);
    const CTime& operator-=(CTimeSpan timeSpan);
    bool operator==(CTime time) const { return m_time == time.m_time; }
    bool operator!=(CTime time) const { return m_time != time.m_time; }
    bool operator<(CTime time) const { return m_time < time.m_time; }
    bool operator>(CTime time) const { return m_time > time.m_time; }
    bool operator<=(CTime time) const { return m_time <= time.m_time; }
    bool operator>=(CTime time) const { return m_time >= time.m_time; }

    // strftime-style text of the local time: %Y %y %m %d %H %I %M %S %p %j %w %a %A %b %B
    // %c %x %X and %%; '#' after the '%' drops leading zeros (%#d), as on Windows. Any
    // other character after '%' is copied as it is.
    CString Format(LPCTSTR pFormat) const;
    CString Format(UINT nFormatID) const;
    // The same in UTC.
    CString FormatGmt(LPCTSTR pFormat) const;
    CString FormatGmt(UINT nFormatID) const;

private:
    time_t m_time = 0;
};
