// ntsim snapshot and ntsim diff.
#include "diff.h"

#include "files.h"

#include "programs_view.h"
#include "registry_view.h"
#include "restart.h"
#include "sim/restart.h"
#include "sim/sim.h"
#include "win32/win32.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <set>
#include <system_error>

namespace ntsim {
namespace {
namespace fs = std::filesystem;

// Works on its own copy, byte by byte; the cast to unsigned char is needed because std::toupper is
// undefined for negative values. The result serves only as a map key or for comparison, while
// items keep the spelling they came with.
std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void Add(View& view, Item item) {
    // The map key is the upper-cased name, so the same item in two states meets under one key even
    // if its letter case changed. With "Run" already stored, a second "RUN" gets the key "RUN\x01"
    // and sorts right after it.
    std::string key = Upper(item.name);
    // Names that differ only in letter case cannot both exist on the machine; should
    // they, neither hides the other.
    while (view.count(key))
        key += '\x01';
    view.emplace(std::move(key), std::move(item));
}

// The file version of a PE file's version resource, `a.b.c.d`; "" when it has none.
std::string FileVersion(const std::string& path) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    if (size == 0)
        return "";
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoA(path.c_str(), 0, size, block.data()))
        return "";
    // VerQueryValueA makes info point into block, so block has to stay alive until the string is
    // built.
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), "\\", reinterpret_cast<LPVOID*>(&info), &length) ||
        info == nullptr || length < sizeof(VS_FIXEDFILEINFO))
        return "";
    // Each DWORD carries two parts, high word first: MS 0x00050001 and LS 0x0A280000 give
    // "5.1.2600.0".
    return std::to_string(HIWORD(info->dwFileVersionMS)) + "." +
           std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(info->dwFileVersionLS)) + "." +
           std::to_string(LOWORD(info->dwFileVersionLS));
}

// Walks a folder depth first. The folder argument must end with a backslash, because both the
// search pattern and the entry paths are made by plain concatenation. The recursion has no check
// of its own for "." and "..", so it relies on FolderEntries not returning them.
void ReadFolder(const std::string& folder, View& view) {
    for (const WIN32_FIND_DATAA& e : FolderEntries(folder + "*.*")) {
        const std::string path = folder + e.cFileName;
        Item item;
        if (e.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // The trailing backslash keeps a folder's key apart from that of a file with the same
            // path, so a file replaced by a folder shows as one removal and one addition, not as a
            // change.
            item.name = path + "\\";
            item.properties = {{"type", "folder"},
                               {"attributes", FormatAttributes(e.dwFileAttributes)}};
            Add(view, std::move(item));
            ReadFolder(path + "\\", view);
            continue;
        }
        item.name = path;
        const unsigned long long size = EntrySize(e);
        item.properties.push_back({"size", std::to_string(size)});
        if (const std::string version = FileVersion(path); !version.empty())
            item.properties.push_back({"version", version});
        item.properties.push_back({"attributes", FormatAttributes(e.dwFileAttributes)});
        // The false clears the summary flag: time and contents are still compared between two
        // states, but Summary leaves them out of the row for an added or removed file.
        item.properties.push_back({"time", FormatTime(e.ftLastWriteTime), false});
        unsigned long long read = 0;
        std::string digest;
        unsigned long error = 0;
        // A file that can't be read gets the error as its contents instead of being dropped. The
        // conditional calls ReadFileDigest first, so digest and error are filled in before either
        // is used. The same error in both states compares as equal.
        item.properties.push_back({"contents",
                                   ReadFileDigest(path, read, digest, error)
                                       ? digest
                                       : "(cannot be read, error " + std::to_string(error) + ")",
                                   false});
        Add(view, std::move(item));
    }
}

View ReadFiles() {
    View view;
    for (const Drive& d : Drives()) {
        // The drive is an item of its own, so a change in free space is reported on the root even
        // when the files that caused it have rows too.
        Add(view, {d.root,
                   {{"drive", d.type},
                    {"free", std::to_string(d.freeBytes)},
                    {"total", std::to_string(d.totalBytes)}}});
        ReadFolder(d.root, view);
    }
    return view;
}

