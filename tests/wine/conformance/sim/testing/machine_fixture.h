// The conformance tables' fixture on a real Win32 (Wine): the machine is the one the
// process runs on, made as like a fresh simulated NT 4.0 machine as a real one can be:
// C:\TEMP exists and is empty when a test starts, and whatever a test leaves in the root
// of C: or in C:\TEMP is removed after it. A Windows path is its own host path.
//
// What only the simulated machine has (its folder's machine.ini, registry.reg and
// runtime.ini, attaching again as another process) fails loudly here: the tests that use
// it are left out of the Wine run by tests/wine/CMakeLists.txt, each with its reason.
#pragma once

#include "sim/sim.h"
#include "win32/win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace sim::testing {

class ScopedMachine {
public:
    explicit ScopedMachine(Template base = Template::Nt4, const AttachOptions& options = {});
    ~ScopedMachine();
    ScopedMachine(const ScopedMachine&) = delete;
    ScopedMachine& operator=(const ScopedMachine&) = delete;

    // A scratch folder of the test's own; it holds no machine.
    const std::filesystem::path& dir() const { return dir_; }

    std::filesystem::path HostPath(const std::string& windowsPath) const {
        return std::filesystem::path(windowsPath);
    }

    // Another process would see what this one left; there is nothing to do again.
    void Reattach(const AttachOptions& = {}) {}

private:
    std::filesystem::path dir_;
    std::vector<std::filesystem::path> rootBefore_;
    std::vector<std::vector<std::string>> keysBefore_;
};

class MachineTest : public ::testing::Test {
protected:
    ScopedMachine machine_;
};

void WriteHostFile(const std::filesystem::path& hostPath, const std::string& contents);
std::string ReadHostFile(const std::filesystem::path& hostPath);

} // namespace sim::testing
