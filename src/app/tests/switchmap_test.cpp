// The command line as a switch map: tokens, switches, positional arguments.
#include "app/switchmap.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using Map = std::map<std::string, std::string>;

Map Contents(const CSwitchMap& switches) {
    Map contents;
    POSITION pos = switches.GetStartPosition();
    while (pos != NULL) {
        CString strKey, strValue;
        switches.GetNextAssoc(pos, strKey, strValue);
        contents[(LPCTSTR)strKey] = (LPCTSTR)strValue;
    }
    return contents;
}

struct Case {
    const char* line;
    Map expected;
};

TEST(SwitchMapTest, CommandLines) {
    const Case cases[] = {
        /* 0 */ {"", {}},
        /* 1 */ {"/U", {{"U", ""}}},
        // Keys are case-sensitive: /u is another key than U.
        /* 2 */ {"/u", {{"u", ""}}},
        /* 3 */ {"/B /U /I", {{"B", ""}, {"U", ""}, {"I", ""}}},
        /* 4 */ {"/D:C:\\SETUP", {{"D", "C:\\SETUP"}}},
        // No colon after the D: the key runs to the first colon.
        /* 5 */ {"/DC:\\SETUP", {{"DC", "\\SETUP"}}},
        /* 6 */ {"/PP:C:\\X", {{"PP", "C:\\X"}}},
        // Without a colon the key is one character and the rest is the value.
        /* 7 */ {"/Dabc", {{"D", "abc"}}},
        // A folder with a space is cut there; the rest is a positional argument.
        /* 8 */ {"/D:C:\\MY SETUP", {{"D", "C:\\MY"}, {"#0", "SETUP"}}},
        /* 9 */ {"one two  three", {{"#0", "one"}, {"#1", "two"}, {"#2", "three"}}},
        // Runs of spaces separate like one; leading and trailing ones are nothing.
        /* 10 */ {"   /B    /U   ", {{"B", ""}, {"U", ""}}},
        // A bare switch character is no switch and no positional argument.
        /* 11 */ {"/ x / y", {{"#0", "x"}, {"#1", "y"}}},
        // A later occurrence replaces the earlier value.
        /* 12 */ {"/D:A:\\ /D:C:\\SETUP", {{"D", "C:\\SETUP"}}},
        /* 13 */ {"/:value", {{"", "value"}}},
        /* 14 */ {"/X:", {{"X", ""}}},
        // Positional numbers count the positional arguments only.
        /* 15 */ {"a /B b", {{"#0", "a"}, {"B", ""}, {"#1", "b"}}},
        // Tabs and quotes are ordinary characters.
        /* 16 */ {"\"/B\" a\tb", {{"#0", "\"/B\""}, {"#1", "a\tb"}}},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const CSwitchMap switches(cases[i].line, '/');
        EXPECT_EQ(Contents(switches), cases[i].expected) << "row " << i << ": " << cases[i].line;
    }
}

TEST(SwitchMapTest, OtherSwitchCharacterAndNoLine) {
    const CSwitchMap dashes("-B /U", '-');
    EXPECT_EQ(Contents(dashes), (Map{{"B", ""}, {"#0", "/U"}}));
    const CSwitchMap none(NULL, '/');
    EXPECT_TRUE(Contents(none).empty());
}

TEST(SwitchMapTest, HasSwitchIsExact) {
    const CSwitchMap switches("/U /Dx", '/');
    EXPECT_TRUE(switches.HasSwitch("U"));
    EXPECT_TRUE(switches.HasSwitch("D"));
    EXPECT_FALSE(switches.HasSwitch("u"));
    EXPECT_FALSE(switches.HasSwitch("B"));
}

} // namespace
