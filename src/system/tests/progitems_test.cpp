// Program items as an installation and a removal make them on fresh machines: Program
// Manager groups over DDE on NT 3.51, shortcut files in the user's Start Menu on NT 4.0,
// and the items that are left out because they could not be made safely.
#include "system/progitems.h"

#include "sim/kernel/charset.h"
#include "sim/kernel/ini.h"
#include "sim/kernel/journal.h"
#include "sim/kernel/registry_store.h"
#include "sim/shell/progman.h"
#include "sim/testing/machine_fixture.h"
#include "sim/testing/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using sim::Template;
using sim::testing::ScopedMachine;

const char kGroup[] = "WnAspi32 PM Group";
const char kStartMenu[] = "C:\\WINNT\\Profiles\\Administrator\\Start Menu\\Programs";

// The application's part: the records, the destinations, the group name, the event log.
class TestSite : public CProgramItemSite {
public:
    // Destination 0 holds the main folder. The install test gives the relative work directory
    // "docs" and expects C:\Program Files\X\docs in the command, so the path here and that
    // expected text must change together.
    TestSite() {
        m_destinations.FindOrAdd(0)->m_path.SetPath("C:\\Program Files\\X\\");
        m_strGroup = kGroup;
    }
    // Add puts items made with new into the map, so the map has to let them go before the site
    // ends.
    ~TestSite() override { m_items.DeleteAll(); }

    // The key is the program's file name and the name is what the user sees. An empty path stands
    // for a program that was not installed. The returned pointer stays in the map's hands, so a
    // caller must not delete it.
    CProgramItem* Add(const char* key, const char* name, const char* path, const char* args,
                      BOOL bMinimized = FALSE, const char* workDir = "") {
        CProgramItem* pItem = new CProgramItem(key);
        pItem->m_strName = name;
        pItem->m_path.SetPath(path);
        pItem->m_strArguments = args;
        pItem->m_bMinimized = bMinimized;
        pItem->m_strWorkDir = workDir;
        m_items.SetAt(ProgramItemKey(key), pItem);
        return pItem;
    }

    CProgramItemMap* GetProgramItems() override { return &m_items; }
    CDestinationMap* GetDestinations() override { return &m_destinations; }
    CString GetGroupName() override { return m_strGroup; }
    void LogEvent(LPCTSTR lpszText) override { m_events.push_back(lpszText); }
    // Counting the calls shows how many items were really worked on: with two installed programs
    // and one without a path the tests expect 2, not 3.
    void PumpMessages() override { ++m_nPumps; }

    CProgramItemMap m_items;
    CDestinationMap m_destinations;
    CString m_strGroup;
    std::vector<std::string> m_events;
    int m_nPumps = 0;
};

// The DDE commands Program Manager received since `from` (a journal sequence number).
std::vector<std::string> CommandsSince(long from) {
    std::vector<std::string> commands;
    for (const sim::JournalEntry& e : sim::ReadJournal()) {
        // The comparison is strict, so a number taken from LastSeq just before an action leaves
        // out what was already logged. The tests pass 0 to get the commands from the whole life of
        // the machine.
        if (e.seq > from && e.kind == "dde-execute")
            commands.push_back(e.fields[1]);
    }
    return commands;
}

// An empty journal gives 0, which CommandsSince takes as "from the beginning".
long LastSeq() {
    const auto journal = sim::ReadJournal();
    return journal.empty() ? 0 : journal.back().seq;
}

int CountExecs(const char* program) {
    int n = 0;
    for (const sim::JournalEntry& e : sim::ReadJournal())
        n += e.kind == "exec" && e.fields[0] == program;
    return n;
}

// The result points into the static copy of the groups, which the next call overwrites. Finish
// with one item before looking for another: the install test reads all it needs of "Setup Notes"
// before it asks for "Tool".
const sim::progman::Item* FindItem(const char* group, const char* name) {
    static sim::progman::Groups groups;
    groups = sim::progman::Load();
    const sim::progman::Group* g = groups.Find(group);
    if (!g)
        return nullptr;
    for (const auto& item : g->items) {
        if (item.name == name)
            return &item;
    }
    return nullptr;
}

