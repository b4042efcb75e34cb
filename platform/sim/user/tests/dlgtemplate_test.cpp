// The dialog template reader: both binary forms field by field, every truncation, the
// malformed cases, and the dialog-unit conversion.
#include "sim/user/dlgtemplate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using sim::user::DialogRectToPixels;
using sim::user::MulDivRound;
using sim::user::NameOrOrdinal;
using sim::user::ParseDialogTemplate;
using sim::user::PixelRect;

// Builds template bytes by hand, independently of the resource compiler.
struct Bytes {
    std::vector<std::uint8_t> v;
    Bytes& W(std::uint32_t x) {
        v.push_back(static_cast<std::uint8_t>(x & 0xFF));
        v.push_back(static_cast<std::uint8_t>((x >> 8) & 0xFF));
        return *this;
    }
    Bytes& D(std::uint32_t x) { return W(x & 0xFFFF).W(x >> 16); }
    Bytes& B(std::uint32_t x) {
        v.push_back(static_cast<std::uint8_t>(x));
        return *this;
    }
    Bytes& S(const char* s) {
        while (*s)
            W(static_cast<unsigned char>(*s++));
        return W(0);
    }
    Bytes& Align() {
        while (v.size() % 4)
            v.push_back(0);
        return *this;
    }
};

// Classic form: a captioned dialog with a font, an atom-class item with an ordinal
// title, and a named-class item with a text and creation data.
std::vector<std::uint8_t> ClassicFixture() {
    Bytes b;
    b.D(0x80C800C0).D(0x00000001).W(2).W(10).W(20).W(200).W(100);
    b.W(0xFFFF).W(7); // menu ordinal 7
    b.S("MyClass");   // class by name
    b.S("Caption");   // title
    b.W(8).S("MS Sans Serif");
    b.Align();
    b.D(0x50000003).D(0).W(15).W(10).W(20).W(20).W(1000);
    b.W(0xFFFF).W(0x82).W(0xFFFF).W(103).W(0);
    b.Align();
    b.D(0x50010000).D(0x200).W(1).W(2).W(3).W(4).W(0xFFFF);
    b.S("Gauge").S("50%").W(6).W(0xABCD).W(0x1234); // 6 bytes including the size word
    return b.v;
}

// Extended form: help ids, DWORD item ids, font weight, italic and character set.
std::vector<std::uint8_t> ExtendedFixture() {
    Bytes b;
    b.W(1).W(0xFFFF).D(77).D(0x100).D(0x90C80048).W(1).W(0).W(0).W(186).W(92);
    b.W(0).W(0).S("Ex");
    b.W(9).W(700).B(1).B(0xEE).S("Arial");
    b.Align();
    b.D(5).D(0).D(0x50010001).W(8).W(9).W(50).W(14).D(70000);
    b.W(0xFFFF).W(0x80).S("OK").W(3).B(0xA).B(0xB).B(0xC);
    return b.v;
}

std::string Narrow(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}

TEST(DialogTemplate, ClassicFieldsAreDecoded) {
    const auto data = ClassicFixture();
    std::string error;
    const auto t = ParseDialogTemplate(data, &error);
    ASSERT_TRUE(t) << error;
    EXPECT_FALSE(t->extended);
    EXPECT_EQ(t->style, 0x80C800C0u);
    EXPECT_EQ(t->exStyle, 1u);
    EXPECT_EQ(t->x, 10);
    EXPECT_EQ(t->y, 20);
    EXPECT_EQ(t->cx, 200);
    EXPECT_EQ(t->cy, 100);
    EXPECT_TRUE(t->menu.IsOrdinal(7));
    EXPECT_EQ(t->windowClass.kind, NameOrOrdinal::Kind::Name);
    EXPECT_EQ(Narrow(t->windowClass.name), "MyClass");
    EXPECT_EQ(Narrow(t->title.name), "Caption");
    EXPECT_TRUE(t->hasFont);
    EXPECT_EQ(t->pointSize, 8);
    EXPECT_EQ(Narrow(t->typeface), "MS Sans Serif");
    ASSERT_EQ(t->items.size(), 2u);

    const auto& icon = t->items[0];
    EXPECT_EQ(icon.style, 0x50000003u);
    EXPECT_EQ(icon.id, 1000u);
    EXPECT_TRUE(icon.windowClass.IsOrdinal(0x82));
    EXPECT_TRUE(icon.title.IsOrdinal(103));
    EXPECT_TRUE(icon.creationData.empty());

    const auto& gauge = t->items[1];
    EXPECT_EQ(gauge.exStyle, 0x200u);
    EXPECT_EQ(gauge.x, 1);
    EXPECT_EQ(gauge.cy, 4);
    EXPECT_EQ(gauge.id, 0xFFFFu);
    EXPECT_EQ(Narrow(gauge.windowClass.name), "Gauge");
    EXPECT_EQ(Narrow(gauge.title.name), "50%");
    EXPECT_EQ(gauge.creationData, (std::vector<std::uint8_t>{0xCD, 0xAB, 0x34, 0x12}));
}

