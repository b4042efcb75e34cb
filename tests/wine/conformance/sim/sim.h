// The simulated machine's attach interface, as the conformance tables name it, for their
// build against a real Win32: there the process always runs on the one machine it is
// on, so there is nothing to attach and no template to choose.
#pragma once

#include <string>

namespace sim {

struct AttachOptions {
    std::string modulePath;
    std::string currentDirectory;
};

enum class Template { Nt4, Nt351, Win95 };

} // namespace sim
