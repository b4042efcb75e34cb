// `ntsim show DIR programs`, and the program items of the machine.
#include "programs_view.h"

#include "files.h"

#include "sim/kernel/charset.h"
#include "sim/kernel/machine.h"
#include "sim/kernel/modules.h"
#include "sim/kernel/registry_store.h"
#include "sim/shell/progman.h"
#include "win32/win32.h"

#include <cstdint>
#include <cstdio>
#include <iomanip>
#include <string>
#include <vector>

namespace ntsim {
namespace {

// Collects the machine's program items from a list of sources and prints them after the shell,
// Program Manager and status MIF settings. ShowPrograms drives the report, and CollectProgramItems
// passes one vector to each source in turn for it to append to. Program Manager items get their
// detail from ItemDetail, and files below the shell folders get theirs from DescribeFileBytes. The
// data comes from the current machine, so one must be attached first; the source list itself lasts
// as long as the process.
void Line(std::ostream& out, const std::string& label, const std::string& text) {
    out << std::left << std::setw(22) << label << text << "\n";
}

std::string StatusMifText(const sim::StatusMifSettings& s) {
    const std::string answer =
        std::string(sim::kStatusMifEntry) + " answers " + (s.result ? "TRUE" : "FALSE");
    switch (s.state) {
    case sim::StatusMifState::Installed:
        return std::string(sim::kStatusMifLibrary) + " installed, " + answer;
    case sim::StatusMifState::NoEntry:
        return std::string(sim::kStatusMifLibrary) + " installed without " + sim::kStatusMifEntry +
               " (the report cannot be made)";
    // Leaves the switch for the last return, which also covers a state that no case names.
    case sim::StatusMifState::Missing:
        break;
    }
    return std::string(sim::kStatusMifLibrary) + " missing (LoadLibraryA fails)";
}

std::string Present(const std::string& file) {
    // Asking for the attributes tests for existence without opening the file; a folder of that
    // name counts as present too.
    const bool present = GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES;
    return file + (present ? " (present)" : " (no such file)");
}

std::string ProgmanState(const std::string& shell) {
    // A recorded run state wins over the configured shell: with `progman` as the shell and a state
    // of `exited`, the answer is still that it is not running.
    const std::string state = sim::ProgramRunState(sim::kProgmanProgram);
    if (state == "running")
        return "running (started with progman.exe)";
    if (state == "exited")
        return "not running (ended by ExitProgman)";
    return shell == "progman" ? "running (the shell)" : "not running (starts with progman.exe)";
}

// What Program Manager keeps of an item: the command line, then the fields AddItem gave.
std::string ItemDetail(const sim::progman::Item& item) {
    std::string text = item.commandLine;
    std::string icon = item.iconPath;
    // Shown when either part is set. Index 3 with no path gives `icon (the program's),3`, while
    // index 0 with no path adds nothing.
    if (item.iconIndex != 0 || !icon.empty())
        text += "  icon " + (icon.empty() ? std::string("(the program's)") : icon) + "," +
                std::to_string(item.iconIndex);
    // Tests whether both coordinates are set, not their values, so a position of 0,0 is still
    // shown.
    if (item.x && item.y)
        text += "  at " + std::to_string(*item.x) + "," + std::to_string(*item.y);
    if (!item.defaultFolder.empty())
        text += "  folder " + item.defaultFolder;
    if (item.hotKey)
        text += "  hot key " + std::to_string(*item.hotKey);
    if (item.minimize)
        text += "  minimized";
    return text;
}

// One item as Program Manager keeps it: name, command line, then the fields AddItem gave.
void ShowItem(std::ostream& out, const sim::progman::Item& item) {
    out << "    " << item.name << "  " << ItemDetail(item) << "\n";
}

void ShowGroups(std::ostream& out) {
    const sim::progman::Groups groups = sim::progman::Load();
    Line(out, "Program groups",
         groups.groups.empty() ? "(none)" : sim::progman::StoreFile().filename().string());
    for (const sim::progman::Group& g : groups.groups) {
        const bool active = sim::charset::EqualNoCase(g.name, groups.active);
        out << "  " << g.name << (active ? "  (active)" : "") << "\n";
        for (const sim::progman::Item& item : g.items)
            ShowItem(out, item);
    }
}

// The value of a Shell Folders key, or "" when there is none.
std::string ShellFolder(HKEY root, const char* name) {
    // A missing key, a missing value, a failed query and a value that isn't a string all give "",
    // which Collect takes as no folder to walk.
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                      0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return "";
    char value[MAX_PATH] = {};
    // One byte is held back from the query. The buffer starts zeroed, so the text stays terminated
    // even when the stored data has no ending null.
    DWORD size = sizeof value - 1;
    DWORD type = REG_NONE;
    const LONG rc =
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return "";
    return value;
}

// The Explorer shell's items: the files below the Start Menu and Desktop folders that
// Shell Folders names, the user's and All Users'.
class ShellFolderSource final : public ProgramItemSource {
public:
    void Collect(std::vector<ProgramItem>& items) const override {
        const std::pair<HKEY, const char*> places[] = {
            {HKEY_CURRENT_USER, "Start Menu"},
            {HKEY_CURRENT_USER, "Desktop"},
            {HKEY_LOCAL_MACHINE, "Common Start Menu"},
            {HKEY_LOCAL_MACHINE, "Common Desktop"},
        };
        // The user's folders come before the common ones, and this order carries through to the
        // list of items.
        for (const auto& [root, place] : places) {
            const std::string folder = ShellFolder(root, place);
            if (!folder.empty())
                Walk(place, folder, "", items);
        }
    }

private:
    // `folder` stays the same through the recursion while `group` grows, so `group` is the path
    // below the place. With a Start Menu file at `Programs\Tools\a.lnk`, the group ends as
    // `Programs\Tools` and the name as `a.lnk`; a file directly in the folder has an empty group.
    static void Walk(const std::string& place, const std::string& folder, const std::string& group,
                     std::vector<ProgramItem>& items) {
        const std::string here = group.empty() ? folder : folder + "\\" + group;
        for (const WIN32_FIND_DATAA& e : FolderEntries(here + "\\*.*")) {
            const std::string name = e.cFileName;
            if (e.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                Walk(place, folder, group.empty() ? name : group + "\\" + name, items);
            else
                items.push_back({place, group, name, DescribeFileBytes(here + "\\" + name)});
        }
    }
};

// Program Manager's groups, as the machine folder's progman.txt keeps them.
class ProgmanSource final : public ProgramItemSource {
public:
    void Collect(std::vector<ProgramItem>& items) const override {
        // `groups` is a data member, so the loop keeps a temporary result of Load alive until it
        // ends.
        for (const sim::progman::Group& g : sim::progman::Load().groups)
            for (const sim::progman::Item& item : g.items)
                items.push_back({"Program Manager", g.name, item.name, ItemDetail(item)});
    }
};

std::vector<std::unique_ptr<ProgramItemSource>>& Sources() {
    // Built on the first call, so a source can be added before main starts. The lambda is needed
    // because an initializer list would have to copy the unique_ptrs.
    static std::vector<std::unique_ptr<ProgramItemSource>> sources = [] {
        std::vector<std::unique_ptr<ProgramItemSource>> v;
        v.push_back(std::make_unique<ProgmanSource>());
        v.push_back(std::make_unique<ShellFolderSource>());
        return v;
    }();
    return sources;
}

} // namespace

// Takes ownership. The call to Sources creates the built-in sources first, so an added one comes
// after them and its items are listed later.
void AddProgramItemSource(std::unique_ptr<ProgramItemSource> source) {
    Sources().push_back(std::move(source));
}

std::vector<ProgramItem> CollectProgramItems() {
    std::vector<ProgramItem> items;
    for (const std::unique_ptr<ProgramItemSource>& source : Sources())
        source->Collect(items);
    return items;
}

// Returns true with `size` and `digest` set, or false with only `error` set when the file can't be
// opened.
bool ReadFileDigest(const std::string& windowsPath, unsigned long long& size, std::string& digest,
                    unsigned long& error) {
    // Sharing both reads and writes lets a file be read while a program has it open for writing.
    HANDLE h = CreateFileA(windowsPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Taken at once, before another call can replace the error code.
        error = GetLastError();
        return false;
    }
    // Each byte is mixed in by an exclusive-or and then a multiplication that wraps at 64 bits, so
    // the order of the bytes matters as well as their values. Changing either constant changes the
    // digests, which then no longer match ones saved earlier.
    std::uint64_t hash = 14695981039346656037ull;
    size = 0;
    std::vector<char> buffer(65536);
    DWORD got = 0;
    // A successful read of zero bytes marks the end of the file.
    while (ReadFile(h, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) &&
           got > 0) {
        size += got;
        for (DWORD i = 0; i < got; ++i) {
            // Without the cast, a byte such as 0xE9 could be sign-extended and flip the upper bits
            // of the hash, making the digest depend on whether char is signed.
            hash ^= static_cast<unsigned char>(buffer[i]);
            hash *= 1099511628211ull;
        }
    }
    CloseHandle(h);
    char text[24];
    // Zero padding keeps the digest at 16 digits, which fit the buffer with their ending null.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    digest = text;
    return true;
}

// A file that can't be opened still gets a text, with the error number in place of size and
// digest, so the item stays in the list.
std::string DescribeFileBytes(const std::string& windowsPath) {
    unsigned long long size = 0;
    std::string digest;
    unsigned long error = 0;
    if (!ReadFileDigest(windowsPath, size, digest, error))
        return "(cannot be read, error " + std::to_string(error) + ")";
    return std::to_string(size) + " bytes, digest " + digest;
}

int ShowPrograms(std::ostream& out) {
    sim::IniFile& config = sim::CurrentMachine().config();
    const std::string shell = config.GetOr("programs", "Shell", "");
    Line(out, "Shell",
         shell.empty()         ? "(none)"
         : shell == "progman"  ? "progman (Program Manager, groups over DDE)"
         : shell == "explorer" ? "explorer (Start Menu shortcuts)"
                               : shell);

    Line(out, "Program Manager", ProgmanState(shell));
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, sizeof windows);
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, sizeof system);
    const bool nt = sim::CurrentMachine().system().platformId == VER_PLATFORM_WIN32_NT;
    // Program Manager is looked for in the system folder on NT and in the Windows folder
    // elsewhere. The empty label still fills its column, which lines this text up under the state
    // above.
    Line(out, "", Present(std::string(nt ? system : windows) + "\\" + sim::kProgmanProgram));
    Line(out, "",
         sim::progman::AcknowledgesExecute()
             ? "answers DDE execute commands at once"
             : "never answers DDE execute commands (they time out)");

