#include "sim/kernel/pending.h"

#include <fstream>
#include <system_error>

namespace sim::pending {
namespace fs = std::filesystem;

std::vector<std::string> Load(const fs::path& machineDir) {
    std::ifstream in(machineDir / kFileName, std::ios::binary);
    std::vector<std::string> strings;
    if (!in)
        return strings;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        strings.push_back(line);
    }
    return strings;
}

bool Save(const fs::path& machineDir, const std::vector<std::string>& strings) {
    const fs::path file = machineDir / kFileName;
    std::error_code ec;
    if (strings.empty()) {
        fs::remove(file, ec);
        return !ec;
    }
    std::string text;
    for (const std::string& s : strings) {
        if (s.find_first_of("\r\n") != std::string::npos)
            return false;
        text += s;
        text += "\r\n";
    }
    // Written beside the old list and renamed over it, so a failure leaves the old one.
    const fs::path temp = machineDir / (std::string(kFileName) + ".new");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush())
            return false;
    }
    fs::rename(temp, file, ec);
    return !ec;
}

} // namespace sim::pending