// Adds the key itself before its subkeys, even when it holds no values, so that an empty key can
// still show as added or removed. The caller owns the handle passed in; only the subkeys opened
// here are closed here.
void ReadKey(HKEY key, const std::string& path, View& view) {
    Item item{path, {}};
    // The unnamed value must get a non-empty name, since a row with an empty property stands for
    // the whole item in PrintTable. The type is part of the text, so a value that keeps its data
    // but changes type counts as changed.
    for (const Entry& e : Values(key))
        item.properties.push_back(
            {e.name.empty() ? "(default)" : e.name, TypeName(e.type) + " " + FormatData(e)});
    Add(view, std::move(item));
    for (const std::string& name : Subkeys(key)) {
        HKEY sub = nullptr;
        // A subkey that can't be opened is left out together with everything below it, and the
        // walk goes on with the next one.
        if (RegOpenKeyExA(key, name.c_str(), 0, KEY_READ, &sub) != ERROR_SUCCESS)
            continue;
        ReadKey(sub, path + "\\" + name, view);
        RegCloseKey(sub);
    }
}

View ReadRegistry() {
    View view;
    const std::pair<HKEY, const char*> roots[] = {
        {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
        {HKEY_USERS, "HKEY_USERS"},
        {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
    };
    for (const auto& [root, name] : roots)
        ReadKey(root, name, view);
    return view;
}

View ReadServicesView(const fs::path& dir) {
    View view;
    for (const Service& service : ReadServices(dir)) {
        Item item{service.name, {}};
        for (const auto& [label, text] : service.fields)
            item.properties.push_back({label, text});
        Add(view, std::move(item));
    }
    return view;
}

View ReadPrograms() {
    View view;
    // An item with place P, group G and name N is called "P: G\N", or "P: N" when the group is
    // empty.
    for (const ProgramItem& p : CollectProgramItems())
        Add(view, {p.place + ": " + (p.group.empty() ? p.name : p.group + "\\" + p.name),
                   {{"item", p.detail}}});
    return view;
}

View ReadPending() {
    View view;
    // Counts how often each description has come up: three equal operations become "X", "X (2)"
    // and "X (3)". If the earlier state had two of them and the later has three, only "X (3)" is
    // reported as added.
    std::map<std::string, int> seen;
    for (const sim::PendingOperation& op : sim::PendingOperations()) {
        std::string name = DescribePending(op);
        // The same operation twice is two operations.
        if (const int n = ++seen[name]; n > 1)
            name += " (" + std::to_string(n) + ")";
        Add(view, {name, {{"at start", op.refused ? "refused" : "carried out"}}});
    }
    return view;
}

// Control characters in a field of a tab-separated row, as \xNN.
std::string Field(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, pass the <
        // 0x20 test and be escaped. As it is they go through unchanged, while a tab becomes \x09
        // and can't split a column.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// Joins the flagged properties into one line, such as "size 120, attributes ..." for a file
// without a version.
std::string Summary(const Item& item) {
    std::string text;
    for (const Property& p : item.properties)
        if (p.summary)
            text += (text.empty() ? "" : ", ") + p.name + " " + p.text;
    return text;
}

// The views whose added and removed items show each property on a row of its own.
bool Expanded(const std::string& view) {
    return view == "registry" || view == "services";
}

// Compares two items that share a key. Property names match without regard to case, texts must
// match exactly. Rows carry the later item's name, and a name that differs only in case yields no
// row by itself.
void CompareItems(const std::string& view, const Item& a, const Item& b,
                  std::vector<DiffRow>& rows) {
    auto find = [](const Item& item, const std::string& name) -> const Property* {
        for (const Property& p : item.properties)
            if (Upper(p.name) == Upper(name))
                return &p;
        return nullptr;
    };
    // In the order of the later state, then what only the earlier had.
    for (const Property& p : b.properties) {
        const Property* old = find(a, p.name);
        if (!old)
            rows.push_back({view, "added", b.name, p.name, "", p.text});
        else if (old->text != p.text)
            rows.push_back({view, "changed", b.name, p.name, old->text, p.text});
    }
    for (const Property& p : a.properties)
        if (!find(b, p.name))
            rows.push_back({view, "removed", b.name, p.name, p.text, ""});
}

// Reports an item that exists in one state only; change is "added" or "removed" and decides
// whether the text goes in the after or the before column. The first row has an empty property,
// which is how PrintTable recognises and counts whole items. In expanded views that row has no
// text and the properties follow.
void Whole(const std::string& view, const std::string& change, const Item& item,
           std::vector<DiffRow>& rows) {
    const bool added = change == "added";
    const std::string summary = Expanded(view) ? "" : Summary(item);
    rows.push_back({view, change, item.name, "", added ? "" : summary, added ? summary : ""});
    if (Expanded(view))
        for (const Property& p : item.properties)
            rows.push_back(
                {view, change, item.name, p.name, added ? "" : p.text, added ? p.text : ""});
}

void PrintTable(const std::vector<DiffRow>& rows, const std::vector<std::string>& views) {
    if (rows.empty()) {
        std::cout << "no differences\n";
        return;
    }
    for (const std::string& view : views) {
        std::vector<const DiffRow*> mine;
        for (const DiffRow& r : rows)
            if (r.view == view)
                mine.push_back(&r);
        if (mine.empty())
            continue;
        int added = 0, removed = 0;
        // Holds upper-cased item names, so an item with several changed properties counts once. A
        // new registry key with three values gives four rows: one raises added, the other three
        // put the key in this set. The removal needs a second pass, because the property rows come
        // after the whole-item row and would insert the name again.
        std::set<std::string> changed;
        std::size_t width = 0;
        for (const DiffRow* r : mine) {
            if (r->property.empty())
                (r->change == "added" ? added : removed)++;
            else
                changed.insert(Upper(r->item));
            width = std::max(width, r->item.size());
        }
        // Items changed in place, not those whose rows follow their own addition.
        for (const DiffRow* r : mine)
            if (r->property.empty())
                changed.erase(Upper(r->item));
        // The cap limits only the padding: a longer item name is printed in full and pushes its
        // text to the right.
        width = std::min<std::size_t>(width, 60);
        std::cout << view << ": " << added << " added, " << removed << " removed, "
                  << changed.size() << " changed\n";
        for (const DiffRow* r : mine) {
            std::string change = r->change;
            // "changed" and "removed" have seven letters, so nine columns leave at least two
            // spaces before the item.
            change.resize(9, ' ');
            std::string item = Field(r->item);
            if (item.size() < width)
                item.resize(width, ' ');
            std::string text;
            if (!r->property.empty())
                text = Field(r->property) + ": ";
            if (r->change == "changed")
                text += Field(r->before) + " -> " + Field(r->after);
            else
                text += Field(r->change == "added" ? r->after : r->before);
            std::string line = "  " + change + item + "  " + text;
            // Rows for whole items in expanded views have no text, and the padding would otherwise
            // be left at the end of the line.
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            std::cout << line << "\n";
        }
    }
}

// Writes six columns without a heading: view, change, item, property, before, after. Only the last
// four are escaped, since view and change are fixed words. No differences means no output at all.
void PrintTsv(const std::vector<DiffRow>& rows) {
    for (const DiffRow& r : rows)
        std::cout << r.view << '\t' << r.change << '\t' << Field(r.item) << '\t'
                  << Field(r.property) << '\t' << Field(r.before) << '\t' << Field(r.after) << '\n';
}

constexpr const char* kDiffUsage =
    "usage: ntsim diff BEFORE AFTER [--tsv] [files|registry|services|programs|pending ...]\n";
constexpr const char* kSnapshotUsage = "usage: ntsim snapshot DIR NAME [--force]\n";

int DiffUsage(const std::string& message) {
    std::cerr << "ntsim: " << message << "\n" << kDiffUsage;
    return 2;
}

bool IsMachine(const fs::path& dir) {
    // The error_code overload doesn't throw, so a folder that is missing or can't be reached
    // simply counts as no machine.
    std::error_code ec;
    return fs::is_regular_file(dir / "machine.ini", ec);
}

// Copies a machine folder, keeping last-write times (the files view compares them);
// its own snapshots stay behind.
void CopyMachine(const fs::path& from, const fs::path& to, bool top) {
    fs::create_directory(to);
    for (const fs::directory_entry& e : fs::directory_iterator(from)) {
        const fs::path name = e.path().filename();
        // Only the top-level folder of this name is skipped; one deeper in the machine is copied.
        // The skip also keeps the copy from descending into itself, because CommandSnapshot writes
        // it below this very folder.
        if (top && name == "snapshots")
            continue;
        const fs::path target = to / name;
        // Must come before the folder test: is_directory follows links, so a link to a folder
        // would be copied as a full tree.
        if (e.is_symlink()) {
            fs::copy_symlink(e.path(), target);
        } else if (e.is_directory()) {
            CopyMachine(e.path(), target, false);
        } else {
            // Without further options copy_file fails if the target exists, so the destination has
            // to start out empty. The time is set after the copy, which would otherwise leave a
            // new one.
            fs::copy_file(e.path(), target);
            fs::last_write_time(target, fs::last_write_time(e.path()));
        }
    }
}

bool ValidSnapshotName(const std::string& name) {
    // Refusing a leading '.' rules out "." and ".." and also keeps names apart from the scratch
    // folders of CommandSnapshot, which start with one. As separators aren't in the allowed set
    // either, a snapshot always lands directly under "snapshots".
    if (name.empty() || name.size() > 100 || name[0] == '.')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    });
}

} // namespace

