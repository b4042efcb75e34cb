// ntrc on small scripts: the bytes of a template, control statements and their styles,
// strings and their escapes, expressions, the preprocessor, icons and bitmaps, the
// extended form, the .res file, and errors with their lines.
#include "rc.h"
#include "sim/testing/run_program.h"

#include "sim/user/dlgtemplate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using ntrc::CompileText;
using ntrc::Resource;

std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

const Resource* Find(const std::vector<Resource>& rs, std::uint16_t type, std::uint16_t name) {
    for (const Resource& r : rs)
        if (!r.type.isName && r.type.number == type && !r.name.isName && r.name.number == name)
            return &r;
    return nullptr;
}

sim::user::DialogTemplate DialogOf(const std::string& script, std::uint16_t id = 1) {
    const auto s = CompileText(script);
    const Resource* r = Find(s.resources, ntrc::kRtDialog, id);
    EXPECT_TRUE(r) << script;
    if (!r)
        return {};
    std::string error;
    auto t = sim::user::ParseDialogTemplate(r->data, &error);
    EXPECT_TRUE(t) << error;
    return t ? *t : sim::user::DialogTemplate{};
}

// The strings of a compiled string table, read back from its blocks.
std::map<unsigned, std::u16string> StringsOf(const std::string& script) {
    std::map<unsigned, std::u16string> out;
    for (const Resource& r : CompileText(script).resources) {
        if (r.type.number != ntrc::kRtString)
            continue;
        std::size_t pos = 0;
        for (unsigned i = 0; i < 16; ++i) {
            const std::size_t len = r.data[pos] | (r.data[pos + 1] << 8);
            pos += 2;
            std::u16string s;
            for (std::size_t k = 0; k < len; ++k, pos += 2)
                s += static_cast<char16_t>(r.data[pos] | (r.data[pos + 1] << 8));
            if (len)
                out[(r.name.number - 1u) * 16 + i] = s;
        }
        EXPECT_EQ(pos, r.data.size());
    }
    return out;
}

