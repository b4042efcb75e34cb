// Program Manager: the group store and the execute commands.
#include "progman.h"

#include "sim/kernel/charset.h"
#include "sim/kernel/ini.h"
#include "sim/kernel/machine.h"
#include "sim/kernel/modules.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace sim::progman {
namespace {

// Line breaks count as blanks, so commands and the gaps between their parts may spread over
// several lines. ReadArgument is stricter once an argument has begun.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void SkipBlanks(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
}

// One argument: blanks around it dropped; double quotes protect commas, parentheses and
// brackets. An argument that is one quoted string loses its quotes ("Setup Notes"); quotes
// inside a longer argument stay, as a command line needs them ("C:\A B\x.exe" -q). A line
// break belongs to no argument.
std::optional<std::string> ReadArgument(std::string_view text, std::size_t& pos) {
    // Line breaks before the argument are skipped here; one after its first character makes the
    // loop below refuse the command.
    SkipBlanks(text, pos);
    std::string arg;
    bool quoted = false;
    // Counts opening quotes. Together with unquotedText it tells one quoted string from a command
    // line that merely contains quotes.
    int quotedRuns = 0;
    bool unquotedText = false;
    while (pos < text.size()) {
        const char c = text[pos];
        // Tested before the quote handling, so that a line break inside quotes is refused too.
        if (c == '\r' || c == '\n')
            return std::nullopt;
        if (c == '"') {
            quoted = !quoted;
            if (quoted)
                ++quotedRuns;
            arg += c;
            ++pos;
            continue;
        }
        // The comma or closing parenthesis is left at pos, because ReadCommand looks at it to
        // decide whether another argument follows.
        if (!quoted) {
            if (c == ',' || c == ')')
                break;
            if (c == '(' || c == '[' || c == ']')
                return std::nullopt;
        }
        if (!quoted && !IsBlank(c))
            unquotedText = true;
        arg += c;
        ++pos;
    }
    if (quoted)
        return std::nullopt; // the text ended inside quotes
    // Blanks inside quotes survive this, since the closing quote is then the last character.
    while (!arg.empty() && IsBlank(arg.back()))
        arg.pop_back();
    // "Setup Notes" with its quotes has 13 characters, so substr(1, 11) leaves the bare text. A
    // pair of quotes with nothing between them becomes an empty argument, the same as one left
    // out.
    if (quotedRuns == 1 && !unquotedText && arg.size() >= 2 && arg.front() == '"' &&
        arg.back() == '"')
        return arg.substr(1, arg.size() - 2);
    return arg;
}

// Empty text means "not given" and yields nullopt without touching bad. Malformed text sets bad,
// which is never cleared here, so a caller can pass one flag through several calls and test it
// once at the end.
std::optional<int> Number(const std::string& text, bool& bad) {
    if (text.empty())
        return std::nullopt;
    std::size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    // A lone sign has no digits after it and is refused here; the loop below would find nothing to
    // object to.
    if (i == text.size() || text.size() > 10)
        bad = true;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            bad = true;
    }
    if (bad)
        return std::nullopt;
    return std::stoi(text);
}

// Makes a missing argument look like an empty one, so optional trailing arguments need no size
// check. The static string gives the returned reference something lasting to refer to.
const std::string& Arg(const Command& c, std::size_t i) {
    static const std::string empty;
    return i < c.args.size() ? c.args[i] : empty;
}

// The item name Program Manager gives a command line without one: the program's file
// title without its extension.
std::string DefaultName(const std::string& commandLine) {
    // For "C:\A B\x.exe" -q the closing quote is at index 13, so 12 characters are taken; cutting
    // after the last backslash gives x.exe, and dropping the extension gives x.
    std::string program;
    if (!commandLine.empty() && commandLine[0] == '"') {
        const std::size_t end = commandLine.find('"', 1);
        // Without a closing quote the count stays npos and substr takes the rest of the line.
        program = commandLine.substr(1, end == std::string::npos ? end : end - 1);
    } else {
        program = commandLine.substr(0, commandLine.find_first_of(" \t"));
    }
    const std::size_t slash = program.find_last_of("\\/:");
    std::string title = slash == std::string::npos ? program : program.substr(slash + 1);
    const std::size_t dot = title.rfind('.');
    // A dot in first place is not taken for an extension, since cutting there would leave no name.
    if (dot != std::string::npos && dot > 0)
        title.erase(dot);
    return title;
}

bool Is(const Command& c, const char* name) {
    return charset::EqualNoCase(c.name, name);
}

