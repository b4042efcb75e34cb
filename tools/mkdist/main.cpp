// mkdist: lays a distribution of the setup program out, as it comes on its diskette:
// the setup information file under the program's name with the extension "ini", and the
// program files described by the distribution's files.ini, written as PE images with
// version resources.
//
//   mkdist --machine DIR [--dist DISTDIR]   beside the machine's setup program
//                                           (machine.ini [system] ModulePath, A:\SETUP.EXE)
//   mkdist --output FOLDER [--dist DISTDIR] into a host folder, as SETUP.INI and the files
//   mkdist --machine DIR --diskettes WINFOLDER [--disk-size BYTES] [--dist DISTDIR]
//                                           as a set of diskettes DISK01, DISK02, ... in a
//                                           folder of the machine: the layer's files and
//                                           SETUP.INI on the first, the groups' archives
//                                           spanning them all
#include "diskset.h"
#include "sim/kernel/ini.h"
#include "sim/kernel/pe_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: mkdist --machine DIR [--dist DISTDIR]\n"
    "       mkdist --output FOLDER [--dist DISTDIR]\n"
    "       mkdist --machine DIR --diskettes WINFOLDER [--disk-size BYTES] [--dist DISTDIR]\n"
    "  Lays the distribution out beside the machine's setup program (the folder and name\n"
    "  of machine.ini's ModulePath, A:\\SETUP.EXE on a new machine), or into FOLDER as\n"
    "  SETUP.INI. With --diskettes the distribution is a set of diskettes DISK01, DISK02,\n"
    "  ... in that folder of the machine (C:\\DIST): the program files and SETUP.INI on the\n"
    "  first, the groups' archives spanning all (diskettes of BYTES, default 1457664); run\n"
    "  wnsetup --module WINFOLDER\\DISK01\\SETUP.EXE --cwd WINFOLDER\\DISK01 -- /T:4 on it.\n"
    "  DISTDIR holds setup.ini and files.ini (default: " WNSETUP_DIST_DIR ").\n";

int Fail(const std::string& message) {
    std::cerr << "mkdist: " << message << "\n";
    return 1;
}

int Usage(const std::string& message) {
    if (!message.empty())
        std::cerr << "mkdist: " << message << "\n";
    std::cerr << kUsage;
    return 2;
}

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The host folder of a Windows folder path on the machine ("C:\DIST": DIR/drives/c/DIST).
bool HostFolder(const fs::path& machine, const std::string& windowsFolder, fs::path& folder,
                std::string& why) {
    if (windowsFolder.size() < 2 || windowsFolder[1] != ':') {
        why = "'" + windowsFolder + "' is not a full path";
        return false;
    }
    folder = machine / "drives" / Lower(windowsFolder.substr(0, 1));
    std::string rest = windowsFolder.size() > 3 ? windowsFolder.substr(3) : "";
    std::string::size_type slash;
    while ((slash = rest.find('\\')) != std::string::npos) {
        if (slash > 0)
            folder /= rest.substr(0, slash);
        rest.erase(0, slash + 1);
    }
    if (!rest.empty())
        folder /= rest;
    return true;
}

// The host folder and the setup information file's name for the module path of a machine
// ("A:\SETUP.EXE": DIR/drives/a and SETUP.INI). False with the reason when the path is no
// full path on a drive.
bool ModuleFolder(const fs::path& machine, const std::string& modulePath, fs::path& folder,
                  std::string& iniName, std::string& why) {
    const std::string::size_type slash = modulePath.rfind('\\');
    if (modulePath.size() < 4 || modulePath[2] != '\\' || slash == std::string::npos ||
        !HostFolder(machine, modulePath.substr(0, slash), folder, why)) {
        why = "ModulePath '" + modulePath + "' is not a full path";
        return false;
    }
    const std::string file = modulePath.substr(slash + 1);
    const std::string::size_type dot = file.rfind('.');
    iniName = (dot == std::string::npos ? file : file.substr(0, dot)) + ".INI";
    return true;
}

