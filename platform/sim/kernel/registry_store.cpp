/*
 * Keeps a registry tree in memory and moves it to and from REGEDIT4 text. Parse turns text into a
 * Store of nested Key objects, Text walks that tree back into text, and LoadMachine and
 * SaveMachine do the same for a folder's registry.reg. The free functions taking a path string
 * parse it, fetch the tree through Attached, which reloads it if the file's stamp has changed, and
 * after a change call SaveAttached. That only marks the tree dirty; the file is written by a later
 * call once a second has passed, or by FlushAttached. Attached, SaveAttached, FlushAttached and
 * Reload share one static state, with no locking here.
 */
#include "sim/kernel/registry_store.h"

#include "sim/kernel/charset.h"
#include "sim/kernel/machine.h"
#include "sim/sim.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace sim::registry {
namespace fs = std::filesystem;

namespace {

// Indexed by the numeric value of Hive, as roots_ is, so the order must stay that of the enum.
constexpr const char* kHiveNames[] = {"HKEY_LOCAL_MACHINE", "HKEY_USERS", "HKEY_CURRENT_USER"};

// Every index key and every lookup goes through this one function. If an insert and a search
// folded case differently, an existing name would no longer be found.
std::string Upper(std::string_view s) {
    return charset::ToUpper(s);
}

// Splits the part of a path below its root. "a\b\" gives {"a", "b"} with ok true; "a\\b" with two
// backslashes sets ok false but still returns the names around the gap, so the caller has to check
// ok. An empty path gives no names and is valid.
std::vector<std::string> SplitPath(std::string_view path, bool& ok) {
    std::vector<std::string> names;
    ok = true;
    std::size_t pos = 0;
    // The test is <= because a trailing backslash leaves pos equal to the size; that last round
    // sees an empty name ending at the end of the path, which is the permitted case.
    while (pos <= path.size()) {
        const auto slash = path.find('\\', pos);
        const auto end = slash == std::string_view::npos ? path.size() : slash;
        const std::string_view name = path.substr(pos, end - pos);
        if (name.empty()) {
            // A trailing backslash is allowed; an empty name inside the path is not.
            if (end != path.size())
                ok = false;
        } else {
            names.emplace_back(name);
        }
        if (slash == std::string_view::npos)
            break;
        pos = slash + 1;
    }
    return names;
}

// ---- REGEDIT4 writing ---------------------------------------------------------------------

std::string Quote(std::string_view s) {
    // Escapes just the two characters that ReadQuoted treats specially, so that what is written
    // here reads back unchanged: C:\a becomes "C:\\a".
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Text that can stand between quotes: one terminating zero, no zero or line break before.
bool IsPlainText(const std::vector<BYTE>& data) {
    // Data without a final zero must fail here, because reading a quoted string always appends one
    // and the bytes would come back longer. Empty data fails for the same reason and is written as
    // hex.
    if (data.empty() || data.back() != 0)
        return false;
    for (std::size_t i = 0; i + 1 < data.size(); ++i)
        if (data[i] == 0 || data[i] == '\r' || data[i] == '\n')
            return false;
    return true;
}

// Picks the most readable form that still reads back to the same type and bytes. A REG_DWORD of 2
// bytes, or a REG_SZ holding a line break, falls through to the hex form, which can carry any type
// and any length, including none.
std::string FormatValue(const Value& v) {
    std::string line = v.name.empty() ? "@=" : Quote(v.name) + "=";
    if (v.type == REG_SZ && IsPlainText(v.data))
        return line + Quote(std::string(v.data.begin(), v.data.end() - 1));
    if (v.type == REG_DWORD && v.data.size() == 4) {
        char text[16];
        // The dereference relies on the size test above: DwordValue returns nullopt for anything
        // but 4 bytes.
        std::snprintf(text, sizeof text, "dword:%08x", *DwordValue(v.data));
        return line + text;
    }
    char prefix[24];
    if (v.type == REG_BINARY)
        std::snprintf(prefix, sizeof prefix, "hex:");
    else
        std::snprintf(prefix, sizeof prefix, "hex(%x):", v.type);
    line += prefix;
    // Regedit continues a line that passes 76 columns after the comma, with two spaces.
    std::size_t column = line.size();
    // Each byte takes 3 columns with its comma. A continuation line starts at column 2, so it
    // breaks after 25 bytes, when 2 + 25 * 3 = 77 first exceeds 76. The last byte gets neither
    // comma nor break, so the text never ends in a dangling backslash.
    for (std::size_t i = 0; i < v.data.size(); ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02x", v.data[i]);
        line += byte;
        column += 2;
        if (i + 1 < v.data.size()) {
            line += ',';
            ++column;
            if (column > 76) {
                line += "\\\r\n  ";
                column = 2;
            }
        }
    }
    return line;
}

void WriteKey(std::string& out, const Key& key, const std::string& path, bool isRoot) {
    // A hive root gets a section only when it has values of its own. Any other key gets one even
    // when empty, since otherwise an empty key would vanish on the next read.
    if (!isRoot || !key.values.empty()) {
        out += "[" + path + "]\r\n";
        for (const Value& v : key.values)
            out += FormatValue(v) + "\r\n";
        out += "\r\n";
    }
    // Recursion follows the map's order, so the same tree gives the same section order however its
    // keys were added.
    for (const auto& [upper, sub] : key.subkeys)
        WriteKey(out, *sub, path + "\\" + sub->name, false);
}

// ---- REGEDIT4 reading ---------------------------------------------------------------------

// Reads a quoted name or string starting at text[pos] == '"'; pos ends after the quote.
bool ReadQuoted(std::string_view text, std::size_t& pos, std::string& out) {
    // On failure pos and out may already have changed, so callers drop both. The loop leaves
    // normally only at an unescaped quote; running off the end means the closing quote is missing.
    if (pos >= text.size() || text[pos] != '"')
        return false;
    ++pos;
    out.clear();
    while (pos < text.size()) {
        const char c = text[pos++];
        if (c == '"')
            return true;
        if (c == '\\' && pos < text.size())
            out += text[pos++];
        else
            out += c;
    }
    return false;
}

// Reads comma-separated bytes of one or two digits, with blanks allowed around them. "1, 0a" gives
// 01 0a; "012" fails, because after two digits a comma or the end must follow. Empty text succeeds
// with no bytes, which is how a value of length zero is stored.
bool ReadHexBytes(std::string_view text, std::vector<BYTE>& out) {
    out.clear();
    std::size_t pos = 0;
    auto skip = [&] {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
    };
    skip();
    if (pos == text.size())
        return true;
    for (;;) {
        skip();
        unsigned value = 0;
        int digits = 0;
        while (pos < text.size() && std::isxdigit(static_cast<unsigned char>(text[pos])) &&
               digits < 2) {
            const char c = text[pos++];
            // Setting bit 0x20 turns an upper-case letter into lower case, so 'F' and 'f' both
            // give 15.
            value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                           ? c - '0'
                                                           : (c | 0x20) - 'a' + 10);
            ++digits;
        }
        if (digits == 0)
            return false;
        out.push_back(static_cast<BYTE>(value));
        skip();
        if (pos == text.size())
            return true;
        if (text[pos] != ',')
            return false;
        ++pos;
        skip();
        if (pos == text.size())
            return true; // a trailing comma, as a cut continuation leaves it
    }
}

// Splits `"name"=data` or `@=data` (blanks around the `=` allowed) into the value's name
// (empty for `@`) and its data text; false for a line that is no value.
bool SplitValueLine(std::string_view line, std::string& name, std::string_view& data) {
    // The name is read as a quoted string before the = is looked for, so "a=b"=dword:1 has the
    // name a=b. The returned data is a view into line and lives no longer than it does.
    std::size_t pos = 0;
    name.clear();
    if (line.starts_with('@'))
        pos = 1;
    else if (!ReadQuoted(line, pos, name))
        return false;
    while (pos < line.size() && line[pos] == ' ')
        ++pos;
    if (pos >= line.size() || line[pos] != '=')
        return false;
    ++pos;
    while (pos < line.size() && line[pos] == ' ')
        ++pos;
    data = line.substr(pos);
    return true;
}

// Parses `"name"=data` or `@=data`; false for a line that is no value.
bool ParseValue(std::string_view line, Value& v) {
    // The prefixes dword: and hex must be in lower case, while the digits may be in either. On
    // false, v may be partly filled and must not be stored.
    std::string_view data;
    if (!SplitValueLine(line, v.name, data))
        return false;
    if (data.starts_with('"')) {
        std::string text;
        std::size_t p = 0;
        if (!ReadQuoted(data, p, text))
            return false;
        v.type = REG_SZ;
        v.data = SzData(text);
        return true;
    }
    if (data.starts_with("dword:")) {
        const std::string_view digits = data.substr(6);
        // Eight digits are the most a 32-bit DWORD can hold, so the sum below cannot overflow.
        // Fewer are accepted: dword:a is 10.
        if (digits.empty() || digits.size() > 8)
            return false;
        DWORD value = 0;
        for (char c : digits) {
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return false;
            value = value * 16 + static_cast<DWORD>(std::isdigit(static_cast<unsigned char>(c))
                                                        ? c - '0'
                                                        : (c | 0x20) - 'a' + 10);
        }
        v.type = REG_DWORD;
        v.data = DwordData(value);
        return true;
    }
    if (data.starts_with("hex:")) {
        v.type = REG_BINARY;
        return ReadHexBytes(data.substr(4), v.data);
    }
    if (data.starts_with("hex(")) {
        const auto close = data.find("):");
        // The type's digits start at offset 4, so close == 4 means there are none and close == 12
        // means eight, the most that fit a DWORD. In hex(7):61,00 close is 5 and the type is 7.
        if (close == std::string_view::npos || close == 4 || close > 12)
            return false;
        DWORD type = 0;
        for (char c : data.substr(4, close - 4)) {
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return false;
            type = type * 16 + static_cast<DWORD>(std::isdigit(static_cast<unsigned char>(c))
                                                      ? c - '0'
                                                      : (c | 0x20) - 'a' + 10);
        }
        v.type = type;
        return ReadHexBytes(data.substr(close + 2), v.data);
    }
    return false; // "-" (a deletion) or something unknown
}

// Whether a value line holds hex data, which may go on over the next lines.
bool IsHexValueLine(std::string_view line) {
    std::string name;
    std::string_view data;
    return SplitValueLine(line, name, data) && data.starts_with("hex");
}

// Also removes the carriage return that is left when a CRLF file is cut at its line feeds, so both
// kinds of line ending are read.
std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    return s;
}

