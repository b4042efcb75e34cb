// The private-profile calls: reading and writing .ini files as Windows NT does.
//
// A profile file is text: "[section]" lines and "key=value" lines below them. The calls
// read the file on every call (nothing is cached) and change it in place: a write replaces
// the one line it concerns, inserts a line at the end of its section or removes lines,
// and leaves every other byte of the file, comments, blank lines and line ends included,
// as it was. Reading or writing one key takes one pass over the text that ends with the
// key's section, and a write puts back only the bytes from its change on. Files go through the
// simulated file system, so sharing, read-only attributes, [locks] and free space apply to them as
// to any other file.
//
// Reading rules (NT's):
//   - Section and key names ignore letter case; the first section of a name is the only
//     one looked at, and within it the first key of a name wins.
//   - Leading and trailing white space of a line, and around '=', is not part of the
//     key or the value. A section name is the text between '[' and the last ']' without
//     the blanks around it: "[  Name  ]" is the section Name, listed, found and written
//     into as Name.
//   - A line ends with CR LF, LF or a CR alone.
//   - Lines starting with ';' are comments. A line without '=' is a key without a value:
//     reading it gives the default, and key lists leave it out.
//   - A value enclosed in a matching pair of double or single quotes is returned
//     without them.
#include "sim/kernel/charset.h"
#include "sim/kernel/machine.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace sim {
namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The text without the white space (blank, tab, CR, LF, VT, FF) around it.
std::string_view Trim(std::string_view s) {
    std::size_t a = 0;
    std::size_t b = s.size();
    while (a < b && IsSpace(s[a]))
        ++a;
    while (b > a && IsSpace(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

// Where the line from `pos` ends: its first CR or LF, npos for none. (A plain loop: the
// library's find_first_of looks each character up in the set with a call of its own.)
std::size_t FindLineEnd(std::string_view text, std::size_t pos) {
    for (std::size_t i = pos; i < text.size(); ++i)
        if (text[i] == '\r' || text[i] == '\n')
            return i;
    return std::string_view::npos;
}

// One line of the file with the line end it had ("\r\n", "\n", "\r" or "" for a last
// line without one).
struct Line {
    std::string text;
    std::string end;
};

enum class Kind { Blank, Comment, Section, Entry };

struct LineInfo {
    Kind kind = Kind::Blank;
    std::string_view name;  // section or key name
    std::string_view value; // for entries with '='
    bool hasValue = false;
};

LineInfo Classify(std::string_view text) {
    LineInfo info;
    const std::string_view t = Trim(text);
    if (t.empty())
        return info;
    if (t[0] == ';') {
        info.kind = Kind::Comment;
        return info;
    }
    if (t[0] == '[') {
        const auto close = t.rfind(']');
        if (close != std::string_view::npos) {
            info.kind = Kind::Section;
            info.name = Trim(t.substr(1, close - 1));
            return info;
        }
        // A '[' line without ']' is no section header; it reads as a key line.
    }
    info.kind = Kind::Entry;
    const auto eq = t.find('=');
    if (eq == std::string_view::npos) {
        info.name = t;
        return info;
    }
    info.name = Trim(t.substr(0, eq));
    info.value = Trim(t.substr(eq + 1));
    info.hasValue = true;
    return info;
}

class Profile {
public:
    explicit Profile(std::string_view text) {
        std::size_t pos = 0;
        while (pos < text.size()) {
            const auto stop = FindLineEnd(text, pos);
            if (stop == std::string_view::npos) {
                lines_.push_back({std::string(text.substr(pos)), ""});
                break;
            }
            const bool crlf =
                text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n';
            const std::size_t endLength = crlf ? 2 : 1;
            lines_.push_back({std::string(text.substr(pos, stop - pos)),
                              std::string(text.substr(stop, endLength))});
            pos = stop + endLength;
        }
    }

    std::string Text() const {
        std::string out;
        for (const Line& l : lines_)
            out += l.text + l.end;
        return out;
    }

    // Index of the first header of `section`, or npos.
    std::size_t FindSection(std::string_view section) const {
        const std::string_view want = Trim(section);
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const LineInfo info = Classify(lines_[i].text);
            if (info.kind == Kind::Section && charset::EqualNoCase(info.name, want))
                return i;
        }
        return npos;
    }

    // One past the last line of the section whose header is at `header`.
    std::size_t SectionEnd(std::size_t header) const {
        std::size_t i = header + 1;
        while (i < lines_.size() && Classify(lines_[i].text).kind != Kind::Section)
            ++i;
        return i;
    }

    // Index of the first line of `key` in the section at `header`, or npos.
    std::size_t FindKey(std::size_t header, std::string_view key) const {
        const std::string_view want = Trim(key);
        const std::size_t end = SectionEnd(header);
        for (std::size_t i = header + 1; i < end; ++i) {
            const LineInfo info = Classify(lines_[i].text);
            if (info.kind == Kind::Entry && charset::EqualNoCase(info.name, want))
                return i;
        }
        return npos;
    }

    std::vector<std::string> SectionNames() const {
        std::vector<std::string> names;
        for (const Line& l : lines_) {
            const LineInfo info = Classify(l.text);
            if (info.kind == Kind::Section)
                names.emplace_back(info.name);
        }
        return names;
    }

    // The lines of a section that are key names (withValues false: keys with '=' only)
    // or "key=value" entries (withValues true: every key line, as GetPrivateProfileSection
    // gives them).
    std::vector<std::string> SectionLines(std::size_t header, bool withValues) const {
        std::vector<std::string> out;
        const std::size_t end = SectionEnd(header);
        for (std::size_t i = header + 1; i < end; ++i) {
            const LineInfo info = Classify(lines_[i].text);
            if (info.kind != Kind::Entry)
                continue;
            if (!withValues) {
                if (info.hasValue)
                    out.emplace_back(info.name);
                continue;
            }
            std::string entry(info.name);
            if (info.hasValue)
                entry += "=" + std::string(info.value);
            out.push_back(std::move(entry));
        }
        return out;
    }

    const std::string& LineText(std::size_t i) const { return lines_[i].text; }
    void Replace(std::size_t i, std::string text) { lines_[i].text = std::move(text); }
    void Erase(std::size_t from, std::size_t to) {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(from),
                     lines_.begin() + static_cast<std::ptrdiff_t>(to));
    }

    // Inserts lines (with CR LF) at `at`, giving a preceding last line its line end.
    void Insert(std::size_t at, const std::vector<std::string>& texts) {
        if (at > 0 && at == lines_.size() && lines_.back().end.empty())
            lines_.back().end = "\r\n";
        std::vector<Line> add;
        for (const std::string& t : texts)
            add.push_back({t, "\r\n"});
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), add.begin(), add.end());
    }

    // Where a new key of the section at `header` goes: after its last non-blank line.
    std::size_t AppendPoint(std::size_t header) const {
        std::size_t at = SectionEnd(header);
        while (at > header + 1 && Classify(lines_[at - 1].text).kind == Kind::Blank)
            --at;
        return at;
    }

    // Appends a new section at the end of the file, right after its last line, as NT
    // does (no blank line is put before it).
    void AppendSection(std::string_view section, const std::vector<std::string>& body) {
        std::vector<std::string> add;
        add.push_back("[" + std::string(section) + "]");
        add.insert(add.end(), body.begin(), body.end());
        Insert(lines_.size(), add);
    }

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