// The text without one of its sections (the [NAME] line up to the next section).
std::string WithoutSection(const std::string& text, const std::string& name) {
    std::string out;
    bool skipping = false;
    std::string::size_type at = 0;
    while (at < text.size()) {
        std::string::size_type end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(at, end - at);
        if (!line.empty() && line[0] == '[')
            skipping = Lower(line).rfind("[" + Lower(name) + "]", 0) == 0;
        if (!skipping)
            out += line;
        at = end;
    }
    return out;
}

bool ImageFor(const std::string& name, const sim::IniFile& files, sim::pe::ImageOptions& options,
              std::string& why) {
    const std::string kind = files.GetOr(name, "Kind", "");
    if (!sim::pe::ParseImageKind(kind, options.kind)) {
        why = "[" + name + "] Kind '" + kind + "' is none of gui, console, dll, driver";
        return false;
    }
    sim::pe::Version version;
    const std::string text = files.GetOr(name, "FileVersion", "");
    if (!sim::pe::ParseVersion(text, version)) {
        why = "[" + name + "] FileVersion '" + text + "' is not a version";
        return false;
    }
    sim::pe::StandardStrings strings;
    strings.fileName = name;
    strings.company = "Veltra";
    strings.product = "WnAspi32";
    strings.description = files.GetOr(name, "Description", name);
    const std::string model = files.GetOr(name, "Model", "");
    if (options.kind == sim::pe::ImageKind::Driver) {
        if (model.empty()) {
            why = "[" + name + "] a driver needs its Model";
            return false;
        }
        strings.extra.emplace_back("SimDriverModel", model);
    } else if (!model.empty()) {
        why = "[" + name + "] only a driver has a Model";
        return false;
    }
    options.version = sim::pe::MakeVersionInfo(version, version, strings);
    return true;
}

