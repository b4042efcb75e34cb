// The status report on fresh machines whose status library is installed, answers FALSE,
// lacks its entry point or is missing.
#include "system/statusmif.h"

#include "sim/kernel/journal.h"
#include "sim/kernel/tests/test_util.h"

#include <string>
#include <vector>

namespace {

using sim::testing::ScopedMachine;

// The journal tells apart the cases that share a FALSE: with "installed" and result "0" the
// library was called and said no, so a line is expected, while "no-entry" and "missing" must give
// FALSE with nothing recorded.
TEST(WriteInstallStatusMif, AnswersAsTheLibraryDoes) {
    struct Case {
        const char* statusMif;       // machine.ini [programs] StatusMif
        const char* statusMifResult; // and StatusMifResult
        BOOL expected;
        bool reported; // a status-mif line in the journal
    } cases[] = {
        {"installed", "1", TRUE, true},
        {"installed", "0", FALSE, true},
        {"no-entry", "1", FALSE, false},
        {"missing", "1", FALSE, false},
    };
    for (const Case& c : cases) {
        // Each case gets its own machine, so the journal read below holds the entries of this case
        // alone.
        ScopedMachine machine;
        sim::testing::EditMachineIni(machine, [&](sim::IniFile& ini) {
            ini.Set("programs", "StatusMif", c.statusMif);
            ini.Set("programs", "StatusMifResult", c.statusMifResult);
        });
        const std::string what = std::string(c.statusMif) + "/" + c.statusMifResult;
        EXPECT_EQ(
            WriteInstallStatusMif("", "", "WnAspi32", "1.5", "ENU", NULL, "Install failed.", FALSE),
            c.expected)
            << what;
        // GetModuleHandleA does not load anything, so a non-NULL answer would mean that the call
        // left the library mapped.
        EXPECT_EQ(GetModuleHandleA("ismif32.dll"), (HMODULE)NULL)
            << what << ": the library is freed again";
        const std::vector<sim::JournalEntry> journal = sim::ReadJournal();
        // ASSERT rather than EXPECT: it leaves the test on a wrong count, so journal[0] below is
        // not read from an empty vector.
        ASSERT_EQ(journal.size(), c.reported ? 1u : 0u) << what;
        if (!c.reported)
            continue;
        EXPECT_EQ(journal[0].kind, "status-mif");
        // The NULL sixth argument is recorded as "<null>", distinct from the empty strings before
        // it. The last two fields are the BOOL argument, FALSE as "0", and the library's
        // configured answer.
        EXPECT_EQ(journal[0].fields,
                  (std::vector<std::string>{"", "", "WnAspi32", "1.5", "ENU", "<null>",
                                            "Install failed.", "0", c.statusMifResult}))
            << what;
    }
}

// Here the machine settings stay as each template has them: both NT templates must report, and
// Win95 must return FALSE with an empty journal.
TEST(WriteInstallStatusMif, FreshMachines) {
    struct Case {
        sim::Template base;
        BOOL expected;
    } cases[] = {
        {sim::Template::Nt4, TRUE},
        {sim::Template::Nt351, TRUE},
        {sim::Template::Win95, FALSE},
    };
    for (const Case& c : cases) {
        ScopedMachine machine(c.base);
        EXPECT_EQ(WriteInstallStatusMif("SETUP", "", "WnAspi32", "1.5", "ENU", NULL,
                                        "Successful installation.", TRUE),
                  c.expected);
        const std::vector<sim::JournalEntry> journal = sim::ReadJournal();
        ASSERT_EQ(journal.size(), c.expected ? 1u : 0u);
        if (c.expected) {
            EXPECT_EQ(journal[0].fields,
                      (std::vector<std::string>{"SETUP", "", "WnAspi32", "1.5", "ENU", "<null>",
                                                "Successful installation.", "1", "1"}));
        }
    }
}

} // namespace
