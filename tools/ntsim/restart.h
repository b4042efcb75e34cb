// ntsim restart DIR, and the pending view of ntsim show.
#pragma once

#include "sim/restart.h"

#include <string>
#include <vector>

// ntsim restart DIR: the machine goes down and starts again (sim/restart.h); prints one
// line for each operation the start carried out. Returns the exit code.
int CommandRestart(const std::vector<std::string>& args);

// ntsim show DIR pending, on the attached machine: what waits for the next start.
int ShowPending();

// One operation as `show pending` and `restart` print it: `delayed move: replace TARGET
// with SOURCE`, `wininit.ini: delete SOURCE`, ...; control characters in paths escaped.
std::string DescribePending(const sim::PendingOperation& op);
