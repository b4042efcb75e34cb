// Reading PE files as the loader does when it maps one as data: the resource directory
// and the version resource's blocks. The bytes are outside input: every offset, size and
// length is checked against the data it points into.
#pragma once

#include "win32/win32.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sim::pe {

// Finds resource `type`/`name` (the first language) in a PE file's bytes and copies its
// data. 0, or the error Windows gives: ERROR_BAD_FORMAT for a file that is not a PE image
// (no "MZ", no "PE\0\0", a header out of bounds), ERROR_RESOURCE_DATA_NOT_FOUND for an
// image without a resource directory, ERROR_RESOURCE_TYPE_NOT_FOUND and
// ERROR_RESOURCE_NAME_NOT_FOUND for a missing type or name.
DWORD FindResourceData(std::span<const BYTE> file, WORD type, WORD name, std::vector<BYTE>& out);

// One block of a version resource.
struct VersionBlock {
    std::string key;             // the UTF-16 key in ANSI
    WORD type = 0;               // 1 text, 0 binary
    WORD valueLength = 0;        // as written
    std::size_t valueOffset = 0; // from the start of the data
    std::size_t valueSize = 0;   // bytes of the value within the block
    std::size_t childrenOffset = 0;
    std::size_t end = 0; // offset one past the block (start + wLength)
};

// The block at `offset` in `data`, with everything inside `limit`; nullopt when it does
// not fit or is malformed.
std::optional<VersionBlock> ReadVersionBlock(std::span<const BYTE> data, std::size_t offset,
                                             std::size_t limit);

// The children of a block, in order.
std::vector<VersionBlock> VersionChildren(std::span<const BYTE> data, const VersionBlock& parent);

// A value of a version resource as VerQueryValue names it ("\\",
// "\\StringFileInfo\\040904B0\\FileVersion", "\\VarFileInfo\\Translation"); keys ignore case.
std::optional<VersionBlock> FindVersionValue(std::span<const BYTE> data, std::string_view path);

// The UTF-16 text of a text value in ANSI.
std::string VersionText(std::span<const BYTE> data, const VersionBlock& block);

} // namespace sim::pe