MachineState ReadMachineState(const fs::path& dir) {
    // The readers below work on whichever machine is attached, so they may run only between Attach
    // and Detach. Both ways out detach, which lets CommandDiff read a second machine after the
    // first; an exception is passed on to the caller.
    sim::Attach(dir);
    MachineState state;
    try {
        state["files"] = ReadFiles();
        state["registry"] = ReadRegistry();
        state["services"] = ReadServicesView(dir);
        state["programs"] = ReadPrograms();
        state["pending"] = ReadPending();
    } catch (...) {
        sim::Detach();
        throw;
    }
    sim::Detach();
    return state;
}

std::vector<DiffRow> Compare(const MachineState& before, const MachineState& after,
                             const std::vector<std::string>& views) {
    std::vector<DiffRow> rows;
    // Stands in for a view that a state lacks, so all items of the other state come out as added
    // or removed. Being static, it can be bound by reference like a real view, without a copy.
    static const View kEmpty;
    for (const std::string& view : views) {
        const auto a = before.find(view);
        const auto b = after.find(view);
        const View& va = a == before.end() ? kEmpty : a->second;
        const View& vb = b == after.end() ? kEmpty : b->second;
        // Both maps are sorted by key: one merge gives the items in order.
        auto i = va.begin();
        auto j = vb.begin();
        while (i != va.end() || j != vb.end()) {
            // The end tests come first so that neither iterator is dereferenced past its map. With
            // keys A, B before and B, C after, A is reported as removed, B is compared and C is
            // added.
            if (j == vb.end() || (i != va.end() && i->first < j->first)) {
                Whole(view, "removed", i->second, rows);
                ++i;
            } else if (i == va.end() || j->first < i->first) {
                Whole(view, "added", j->second, rows);
                ++j;
            } else {
                CompareItems(view, i->second, j->second, rows);
                ++i;
                ++j;
            }
        }
    }
    return rows;
}

