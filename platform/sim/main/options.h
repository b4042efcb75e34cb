// The command line of a program run on the simulated machine (wnsetup and its like):
//
//     PROGRAM --machine DIR [--module WINPATH] [--cwd WINPATH] [--display none|window]
//             [--robot SCRIPT] [--snapshots DIR] [--] [SETUP SWITCHES ...]
//
// Options may also be written --name=value. The options end at "--" or at the first
// argument that is not an option (the program's own switches start with '/'); what
// follows is the program's command line, joined with single spaces.
#pragma once

#include <string>
#include <vector>

namespace sim::main {

enum class Display { None, Window };

struct Options {
    std::string machine; // the machine folder (required)
    std::string module;  // Windows path of the program; "" = machine.ini's
    std::string cwd;     // starting current directory; "" = machine.ini's
    Display display = Display::None;
    std::string robot;     // a robot script, or ""
    std::string snapshots; // a folder for snapshots, or ""
    std::vector<std::string> switches;

    // The program's command line: the switches joined with single spaces.
    std::string CommandLine() const;
};

enum class ParseResult {
    Run,   // options are in `options`
    Help,  // --help or -h: print Usage() and end successfully
    Error, // `error` says what is wrong
};

ParseResult ParseOptions(const std::vector<std::string>& args, Options& options,
                         std::string& error);

// The short usage, printed after a command line error.
std::string Usage(const std::string& program);
// The usage with what each option and setup switch does and the exit codes (--help).
std::string Help(const std::string& program);

// Exit code for a bad command line or a folder that is no machine.
inline constexpr int kUsageExitCode = 2;

} // namespace sim::main