// ---- The attached store -------------------------------------------------------------------

struct FileStamp {
    bool exists = false;
    ino_t ino = 0;
    off_t size = 0;
    std::int64_t mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const fs::path& p) {
    struct stat st;
    FileStamp s;
    if (::stat(p.c_str(), &st) != 0)
        return s;
    s.exists = true;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

// There is one of these per process. stamp describes the file as last read, written or refused,
// and the store belongs to dir, which need not be the current machine's folder until Attached has
// compared the two.
struct AttachedState {
    fs::path dir;
    FileStamp stamp;
    Store store;
    bool loaded = false;
    // Changes not yet in registry.reg, and since when.
    bool dirty = false;
    // Set by the first waiting change and not moved by later ones, so a steady run of changes
    // cannot keep putting off the write.
    std::chrono::steady_clock::time_point dirtySince;
    // registry.reg was changed under the process into something that cannot be read: the
    // store keeps what was read before, and nothing is written over the file.
    bool damaged = false;
};

AttachedState& State() {
    static AttachedState state;
    return state;
}

fs::path RegistryFile(const fs::path& dir) {
    return dir / "registry.reg";
}

} // namespace

// ---- Key ----------------------------------------------------------------------------------

Key* Key::Subkey(std::string_view name) const {
    const auto it = subkeys.find(Upper(name));
    return it == subkeys.end() ? nullptr : it->second.get();
}

