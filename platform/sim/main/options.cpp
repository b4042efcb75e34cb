#include "sim/main/options.h"

#include <string_view>

namespace sim::main {

std::string Options::CommandLine() const {
    std::string line;
    for (const std::string& s : switches) {
        if (!line.empty())
            line += ' ';
        line += s;
    }
    return line;
}

namespace {

// The options that take a value; each names the field it fills.
struct ValueOption {
    std::string_view name;
    std::string Options::*field;
};

constexpr ValueOption kValueOptions[] = {
    {"--machine", &Options::machine},
    {"--module", &Options::module},
    {"--cwd", &Options::cwd},
    {"--robot", &Options::robot},
    {"--snapshots", &Options::snapshots},
};

} // namespace

ParseResult ParseOptions(const std::vector<std::string>& args, Options& options,
                         std::string& error) {
    options = Options{};
    std::string display;
    bool haveDisplay = false;
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "--help" || arg == "-h")
            return ParseResult::Help;
        if (arg.size() < 2 || arg[0] != '-')
            break; // the program's own command line starts here
        const std::size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        std::string value;
        const bool inlineValue = eq != std::string::npos;
        if (inlineValue)
            value = arg.substr(eq + 1);

        std::string* target = nullptr;
        for (const ValueOption& o : kValueOptions)
            if (name == o.name)
                target = &(options.*o.field);
        if (name == "--display")
            target = &display;
        if (!target) {
            error = "unknown option " + name;
            return ParseResult::Error;
        }
        if (!inlineValue) {
            if (i + 1 >= args.size()) {
                error = "option " + name + " needs a value";
                return ParseResult::Error;
            }
            value = args[++i];
        }
        if (value.empty()) {
            error = "option " + name + " needs a value";
            return ParseResult::Error;
        }
        *target = value;
        if (name == "--display")
            haveDisplay = true;
    }
    options.switches.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());

    if (haveDisplay) {
        if (display == "none") {
            options.display = Display::None;
        } else if (display == "window") {
            options.display = Display::Window;
        } else {
            error = "--display must be none or window, not " + display;
            return ParseResult::Error;
        }
    }
    if (options.machine.empty()) {
        error = "--machine DIR is required";
        return ParseResult::Error;
    }
    return ParseResult::Run;
}

std::string Usage(const std::string& program) {
    return "usage: " + program +
           " --machine DIR [--module WINPATH] [--cwd WINPATH] [--display none|window]\n"
           "       [--robot SCRIPT] [--snapshots DIR] [--] [SETUP SWITCHES ...]\n";
}

std::string Help(const std::string& program) {
    return Usage(program) +
           "\n"
           "Runs the setup program on the simulated machine in DIR (made with ntsim new).\n"
           "\n"
           "Options (also written --name=VALUE):\n"
           "  --machine DIR        the machine folder (required)\n"
           "  --module WINPATH     the program's path on the machine (default: machine.ini's\n"
           "                       [system] ModulePath, A:\\SETUP.EXE on a fresh machine);\n"
           "                       its setup information file is the same path with \"ini\"\n"
           "  --cwd WINPATH        the current directory it starts in (default: machine.ini's)\n"
           "  --display none|window\n"
           "                       none (the default) draws off screen; window shows the\n"
           "                       screen in a window on this desktop and takes a person's\n"
           "                       mouse and keys\n"
           "  --robot SCRIPT       a script of user actions, carried out whenever the program\n"
           "                       waits for input\n"
           "  --snapshots DIR      a PNG of the screen in DIR each time a dialog comes up\n"
           "  -h, --help           this text\n"
           "The options end at \"--\" or at the first word that is not one; the rest is the\n"
           "program's own command line, joined with single spaces.\n"
           "\n"
           "Setup switches (upper case; a later one replaces an earlier):\n"
           "  /B                   batch: go through the pages without asking\n"
           "  /U                   remove the installed layer instead of installing it\n"
           "  /I                   install even where the install conditions say no\n"
           "  /D:FOLDER            read the setup information file and the files to install\n"
           "                       from FOLDER instead of the program's own folder\n"
           "  /T:n                 setup type 0 to 4, the groups to install\n"
           "\n"
           "Exit codes:\n"
           "  0     the installation or removal succeeded\n"
           "  1     the installation or removal failed or was cancelled\n"
           "  3010  it succeeded, and the machine must restart to finish it\n"
           "  2     a bad command line, a folder that is no machine, a robot script or\n"
           "        snapshot folder that cannot be used, a window without a display\n"
           "  3     the program waits for input no one can give\n"
           "  4     a robot step cannot be carried out, or the program ended before the\n"
           "        robot's last step\n";
}

} // namespace sim::main