private:
    std::vector<Line> lines_;
};

// Where one key of one section sits in a profile's text, found in a single pass that
// stops at the end of the section: what reading or writing one key needs.
struct KeySpot {
    bool section = false;        // the section is there
    std::size_t appendAt = 0;    // where a new key of the section goes: after its last
                                 // line that is not blank (after the header at least)
    bool appendNeedsEnd = false; // that line is the file's last and has no line end
    bool key = false;            // the key is there
    std::size_t keyStart = 0;    // its line, without the line end
    std::size_t keyEnd = 0;
    LineInfo info; // of the key's line, viewing the text
};

KeySpot Locate(std::string_view text, std::string_view section, std::string_view key) {
    KeySpot spot;
    const std::string_view wantSection = Trim(section);
    const std::string_view wantKey = Trim(key);
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto stop = FindLineEnd(text, pos);
        const std::size_t lineEnd = stop == std::string_view::npos ? text.size() : stop;
        std::size_t next = lineEnd;
        if (stop != std::string_view::npos)
            next += text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n' ? 2 : 1;
        const std::string_view line = text.substr(pos, lineEnd - pos);
        const LineInfo info = Classify(line);
        if (!spot.section) {
            if (info.kind == Kind::Section && charset::EqualNoCase(info.name, wantSection)) {
                spot.section = true;
                spot.appendAt = next;
                spot.appendNeedsEnd = next == lineEnd;
            }
        } else {
            if (info.kind == Kind::Section)
                break; // the section ends here
            if (info.kind != Kind::Blank) {
                spot.appendAt = next;
                spot.appendNeedsEnd = next == lineEnd;
            }
            if (!spot.key && info.kind == Kind::Entry && charset::EqualNoCase(info.name, wantKey)) {
                spot.key = true;
                spot.keyStart = pos;
                spot.keyEnd = lineEnd;
                spot.info = info;
            }
        }
        pos = next;
    }
    return spot;
}

