// `ntsim show DIR programs`: the system programs of machine.ini's [programs] section and
// how they answer, as a person wants to read them.
#pragma once

#include <ostream>

namespace ntsim {

// Writes the view of the attached machine; returns the exit status (0).
int ShowPrograms(std::ostream& out);

} // namespace ntsim
