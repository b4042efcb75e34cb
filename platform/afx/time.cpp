#include "afx/time.h"

#include <cstdint>
#include <string>

namespace {

constexpr std::int64_t kFileTimeTicksPerSecond = 10000000;
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600LL;
constexpr std::int64_t kSecondsPerDay = 86400;

FILETIME FileTimeFromSeconds(std::int64_t secondsSince1601) {
    const auto ticks = static_cast<std::uint64_t>(secondsSince1601) *
                       static_cast<std::uint64_t>(kFileTimeTicksPerSecond);
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return ft;
}

std::int64_t SecondsFromFileTime(const FILETIME& ft) {
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<std::int64_t>(ticks / static_cast<std::uint64_t>(kFileTimeTicksPerSecond));
}

// The calendar fields of a time, in UTC or in the machine's local time.
bool ToSystemTime(time_t t, bool local, SYSTEMTIME& st) {
    const std::int64_t since1601 = static_cast<std::int64_t>(t) + kSecondsFrom1601To1970;
    if (since1601 < 0)
        return false;
    FILETIME ft = FileTimeFromSeconds(since1601);
    if (local) {
        FILETIME lft;
        if (!::FileTimeToLocalFileTime(&ft, &lft))
            return false;
        ft = lft;
    }
    return ::FileTimeToSystemTime(&ft, &st) != FALSE;
}

int DayOfYear(int nYear, int nMonth, int nDay) {
    static const int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const bool leap = (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0;
    return kDaysBefore[nMonth - 1] + (nMonth > 2 && leap ? 1 : 0) + nDay - 1;
}

struct tm* FillTm(time_t t, bool local, struct tm* ptm) {
    static thread_local struct tm s_tm;
    if (ptm == NULL)
        ptm = &s_tm;
    SYSTEMTIME st;
    if (!ToSystemTime(t, local, st))
        return NULL;
    *ptm = tm();
    ptm->tm_year = st.wYear - 1900;
    ptm->tm_mon = st.wMonth - 1;
    ptm->tm_mday = st.wDay;
    ptm->tm_hour = st.wHour;
    ptm->tm_min = st.wMinute;
    ptm->tm_sec = st.wSecond;
    ptm->tm_wday = st.wDayOfWeek;
    ptm->tm_yday = DayOfYear(st.wYear, st.wMonth, st.wDay);
    ptm->tm_isdst = 0;
    return ptm;
}

void AppendNumber(std::string& out, int value, int width, bool dropZeros) {
    std::string digits = std::to_string(value);
    if (!dropZeros && static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    out += digits;
}

CString FormatTime(time_t t, bool local, LPCTSTR pFormat) {
    static const char* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                        "Thursday", "Friday", "Saturday"};
    static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
    ASSERT(pFormat != NULL);
    struct tm when;
    if (pFormat == NULL || FillTm(t, local, &when) == NULL)
        return CString();
    std::string out;
    for (const char* p = pFormat; *p != '\0'; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        const char* start = p;
        bool dropZeros = false;
        if (p[1] == '#') {
            dropZeros = true;
            ++p;
        }
        if (p[1] == '\0') {
            out.append(start, static_cast<std::size_t>(p + 1 - start));
            break;
        }
        const int hour12 = when.tm_hour % 12 == 0 ? 12 : when.tm_hour % 12;
        switch (*++p) {
        case 'Y':
            AppendNumber(out, when.tm_year + 1900, 4, dropZeros);
            break;
        case 'y':
            AppendNumber(out, (when.tm_year + 1900) % 100, 2, dropZeros);
            break;
        case 'm':
            AppendNumber(out, when.tm_mon + 1, 2, dropZeros);
            break;
        case 'd':
            AppendNumber(out, when.tm_mday, 2, dropZeros);
            break;
        case 'H':
            AppendNumber(out, when.tm_hour, 2, dropZeros);
            break;
        case 'I':
            AppendNumber(out, hour12, 2, dropZeros);
            break;
        case 'M':
            AppendNumber(out, when.tm_min, 2, dropZeros);
            break;
        case 'S':
            AppendNumber(out, when.tm_sec, 2, dropZeros);
            break;
        case 'j':
            AppendNumber(out, when.tm_yday + 1, 3, dropZeros);
            break;
        case 'w':
            AppendNumber(out, when.tm_wday, 1, dropZeros);
            break;
        case 'p':
            out += when.tm_hour < 12 ? "AM" : "PM";
            break;
        case 'a':
            out.append(kDays[when.tm_wday], 3);
            break;
        case 'A':
            out += kDays[when.tm_wday];
            break;
        case 'b':
            out.append(kMonths[when.tm_mon], 3);
            break;
        case 'B':
            out += kMonths[when.tm_mon];
            break;
        case 'c':
            out += FormatTime(t, local, "%m/%d/%y %H:%M:%S");
            break;
        case 'x':
            out += FormatTime(t, local, "%m/%d/%y");
            break;
        case 'X':
            out += FormatTime(t, local, "%H:%M:%S");
            break;
        case '%':
            out += '%';
            break;
        default:
            out.append(start, static_cast<std::size_t>(p + 1 - start));
            break;
        }
    }
    return CString(out.c_str(), static_cast<int>(out.size()));
}

} // namespace

// ---- CTimeSpan --------------------------------------------------------------------------

CTimeSpan::CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs)
    : m_timeSpan(static_cast<time_t>(nSecs) +
                 60 * (static_cast<time_t>(nMins) +
                       60 * (static_cast<time_t>(nHours) + 24 * static_cast<time_t>(lDays)))) {}