// A bare file name (no folder, no drive) names a file in the Windows folder; NULL is
// win.ini.
std::string ProfilePath(LPCSTR file) {
    const std::string name = file ? file : "win.ini";
    if (name.find_first_of("\\/:") == std::string::npos)
        return CurrentMachine().system().windowsDirectory + "\\" + name;
    return name;
}

// Reads the whole file; nullopt with the error when it cannot be opened or read. The
// caller's last error is left as it was.
std::optional<std::string> ReadProfile(const std::string& path, DWORD& error) {
    const DWORD saved = GetLastError();
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        SetLastError(saved);
        return std::nullopt;
    }
    std::string text;
    if (const DWORD size = GetFileSize(h, nullptr); size != INVALID_FILE_SIZE)
        text.reserve(size);
    char buf[65536];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0)
        text.append(buf, n);
    CloseHandle(h);
    SetLastError(saved);
    return text;
}

// The copy of one value: at most nSize - 1 characters and a zero.
DWORD CopyValue(std::string_view text, LPSTR out, DWORD nSize) {
    if (nSize == 0)
        return 0;
    const auto n = static_cast<DWORD>(std::min<std::size_t>(text.size(), nSize - 1));
    if (n)
        std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return n;
}

// The copy of a list: each item and a zero, then one more zero. A list that does not
// fit is cut after nSize - 2 bytes, ends with two zeros, and the result is nSize - 2.
DWORD CopyList(const std::vector<std::string>& items, LPSTR out, DWORD nSize) {
    std::string all;
    for (const std::string& item : items) {
        all += item;
        all += '\0';
    }
    if (nSize == 0)
        return 0;
    if (all.size() + 1 <= nSize) {
        std::memcpy(out, all.data(), all.size());
        out[all.size()] = '\0';
        if (all.empty() && nSize >= 2)
            out[1] = '\0';
        return static_cast<DWORD>(all.size());
    }
    if (nSize < 2) {
        out[0] = '\0';
        return 0;
    }
    std::memcpy(out, all.data(), nSize - 2);
    out[nSize - 2] = '\0';
    out[nSize - 1] = '\0';
    return nSize - 2;
}

std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
        return v.substr(1, v.size() - 2);
    return v;
}

// Opens a profile for a change, applies `edit` and writes the result back when it
// changed anything. `createIfMissing` is false for deletions, which succeed without
// creating a missing file.
template <typename Edit>
BOOL ChangeProfile(LPCSTR file, bool createIfMissing, Edit edit) {
    const std::string path = ProfilePath(file);
    HANDLE h =
        CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                    createIfMissing ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        if (!createIfMissing && e == ERROR_FILE_NOT_FOUND) {
            SetLastError(NO_ERROR);
            return TRUE;
        }
        return Fail(e);
    }
    std::string text;
    DWORD size = GetFileSize(h, nullptr);
    if (size != INVALID_FILE_SIZE)
        text.reserve(size);
    char buf[65536];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0)
        text.append(buf, n);
    // The edit changes the text in place and says from where on it differs (npos: not at
    // all); only that part is written back.
    std::size_t from = std::string::npos;
    if constexpr (std::is_invocable_v<Edit, Profile&>) {
        Profile profile(text);
        edit(profile);
        std::string out = profile.Text();
        if (out != text) {
            const auto mismatch = std::mismatch(out.begin(), out.end(), text.begin(), text.end());
            from = static_cast<std::size_t>(mismatch.first - out.begin());
            text = std::move(out);
        }
    } else {
        from = edit(text);
    }
    BOOL ok = TRUE;
    DWORD error = NO_ERROR;
    if (from != std::string::npos) {
        DWORD written = 0;
        const auto rest = static_cast<DWORD>(text.size() - from);
        if (SetFilePointer(h, static_cast<LONG>(from), nullptr, FILE_BEGIN) != from ||
            !WriteFile(h, text.data() + from, rest, &written, nullptr) || !SetEndOfFile(h)) {
            ok = FALSE;
            error = GetLastError();
        }
    }
    CloseHandle(h);
    SetLastError(error);
    return ok;
}

} // namespace
} // namespace sim

