// Registers a small string table with the simulated machine, in the form the resource
// compiler produces: RT_STRING blocks of sixteen strings, block id / 16 + 1 holding
// string id, each string a 16-bit length followed by that many UTF-16 characters.
#pragma once

#include "sim/resources.h"
#include "win32/win32.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace wnsetup::testing {

inline void RegisterStringTable(const std::map<unsigned, std::string>& strings) {
    std::map<unsigned, std::vector<std::string>> blocks;
    for (const auto& [id, text] : strings) {
        auto& block = blocks[id / 16 + 1];
        block.resize(16);
        block[id % 16] = text;
    }
    std::vector<sim::Resource> resources;
    for (const auto& [blockId, texts] : blocks) {
        sim::Resource r;
        r.type = sim::ResourceId::Number(
            static_cast<std::uint16_t>(reinterpret_cast<ULONG_PTR>(RT_STRING)));
        r.name = sim::ResourceId::Number(static_cast<std::uint16_t>(blockId));
        for (const std::string& text : texts) {
            // The test texts are ASCII, so each byte is one UTF-16 character.
            r.data.push_back(static_cast<std::uint8_t>(text.size() & 0xFF));
            r.data.push_back(static_cast<std::uint8_t>(text.size() >> 8));
            for (char c : text) {
                r.data.push_back(static_cast<std::uint8_t>(c));
                r.data.push_back(0);
            }
        }
        resources.push_back(std::move(r));
    }
    sim::RegisterResources(std::move(resources));
}

} // namespace wnsetup::testing
