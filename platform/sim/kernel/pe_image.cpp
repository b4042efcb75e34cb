#include "sim/kernel/pe_image.h"

#include "sim/kernel/charset.h"

namespace sim::pe {
namespace {

struct Reader {
    std::span<const BYTE> d;
    bool Has(std::size_t at, std::size_t n) const { return at <= d.size() && n <= d.size() - at; }
    WORD U16(std::size_t at) const { return static_cast<WORD>(d[at] | d[at + 1] << 8); }
    DWORD U32(std::size_t at) const {
        return static_cast<DWORD>(U16(at)) | static_cast<DWORD>(U16(at + 2)) << 16;
    }
};

struct Section {
    DWORD rva, virtualSize, raw, rawSize;
};

// The file offset of `size` bytes at `rva`, inside one section's raw data.
std::optional<std::size_t> RvaToOffset(const std::vector<Section>& sections, DWORD rva, DWORD size,
                                       std::size_t fileSize) {
    for (const Section& s : sections) {
        const DWORD extent = std::max(s.virtualSize, s.rawSize);
        if (rva < s.rva || rva - s.rva >= extent)
            continue;
        const std::uint64_t within = rva - s.rva;
        if (within + size > s.rawSize)
            return std::nullopt;
        const std::uint64_t at = static_cast<std::uint64_t>(s.raw) + within;
        if (at + size > fileSize)
            return std::nullopt;
        return static_cast<std::size_t>(at);
    }
    return std::nullopt;
}

std::size_t Align4(std::size_t v) {
    return (v + 3) & ~static_cast<std::size_t>(3);
}

} // namespace

DWORD FindResourceData(std::span<const BYTE> file, WORD type, WORD name, std::vector<BYTE>& out) {
    const Reader r{file};
    if (!r.Has(0, 64) || file[0] != 'M' || file[1] != 'Z')
        return ERROR_BAD_FORMAT;
    const DWORD pe = r.U32(0x3C);
    if (!r.Has(pe, 24) || r.U32(pe) != 0x00004550)
        return ERROR_BAD_FORMAT;
    const WORD sectionCount = r.U16(pe + 6);
    const WORD optionalSize = r.U16(pe + 20);
    const std::size_t opt = pe + 24;
    if (!r.Has(opt, optionalSize) || optionalSize < 2)
        return ERROR_BAD_FORMAT;
    const WORD magic = r.U16(opt);
    std::size_t dirs;
    if (magic == 0x10B)
        dirs = 96;
    else if (magic == 0x20B)
        dirs = 112;
    else
        return ERROR_BAD_FORMAT;
    if (optionalSize < dirs)
        return ERROR_BAD_FORMAT;
    const DWORD dirCount = r.U32(opt + dirs - 4);
    const std::size_t sectionTable = opt + optionalSize;
    if (!r.Has(sectionTable, static_cast<std::size_t>(sectionCount) * 40))
        return ERROR_BAD_FORMAT;
    std::vector<Section> sections;
    for (WORD i = 0; i < sectionCount; ++i) {
        const std::size_t s = sectionTable + 40u * i;
        sections.push_back({r.U32(s + 12), r.U32(s + 8), r.U32(s + 20), r.U32(s + 16)});
    }
    if (dirCount <= 2 || optionalSize < dirs + 3 * 8)
        return ERROR_RESOURCE_DATA_NOT_FOUND;
    const DWORD rsrcRva = r.U32(opt + dirs + 16);
    const DWORD rsrcSize = r.U32(opt + dirs + 20);
    if (rsrcRva == 0 || rsrcSize == 0)
        return ERROR_RESOURCE_DATA_NOT_FOUND;
    const auto rsrcAt = RvaToOffset(sections, rsrcRva, rsrcSize, file.size());
    if (!rsrcAt)
        return ERROR_BAD_FORMAT;
    const std::span<const BYTE> rsrc = file.subspan(*rsrcAt, rsrcSize);
    const Reader rr{rsrc};

    // One level of the directory: the entry with `id` (or the first when id is 0), as
    // the offset it points at with its subdirectory bit.
    auto lookup = [&](std::size_t dir, WORD id, DWORD& target) -> bool {
        if (!rr.Has(dir, 16))
            return false;
        const std::size_t count = static_cast<std::size_t>(rr.U16(dir + 12)) + rr.U16(dir + 14);
        if (!rr.Has(dir + 16, count * 8))
            return false;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t e = dir + 16 + 8 * i;
            const DWORD entryName = rr.U32(e);
            if (entryName & 0x80000000u)
                continue; // named entries: this reader looks up numbers only
            if (id == 0 || entryName == id) {
                target = rr.U32(e + 4);
                return true;
            }
        }
        return false;
    };
    DWORD typeDir = 0, nameDir = 0, langEntry = 0;
    if (!lookup(0, type, typeDir) || !(typeDir & 0x80000000u))
        return ERROR_RESOURCE_TYPE_NOT_FOUND;
    if (!lookup(typeDir & 0x7FFFFFFF, name, nameDir) || !(nameDir & 0x80000000u))
        return ERROR_RESOURCE_NAME_NOT_FOUND;
    if (!lookup(nameDir & 0x7FFFFFFF, 0, langEntry) || (langEntry & 0x80000000u))
        return ERROR_RESOURCE_LANG_NOT_FOUND;
    if (!rr.Has(langEntry, 16))
        return ERROR_BAD_FORMAT;
    const DWORD dataRva = rr.U32(langEntry);
    const DWORD dataSize = rr.U32(langEntry + 4);
    const auto dataAt = RvaToOffset(sections, dataRva, dataSize, file.size());
    if (!dataAt)
        return ERROR_BAD_FORMAT;
    out.assign(file.begin() + static_cast<std::ptrdiff_t>(*dataAt),
               file.begin() + static_cast<std::ptrdiff_t>(*dataAt + dataSize));
    return 0;
}