int CommandDiff(const std::vector<std::string>& args) {
    std::vector<std::string> folders;
    std::vector<std::string> views;
    bool tsv = false;
    for (const std::string& a : args) {
        // View names count only once both folders are known, so a machine folder may itself be
        // called "files". Options are accepted in any position.
        if (a == "--tsv")
            tsv = true;
        else if (std::find(kDiffViews.begin(), kDiffViews.end(), a) != kDiffViews.end() &&
                 folders.size() == 2)
            views.push_back(a);
        else if (!a.empty() && a[0] == '-')
            return DiffUsage("unknown option " + a);
        else if (folders.size() < 2)
            folders.push_back(a);
        else
            return DiffUsage("unknown view \"" + a +
                             "\" (files, registry, services, programs, pending)");
    }
    if (folders.size() != 2)
        return DiffUsage("diff needs two machine folders");
    if (views.empty())
        views = kDiffViews;
    MachineState states[2];
    // Index 0 is the earlier state and 1 the later. The machines are read one after the other, and
    // a failure in either ends the command before anything is compared or printed.
    for (int n = 0; n < 2; ++n) {
        if (!IsMachine(folders[n])) {
            std::cerr << "ntsim: " << folders[n] << " is not a machine folder (no machine.ini)\n";
            return 2;
        }
        try {
            states[n] = ReadMachineState(folders[n]);
        } catch (const sim::MachineError& e) {
            std::cerr << "ntsim: " << e.what() << "\n";
            return 2;
        }
    }
    const std::vector<DiffRow> rows = Compare(states[0], states[1], views);
    if (tsv)
        PrintTsv(rows);
    else
        PrintTable(rows, views);
    // The exit status tells scripts the outcome: 0 for no differences, 1 for some, 2 for wrong
    // usage or a machine that couldn't be read.
    return rows.empty() ? 0 : 1;
}