// The file is loaded first so that the other settings survive the save, and the machine is
// attached again afterwards to run with the new value. A failed ASSERT leaves only this function;
// the calling test goes on.
void SetMachineIni(ScopedMachine& machine, const char* section, const char* key,
                   const char* value) {
    sim::IniFile ini;
    ASSERT_TRUE(ini.Load(machine.dir() / "machine.ini"));
    ini.Set(section, key, value);
    ASSERT_TRUE(ini.Save(machine.dir() / "machine.ini"));
    machine.Reattach();
}

TEST(IsNewShellTest, ByMajorVersion) {
    // NT 4.0 and Windows 95 both report major version 4 and count as the new shell; NT 3.51
    // reports 3 and does not.
    const struct {
        Template base;
        BOOL expected;
    } rows[] = {{Template::Nt4, TRUE}, {Template::Nt351, FALSE}, {Template::Win95, TRUE}};
    for (const auto& r : rows) {
        ScopedMachine machine(r.base);
        EXPECT_EQ(IsNewShell(), r.expected) << static_cast<int>(r.base);
    }
}

TEST(FieldCheckTest, WhatMayStandInACommandOrAFileName) {
    // The three checks differ in what they let through. A comma, closing parenthesis or closing
    // bracket has a meaning in a DDE command only outside quotes, so "a,b" fails just the unquoted
    // check. A quote or line break fails all three. A plain file name may hold a comma, but no
    // path separator, colon or wildcard, and it may not be empty or consist of dots and blanks
    // alone.
    const struct {
        const char* text;
        BOOL unquoted, quoted, plain;
    } rows[] = {
        {"Setup Notes", TRUE, TRUE, TRUE},    {"C:\\Program Files\\X\\app.exe", TRUE, TRUE, FALSE},
        {"a,b", FALSE, TRUE, TRUE},           {"a)b", FALSE, TRUE, TRUE},
        {"a]b", FALSE, TRUE, TRUE},           {"a\"b", FALSE, FALSE, FALSE},
        {"line\nbreak", FALSE, FALSE, FALSE}, {"..", TRUE, TRUE, FALSE},
        {". .", TRUE, TRUE, FALSE},           {"..\\Startup", TRUE, TRUE, FALSE},
        {"a/b", TRUE, TRUE, FALSE},           {"C:x", TRUE, TRUE, FALSE},
        {"a*b", TRUE, TRUE, FALSE},           {"", TRUE, TRUE, FALSE},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(IsSafeUnquotedField(r.text), r.unquoted) << r.text;
        EXPECT_EQ(IsSafeQuotedField(r.text), r.quoted) << r.text;
        EXPECT_EQ(IsPlainFileName(r.text), r.plain) << r.text;
    }
}

TEST(CommandLineTest, QuotedWhenTheProgramPathHasABlank) {
    // Empty arguments and no arguments differ: "" still leaves the separating blank after the
    // program, while nullptr adds nothing. That blank turns up again in the AddItem text expected
    // for "Tool" below. A tab in the path calls for quotes just as a space does.
    const struct {
        const char* path;
        const char* args; // nullptr: none given
        const char* expected;
    } rows[] = {
        {"C:\\Program Files\\X\\app.exe", "-q", "\"C:\\Program Files\\X\\app.exe\" -q"},
        {"C:\\X\\app.exe", "-q", "C:\\X\\app.exe -q"},
        {"C:\\X\\app.exe", "", "C:\\X\\app.exe "},
        {"C:\\X\\app.exe", nullptr, "C:\\X\\app.exe"},
        {"C:\\A\tB\\app.exe", "", "\"C:\\A\tB\\app.exe\" "},
    };
    for (const auto& r : rows)
        EXPECT_STREQ(CProgmanClient::MakeCommandLine(r.path, r.args), r.expected) << r.path;
}

// ---- NT 3.51: Program Manager over DDE ---------------------------------------------------