using namespace sim;

extern "C" {

// NT's return values: a value or a default that does not fit is cut to nSize - 1
// characters and the result is nSize - 1; a list (NULL key: the section's key names;
// NULL section: the section names) that does not fit is cut, ends with two zeros and the
// result is nSize - 2. A missing file, section or key gives the default (NULL as "",
// trailing blanks removed, as NT does) and ERROR_FILE_NOT_FOUND as the last error; a
// value found leaves the last error alone. Lists are given with one entry per line of
// the file, duplicates included.
DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                      LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
    if (!lpReturnedString)
        return 0;
    DWORD error = NO_ERROR;
    const std::optional<std::string> text = ReadProfile(ProfilePath(lpFileName), error);
    if (lpAppName && lpKeyName) {
        // One key: one pass, up to the end of its section.
        const KeySpot spot = Locate(text ? *text : std::string_view(), lpAppName, lpKeyName);
        if (spot.key && spot.info.hasValue)
            return CopyValue(Unquote(spot.info.value), lpReturnedString, nSize);
        std::string_view def = lpDefault ? lpDefault : "";
        while (!def.empty() && def.back() == ' ')
            def.remove_suffix(1);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return CopyValue(def, lpReturnedString, nSize);
    }
    const Profile profile(text ? *text : std::string());
    if (!lpAppName) {
        if (!text)
            SetLastError(error);
        return CopyList(profile.SectionNames(), lpReturnedString, nSize);
    }
    const std::size_t header = profile.FindSection(lpAppName);
    if (!lpKeyName) {
        if (header == Profile::npos) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return CopyList({}, lpReturnedString, nSize);
        }
        return CopyList(profile.SectionLines(header, false), lpReturnedString, nSize);
    }
    return 0; // one key was read above
}

// The value is read as RtlCharToInteger reads it, as NT does: leading blanks, a sign, and
// "0x", "0o" or "0b" for hexadecimal, octal and binary; reading stops at the first
// character that is not a digit, and a value without digits is 0. An empty value, like a
// missing one, gives the default. A negative number comes back as its 32-bit pattern.
UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault,
                                  LPCSTR lpFileName) {
    char buf[64];
    const DWORD len =
        GetPrivateProfileStringA(lpAppName, lpKeyName, "", buf, sizeof buf, lpFileName);
    if (len == 0 || !lpAppName || !lpKeyName)
        return static_cast<UINT>(nDefault);
    const char* p = buf;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    unsigned base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    } else if (p[0] == '0' && (p[1] == 'o' || p[1] == 'O')) {
        base = 8;
        p += 2;
    } else if (p[0] == '0' && (p[1] == 'b' || p[1] == 'B')) {
        base = 2;
        p += 2;
    }
    std::uint32_t value = 0;
    for (;; ++p) {
        unsigned digit;
        if (*p >= '0' && *p <= '9')
            digit = static_cast<unsigned>(*p - '0');
        else if (*p >= 'a' && *p <= 'f')
            digit = static_cast<unsigned>(*p - 'a' + 10);
        else if (*p >= 'A' && *p <= 'F')
            digit = static_cast<unsigned>(*p - 'A' + 10);
        else
            break;
        if (digit >= base)
            break;
        value = value * base + digit;
    }
    return negative ? 0u - value : value;
}

