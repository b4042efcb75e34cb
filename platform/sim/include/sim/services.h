// The service control manager's part in a machine's start, for tools (ntsim restart).
//
// The services themselves are the Win32 calls of win32/advapi.h (OpenSCManagerA,
// CreateServiceA, StartServiceA ...), implemented in advapi/services.cpp over the
// registry's HKLM\SYSTEM\CurrentControlSet\Services and runtime.ini's [services].
//
//     sim::Attach(dir);
//     for (const sim::DriverStart& d : sim::StartAutomaticDrivers()) ...
//     sim::Detach();
#pragma once

#include "win32/win32.h"

#include <string>
#include <vector>

namespace sim {

// What the start did with one service: removed it (it was marked for delete), or started
// it as an automatically started kernel driver.
struct DriverStart {
    std::string service;  // the key name as stored
    bool removed = false; // marked for delete: its key is gone and nothing was started
    std::string model;    // the image's SimDriverModel; empty when it could not be read
    DWORD error = 0;      // 0 when started, else the error StartServiceA would give
};

// Does what NT's boot does with the services of the attached machine, which has just
// started (runtime.ini empty): removes the services marked for delete, then starts every
// kernel or file system driver whose Start is SERVICE_BOOT_START, SERVICE_SYSTEM_START or
// SERVICE_AUTO_START, in that order (by name within each), as StartServiceA would.
// Returns one entry per service removed, then one per driver it tried. Nothing happens on a machine
// that is not NT.
std::vector<DriverStart> StartAutomaticDrivers();

} // namespace sim