namespace {

// Shared by all Store objects, not just the attached one, so loading a different folder also moves
// the count. Changes to values leave it alone.
std::uint64_t& Shape() {
    static std::uint64_t generation = 0;
    return generation;
}

} // namespace

std::uint64_t ShapeGeneration() {
    return Shape();
}

Key& Key::AddSubkey(std::string_view name) {
    // The index operator makes an empty slot for a new name, which is filled at once; a null
    // pointer must never stay in the map, since the tree walks dereference each entry. An existing
    // key keeps the letter case it was created with.
    auto& slot = subkeys[Upper(name)];
    if (!slot) {
        ++Shape();
        slot = std::make_unique<Key>();
        slot->name = std::string(name);
    }
    return *slot;
}

// Erasing the entry destroys the whole subtree, so any Key pointer into it becomes invalid. The
// count moves only when something was removed.
bool Key::RemoveSubkey(std::string_view name) {
    if (subkeys.erase(Upper(name)) == 0)
        return false;
    ++Shape();
    return true;
}

const Value* Key::FindValue(std::string_view name) const {
    const auto it = valueAt.find(Upper(name));
    return it == valueAt.end() ? nullptr : &values[it->second];
}

Value* Key::FindValue(std::string_view name) {
    // Casting const away is allowed because the object itself is not const here; it lets both
    // overloads share one lookup.
    return const_cast<Value*>(static_cast<const Key*>(this)->FindValue(name));
}

