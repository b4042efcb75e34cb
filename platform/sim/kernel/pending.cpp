#include "sim/kernel/pending.h"

#include "sim/kernel/registry_store.h"

namespace sim::pending {

std::vector<std::string> Load() {
    const auto value = registry::GetValue(kKey, kValue);
    std::vector<std::string> strings;
    if (!value)
        return strings;
    const std::vector<BYTE>& data = value->data;
    std::string current;
    bool open = false;
    for (BYTE b : data) {
        if (b == 0) {
            strings.push_back(current);
            current.clear();
            open = false;
        } else {
            current += static_cast<char>(b);
            open = true;
        }
    }
    if (open)
        strings.push_back(current);
    // The list ends with one more zero: an empty string that does not belong to a pair.
    if (strings.size() % 2 == 1 && strings.back().empty())
        strings.pop_back();
    return strings;
}

bool Save(const std::vector<std::string>& strings) {
    if (strings.empty())
        return !registry::GetValue(kKey, kValue) || registry::DeleteValue(kKey, kValue);
    std::vector<BYTE> data;
    for (const std::string& s : strings) {
        if (s.find('\0') != std::string::npos)
            return false;
        data.insert(data.end(), s.begin(), s.end());
        data.push_back(0);
    }
    data.push_back(0);
    return registry::SetValue(kKey, kValue, REG_MULTI_SZ, std::move(data));
}

} // namespace sim::pending