TEST(ProgmanItemsTest, InstallThenRemoveOnNt351) {
    ScopedMachine machine(Template::Nt351);
    TestSite site;
    // The minimized flag turns into show command 2 (SW_SHOWMINIMIZED), while the next item gets 5
    // (SW_SHOW). These numbers return in the expected commands and as the x position of the stored
    // items.
    site.Add("notes.exe", "Setup Notes", "C:\\Program Files\\X\\notes.exe", "-q", TRUE, "docs");
    site.Add("tool.exe", "Tool", "C:\\X\\tool.exe", "");
    site.Add("ghost.exe", "Ghost", "", "-never"); // its program was not installed

    long from = LastSeq();
    CreateProgramItems(&site);
    std::vector<std::string> sent = CommandsSince(from);
    // The items come out of a map, so the test does not depend on which is sent first. Sorting
    // makes the comparison one of content: three commands for each of two items, six in all. It
    // says nothing about the order within an item.
    std::sort(sent.begin(), sent.end());
    // Per item: the group made active, the old item replaced, the new one added; the
    // working path stands in the icon path's place, the show command in x's.
    std::vector<std::string> expected = {
        "[AddItem (\"C:\\Program Files\\X\\notes.exe\" -q,\"Setup Notes\","
        "C:\\Program Files\\X\\docs,0,2,0,,,0)]",
        "[AddItem (C:\\X\\tool.exe ,\"Tool\",C:\\X\\tool.exe ,0,5,0,,,0)]",
        "[CreateGroup (\"WnAspi32 PM Group\")]",
        "[CreateGroup (\"WnAspi32 PM Group\")]",
        "[ReplaceItem (Setup Notes)]",
        "[ReplaceItem (Tool)]",
    };
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(site.m_nPumps, 2);
    EXPECT_TRUE(site.m_events.empty());

    const sim::progman::Item* notes = FindItem(kGroup, "Setup Notes");
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->commandLine, "\"C:\\Program Files\\X\\notes.exe\" -q");
    EXPECT_EQ(notes->x, 2);
    EXPECT_EQ(notes->y, 0);
    EXPECT_NE(FindItem(kGroup, "Tool"), nullptr);
    EXPECT_EQ(FindItem(kGroup, "Ghost"), nullptr);

    // What a person sees of the machine afterwards.
    const auto shown =
        sim::testing::RunBuiltProgram("ntsim", "show '" + machine.dir().string() + "' programs");
    ASSERT_EQ(shown.status, 0) << shown.output;
    for (const char* line : {"  WnAspi32 PM Group  (active)\n",
                             "    Setup Notes  \"C:\\Program Files\\X\\notes.exe\" -q  icon "
                             "C:\\Program Files\\X\\docs,0  at 2,0\n",
                             "    Tool  C:\\X\\tool.exe  icon C:\\X\\tool.exe,0  at 5,0\n"})
        EXPECT_NE(shown.output.find(line), std::string::npos) << line << " in:\n" << shown.output;

    // Installing again replaces the items instead of doubling them.
    CreateProgramItems(&site);
    // Without the ReplaceItem before each AddItem, a second installation would leave four items
    // here.
    EXPECT_EQ(sim::progman::Load().Find(kGroup)->items.size(), 2u);

    from = LastSeq();
    RemoveProgramItems(&site);
    sent = CommandsSince(from);
    ASSERT_FALSE(sent.empty());
    // The group has to go last, after the commands that delete its items. The order of those is
    // left open, so they are only counted, and the item that was never made must not be named at
    // all.
    EXPECT_EQ(sent.back(), "[DeleteGroup(\"WnAspi32 PM Group\")]");
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "[DeleteItem (Tool)]"), 1);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "[DeleteItem (Setup Notes)]"), 1);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "[DeleteItem (Ghost)]"), 0);
    EXPECT_EQ(sim::progman::Load().Find(kGroup), nullptr);
}

