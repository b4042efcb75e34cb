// Program Manager's execute commands and its group store: the command forms, their
// quoting and optional fields, several commands in one string, and refusals.
#include "sim/shell/progman.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace pm = sim::progman;

// A compact picture of the groups: "Group{item|item}Group{}", with "*" after the
// active group's name.
std::string Picture(const pm::Groups& groups) {
    std::string out;
    for (const pm::Group& g : groups.groups) {
        out += g.name;
        // Once the active group has been deleted no name matches, and the picture has no star, as
        // in the last row of the command table.
        if (g.name == groups.active)
            out += "*";
        out += "{";
        // The separator goes before every item but the first, so "one" and "two" give "one|two".
        for (std::size_t i = 0; i < g.items.size(); ++i)
            out += (i ? "|" : "") + g.items[i].name;
        out += "}";
    }
    return out;
}

// Starts with group "Tools" (active) holding "one" and "two", and group "Games".
pm::Groups Start() {
    // The active group is deliberately not the first one, so an item added to the first group
    // instead of the active one would show in the picture.
    pm::Groups groups;
    groups.groups.push_back(pm::Group{"Games", 1, {}});
    pm::Group tools{"Tools", 1, {}};
    // The values are positional: name, command line, icon path, icon index, x, y, default folder,
    // hot key, minimize. The empty braces are fields not given, so a change to the order of the
    // fields in Item has to be followed here.
    tools.items.push_back(pm::Item{"one", "one.exe", "", 0, {}, {}, "", {}, false});
    tools.items.push_back(pm::Item{"two", "two.exe", "", 0, {}, {}, "", {}, false});
    groups.groups.push_back(tools);
    groups.active = "Tools";
    return groups;
}

