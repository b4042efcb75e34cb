// `ntsim show DIR programs`.
#include "programs_view.h"

#include "sim/kernel/machine.h"
#include "sim/kernel/modules.h"
#include "win32/win32.h"

#include <iomanip>
#include <string>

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

} // namespace

int ShowPrograms(std::ostream& out) {
    sim::IniFile& config = sim::CurrentMachine().config();
    const std::string shell = config.GetOr("programs", "Shell", "");
    Line(out, "Shell",
         shell.empty()         ? "(none)"
         : shell == "progman"  ? "progman (Program Manager, groups over DDE)"
         : shell == "explorer" ? "explorer (Start Menu shortcuts)"
                               : shell);

    const sim::StatusMifSettings mif = sim::ReadStatusMif(config);
    Line(out, "Status MIF library", StatusMifText(mif));
    if (!mif.error.empty())
        Line(out, "", "machine.ini: " + mif.error);
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, sizeof system);
    const std::string file = std::string(system) + "\\" + sim::kStatusMifLibrary;
    const bool present = GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES;
    Line(out, "", file + (present ? " (present)" : " (no such file)"));

    // Any other settings, as they are written.
    for (const auto& [key, value] : config.Entries("programs")) {
        if (key != "Shell" && key != "StatusMif" && key != "StatusMifResult")
            Line(out, key, value);
    }
    return 0;
}

} // namespace ntsim
