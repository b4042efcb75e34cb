// The preprocessor: files to tokens, with #include, object-like #define and #undef,
// #ifdef, #ifndef, #if, #elif, #else, #endif, #pragma code_page, #error, and both kinds
// of comment.
#include "rc.h"

#include "sim/kernel/charset.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace ntrc {

std::u16string AnsiToUtf16(const std::string& ansi) {
    return sim::charset::AnsiToWide(ansi);
}

namespace {

namespace fs = std::filesystem;

constexpr int kMaxIncludeDepth = 32;
constexpr int kMaxExpansionDepth = 64;

// Headers of the Windows SDK that scripts include for the names ntrc has built in.
bool IsSystemHeader(const std::string& name) {
    std::string base = fs::path(name).filename().string();
    std::transform(base.begin(), base.end(), base.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return base == "windows.h" || base == "winres.h" || base == "winresrc.h" ||
           base == "winuser.h" || base == "afxres.h" || base == "commctrl.h";
}

bool ReadFile(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

bool IsIdentStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::uint32_t ParseNumber(const std::string& text, const Location& where) {
    std::string digits = text;
    // Type suffixes (L, U) say nothing to a resource compiler beyond "a number".
    while (!digits.empty() && (digits.back() == 'L' || digits.back() == 'l' ||
                               digits.back() == 'U' || digits.back() == 'u'))
        digits.pop_back();
    int base = 10;
    std::size_t start = 0;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        start = 2;
    } else if (digits.size() > 1 && digits[0] == '0') {
        base = 8;
        start = 1;
    }
    if (start >= digits.size())
        throw Error(where, "malformed number '" + text + "'");
    std::uint64_t value = 0;
    for (std::size_t i = start; i < digits.size(); ++i) {
        const int d = HexValue(digits[i]);
        if (d < 0 || d >= base)
            throw Error(where, "malformed number '" + text + "'");
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        if (value > 0xFFFFFFFFull)
            throw Error(where, "number '" + text + "' does not fit in 32 bits");
    }
    return static_cast<std::uint32_t>(value);
}

// Splits one line into tokens. `inComment` carries an open /* comment across lines.
std::vector<Token> LexLine(const std::string& line, const Location& where, bool& inComment) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    bool space = true;
    const std::size_t n = line.size();
    while (i < n) {
        if (inComment) {
            const std::size_t end = line.find("*/", i);
            if (end == std::string::npos)
                return tokens;
            inComment = false;
            i = end + 2;
            space = true;
            continue;
        }
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == '\x1a') {
            ++i;
            space = true;
            continue;
        }
        if (c == '/' && i + 1 < n && line[i + 1] == '/')
            return tokens;
        if (c == '/' && i + 1 < n && line[i + 1] == '*') {
            inComment = true;
            i += 2;
            continue;
        }
        Token t;
        t.where = where;
        t.spaceBefore = space;
        space = false;
        const bool wide = (c == 'L' || c == 'l') && i + 1 < n && line[i + 1] == '"';
        if (c == '"' || wide) {
            i += wide ? 2 : 1;
            std::string narrow;
            std::u16string text;
            auto flushNarrow = [&]() {
                text += AnsiToUtf16(narrow);
                narrow.clear();
            };
            bool closed = false;
            while (i < n) {
                const char d = line[i];
                if (d == '"') {
                    if (i + 1 < n && line[i + 1] == '"') {
                        narrow += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                if (d != '\\') {
                    narrow += d;
                    ++i;
                    continue;
                }
                if (i + 1 >= n)
                    break;
                const char e = line[i + 1];
                i += 2;
                std::uint32_t unit = 0;
                switch (e) {
                case 'n':
                    unit = '\n';
                    break;
                case 'r':
                    unit = '\r';
                    break;
                case 't':
                    unit = '\t';
                    break;
                case 'a':
                    unit = '\a';
                    break;
                case 'b':
                    unit = '\b';
                    break;
                case 'f':
                    unit = '\f';
                    break;
                case 'v':
                    unit = '\v';
                    break;
                case '\\':
                    unit = '\\';
                    break;
                case '"':
                    unit = '"';
                    break;
                case '\'':
                    unit = '\'';
                    break;
                case 'x':
                case 'X': {
                    const std::size_t maxDigits = wide ? 4 : 2;
                    std::size_t k = 0;
                    while (k < maxDigits && i < n && HexValue(line[i]) >= 0) {
                        unit = unit * 16 + static_cast<std::uint32_t>(HexValue(line[i]));
                        ++i;
                        ++k;
                    }
                    if (k == 0)
                        throw Error(where, "\\x in a string needs hexadecimal digits");
                    break;
                }
                default:
                    if (e >= '0' && e <= '7') {
                        unit = static_cast<std::uint32_t>(e - '0');
                        for (int k = 0; k < 2 && i < n && line[i] >= '0' && line[i] <= '7'; ++k)
                            unit = unit * 8 + static_cast<std::uint32_t>(line[i++] - '0');
                        if (!wide && unit > 0xFF)
                            throw Error(where, "octal escape in a string is larger than a byte");
                        break;
                    }
                    throw Error(where,
                                std::string("unknown escape sequence '\\") + e + "' in a string");
                }
                // In a narrow string an escape gives a byte of the code page; in a wide
                // string it gives the UTF-16 unit itself.
                if (wide) {
                    flushNarrow();
                    text += static_cast<char16_t>(unit);
                } else {
                    narrow += static_cast<char>(unit);
                }
            }
            if (!closed)
                throw Error(where, "string not closed before the end of the line");
            flushNarrow();
            t.kind = Token::Kind::String;
            t.str = std::move(text);
            tokens.push_back(std::move(t));
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            std::size_t j = i;
            while (j < n && IsIdentChar(line[j]))
                ++j;
            t.kind = Token::Kind::Number;
            t.text = line.substr(i, j - i);
            t.value = ParseNumber(t.text, where);
            tokens.push_back(std::move(t));
            i = j;
            continue;
        }
        if (IsIdentStart(c)) {
            std::size_t j = i;
            while (j < n && IsIdentChar(line[j]))
                ++j;
            t.kind = Token::Kind::Ident;
            t.text = line.substr(i, j - i);
            tokens.push_back(std::move(t));
            i = j;
            continue;
        }
        static const std::string kPunct = ",|+-()~&{}!*/=<>^%#";
        if (kPunct.find(c) != std::string::npos) {
            t.kind = Token::Kind::Punct;
            t.text = std::string(1, c);
            tokens.push_back(std::move(t));
            ++i;
            continue;
        }
        std::ostringstream msg;
        if (std::isprint(static_cast<unsigned char>(c)))
            msg << "unexpected character '" << c << "'";
        else
            msg << "unexpected character 0x" << std::hex << (static_cast<unsigned>(c) & 0xFF);
        throw Error(where, msg.str());
    }
    return tokens;
}

struct Macro {
    bool functionLike = false;
    std::vector<Token> body;
};

struct Conditional {
    bool parentActive = true;
    bool taking = false;   // the current branch is the one being used
    bool anyTaken = false; // some branch of this #if was used
    bool seenElse = false;
    Location where;
};

class Preprocessor {
public:
    Preprocessor(const Options& options, std::vector<std::string>* deps)
        : options_(options), deps_(deps) {
        for (const auto& [name, value] : options.defines) {
            bool inComment = false;
            Macro m;
            m.body = LexLine(value.empty() ? "1" : value, {"<command line>", 0}, inComment);
            macros_[name] = std::move(m);
        }
    }

    void RunText(const std::string& text, const std::string& name, int depth) {
        const std::size_t conditionalsAtStart = conditionals_.size();
        bool inComment = false;
        Location commentStart;
        std::size_t pos = 0;
        int lineNo = 0;
        while (pos <= text.size()) {
            // One logical line: physical lines joined where a backslash ends them.
            std::string line;
            const int first = lineNo + 1;
            for (;;) {
                const std::size_t nl = text.find('\n', pos);
                std::string piece =
                    text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
                ++lineNo;
                pos = nl == std::string::npos ? text.size() + 1 : nl + 1;
                if (!piece.empty() && piece.back() == '\r')
                    piece.pop_back();
                if (!piece.empty() && piece.back() == '\\' && pos <= text.size()) {
                    piece.pop_back();
                    line += piece;
                    continue;
                }
                line += piece;
                break;
            }
            const Location where{name, first};
            const bool wasInComment = inComment;
            if (!inComment)
                commentStart = where;
            std::size_t firstChar = line.find_first_not_of(" \t");
            if (!wasInComment && firstChar != std::string::npos && line[firstChar] == '#') {
                Directive(line.substr(firstChar + 1), where, inComment, depth);
            } else if (Active()) {
                for (const Token& t : LexLine(line, where, inComment))
                    Emit(t, where, 0);
            } else {
                // Skipped text need not be valid; only its comments matter.
                try {
                    LexLine(line, where, inComment);
                } catch (const Error&) {
                }
            }
            if (inComment && !wasInComment)
                commentStart = where;
        }
        if (inComment)
            throw Error(commentStart, "comment not closed before the end of the file");
        if (conditionals_.size() > conditionalsAtStart)
            throw Error(conditionals_.back().where, "#if without #endif");
        lastLocation_ = {name, lineNo};
    }

    void RunFile(const std::string& path, const Location& from, int depth) {
        if (depth > kMaxIncludeDepth)
            throw Error(from,
                        "#include nested more than " + std::to_string(kMaxIncludeDepth) + " deep");
        std::string text;
        if (!ReadFile(path, &text)) {
            if (depth == 0)
                throw Error({path, 0}, "cannot open the script");
            throw Error(from, "cannot open include file '" + path + "'");
        }
        if (deps_)
            deps_->push_back(path);
        RunText(text, path, depth);
    }

    std::vector<Token> Finish() {
        Token end;
        end.kind = Token::Kind::End;
        end.where = lastLocation_;
        out_.push_back(end);
        return std::move(out_);
    }

private:
    bool Active() const { return conditionals_.empty() || conditionals_.back().taking; }

    void Emit(const Token& t, const Location& where, int depth) {
        if (t.kind == Token::Kind::Ident) {
            const auto it = macros_.find(t.text);
            if (it != macros_.end() &&
                std::find(expanding_.begin(), expanding_.end(), t.text) == expanding_.end()) {
                if (it->second.functionLike)
                    throw Error(where, "function-like macro '" + t.text + "' is not supported");
                if (depth > kMaxExpansionDepth)
                    throw Error(where, "macro '" + t.text + "' expands too deeply");
                expanding_.push_back(t.text);
                for (const Token& b : it->second.body)
                    Emit(b, where, depth + 1);
                expanding_.pop_back();
                return;
            }
        }
        Token copy = t;
        copy.where = where;
        out_.push_back(std::move(copy));
    }

    std::string FindInclude(const std::string& name, const Location& from) const {
        const fs::path p(name);
        if (p.is_absolute())
            return name;
        std::vector<fs::path> dirs;
        dirs.push_back(fs::path(from.file).parent_path());
        for (const std::string& d : options_.includeDirs)
            dirs.emplace_back(d);
        for (const fs::path& d : dirs) {
            const fs::path candidate = d.empty() ? p : d / p;
            std::error_code ec;
            if (fs::is_regular_file(candidate, ec))
                return candidate.string();
        }
        return {};
    }

    void Directive(const std::string& rest, const Location& where, bool& inComment, int depth) {
        const std::size_t nameStart = rest.find_first_not_of(" \t");
        std::size_t nameEnd = nameStart;
        while (nameEnd < rest.size() && IsIdentChar(rest[nameEnd]))
            ++nameEnd;
        const std::string name = nameStart == std::string::npos
                                     ? std::string()
                                     : rest.substr(nameStart, nameEnd - nameStart);
        const bool conditional = name == "if" || name == "ifdef" || name == "ifndef" ||
                                 name == "elif" || name == "else" || name == "endif";
        // These take free text, which need not split into tokens.
        if (Active() && (name == "include" || name == "error" || name == "pragma")) {
            // A comment opened after the text still has to be followed.
            try {
                LexLine(rest, where, inComment);
            } catch (const Error&) {
            }
            RawDirective(name, rest, where, depth);
            return;
        }
        std::vector<Token> tokens;
        // An #elif whose #if stands in used text is evaluated even when the branch before
        // it was skipped; every other directive in skipped text needs only its name.
        const bool evaluate = Active() || (name == "elif" && !conditionals_.empty() &&
                                           conditionals_.back().parentActive);
        if (evaluate) {
            tokens = LexLine(rest, where, inComment);
        } else {
            try {
                LexLine(rest, where, inComment);
            } catch (const Error&) {
            }
            if (!conditional)
                return;
            tokens.clear();
            Token t;
            t.kind = Token::Kind::Ident;
            t.text = name;
            tokens.push_back(t);
        }
        if (tokens.empty())
            return; // the null directive
        if (tokens[0].kind != Token::Kind::Ident)
            throw Error(where, "malformed preprocessor directive");

        if (name == "if" || name == "ifdef" || name == "ifndef") {
            Conditional c;
            c.parentActive = Active();
            c.where = where;
            if (c.parentActive) {
                if (name == "if")
                    c.taking = EvaluateCondition(tokens, where);
                else
                    c.taking = (Defined(tokens, where) == (name == "ifdef"));
            }
            c.anyTaken = c.taking;
            conditionals_.push_back(c);
            return;
        }
        if (name == "elif" || name == "else") {
            if (conditionals_.empty())
                throw Error(where, "#" + name + " without #if");
            Conditional& c = conditionals_.back();
            if (c.seenElse)
                throw Error(where, "#" + name + " after #else");
            if (name == "else") {
                c.seenElse = true;
                c.taking = c.parentActive && !c.anyTaken;
            } else {
                c.taking = c.parentActive && !c.anyTaken && EvaluateCondition(tokens, where);
            }
            c.anyTaken = c.anyTaken || c.taking;
            return;
        }
        if (name == "endif") {
            if (conditionals_.empty())
                throw Error(where, "#endif without #if");
            conditionals_.pop_back();
            return;
        }
        if (!Active())
            return;

        if (name == "define") {
            if (tokens.size() < 2 || tokens[1].kind != Token::Kind::Ident)
                throw Error(where, "#define needs a name");
            Macro m;
            std::size_t bodyStart = 2;
            if (tokens.size() > 2 && tokens[2].kind == Token::Kind::Punct &&
                tokens[2].text == "(" && !tokens[2].spaceBefore) {
                m.functionLike = true;
                bodyStart = tokens.size();
            }
            m.body.assign(tokens.begin() + static_cast<std::ptrdiff_t>(bodyStart), tokens.end());
            macros_[tokens[1].text] = std::move(m);
            return;
        }
        if (name == "undef") {
            if (tokens.size() < 2 || tokens[1].kind != Token::Kind::Ident)
                throw Error(where, "#undef needs a name");
            macros_.erase(tokens[1].text);
            return;
        }
        throw Error(where, "unknown preprocessor directive #" + name);
    }

    void RawDirective(const std::string& name, const std::string& rest, const Location& where,
                      int depth) {
        const std::size_t at = rest.find(name) + name.size();
        if (name == "error")
            throw Error(where, "#error" + rest.substr(at));
        if (name == "pragma") {
            // Only the code page matters to a resource compiler.
            bool inComment = false;
            std::vector<Token> tokens;
            try {
                tokens = LexLine(rest.substr(at), where, inComment);
            } catch (const Error&) {
                return;
            }
            if (tokens.size() >= 3 && tokens[0].text == "code_page" && tokens[1].text == "(") {
                if (tokens[2].kind == Token::Kind::Number && tokens[2].value == 1252)
                    return;
                throw Error(where, "only code page 1252 is supported");
            }
            return;
        }
        {
            const std::size_t open = rest.find_first_not_of(" \t", at);
            if (open == std::string::npos || (rest[open] != '"' && rest[open] != '<'))
                throw Error(where, "#include expects \"FILE\" or <FILE>");
            const char closeChar = rest[open] == '"' ? '"' : '>';
            const std::size_t close = rest.find(closeChar, open + 1);
            if (close == std::string::npos || close == open + 1)
                throw Error(where, "#include expects \"FILE\" or <FILE>");
            const std::string file = rest.substr(open + 1, close - open - 1);
            const std::string found = FindInclude(file, where);
            if (found.empty()) {
                if (IsSystemHeader(file))
                    return; // its names are built in
                throw Error(where, "cannot find include file '" + file + "'");
            }
            RunFile(found, where, depth + 1);
            return;
        }
    }

    bool Defined(const std::vector<Token>& tokens, const Location& where) const {
        if (tokens.size() != 2 || tokens[1].kind != Token::Kind::Ident)
            throw Error(where, "#" + tokens[0].text + " needs exactly one name");
        return macros_.count(tokens[1].text) != 0;
    }

    // #if and #elif: numbers, names (macros, built-in constants, else 0), defined,
    // ! ~ - unary, + - & | && || == != and parentheses.
    bool EvaluateCondition(const std::vector<Token>& tokens, const Location& where) {
        std::vector<Token> expr;
        for (std::size_t i = 1; i < tokens.size(); ++i) {
            const Token& t = tokens[i];
            if (t.kind == Token::Kind::Ident && t.text == "defined") {
                bool paren = i + 1 < tokens.size() && tokens[i + 1].text == "(";
                const std::size_t nameAt = i + (paren ? 2 : 1);
                if (nameAt >= tokens.size() || tokens[nameAt].kind != Token::Kind::Ident)
                    throw Error(where, "defined needs a name");
                if (paren && (nameAt + 1 >= tokens.size() || tokens[nameAt + 1].text != ")"))
                    throw Error(where, "defined( needs a closing parenthesis");
                Token v;
                v.kind = Token::Kind::Number;
                v.value = macros_.count(tokens[nameAt].text) ? 1 : 0;
                expr.push_back(v);
                i = nameAt + (paren ? 1 : 0);
                continue;
            }
            const std::size_t before = out_.size();
            Emit(t, where, 0);
            expr.insert(expr.end(), out_.begin() + static_cast<std::ptrdiff_t>(before), out_.end());
            out_.resize(before);
        }
        if (expr.empty())
            throw Error(where, "#if needs an expression");
        std::size_t pos = 0;
        const std::int64_t v = CondOr(expr, pos, where);
        if (pos != expr.size())
            throw Error(where, "unexpected '" + expr[pos].text + "' in #if");
        return v != 0;
    }

    static bool IsPunct(const std::vector<Token>& e, std::size_t pos, const char* p) {
        return pos < e.size() && e[pos].kind == Token::Kind::Punct && e[pos].text == p;
    }

    std::int64_t CondOr(const std::vector<Token>& e, std::size_t& pos, const Location& w) {
        std::int64_t v = CondAnd(e, pos, w);
        while (IsPunct(e, pos, "|") && IsPunct(e, pos + 1, "|")) {
            pos += 2;
            const std::int64_t r = CondAnd(e, pos, w);
            v = (v != 0 || r != 0) ? 1 : 0;
        }
        return v;
    }
    std::int64_t CondAnd(const std::vector<Token>& e, std::size_t& pos, const Location& w) {
        std::int64_t v = CondEq(e, pos, w);
        while (IsPunct(e, pos, "&") && IsPunct(e, pos + 1, "&")) {
            pos += 2;
            const std::int64_t r = CondEq(e, pos, w);
            v = (v != 0 && r != 0) ? 1 : 0;
        }
        return v;
    }
    std::int64_t CondEq(const std::vector<Token>& e, std::size_t& pos, const Location& w) {
        std::int64_t v = CondBits(e, pos, w);
        for (;;) {
            if (IsPunct(e, pos, "=") && IsPunct(e, pos + 1, "=")) {
                pos += 2;
                v = v == CondBits(e, pos, w);
            } else if (IsPunct(e, pos, "!") && IsPunct(e, pos + 1, "=")) {
                pos += 2;
                v = v != CondBits(e, pos, w);
            } else {
                return v;
            }
        }
    }
    std::int64_t CondBits(const std::vector<Token>& e, std::size_t& pos, const Location& w) {
        std::int64_t v = CondSum(e, pos, w);
        for (;;) {
            if (IsPunct(e, pos, "|") && !IsPunct(e, pos + 1, "|")) {
                ++pos;
                v |= CondSum(e, pos, w);
            } else if (IsPunct(e, pos, "&") && !IsPunct(e, pos + 1, "&")) {
                ++pos;
                v &= CondSum(e, pos, w);
            } else {
                return v;
            }
        }
    }
    std::int64_t CondSum(const std::vector<Token>& e, std::size_t& pos, const Location& w) {
        std::int64_t v = CondUnary(e, pos, w);
        for (;;) {
            if (IsPunct(e, pos, "+")) {
                ++pos;
                v += CondUnary(e, pos, w);
            } else if (IsPunct(e, pos, "-")) {
                ++pos;
                v -= CondUnary(e, pos, w);
            } else {
                return v;
            }
        }
    }
    std::int64_t CondUnary(const std::vector<Token>& e, std::size_t& pos, const Location& w) {
        struct Depth {
            int& d;
            explicit Depth(int& depth) : d(depth) { ++d; }
            ~Depth() { --d; }
        } depth(condNesting_);
        if (condNesting_ > 200)
            throw Error(w, "#if expression nested too deeply");
        if (pos >= e.size())
            throw Error(w, "#if expression ends too early");
        const Token& t = e[pos];
        if (IsPunct(e, pos, "!")) {
            ++pos;
            return CondUnary(e, pos, w) == 0 ? 1 : 0;
        }
        if (IsPunct(e, pos, "-")) {
            ++pos;
            return -CondUnary(e, pos, w);
        }
        if (IsPunct(e, pos, "~")) {
            ++pos;
            return ~CondUnary(e, pos, w);
        }
        if (IsPunct(e, pos, "(")) {
            ++pos;
            const std::int64_t v = CondOr(e, pos, w);
            if (!IsPunct(e, pos, ")"))
                throw Error(w, "missing ')' in #if");
            ++pos;
            return v;
        }
        ++pos;
        if (t.kind == Token::Kind::Number)
            return t.value;
        if (t.kind == Token::Kind::Ident) {
            std::uint32_t value = 0;
            return LookupConstant(t.text, &value) ? static_cast<std::int64_t>(value) : 0;
        }
        throw Error(w, "unexpected '" + t.text + "' in #if");
    }

    const Options& options_;
    std::vector<std::string>* deps_;
    std::map<std::string, Macro> macros_;
    std::vector<std::string> expanding_;
    std::vector<Conditional> conditionals_;
    std::vector<Token> out_;
    Location lastLocation_;
    int condNesting_ = 0;
};

} // namespace

std::vector<Token> Preprocess(const std::string& path, const Options& options,
                              std::vector<std::string>* dependencies) {
    Preprocessor pp(options, dependencies);
    pp.RunFile(path, {path, 0}, 0);
    return pp.Finish();
}

std::vector<Token> PreprocessText(const std::string& text, const std::string& name,
                                  const Options& options, std::vector<std::string>* dependencies) {
    Preprocessor pp(options, dependencies);
    pp.RunText(text, name, 0);
    return pp.Finish();
}

} // namespace ntrc