// Some rows pin down less obvious rules. Creating a group that exists (row 5) makes it active and
// adds no second one, and an item without a name (row 7) is called after its file, "notepad".
// ReplaceItem removes the item but keeps its place for the next AddItem: row 12 gives "new|two",
// not "two|new".
TEST(ProgmanExecuteTest, CommandsAndTheirRefusals) {
    struct Row {
        // Quotes decide how brackets and commas are read: "a[b,c]d" is one name when quoted (row
        // 8) and refused when not (row 23).
        const char* text;
        // Covers the string as a whole, so one bad command makes it false even when others were
        // carried out. A position needs both numbers: row 27 gives x without y and is refused,
        // while row 4 gives 5,0 and is accepted.
        bool accepted;
        // Matters for refused rows too. In row 32 the group "a" exists and is active despite the
        // trailing text, and in row 33 the active group is gone, which leaves the AddItem after it
        // nowhere to go.
        const char* after;
    } rows[] = {
        // 0: what the setup sends
        {"[CreateGroup (\"WnAspi32 PM Group\")]", true,
         "Games{}Tools{one|two}WnAspi32 PM Group*{}"},
        {"[DeleteGroup(\"Games\")]", true, "Tools*{one|two}"},
        {"[ReplaceItem (one)]", true, "Games{}Tools*{two}"},
        {"[DeleteItem (two)]", true, "Games{}Tools*{one}"},
        {"[AddItem (\"C:\\Program Files\\X\\app.exe\" -q,\"Setup Notes\",C:\\X,0,5,0,,,0)]", true,
         "Games{}Tools*{one|two|Setup Notes}"},
        // 5: forms and letter case
        {"[cREATEgROUP(Games)]", true, "Games*{}Tools{one|two}"},
        {"  [  AddItem  (  notepad  ,  test  )  ]  ", true, "Games{}Tools*{one|two|test}"},
        {"[AddItem(C:\\WINNT\\notepad.exe)]", true, "Games{}Tools*{one|two|notepad}"},
        {"[AddItem(notepad,\"a[b,c]d\")]", true, "Games{}Tools*{one|two|a[b,c]d}"},
        {"[AddItem(notepad,foo bar)]", true, "Games{}Tools*{one|two|foo bar}"},
        // 10: several commands in one string, in order
        {"[AddItem(x,three)][AddItem(x,four)]", true, "Games{}Tools*{one|two|three|four}"},
        {"[ShowGroup(Games,1)][AddItem(x,g)]", true, "Games*{g}Tools{one|two}"},
        {"[ReplaceItem(one)][AddItem(x,new)]", true, "Games{}Tools*{new|two}"},
        {"[DeleteItem(ONE)]", true, "Games{}Tools*{two}"},
        {"[ExitProgman]", true, "Games{}Tools*{one|two}"},
        // 15: refused; what came before a refused command stays done
        {"", false, "Games{}Tools*{one|two}"},
        {"CreateGroup(x)", false, "Games{}Tools*{one|two}"},
        {"[CreateGroup", false, "Games{}Tools*{one|two}"},
        {"[CreateGroup]", false, "Games{}Tools*{one|two}"},
        {"[CreateGroup()]", false, "Games{}Tools*{one|two}"},
        // 20
        {"[InvalidCommand(x)]", false, "Games{}Tools*{one|two}"},
        {"[FakeCommand(x)][DeleteGroup(Games)]", false, "Games{}Tools*{one|two}"},
        {"[DeleteGroup(Games)][FakeCommand(x)]", false, "Tools*{one|two}"},
        {"[AddItem(notepad,a[b,c]d)]", false, "Games{}Tools*{one|two}"},
        {"[AddItem(notepad,\"unterminated)]", false, "Games{}Tools*{one|two}"},
        // 25
        {"[AddItem]", false, "Games{}Tools*{one|two}"},
        {"[AddItem(x,n,i,notanumber)]", false, "Games{}Tools*{one|two}"},
        {"[AddItem(x,n,i,0,5)]", false, "Games{}Tools*{one|two}"},
        {"[DeleteItem(three)]", false, "Games{}Tools*{one|two}"},
        {"[DeleteGroup(Nothing)]", false, "Games{}Tools*{one|two}"},
        // 30
        {"[ShowGroup(Games)]", false, "Games{}Tools*{one|two}"},
        {"[AddItem(x,line\nbreak)]", false, "Games{}Tools*{one|two}"},
        {"[CreateGroup(a)] trailing", false, "Games{}Tools{one|two}a*{}"},
        {"[DeleteGroup(Tools)][AddItem(x,y)]", false, "Games{}"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        // Execute changes the groups in place, so each row starts from a new set.
        pm::Groups groups = Start();
        bool exitRequested = false;
        EXPECT_EQ(pm::Execute(groups, r.text, exitRequested), r.accepted)
            << "row " << i << ": " << r.text;
        EXPECT_EQ(Picture(groups), r.after) << "row " << i << ": " << r.text;
        // Exactly one row asks Program Manager to exit; the flag has to stay false for all others.
        EXPECT_EQ(exitRequested, std::string(r.text) == "[ExitProgman]") << "row " << i;
    }
}

TEST(ProgmanExecuteTest, AddItemFieldsAsSent) {
    pm::Groups groups = Start();
    bool exitRequested = false;
    // Fatal, because on a refusal the last item would still be "two" and each check below would
    // fail misleadingly.
    ASSERT_TRUE(pm::Execute(
        groups,
        "[AddItem (\"C:\\A B\\x.exe\" ,\"Name, quoted\", C:\\A B\\x.ico ,3,2,0,C:\\W,77,1)]",
        exitRequested));
    // This reference points into the group's item vector. The second Execute appends to that
    // vector and may move it, so item must not be used after that call; plain is fetched anew.
    const pm::Item& item = groups.Find("Tools")->items.back();
    // A field that is one quoted string loses its quotes.
    EXPECT_EQ(item.commandLine, "C:\\A B\\x.exe");
    // The comma inside the quotes belongs to the name and does not start a new field.
    EXPECT_EQ(item.name, "Name, quoted");
    // The blank inside the unquoted path stays, while the one before the comma is dropped.
    EXPECT_EQ(item.iconPath, "C:\\A B\\x.ico");
    EXPECT_EQ(item.iconIndex, 3);
    EXPECT_EQ(item.x, 2);
    EXPECT_EQ(item.y, 0);
    EXPECT_EQ(item.defaultFolder, "C:\\W");
    EXPECT_EQ(item.hotKey, 77);
    EXPECT_TRUE(item.minimize);

    // Empty fields are fields not given; the trailing blank of a command line goes, and
    // quotes inside a longer field stay.
    ASSERT_TRUE(pm::Execute(groups, "[AddItem (\"C:\\A B\\x.exe\" -q ,\"N\",C:\\x.exe ,0,5,0,,,0)]",
                            exitRequested));
    const pm::Item& plain = groups.Find("Tools")->items.back();
    // Here the quotes cover only part of the field, so they are kept; the program path contains a
    // blank and needs them.
    EXPECT_EQ(plain.commandLine, "\"C:\\A B\\x.exe\" -q");
    EXPECT_EQ(plain.defaultFolder, "");
    // A hot key not given is distinct from a hot key of 0, which is why it is an optional value.
    EXPECT_FALSE(plain.hotKey.has_value());
    EXPECT_FALSE(plain.minimize);
}

TEST(ProgmanStoreTest, TextFormKeepsEveryField) {
    pm::Groups groups = Start();
    groups.groups[0].showCommand = 7;
    // The texts contain the characters the stored form itself uses: tab between fields, line ends
    // between records, and backslash. The command line ends in a real backslash followed by "t",
    // which must not come back as a tab.
    groups.groups[0].items.push_back(
        pm::Item{"tab\there", "C:\\back\\slash \\t", "i\r\n", -2, 5, 0, "C:\\W", 0x341, true});
    groups.groups.push_back(pm::Group{"Empty \\ group", 1, {}});
    const pm::Groups back = pm::Parse(pm::Format(groups));
    // Comparing the two texts covers fields not checked one by one. It is not enough alone: a
    // field that Format left out would be missing from both, so the values are also checked below.
    EXPECT_EQ(pm::Format(back), pm::Format(groups));
    ASSERT_EQ(back.groups.size(), 3u);
    const pm::Item& item = back.groups[0].items[0];
    EXPECT_EQ(item.name, "tab\there");
    EXPECT_EQ(item.commandLine, "C:\\back\\slash \\t");
    EXPECT_EQ(item.iconPath, "i\r\n");
    EXPECT_EQ(item.iconIndex, -2);
    EXPECT_EQ(item.x, 5);
    EXPECT_EQ(item.hotKey, 0x341);
    EXPECT_TRUE(item.minimize);
    EXPECT_EQ(back.groups[0].showCommand, 7);
    EXPECT_EQ(back.active, "Tools");
    EXPECT_EQ(back.groups[2].name, "Empty \\ group");
}

TEST(ProgmanStoreTest, DamagedLinesAreNamedAndSkipped) {
    std::vector<std::string> errors;
    const pm::Groups groups = pm::Parse("# comment\r\n"
                                        "item\torphan\tx\t\t0\t\t\t\t\t0\r\n"
                                        "group\tG\t1\r\n"
                                        "item\tok\tC:\\A\\x.exe\t\t0\t\t\t\t\t0\r\n"
                                        "item\tbad\tx.exe\t\tzero\t\t\t\t\t0\r\n"
                                        "nonsense\r\n",
                                        &errors);
    EXPECT_EQ(Picture(groups), "G{ok}");
    // A path written by hand, its backslashes single, reads as written.
    EXPECT_EQ(groups.groups[0].items[0].commandLine, "C:\\A\\x.exe");
    // Lines are counted from 1 and the comment line counts too, so the numbers match what an
    // editor shows.
    EXPECT_EQ(errors, (std::vector<std::string>{"line 2 cannot be read", "line 5 cannot be read",
                                                "line 6 cannot be read"}));
}

} // namespace