LONG CTimeSpan::GetDays() const {
    return static_cast<LONG>(m_timeSpan / kSecondsPerDay);
}

LONG CTimeSpan::GetTotalHours() const {
    return static_cast<LONG>(m_timeSpan / 3600);
}

int CTimeSpan::GetHours() const {
    return static_cast<int>(GetTotalHours() - GetDays() * 24);
}

LONG CTimeSpan::GetTotalMinutes() const {
    return static_cast<LONG>(m_timeSpan / 60);
}

int CTimeSpan::GetMinutes() const {
    return static_cast<int>(GetTotalMinutes() - GetTotalHours() * 60);
}

LONG CTimeSpan::GetTotalSeconds() const {
    return static_cast<LONG>(m_timeSpan);
}

int CTimeSpan::GetSeconds() const {
    return static_cast<int>(GetTotalSeconds() - GetTotalMinutes() * 60);
}

const CTimeSpan& CTimeSpan::operator+=(CTimeSpan timeSpan) {
    m_timeSpan += timeSpan.m_timeSpan;
    return *this;
}

const CTimeSpan& CTimeSpan::operator-=(CTimeSpan timeSpan) {
    m_timeSpan -= timeSpan.m_timeSpan;
    return *this;
}

// ---- CTime ------------------------------------------------------------------------------

CTime PASCAL CTime::GetCurrentTime() {
    FILETIME ft;
    ::GetSystemTimeAsFileTime(&ft);
    return static_cast<time_t>(SecondsFromFileTime(ft) - kSecondsFrom1601To1970);
}

// The system converts only valid dates, so the first day of the (carried) month is
// converted and the rest added as seconds, which carries days, hours, minutes and
// seconds over as mktime does.
CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST) {
    (void)nDST;
    ASSERT(nYear >= 1900);
    ASSERT(nMonth >= 1 && nMonth <= 12);
    ASSERT(nDay >= 1 && nDay <= 31);
    ASSERT(nHour >= 0 && nHour <= 23);
    ASSERT(nMin >= 0 && nMin <= 59);
    ASSERT(nSec >= 0 && nSec <= 59);
    std::int64_t months = static_cast<std::int64_t>(nYear) * 12 + (nMonth - 1);
    const std::int64_t year = months >= 0 ? months / 12 : (months - 11) / 12;
    months -= year * 12;
    m_time = -1;
    if (year < 1601 || year > 30000)
        return;
    SYSTEMTIME st = {};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(months + 1);
    st.wDay = 1;
    FILETIME monthStart;
    if (!::SystemTimeToFileTime(&st, &monthStart))
        return;
    const std::int64_t local =
        SecondsFromFileTime(monthStart) + (static_cast<std::int64_t>(nDay) - 1) * kSecondsPerDay +
        static_cast<std::int64_t>(nHour) * 3600 + static_cast<std::int64_t>(nMin) * 60 + nSec;
    if (local < 0)
        return;
    const FILETIME localFileTime = FileTimeFromSeconds(local);
    FILETIME utc;
    if (!::LocalFileTimeToFileTime(&localFileTime, &utc))
        return;
    m_time = static_cast<time_t>(SecondsFromFileTime(utc) - kSecondsFrom1601To1970);
}

