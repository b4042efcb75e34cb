// The screen as it is now, as a PNG file. Kept apart from png.cpp so that programs that
// only read and write pictures (tests of golden images) need not link the drawing module.
#include "sim/screen.h"

namespace sim::screen {

void WritePng(const std::filesystem::path& file) {
    WritePng(Capture(), file);
}

} // namespace sim::screen
