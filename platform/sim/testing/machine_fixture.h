// A fresh simulated machine for one test.
//
//     TEST_F(MyTest, ...) on `class MyTest : public sim::testing::MachineTest {}` gets a
//     new NT 4.0 machine in a temporary folder, attached for the test's duration.
#pragma once

#include "sim/sim.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace sim::testing {

// Creates a machine in a new temporary folder and attaches to it; detaches and removes
// the folder on destruction.
class ScopedMachine {
public:
    explicit ScopedMachine(Template base = Template::Nt4, const AttachOptions& options = {});
    ~ScopedMachine();
    ScopedMachine(const ScopedMachine&) = delete;
    ScopedMachine& operator=(const ScopedMachine&) = delete;

    const std::filesystem::path& dir() const { return dir_; }

    // The host file behind a Windows path such as "C:\\WINNT\\x.ini" (letter case as given;
    // for writing test inputs and reading results directly).
    std::filesystem::path HostPath(const std::string& windowsPath) const;

    // Detaches and attaches again, as a new process would.
    void Reattach(const AttachOptions& options = {});

private:
    std::filesystem::path dir_;
};

class MachineTest : public ::testing::Test {
protected:
    ScopedMachine machine_;
};

// Writes `contents` to the host file behind a Windows path, creating folders on the way.
void WriteHostFile(const std::filesystem::path& hostPath, const std::string& contents);
std::string ReadHostFile(const std::filesystem::path& hostPath);

} // namespace sim::testing