CTime::CTime(WORD wDosDate, WORD wDosTime, int nDST)
    : CTime((wDosDate >> 9) + 1980, (wDosDate >> 5) & 0xF, wDosDate & 0x1F, wDosTime >> 11,
            (wDosTime >> 5) & 0x3F, (wDosTime & 0x1F) * 2, nDST) {}

CTime::CTime(const SYSTEMTIME& sysTime, int nDST) {
    if (sysTime.wYear < 1900) {
        m_time = 0;
        return;
    }
    *this = CTime(sysTime.wYear, sysTime.wMonth, sysTime.wDay, sysTime.wHour, sysTime.wMinute,
                  sysTime.wSecond, nDST);
}

// As in the real library the file time goes through local time, so that a file time
// before 1900 in local time (such as a file time of zero) gives the time 0.
CTime::CTime(const FILETIME& fileTime, int nDST) {
    FILETIME localTime;
    SYSTEMTIME sysTime;
    if (!::FileTimeToLocalFileTime(&fileTime, &localTime) ||
        !::FileTimeToSystemTime(&localTime, &sysTime)) {
        m_time = 0;
        return;
    }
    *this = CTime(sysTime, nDST);
}

const CTime& CTime::operator=(time_t t) {
    m_time = t;
    return *this;
}

struct tm* CTime::GetLocalTm(struct tm* ptm) const {
    return FillTm(m_time, true, ptm);
}

struct tm* CTime::GetGmtTm(struct tm* ptm) const {
    return FillTm(m_time, false, ptm);
}

BOOL CTime::GetAsSystemTime(SYSTEMTIME& timeDest) const {
    return ToSystemTime(m_time, true, timeDest) ? TRUE : FALSE;
}

int CTime::GetYear() const {
    struct tm when;
    return GetLocalTm(&when) != NULL ? when.tm_year + 1900 : 0;
}

int CTime::GetMonth() const {
    struct tm when;
    return GetLocalTm(&when) != NULL ? when.tm_mon + 1 : 0;
}

int CTime::GetDay() const {
    struct tm when;
    return GetLocalTm(&when) != NULL ? when.tm_mday : 0;
}

int CTime::GetHour() const {
    struct tm when;
    return GetLocalTm(&when) != NULL ? when.tm_hour : 0;
}

int CTime::GetMinute() const {
    struct tm when;
    return GetLocalTm(&when) != NULL ? when.tm_min : 0;
}

int CTime::GetSecond() const {
    struct tm when;
    return GetLocalTm(&when) != NULL ? when.tm_sec : 0;
}

int CTime::GetDayOfWeek() const {
    struct tm when;
    return GetLocalTm(&when) != NULL ? when.tm_wday + 1 : 0;
}

const CTime& CTime::operator+=(CTimeSpan timeSpan) {
    m_time += timeSpan.m_timeSpan;
    return *this;
}

const CTime& CTime::operator-=(CTimeSpan timeSpan) {
    m_time -= timeSpan.m_timeSpan;
    return *this;
}

CString CTime::Format(LPCTSTR pFormat) const {
    return FormatTime(m_time, true, pFormat);
}

CString CTime::Format(UINT nFormatID) const {
    CString strFormat;
    VERIFY(strFormat.LoadString(nFormatID));
    return Format(strFormat);
}

CString CTime::FormatGmt(LPCTSTR pFormat) const {
    return FormatTime(m_time, false, pFormat);
}

CString CTime::FormatGmt(UINT nFormatID) const {
    CString strFormat;
    VERIFY(strFormat.LoadString(nFormatID));
    return FormatGmt(strFormat);
}