// The item is built and checked in full before the group is touched, so a refused AddItem changes
// neither the item list nor replaceAt.
bool AddItem(Groups& groups, const Command& c) {
    Group* group = groups.Find(groups.active);
    if (!group || c.args.empty() || c.args.size() > 10 || Arg(c, 0).empty())
        return false;
    Item item;
    item.commandLine = Arg(c, 0);
    item.name = Arg(c, 1).empty() ? DefaultName(item.commandLine) : Arg(c, 1);
    item.iconPath = Arg(c, 2);
    bool bad = false;
    item.iconIndex = Number(Arg(c, 3), bad).value_or(0);
    item.x = Number(Arg(c, 4), bad);
    item.y = Number(Arg(c, 5), bad);
    item.defaultFolder = Arg(c, 6);
    item.hotKey = Number(Arg(c, 7), bad);
    item.minimize = Number(Arg(c, 8), bad).value_or(0) != 0;
    // The value is dropped, but the call still sets bad for malformed text, which refuses the
    // command.
    Number(Arg(c, 9), bad); // separate memory space: meaningless on this machine
    // A position needs both coordinates or neither. The name can still be empty here when the
    // program path ends in a separator and DefaultName finds no title.
    if (bad || item.x.has_value() != item.y.has_value() || item.name.empty())
        return false;
    // New items go to the end unless ReplaceItem left a place. With items A, B, C, replacing B
    // leaves A, C and replaceAt 1, so the next item lands between them. An index equal to the size
    // is valid: it is what replacing the last item leaves.
    std::size_t at = group->items.size();
    if (groups.replaceAt && *groups.replaceAt <= at)
        at = *groups.replaceAt;
    // The place serves one AddItem; a second one appends again.
    groups.replaceAt.reset();
    group->items.insert(group->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    return true;
}

// Finds an item of the active group by name; nullopt when there is none.
std::optional<std::size_t> FindItem(const Groups& groups, const std::string& name) {
    const Group* group = groups.Find(groups.active);
    if (!group || name.empty())
        return std::nullopt;
    // With duplicate names the first item wins. The index is returned, not a pointer, because
    // Apply keeps it as replaceAt.
    for (std::size_t i = 0; i < group->items.size(); ++i) {
        if (charset::EqualNoCase(group->items[i].name, name))
            return i;
    }
    return std::nullopt;
}

// ---- The store's text form --------------------------------------------------------------

std::string Escape(std::string_view s) {
    // Tabs separate fields and line feeds end records, so neither may appear raw in a value. The
    // backslash is doubled as well: otherwise C:\new would come back with a line feed in place of
    // \n.
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string Unescape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A backslash that ends the field has nothing to escape and is kept.
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        // A backslash before anything else is itself, so hand-written paths read as meant.
        const char n = s[i + 1];
        if (n != 't' && n != 'n' && n != 'r' && n != '\\') {
            out += '\\';
            continue;
        }
        ++i;
        out += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    }
    return out;
}

// Splits first and unescapes each field afterwards, so an escaped tab does not start a new field.
// The result has at least one field even for an empty line, which lets Parse read f[0] unchecked.
std::vector<std::string> SplitTabs(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        // For the last field tab is npos; the length is then larger than what remains and substr
        // stops at the end of the line.
        fields.push_back(Unescape(line.substr(start, tab - start)));
        if (tab == std::string_view::npos)
            break;
        start = tab + 1;
    }
    return fields;
}

// No value is written as an empty field, which Number reads back as no value, so an absent
// position does not turn into 0.
std::string OptionalNumber(const std::optional<int>& n) {
    return n ? std::to_string(*n) : std::string();
}

std::optional<int> ReadOptional(const std::string& s, bool& bad) {
    return Number(s, bad);
}

} // namespace

// The pointer goes into the groups vector: adding or erasing a group can make it invalid, so look
// the group up again afterwards. An empty active name finds nothing, as CreateGroup and Parse
// accept no group without a name.
Group* Groups::Find(std::string_view name) {
    for (Group& g : groups) {
        if (charset::EqualNoCase(g.name, name))
            return &g;
    }
    return nullptr;
}

// The cast is sound because the other overload changes nothing; it only hands out a pointer, which
// becomes const again here.
const Group* Groups::Find(std::string_view name) const {
    return const_cast<Groups*>(this)->Find(name);
}

std::optional<Command> ReadCommand(std::string_view text, std::size_t& pos, bool& atEnd) {
    atEnd = false;
    SkipBlanks(text, pos);
    if (pos == text.size()) {
        atEnd = true;
        return std::nullopt;
    }
    // atEnd stays false from here on, which is how Execute tells a malformed command from the end
    // of the text.
    if (text[pos] != '[')
        return std::nullopt;
    ++pos;
    SkipBlanks(text, pos);
    Command command;
    while (pos < text.size() &&
           ((text[pos] >= 'A' && text[pos] <= 'Z') || (text[pos] >= 'a' && text[pos] <= 'z')))
        command.name += text[pos++];
    if (command.name.empty())
        return std::nullopt;
    SkipBlanks(text, pos);
    if (pos < text.size() && text[pos] == '(') {
        ++pos;
        while (true) {
            std::optional<std::string> arg = ReadArgument(text, pos);
            // Reaching the end means the closing parenthesis is missing. The test must come before
            // text[pos++] below, which reads the character at pos.
            if (!arg || pos == text.size())
                return std::nullopt;
            command.args.push_back(std::move(*arg));
            // Steps over the comma or the parenthesis. After a comma another argument is read even
            // if nothing is there, so (a,) gives two arguments, the second empty.
            if (text[pos++] == ')')
                break;
        }
        SkipBlanks(text, pos);
    }
    if (pos == text.size() || text[pos] != ']')
        return std::nullopt;
    ++pos;
    return command;
}

