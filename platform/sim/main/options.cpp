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

} // namespace sim::main