    const sim::StatusMifSettings mif = sim::ReadStatusMif(config);
    Line(out, "Status MIF library", StatusMifText(mif));
    // An error in the settings is added below the status text and doesn't replace it.
    if (!mif.error.empty())
        Line(out, "", "machine.ini: " + mif.error);
    Line(out, "", Present(std::string(system) + "\\" + sim::kStatusMifLibrary));

    // Any other settings, as they are written.
    for (const auto& [key, value] : config.Entries("programs")) {
        // These keys are left out of the general listing. A setting that gets its own line above
        // must be added here, or it is printed twice.
        if (key != "Shell" && key != "StatusMif" && key != "StatusMifResult" &&
            key != "ProgmanExecute")
            Line(out, key, value);
    }

    ShowGroups(out);
    // Program Manager's items appear again here, after ShowGroups, because this list puts the
    // items of all sources in one form, such as `Start Menu: Programs\Tools\a.lnk`.
    const std::vector<ProgramItem> items = CollectProgramItems();
    out << "\nProgram items:\n";
    if (items.empty())
        out << "    (none)\n";
    for (const ProgramItem& item : items)
        out << "    " << item.place << ": "
            << (item.group.empty() ? item.name : item.group + "\\" + item.name) << "  ("
            << item.detail << ")\n";
    return 0;
}

} // namespace ntsim
