// The resource statements: DIALOG, DIALOGEX, STRINGTABLE, ICON, BITMAP and LANGUAGE,
// compiled to the binary forms of dlgtemplate.h (sim/user), string-table blocks, icon
// groups and packed DIBs.
#include "rc.h"

#include "sim/kernel/charset.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

namespace ntrc {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kWsPopup = 0x80000000, kWsChild = 0x40000000, kWsVisible = 0x10000000;
constexpr std::uint32_t kWsCaption = 0x00C00000, kWsBorder = 0x00800000;
constexpr std::uint32_t kWsSysMenu = 0x00080000, kWsGroup = 0x00020000, kWsTabStop = 0x00010000;
constexpr std::uint32_t kDsSetFont = 0x40;

// Resource memory flags (kept in .res output only).
constexpr std::uint16_t kMoveable = 0x10, kPure = 0x20, kPreload = 0x40, kDiscardable = 0x1000;

class Writer {
public:
    void Word(std::uint32_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    }
    void Dword(std::uint32_t v) {
        Word(v & 0xFFFF);
        Word(v >> 16);
    }
    void Byte(std::uint32_t v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
    void String(const std::u16string& s) {
        for (char16_t c : s)
            Word(c);
        Word(0);
    }
    void AlignDword() {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    std::vector<std::uint8_t> bytes;
};

// A menu, class or title field of a template.
struct Field {
    enum class Kind { None, Ordinal, Name } kind = Kind::None;
    std::uint16_t ordinal = 0;
    std::u16string name;

    void Write(Writer& w) const {
        switch (kind) {
        case Kind::None:
            w.Word(0);
            break;
        case Kind::Ordinal:
            w.Word(0xFFFF);
            w.Word(ordinal);
            break;
        case Kind::Name:
            w.String(name);
            break;
        }
    }
};

struct Control {
    std::uint32_t helpId = 0, style = 0, exStyle = 0, id = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    Field windowClass, title;
};

struct Dialog {
    bool extended = false;
    std::uint32_t helpId = 0, style = 0, exStyle = 0;
    bool styleGiven = false;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    Field menu, windowClass;
    std::optional<std::u16string> caption;
    bool hasFont = false;
    std::uint16_t pointSize = 0, weight = 0;
    std::uint8_t italic = 0, charset = 1;
    std::u16string typeface;
    std::vector<Control> controls;
};

std::u16string Upper(const std::string& s) {
    std::u16string out;
    for (char c : s)
        out += static_cast<char16_t>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string UpperAscii(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

std::optional<std::uint16_t> ClassAtom(const std::string& name) {
    const std::string n = UpperAscii(name);
    if (n == "BUTTON")
        return 0x80;
    if (n == "EDIT")
        return 0x81;
    if (n == "STATIC")
        return 0x82;
    if (n == "LISTBOX")
        return 0x83;
    if (n == "SCROLLBAR")
        return 0x84;
    if (n == "COMBOBOX")
        return 0x85;
    return std::nullopt;
}

std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// The standard control statements: their class, their style beyond WS_CHILD |
// WS_VISIBLE, and whether they take a text first.
struct ControlKind {
    const char* keyword;
    std::uint16_t atom;
    std::uint32_t style;
    bool hasText;
};

const ControlKind kControlKinds[] = {
    {"LTEXT", 0x82, 0x0 | kWsGroup, true},
    {"RTEXT", 0x82, 0x2 | kWsGroup, true},
    {"CTEXT", 0x82, 0x1 | kWsGroup, true},
    {"PUSHBUTTON", 0x80, 0x0 | kWsTabStop, true},
    {"DEFPUSHBUTTON", 0x80, 0x1 | kWsTabStop, true},
    {"PUSHBOX", 0x80, 0xA | kWsTabStop, true},
    {"CHECKBOX", 0x80, 0x2 | kWsTabStop, true},
    {"AUTOCHECKBOX", 0x80, 0x3 | kWsTabStop, true},
    {"STATE3", 0x80, 0x5 | kWsTabStop, true},
    {"AUTO3STATE", 0x80, 0x6 | kWsTabStop, true},
    {"RADIOBUTTON", 0x80, 0x4 | kWsTabStop, true},
    {"AUTORADIOBUTTON", 0x80, 0x9 | kWsTabStop, true},
    {"GROUPBOX", 0x80, 0x7, true},
    {"EDITTEXT", 0x81, 0x0 | kWsBorder | kWsTabStop, false},
    {"LISTBOX", 0x83, 0x1 | kWsBorder, false},
    {"COMBOBOX", 0x85, 0x1 | kWsTabStop, false},
    {"SCROLLBAR", 0x84, 0x0, false},
};

class Parser {
public:
    Parser(const std::vector<Token>& tokens, const Options& options, std::vector<std::string>* deps)
        : tokens_(tokens), options_(options), deps_(deps) {}

    std::vector<Resource> Run() {
        while (Peek().kind != Token::Kind::End)
            Statement();
        FlushStrings();
        return std::move(out_);
    }

private:
    // ---- Tokens -----------------------------------------------------------------------

    const Token& Peek(std::size_t k = 0) const {
        const std::size_t at = std::min(pos_ + k, tokens_.size() - 1);
        return tokens_[at];
    }
    const Token& Next() {
        const Token& t = Peek();
        if (pos_ < tokens_.size() - 1)
            ++pos_;
        return t;
    }
    bool IsIdent(const char* word, std::size_t k = 0) const {
        const Token& t = Peek(k);
        return t.kind == Token::Kind::Ident && UpperAscii(t.text) == word;
    }
    bool IsPunct(const char* p, std::size_t k = 0) const {
        const Token& t = Peek(k);
        return t.kind == Token::Kind::Punct && t.text == p;
    }
    static std::string Describe(const Token& t) {
        switch (t.kind) {
        case Token::Kind::End:
            return "the end of the file";
        case Token::Kind::String:
            return "a string";
        default:
            return "'" + t.text + "'";
        }
    }
    [[noreturn]] void Fail(const std::string& message) const { throw Error(Peek().where, message); }
    void Expect(const char* punct, const std::string& context) {
        if (!IsPunct(punct))
            Fail("expected '" + std::string(punct) + "' " + context + ", found " +
                 Describe(Peek()));
        Next();
    }
    void Comma(const std::string& context) { Expect(",", context); }
    bool OptionalComma() {
        if (!IsPunct(","))
            return false;
        Next();
        return true;
    }
    bool AtBegin() const { return IsIdent("BEGIN") || IsPunct("{"); }
    bool AtEnd() const { return IsIdent("END") || IsPunct("}"); }
    void Begin(const std::string& context) {
        if (!AtBegin())
            Fail("expected BEGIN or '{' " + context + ", found " + Describe(Peek()));
        Next();
    }

    // ---- Expressions ------------------------------------------------------------------

    std::uint32_t Expr() {
        std::uint32_t v = AndExpr();
        while (IsPunct("|")) {
            Next();
            v |= AndExpr();
        }
        return v;
    }
    std::uint32_t AndExpr() {
        std::uint32_t v = Sum();
        while (IsPunct("&")) {
            Next();
            v &= Sum();
        }
        return v;
    }
    std::uint32_t Sum() {
        std::uint32_t v = Unary();
        for (;;) {
            if (IsPunct("+")) {
                Next();
                v += Unary();
            } else if (IsPunct("-")) {
                Next();
                v -= Unary();
            } else {
                return v;
            }
        }
    }
    // Nesting is limited so that no script can exhaust the stack.
    static constexpr int kMaxNesting = 200;

    std::uint32_t Unary() {
        struct Depth {
            int& d;
            explicit Depth(int& depth) : d(depth) { ++d; }
            ~Depth() { --d; }
        } depth(nesting_);
        if (nesting_ > kMaxNesting)
            Fail("expression nested too deeply");
        const Token& t = Peek();
        if (IsPunct("-")) {
            Next();
            return 0u - Unary();
        }
        if (IsPunct("~")) {
            Next();
            return ~Unary();
        }
        if (IsPunct("(")) {
            Next();
            const std::uint32_t v = Expr();
            Expect(")", "to close the expression");
            return v;
        }
        if (t.kind == Token::Kind::Number) {
            Next();
            return t.value;
        }
        if (t.kind == Token::Kind::Ident) {
            std::uint32_t v = 0;
            if (LookupConstant(t.text, &v)) {
                Next();
                return v;
            }
            if (UpperAscii(t.text) == "NOT")
                Fail("NOT may only stand in a style");
            Fail("unknown name '" + t.text + "' (neither a #define nor a predefined constant)");
        }
        Fail("expected a number, found " + Describe(t));
    }

    // A style: terms joined by '|', each adding bits, or with NOT taking them away, in
    // order, starting from the statement's default.
    std::uint32_t Style(std::uint32_t value) {
        for (;;) {
            if (IsIdent("NOT")) {
                Next();
                value &= ~AndExpr();
            } else {
                value |= AndExpr();
            }
            if (!IsPunct("|"))
                return value;
            Next();
        }
    }

    std::int16_t Coordinate(const char* what) {
        const Location where = Peek().where;
        const auto v = static_cast<std::int32_t>(Expr());
        if (v < -32768 || v > 32767)
            throw Error(where,
                        std::string(what) + " " + std::to_string(v) + " does not fit in 16 bits");
        return static_cast<std::int16_t>(v);
    }

    std::uint16_t Word16(const char* what) {
        const Location where = Peek().where;
        const std::uint32_t v = Expr();
        // Negative values such as -1 are their 16-bit two's complement.
        if (v > 0xFFFF && v < 0xFFFF8000u)
            throw Error(where,
                        std::string(what) + " " + std::to_string(v) + " does not fit in 16 bits");
        return static_cast<std::uint16_t>(v & 0xFFFF);
    }

    std::u16string Strings(const std::string& context) {
        if (Peek().kind != Token::Kind::String)
            Fail("expected a string " + context + ", found " + Describe(Peek()));
        std::u16string s;
        // Adjacent literals are joined.
        while (Peek().kind == Token::Kind::String)
            s += Next().str;
        return s;
    }

    // The text of a control, or a resource ordinal such as the icon of an ICON control.
    Field TextOrOrdinal() {
        Field f;
        if (Peek().kind == Token::Kind::String) {
            f.name = Strings("");
            f.kind = Field::Kind::Name;
            // An empty text is written as an empty string, which reads back as none.
            return f;
        }
        f.kind = Field::Kind::Ordinal;
        f.ordinal = Word16("resource ordinal");
        return f;
    }

    ResId ResourceName() {
        const Token& t = Peek();
        std::uint32_t ignored = 0;
        if (t.kind == Token::Kind::Ident && !LookupConstant(t.text, &ignored)) {
            Next();
            ResId id;
            id.isName = true;
            id.name = Upper(t.text);
            return id;
        }
        if (t.kind == Token::Kind::String) {
            ResId id;
            id.isName = true;
            for (char16_t c : Next().str)
                id.name += (c < 0x80) ? static_cast<char16_t>(std::toupper(c)) : c;
            return id;
        }
        const Location where = t.where;
        const std::uint32_t v = Expr();
        if (v == 0 || v > 0xFFFF)
            throw Error(where, "resource id " + std::to_string(v) + " is not between 1 and 65535");
        return ResId::Number(static_cast<std::uint16_t>(v));
    }

    std::uint16_t MemoryFlags(std::uint16_t flags) {
        for (;;) {
            if (IsIdent("MOVEABLE"))
                flags |= kMoveable;
            else if (IsIdent("FIXED"))
                flags &= static_cast<std::uint16_t>(~kMoveable);
            else if (IsIdent("PURE"))
                flags |= kPure;
            else if (IsIdent("IMPURE"))
                flags &= static_cast<std::uint16_t>(~kPure);
            else if (IsIdent("PRELOAD"))
                flags |= kPreload;
            else if (IsIdent("LOADONCALL"))
                flags &= static_cast<std::uint16_t>(~kPreload);
            else if (IsIdent("DISCARDABLE"))
                flags |= kDiscardable;
            else if (IsIdent("SHARED") || IsIdent("NONSHARED"))
                ;
            else
                return flags;
            Next();
        }
    }

    // ---- Statements -------------------------------------------------------------------

    void Statement() {
        if (IsIdent("STRINGTABLE")) {
            Next();
            StringTable();
            return;
        }
        if (IsIdent("LANGUAGE")) {
            Next();
            language_ = Language();
            return;
        }
        const Location start = Peek().where;
        const ResId name = ResourceName();
        const Token& type = Peek();
        if (type.kind != Token::Kind::Ident)
            Fail("expected a resource type after the resource name, found " + Describe(type));
        const std::string keyword = UpperAscii(type.text);
        Next();
        if (keyword == "DIALOG" || keyword == "DIALOGEX") {
            DialogStatement(name, keyword == "DIALOGEX");
        } else if (keyword == "ICON") {
            IconStatement(name);
        } else if (keyword == "BITMAP") {
            BitmapStatement(name);
        } else if (keyword == "MENU" || keyword == "MENUEX" || keyword == "ACCELERATORS" ||
                   keyword == "VERSIONINFO" || keyword == "RCDATA" || keyword == "CURSOR" ||
                   keyword == "FONT" || keyword == "MESSAGETABLE" || keyword == "DLGINIT" ||
                   keyword == "TOOLBAR" || keyword == "HTML" || keyword == "DLGINCLUDE" ||
                   keyword == "TEXTINCLUDE") {
            throw Error(start, "resource type " + keyword + " is not supported by ntrc");
        } else {
            throw Error(type.where, "unknown resource type '" + type.text + "'");
        }
    }

    std::uint16_t Language() {
        const std::uint32_t primary = Expr();
        Comma("between the primary and the sub-language");
        const std::uint32_t sub = Expr();
        if (primary > 0x3FF || sub > 0x3F)
            Fail("language ids out of range");
        return static_cast<std::uint16_t>((sub << 10) | primary);
    }

    void StringTable() {
        MemoryFlags(0);
        std::uint16_t language = language_;
        while (IsIdent("LANGUAGE") || IsIdent("CHARACTERISTICS") || IsIdent("VERSION")) {
            const bool isLanguage = IsIdent("LANGUAGE");
            Next();
            if (isLanguage)
                language = Language();
            else
                Expr();
        }
        Begin("to open the string table");
        while (!AtEnd()) {
            if (Peek().kind == Token::Kind::End)
                Fail("string table not closed with END");
            const Location where = Peek().where;
            const std::uint16_t id = Word16("string id");
            OptionalComma();
            const std::u16string text = Strings("after the string id");
            if (text.size() > 0xFFFF)
                throw Error(where,
                            "string " + std::to_string(id) + " is longer than 65535 characters");
            const std::uint32_t key = (static_cast<std::uint32_t>(language) << 16) | id;
            const auto [it, added] = strings_.emplace(key, StringEntry{text, where});
            if (!added)
                throw Error(where, "string id " + std::to_string(id) +
                                       " is defined twice (first at " + it->second.where.file +
                                       ":" + std::to_string(it->second.where.line) + ")");
        }
        Next();
    }

    void FlushStrings() {
        // Sixteen strings to a block: block id / 16 + 1 holds string id, each entry a
        // length word and that many UTF-16 units, absent strings a length of 0.
        std::map<std::uint32_t, std::vector<const std::u16string*>> blocks;
        for (const auto& [key, entry] : strings_) {
            const std::uint16_t language = static_cast<std::uint16_t>(key >> 16);
            const std::uint16_t id = static_cast<std::uint16_t>(key & 0xFFFF);
            const std::uint32_t block =
                (static_cast<std::uint32_t>(language) << 16) | (id / 16u + 1u);
            auto& slots = blocks[block];
            slots.resize(16, nullptr);
            slots[id % 16] = &entry.text;
        }
        for (const auto& [key, slots] : blocks) {
            Writer w;
            for (const std::u16string* s : slots) {
                w.Word(s ? static_cast<std::uint32_t>(s->size()) : 0u);
                if (s)
                    for (char16_t c : *s)
                        w.Word(c);
            }
            Resource r;
            r.type = ResId::Number(kRtString);
            r.name = ResId::Number(static_cast<std::uint16_t>(key & 0xFFFF));
            r.language = static_cast<std::uint16_t>(key >> 16);
            r.memoryFlags = kMoveable | kPure | kDiscardable;
            r.data = std::move(w.bytes);
            out_.push_back(std::move(r));
        }
    }

    Field NameOrOrdinalField(const char* what) {
        Field f;
        if (Peek().kind == Token::Kind::String) {
            f.kind = Field::Kind::Name;
            f.name = Strings("");
            return f;
        }
        const Token& t = Peek();
        std::uint32_t ignored = 0;
        if (t.kind == Token::Kind::Ident && !LookupConstant(t.text, &ignored)) {
            Next();
            f.kind = Field::Kind::Name;
            f.name = Upper(t.text);
            return f;
        }
        f.kind = Field::Kind::Ordinal;
        f.ordinal = Word16(what);
        return f;
    }

    void DialogStatement(const ResId& name, bool extended) {
        Dialog d;
        d.extended = extended;
        const std::uint16_t flags = MemoryFlags(kMoveable | kPure | kDiscardable);
        d.x = Coordinate("dialog x");
        Comma("after the dialog's x");
        d.y = Coordinate("dialog y");
        Comma("after the dialog's y");
        d.cx = Coordinate("dialog width");
        Comma("after the dialog's width");
        d.cy = Coordinate("dialog height");
        if (extended && OptionalComma())
            d.helpId = Expr();
        std::uint16_t language = language_;
        Location styleWhere = Peek().where;

        for (;;) {
            if (IsIdent("STYLE")) {
                styleWhere = Next().where;
                d.style = Style(0);
                d.styleGiven = true;
            } else if (IsIdent("EXSTYLE")) {
                Next();
                d.exStyle = Style(0);
            } else if (IsIdent("CAPTION")) {
                Next();
                d.caption = Strings("after CAPTION");
            } else if (IsIdent("FONT")) {
                Next();
                const Location where = Peek().where;
                const std::uint32_t points = Expr();
                if (points > 0xFFFF)
                    throw Error(where, "font size does not fit in 16 bits");
                d.pointSize = static_cast<std::uint16_t>(points);
                Comma("between the font size and the typeface");
                d.typeface = Strings("for the typeface");
                d.hasFont = true;
                if (OptionalComma()) {
                    if (!extended)
                        throw Error(where, "FONT of a DIALOG takes only a size and a typeface; "
                                           "weight, italic and character set need DIALOGEX");
                    d.weight = Word16("font weight");
                    if (OptionalComma()) {
                        d.italic = Expr() ? 1 : 0;
                        if (OptionalComma())
                            d.charset = static_cast<std::uint8_t>(Expr() & 0xFF);
                    }
                }
            } else if (IsIdent("CLASS")) {
                Next();
                d.windowClass = NameOrOrdinalField("class ordinal");
            } else if (IsIdent("MENU")) {
                Next();
                d.menu = NameOrOrdinalField("menu ordinal");
            } else if (IsIdent("LANGUAGE")) {
                Next();
                language = Language();
            } else if (IsIdent("CHARACTERISTICS") || IsIdent("VERSION")) {
                Next();
                Expr();
            } else {
                break;
            }
        }
        Begin("to open the dialog's controls");
        while (!AtEnd()) {
            if (Peek().kind == Token::Kind::End)
                Fail("dialog not closed with END");
            d.controls.push_back(ControlStatement(extended));
            if (d.controls.size() > 0xFFFF)
                Fail("a dialog holds at most 65535 controls");
        }
        Next();

        // The dialog's own style: WS_POPUP | WS_BORDER | WS_SYSMENU unless STYLE says
        // otherwise; a caption brings WS_CAPTION and a font DS_SETFONT.
        if (!d.styleGiven)
            d.style = kWsPopup | kWsBorder | kWsSysMenu;
        if (d.caption)
            d.style |= kWsCaption;
        if (d.hasFont)
            d.style |= kDsSetFont;
        else if (d.style & kDsSetFont)
            throw Error(styleWhere, "the dialog has DS_SETFONT in its style but no FONT statement");

        Resource r;
        r.type = ResId::Number(kRtDialog);
        r.name = name;
        r.language = language;
        r.memoryFlags = flags;
        r.data = EncodeDialog(d);
        out_.push_back(std::move(r));
    }

    Control ControlStatement(bool extended) {
        const Token& keywordToken = Peek();
        if (keywordToken.kind != Token::Kind::Ident)
            Fail("expected a control statement, found " + Describe(keywordToken));
        const std::string keyword = UpperAscii(keywordToken.text);
        Next();
        Control c;
        c.style = kWsChild | kWsVisible;
        const std::string ctx = " of " + keyword;

        auto rectangle = [&](bool sizeOptional) {
            c.x = Coordinate("x");
            Comma("after x" + ctx);
            c.y = Coordinate("y");
            if (sizeOptional && !IsPunct(","))
                return;
            Comma("after y" + ctx);
            c.cx = Coordinate("width");
            Comma("after the width" + ctx);
            c.cy = Coordinate("height");
        };
        auto tail = [&]() {
            if (!OptionalComma())
                return;
            c.exStyle = Style(0);
            if (OptionalComma()) {
                if (!extended)
                    Fail("a help id" + ctx + " needs DIALOGEX");
                c.helpId = Expr();
            }
        };

        if (keyword == "CONTROL") {
            c.title = TextOrOrdinal();
            Comma("after the text" + ctx);
            c.id = ControlId(extended);
            Comma("after the id" + ctx);
            const Token& cls = Peek();
            if (cls.kind == Token::Kind::String) {
                const std::u16string n = Strings("");
                const auto atom = ClassAtom(Narrow(n));
                if (atom) {
                    c.windowClass.kind = Field::Kind::Ordinal;
                    c.windowClass.ordinal = *atom;
                } else {
                    c.windowClass.kind = Field::Kind::Name;
                    c.windowClass.name = n;
                }
            } else if (cls.kind == Token::Kind::Ident && ClassAtom(cls.text)) {
                c.windowClass.kind = Field::Kind::Ordinal;
                c.windowClass.ordinal = *ClassAtom(cls.text);
                Next();
            } else if (cls.kind == Token::Kind::Ident) {
                Fail("unknown control class '" + cls.text + "' (write a class name in quotes)");
            } else {
                c.windowClass.kind = Field::Kind::Ordinal;
                c.windowClass.ordinal = Word16("class ordinal");
            }
            Comma("after the class" + ctx);
            c.style = Style(c.style);
            Comma("after the style" + ctx);
            rectangle(false);
            tail();
            NoCreationData(ctx);
            return c;
        }

        if (keyword == "ICON") {
            c.title = TextOrOrdinal();
            Comma("after the icon" + ctx);
            c.id = ControlId(extended);
            Comma("after the id" + ctx);
            c.windowClass.kind = Field::Kind::Ordinal;
            c.windowClass.ordinal = 0x82;
            c.style |= 0x3; // SS_ICON
            rectangle(true);
            if (OptionalComma()) {
                c.style = Style(c.style);
                tail();
            }
            NoCreationData(ctx);
            return c;
        }

        const auto kind = std::find_if(std::begin(kControlKinds), std::end(kControlKinds),
                                       [&](const ControlKind& k) { return keyword == k.keyword; });
        if (kind == std::end(kControlKinds))
            throw Error(keywordToken.where,
                        "unknown control statement '" + keywordToken.text + "'");
        c.windowClass.kind = Field::Kind::Ordinal;
        c.windowClass.ordinal = kind->atom;
        c.style |= kind->style;
        if (kind->hasText) {
            c.title = TextOrOrdinal();
            Comma("after the text" + ctx);
        }
        c.id = ControlId(extended);
        Comma("after the id" + ctx);
        rectangle(false);
        if (OptionalComma()) {
            c.style = Style(c.style);
            tail();
        }
        NoCreationData(ctx);
        return c;
    }

    void NoCreationData(const std::string& ctx) {
        if (AtBegin() && !IsIdent("END"))
            Fail("creation data" + ctx + " is not supported");
    }

    std::uint32_t ControlId(bool extended) {
        if (extended)
            return Expr();
        return Word16("control id");
    }

    std::vector<std::uint8_t> EncodeDialog(const Dialog& d) {
        Writer w;
        const std::u16string title = d.caption.value_or(u"");
        if (d.extended) {
            w.Word(1);
            w.Word(0xFFFF);
            w.Dword(d.helpId);
            w.Dword(d.exStyle);
            w.Dword(d.style);
        } else {
            w.Dword(d.style);
            w.Dword(d.exStyle);
        }
        w.Word(static_cast<std::uint32_t>(d.controls.size()));
        w.Word(static_cast<std::uint16_t>(d.x));
        w.Word(static_cast<std::uint16_t>(d.y));
        w.Word(static_cast<std::uint16_t>(d.cx));
        w.Word(static_cast<std::uint16_t>(d.cy));
        d.menu.Write(w);
        d.windowClass.Write(w);
        w.String(title);
        if (d.hasFont) {
            w.Word(d.pointSize);
            if (d.extended) {
                w.Word(d.weight);
                w.Byte(d.italic);
                w.Byte(d.charset);
            }
            w.String(d.typeface);
        }
        for (const Control& c : d.controls) {
            w.AlignDword();
            if (d.extended) {
                w.Dword(c.helpId);
                w.Dword(c.exStyle);
                w.Dword(c.style);
            } else {
                w.Dword(c.style);
                w.Dword(c.exStyle);
            }
            w.Word(static_cast<std::uint16_t>(c.x));
            w.Word(static_cast<std::uint16_t>(c.y));
            w.Word(static_cast<std::uint16_t>(c.cx));
            w.Word(static_cast<std::uint16_t>(c.cy));
            if (d.extended)
                w.Dword(c.id);
            else
                w.Word(c.id);
            c.windowClass.Write(w);
            if (c.title.kind == Field::Kind::None)
                w.Word(0);
            else
                c.title.Write(w);
            w.Word(0); // no creation data
        }
        return std::move(w.bytes);
    }

    // ---- Files ------------------------------------------------------------------------

    std::string FileName(const std::string& what) {
        if (Peek().kind != Token::Kind::String && Peek().kind != Token::Kind::Ident)
            Fail("expected the " + what + " file name, found " + Describe(Peek()));
        const Token& t = Next();
        // Script text is code page 1252; host file names are UTF-8.
        std::string name = t.kind == Token::Kind::String
                               ? sim::charset::AnsiToUtf8(sim::charset::WideToAnsi(t.str))
                               : t.text;
        std::replace(name.begin(), name.end(), '\\', '/');
        return name;
    }

    std::vector<std::uint8_t> ReadFileFor(const std::string& name, const Location& where,
                                          const std::string& what) {
        std::vector<fs::path> candidates;
        const fs::path p(name);
        if (p.is_absolute()) {
            candidates.push_back(p);
        } else {
            candidates.push_back(fs::path(where.file).parent_path() / p);
            for (const std::string& d : options_.includeDirs)
                candidates.push_back(fs::path(d) / p);
            candidates.push_back(p);
        }
        for (const fs::path& c : candidates) {
            std::error_code ec;
            if (!fs::is_regular_file(c, ec))
                continue;
            std::ifstream in(c, std::ios::binary);
            if (!in)
                continue;
            std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
            if (deps_)
                deps_->push_back(c.string());
            return data;
        }
        throw Error(where, "cannot open " + what + " file '" + name + "'");
    }

    void IconStatement(const ResId& name) {
        const std::uint16_t flags = MemoryFlags(kMoveable | kDiscardable);
        const Location where = Peek().where;
        const std::string file = FileName("icon");
        const auto images = ReadIconFile(ReadFileFor(file, where, "icon"), file, where);
        Writer group;
        group.Word(0);
        group.Word(1);
        group.Word(static_cast<std::uint32_t>(images.size()));
        for (const IconImage& img : images) {
            if (nextIconId_ == 0)
                throw Error(where, "more than 65535 icon images");
            const std::uint16_t id = nextIconId_++;
            group.Byte(img.width);
            group.Byte(img.height);
            group.Byte(img.colorCount);
            group.Byte(0);
            group.Word(img.planes);
            group.Word(img.bitCount);
            group.Dword(static_cast<std::uint32_t>(img.data.size()));
            group.Word(id);
            Resource r;
            r.type = ResId::Number(kRtIcon);
            r.name = ResId::Number(id);
            r.language = language_;
            r.memoryFlags = flags;
            r.data = img.data;
            out_.push_back(std::move(r));
        }
        Resource g;
        g.type = ResId::Number(kRtGroupIcon);
        g.name = name;
        g.language = language_;
        g.memoryFlags = kMoveable | kPure | kDiscardable;
        g.data = std::move(group.bytes);
        out_.push_back(std::move(g));
    }

    void BitmapStatement(const ResId& name) {
        const std::uint16_t flags = MemoryFlags(kMoveable | kPure);
        const Location where = Peek().where;
        const std::string file = FileName("bitmap");
        Resource r;
        r.type = ResId::Number(kRtBitmap);
        r.name = name;
        r.language = language_;
        r.memoryFlags = flags;
        r.data = BitmapFileToDib(ReadFileFor(file, where, "bitmap"), file, where);
        out_.push_back(std::move(r));
    }

    struct StringEntry {
        std::u16string text;
        Location where;
    };

    const std::vector<Token>& tokens_;
    const Options& options_;
    std::vector<std::string>* deps_;
    std::size_t pos_ = 0;
    int nesting_ = 0;
    std::uint16_t language_ = 0x0409;
    std::uint16_t nextIconId_ = 1;
    std::map<std::uint32_t, StringEntry> strings_;
    std::vector<Resource> out_;
};

} // namespace

std::vector<Resource> Parse(const std::vector<Token>& tokens, const Options& options,
                            std::vector<std::string>* dependencies) {
    if (tokens.empty() || tokens.back().kind != Token::Kind::End)
        throw Error({"<tokens>", 0}, "token list without an end");
    Parser parser(tokens, options, dependencies);
    return parser.Run();
}

Script CompileFile(const std::string& path, const Options& options) {
    Script s;
    const auto tokens = Preprocess(path, options, &s.dependencies);
    s.resources = Parse(tokens, options, &s.dependencies);
    return s;
}

Script CompileText(const std::string& text, const std::string& name, const Options& options) {
    Script s;
    const auto tokens = PreprocessText(text, name, options, &s.dependencies);
    s.resources = Parse(tokens, options, &s.dependencies);
    return s;
}

} // namespace ntrc