// An existing value keeps its place and the spelling of its name; only type and data change.
// Adding or removing a value can move the others in the vector, so pointers from FindValue should
// not be held across such a change.
void Key::SetValue(std::string_view name, DWORD type, std::vector<BYTE> data) {
    if (Value* v = FindValue(name)) {
        v->type = type;
        v->data = std::move(data);
        return;
    }
    // The index entry is made before the push, while values.size() is still the place the new
    // value will take.
    valueAt.emplace(Upper(name), values.size());
    values.push_back({std::string(name), type, std::move(data)});
}

bool Key::RemoveValue(std::string_view name) {
    const auto it = valueAt.find(Upper(name));
    if (it == valueAt.end())
        return false;
    const std::size_t at = it->second;
    valueAt.erase(it);
    values.erase(values.begin() + static_cast<std::ptrdiff_t>(at));
    // Values behind the removed one have moved down by one. With a, b, c at 0, 1, 2, removing b
    // leaves c at 1, and its index entry must follow or FindValue would return the wrong value or
    // read past the end.
    for (auto& [upper, place] : valueAt)
        if (place > at)
            --place;
    return true;
}

// ---- Paths --------------------------------------------------------------------------------

std::optional<KeyPath> ParseKeyPath(std::string_view fullPath) {
    const auto slash = fullPath.find('\\');
    const std::string root = Upper(fullPath.substr(0, slash));
    const std::string_view rest =
        slash == std::string_view::npos ? std::string_view() : fullPath.substr(slash + 1);
    KeyPath path;
    if (root == "HKEY_LOCAL_MACHINE" || root == "HKLM") {
        path.hive = Hive::LocalMachine;
    } else if (root == "HKEY_USERS" || root == "HKU") {
        path.hive = Hive::Users;
    } else if (root == "HKEY_CURRENT_USER" || root == "HKCU") {
        path.hive = Hive::CurrentUser;
    } else if (root == "HKEY_CLASSES_ROOT" || root == "HKCR") {
        // HKEY_CLASSES_ROOT has no tree of its own: HKCR\.txt becomes LocalMachine with the names
        // SOFTWARE, Classes, .txt. It is therefore written back under HKEY_LOCAL_MACHINE.
        path.hive = Hive::LocalMachine;
        path.names = {"SOFTWARE", "Classes"};
    } else {
        return std::nullopt;
    }
    bool ok = true;
    for (std::string& name : SplitPath(rest, ok))
        path.names.push_back(std::move(name));
    if (!ok)
        return std::nullopt;
    return path;
}

std::string HiveName(Hive hive) {
    return kHiveNames[static_cast<int>(hive)];
}

// Joins the names just as they stand in path, without looking in a store. To show the stored
// letter case, pass the result of StoredNames.
std::string FormatKeyPath(const KeyPath& path) {
    std::string out = HiveName(path.hive);
    for (const std::string& name : path.names)
        out += "\\" + name;
    return out;
}

// ---- Store --------------------------------------------------------------------------------

Store::Store() {
    // A new store counts as a new shape. All three roots exist from here on, which is why Find and
    // Create use them without a null test; a store that has been moved from has lost them.
    ++Shape();
    for (int i = 0; i < 3; ++i) {
        roots_[i] = std::make_unique<Key>();
        roots_[i]->name = kHiveNames[i];
    }
}

Key* Store::Find(const KeyPath& path) const {
    Key* key = roots_[static_cast<int>(path.hive)].get();
    for (const std::string& name : path.names) {
        key = key->Subkey(name);
        if (!key)
            return nullptr;
    }
    return key;
}

Key& Store::Create(const KeyPath& path) {
    Key* key = roots_[static_cast<int>(path.hive)].get();
    for (const std::string& name : path.names)
        key = &key->AddSubkey(name);
    return *key;
}

