// journal.log: the line format, escaping, and sequence numbers across processes.
#include "sim/kernel/journal.h"

#include "sim/testing/machine_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace sim {
namespace {

// Writes events through Journal into a machine's journal.log and checks the sequence number
// returned, the bytes on disk and the entries read back. File() takes the text straight from the
// host file, so the line format is tested apart from ReadJournal. Reattach plays the part of a
// later process, which has to find its next number in the file.
class JournalTest : public testing::MachineTest {
protected:
    std::string File() { return testing::ReadHostFile(machine_.dir() / "journal.log"); }
};

TEST_F(JournalTest, LinesAreSequenceKindAndFields) {
    EXPECT_EQ(Journal("beep", "MB_OK"), 1);
    EXPECT_EQ(Journal("msgbox", "Setup", "Go on?", "0x00000024", "IDYES"), 2);
    EXPECT_EQ(File(), "1\tbeep\tMB_OK\n2\tmsgbox\tSetup\tGo on?\t0x00000024\tIDYES\n");
}

TEST_F(JournalTest, FieldsAreEscapedToStayOnOneLine) {
    // A backslash is doubled only where the character after it would make it read as an escape. In
    // \\server the first one is doubled and the second, before the s, is not, which gives three;
    // C:\WINNT and a trailing backslash stay as they are.
    struct Row {
        const char* name;
        std::string field;
        std::string written;
    } rows[] = {
        {"tab", "a\tb", "a\\tb"},
        {"line feed", "a\nb", "a\\nb"},
        {"carriage return", "a\r\nb", "a\\r\\nb"},
        {"a path stays readable", "C:\\WINNT", "C:\\WINNT"},
        {"a backslash that would read as an escape", "C:\\temp", "C:\\\\temp"},
        {"two backslashes", "\\\\server", "\\\\\\server"},
        {"a backslash before a tab", "a\\\tb", "a\\\\\\tb"},
        {"a trailing backslash", "A:\\", "A:\\"},
        {"empty", "", ""},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(JournalEscape(r.field), r.written) << r.name;
        EXPECT_EQ(JournalUnescape(r.written), r.field) << r.name;
        Journal("msgbox", r.field, "x");
        EXPECT_EQ(ReadJournal().back().fields, (std::vector<std::string>{r.field, "x"})) << r.name;
    }
}

TEST_F(JournalTest, SequenceContinuesFromTheFilesLastLine) {
    // The next number is the last line's plus one, 42, and not the count of lines, which would
    // give 3.
    testing::WriteHostFile(machine_.dir() / "journal.log",
                           "1\texec\tA:\\SETUP.EXE\t1\n41\tdialog\t101\n");
    machine_.Reattach();
    EXPECT_EQ(Journal("flash", "Setup", "1"), 42);
    const auto entries = ReadJournal();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].seq, 42);
    EXPECT_EQ(entries[2].kind, "flash");
    EXPECT_EQ(entries[0].fields, (std::vector<std::string>{"A:\\SETUP.EXE", "1"}));
}

// The process keeps its own count between events, and still follows lines that someone
// else added to the file, or a file emptied, in between.
TEST_F(JournalTest, SequenceFollowsTheFileBetweenEvents) {
    const std::filesystem::path file = machine_.dir() / "journal.log";
    const long first = Journal("beep", "MB_OK");
    EXPECT_EQ(Journal("beep", "MB_OK"), first + 1);
    {
        // The inner scope closes the stream, so the foreign line is in the file before the next
        // event looks for it.
        std::ofstream out(file, std::ios::binary | std::ios::app);
        out << "500\tflash\tOther\t1\n";
    }
    EXPECT_EQ(Journal("beep", "MB_OK"), 501);
    testing::WriteHostFile(file, "");
    EXPECT_EQ(Journal("beep", "MB_OK"), 1);
    EXPECT_EQ(Journal("beep", "MB_OK"), 2);
}

TEST_F(JournalTest, NothingIsWrittenWithoutAMachine) {
    Detach();
    // Numbers start at 1, so 0 can only mean that no line was written.
    EXPECT_EQ(Journal("beep", "MB_OK"), 0);
    machine_.Reattach();
    EXPECT_TRUE(ReadJournal().empty());
}

} // namespace
} // namespace sim
