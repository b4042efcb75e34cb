// Fresh machines: the templates behind `ntsim new`.
#include "sim/kernel/ini.h"
#include "sim/kernel/machine.h"
#include "sim/kernel/modules.h"
#include "sim/kernel/pe_writer.h"
#include "sim/kernel/registry_store.h"
#include "sim/sim.h"

#include <cstdio>
#include <fstream>
#include <optional>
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

// The registry of a fresh machine, built key by key: Key() names the key that the
// values after it go to.
class RegistryBuilder {
public:
    void Key(const std::string& path) {
        const auto parsed = registry::ParseKeyPath(path);
        if (!parsed)
            throw std::invalid_argument("template registry key " + path);
        key_ = &store_.Create(*parsed);
    }
    void Sz(const std::string& name, const std::string& value) {
        key_->SetValue(name, REG_SZ, registry::SzData(value));
    }
    void ExpandSz(const std::string& name, const std::string& value) {
        key_->SetValue(name, REG_EXPAND_SZ, registry::SzData(value));
    }
    void MultiSz(const std::string& name, const std::vector<std::string>& values) {
        key_->SetValue(name, REG_MULTI_SZ, registry::MultiSzData(values));
    }
    void Dword(const std::string& name, unsigned value) {
        key_->SetValue(name, REG_DWORD, registry::DwordData(value));
    }
    const registry::Store& store() const { return store_; }

private:
    registry::Store store_;
    registry::Key* key_ = nullptr;
};

// The user every template logs on as.
constexpr const char* kUser = "Administrator";

void FreshRegistry(Template base, const TemplateInfo& t, RegistryBuilder& reg,
                   std::vector<std::string>& folders) {
    const bool nt = base != Template::Win95;
    const std::string lm = "HKEY_LOCAL_MACHINE\\";
    const std::string cv = lm + "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    reg.Key(lm + "SOFTWARE\\Classes");
    reg.Key(cv);
    if (base == Template::Nt4 || base == Template::Win95) {
        reg.Sz("ProgramFilesDir", "C:\\Program Files");
        reg.Sz("CommonFilesDir", "C:\\Program Files\\Common Files");
        folders.push_back("Program Files/Common Files");
    }
    if (base == Template::Win95) {
        reg.Sz("ProductName", "Microsoft Windows 95");
        reg.Sz("Version", "Windows 95");
        reg.Sz("VersionNumber", "4.00.950");
        reg.Sz("SystemRoot", t.windows);
    }
    if (base != Template::Nt351) {
        reg.Key(cv + "\\App Paths");
        reg.Key(cv + "\\Uninstall");
    }
    reg.Key(cv + "\\SharedDLLs");
    if (nt) {
        reg.Key(lm + "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");
        reg.Sz("CurrentVersion", std::string(t.major) + "." + t.minor);
        reg.Sz("CurrentBuildNumber", t.build);
        reg.Sz("CSDVersion", t.csd);
        reg.Sz("SystemRoot", t.windows);
        reg.Sz("RegisteredOwner", kUser);
    }
    const std::string ccs = lm + (nt ? "SYSTEM" : "System") + "\\CurrentControlSet";
    if (nt) {
        reg.Key(ccs + "\\Control\\Session Manager");
        reg.MultiSz("BootExecute", {"autocheck autochk *"});
        reg.Key(ccs + "\\Control\\Session Manager\\Environment");
        reg.ExpandSz("Path", "%SystemRoot%\\system32;%SystemRoot%");
        reg.ExpandSz("windir", "%SystemRoot%");
    }
    reg.Key(ccs + "\\Services");
    reg.Key("HKEY_USERS\\.DEFAULT");
    reg.Key("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion");
    if (base == Template::Nt351)
        return; // no Explorer shell, no Shell Folders
    // Where the Explorer shell keeps the user's folders; created on the drive too.
    const std::string profile =
        base == Template::Nt4 ? std::string(t.windows) + "\\Profiles\\" + kUser : t.windows;
    const std::string host =
        base == Template::Nt4 ? std::string("WINNT/Profiles/") + kUser : std::string("WINDOWS");
    reg.Key("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
            "Shell Folders");
    reg.Sz("Desktop", profile + "\\Desktop");
    reg.Sz("Programs", profile + "\\Start Menu\\Programs");
    reg.Sz("Start Menu", profile + "\\Start Menu");
    reg.Sz("Startup", profile + "\\Start Menu\\Programs\\Startup");
    folders.push_back(host + "/Desktop");
    folders.push_back(host + "/Start Menu/Programs/Startup");
    if (base == Template::Nt4) {
        const std::string all = std::string(t.windows) + "\\Profiles\\All Users";
        reg.Key(cv + "\\Explorer\\Shell Folders");
        reg.Sz("Common Desktop", all + "\\Desktop");
        reg.Sz("Common Programs", all + "\\Start Menu\\Programs");
        reg.Sz("Common Start Menu", all + "\\Start Menu");
        reg.Sz("Common Startup", all + "\\Start Menu\\Programs\\Startup");
        folders.push_back("WINNT/Profiles/All Users/Desktop");
        folders.push_back("WINNT/Profiles/All Users/Start Menu/Programs/Startup");
    }
}