TEST(DialogTemplate, ExtendedFieldsAreDecoded) {
    const auto data = ExtendedFixture();
    std::string error;
    const auto t = ParseDialogTemplate(data, &error);
    ASSERT_TRUE(t) << error;
    EXPECT_TRUE(t->extended);
    EXPECT_EQ(t->helpId, 77u);
    EXPECT_EQ(t->exStyle, 0x100u);
    EXPECT_EQ(t->style, 0x90C80048u);
    EXPECT_EQ(t->cx, 186);
    EXPECT_EQ(t->menu.kind, NameOrOrdinal::Kind::None);
    EXPECT_EQ(t->windowClass.kind, NameOrOrdinal::Kind::None);
    EXPECT_EQ(Narrow(t->title.name), "Ex");
    EXPECT_EQ(t->pointSize, 9);
    EXPECT_EQ(t->weight, 700);
    EXPECT_TRUE(t->italic);
    EXPECT_EQ(t->charset, 0xEE);
    EXPECT_EQ(Narrow(t->typeface), "Arial");
    ASSERT_EQ(t->items.size(), 1u);
    EXPECT_EQ(t->items[0].helpId, 5u);
    EXPECT_EQ(t->items[0].style, 0x50010001u);
    EXPECT_EQ(t->items[0].id, 70000u);
    EXPECT_TRUE(t->items[0].windowClass.IsOrdinal(0x80));
    // In the extended form the size word does not count itself.
    EXPECT_EQ(t->items[0].creationData, (std::vector<std::uint8_t>{0xA, 0xB, 0xC}));
}

TEST(DialogTemplate, WithoutDsSetFontThereAreNoFontFields) {
    Bytes b;
    b.D(0x80000000).D(0).W(1).W(0).W(0).W(10).W(10).W(0).W(0).S("");
    b.Align().D(0x50000000).D(0).W(0).W(0).W(5).W(5).W(1).W(0xFFFF).W(0x81).S("x").W(0);
    std::string error;
    const auto t = ParseDialogTemplate(b.v, &error);
    ASSERT_TRUE(t) << error;
    EXPECT_FALSE(t->hasFont);
    EXPECT_EQ(t->title.kind, NameOrOrdinal::Kind::None);
    ASSERT_EQ(t->items.size(), 1u);
    EXPECT_TRUE(t->items[0].windowClass.IsOrdinal(0x81));
}

// Every prefix of a valid template is refused with a message; none is read past its end
// (the sanitizer build checks that part).
TEST(DialogTemplate, EveryTruncationIsRefused) {
    for (const auto& full : {ClassicFixture(), ExtendedFixture()}) {
        for (std::size_t n = 0; n < full.size(); ++n) {
            const std::vector<std::uint8_t> cut(full.begin(),
                                                full.begin() + static_cast<std::ptrdiff_t>(n));
            std::string error;
            EXPECT_FALSE(ParseDialogTemplate(cut, &error)) << n << " of " << full.size();
            EXPECT_FALSE(error.empty()) << n;
        }
    }
}

struct MalformedCase {
    const char* name;
    std::vector<std::uint8_t> data;
    const char* expected; // part of the message
};

TEST(DialogTemplate, MalformedTemplatesNameTheField) {
    auto header = [](std::uint16_t count) {
        Bytes b;
        b.D(0x80000000).D(0).W(count).W(0).W(0).W(10).W(10).W(0).W(0).S("");
        return b;
    };
    const MalformedCase cases[] = {
        {"creation size smaller than its word",
         header(1).Align().D(0).D(0).W(0).W(0).W(1).W(1).W(1).W(0xFFFF).W(0x80).W(0).W(1).v,
         "smaller than its word"},
        {"creation data beyond the end",
         header(1).Align().D(0).D(0).W(0).W(0).W(1).W(1).W(1).W(0xFFFF).W(0x80).W(0).W(40).v,
         "creation data"},
        {"more items counted than present",
         header(3).Align().D(0).D(0).W(0).W(0).W(1).W(1).W(1).W(0xFFFF).W(0x80).W(0).W(0).v,
         "item 1"},
        {"class name without terminator",
         header(1).Align().D(0).D(0).W(0).W(0).W(1).W(1).W(1).W('A').W('B').v, "item class"},
        {"title without terminator", Bytes().D(0).D(0).W(0).W(0).W(0).W(1).W(1).W(0).W(0).W('T').v,
         "title"},
        {"font face without terminator",
         Bytes().D(0x40).D(0).W(0).W(0).W(0).W(1).W(1).W(0).W(0).W(0).W(8).W('M').v, "typeface"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseDialogTemplate(c.data, &error)) << c.name;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
    }
}

struct MulDivCase {
    int a, b, c, expected;
};

TEST(DialogUnits, MulDivRoundsHalvesAwayFromZero) {
    const MulDivCase cases[] = {
        {15, 6, 4, 23},  // 22.5
        {10, 13, 8, 16}, // 16.25
        {7, 13, 8, 11},  // 11.375
        {4, 13, 8, 7},   // 6.5
        {3, 13, 8, 5},   // 4.875
        {-1, 6, 4, -2},  // -1.5
        {-3, 13, 8, -5}, // -4.875
        {0, 6, 4, 0},
        {5, 1, 0, -1},          // division by zero
        {0x7FFFFFFF, 2, 1, -1}, // overflow
        {1000000, 1000000, 1000, 1000000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDivRound(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

struct RectCase {
    const char* name;
    int x, y, cx, cy;
    PixelRect expected;
};

TEST(DialogUnits, RectanglesUseTheBaseUnitsOfMsSansSerif8) {
    const RectCase cases[] = {
        {"page icon", 15, 10, 20, 20, {23, 16, 53, 49}},
        {"error dialog OK", 137, 6, 64, 14, {206, 10, 302, 33}},
        {"fold marker", 198, 69, 9, 5, {297, 112, 311, 120}},
        {"whole page", 0, 0, 295, 161, {0, 0, 443, 262}},
        {"one unit", 1, 1, 1, 1, {2, 2, 4, 4}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DialogRectToPixels(c.x, c.y, c.cx, c.cy), c.expected) << c.name;
}

} // namespace
