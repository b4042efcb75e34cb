// Fresh machines: the templates behind `ntsim new`.
#include "sim/kernel/ini.h"
#include "sim/sim.h"

#include <fstream>
#include <stdexcept>

namespace sim {
namespace fs = std::filesystem;

namespace {

struct TemplateInfo {
    const char* platformId;
    const char* major;
    const char* minor;
    const char* build;
    const char* csd;
    const char* windows;
    const char* system;
    const char* temp;
    const char* delayedMoves;
    const char* shell;
    std::vector<const char*> folders; // below drives/c
};

TemplateInfo InfoFor(Template t) {
    switch (t) {
    case Template::Nt4:
        return {"2",
                "4",
                "0",
                "1381",
                "Service Pack 6",
                "C:\\WINNT",
                "C:\\WINNT\\system32",
                "C:\\TEMP",
                "1",
                "explorer",
                {"WINNT", "WINNT/system32", "WINNT/system32/drivers", "TEMP", "Program Files"}};
    case Template::Nt351:
        return {"2",
                "3",
                "51",
                "1057",
                "Service Pack 5",
                "C:\\WINNT",
                "C:\\WINNT\\system32",
                "C:\\TEMP",
                "1",
                "progman",
                {"WINNT", "WINNT/system32", "WINNT/system32/drivers", "TEMP"}};
    case Template::Win95:
        return {"1",
                "4",
                "0",
                "950",
                "",
                "C:\\WINDOWS",
                "C:\\WINDOWS\\SYSTEM",
                "C:\\WINDOWS\\TEMP",
                "0",
                "explorer",
                {"WINDOWS", "WINDOWS/SYSTEM", "WINDOWS/TEMP", "Program Files"}};
    }
    throw std::invalid_argument("unknown template");
}

void WriteText(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush())
        throw MachineError(p.string() + ": cannot be written");
}

} // namespace

Template ParseTemplate(const std::string& name) {
    if (name == "nt4")
        return Template::Nt4;
    if (name == "nt351")
        return Template::Nt351;
    if (name == "win95")
        return Template::Win95;
    throw std::invalid_argument("unknown template \"" + name + "\" (nt4, nt351 or win95)");
}

void CreateMachine(const fs::path& dir, const CreateOptions& options) {
    std::error_code ec;
    if (fs::exists(dir, ec)) {
        if (!fs::is_directory(dir, ec))
            throw MachineError(dir.string() + " exists and is not a folder");
        if (!fs::is_empty(dir, ec)) {
            if (!options.force)
                throw MachineError(dir.string() +
                                   " is not empty; give --force to replace what it holds");
            for (const auto& entry : fs::directory_iterator(dir))
                fs::remove_all(entry.path(), ec);
        }
    }
    fs::create_directories(dir, ec);
    if (ec)
        throw MachineError(dir.string() + ": " + ec.message());

    const TemplateInfo t = InfoFor(options.base);
    IniFile ini;
    ini.AddComment("system", "What the machine is. UTC = local time + TimeZoneBias (minutes);");
    ini.AddComment("system", "FixedTime (YYYY-MM-DD HH:MM:SS, UTC) stops the clock.");
    ini.Set("system", "PlatformId", t.platformId);
    ini.Set("system", "MajorVersion", t.major);
    ini.Set("system", "MinorVersion", t.minor);
    ini.Set("system", "BuildNumber", t.build);
    ini.Set("system", "CSDVersion", t.csd);
    ini.Set("system", "WindowsDirectory", t.windows);
    ini.Set("system", "SystemDirectory", t.system);
    ini.Set("system", "TempDirectory", t.temp);
    ini.Set("system", "DelayedMoves", t.delayedMoves);
    ini.Set("system", "CurrentDirectory", "A:\\");
    ini.Set("system", "ModulePath", "A:\\SETUP.EXE");
    ini.Set("system", "TimeZoneBias", "0");
    ini.Set("system", "FixedTime", "");
    ini.AddComment("drives", "letter = type,cluster size,total bytes,free bytes");
    ini.AddComment("drives", "type: fixed, removable, cdrom, remote or ramdisk");
    ini.Set("drives", "A", "removable,512,1457664,1457664");
    ini.Set("drives", "C", "fixed,4096,2147483648,1610612736");
    ini.AddComment("display", "BitsPerPixel 8 is a palette device, 24 true colour");
    ini.Set("display", "Width", "640");
    ini.Set("display", "Height", "480");
    ini.Set("display", "BitsPerPixel", "8");
    ini.AddComment("pci", "vendor:device = description, for each PCI device present");
    ini.AddComment("locks", "Windows path = program that holds it open");
    ini.AddComment("programs", "system programs present and how they answer");
    ini.Set("programs", "Shell", t.shell);
    if (!ini.Save(dir / "machine.ini"))
        throw MachineError((dir / "machine.ini").string() + ": cannot be written");

    fs::create_directories(dir / "drives" / "a", ec);
    for (const char* folder : t.folders)
        fs::create_directories(dir / "drives" / "c" / folder, ec);
    if (ec)
        throw MachineError(dir.string() + ": " + ec.message());
    WriteText(dir / "registry.reg", "REGEDIT4\r\n\r\n");
    WriteText(dir / "runtime.ini", "");
    WriteText(dir / "journal.log", "");
}

} // namespace sim