sim::pe::ImageOptions AspiImage(sim::pe::ImageKind kind, const std::string& fileName,
                                const std::string& description) {
    sim::pe::StandardStrings strings;
    strings.fileName = fileName;
    strings.company = "Peripheral Interface Group";
    strings.description = description;
    strings.product = "Standard ASPI Layer";
    if (kind == sim::pe::ImageKind::Driver)
        strings.extra.emplace_back("SimDriverModel", "aspi");
    sim::pe::ImageOptions options;
    options.kind = kind;
    options.version = sim::pe::MakeVersionInfo({4, 60, 0, 1021}, {4, 60, 0, 1021}, strings);
    return options;
}

sim::pe::ImageOptions StatusMifImage() {
    sim::pe::StandardStrings strings;
    strings.fileName = "ISMIF32.DLL";
    strings.company = "Simulated Systems Management";
    strings.description = "Installation Status MIF library";
    strings.product = "Systems Management Client";
    sim::pe::ImageOptions options;
    options.kind = sim::pe::ImageKind::Dll;
    options.version = sim::pe::MakeVersionInfo({1, 20, 0, 0}, {1, 20, 0, 0}, strings);
    return options;
}

// Program Manager's program file. Version 4 systems keep it beside Explorer, NT 3.51 runs
// it as the shell; the machine's model of it answers DDE once it runs.
sim::pe::ImageOptions ProgmanImage(const TemplateInfo& t) {
    sim::pe::StandardStrings strings;
    strings.fileName = "PROGMAN.EXE";
    strings.description = "Program Manager";
    strings.product = "Windows";
    sim::pe::ImageOptions options;
    options.kind = sim::pe::ImageKind::Gui;
    const WORD major = static_cast<WORD>(std::stoi(t.major));
    const WORD minor = static_cast<WORD>(std::stoi(t.minor));
    const WORD build = static_cast<WORD>(std::stoi(t.build));
    options.version =
        sim::pe::MakeVersionInfo({major, minor, build, 1}, {major, minor, build, 1}, strings);
    return options;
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
    // A machine a program runs on is not replaced under it.
    std::optional<MachineHold> hold;
    if (fs::exists(dir, ec)) {
        if (!fs::is_directory(dir, ec))
            throw MachineError(dir.string() + " exists and is not a folder");
        if (!fs::is_empty(dir, ec)) {
            if (!options.force)
                throw MachineError(dir.string() +
                                   " is not empty; give --force to replace what it holds");
            if (fs::exists(dir / "machine.ini", ec))
                hold.emplace(dir);
            // The lock file stays: it is what the hold is on.
            for (const auto& entry : fs::directory_iterator(dir))
                if (entry.path().filename() != kLockFileName)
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
    ini.AddComment("pci",
                   "What the controller-check driver (model pcicheck) sees and how it answers:");
    ini.AddComment("pci",
                   "devices = hex vendor:device pairs present (9004:8178,1000:0001), none here;");
    ini.AddComment("pci", "complete = now, later (when the program waits) or never");
    if (options.base != Template::Win95) {
        ini.Set("pci", "devices", "");
        ini.Set("pci", "complete", "now");
    }
    ini.AddComment("locks", "Windows path = program that holds it open");
    ini.AddComment("programs", "system programs present and how they answer");
    ini.Set("programs", "Shell", t.shell);
    // The NT templates have the systems-management client's status library, answering
    // TRUE; the Windows 95 one has none.
    const bool statusMif = options.base != Template::Win95;
    ini.AddComment("programs", "StatusMif: the status library ismif32.dll is installed, missing,");
    ini.AddComment("programs", "or no-entry (loads, but has no InstallStatusMIF);");
    ini.AddComment("programs", "StatusMifResult: what InstallStatusMIF returns, 1 or 0");
    ini.Set("programs", "StatusMif", statusMif ? "installed" : "missing");
    ini.Set("programs", "StatusMifResult", "1");
    ini.AddComment("programs", "ProgmanExecute: how Program Manager answers DDE execute commands:");
    ini.AddComment("programs", "now, or never (the client's transaction times out)");
    ini.Set("programs", "ProgmanExecute", "now");
    if (!ini.Save(dir / "machine.ini"))
        throw MachineError((dir / "machine.ini").string() + ": cannot be written");

    fs::create_directories(dir / "drives" / "a", ec);
    for (const char* folder : t.folders)
        fs::create_directories(dir / "drives" / "c" / folder, ec);
    if (ec)
        throw MachineError(dir.string() + ": " + ec.message());
    RegistryBuilder reg;
    std::vector<std::string> folders;
    FreshRegistry(options.base, t, reg, folders);
    for (const std::string& folder : folders)
        fs::create_directories(dir / "drives" / "c" / folder, ec);
    if (statusMif && !sim::pe::WriteImage(dir / "drives" / "c" / t.folders[1] / kStatusMifLibrary,
                                          StatusMifImage()))
        throw MachineError(dir.string() + ": the status library cannot be written");
    // NT keeps progman.exe in the system folder, Windows 95 in the Windows folder.
    const char* progmanFolder = options.base == Template::Win95 ? t.folders[0] : t.folders[1];
    if (!sim::pe::WriteImage(dir / "drives" / "c" / progmanFolder / kProgmanProgram,
                             ProgmanImage(t)))
        throw MachineError(dir.string() + ": Program Manager cannot be written");
    IniFile runtime;
    runtime.AddComment("services", "service name = running: the drivers started since boot");
    if (options.withAspi) {
        // The system folder as the template's folders name it (below drives/c).
        const std::string system = t.folders[1];
        const fs::path c = dir / "drives" / "c";
        fs::create_directories(c / "APPS" / "SCANNER", ec);
        const auto dll =
            AspiImage(sim::pe::ImageKind::Dll, "WNASPI32.DLL", "ASPI for Win32 (95/NT) DLL");
        bool ok = sim::pe::WriteImage(c / system / "wnaspi32.dll", dll) &&
                  sim::pe::WriteImage(c / "APPS" / "SCANNER" / "wnaspi32.dll", dll);
        const std::string systemDll = std::string(t.system) + "\\wnaspi32.dll";
        reg.Key("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs");
        reg.Dword(systemDll, 1);
        if (options.base != Template::Win95) {
            ok = ok && sim::pe::WriteImage(c / system / "drivers" / "aspi32.sys",
                                           AspiImage(sim::pe::ImageKind::Driver, "ASPI32.SYS",
                                                     "ASPI for Windows NT"));
            reg.Key("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Aspi32");
            reg.Dword("Type", 1);         // SERVICE_KERNEL_DRIVER
            reg.Dword("Start", 2);        // SERVICE_AUTO_START
            reg.Dword("ErrorControl", 1); // SERVICE_ERROR_NORMAL
            reg.ExpandSz("ImagePath", "System32\\DRIVERS\\aspi32.sys");
            reg.Sz("DisplayName", "Aspi32");
            runtime.Set("services", "Aspi32", "running");
            // The running driver's model, as sim::devices::LoadDriver records it: the
            // device \\.\Aspi32 exists.
            runtime.AddComment("drivers",
                               "service name = driver model: the drivers loaded since boot");
            runtime.Set("drivers", "Aspi32", "aspi");
        }
        if (!ok)
            throw MachineError(dir.string() + ": the ASPI layer cannot be written");
    }
    if (!registry::SaveMachine(dir, reg.store()))
        throw MachineError((dir / "registry.reg").string() + ": cannot be written");
    if (!runtime.Save(dir / "runtime.ini"))
        throw MachineError((dir / "runtime.ini").string() + ": cannot be written");
    WriteText(dir / "journal.log", "");
}

} // namespace sim
