#include "afx/cstring.h"

#include "afx/exceptions.h"
#include "afx/module.h"
#include "assert_counter.h"
#include "sim/resources.h"
#include "sim/testing/machine_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

std::string Str(const CString& s) {
    return std::string(static_cast<LPCTSTR>(s), static_cast<std::size_t>(s.GetLength()));
}

int Sign(int n) {
    return n < 0 ? -1 : (n > 0 ? 1 : 0);
}

// ---- Construction -----------------------------------------------------------------------

TEST(CStringConstruct, GivesTextAndLength) {
    const CString source("copy me");
    CString moved("move me");
    const CString fromMove(std::move(moved));
    const unsigned char bytes[] = "unsigned";
    struct Row {
        const char* name;
        CString value;
        std::string expected;
    };
    const Row rows[] = {
        {"default", CString(), ""},
        {"text", CString("abc"), "abc"},
        {"NULL text", CString(static_cast<LPCTSTR>(NULL)), ""},
        {"repeated character", CString('x', 3), "xxx"},
        {"one character", CString('y'), "y"},
        {"zero repeats", CString('x', 0), ""},
        {"negative repeats", CString('x', -1), ""},
        {"counted", CString("abcdef", 3), "abc"},
        {"counted with a zero inside", CString("a\0b", 3), std::string("a\0b", 3)},
        {"counted, none", CString("abc", 0), ""},
        {"unsigned text", CString(bytes), "unsigned"},
        {"copy", CString(source), "copy me"},
        {"moved to", fromMove, "move me"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Str(row.value), row.expected) << row.name;
        EXPECT_EQ(row.value.GetLength(), static_cast<int>(row.expected.size())) << row.name;
        EXPECT_EQ(row.value.IsEmpty() != FALSE, row.expected.empty()) << row.name;
        EXPECT_EQ(static_cast<LPCTSTR>(row.value)[row.value.GetLength()], '\0') << row.name;
    }
    EXPECT_TRUE(moved.IsEmpty());
    EXPECT_EQ(static_cast<LPCTSTR>(moved)[0], '\0');
}

TEST(CStringConstruct, AssignmentCopiesAndHandlesItsOwnText) {
    CString s("hello world");
    s = static_cast<LPCTSTR>(s) + 6; // text inside the string itself
    EXPECT_EQ(Str(s), "world");
    s = s;
    EXPECT_EQ(Str(s), "world");
    s = 'c';
    EXPECT_EQ(Str(s), "c");
    s = static_cast<LPCTSTR>(NULL);
    EXPECT_TRUE(s.IsEmpty());

    CString a("first");
    CString b(a);
    b.SetAt(0, 'F');
    EXPECT_EQ(Str(a), "first") << "a copy must not share the characters";
    EXPECT_EQ(Str(b), "First");
}

// ---- Comparison -------------------------------------------------------------------------

