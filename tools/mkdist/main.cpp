// mkdist: lays a distribution of the setup program out, as it comes on its diskette:
// the setup information file under the program's name with the extension "ini", and the
// program files described by the distribution's files.ini, written as PE images with
// version resources.
//
//   mkdist --machine DIR [--dist DISTDIR]   beside the machine's setup program
//                                           (machine.ini [system] ModulePath, A:\SETUP.EXE)
//   mkdist --output FOLDER [--dist DISTDIR] into a host folder, as SETUP.INI and the files
#include "sim/kernel/ini.h"
#include "sim/kernel/pe_writer.h"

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
    "  Lays the distribution out beside the machine's setup program (the folder and name\n"
    "  of machine.ini's ModulePath, A:\\SETUP.EXE on a new machine), or into FOLDER as\n"
    "  SETUP.INI. DISTDIR holds setup.ini and files.ini (default: " WNSETUP_DIST_DIR ").\n";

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

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The host folder and the setup information file's name for the module path of a machine
// ("A:\SETUP.EXE": DIR/drives/a and SETUP.INI). False with the reason when the path is no
// full path on a drive.
bool ModuleFolder(const fs::path& machine, const std::string& modulePath, fs::path& folder,
                  std::string& iniName, std::string& why) {
    if (modulePath.size() < 4 || modulePath[1] != ':' || modulePath[2] != '\\') {
        why = "ModulePath '" + modulePath + "' is not a full path";
        return false;
    }
    folder = machine / "drives" / Lower(modulePath.substr(0, 1));
    std::string rest = modulePath.substr(3);
    std::string::size_type slash;
    while ((slash = rest.find('\\')) != std::string::npos) {
        folder /= rest.substr(0, slash);
        rest.erase(0, slash + 1);
    }
    const std::string::size_type dot = rest.rfind('.');
    iniName = (dot == std::string::npos ? rest : rest.substr(0, dot)) + ".INI";
    return true;
}

bool ImageFor(const std::string& name, const sim::IniFile& files, sim::pe::ImageOptions& options,
              std::string& why) {
    const std::string kind = files.GetOr(name, "Kind", "");
    if (kind == "gui")
        options.kind = sim::pe::ImageKind::Gui;
    else if (kind == "console")
        options.kind = sim::pe::ImageKind::Console;
    else if (kind == "dll")
        options.kind = sim::pe::ImageKind::Dll;
    else if (kind == "driver")
        options.kind = sim::pe::ImageKind::Driver;
    else {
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

} // namespace

int main(int argc, char** argv) {
    fs::path dist = WNSETUP_DIST_DIR;
    fs::path machine;
    fs::path output;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if ((arg == "--machine" || arg == "--output" || arg == "--dist") && i + 1 < argc) {
            const fs::path value = argv[++i];
            (arg == "--machine" ? machine : arg == "--output" ? output : dist) = value;
        } else {
            return Usage("unknown argument '" + arg + "'");
        }
    }
    if (machine.empty() == output.empty())
        return Usage("give either --machine or --output");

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
        if (!ModuleFolder(machine, config.GetOr("system", "ModulePath", ""), folder, iniName, why))
            return Fail(machine.string() + ": " + why);
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return Fail(folder.string() + ": " + ec.message());

    // The setup information file keeps the distribution's bytes, with CR LF line ends as
    // the diskette has them.
    std::string lines;
    for (char c : text.str()) {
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