// Each branch checks its arguments before it changes groups. replaceAt is an index into the active
// group's items, so commands that choose another group or delete an item must clear it.
bool Apply(Groups& groups, const Command& c, bool& exitRequested) {
    if (Is(c, "CreateGroup")) {
        // CreateGroup(name[,group file][,common group flag])
        if (c.args.empty() || c.args.size() > 3 || Arg(c, 0).empty())
            return false;
        // An existing group keeps its items and show command; CreateGroup then only makes it
        // active. The second and third arguments are counted but not used.
        if (!groups.Find(Arg(c, 0)))
            groups.groups.push_back(Group{Arg(c, 0), 1, {}});
        // Looked up again because push_back may have moved the groups. The stored spelling is
        // taken, so creating "games" when "Games" exists makes "Games" active.
        groups.active = groups.Find(Arg(c, 0))->name;
        groups.replaceAt.reset();
        return true;
    }
    if (Is(c, "ShowGroup")) {
        // ShowGroup(name,show command[,common group flag])
        bool bad = false;
        const std::optional<int> show = Number(Arg(c, 1), bad);
        Group* group = groups.Find(Arg(c, 0));
        if (c.args.size() < 2 || c.args.size() > 3 || bad || !show || !group)
            return false;
        group->showCommand = *show;
        groups.active = group->name;
        groups.replaceAt.reset();
        return true;
    }
    if (Is(c, "DeleteGroup")) {
        // DeleteGroup(name[,common group flag])
        if (c.args.empty() || c.args.size() > 2)
            return false;
        for (auto it = groups.groups.begin(); it != groups.groups.end(); ++it) {
            if (charset::EqualNoCase(it->name, Arg(c, 0))) {
                // Must come before the erase, which destroys the name compared here. With no
                // active group, item commands are refused until CreateGroup or ShowGroup chooses
                // one.
                if (charset::EqualNoCase(groups.active, it->name)) {
                    groups.active.clear();
                    groups.replaceAt.reset();
                }
                groups.groups.erase(it);
                return true;
            }
        }
        return false;
    }
    if (Is(c, "AddItem"))
        return AddItem(groups, c);
    if (Is(c, "ReplaceItem") || Is(c, "DeleteItem")) {
        if (c.args.size() != 1)
            return false;
        const std::optional<std::size_t> at = FindItem(groups, Arg(c, 0));
        if (!at)
            return false;
        // Cannot be null: FindItem has just found an item in this same active group.
        Group* group = groups.Find(groups.active);
        group->items.erase(group->items.begin() + static_cast<std::ptrdiff_t>(*at));
        if (Is(c, "ReplaceItem"))
            groups.replaceAt = *at;
        else
            groups.replaceAt.reset();
        return true;
    }
    if (Is(c, "Reload")) {
        // Reload[(name)]: the groups are read from the store anyway.
        return c.args.size() <= 1 && (Arg(c, 0).empty() || groups.Find(Arg(c, 0)));
    }
    if (Is(c, "ExitProgman")) {
        if (c.args.size() > 1)
            return false;
        // Only the wish is recorded. Later commands in the string still run, and
        // DdeClientTransaction saves the groups before it calls Exit.
        exitRequested = true;
        return true;
    }
    return false;
}

bool Execute(Groups& groups, std::string_view text, bool& exitRequested) {
    std::size_t pos = 0;
    bool any = false;
    while (true) {
        bool atEnd = false;
        const std::optional<Command> command = ReadCommand(text, pos, atEnd);
        // Tested first, because ReadCommand returns nullopt both at the end and for a malformed
        // command. The result is false if no command came before the end.
        if (atEnd)
            return any;
        if (!command || !Apply(groups, *command, exitRequested))
            return false;
        any = true;
    }
}

// ---- The store --------------------------------------------------------------------------