// A path without names is a hive root and is refused, as the roots must stay. Removal goes through
// the parent because the parent's map owns the key.
bool Store::RemoveTree(const KeyPath& path) {
    if (path.names.empty())
        return false;
    KeyPath parent = path;
    parent.names.pop_back();
    Key* p = Find(parent);
    return p && p->RemoveSubkey(path.names.back());
}

KeyPath Store::StoredNames(const KeyPath& path) const {
    KeyPath out{path.hive, {}};
    const Key* key = roots_[static_cast<int>(path.hive)].get();
    for (const std::string& name : path.names) {
        // Once a name is missing, key stays null and the remaining names are copied as given, so
        // the result always has as many names as path.
        key = key ? key->Subkey(name) : nullptr;
        out.names.push_back(key ? key->name : name);
    }
    return out;
}

std::string Store::Text() const {
    std::string out = "REGEDIT4\r\n\r\n";
    for (const auto& root : roots_)
        WriteKey(out, *root, root->name, true);
    return out;
}

// Every line must be understood: a file read in part would be written back smaller at the
// next change, and what was not understood would be lost.
Store Store::Parse(std::string_view text) {
    Store store;
    Key* current = nullptr;
    std::size_t pos = 0;
    int number = 0; // of the line last read
    auto nextLine = [&](std::string_view& line) {
        if (pos >= text.size())
            return false;
        const auto nl = text.find('\n', pos);
        const auto end = nl == std::string_view::npos ? text.size() : nl;
        line = TrimRight(text.substr(pos, end - pos));
        // Steps over the line feed. Text that ends in one leaves pos at the size, so no extra
        // empty line is reported.
        pos = end == text.size() ? end : end + 1;
        ++number;
        return true;
    };
    auto refuse = [&](int line, const std::string& why) {
        throw ParseError("line " + std::to_string(line) + ": " + why);
    };
    std::string_view raw;
    bool header = false;
    while (nextLine(raw)) {
        // Joining continued lines moves number on, so the value's first line is kept here for the
        // error messages.
        const int first = number;
        std::string line(TrimLeft(raw));
        if (line.find('\0') != std::string::npos)
            refuse(first, "a zero byte: this is not REGEDIT4 text");
        if (!header) {
            // A byte order mark or blank lines may come before the header, nothing else.
            if (line.starts_with("\xEF\xBB\xBF"))
                line.erase(0, 3);
            if (line.empty())
                continue;
            if (line != "REGEDIT4")
                refuse(first, "the file does not begin with REGEDIT4");
            header = true;
            continue;
        }
        // Hex data goes on over lines that end with a backslash.
        while (!line.empty() && line.back() == '\\' && IsHexValueLine(line)) {
            line.pop_back();
            std::string_view more;
            if (!nextLine(more))
                refuse(first, "the value's data goes on past the end of the file");
            line += TrimLeft(more);
        }
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            if (line.back() != ']')
                refuse(first, "a key line without its closing ]");
            if (line.size() > 1 && line[1] == '-')
                refuse(first, "a key to delete: registry.reg holds keys, not changes");
            // Cuts off the brackets. The size is at least 2 here, since a lone [ has already
            // failed the test for a closing ].
            const auto path = ParseKeyPath(std::string_view(line).substr(1, line.size() - 2));
            if (!path)
                refuse(first, "\"" + line +
                                  "\" is not a key of HKEY_LOCAL_MACHINE, "
                                  "HKEY_USERS, HKEY_CURRENT_USER or HKEY_CLASSES_ROOT");
            current = &store.Create(*path);
            continue;
        }
        if (!current)
            refuse(first, "a value before the first key");
        Value v;
        if (!ParseValue(line, v))
            refuse(first, "a value that cannot be read (a missing quote, or data that is not "
                          "\"text\", dword: or hex:)");
        current->SetValue(v.name, v.type, std::move(v.data));
    }
    // Text holding only blank lines or a byte order mark never showed a header and is refused;
    // text of length zero gives an empty store.
    if (!header && !text.empty())
        refuse(number, "the file does not begin with REGEDIT4");
    return store;
}

// ---- The attached machine ------------------------------------------------------------------

Store LoadMachine(const fs::path& machineDir) {
    const fs::path file = RegistryFile(machineDir);
    std::error_code ec;
    if (!fs::exists(file, ec))
        return Store();
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    if (!in || !(ss << in.rdbuf()) || in.bad())
        throw MachineError(file.string() + ": cannot be read");
    try {
        return Store::Parse(ss.str());
    } catch (const ParseError& e) {
        throw MachineError(file.string() + ", " + e.what() +
                           "; the registry is left as it is, mend or replace the file");
    }
}

