// The program's resources on the simulated machine.
//
// On Windows a program's dialog templates, string table, icons and bitmaps live in its
// executable. Here the resource compiler's output is linked into the program, and the
// program registers it before its first resource call; FindResourceA, LoadResource,
// LockResource, SizeofResource and LoadStringA then read the same binary forms Windows
// would find in the executable.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sim {

// A resource type or name: a number (MAKEINTRESOURCE) or a text, compared ignoring case.
struct ResourceId {
    std::uint16_t number = 0; // used when text is empty
    std::string text;

    static ResourceId Number(std::uint16_t n) { return {n, {}}; }
    static ResourceId Text(std::string t) { return {0, std::move(t)}; }
};

struct Resource {
    ResourceId type;
    ResourceId name;
    std::uint16_t language = 0x0409;
    std::vector<std::uint8_t> data;
};

// Replaces the program's resources.
void RegisterResources(std::vector<Resource> resources);

} // namespace sim