std::string Format(const Groups& groups) {
    // Items follow their group's line, since Parse puts an item into the group read last.
    // replaceAt is not written, so a place left by ReplaceItem lasts only as long as the Groups
    // object in memory.
    std::ostringstream out;
    out << "# Program Manager's groups: active, group and item lines (platform/sim/shell)\r\n";
    if (!groups.active.empty())
        out << "active\t" << Escape(groups.active) << "\r\n";
    for (const Group& g : groups.groups) {
        out << "group\t" << Escape(g.name) << "\t" << g.showCommand << "\r\n";
        for (const Item& i : g.items) {
            out << "item\t" << Escape(i.name) << "\t" << Escape(i.commandLine) << "\t"
                << Escape(i.iconPath) << "\t" << i.iconIndex << "\t" << OptionalNumber(i.x) << "\t"
                << OptionalNumber(i.y) << "\t" << Escape(i.defaultFolder) << "\t"
                << OptionalNumber(i.hotKey) << "\t" << (i.minimize ? 1 : 0) << "\r\n";
        }
    }
    return out.str();
}

// Field counts include the record's tag: 2 for active, 3 for group, 10 for item. Adding a field to
// Format means changing the count here as well.
Groups Parse(std::string_view text, std::vector<std::string>* errors) {
    Groups groups;
    std::size_t start = 0;
    int lineNumber = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Counted before blank and comment lines are skipped, so the number reported matches the
        // one an editor shows.
        ++lineNumber;
        // Files edited with plain line feeds read the same as those Format writes.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> f = SplitTabs(line);
        bool bad = false;
        if (f[0] == "active" && f.size() == 2) {
            // Not checked against the groups, which come later in the file. If the name matches
            // none, Find returns null and item commands are refused.
            groups.active = f[1];
        } else if (f[0] == "group" && f.size() == 3 && !f[1].empty()) {
            const std::optional<int> show = ReadOptional(f[2], bad);
            if (!bad)
                groups.groups.push_back(Group{f[1], show.value_or(1), {}});
        } else if (f[0] == "item" && f.size() == 10 && !groups.groups.empty()) {
            Item i;
            i.name = f[1];
            i.commandLine = f[2];
            i.iconPath = f[3];
            i.iconIndex = ReadOptional(f[4], bad).value_or(0);
            i.x = ReadOptional(f[5], bad);
            i.y = ReadOptional(f[6], bad);
            i.defaultFolder = f[7];
            i.hotKey = ReadOptional(f[8], bad);
            i.minimize = ReadOptional(f[9], bad).value_or(0) != 0;
            // One malformed number drops the whole item, not just the field.
            if (!bad)
                groups.groups.back().items.push_back(std::move(i));
        } else {
            bad = true;
        }
        if (bad && errors)
            errors->push_back("line " + std::to_string(lineNumber) + " cannot be read");
    }
    return groups;
}

std::filesystem::path StoreFile() {
    return CurrentMachine().dir() / kStoreFile;
}

Groups Load() {
    std::ifstream in(StoreFile(), std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<std::string> errors;
    // Good lines are kept when others fail. Skipped lines are not part of the result, so the next
    // Save writes the store without them.
    Groups groups = Parse(text.str(), &errors);
    for (const std::string& e : errors)
        std::fprintf(stderr, "simulated machine: %s: %s\n", StoreFile().string().c_str(),
                     e.c_str());
    return groups;
}

bool Save(const Groups& groups) {
    const std::filesystem::path file = StoreFile();
    // The new text goes to a file beside the store and then takes its place by renaming, so a
    // failed write leaves the old store as it was.
    const std::filesystem::path temp = file.string() + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << Format(groups);
        // Catches a file that could not be opened as well as a failed write, since both leave the
        // stream in a failed state. The block closes the stream before the rename, which Windows
        // may refuse for an open file.
        if (!out.flush())
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    return !ec;
}

bool IsRunning() {
    // The recorded run state comes before the configuration: after ExitProgman it says exited, and
    // Program Manager stays down even when it is the configured shell. Any other state leaves the
    // answer to the Shell setting.
    const std::string state = ProgramRunState(kProgmanProgram);
    if (state == "running")
        return true;
    if (state == "exited")
        return false;
    return charset::EqualNoCase(CurrentMachine().config().GetOr("programs", "Shell", ""),
                                "progman");
}

bool AcknowledgesExecute() {
    const std::string answer =
        charset::ToLower(CurrentMachine().config().GetOr("programs", "ProgmanExecute", "now"));
    if (answer != "now" && answer != "never")
        std::fprintf(stderr,
                     "simulated machine: machine.ini [programs]: ProgmanExecute=%s is not now "
                     "or never; taken as now\n",
                     answer.c_str());
    // Compared with never, not with now, so that an unknown value counts as now, as the message
    // says.
    return answer != "never";
}

void Exit() {
    // The state has to be recorded as exited, not just emptied: with an empty one IsRunning would
    // go by the Shell setting and could still answer true.
    SetProgramRunState(kProgmanProgram, "exited");
}

} // namespace sim::progman
