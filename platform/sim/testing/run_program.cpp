#include "sim/testing/run_program.h"

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace sim::testing {

ProgramResult RunCommand(const std::string& commandLine) {
    ProgramResult r;
    FILE* p = ::popen((commandLine + " 2>&1").c_str(), "r");
    if (!p)
        return r;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        r.output.append(buf.data(), n);
    const int status = ::pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace sim::testing
