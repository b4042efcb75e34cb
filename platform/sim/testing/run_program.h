// Running the build's programs from a test, as a person runs them from a shell.
#pragma once

#include <string>

namespace sim::testing {

struct ProgramResult {
    int status = -1;    // the exit code; -1 when the program did not exit normally
    std::string output; // standard output and standard error, interleaved
};

// Runs a shell command line and waits for it.
ProgramResult RunCommand(const std::string& commandLine);

#ifdef WNSETUP_BIN_DIR
// Runs one of the build's programs (from <build>/bin) with arguments.
inline ProgramResult RunBuiltProgram(const std::string& program, const std::string& args) {
    return RunCommand(std::string(WNSETUP_BIN_DIR) + "/" + program + " " + args);
}
#endif

} // namespace sim::testing
