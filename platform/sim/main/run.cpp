#include "sim/main/run.h"

#include "sim/robot.h"
#include "sim/sim.h"
#include "win32/win32.h"

#include <cstdio>
#include <optional>
#include <vector>

// The program's resources, when it has any: defined by the resource compiler's output
// (src/resources/setup_resources.h). Weak, so that a program without resources links.
void RegisterSetupResources() __attribute__((weak));

namespace sim::main {
namespace {

int Refuse(const std::string& programName, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", programName.c_str(), what.c_str());
    return kUsageExitCode;
}

} // namespace

int RunProgram(const Options& options, const std::string& programName) {
    if (options.display == Display::Window)
        return Refuse(programName, "--display window is not available yet (the on-screen "
                                   "display comes with the drawing module); use --display none");
    if (!options.snapshots.empty())
        return Refuse(programName, "--snapshots is not available yet (snapshots come with the "
                                   "drawing module)");

    AttachOptions attach;
    attach.modulePath = options.module;
    attach.currentDirectory = options.cwd;
    try {
        Attach(options.machine, attach);
    } catch (const MachineError& e) {
        return Refuse(programName, e.what());
    }

    if (RegisterSetupResources)
        RegisterSetupResources();

    std::optional<Robot> robot;
    if (!options.robot.empty()) {
        try {
            robot.emplace(Robot::FromScript(options.robot));
        } catch (const RobotScriptError& e) {
            Detach();
            return Refuse(programName, std::string("robot script ") + e.what());
        }
        robot->Install();
    }

    std::string commandLine = options.CommandLine();
    std::vector<char> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back('\0');
    int result = ::WinMain(::GetModuleHandleA(NULL), NULL, buffer.data(), SW_SHOWNORMAL);
    if (robot && !robot->finished()) {
        std::fprintf(stderr,
                     "%s: the program ended (exit code %d) before the robot's %s was carried "
                     "out\n",
                     programName.c_str(), result, robot->StepName(robot->done()).c_str());
        result = kRobotFailedExitCode;
    }
    if (robot)
        robot->Uninstall();
    std::fflush(stdout);
    Detach();
    return result;
}

int Main(int argc, char** argv) {
    const std::string programName = argc > 0 && argv[0] ? argv[0] : "wnsetup";
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    Options options;
    std::string error;
    switch (ParseOptions(args, options, error)) {
    case ParseResult::Help:
        std::fputs(Usage(programName).c_str(), stdout);
        return 0;
    case ParseResult::Error:
        std::fprintf(stderr, "%s: %s\n%s", programName.c_str(), error.c_str(),
                     Usage(programName).c_str());
        return kUsageExitCode;
    case ParseResult::Run:
        break;
    }
    return RunProgram(options, programName);
}

} // namespace sim::main