TEST(ProgmanItemsTest, ProgramManagerNotRunningIsStartedOnce) {
    // Making and removing each use a client of their own. With the program present, the first
    // client starts it and the second finds it running: one start. Without it, each client tries
    // once in vain: two starts, since the journal counts the attempt as well.
    const struct {
        bool programFile; // progman.exe on the machine
        bool itemsMade;
        int starts; // the removal's client finds it running, or starts it once again
    } rows[] = {{true, true, 1}, {false, false, 2}};
    for (const auto& r : rows) {
        ScopedMachine machine(Template::Nt351);
        SetMachineIni(machine, "programs", "Shell", "none");
        if (!r.programFile) {
            ASSERT_TRUE(DeleteFileA("C:\\WINNT\\system32\\progman.exe"));
        }
        TestSite site;
        // Two items are needed to show that a failed start is not tried again for the second one.
        site.Add("a.exe", "A", "C:\\X\\a.exe", "");
        site.Add("b.exe", "B", "C:\\X\\b.exe", "");
        CreateProgramItems(&site);
        RemoveProgramItems(&site);
        EXPECT_EQ(CountExecs("progman.exe"), r.starts) << "at most once for each client";
        EXPECT_EQ(CommandsSince(0).empty(), !r.itemsMade) << r.programFile;
    }
}

TEST(ProgmanItemsTest, ItemsThatWouldBreakACommandAreLeftOutAndLogged) {
    // These arguments alone are longer than the 511 characters a command may have.
    const std::string longArguments(600, 'x');
    // A name stands in quotes in AddItem but bare in ReplaceItem, so it must pass the stricter
    // unquoted check: "a,b" would do for the first command and break the second. Arguments and
    // paths stand bare too, apart from a program path with a blank. The texts with DeleteGroup
    // would end their own command and begin another one.
    const struct {
        const char* what;
        const char* group;
        const char* name;
        const char* path;
        const char* args;
    } rows[] = {
        {"quote in the name", kGroup, "Evil\")][DeleteGroup(\"Games", "C:\\X\\a.exe", ""},
        {"parenthesis in the name", kGroup, "Evil)][DeleteGroup(Games)", "C:\\X\\a.exe", ""},
        {"comma in the name", kGroup, "a,b", "C:\\X\\a.exe", ""},
        {"bracket in the arguments", kGroup, "A", "C:\\X\\a.exe", "-x][DeleteGroup(Games)"},
        {"comma in the arguments", kGroup, "A", "C:\\X\\a.exe", "-a,b"},
        {"line break in the arguments", kGroup, "A", "C:\\X\\a.exe", "-a\r\n[DeleteGroup(Games)]"},
        {"comma in the path", kGroup, "A", "C:\\X,Y\\a.exe", ""},
        {"quote in the group", "G\")][DeleteGroup(\"Games", "A", "C:\\X\\a.exe", ""},
        {"too long", kGroup, "A", "C:\\X\\a.exe", longArguments.c_str()},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        ScopedMachine machine(Template::Nt351);
        // What the user had: a group Games, and an item A in the setup's group.
        {
            // The block ends this client, and its commands are in the journal, before the starting
            // number is taken below.
            CProgramGroups groups;
            groups.SendCreateGroup("Games");
            groups.SendCreateGroup(r.group);
            groups.AddProgramItem(kGroup, "C:\\Old\\a.exe", NULL, "A", NULL, 0, 0, SW_SHOW);
        }
        const std::string before = sim::progman::Format(sim::progman::Load());
        const long from = LastSeq();
        TestSite site;
        site.m_strGroup = r.group;
        site.Add("a.exe", r.name, r.path, r.args);
        CreateProgramItems(&site);
        // Not even CreateGroup or ReplaceItem may go out. If the commands were checked one at a
        // time, ReplaceItem would already have removed the user's old item A when AddItem turned
        // out to be unusable.
        EXPECT_EQ(CommandsSince(from), std::vector<std::string>{}) << "nothing is sent";
        EXPECT_EQ(sim::progman::Format(sim::progman::Load()), before);
        ASSERT_EQ(site.m_events.size(), 1u);
        EXPECT_NE(site.m_events[0].find("left out"), std::string::npos) << site.m_events[0];
    }
}

