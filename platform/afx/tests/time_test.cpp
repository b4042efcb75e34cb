#include "afx/time.h"

#include "sim/kernel/ini.h"
#include "sim/testing/machine_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// 1997-07-01 00:00:00 UTC, a Tuesday: 1997-01-01 is 852076800, and 181 days follow.
constexpr time_t kJuly1997 = 867715200;
constexpr time_t kJanuary1997 = 852076800;

class CTimeTest : public sim::testing::MachineTest {
protected:
    // Gives the machine a time zone (UTC = local + biasMinutes) and, when fixedUtc is
    // not empty, a clock that stands still at that UTC time.
    void SetClock(int biasMinutes, const std::string& fixedUtc = "") {
        const auto ini = machine_.dir() / "machine.ini";
        sim::IniFile file;
        ASSERT_TRUE(file.Load(ini));
        file.Set("system", "TimeZoneBias", std::to_string(biasMinutes));
        file.Set("system", "FixedTime", fixedUtc);
        ASSERT_TRUE(file.Save(ini));
        machine_.Reattach();
    }
};

TEST_F(CTimeTest, ComponentsAreTheMachinesLocalTime) {
    struct Row {
        int bias; // minutes, UTC = local + bias
        time_t time;
        int year, month, day, hour, minute, second, dayOfWeek;
    };
    const Row rows[] = {
        /* 0 */ {0, kJuly1997, 1997, 7, 1, 0, 0, 0, 3},
        /* 1 */ {-120, kJuly1997 + 10 * 3600, 1997, 7, 1, 12, 0, 0, 3},
        /* 2 */ {300, kJuly1997, 1997, 6, 30, 19, 0, 0, 2},
        /* 3 */ {300, kJanuary1997, 1996, 12, 31, 19, 0, 0, 3},
        /* 4 */ {-330, kJanuary1997 + 59, 1997, 1, 1, 5, 30, 59, 4},
    };
    int i = 0;
    for (const Row& row : rows) {
        SetClock(row.bias);
        const CTime t(row.time);
        EXPECT_EQ(t.GetYear(), row.year) << "row " << i;
        EXPECT_EQ(t.GetMonth(), row.month) << "row " << i;
        EXPECT_EQ(t.GetDay(), row.day) << "row " << i;
        EXPECT_EQ(t.GetHour(), row.hour) << "row " << i;
        EXPECT_EQ(t.GetMinute(), row.minute) << "row " << i;
        EXPECT_EQ(t.GetSecond(), row.second) << "row " << i;
        EXPECT_EQ(t.GetDayOfWeek(), row.dayOfWeek) << "row " << i;
        const CTime back(row.year, row.month, row.day, row.hour, row.minute, row.second);
        EXPECT_EQ(back.GetTime(), row.time) << "row " << i;
        SYSTEMTIME st;
        ASSERT_TRUE(t.GetAsSystemTime(st)) << "row " << i;
        EXPECT_EQ(CTime(st).GetTime(), row.time) << "row " << i;
        ++i;
    }
}

TEST_F(CTimeTest, DaysPastTheMonthCarryOver) {
    SetClock(0);
    EXPECT_EQ(CTime(1997, 2, 30, 0, 0, 0).GetTime(), CTime(1997, 3, 2, 0, 0, 0).GetTime());
    EXPECT_EQ(CTime(1997, 3, 2, 0, 0, 0).GetTime(), kJanuary1997 + (31 + 28 + 1) * 86400);
    EXPECT_EQ(CTime(1996, 2, 29, 0, 0, 0).GetDay(), 29);
    EXPECT_EQ(CTime(1997, 12, 31, 23, 59, 59).GetTime() + 1, CTime(1998, 1, 1, 0, 0, 0).GetTime());
}

TEST_F(CTimeTest, FromFileTimeSystemTimeAndDosTime) {
    SetClock(-120);
    // 1997-07-01 00:00:00 UTC in 100-nanosecond steps since 1601.
    const ULONGLONG ticks = (static_cast<ULONGLONG>(kJuly1997) + 11644473600ULL) * 10000000ULL;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    EXPECT_EQ(CTime(ft).GetTime(), kJuly1997);
    const FILETIME zero = {0, 0};
    EXPECT_EQ(CTime(zero).GetTime(), 0) << "a file time before 1900";

    SYSTEMTIME st = {};
    st.wYear = 1997;
    st.wMonth = 7;
    st.wDay = 1;
    st.wHour = 2;
    EXPECT_EQ(CTime(st).GetTime(), kJuly1997) << "a SYSTEMTIME is local time";
    st.wYear = 1899;
    EXPECT_EQ(CTime(st).GetTime(), 0);

    // DOS date: years since 1980 << 9 | month << 5 | day; time: hour << 11 | min << 5 | sec/2.
    const WORD dosDate = static_cast<WORD>((17 << 9) | (7 << 5) | 1);
    const WORD dosTime = static_cast<WORD>((12 << 11) | (30 << 5) | 5);
    EXPECT_EQ(CTime(dosDate, dosTime).GetTime(), kJuly1997 + 10 * 3600 + 30 * 60 + 10);
}

