// `ntsim show DIR programs`.
#include "programs_view.h"

#include "sim/kernel/charset.h"
#include "sim/kernel/machine.h"
#include "sim/kernel/modules.h"
#include "sim/kernel/registry_store.h"
#include "sim/shell/progman.h"
#include "win32/win32.h"

#include <iomanip>
#include <string>
#include <vector>

namespace ntsim {
namespace {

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
    case sim::StatusMifState::Missing:
        break;
    }
    return std::string(sim::kStatusMifLibrary) + " missing (LoadLibraryA fails)";
}

std::string Present(const std::string& file) {
    const bool present = GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES;
    return file + (present ? " (present)" : " (no such file)");
}

std::string ProgmanState(const std::string& shell) {
    const std::string state = sim::ProgramRunState(sim::kProgmanProgram);
    if (state == "running")
        return "running (started with progman.exe)";
    if (state == "exited")
        return "not running (ended by ExitProgman)";
    return shell == "progman" ? "running (the shell)" : "not running (starts with progman.exe)";
}

// One item as Program Manager keeps it: name, command line, then the fields AddItem gave.
void ShowItem(std::ostream& out, const sim::progman::Item& item) {
    std::string text = "    " + item.name + "  " + item.commandLine;
    std::string icon = item.iconPath;
    if (item.iconIndex != 0 || !icon.empty())
        text += "  icon " + (icon.empty() ? std::string("(the program's)") : icon) + "," +
                std::to_string(item.iconIndex);
    if (item.x && item.y)
        text += "  at " + std::to_string(*item.x) + "," + std::to_string(*item.y);
    if (!item.defaultFolder.empty())
        text += "  folder " + item.defaultFolder;
    if (item.hotKey)
        text += "  hot key " + std::to_string(*item.hotKey);
    if (item.minimize)
        text += "  minimized";
    out << text << "\n";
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

// The shortcut folders and files below the user's Start Menu programs folder.
void ShowStartMenu(std::ostream& out, const std::string& folder, int depth) {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::pair<std::string, bool>> entries;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..")
            entries.emplace_back(name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    for (const auto& [name, isFolder] : entries) {
        out << std::string(2 + 2 * depth, ' ') << name << (isFolder ? "\\" : "") << "\n";
        if (isFolder)
            ShowStartMenu(out, folder + "\\" + name, depth + 1);
    }
}

} // namespace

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
    Line(out, "", Present(std::string(nt ? system : windows) + "\\" + sim::kProgmanProgram));
    Line(out, "",
         sim::progman::AcknowledgesExecute()
             ? "answers DDE execute commands at once"
             : "never answers DDE execute commands (they time out)");

    const sim::StatusMifSettings mif = sim::ReadStatusMif(config);
    Line(out, "Status MIF library", StatusMifText(mif));
    if (!mif.error.empty())
        Line(out, "", "machine.ini: " + mif.error);
    Line(out, "", Present(std::string(system) + "\\" + sim::kStatusMifLibrary));

    // Any other settings, as they are written.
    for (const auto& [key, value] : config.Entries("programs")) {
        if (key != "Shell" && key != "StatusMif" && key != "StatusMifResult" &&
            key != "ProgmanExecute")
            Line(out, key, value);
    }

    ShowGroups(out);
    const auto programs = sim::registry::GetValue(
        "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
        "Programs");
    if (programs && programs->type == REG_SZ) {
        const std::string folder = sim::registry::SzString(programs->data);
        Line(out, "Start Menu programs", Present(folder));
        ShowStartMenu(out, folder, 0);
    }
    return 0;
}

} // namespace ntsim