TEST(ProgmanItemsTest, TheLongestCommandThatFitsIsSent) {
    ScopedMachine machine(Template::Nt351);
    // The AddItem text holds the command line twice (as icon path too); find the
    // arguments length at which it is 511 characters, the most the buffer holds.
    const std::string path = "C:\\X\\a.exe";
    for (std::size_t n : {0u, 1u}) {
        std::size_t length = 0;
        std::string args;
        while (true) {
            const std::string commandLine = path + " " + args;
            const std::string text =
                "[AddItem (" + commandLine + ",\"A\"," + commandLine + ",0,5,0,,,0)]";
            length = text.size();
            if (length >= 511 - n)
                break;
            // Each x lengthens the text by two, because the command line stands in it twice.
            // Without arguments the text has 49 characters, 27 of them fixed and 11 for each
            // command line, so 231 x's bring it to 49 + 462 = 511.
            args += 'x';
        }
        SCOPED_TRACE(length);
        const long from = LastSeq();
        TestSite site;
        site.Add("a.exe", "A", path.c_str(), args.c_str());
        CreateProgramItems(&site);
        const std::vector<std::string> sent = CommandsSince(from);
        // With a single item the order is fixed: CreateGroup, ReplaceItem, then AddItem at index
        // 2, the one whose length matters.
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(sent[2].size(), length);
        EXPECT_TRUE(site.m_events.empty());

        TestSite longer;
        // Two more x's add four characters, 515 in all. The shorter commands would still fit, but
        // the item is left out as a whole.
        longer.Add("a.exe", "A", path.c_str(), (args + "xx").c_str());
        const long from2 = LastSeq();
        CreateProgramItems(&longer);
        EXPECT_EQ(CommandsSince(from2), std::vector<std::string>{});
        EXPECT_EQ(longer.m_events.size(), 1u);
    }
}

// ---- NT 4.0: shortcut files -------------------------------------------------------------

std::string LnkField(const std::filesystem::path& file, const std::string& label) {
    const auto result = sim::testing::RunCommand("lnkinfo '" + file.string() + "' 2>&1");
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        // The split is at the first colon, so a value such as C:\Program Files keeps its own.
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string key = line.substr(0, colon);
        key.erase(0, key.find_first_not_of(" \t"));
        key.erase(key.find_last_not_of(" \t") + 1);
        if (key == label) {
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(" \t"));
            return value;
        }
    }
    // A tool that fails to run ends here as well. An expected "<missing>" therefore means
    // something only beside other labels that were found in the same file.
    return "<missing>";
}

TEST(ShortcutItemsTest, InstallThenRemoveOnNt4) {
    ScopedMachine machine(Template::Nt4);
    TestSite site;
    site.Add("notes.exe", "Setup Notes", "C:\\Program Files\\X\\notes.exe", "-q", TRUE, "docs");
    site.Add("tool.exe", "Tool", "C:\\Program Files\\X\\tool.exe", "");
    site.Add("ghost.exe", "Ghost", "", "");
    CreateProgramItems(&site);
    EXPECT_TRUE(site.m_events.empty());
    EXPECT_EQ(site.m_nPumps, 2);
    EXPECT_TRUE(CommandsSince(0).empty()) << "no DDE on NT 4.0";

    const std::string folder = std::string(kStartMenu) + "\\" + kGroup;
    const auto notes = machine.HostPath(folder + "\\Setup Notes.lnk");
    ASSERT_TRUE(std::filesystem::exists(notes));
    EXPECT_TRUE(std::filesystem::exists(machine.HostPath(folder + "\\Tool.lnk")));
    EXPECT_FALSE(std::filesystem::exists(machine.HostPath(folder + "\\Ghost.lnk")));
    EXPECT_EQ(LnkField(notes, "Local path"), "C:\\Program Files\\X\\notes.exe");
    EXPECT_EQ(LnkField(notes, "Command line arguments"), "-q");
    EXPECT_EQ(LnkField(notes, "Description"), "Setup Notes");
    EXPECT_EQ(LnkField(notes, "Working directory"), "<missing>") << "not set on shortcuts";

    // A file of the user's in the group folder keeps the folder.
    const std::string own = folder + "\\Mine.txt";
    sim::testing::WriteHostFile(machine.HostPath(own), "mine");
    // The shortcuts go, but the folder stays because it is not empty.
    RemoveProgramItems(&site);
    EXPECT_FALSE(std::filesystem::exists(notes));
    EXPECT_TRUE(std::filesystem::exists(machine.HostPath(own)));
    ASSERT_TRUE(DeleteFileA(own.c_str()));

    // Read-only shortcuts are removed too, and the emptied folder goes.
    CreateProgramItems(&site);
    // Windows refuses to delete a read-only file, so the removal has to clear the attribute first.
    // A shortcut left behind would also keep the folder.
    ASSERT_TRUE(SetFileAttributesA((folder + "\\Tool.lnk").c_str(), FILE_ATTRIBUTE_READONLY));
    // The removal is a run of its own (making an existing folder makes it the current
    // directory, which cannot be removed while the process runs).
    machine.Reattach();
    RemoveProgramItems(&site);
    EXPECT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesA(kStartMenu), INVALID_FILE_ATTRIBUTES);
}

