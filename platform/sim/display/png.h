// PNG files of the screen's pixels (libpng). sim::screen::WritePng (sim/screen.h) writes
// them; ReadPng reads any PNG back as 0x00RRGGBB pixels, for golden images in tests.
#pragma once

#include "sim/screen.h"

#include <filesystem>

namespace sim::display {

// Reads a PNG file (any colour type and depth; transparency is dropped, palettes and grey
// become RGB). Throws std::runtime_error naming the file when it cannot be read or is no
// PNG.
screen::Pixels ReadPng(const std::filesystem::path& file);

} // namespace sim::display