TEST_F(CTimeTest, CurrentTimeIsTheMachinesClock) {
    SetClock(-60, "1997-07-01 10:30:00");
    const CTime now = CTime::GetCurrentTime();
    EXPECT_EQ(now.GetTime(), kJuly1997 + 10 * 3600 + 30 * 60);
    EXPECT_EQ(now.GetHour(), 11);
}

TEST_F(CTimeTest, FormatsLocalAndUtcText) {
    SetClock(-120);
    const CTime t(1997, 7, 1, 9, 5, 3);
    struct Row {
        const char* format;
        const char* expected;
    };
    const Row rows[] = {
        {"%Y-%m-%d %H:%M:%S", "1997-07-01 09:05:03"},
        {"%#d/%#m %#H:%M", "1/7 9:05"},
        {"%y %j %w", "97 182 2"},
        {"%a %A %b %B", "Tue Tuesday Jul July"},
        {"%I %p", "09 AM"},
        {"%c", "07/01/97 09:05:03"},
        {"%x|%X", "07/01/97|09:05:03"},
        {"100%% %Q", "100% %Q"},
        {"no fields", "no fields"},
        {"trailing %", "trailing %"},
        {"", ""},
    };
    for (const Row& row : rows)
        EXPECT_STREQ(t.Format(row.format), row.expected) << row.format;
    EXPECT_STREQ(t.FormatGmt("%H:%M %d"), "07:05 01");
    EXPECT_STREQ(CTime(1997, 7, 1, 15, 0, 0).Format("%I %p"), "03 PM");
    EXPECT_STREQ(CTime(1997, 7, 1, 0, 0, 0).Format("%I %p"), "12 AM");
}

TEST(CTimeArithmetic, SpansAndComparisons) {
    const CTimeSpan span(1, 2, 3, 4);
    EXPECT_EQ(span.GetTotalSeconds(), 93784);
    EXPECT_EQ(span.GetDays(), 1);
    EXPECT_EQ(span.GetHours(), 2);
    EXPECT_EQ(span.GetMinutes(), 3);
    EXPECT_EQ(span.GetSeconds(), 4);
    EXPECT_EQ(span.GetTotalHours(), 26);
    EXPECT_EQ(span.GetTotalMinutes(), 1563);

    const CTime start(kJuly1997);
    const CTime later = start + span;
    EXPECT_EQ(later.GetTime(), kJuly1997 + 93784);
    EXPECT_EQ((later - start).GetTotalSeconds(), 93784);
    EXPECT_EQ((start - later).GetTotalSeconds(), -93784);
    EXPECT_EQ((later - span).GetTime(), kJuly1997);
    CTime moving = start;
    moving += CTimeSpan(60);
    moving -= CTimeSpan(0, 0, 0, 30);
    EXPECT_EQ(moving.GetTime(), kJuly1997 + 30);
    CTimeSpan total(10);
    total += CTimeSpan(5);
    total -= CTimeSpan(3);
    EXPECT_EQ(total.GetTotalSeconds(), 12);
    EXPECT_EQ((span - CTimeSpan(4)).GetSeconds(), 0);

    EXPECT_TRUE(start < later);
    EXPECT_TRUE(start <= later);
    EXPECT_TRUE(later > start);
    EXPECT_TRUE(later >= start);
    EXPECT_TRUE(start != later);
    EXPECT_TRUE(start == CTime(kJuly1997));
    EXPECT_FALSE(start < start);
    EXPECT_TRUE(start <= start);
    EXPECT_TRUE(CTimeSpan(5) < CTimeSpan(6));
    EXPECT_TRUE(CTimeSpan(5) == CTimeSpan(0, 0, 0, 5));
    EXPECT_EQ(CTime().GetTime(), 0);
}

} // namespace
