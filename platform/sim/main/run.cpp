#include "sim/main/run.h"

#include "sim/display/snapshots.h"
#include "sim/display/window.h"
#include "sim/kernel/journal.h"
#include "sim/robot.h"
#include "sim/sim.h"
#include "win32/win32.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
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

// The program's input source while it runs: whenever it waits for input, the pictures of
// the dialogs that came up are taken, the window shows the screen, and then the robot
// acts while it has steps, and after it the person at the window.
class ProgramInput final : public user::InputSource {
public:
    display::DialogSnapshots* snapshots = nullptr;
    display::ScreenWindow* window = nullptr;
    Robot* robot = nullptr;
    std::string programName;

    bool OnIdle() override {
        if (snapshots) {
            try {
                snapshots->TakePending();
            } catch (const std::exception& e) {
                // A run asked for pictures it cannot have: it does not go on as if it had.
                std::fprintf(stderr, "%s: snapshot: %s\n", programName.c_str(), e.what());
                std::fflush(stderr);
                std::fflush(stdout);
                Detach();
                std::_Exit(kUsageExitCode);
            }
        }
        if (window)
            window->Refresh();
        if (robot && (!robot->finished() || !window))
            return robot->OnIdle();
        return window && window->WaitForInput();
    }
};

} // namespace

int RunProgram(const Options& options, const std::string& programName) {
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

    std::optional<display::DialogSnapshots> snapshots;
    if (!options.snapshots.empty()) {
        try {
            snapshots.emplace(options.snapshots);
        } catch (const std::exception& e) {
            Detach();
            return Refuse(programName, e.what());
        }
    }

    std::optional<Robot> robot;
    if (!options.robot.empty()) {
        try {
            robot.emplace(Robot::FromScript(options.robot));
        } catch (const RobotScriptError& e) {
            Detach();
            return Refuse(programName, std::string("robot script ") + e.what());
        }
        // `snapshot NAME` writes NAME.png into the snapshot folder, or without one into the
        // current directory.
        robot->SetSnapshotTaker([folder = std::filesystem::path(options.snapshots)](
                                    const std::string& name, std::string& why) {
            return display::WriteSnapshot(folder, name, why);
        });
    }

    std::unique_ptr<display::ScreenWindow> window;
    if (options.display == Display::Window) {
        try {
            window = std::make_unique<display::ScreenWindow>(
                std::filesystem::path(programName).filename().string() + " on " + options.machine);
        } catch (const display::DisplayError& e) {
            Detach();
            return Refuse(programName, e.what());
        }
    }

    ProgramInput input;
    input.snapshots = snapshots ? &*snapshots : nullptr;
    input.window = window.get();
    input.robot = robot ? &*robot : nullptr;
    input.programName = programName;
    user::InputSource* previous = nullptr;
    const bool haveInput = snapshots || robot || window;
    if (haveInput)
        previous = user::SetInputSource(&input);

    std::string commandLine = options.CommandLine();
    std::vector<char> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back('\0');
    int result = ::WinMain(::GetModuleHandleA(NULL), NULL, buffer.data(), SW_SHOWNORMAL);
    // A Windows exit code has 32 bits, a host's exit status 8: the journal keeps the whole
    // code (3010 leaves the host process as 194).
    Journal("exit", std::to_string(result));
    if (robot && !robot->finished()) {
        std::fprintf(stderr,
                     "%s: the program ended (exit code %d) before the robot's %s was carried "
                     "out\n",
                     programName.c_str(), result, robot->StepName(robot->done()).c_str());
        result = kRobotFailedExitCode;
    }
    if (haveInput)
        user::SetInputSource(previous);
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
        std::fputs(Help(programName).c_str(), stdout);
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
