#include "sim/testing/machine_fixture.h"

#include <cctype>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

namespace sim::testing {
namespace fs = std::filesystem;

namespace {

fs::path NewTempDir() {
    static std::mt19937_64 rng{std::random_device{}()};
    const fs::path base = fs::temp_directory_path();
    for (;;) {
        const fs::path dir = base / ("wnsetup-machine-" + std::to_string(::getpid()) + "-" +
                                     std::to_string(rng() % 1000000000));
        if (fs::create_directory(dir))
            return dir;
    }
}

} // namespace

ScopedMachine::ScopedMachine(Template base, const AttachOptions& options) : dir_(NewTempDir()) {
    CreateOptions create;
    create.base = base;
    create.force = true;
    CreateMachine(dir_, create);
    Attach(dir_, options);
}

ScopedMachine::~ScopedMachine() {
    Detach();
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

fs::path ScopedMachine::HostPath(const std::string& windowsPath) const {
    fs::path p = dir_ / "drives";
    std::string rest = windowsPath;
    if (rest.size() >= 2 && rest[1] == ':') {
        p /= std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(rest[0]))));
        rest = rest.substr(2);
    }
    std::stringstream parts(rest);
    std::string part;
    while (std::getline(parts, part, '\\'))
        if (!part.empty())
            p /= part;
    return p;
}

void ScopedMachine::Reattach(const AttachOptions& options) {
    Detach();
    Attach(dir_, options);
}

void WriteHostFile(const fs::path& hostPath, const std::string& contents) {
    fs::create_directories(hostPath.parent_path());
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    out << contents;
}

std::string ReadHostFile(const fs::path& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace sim::testing