TEST(CStringCompare, ExactAndIgnoringCaseWithEveryOperator) {
    struct Row {
        const char* a;
        const char* b;
        int exact;  // sign of Compare
        int noCase; // sign of CompareNoCase
    };
    const Row rows[] = {
        /* 0 */ {"abc", "abc", 0, 0},
        /* 1 */ {"abc", "abd", -1, -1},
        /* 2 */ {"abd", "abc", 1, 1},
        /* 3 */ {"abc", "ABC", 1, 0},
        /* 4 */ {"ab", "abc", -1, -1},
        /* 5 */ {"", "", 0, 0},
        /* 6 */ {"", "a", -1, -1},
        /* 7 */ {"\xE4pfel", "\xC4PFEL", 1, 0}, // code page 1252 a-umlaut and A-umlaut
        /* 8 */ {"\xFF", "\x9F", 1, 0},         // y-diaeresis and Y-diaeresis
        /* 9 */ {"\x80", "a", 1, 1},            // bytes compare unsigned
        /* 10 */ {"Zebra", "apple", -1, 1},
    };
    int i = 0;
    for (const Row& row : rows) {
        const CString a(row.a);
        const CString b(row.b);
        const LPCTSTR pa = row.a;
        const LPCTSTR pb = row.b;
        const int c = row.exact;
        EXPECT_EQ(Sign(a.Compare(pb)), c) << "row " << i;
        EXPECT_EQ(Sign(a.CompareNoCase(pb)), row.noCase) << "row " << i;
        EXPECT_EQ(Sign(b.CompareNoCase(pa)), -row.noCase) << "row " << i;

        EXPECT_EQ(a == b, c == 0) << "row " << i;
        EXPECT_EQ(a == pb, c == 0) << "row " << i;
        EXPECT_EQ(pa == b, c == 0) << "row " << i;
        EXPECT_EQ(a != b, c != 0) << "row " << i;
        EXPECT_EQ(a != pb, c != 0) << "row " << i;
        EXPECT_EQ(pa != b, c != 0) << "row " << i;
        EXPECT_EQ(a < b, c < 0) << "row " << i;
        EXPECT_EQ(a < pb, c < 0) << "row " << i;
        EXPECT_EQ(pa < b, c < 0) << "row " << i;
        EXPECT_EQ(a > b, c > 0) << "row " << i;
        EXPECT_EQ(a > pb, c > 0) << "row " << i;
        EXPECT_EQ(pa > b, c > 0) << "row " << i;
        EXPECT_EQ(a <= b, c <= 0) << "row " << i;
        EXPECT_EQ(a <= pb, c <= 0) << "row " << i;
        EXPECT_EQ(pa <= b, c <= 0) << "row " << i;
        EXPECT_EQ(a >= b, c >= 0) << "row " << i;
        EXPECT_EQ(a >= pb, c >= 0) << "row " << i;
        EXPECT_EQ(pa >= b, c >= 0) << "row " << i;
        ++i;
    }
}

TEST(CStringCompare, NullTextComparesAsEmpty) {
    const CString empty;
    EXPECT_EQ(empty.Compare(NULL), 0);
    EXPECT_EQ(empty.CompareNoCase(NULL), 0);
    EXPECT_GT(CString("a").Compare(NULL), 0);
}

// ---- Characters -------------------------------------------------------------------------

TEST(CStringCharacters, IndexesInsideTheString) {
    CString s("abc");
    EXPECT_EQ(s.GetAt(0), 'a');
    EXPECT_EQ(s[2], 'c');
    s.SetAt(1, 'X');
    EXPECT_EQ(Str(s), "aXc");
}

TEST(CStringCharacters, IndexesOutsideAssertAndTouchNothing) {
    AssertCounter asserts;
    CString s("abc");
    for (int index : {-1, 3, 4, INT_MAX, INT_MIN}) {
        EXPECT_EQ(s.GetAt(index), '\0') << index;
        EXPECT_EQ(asserts.Take(), AssertCounter::Expected(1)) << index;
        s.SetAt(index, 'Z');
        EXPECT_EQ(asserts.Take(), AssertCounter::Expected(1)) << index;
    }
    EXPECT_EQ(Str(s), "abc");
}

// ---- Concatenation ----------------------------------------------------------------------

TEST(CStringConcatenate, EveryOperandKind) {
    const CString ab("ab");
    EXPECT_EQ(Str(ab + CString("cd")), "abcd");
    EXPECT_EQ(Str(ab + "cd"), "abcd");
    EXPECT_EQ(Str("cd" + ab), "cdab");
    EXPECT_EQ(Str(ab + 'c'), "abc");
    EXPECT_EQ(Str('c' + ab), "cab");
    EXPECT_EQ(Str(ab + static_cast<LPCTSTR>(NULL)), "ab");

    CString s("x");
    s += CString("y");
    s += "z";
    s += '!';
    EXPECT_EQ(Str(s), "xyz!");
    s += s;
    EXPECT_EQ(Str(s), "xyz!xyz!");
    s = "ab";
    s += static_cast<LPCTSTR>(s);
    EXPECT_EQ(Str(s), "abab");
}