// Every key line of the section as "key=value" (a line without '=' as its key alone),
// values as they stand, quotes included; comments are left out. The list rules are
// those of GetPrivateProfileStringA.
DWORD WINAPI GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize,
                                       LPCSTR lpFileName) {
    if (!lpReturnedString)
        return 0;
    if (!lpAppName)
        return static_cast<DWORD>(Fail(ERROR_INVALID_PARAMETER));
    DWORD error = NO_ERROR;
    const std::optional<std::string> text = ReadProfile(ProfilePath(lpFileName), error);
    const Profile profile(text ? *text : std::string());
    const std::size_t header = profile.FindSection(lpAppName);
    if (header == Profile::npos) {
        SetLastError(text ? ERROR_FILE_NOT_FOUND : error);
        return CopyList({}, lpReturnedString, nSize);
    }
    return CopyList(profile.SectionLines(header, true), lpReturnedString, nSize);
}

// A new key goes at the end of its section (before the blank lines that close it), a new
// section at the end of the file right after its last line; a changed value replaces its line
// in place. A NULL value deletes the key, a NULL key the whole section (its header down
// to the next header). Deleting from a file that does not exist succeeds and creates
// nothing. With all three NULL the call only flushes NT's cache and returns FALSE, as on
// NT.
BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                       LPCSTR lpFileName) {
    if (!lpAppName) {
        if (!lpKeyName && !lpString)
            return FALSE;
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (!lpKeyName) {
        return ChangeProfile(lpFileName, false, [&](Profile& p) {
            const std::size_t header = p.FindSection(lpAppName);
            if (header != Profile::npos)
                p.Erase(header, p.SectionEnd(header));
        });
    }
    if (!lpString) {
        return ChangeProfile(lpFileName, false, [&](Profile& p) {
            const std::size_t header = p.FindSection(lpAppName);
            if (header == Profile::npos)
                return;
            const std::size_t line = p.FindKey(header, lpKeyName);
            if (line != Profile::npos)
                p.Erase(line, line + 1);
        });
    }
    // One pass finds the place; the line is replaced, or inserted at the end of its
    // section, or appended with a new section at the end of the file.
    return ChangeProfile(lpFileName, true, [&](std::string& text) -> std::size_t {
        const KeySpot spot = Locate(text, lpAppName, lpKeyName);
        const std::string key(Trim(lpKeyName));
        if (!spot.section) {
            const std::size_t at = text.size();
            if (!text.empty() && text.back() != '\n' && text.back() != '\r')
                text += "\r\n";
            text += "[" + std::string(Trim(lpAppName)) + "]\r\n" + key + "=" + lpString + "\r\n";
            return at;
        }
        if (!spot.key) {
            const std::string line =
                (spot.appendNeedsEnd ? "\r\n" : "") + key + "=" + lpString + "\r\n";
            text.insert(spot.appendAt, line);
            return spot.appendAt;
        }
        if (spot.info.hasValue && spot.info.value == lpString)
            return std::string::npos;
        text.replace(spot.keyStart, spot.keyEnd - spot.keyStart,
                     std::string(spot.info.name) + "=" + lpString);
        return spot.keyStart;
    });
}

// Replaces the key lines of a section by the lines of lpString (each ended by a zero, the
// list by one more), keeping its comments; a missing section is appended. A NULL
// lpString deletes the section.
BOOL WINAPI WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName) {
    if (!lpAppName)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!lpString)
        return WritePrivateProfileStringA(lpAppName, nullptr, nullptr, lpFileName);
    std::vector<std::string> body;
    for (const char* p = lpString; *p; p += std::strlen(p) + 1)
        body.emplace_back(p);
    return ChangeProfile(lpFileName, true, [&](Profile& p) {
        const std::size_t header = p.FindSection(lpAppName);
        if (header == Profile::npos) {
            p.AppendSection(Trim(lpAppName), body);
            return;
        }
        for (std::size_t i = p.SectionEnd(header); i > header + 1; --i)
            if (Classify(p.LineText(i - 1)).kind == Kind::Entry)
                p.Erase(i - 1, i);
        p.Insert(header + 1, body);
    });
}

DWORD WINAPI GetProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                               LPSTR lpReturnedString, DWORD nSize) {
    return GetPrivateProfileStringA(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize,
                                    "win.ini");
}

BOOL WINAPI WriteProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString) {
    return WritePrivateProfileStringA(lpAppName, lpKeyName, lpString, "win.ini");
}

UINT WINAPI GetProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault) {
    return GetPrivateProfileIntA(lpAppName, lpKeyName, nDefault, "win.ini");
}

} // extern "C"