std::optional<VersionBlock> ReadVersionBlock(std::span<const BYTE> data, std::size_t offset,
                                             std::size_t limit) {
    limit = std::min(limit, data.size());
    const Reader r{data.first(limit)};
    if (!r.Has(offset, 6))
        return std::nullopt;
    VersionBlock b;
    const WORD length = r.U16(offset);
    b.valueLength = r.U16(offset + 2);
    b.type = r.U16(offset + 4);
    if (length < 6 || !r.Has(offset, length))
        return std::nullopt;
    b.end = offset + length;
    std::size_t pos = offset + 6;
    std::u16string key;
    for (;;) {
        if (pos + 2 > b.end)
            return std::nullopt;
        const WORD c = r.U16(pos);
        pos += 2;
        if (c == 0)
            break;
        key += static_cast<char16_t>(c);
    }
    b.key = charset::WideToAnsi(key);
    pos = std::min(Align4(pos), b.end);
    b.valueOffset = pos;
    // Text values count UTF-16 characters (some writers count bytes, so text is cut at
    // the block's end); a binary value must fit whole.
    const std::size_t wanted = b.type == 1 ? 2u * b.valueLength : b.valueLength;
    if (b.type != 1 && wanted > b.end - pos)
        return std::nullopt;
    b.valueSize = std::min(wanted, b.end - pos);
    b.childrenOffset = std::min(Align4(pos + b.valueSize), b.end);
    return b;
}

std::vector<VersionBlock> VersionChildren(std::span<const BYTE> data, const VersionBlock& parent) {
    std::vector<VersionBlock> children;
    std::size_t pos = parent.childrenOffset;
    while (pos + 6 <= parent.end) {
        const auto child = ReadVersionBlock(data, pos, parent.end);
        if (!child)
            break;
        children.push_back(*child);
        pos = Align4(child->end);
    }
    return children;
}

std::optional<VersionBlock> FindVersionValue(std::span<const BYTE> data, std::string_view path) {
    auto block = ReadVersionBlock(data, 0, data.size());
    if (!block)
        return std::nullopt;
    std::size_t pos = 0;
    while (pos < path.size()) {
        while (pos < path.size() && path[pos] == '\\')
            ++pos;
        if (pos == path.size())
            break;
        const auto slash = path.find('\\', pos);
        const std::string_view name = path.substr(
            pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
        pos = slash == std::string_view::npos ? path.size() : slash;
        std::optional<VersionBlock> found;
        for (const VersionBlock& child : VersionChildren(data, *block)) {
            if (charset::EqualNoCase(child.key, name)) {
                found = child;
                break;
            }
        }
        if (!found)
            return std::nullopt;
        block = found;
    }
    return block;
}

std::string VersionText(std::span<const BYTE> data, const VersionBlock& block) {
    std::u16string text;
    for (std::size_t at = block.valueOffset; at + 2 <= block.valueOffset + block.valueSize;
         at += 2) {
        const auto c = static_cast<char16_t>(data[at] | data[at + 1] << 8);
        if (c == 0)
            break;
        text += c;
    }
    return charset::WideToAnsi(text);
}

} // namespace sim::pe