// ---- Extraction -------------------------------------------------------------------------

TEST(CStringExtract, ClampsStartsAndCounts) {
    const CString s("abcdef");
    struct Row {
        const char* call;
        CString result;
        const char* expected;
    };
    const Row rows[] = {
        {"Mid(2)", s.Mid(2), "cdef"},
        {"Mid(0)", s.Mid(0), "abcdef"},
        {"Mid(-1)", s.Mid(-1), "abcdef"},
        {"Mid(6)", s.Mid(6), ""},
        {"Mid(7)", s.Mid(7), ""},
        {"Mid(2, 3)", s.Mid(2, 3), "cde"},
        {"Mid(2, 100)", s.Mid(2, 100), "cdef"},
        {"Mid(2, 0)", s.Mid(2, 0), ""},
        {"Mid(2, -1)", s.Mid(2, -1), ""},
        {"Mid(-3, 4)", s.Mid(-3, 4), "abcd"},
        {"Mid(1, INT_MAX)", s.Mid(1, INT_MAX), "bcdef"},
        {"Mid(INT_MAX, 5)", s.Mid(INT_MAX, 5), ""},
        {"Left(3)", s.Left(3), "abc"},
        {"Left(0)", s.Left(0), ""},
        {"Left(-2)", s.Left(-2), ""},
        {"Left(99)", s.Left(99), "abcdef"},
        {"Right(2)", s.Right(2), "ef"},
        {"Right(0)", s.Right(0), ""},
        {"Right(-1)", s.Right(-1), ""},
        {"Right(99)", s.Right(99), "abcdef"},
        {"SpanIncluding(\"cba\")", s.SpanIncluding("cba"), "abc"},
        {"SpanIncluding(\"xyz\")", s.SpanIncluding("xyz"), ""},
        {"SpanExcluding(\"ed\")", s.SpanExcluding("ed"), "abc"},
        {"SpanExcluding(\"xyz\")", s.SpanExcluding("xyz"), "abcdef"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Str(row.result), row.expected) << row.call;
    EXPECT_EQ(Str(CString().Mid(0, 5)), "");
    EXPECT_EQ(Str(CString().Right(3)), "");
}

// ---- Searching --------------------------------------------------------------------------

TEST(CStringFind, CharactersAndText) {
    const CString s("abcabc");
    struct Row {
        const char* call;
        int result;
        int expected;
    };
    const Row rows[] = {
        {"Find('c')", s.Find('c'), 2},
        {"Find('z')", s.Find('z'), -1},
        {"Find('c', 3)", s.Find('c', 3), 5},
        {"Find('c', 6)", s.Find('c', 6), -1},
        {"Find('c', 99)", s.Find('c', 99), -1},
        {"Find('c', -5)", s.Find('c', -5), 2},
        {"Find(\"bc\")", s.Find("bc"), 1},
        {"Find(\"bc\", 2)", s.Find("bc", 2), 4},
        {"Find(\"bc\", 5)", s.Find("bc", 5), -1},
        {"Find(\"bc\", 99)", s.Find("bc", 99), -1},
        {"Find(\"abcd\")", s.Find("abcd"), -1},
        {"Find(\"\")", s.Find(""), 0},
        {"Find(\"\", 6)", s.Find("", 6), 6},
        {"ReverseFind('b')", s.ReverseFind('b'), 4},
        {"ReverseFind('z')", s.ReverseFind('z'), -1},
        {"FindOneOf(\"xc\")", s.FindOneOf("xc"), 2},
        {"FindOneOf(\"cb\")", s.FindOneOf("cb"), 1},
        {"FindOneOf(\"\")", s.FindOneOf(""), -1},
        {"Find('c') past a zero", CString("ab\0cd", 5).Find('c'), -1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.result, row.expected) << row.call;
}

// ---- Case, order, trimming --------------------------------------------------------------

TEST(CStringCase, UsesCodePage1252Letters) {
    CString s("abc \xE4\xF6\xFF\xE9 z1-\xF7");
    s.MakeUpper();
    EXPECT_EQ(Str(s), "ABC \xC4\xD6\x9F\xC9 Z1-\xF7");
    s.MakeLower();
    EXPECT_EQ(Str(s), "abc \xE4\xF6\xFF\xE9 z1-\xF7");

    CString r("abc");
    r.MakeReverse();
    EXPECT_EQ(Str(r), "cba");
    CString empty;
    empty.MakeUpper();
    empty.MakeReverse();
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(CStringTrim, WhitespaceCharacterAndSet) {
    enum Op { Left, Right, LeftChar, RightChar, LeftSet, RightSet };
    struct Row {
        const char* input;
        Op op;
        const char* arg;
        const char* expected;
    };
    const Row rows[] = {
        /* 0 */ {" \t\r\n\v\fabc \t", Left, NULL, "abc \t"},
        /* 1 */ {" \tabc \t\r\n\v\f", Right, NULL, " \tabc"},
        /* 2 */ {"   ", Left, NULL, ""},
        /* 3 */ {"   ", Right, NULL, ""},
        /* 4 */
        {"\xA0"
         "abc",
         Left, NULL,
         "\xA0"
         "abc"}, // no-break space is not white
        /* 5 */ {"xxaxx", LeftChar, "x", "axx"},
        /* 6 */ {"xxaxx", RightChar, "x", "xxa"},
        /* 7 */ {"xyxzyx", LeftSet, "xy", "zyx"},
        /* 8 */ {"xyxzyx", RightSet, "xy", "xyxz"},
        /* 9 */ {"xyyx", LeftSet, "xy", ""},
        /* 10 */ {"abc", RightSet, "", "abc"},
        /* 11 */ {"", Left, NULL, ""},
    };
    int i = 0;
    for (const Row& row : rows) {
        CString s(row.input);
        switch (row.op) {
        case Left:
            s.TrimLeft();
            break;
        case Right:
            s.TrimRight();
            break;
        case LeftChar:
            s.TrimLeft(row.arg[0]);
            break;
        case RightChar:
            s.TrimRight(row.arg[0]);
            break;
        case LeftSet:
            s.TrimLeft(row.arg);
            break;
        case RightSet:
            s.TrimRight(row.arg);
            break;
        }
        EXPECT_EQ(Str(s), row.expected) << "row " << i;
        ++i;
    }
}

// ---- Editing ----------------------------------------------------------------------------

TEST(CStringEdit, ReplaceCountsWhatItReplaced) {
    struct Row {
        const char* input;
        const char* oldText;
        const char* newText;
        int count;
        const char* expected;
    };
    const Row rows[] = {
        /* 0 */ {"aaaa", "aa", "b", 2, "bb"}, // matches do not overlap
        /* 1 */ {"aaa", "aa", "b", 1, "ba"},
        /* 2 */ {"abcabc", "bc", "", 2, "aa"},
        /* 3 */ {"abc", "b", "bbb", 1, "abbbc"}, // new text is not searched again
        /* 4 */ {"abc", "", "x", 0, "abc"},
        /* 5 */ {"abc", "b", NULL, 1, "ac"},
        /* 6 */ {"abc", "zz", "y", 0, "abc"},
        /* 7 */ {"abc", "abc", "xyz123", 1, "xyz123"},
        /* 8 */ {"", "a", "b", 0, ""},
    };
    int i = 0;
    for (const Row& row : rows) {
        CString s(row.input);
        EXPECT_EQ(s.Replace(row.oldText, row.newText), row.count) << "row " << i;
        EXPECT_EQ(Str(s), row.expected) << "row " << i;
        ++i;
    }

    CString path("C:/WINNT/system32");
    EXPECT_EQ(path.Replace('/', '\\'), 2);
    EXPECT_EQ(Str(path), "C:\\WINNT\\system32");
    EXPECT_EQ(path.Replace('\\', '\\'), 0);
    EXPECT_EQ(path.Replace('#', '!'), 0);
}

TEST(CStringEdit, RemoveInsertDelete) {
    CString s("banana");
    EXPECT_EQ(s.Remove('a'), 3);
    EXPECT_EQ(Str(s), "bnn");
    EXPECT_EQ(s.Remove('z'), 0);

    struct InsertRow {
        int index;
        const char* text;
        const char* expected;
    };
    const InsertRow inserts[] = {
        {1, "XY", "aXYbc"}, {0, "XY", "XYabc"},  {-5, "XY", "XYabc"},
        {3, "XY", "abcXY"}, {99, "XY", "abcXY"}, {1, "", "abc"},
    };
    for (const InsertRow& row : inserts) {
        CString t("abc");
        EXPECT_EQ(t.Insert(row.index, row.text), static_cast<int>(std::strlen(row.expected)))
            << row.index << " " << row.text;
        EXPECT_EQ(Str(t), row.expected) << row.index << " " << row.text;
    }
    CString c("ac");
    EXPECT_EQ(c.Insert(1, 'b'), 3);
    EXPECT_EQ(Str(c), "abc");

    struct DeleteRow {
        int index;
        int count;
        const char* expected;
    };
    const DeleteRow deletes[] = {
        {1, 2, "adef"},   {0, 1, "bcdef"},  {4, 99, "abcd"},   {-1, 2, "cdef"},
        {6, 1, "abcdef"}, {2, 0, "abcdef"}, {2, -3, "abcdef"}, {5, INT_MAX, "abcde"},
    };
    for (const DeleteRow& row : deletes) {
        CString t("abcdef");
        EXPECT_EQ(t.Delete(row.index, row.count), static_cast<int>(std::strlen(row.expected)))
            << row.index << "," << row.count;
        EXPECT_EQ(Str(t), row.expected) << row.index << "," << row.count;
    }
}

// ---- Buffer access ----------------------------------------------------------------------

TEST(CStringBuffer, HoldsTheRequestedLengthAndATerminator) {
    CString s("abc");
    LPTSTR p = s.GetBuffer(10);
    EXPECT_STREQ(p, "abc");
    EXPECT_EQ(s.GetLength(), 3) << "the length changes only with ReleaseBuffer";
    std::memcpy(p, "0123456789", 10);
    p[10] = '\0';
    s.ReleaseBuffer();
    EXPECT_EQ(Str(s), "0123456789");

    p = s.GetBuffer(0);
    p[4] = '\0';
    s.ReleaseBuffer();
    EXPECT_EQ(Str(s), "0123");

    p = s.GetBuffer(8);
    std::memcpy(p, "abcdefgh", 8);
    s.ReleaseBuffer(5);
    EXPECT_EQ(Str(s), "abcde");
    EXPECT_EQ(static_cast<LPCTSTR>(s)[5], '\0');
}

TEST(CStringBuffer, ReleaseWithoutAZeroStopsAtTheBufferEnd) {
    CString s;
    LPTSTR p = s.GetBuffer(6);
    std::memset(p, 'x', 6); // every requested character, no terminator written
    s.ReleaseBuffer();
    EXPECT_EQ(Str(s), "xxxxxx");
}

TEST(CStringBuffer, SetLengthAndFreeExtra) {
    CString s("abc");
    LPTSTR p = s.GetBufferSetLength(5);
    EXPECT_EQ(s.GetLength(), 5);
    EXPECT_EQ(p[5], '\0');
    p[3] = 'd';
    p[4] = 'e';
    s.ReleaseBuffer();
    EXPECT_EQ(Str(s), "abcde");

    s.GetBufferSetLength(2);
    s.ReleaseBuffer();
    EXPECT_EQ(Str(s), "ab");

    s.GetBuffer(200);
    s.ReleaseBuffer();
    EXPECT_GE(s.GetAllocLength(), 200);
    s.FreeExtra();
    EXPECT_EQ(s.GetAllocLength(), 2);
    EXPECT_EQ(Str(s), "ab");
}

TEST(CStringBuffer, BadLengthsAssertAndAreClamped) {
    AssertCounter asserts;
    CString s("abc");
    s.GetBuffer(4);
    s.ReleaseBuffer(100);
    EXPECT_EQ(asserts.Take(), AssertCounter::Expected(1));
    EXPECT_EQ(s.GetLength(), 4);
    EXPECT_EQ(static_cast<LPCTSTR>(s)[4], '\0');

    s.GetBuffer(0);
    s.ReleaseBuffer(-7);
    EXPECT_EQ(asserts.Take(), AssertCounter::Expected(1));
    EXPECT_TRUE(s.IsEmpty());
}

TEST(CStringBuffer, EmptyReleasesTheCharacters) {
    CString s('x', 1000);
    s.Empty();
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_STREQ(static_cast<LPCTSTR>(s), "");
    EXPECT_LT(s.GetAllocLength(), 1000);
}

// ---- Formatting -------------------------------------------------------------------------

void FormatThrough(CString& s, LPCTSTR format, ...) {
    va_list args;
    va_start(args, format);
    s.FormatV(format, args);
    va_end(args);
}

TEST(CStringFormat, FollowsTheWindowsRules) {
    CString s;
    s.Format("%d-%s-%c", 42, "x", 'y');
    EXPECT_EQ(Str(s), "42-x-y");
    // long is 32 bits on Windows: %ld takes a LONG, and the next argument is still found.
    s.Format("%ld %d %lu", static_cast<LONG>(-1), 7, static_cast<ULONG>(0xFFFFFFFFu));
    EXPECT_EQ(Str(s), "-1 7 4294967295");
    s.Format("%I64d|%5.2f|%-4s|%04X", static_cast<LONGLONG>(-12345678901LL), 3.14159, "ab", 0xBEEF);
    EXPECT_EQ(Str(s), "-12345678901| 3.14|ab  |BEEF");
    s.Format("");
    EXPECT_TRUE(s.IsEmpty());
    FormatThrough(s, "%s and %s", "this", "that");
    EXPECT_EQ(Str(s), "this and that");
}

TEST(CStringFormat, HasNoLengthLimit) {
    const std::string big(70000, 'q');
    CString s;
    s.Format("<%s>", big.c_str());
    ASSERT_EQ(s.GetLength(), 70002);
    EXPECT_EQ(Str(s), "<" + big + ">");
}

TEST(CStringFormat, MayUseItsOwnText) {
    CString s("abc");
    s.Format("%s!%s", static_cast<LPCTSTR>(s), static_cast<LPCTSTR>(s));
    EXPECT_EQ(Str(s), "abc!abc");
}

// ---- Resources --------------------------------------------------------------------------

// A string table as the resource compiler writes it: blocks of sixteen strings, block
// id / 16 + 1 holding string id, each entry a 16-bit length and 16-bit characters. The
// texts use characters below 0x80 and from 0xA0 on, which have the same value in code
// page 1252 and in UTF-16.
std::vector<sim::Resource> StringTable(const std::map<UINT, std::string>& strings) {
    std::map<UINT, std::vector<std::uint8_t>> blocks;
    for (UINT block = 0; block <= 0xFFFF / 16; ++block) {
        bool used = false;
        std::vector<std::uint8_t> data;
        for (UINT id = block * 16; id < block * 16 + 16; ++id) {
            const auto it = strings.find(id);
            const std::string text = it != strings.end() ? it->second : std::string();
            used = used || it != strings.end();
            data.push_back(static_cast<std::uint8_t>(text.size()));
            data.push_back(static_cast<std::uint8_t>(text.size() >> 8));
            for (char c : text) {
                data.push_back(static_cast<std::uint8_t>(c));
                data.push_back(0);
            }
        }
        if (used)
            blocks[block + 1] = std::move(data);
    }
    std::vector<sim::Resource> table;
    for (auto& [name, data] : blocks) {
        sim::Resource r;
        r.type = sim::ResourceId::Number(6); // RT_STRING
        r.name = sim::ResourceId::Number(static_cast<std::uint16_t>(name));
        r.data = std::move(data);
        table.push_back(std::move(r));
    }
    return table;
}

class CStringResource : public sim::testing::MachineTest {
protected:
    void TearDown() override {
        sim::RegisterResources({});
        AfxSetResourceHandle(NULL);
    }
};

TEST_F(CStringResource, LoadsStringsOfEveryLength) {
    // 255 characters fill the first buffer of 256 to its last character, so the string
    // must be loaded again to know that nothing was cut.
    const std::map<UINT, std::string> strings = {
        {1, "Hello"},
        {2, std::string(255, 'a')},
        {3, std::string(256, 'b')},
        {4, std::string(511, 'c')},
        {5, std::string(4000, 'd') + "end"},
        {6, std::string(65535, 'e')},
        {17, "caf\xE9 \xFC"
             "ber"},
        {65535, "last id"},
    };
    sim::RegisterResources(StringTable(strings));
    for (const auto& [id, text] : strings) {
        CString s("old");
        EXPECT_TRUE(s.LoadString(id)) << "id " << id;
        EXPECT_EQ(s.GetLength(), static_cast<int>(text.size())) << "id " << id;
        EXPECT_EQ(Str(s) == text, true) << "id " << id;
    }
    EXPECT_EQ(Str(CString(MAKEINTRESOURCE(1))), "Hello");
}

TEST_F(CStringResource, MissingStringLeavesTheStringEmpty) {
    sim::RegisterResources(StringTable({{1, "one"}}));
    for (UINT id : {0U, 2U, 15U, 16U, 54321U}) {
        CString s("not empty");
        EXPECT_FALSE(s.LoadString(id)) << "id " << id;
        EXPECT_TRUE(s.IsEmpty()) << "id " << id;
    }
    EXPECT_TRUE(CString(MAKEINTRESOURCE(54321)).IsEmpty());

    AssertCounter asserts;
    CString f("not empty");
    f.Format(54321U, 1, 2);
    EXPECT_EQ(asserts.Take(), AssertCounter::Expected(1)) << "VERIFY on the missing format";
    EXPECT_TRUE(f.IsEmpty());
}

TEST_F(CStringResource, FormatsFromAStringResource) {
    sim::RegisterResources(StringTable({{100, "%d files in %s"}}));
    CString s;
    s.Format(100U, 3, "C:\\TEMP");
    EXPECT_EQ(Str(s), "3 files in C:\\TEMP");
}

TEST_F(CStringResource, ComesFromTheResourceHandle) {
    sim::RegisterResources(StringTable({{1, "mine"}}));
    EXPECT_EQ(AfxGetResourceHandle(), ::GetModuleHandleA(NULL));
    EXPECT_EQ(AfxGetInstanceHandle(), ::GetModuleHandleA(NULL));

    AfxSetResourceHandle(reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(0x5000)));
    CString s;
    EXPECT_FALSE(s.LoadString(1)) << "another module has none of the program's strings";

    AfxSetResourceHandle(NULL);
    EXPECT_TRUE(s.LoadString(1));
    EXPECT_EQ(Str(s), "mine");
}

} // namespace