// The files of files.ini that belong to archived groups (a Group= key), as the set's
// groups: one archive a group, GROUP.AR1. Their order is files.ini's.
bool GroupsFor(const sim::IniFile& files, std::vector<mkdist::DiskSetGroup>& groups,
               std::string& why) {
    for (const std::string& name : files.Sections()) {
        const std::string key = files.GetOr(name, "Group", "");
        if (key.empty())
            continue;
        std::string data;
        if (files.GetOr(name, "Kind", "") == "text") {
            const std::string line = files.GetOr(name, "Line", "") + "\r\n";
            const int repeat = std::atoi(files.GetOr(name, "Repeat", "1").c_str());
            for (int i = 0; i < repeat; i++)
                data += line;
        } else {
            sim::pe::ImageOptions options;
            if (!ImageFor(name, files, options, why))
                return false;
            const std::vector<BYTE> image = sim::pe::BuildImage(options);
            data.assign(image.begin(), image.end());
        }
        const short destination =
            static_cast<short>(std::atoi(files.GetOr(name, "Destination", "0").c_str()));
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const mkdist::DiskSetGroup& g) { return g.key == key; });
        if (it == groups.end()) {
            mkdist::DiskSetGroup group;
            group.key = key;
            group.name = files.GetOr(name, "GroupName", key);
            group.description = files.GetOr(name, "GroupText", "");
            group.archives.push_back({Upper(key) + ".AR1", {}, key});
            groups.push_back(group);
            it = groups.end() - 1;
        }
        it->archives[0].files.emplace_back(name, data, destination,
                                           files.GetOr(name, "Compress", "1") != "0");
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    fs::path dist = WNSETUP_DIST_DIR;
    fs::path machine;
    fs::path output;
    std::string diskettes;
    std::uint64_t diskBytes = 1457664;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--diskettes" && i + 1 < argc) {
            diskettes = argv[++i];
        } else if (arg == "--disk-size" && i + 1 < argc) {
            char* end = nullptr;
            diskBytes = std::strtoull(argv[++i], &end, 10);
            if (end == nullptr || *end != '\0' || diskBytes == 0)
                return Usage(std::string("--disk-size '") + argv[i] + "' is not a number of bytes");
        } else if ((arg == "--machine" || arg == "--output" || arg == "--dist") && i + 1 < argc) {
            const fs::path value = argv[++i];
            (arg == "--machine" ? machine : arg == "--output" ? output : dist) = value;
        } else {
            return Usage("unknown argument '" + arg + "'");
        }
    }
    if (machine.empty() == output.empty())
        return Usage("give either --machine or --output");
    if (!diskettes.empty() && machine.empty())
        return Usage("--diskettes needs --machine");

    std::ifstream setupInfo(dist / "setup.ini", std::ios::binary);
    if (!setupInfo)
        return Fail((dist / "setup.ini").string() + ": cannot be read");
    std::ostringstream text;
    text << setupInfo.rdbuf();
    sim::IniFile files;
    if (!fs::exists(dist / "files.ini") || !files.Load(dist / "files.ini"))
        return Fail((dist / "files.ini").string() + ": cannot be read");

    fs::path folder = output;
    std::string iniName = "SETUP.INI";
    if (!machine.empty()) {
        sim::IniFile config;
        if (!fs::exists(machine / "machine.ini") || !config.Load(machine / "machine.ini"))
            return Fail(machine.string() + ": no machine (machine.ini cannot be read)");
        std::string why;
        if (!diskettes.empty()) {
            if (!HostFolder(machine, diskettes + "\\DISK01", folder, why))
                return Fail("--diskettes: " + why);
        } else if (!ModuleFolder(machine, config.GetOr("system", "ModulePath", ""), folder, iniName,
                                 why)) {
            return Fail(machine.string() + ": " + why);
        }
    }

    // A diskette set: the groups' archives over DISK01, DISK02, ..., and the set's
    // sections in the setup information file in place of its own diskettes.
    std::string setText = text.str();
    if (!diskettes.empty()) {
        std::vector<mkdist::DiskSetGroup> groups;
        std::string why;
        if (!GroupsFor(files, groups, why))
            return Fail((dist / "files.ini").string() + ": " + why);
        mkdist::DiskSetOptions options;
        options.diskBytes = diskBytes;
        options.labelFormat = "WnAspi32 Disk %d";
        try {
            const mkdist::DiskSet set = mkdist::PackDiskSet(groups, options);
            mkdist::WriteDiskSet(set, folder.parent_path());
            setText = WithoutSection(setText, "diskettes") + "\r\n" + set.Sections();
            for (std::size_t n = 0; n < set.disks.size(); n++)
                for (const mkdist::Diskette::File& f : set.disks[n].files) {
                    char disk[16];
                    std::snprintf(disk, sizeof disk, "DISK%02u", static_cast<unsigned>(n + 1));
                    std::cout << (folder.parent_path() / disk / f.name).string() << "\n";
                }
        } catch (const mkdist::DiskSetError& e) {
            return Fail(e.what());
        }
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return Fail(folder.string() + ": " + ec.message());

    // The setup information file keeps the distribution's bytes, with CR LF line ends as
    // the diskette has them.
    std::string lines;
    for (char c : setText) {
        if (c == '\n' && (lines.empty() || lines.back() != '\r'))
            lines += '\r';
        lines += c;
    }
    {
        std::ofstream out(folder / iniName, std::ios::binary | std::ios::trunc);
        out << lines;
        if (!out.flush())
            return Fail((folder / iniName).string() + ": cannot be written");
    }
    std::cout << (folder / iniName).string() << "\n";

    for (const std::string& name : files.Sections()) {
        // The files of archived groups travel in the archives only.
        if (!files.GetOr(name, "Group", "").empty())
            continue;
        sim::pe::ImageOptions options;
        std::string why;
        if (!ImageFor(name, files, options, why))
            return Fail((dist / "files.ini").string() + ": " + why);
        if (!sim::pe::WriteImage(folder / name, options))
            return Fail((folder / name).string() + ": cannot be written");
        std::cout << (folder / name).string() << "\n";
    }
    return 0;
}
