// The event log: section "Events" of the installation record, keyed by time of day.
#include "app/eventlog.h"

#include "sim/kernel/tests/test_util.h"
#include "sim/testing/machine_fixture.h"
#include "win32/win32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// These tests log through LogEvent into a record on the simulated machine, then read the "Events"
// section back with the Windows profile calls. They check the key built from clock and tick count,
// the formatted and shortened text, and that entries already in the record survive.
const char kRecord[] = "C:\\WINNT\\myapp.log";

class TestApp : public CEventLogSite {
public:
    CPathName* GetLogPath() override { return &m_logPath; }
    CPathName m_logPath{kRecord};
};

class EventLogTest : public sim::testing::MachineTest {
protected:
    void SetUp() override {
        // 10:15:02 UTC, and local time an hour ahead (UTC = local + bias).
        sim::testing::EditMachineIni(machine_, [](sim::IniFile& ini) {
            ini.Set("system", "FixedTime", "2026-12-18 10:15:02");
            ini.Set("system", "TimeZoneBias", "-60");
        });
    }

    // Asking for a NULL key yields the names of the section one after another, each ended by a
    // NUL, with an empty name closing the list. The loop steps over one name and its NUL at a
    // time.
    std::vector<std::string> EventKeys() {
        std::vector<char> buf(65536);
        GetPrivateProfileStringA("Events", NULL, "", buf.data(), static_cast<DWORD>(buf.size()),
                                 kRecord);
        std::vector<std::string> keys;
        for (const char* p = buf.data(); *p != '\0'; p += strlen(p) + 1)
            keys.push_back(p);
        return keys;
    }
    std::string EventText(const std::string& key) {
        char sz[1024];
        // The default tells a missing key apart from an event whose text is empty.
        GetPrivateProfileStringA("Events", key.c_str(), "<none>", sz, sizeof sz, kRecord);
        return sz;
    }

    TestApp app_;
};

TEST_F(EventLogTest, KeyIsTheLocalTimeAndTheTickRemainder) {
    // The tick count is read on both sides of the call, since the value LogEvent used can only be
    // bounded.
    const DWORD dwBefore = GetTickCount();
    const int n = LogEvent(&app_, "Could not write SMS status.");
    const DWORD dwAfter = GetTickCount();
    EXPECT_EQ(n, static_cast<int>(strlen("Could not write SMS status.")));

    const std::vector<std::string> keys = EventKeys();
    ASSERT_EQ(keys.size(), 1u);
    const std::string& key = keys[0];
    // Nine characters of time and colon plus four digits, as in 11:15:02:0042. A remainder is
    // below 1000, so the first digit is 0.
    ASSERT_EQ(key.size(), 13u) << key;
    EXPECT_EQ(key.substr(0, 9), "11:15:02:") << key;
    EXPECT_EQ(key[9], '0') << key;
    for (int i = 10; i < 13; i++)
        EXPECT_TRUE(key[i] >= '0' && key[i] <= '9') << key;
    // The suffix lies between the remainders before and after, unless the tick count
    // passed a whole second meanwhile.
    const DWORD dwSuffix = static_cast<DWORD>(std::stoul(key.substr(9)));
    // With 12998 before and 13001 after, the remainders are 998 and 1, and no suffix could pass
    // both checks.
    if (dwBefore / 1000 == dwAfter / 1000) {
        EXPECT_GE(dwSuffix, dwBefore % 1000) << key;
        EXPECT_LE(dwSuffix, dwAfter % 1000) << key;
    }
    EXPECT_EQ(EventText(key), "Could not write SMS status.");
}

TEST_F(EventLogTest, TextIsFormattedAndCutAt511Characters) {
    const std::string longText(700, 'e');
    struct Case {
        const char* name;
        std::string format;
        std::string arg;
        std::string expected;
    } cases[] = {
        {"arguments", "copy of %s failed", "X.DLL", "copy of X.DLL failed"},
        {"cut at 511", "%s", longText, longText.substr(0, 511)},
    };
    for (const Case& c : cases) {
        // Each row starts without a record, or the key of the row before would be counted too.
        std::filesystem::remove(machine_.HostPath(kRecord));
        const int n = LogEvent(&app_, c.format.c_str(), c.arg.c_str());
        // The return value is the length after the cut: 511 for the 700 characters.
        EXPECT_EQ(n, static_cast<int>(c.expected.size())) << c.name;
        const std::vector<std::string> keys = EventKeys();
        ASSERT_EQ(keys.size(), 1u) << c.name;
        // The profile calls give at most 1023 characters here, enough for 511.
        EXPECT_EQ(EventText(keys[0]), c.expected) << c.name;
    }
}

TEST_F(EventLogTest, EventsJoinTheRecordWithoutChangingIt) {
    const std::string before = "[destinations]\r\n0=Main|0|C:\\APP\\\r\n";
    sim::testing::WriteHostFile(machine_.HostPath(kRecord), before);
    LogEvent(&app_, "one");
    const std::string after = sim::testing::ReadHostFile(machine_.HostPath(kRecord));
    // This must hold before the last check, whose substr throws if the record is shorter than
    // before.
    ASSERT_EQ(after.substr(0, before.size()), before);
    const std::vector<std::string> keys = EventKeys();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(after.substr(before.size()), "[Events]\r\n" + keys[0] + "=one\r\n");
}

} // namespace