TEST(ShortcutItemsTest, WithoutAProgramsValueTheWindowsFolderServes) {
    ScopedMachine machine(Template::Nt4);
    // Without this value the registry no longer tells where the user's Programs folder is, and the
    // shortcut is expected below the Windows directory instead of the profile.
    ASSERT_TRUE(sim::registry::DeleteValue(
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
        "Programs"));
    TestSite site;
    site.Add("tool.exe", "Tool", "C:\\X\\tool.exe", "");
    CreateProgramItems(&site);
    EXPECT_NE(GetFileAttributesA("C:\\WINNT\\Start Menu\\Programs\\WnAspi32 PM Group\\Tool.lnk"),
              INVALID_FILE_ATTRIBUTES);
}

TEST(ShortcutItemsTest, NamesThatAreNoPlainFileNamesMakeAndRemoveNothingOutside) {
    // The first row climbs from the group folder over Programs and Start Menu to Administrator,
    // exactly where victim.lnk lies; the group "..\.." with the name "victim" leads to the same
    // file. A group of ".." would make Start Menu itself the folder to fill and to remove.
    const struct {
        const char* group;
        const char* name;
    } rows[] = {
        {kGroup, "..\\..\\..\\victim"}, {kGroup, "sub\\victim"},
        {kGroup, "C:victim"},           {"..", "victim"},
        {"..\\..", "victim"},           {kGroup, ".."},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.group) + " / " + r.name);
        ScopedMachine machine(Template::Nt4);
        // A file of the user's where a traversing name would lead.
        const std::string victim = "C:\\WINNT\\Profiles\\Administrator\\victim.lnk";
        sim::testing::WriteHostFile(machine.HostPath(victim), "user's");
        // Only files are counted, over the whole drive, so a shortcut is noticed wherever it
        // lands. An overwritten file would not change the number, which is why the victim's
        // content is compared as well.
        const auto countFiles = [&] {
            std::size_t n = 0;
            for (auto it = std::filesystem::recursive_directory_iterator(machine.HostPath("C:\\"));
                 it != std::filesystem::recursive_directory_iterator(); ++it)
                n += it->is_regular_file();
            return n;
        };
        const std::size_t before = countFiles();
        TestSite site;
        site.m_strGroup = r.group;
        // The program path is filled in, so the item is refused for its name or group and not
        // passed over as not installed.
        site.Add("v.exe", r.name, "C:\\X\\v.exe", "");
        CreateProgramItems(&site);
        EXPECT_EQ(countFiles(), before) << "no shortcut was made";
        RemoveProgramItems(&site);
        EXPECT_EQ(sim::testing::ReadHostFile(machine.HostPath(victim)), "user's");
        EXPECT_NE(GetFileAttributesA(kStartMenu), INVALID_FILE_ATTRIBUTES);
        EXPECT_GE(site.m_events.size(), 2u) << "left out when made and when removed";
    }
}

} // namespace
