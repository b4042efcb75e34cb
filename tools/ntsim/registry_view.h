// `ntsim show DIR registry` and `ntsim show DIR services`: the attached machine's
// registry and driver services, as a person wants to read them.
#pragma once

#include <filesystem>

namespace ntsim {

// Every key under each root, with its values (type and data), read through the Reg*
// calls so that what is shown is what a program sees.
int ShowRegistry();

// Each key under HKLM\SYSTEM\CurrentControlSet\Services with its Type, Start,
// ErrorControl, ImagePath and DisplayName, and whether runtime.ini has it running.
int ShowServices(const std::filesystem::path& machineDir);

} // namespace ntsim