class TempDir {
public:
    TempDir() {
        static int counter = 0;
        path_ = fs::temp_directory_path() /
                ("ntrc_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string Write(const std::string& name, const std::string& data) const {
        const fs::path p = path_ / name;
        std::ofstream(p, std::ios::binary) << data;
        return p.string();
    }
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& data) const {
        return Write(name, std::string(data.begin(), data.end()));
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// ---- Dialog bytes ---------------------------------------------------------------------

TEST(NtrcDialog, ClassicTemplateBytes) {
    const auto s = CompileText("1 DIALOG 1, 2, 3, 4\nSTYLE WS_POPUP\nCAPTION \"A\"\n"
                               "FONT 8, \"F\"\nBEGIN\n LTEXT \"B\", 7, 5, 6, 7, 8\nEND\n");
    ASSERT_EQ(s.resources.size(), 1u);
    const std::vector<std::uint8_t> expected = {
        0x40, 0x00, 0xC0, 0x80,                   // WS_POPUP | WS_CAPTION | DS_SETFONT
        0,    0,    0,    0,                      // no extended style
        1,    0,    1,    0,    2, 0, 3, 0, 4, 0, // one item, 1,2 3x4
        0,    0,    0,    0,                      // no menu, dialog class
        'A',  0,    0,    0,                      // caption
        8,    0,    'F',  0,    0, 0,             // font (ends at 32: aligned)
        0x00, 0x00, 0x02, 0x50,                   // WS_CHILD|WS_VISIBLE|WS_GROUP|SS_LEFT
        0,    0,    0,    0,                      //
        5,    0,    6,    0,    7, 0, 8, 0, 7, 0, // 5,6 7x8, id 7
        0xFF, 0xFF, 0x82, 0x00,                   // STATIC
        'B',  0,    0,    0,                      // text
        0,    0,                                  // no creation data
    };
    EXPECT_EQ(s.resources[0].data, expected);
    EXPECT_EQ(s.resources[0].type.number, ntrc::kRtDialog);
    EXPECT_EQ(s.resources[0].name.number, 1);
}

TEST(NtrcDialog, ItemsStartOnDwordBoundaries) {
    // A caption of two characters leaves the header at an odd word count.
    const auto s =
        CompileText("1 DIALOG 0,0,10,10 CAPTION \"AB\" BEGIN\n"
                    " PUSHBUTTON \"CD\", 1, 0,0,1,1\n PUSHBUTTON \"E\", 2, 0,0,1,1\nEND");
    const auto& d = s.resources[0].data;
    // Header 18 + menu 2 + class 2 + "AB\0" 6 = 28: the first item starts there. It takes
    // 18 + class 4 + "CD\0" 6 + 2 = 30 bytes and ends at 58, so the second starts at 60.
    ASSERT_EQ(d.size(), 60u + 28u);
    EXPECT_EQ(d[28 + 16], 1); // first item's id
    EXPECT_EQ(d[60 + 16], 2); // second item's id, after two padding bytes
    EXPECT_EQ(d[58], 0);
    EXPECT_EQ(d[59], 0);
}

struct ControlCase {
    const char* name;
    const char* statement;
    std::uint16_t atom;    // 0: a class by name
    const char* className; // when atom is 0
    std::uint32_t style;
    std::uint32_t exStyle;
    std::uint16_t id;
    const char* text; // nullptr: an ordinal title
    std::uint16_t ordinal;
    int x, y, cx, cy;
};

TEST(NtrcDialog, ControlStatements) {
    const ControlCase cases[] = {
        {"LTEXT", "LTEXT \"Left\", 10, 1, 2, 3, 4", 0x82, nullptr, 0x50020000, 0, 10, "Left", 0, 1,
         2, 3, 4},
        {"CTEXT", "CTEXT \"Mid\", 11, 1, 2, 3, 4", 0x82, nullptr, 0x50020001, 0, 11, "Mid", 0, 1, 2,
         3, 4},
        {"RTEXT", "RTEXT \"R\", 12, 1, 2, 3, 4", 0x82, nullptr, 0x50020002, 0, 12, "R", 0, 1, 2, 3,
         4},
        {"PUSHBUTTON", "PUSHBUTTON \"P\", 13, 1, 2, 3, 4", 0x80, nullptr, 0x50010000, 0, 13, "P", 0,
         1, 2, 3, 4},
        {"DEFPUSHBUTTON", "DEFPUSHBUTTON \"OK\", IDOK, 1, 2, 3, 4", 0x80, nullptr, 0x50010001, 0, 1,
         "OK", 0, 1, 2, 3, 4},
        {"hidden button", "PUSHBUTTON \"H\", 9, 1, 2, 3, 4, NOT WS_VISIBLE", 0x80, nullptr,
         0x40010000, 0, 9, "H", 0, 1, 2, 3, 4},
        {"disabled button", "PUSHBUTTON \"D\", 5, 1, 2, 3, 4, WS_DISABLED", 0x80, nullptr,
         0x58010000, 0, 5, "D", 0, 1, 2, 3, 4},
        {"AUTOCHECKBOX", "AUTOCHECKBOX \"C\", 14, 1, 2, 3, 4", 0x80, nullptr, 0x50010003, 0, 14,
         "C", 0, 1, 2, 3, 4},
        {"AUTORADIOBUTTON", "AUTORADIOBUTTON \"A\", 24, 1, 2, 3, 4", 0x80, nullptr, 0x50010009, 0,
         24, "A", 0, 1, 2, 3, 4},
        {"GROUPBOX", "GROUPBOX \"G\", 15, 1, 2, 3, 4", 0x80, nullptr, 0x50000007, 0, 15, "G", 0, 1,
         2, 3, 4},
        {"EDITTEXT", "EDITTEXT 16, 1, 2, 3, 4", 0x81, nullptr, 0x50810000, 0, 16, "", 0, 1, 2, 3,
         4},
        {"multi-line edit", "EDITTEXT 17, 1, 2, 3, 4, ES_MULTILINE | ES_READONLY, WS_EX_CLIENTEDGE",
         0x81, nullptr, 0x50810804, 0x200, 17, "", 0, 1, 2, 3, 4},
        {"LISTBOX", "LISTBOX 18, 1, 2, 3, 4", 0x83, nullptr, 0x50800001, 0, 18, "", 0, 1, 2, 3, 4},
        {"COMBOBOX", "COMBOBOX 19, 1, 2, 3, 4, CBS_DROPDOWNLIST", 0x85, nullptr, 0x50010003, 0, 19,
         "", 0, 1, 2, 3, 4},
        {"SCROLLBAR", "SCROLLBAR 20, 1, 2, 3, 4, SBS_VERT", 0x84, nullptr, 0x50000001, 0, 20, "", 0,
         1, 2, 3, 4},
        {"ICON by number", "ICON 103, -1, 15, 10, 20, 20", 0x82, nullptr, 0x50000003, 0, 0xFFFF,
         nullptr, 103, 15, 10, 20, 20},
        {"ICON without size", "ICON 7, 21, 8, 5", 0x82, nullptr, 0x50000003, 0, 21, nullptr, 7, 8,
         5, 0, 0},
        {"CONTROL static", "CONTROL \"\", -1, \"Static\", SS_ETCHEDHORZ, 16, 137, 274, 1", 0x82,
         nullptr, 0x50000010, 0, 0xFFFF, "", 0, 16, 137, 274, 1},
        {"CONTROL button word", "CONTROL \"X\", 22, BUTTON, BS_AUTOCHECKBOX, 1, 2, 3, 4", 0x80,
         nullptr, 0x50000003, 0, 22, "X", 0, 1, 2, 3, 4},
        {"CONTROL own class",
         "CONTROL \"\", 23, \"Gauge\", WS_BORDER, 1, 2, 3, 4, WS_EX_STATICEDGE", 0, "Gauge",
         0x50800000, 0x20000, 23, "", 0, 1, 2, 3, 4},
        {"CONTROL hidden frame",
         "CONTROL \"\", 123, \"Static\", SS_BLACKFRAME | NOT WS_VISIBLE, 1, 56, 251, 1", 0x82,
         nullptr, 0x40000007, 0, 123, "", 0, 1, 56, 251, 1},
        {"negative coordinates", "LTEXT \"N\", 1, -5, -6, 7, 8", 0x82, nullptr, 0x50020000, 0, 1,
         "N", 0, -5, -6, 7, 8},
    };
    for (const auto& c : cases) {
        const auto t =
            DialogOf(std::string("1 DIALOG 0, 0, 100, 50\nBEGIN\n    ") + c.statement + "\nEND\n");
        ASSERT_EQ(t.items.size(), 1u) << c.name;
        const auto& item = t.items[0];
        if (c.atom)
            EXPECT_TRUE(item.windowClass.IsOrdinal(c.atom)) << c.name;
        else
            EXPECT_EQ(Narrow(item.windowClass.name), c.className) << c.name;
        EXPECT_EQ(item.style, c.style) << c.name << std::hex << " got 0x" << item.style;
        EXPECT_EQ(item.exStyle, c.exStyle) << c.name;
        EXPECT_EQ(item.id, c.id) << c.name;
        if (c.text)
            EXPECT_EQ(Narrow(item.title.name), c.text) << c.name;
        else
            EXPECT_TRUE(item.title.IsOrdinal(c.ordinal)) << c.name;
        EXPECT_EQ(item.x, c.x) << c.name;
        EXPECT_EQ(item.y, c.y) << c.name;
        EXPECT_EQ(item.cx, c.cx) << c.name;
        EXPECT_EQ(item.cy, c.cy) << c.name;
    }
}

struct DialogStyleCase {
    const char* name;
    const char* options;
    std::uint32_t style;
    std::uint32_t exStyle;
    const char* caption;
    bool font;
};

TEST(NtrcDialog, DialogStyles) {
    const DialogStyleCase cases[] = {
        {"default", "", 0x80880000, 0, "", false},
        {"caption adds WS_CAPTION", "CAPTION \"T\"", 0x80C80000, 0, "T", false},
        {"font adds DS_SETFONT", "FONT 8, \"MS Sans Serif\"", 0x80880040, 0, "", true},
        {"STYLE replaces the default", "STYLE WS_CHILD | WS_VISIBLE", 0x50000000, 0, "", false},
        {"page",
         "STYLE DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU\n"
         "CAPTION \"Welcome\"\nFONT 8, \"MS Sans Serif\"",
         0x90C800C0, 0, "Welcome", true},
        {"extended style", "EXSTYLE WS_EX_TOOLWINDOW | WS_EX_TOPMOST", 0x80880000, 0x88, "", false},
        {"memory options ignored", "", 0x80880000, 0, "", false},
    };
    for (const auto& c : cases) {
        const auto t = DialogOf(
            std::string("1 DIALOG ") +
            (std::string(c.name) == "memory options ignored" ? "DISCARDABLE PRELOAD " : "") +
            "0, 0, 10, 10\n" + c.options + "\nBEGIN\nEND\n");
        EXPECT_EQ(t.style, c.style) << c.name << std::hex << " got 0x" << t.style;
        EXPECT_EQ(t.exStyle, c.exStyle) << c.name;
        EXPECT_EQ(Narrow(t.title.name), c.caption) << c.name;
        EXPECT_EQ(t.hasFont, c.font) << c.name;
    }
}

TEST(NtrcDialog, MenuAndClassFields) {
    const auto t = DialogOf("1 DIALOG 0,0,1,1\nMENU 5\nCLASS \"MyDlg\"\nBEGIN\nEND");
    EXPECT_TRUE(t.menu.IsOrdinal(5));
    EXPECT_EQ(Narrow(t.windowClass.name), "MyDlg");
    const auto named = DialogOf("1 DIALOG 0,0,1,1\nMENU mainmenu\nBEGIN\nEND");
    EXPECT_EQ(Narrow(named.menu.name), "MAINMENU");
}

TEST(NtrcDialog, ExtendedForm) {
    const auto t = DialogOf("2 DIALOGEX 1, 2, 30, 40, 99\nSTYLE WS_POPUP\n"
                            "FONT 9, \"Arial\", 700, 1, 238\nBEGIN\n"
                            "  PUSHBUTTON \"Go\", 70000, 1, 2, 3, 4, WS_DISABLED, 0, 55\nEND",
                            2);
    EXPECT_TRUE(t.extended);
    EXPECT_EQ(t.helpId, 99u);
    EXPECT_EQ(t.style, 0x80000040u);
    EXPECT_EQ(t.pointSize, 9);
    EXPECT_EQ(t.weight, 700);
    EXPECT_TRUE(t.italic);
    EXPECT_EQ(t.charset, 238);
    EXPECT_EQ(Narrow(t.typeface), "Arial");
    ASSERT_EQ(t.items.size(), 1u);
    EXPECT_EQ(t.items[0].id, 70000u);
    EXPECT_EQ(t.items[0].helpId, 55u);
    EXPECT_EQ(t.items[0].style, 0x58010000u);
}

// ---- Strings --------------------------------------------------------------------------

struct StringCase {
    const char* name;
    const char* literal; // as written in the script
    std::u16string expected;
};

TEST(NtrcStrings, Escapes) {
    const StringCase cases[] = {
        {"plain", "\"abc\"", u"abc"},
        {"doubled quote", "\"a\"\"b\"", u"a\"b"},
        {"backslash quote", "\"\\\"q\\\"\"", u"\"q\""},
        {"backslash", "\"a\\\\b\"", u"a\\b"},
        {"line breaks and tab", "\"\\r\\n\\t\"", u"\r\n\t"},
        {"hex", "\"\\x41\\x42\"", u"AB"},
        {"octal", "\"\\101\\60\"", u"A0"},
        {"hex in code page 1252", "\"\\x80\\xE9\"", u"\u20AC\u00E9"},
        {"raw code page 1252 byte", "\"caf\xE9\"", u"caf\u00E9"},
        {"wide hex", "L\"\\x20AC!\"", u"\u20AC!"},
        {"adjacent literals", "\"ab\" \"cd\"", u"abcd"},
        {"comment markers inside", "\"a // b /* c */\"", u"a // b /* c */"},
        {"two blanks kept", "\"x  \"", u"x  "},
    };
    for (const auto& c : cases) {
        const auto strings =
            StringsOf(std::string("STRINGTABLE\nBEGIN\n 5, ") + c.literal + "\nEND\n");
        ASSERT_EQ(strings.count(5), 1u) << c.name;
        EXPECT_EQ(strings.at(5), c.expected) << c.name;
    }
}

TEST(NtrcStrings, BlocksHoldSixteenStrings) {
    const auto s = CompileText("STRINGTABLE\nBEGIN\n 1 \"a\"\n 15, \"bc\"\n 16, \"d\"\n"
                               " 57344, \"e\"\nEND\n");
    // Blocks 1 (ids 0-15), 2 (16-31) and 3585 (57344-57359).
    const Resource* b1 = Find(s.resources, ntrc::kRtString, 1);
    const Resource* b2 = Find(s.resources, ntrc::kRtString, 2);
    const Resource* b3 = Find(s.resources, ntrc::kRtString, 3585);
    ASSERT_TRUE(b1 && b2 && b3);
    std::vector<std::uint8_t> e1(32, 0); // sixteen empty entries ...
    e1[2] = 1;                           // ... but id 1 = "a"
    e1.insert(e1.begin() + 4, {'a', 0});
    e1[30 + 2] = 2; // id 15 = "bc" (entry 15 after the inserted text)
    e1.insert(e1.end(), {'b', 0, 'c', 0});
    EXPECT_EQ(b1->data, e1);
    std::vector<std::uint8_t> e2 = {1, 0, 'd', 0};
    e2.resize(4 + 30, 0);
    EXPECT_EQ(b2->data, e2);
    EXPECT_EQ(b3->data.size(), 4u + 30u);
    EXPECT_EQ(Find(s.resources, ntrc::kRtString, 4), nullptr);
}

// ---- Expressions and the preprocessor -------------------------------------------------

struct ExprCase {
    const char* name;
    const char* expr;
    std::uint32_t expected; // as a DIALOGEX control id, which holds 32 bits
};

TEST(NtrcExpressions, Values) {
    const ExprCase cases[] = {
        {"decimal", "42", 42},
        {"hex", "0x2A", 42},
        {"octal", "052", 42},
        {"long suffix", "42L", 42},
        {"plus", "40 + 2", 42},
        {"minus", "50 - 8", 42},
        {"or", "0x20 | 0x0A", 42},
        {"and", "0xFF & 0x2A", 42},
        {"parentheses", "(1 | 2) + 4", 7},
        {"negative", "-1", 0xFFFFFFFF},
        {"complement", "~0 & 0xFF", 0xFF},
        {"constant", "WS_CHILD | WS_VISIBLE", 0x50000000},
        {"macro", "TWO_SCORE + 2", 42},
    };
    for (const auto& c : cases) {
        const auto t = DialogOf(std::string("#define TWO_SCORE 40\n1 DIALOGEX 0,0,1,1\nBEGIN\n"
                                            " LTEXT \"\", ") +
                                c.expr + ", 0, 0, 1, 1\nEND\n");
        ASSERT_EQ(t.items.size(), 1u) << c.name;
        EXPECT_EQ(t.items[0].id, c.expected) << c.name;
    }
}

struct PreprocessorCase {
    const char* name;
    const char* script; // defines X as the string id to look for
    const char* expected;
};

TEST(NtrcPreprocessor, Directives) {
    const PreprocessorCase cases[] = {
        {"ifdef taken", "#define A\n#ifdef A\n#define T \"yes\"\n#else\n#define T \"no\"\n#endif\n",
         "yes"},
        {"ifdef not taken", "#ifdef A\n#define T \"yes\"\n#else\n#define T \"no\"\n#endif\n", "no"},
        {"ifndef", "#ifndef A\n#define T \"yes\"\n#endif\n", "yes"},
        {"nested",
         "#define A\n#ifdef A\n#ifdef B\n#define T \"ab\"\n#else\n#define T "
         "\"a\"\n#endif\n#endif\n",
         "a"},
        {"if 0", "#if 0\n#define T \"zero\"\n#elif 1\n#define T \"elif\"\n#endif\n", "elif"},
        {"if defined", "#define A 3\n#if defined(A) && A == 3\n#define T \"three\"\n#endif\n",
         "three"},
        {"skipped text need not be valid", "#if 0\nit's \"not closed\n#endif\n#define T \"ok\"\n",
         "ok"},
        {"undef", "#define T \"first\"\n#undef T\n#define T \"second\"\n", "second"},
        {"chained macros", "#define U \"chain\"\n#define T U\n", "chain"},
        {"block comment over lines", "#define T \"shown\"\n/* #undef T\n#define T \"hidden\" */\n",
         "shown"},
        {"line comment", "#define T \"kept\" // \"dropped\"\n", "kept"},
        {"continued line", "#define T \\\n \"joined\"\n", "joined"},
        {"pragma code page", "#pragma code_page(1252)\n#define T \"cp\"\n", "cp"},
        {"system header", "#include <windows.h>\n#define T \"sys\"\n", "sys"},
    };
    for (const auto& c : cases) {
        const auto strings = StringsOf(std::string(c.script) + "STRINGTABLE\nBEGIN\n 1, T\nEND\n");
        ASSERT_EQ(strings.count(1), 1u) << c.name;
        EXPECT_EQ(Narrow(strings.at(1)), c.expected) << c.name;
    }
}

TEST(NtrcPreprocessor, IncludesAreReadBesideTheScript) {
    TempDir dir;
    dir.Write("ids.h", "#define IDD_X 102\n#define IDS_Y 7\n");
    fs::create_directories(dir.path() / "sub");
    dir.Write("sub/more.h", "#define IDS_Z 8\n");
    const std::string rc = dir.Write(
        "x.rc", "#include \"ids.h\"\n#include \"sub/more.h\"\nIDD_X DIALOG 0,0,1,1\nBEGIN\nEND\n"
                "STRINGTABLE\nBEGIN\n IDS_Y, \"y\"\n IDS_Z, \"z\"\nEND\n");
    const auto s = ntrc::CompileFile(rc);
    EXPECT_TRUE(Find(s.resources, ntrc::kRtDialog, 102));
    ASSERT_EQ(s.dependencies.size(), 3u);
    EXPECT_EQ(fs::path(s.dependencies[1]).filename(), "ids.h");
}

// ---- Icons and bitmaps ----------------------------------------------------------------

// A 16-colour icon image of w x w pixels: header, 16 colours, XOR and AND masks.
std::vector<std::uint8_t> IconImageBytes(int w) {
    std::vector<std::uint8_t> d(40 + 64 + w * w / 2 + ((w + 31) / 32) * 4 * w, 0);
    auto put = [&d](std::size_t at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            d[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put(0, 40, 4);
    put(4, static_cast<std::uint32_t>(w), 4);
    put(8, static_cast<std::uint32_t>(2 * w), 4);
    put(12, 1, 2);
    put(14, 4, 2);
    for (std::size_t i = 104; i < d.size(); ++i)
        d[i] = static_cast<std::uint8_t>(i * 7);
    return d;
}

std::vector<std::uint8_t> IcoFile(const std::vector<std::vector<std::uint8_t>>& images,
                                  bool zeroPlanes = false) {
    std::vector<std::uint8_t> f = {0, 0, 1, 0, static_cast<std::uint8_t>(images.size()), 0};
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (const auto& img : images) {
        const std::uint8_t w = img[4];
        const std::uint32_t n = static_cast<std::uint32_t>(img.size());
        const std::uint8_t planes = zeroPlanes ? 0 : 1, bits = zeroPlanes ? 0 : 4;
        f.insert(f.end(), {w, w, 16, 0, planes, 0, bits, 0});
        for (int i = 0; i < 4; ++i)
            f.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
        for (int i = 0; i < 4; ++i)
            f.push_back(static_cast<std::uint8_t>(offset >> (8 * i)));
        offset += n;
    }
    for (const auto& img : images)
        f.insert(f.end(), img.begin(), img.end());
    return f;
}

// An 8-bit bitmap file of w x h pixels with 256 colours.
std::vector<std::uint8_t> BmpFile(int w, int h, std::uint32_t gap = 0) {
    const std::uint32_t stride = static_cast<std::uint32_t>((w + 3) / 4 * 4);
    const std::uint32_t off = 14 + 40 + 1024 + gap;
    std::vector<std::uint8_t> f(off + stride * static_cast<std::uint32_t>(h), 0);
    auto put = [&f](std::size_t at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put(2, static_cast<std::uint32_t>(f.size()), 4);
    put(10, off, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(w), 4);
    put(22, static_cast<std::uint32_t>(h), 4);
    put(26, 1, 2);
    put(28, 8, 2);
    for (std::size_t i = 54; i < f.size(); ++i)
        f[i] = static_cast<std::uint8_t>(i * 13);
    return f;
}

TEST(NtrcImages, IconGroupAndImages) {
    TempDir dir;
    const auto big = IconImageBytes(32), small = IconImageBytes(16);
    dir.Write("a.ico", IcoFile({big, small}));
    dir.Write("b.ico", IcoFile({small}, true));
    const std::string rc =
        dir.Write("x.rc", "4 ICON \"a.ico\"\nNAMED ICON DISCARDABLE \"b.ico\"\n");
    const auto s = ntrc::CompileFile(rc);
    // Images are numbered across the script: 1 and 2 for the first icon, 3 for the second.
    const Resource* i1 = Find(s.resources, ntrc::kRtIcon, 1);
    const Resource* i3 = Find(s.resources, ntrc::kRtIcon, 3);
    ASSERT_TRUE(i1 && Find(s.resources, ntrc::kRtIcon, 2) && i3);
    EXPECT_EQ(i1->data, big);
    EXPECT_EQ(i3->data, small);
    const Resource* g = Find(s.resources, ntrc::kRtGroupIcon, 4);
    ASSERT_TRUE(g);
    const std::uint32_t n1 = static_cast<std::uint32_t>(big.size());
    const std::uint32_t n2 = static_cast<std::uint32_t>(small.size());
    const std::vector<std::uint8_t> group = {
        0,
        0,
        1,
        0,
        2,
        0, // GRPICONDIR
        32,
        32,
        16,
        0,
        1,
        0,
        4,
        0,
        static_cast<std::uint8_t>(n1),
        static_cast<std::uint8_t>(n1 >> 8),
        0,
        0,
        1,
        0,
        16,
        16,
        16,
        0,
        1,
        0,
        4,
        0,
        static_cast<std::uint8_t>(n2),
        static_cast<std::uint8_t>(n2 >> 8),
        0,
        0,
        2,
        0,
    };
    EXPECT_EQ(g->data, group);
    // The named group: planes and bits completed from the image header.
    const Resource* named = nullptr;
    for (const Resource& r : s.resources)
        if (r.type.number == ntrc::kRtGroupIcon && r.name.isName)
            named = &r;
    ASSERT_TRUE(named);
    EXPECT_EQ(Narrow(named->name.name), "NAMED");
    EXPECT_EQ(named->data[10], 1); // planes of its entry
    EXPECT_EQ(named->data[12], 4); // bit count
    EXPECT_EQ(named->data[18], 3); // image id
}

TEST(NtrcImages, BitmapLosesItsFileHeader) {
    TempDir dir;
    const auto bmp = BmpFile(5, 3);
    dir.Write("p.bmp", bmp);
    const auto gapped = BmpFile(5, 3, 6);
    dir.Write("g.bmp", gapped);
    const std::string rc = dir.Write("x.rc", "148 BITMAP \"p.bmp\"\n149 BITMAP \"g.bmp\"\n");
    const auto s = ntrc::CompileFile(rc);
    const Resource* b = Find(s.resources, ntrc::kRtBitmap, 148);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->data, std::vector<std::uint8_t>(bmp.begin() + 14, bmp.end()));
    // A gap between the colours and the bits is closed up in the packed form.
    const Resource* g = Find(s.resources, ntrc::kRtBitmap, 149);
    ASSERT_TRUE(g);
    std::vector<std::uint8_t> packed(gapped.begin() + 14, gapped.begin() + 14 + 40 + 1024);
    packed.insert(packed.end(), gapped.begin() + 14 + 40 + 1024 + 6, gapped.end());
    EXPECT_EQ(g->data, packed);
}

struct ImageErrorCase {
    const char* name;
    std::vector<std::uint8_t> data;
    const char* expected;
};

TEST(NtrcImages, DamagedFilesAreRefused) {
    auto ico = IcoFile({IconImageBytes(32)});
    auto badReserved = ico;
    badReserved[0] = 1;
    auto cursor = ico;
    cursor[2] = 2;
    auto outside = ico;
    outside[18] = 0xFF; // image offset far beyond the file
    auto png = ico;
    png[22] = 0x89;
    png[23] = 'P';
    png[24] = 'N';
    png[25] = 'G';
    auto oddHeight = ico;
    oddHeight[22 + 8] = 33;
    const ImageErrorCase icons[] = {
        {"empty", {}, "too short"},
        {"reserved word", badReserved, "reserved"},
        {"cursor", cursor, "cursor"},
        {"no images", {0, 0, 1, 0, 0, 0}, "no images"},
        {"directory cut", {0, 0, 1, 0, 2, 0, 32}, "cut short"},
        {"data outside", outside, "outside the file"},
        {"png", png, "PNG"},
        {"odd height", oddHeight, "bad size"},
    };
    for (const auto& c : icons) {
        try {
            ntrc::ReadIconFile(c.data, "t.ico", {"x.rc", 3});
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const ntrc::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos)
                << c.name << ": " << e.what();
            EXPECT_EQ(e.where().line, 3) << c.name;
        }
    }
    auto bmp = BmpFile(4, 4);
    auto badSig = bmp;
    badSig[0] = 'X';
    auto badHeader = bmp;
    badHeader[14] = 41;
    auto badBits = bmp;
    badBits[28] = 7;
    auto offOutside = bmp;
    offOutside[13] = 0x7F;
    const ImageErrorCase bitmaps[] = {
        {"signature", badSig, "BM"},
        {"header size", badHeader, "header size"},
        {"bit count", badBits, "bit count"},
        {"offset", offOutside, "outside the file"},
        {"pixels cut", std::vector<std::uint8_t>(bmp.begin(), bmp.end() - 1), "cut short"},
    };
    for (const auto& c : bitmaps) {
        try {
            ntrc::BitmapFileToDib(c.data, "t.bmp", {"x.rc", 4});
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const ntrc::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
}

// Every cut of a valid file is refused with an error, never a crash or a read past it.
TEST(NtrcImages, EveryTruncationIsRefused) {
    const auto ico = IcoFile({IconImageBytes(32), IconImageBytes(16)});
    for (std::size_t n = 0; n < ico.size(); ++n)
        EXPECT_THROW(ntrc::ReadIconFile({ico.begin(), ico.begin() + static_cast<std::ptrdiff_t>(n)},
                                        "t.ico", {}),
                     ntrc::Error)
            << n;
    const auto bmp = BmpFile(7, 5);
    for (std::size_t n = 0; n < bmp.size(); ++n)
        EXPECT_THROW(ntrc::BitmapFileToDib(
                         {bmp.begin(), bmp.begin() + static_cast<std::ptrdiff_t>(n)}, "t.bmp", {}),
                     ntrc::Error)
            << n;
}

// ---- Errors ---------------------------------------------------------------------------

struct ErrorCase {
    const char* name;
    std::string script;
    int line;
    const char* expected;
};

TEST(NtrcErrors, MessagesNameTheLine) {
    const ErrorCase cases[] = {
        {"string not closed", "STRINGTABLE\nBEGIN\n 1, \"abc\nEND\n", 3, "not closed"},
        {"unknown escape", "STRINGTABLE\nBEGIN\n 1, \"a\\qb\"\nEND\n", 3, "unknown escape"},
        {"unknown name", "1 DIALOG 0,0,1,1\nBEGIN\n LTEXT \"\", IDC_NOPE, 0,0,1,1\nEND\n", 3,
         "IDC_NOPE"},
        {"missing BEGIN", "1 DIALOG 0,0,1,1\nSTYLE WS_POPUP\n LTEXT \"\", 1, 0,0,1,1\n", 3,
         "BEGIN"},
        {"missing comma", "1 DIALOG 0,0 1,1\nBEGIN\nEND\n", 1, "expected ','"},
        {"dialog not closed", "1 DIALOG 0,0,1,1\nBEGIN\n LTEXT \"\", 1, 0,0,1,1\n", 4,
         "not closed"},
        {"unknown control", "1 DIALOG 0,0,1,1\nBEGIN\n SLIDER 1, 0,0,1,1\nEND\n", 3, "SLIDER"},
        {"endif without if", "\n#endif\n", 2, "#endif without #if"},
        {"if without endif", "\n\n#ifdef X\n", 3, "without #endif"},
        {"comment not closed", "\n/* open\n\n", 2, "comment not closed"},
        {"unknown directive", "#frobnicate\n", 1, "#frobnicate"},
        {"error directive", "\n#error stop here\n", 2, "stop here"},
        {"bad number", "1 DIALOG 0,0,1,1x\nBEGIN\nEND\n", 1, "malformed number"},
        {"coordinate too big", "1 DIALOG 0,0,40000,1\nBEGIN\nEND\n", 1, "16 bits"},
        {"control id too big", "1 DIALOG 0,0,1,1\nBEGIN\n LTEXT \"\", 70000, 0,0,1,1\nEND\n", 3,
         "16 bits"},
        {"duplicate string", "STRINGTABLE\nBEGIN\n 1, \"a\"\n 1, \"b\"\nEND\n", 4, "defined twice"},
        {"include missing", "\n#include \"nothere.h\"\n", 2, "nothere.h"},
        {"function-like macro",
         "#define F(x) x\n1 DIALOG 0,0,1,1\nBEGIN\n LTEXT \"\", F(1), 0,0,1,1\nEND\n", 4,
         "function-like"},
        {"unsupported type", "\n1 MENU\nBEGIN\nEND\n", 2, "MENU"},
        {"unknown type", "1 WIDGET \"x\"\n", 1, "WIDGET"},
        {"DS_SETFONT without FONT", "1 DIALOG 0,0,1,1\nSTYLE DS_SETFONT\nBEGIN\nEND\n", 2,
         "DS_SETFONT"},
        {"font weight in DIALOG", "1 DIALOG 0,0,1,1\nFONT 8, \"A\", 700\nBEGIN\nEND\n", 2,
         "DIALOGEX"},
        {"help id in DIALOG", "1 DIALOG 0,0,1,1\nBEGIN\n LTEXT \"\", 1, 0,0,1,1, 0, 0, 5\nEND\n", 3,
         "DIALOGEX"},
        {"resource id 0", "0 DIALOG 0,0,1,1\nBEGIN\nEND\n", 1, "between 1 and 65535"},
        {"icon file missing", "\n\n4 ICON \"none.ico\"\n", 3, "none.ico"},
        {"code page", "#pragma code_page(65001)\n", 1, "1252"},
        {"NOT outside a style", "1 DIALOG 0,0,NOT 1,1\nBEGIN\nEND\n", 1, "NOT"},
        {"nesting",
         "1 DIALOG 0,0,1,\n" + std::string(5000, '(') + "1" + std::string(5000, ')') +
             ",1\nBEGIN\nEND\n",
         2, "nested too deeply"},
        {"#if nesting",
         "#if " + std::string(5000, '(') + "1" + std::string(5000, ')') + "\n#endif\n", 1,
         "nested too deeply"},
        {"stray character", "1 DIALOG 0,0,1,1 @\n", 1, "unexpected character '@'"},
    };
    for (const auto& c : cases) {
        try {
            CompileText(c.script, "t.rc");
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const ntrc::Error& e) {
            EXPECT_EQ(e.where().file, "t.rc") << c.name;
            EXPECT_EQ(e.where().line, c.line) << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos)
                << c.name << ": " << e.what();
            EXPECT_EQ(
                std::string(e.what()).rfind("t.rc:" + std::to_string(c.line) + ": error: ", 0), 0u)
                << e.what();
        }
    }
}

TEST(NtrcErrors, ErrorsInIncludedFilesNameThatFile) {
    TempDir dir;
    dir.Write("bad.h", "#define A 1\n#define B \"open\n");
    const std::string rc = dir.Write("x.rc", "#include \"bad.h\"\n");
    try {
        ntrc::CompileFile(rc);
        ADD_FAILURE() << "accepted";
    } catch (const ntrc::Error& e) {
        EXPECT_EQ(fs::path(e.where().file).filename(), "bad.h");
        EXPECT_EQ(e.where().line, 2);
    }
}

// ---- Outputs --------------------------------------------------------------------------

TEST(NtrcOutput, ResFileEntries) {
    const auto s = CompileText("STRINGTABLE\nBEGIN\n 1, \"a\"\nEND\n");
    const auto res = ntrc::WriteRes(s.resources);
    // The empty first entry of every 32-bit .res file.
    const std::vector<std::uint8_t> first = {0, 0,    0,    0, 32, 0, 0, 0, 0xFF, 0xFF, 0,
                                             0, 0xFF, 0xFF, 0, 0,  0, 0, 0, 0,    0,    0,
                                             0, 0,    0,    0, 0,  0, 0, 0, 0,    0};
    ASSERT_GE(res.size(), 32u + 32u + 36u);
    EXPECT_EQ(std::vector<std::uint8_t>(res.begin(), res.begin() + 32), first);
    const std::size_t e = 32;
    EXPECT_EQ(res[e], 34);                   // data size: 16 entries, one of one character
    EXPECT_EQ(res[e + 4], 32);               // header size
    EXPECT_EQ(res[e + 10], ntrc::kRtString); // type ordinal
    EXPECT_EQ(res[e + 14], 1);               // block 1
    EXPECT_EQ(res[e + 22] | (res[e + 23] << 8), 0x0409); // language
    EXPECT_EQ(res.size(), 32u + 32u + 36u);
}

TEST(NtrcOutput, ListingDecodesDialogs) {
    const auto s = CompileText("7 DIALOG 0,0,20,10\nCAPTION \"Hi\"\nBEGIN\n"
                               " DEFPUSHBUTTON \"OK\", IDOK, 1,2,3,4\nEND\n");
    const std::string list = ntrc::ListResources(s.resources);
    EXPECT_NE(list.find("DIALOG 7"), std::string::npos) << list;
    EXPECT_NE(list.find("caption \"Hi\""), std::string::npos) << list;
    EXPECT_NE(list.find("control id 1 class BUTTON style 0x50010001"), std::string::npos) << list;
}

std::string RunNtrc(const std::string& args, int* status) {
    const sim::testing::ProgramResult r = sim::testing::RunBuiltProgram("ntrc", args);
    *status = r.status;
    return r.output;
}

TEST(NtrcProgram, ExitCodesAndMessages) {
    TempDir dir;
    const std::string bad = dir.Write("bad.rc", "STRINGTABLE\nBEGIN\n 1, \"x\n");
    const std::string good = dir.Write("good.rc", "STRINGTABLE\nBEGIN\n 1, \"x\"\nEND\n");
    int status = 0;
    std::string out = RunNtrc(bad + " --list", &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("bad.rc:3: error: string not closed"), std::string::npos) << out;
    out = RunNtrc(good + " --list", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("1 \"x\""), std::string::npos) << out;
    out = RunNtrc(good, &status);
    EXPECT_EQ(status, 2);
    out = RunNtrc((dir.path() / "missing.rc").string() + " --list", &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("cannot open"), std::string::npos) << out;
    const std::string cpp = (dir.path() / "out.cpp").string();
    const std::string dep = (dir.path() / "out.d").string();
    out = RunNtrc(good + " -o " + cpp + " --function Reg --depfile " + dep, &status);
    EXPECT_EQ(status, 0) << out;
    std::ifstream in(dep);
    std::stringstream deps;
    deps << in.rdbuf();
    EXPECT_NE(deps.str().find("good.rc"), std::string::npos) << deps.str();
}

} // namespace