int CommandSnapshot(const std::vector<std::string>& args) {
    std::vector<std::string> words;
    bool force = false;
    for (const std::string& a : args) {
        if (a == "--force")
            force = true;
        else if (!a.empty() && a[0] == '-') {
            std::cerr << "ntsim: unknown option " << a << "\n" << kSnapshotUsage;
            return 2;
        } else
            words.push_back(a);
    }
    if (words.size() != 2) {
        std::cerr << "ntsim: snapshot takes a machine folder and a name\n" << kSnapshotUsage;
        return 2;
    }
    const fs::path dir = words[0];
    const std::string& name = words[1];
    if (!ValidSnapshotName(name)) {
        std::cerr << "ntsim: a snapshot name is letters, digits, '-', '_' and '.', not "
                     "starting with '.': \""
                  << name << "\"\n";
        return 2;
    }
    if (!IsMachine(dir)) {
        std::cerr << "ntsim: " << dir.string() << " is not a machine folder (no machine.ini)\n";
        return 1;
    }
    const fs::path target = dir / "snapshots" / name;
    // For the name "base" the copy is built in ".base.new" beside the target, so the final step is
    // a rename within one folder.
    const fs::path scratch = dir / "snapshots" / ("." + name + ".new");
    std::error_code ec;
    if (fs::exists(target, ec) && !force) {
        std::cerr << "ntsim: " << target.string() << " exists already (--force replaces it)\n";
        return 1;
    }
    try {
        fs::create_directories(dir / "snapshots");
        // Clears what an interrupted run may have left, since CopyMachine doesn't overwrite files;
        // it is no error if nothing is there.
        fs::remove_all(scratch);
        CopyMachine(dir, scratch, true);
        // The old snapshot goes only once the new copy is complete, so a copy that fails halfway
        // leaves it intact. It has to go before the rename, which can't replace a folder that has
        // contents.
        fs::remove_all(target);
        fs::rename(scratch, target);
    } catch (const fs::filesystem_error& e) {
        // Passing ec keeps a failed clean-up from throwing out of the handler and hiding the first
        // error, which is the one reported.
        fs::remove_all(scratch, ec);
        std::cerr << "ntsim: the snapshot could not be written: " << e.what() << "\n";
        return 1;
    }
    std::cout << target.string() << "\n";
    return 0;
}

} // namespace ntsim
