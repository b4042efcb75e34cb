// Running a program's WinMain on the simulated machine: what `main` of a program linked
// with sim_main does.
//
//   1. parses the options (options.h); a bad command line ends with exit code 2;
//   2. refuses what this build cannot do yet, with exit code 2: --display window and
//      --snapshots (they come with the drawing and display modules);
//   3. attaches to the machine with the module path and current directory given;
//   4. registers the program's resources: RegisterSetupResources() when the program
//      defines it (see "Resources" in README.md);
//   5. reads the robot script, when there is one (a malformed script: exit code 2), and
//      makes the robot the input source (platform/sim/robot);
//   6. calls WinMain(GetModuleHandleA(NULL), NULL, command line, SW_SHOWNORMAL);
//   7. detaches and returns WinMain's result; but when the program ended before the
//      robot's last step, the run fails with sim::kRobotFailedExitCode (4) and a message
//      naming the next step. (A step that cannot be carried out, and a program still
//      waiting after the last step, end the process earlier: exit codes 4 and 3.)
#pragma once

#include "sim/main/options.h"

#include <string>

namespace sim::main {

// Steps 2 to 7 above for options already parsed.
int RunProgram(const Options& options, const std::string& programName);

// All of it, for main.
int Main(int argc, char** argv);

} // namespace sim::main