bool SaveMachine(const fs::path& machineDir, const Store& store) {
    const fs::path file = RegistryFile(machineDir);
    // The temporary file lies in the same folder so that the rename stays within one file system
    // and replaces the old file in a single step. If writing fails, registry.reg has not been
    // touched.
    const fs::path temp = machineDir / ".registry.reg.new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << store.Text();
        // Flushing here brings out write errors before the rename; a stream that failed to open
        // fails this test as well. The inner block then closes the file before it is moved.
        if (!out.flush())
            return false;
    }
    std::error_code ec;
    fs::rename(temp, file, ec);
    return !ec;
}

void Reload() {
    AttachedState& s = State();
    const fs::path dir = CurrentMachine().dir();
    // The stamp is taken before the file is read. If another process writes in between, the stored
    // stamp is already out of date and the next Attached reads again; taken afterwards, it could
    // hide that write.
    const FileStamp stamp = StampOf(RegistryFile(dir));
    // This may throw, so it comes before any change to s. Attached relies on that: after a failure
    // the former store is still whole.
    Store store = LoadMachine(dir);
    s.store = std::move(store);
    ++Shape();
    s.dir = dir;
    s.stamp = stamp;
    s.loaded = true;
    s.damaged = false;
    s.dirty = false;
}

namespace {

// How long a change may wait in memory before a registry call writes it.
constexpr std::chrono::seconds kLazyWrite{1};

// Writes the waiting changes when they have waited long enough.
void LazyWrite() {
    AttachedState& s = State();
    if (s.dirty && std::chrono::steady_clock::now() - s.dirtySince >= kLazyWrite)
        FlushAttached();
}

} // namespace

// A reload replaces the whole tree, so Key and Value pointers taken from it should not be kept
// across another call of this function.
Store& Attached() {
    AttachedState& s = State();
    const fs::path dir = CurrentMachine().dir();
    const FileStamp stamp = StampOf(RegistryFile(dir));
    if (!s.loaded || s.dir != dir || !(s.stamp == stamp)) {
        try {
            Reload();
        } catch (const MachineError& e) {
            // A Win32 call cannot refuse the machine: it goes on with what it had, and
            // the file is never written while it cannot be read.
            if (!s.damaged)
                std::fprintf(stderr,
                             "simulated machine: %s (changed while the program ran: it goes on "
                             "with the registry read before, which is not written until the "
                             "file reads again)\n",
                             e.what());
            // The store that was read belongs to a different folder and must not be shown as this
            // machine's, so an empty one takes its place and its waiting changes are dropped.
            if (s.dir != dir) {
                s.store = Store();
                s.dirty = false;
            }
            s.dir = dir;
            // Remembering the stamp of the unreadable file keeps each later call from parsing it
            // again. The next change to the file triggers a new Reload, and a successful one
            // clears damaged.
            s.stamp = stamp;
            s.loaded = true;
            s.damaged = true;
        }
    }
    LazyWrite();
    return s.store;
}

// Call this after changing the attached store. True means that the change is recorded, not that it
// is on disk: the outcome of a write started by LazyWrite is not passed on.
bool SaveAttached() {
    AttachedState& s = State();
    if (!s.loaded)
        return true;
    if (s.damaged || CurrentMachine().viewOnly)
        return false;
    if (!s.dirty) {
        s.dirty = true;
        s.dirtySince = std::chrono::steady_clock::now();
    }
    LazyWrite();
    return true;
}

bool FlushAttached() {
    AttachedState& s = State();
    if (!s.loaded || !s.dirty)
        return true;
    if (s.damaged || !IsAttached() || CurrentMachine().viewOnly)
        return false;
    const bool ok = SaveMachine(s.dir, s.store);
    // Takes the stamp of the file just written, so that the next Attached does not mistake the
    // process's own write for an outside change and reload. After a failed write dirty stays set,
    // and a later call tries again.
    s.stamp = StampOf(RegistryFile(s.dir));
    if (ok)
        s.dirty = false;
    return ok;
}

// Returns a copy, so the result stays valid when a later call changes or reloads the store.
std::optional<Value> GetValue(std::string_view keyPath, std::string_view valueName) {
    const auto path = ParseKeyPath(keyPath);
    if (!path)
        return std::nullopt;
    const Key* key = Attached().Find(*path);
    const Value* v = key ? key->FindValue(valueName) : nullptr;
    if (!v)
        return std::nullopt;
    return *v;
}

