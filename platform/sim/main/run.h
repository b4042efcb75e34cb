// Running a program's WinMain on the simulated machine: what `main` of a program linked
// with sim_main does.
//
//   1. parses the options (options.h); a bad command line ends with exit code 2;
//   2. attaches to the machine with the module path and current directory given;
//   3. registers the program's resources: RegisterSetupResources() when the program
//      defines it (see "Resources" in README.md);
//   4. with --snapshots, makes the folder (exit code 2 when it cannot) and watches for
//      dialogs coming up (platform/sim/display); reads the robot script, when there is
//      one (a malformed script: exit code 2), whose snapshots go to the snapshot folder
//      or else the current directory; with --display window, opens the window (no
//      display: exit code 2);
//   5. makes them the input source: at each wait for input the snapshots of the dialogs
//      that came up are written, the window is redrawn, then the robot acts while it has
//      steps, and after it the person at the window;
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