bool SetValue(std::string_view keyPath, std::string_view valueName, DWORD type,
              std::vector<BYTE> data) {
    const auto path = ParseKeyPath(keyPath);
    if (!path)
        return false;
    Attached().Create(*path).SetValue(valueName, type, std::move(data));
    return SaveAttached();
}

bool DeleteValue(std::string_view keyPath, std::string_view valueName) {
    const auto path = ParseKeyPath(keyPath);
    Key* key = path ? Attached().Find(*path) : nullptr;
    // A missing key or value returns false before SaveAttached, so nothing is marked as changed.
    if (!key || !key->RemoveValue(valueName))
        return false;
    return SaveAttached();
}

bool KeyExists(std::string_view keyPath) {
    const auto path = ParseKeyPath(keyPath);
    return path && Attached().Find(*path);
}

bool CreateKey(std::string_view keyPath) {
    const auto path = ParseKeyPath(keyPath);
    if (!path)
        return false;
    // An existing key is success without a save, which spares rewriting the file when nothing
    // changed.
    if (Attached().Find(*path))
        return true;
    Attached().Create(*path);
    return SaveAttached();
}

bool DeleteKeyTree(std::string_view keyPath) {
    const auto path = ParseKeyPath(keyPath);
    if (!path || !Attached().RemoveTree(*path))
        return false;
    return SaveAttached();
}

std::vector<std::string> SubkeyNames(std::string_view keyPath) {
    std::vector<std::string> names;
    const auto path = ParseKeyPath(keyPath);
    // The map's keys are upper case, so the name is taken from the key itself to give the case it
    // was created with.
    if (const Key* key = path ? Attached().Find(*path) : nullptr)
        for (const auto& [upper, sub] : key->subkeys)
            names.push_back(sub->name);
    return names;
}

std::vector<Value> Values(std::string_view keyPath) {
    const auto path = ParseKeyPath(keyPath);
    const Key* key = path ? Attached().Find(*path) : nullptr;
    return key ? key->values : std::vector<Value>();
}

// ---- Value data ---------------------------------------------------------------------------

std::vector<BYTE> SzData(std::string_view text) {
    std::vector<BYTE> data(text.begin(), text.end());
    data.push_back(0);
    return data;
}

std::vector<BYTE> DwordData(DWORD value) {
    // Lowest byte first, whatever the host's byte order: 0x12345678 is stored as 78 56 34 12, and
    // DwordValue puts it together the same way.
    return {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
            static_cast<BYTE>(value >> 24)};
}

// Each string gets its zero and one more ends the list: {"a", "b"} gives 61 00 62 00 00, and an
// empty list a single 00. An empty string inside the list reads back as its end, so {"a", "", "b"}
// returns as {"a"}.
std::vector<BYTE> MultiSzData(const std::vector<std::string>& strings) {
    std::vector<BYTE> data;
    for (const std::string& s : strings) {
        data.insert(data.end(), s.begin(), s.end());
        data.push_back(0);
    }
    data.push_back(0);
    return data;
}

std::string SzString(const std::vector<BYTE>& data) {
    std::string s(data.begin(), data.end());
    const auto zero = s.find('\0');
    return zero == std::string::npos ? s : s.substr(0, zero);
}

std::vector<std::string> MultiSzStrings(const std::vector<BYTE>& data) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < data.size()) {
        std::size_t end = pos;
        // Stops at the end of the data as well as at a zero, so a last string without its
        // terminator is still returned: 61 00 62 gives "a" and "b".
        while (end < data.size() && data[end] != 0)
            ++end;
        if (end == pos)
            break;
        out.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(pos),
                         data.begin() + static_cast<std::ptrdiff_t>(end));
        pos = end + 1;
    }
    return out;
}

std::optional<DWORD> DwordValue(const std::vector<BYTE>& data) {
    if (data.size() != 4)
        return std::nullopt;
    // Each byte is widened to DWORD before its shift; otherwise it would be promoted to int, and a
    // top byte of 80 or more would be shifted into the sign bit.
    return static_cast<DWORD>(data[0]) | static_cast<DWORD>(data[1]) << 8 |
           static_cast<DWORD>(data[2]) << 16 | static_cast<DWORD>(data[3]) << 24;
}

} // namespace sim::registry
