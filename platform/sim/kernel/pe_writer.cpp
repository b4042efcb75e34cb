#include "sim/kernel/pe_writer.h"

#include "sim/kernel/charset.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

namespace sim::pe {
namespace {

constexpr DWORD kFileAlignment = 0x200;
constexpr DWORD kSectionAlignment = 0x1000;
constexpr DWORD kPeOffset = 0x80;
constexpr DWORD kTextRva = 0x1000;
constexpr DWORD kTextRaw = 0x200;
constexpr DWORD kRsrcRva = 0x2000;
constexpr DWORD kRsrcRaw = 0x400;
constexpr DWORD kChecksumOffset = kPeOffset + 4 + 20 + 64;
// 1997-07-01 00:00:00 UTC: a fixed link time, so that images are reproducible.
constexpr DWORD kTimeStamp = 0x33B848C0;

class Bytes {
public:
    std::vector<BYTE> data;

    void U8(BYTE v) { data.push_back(v); }
    void U16(WORD v) {
        U8(static_cast<BYTE>(v));
        U8(static_cast<BYTE>(v >> 8));
    }
    void U32(DWORD v) {
        U16(static_cast<WORD>(v));
        U16(static_cast<WORD>(v >> 16));
    }
    void Append(const std::vector<BYTE>& b) { data.insert(data.end(), b.begin(), b.end()); }
    void Text(std::string_view s) { data.insert(data.end(), s.begin(), s.end()); }
    void Wide(std::string_view ansi) { // UTF-16 with its zero
        for (char16_t c : charset::AnsiToWide(ansi))
            U16(static_cast<WORD>(c));
        U16(0);
    }
    void Align(std::size_t n) {
        while (data.size() % n)
            U8(0);
    }
    void PadTo(std::size_t size) {
        if (data.size() < size)
            data.resize(size, 0);
    }
    void Put16(std::size_t at, WORD v) {
        data[at] = static_cast<BYTE>(v);
        data[at + 1] = static_cast<BYTE>(v >> 8);
    }
    void Put32(std::size_t at, DWORD v) {
        Put16(at, static_cast<WORD>(v));
        Put16(at + 2, static_cast<WORD>(v >> 16));
    }
    std::size_t size() const { return data.size(); }
};

// One version block: header, key, value, children, each start 4-byte aligned.
std::vector<BYTE> Block(std::string_view key, WORD type, const std::vector<BYTE>& value,
                        WORD valueLength, const std::vector<std::vector<BYTE>>& children) {
    Bytes b;
    b.U16(0); // wLength, below
    b.U16(valueLength);
    b.U16(type);
    b.Wide(key);
    b.Align(4);
    b.Append(value);
    for (const auto& child : children) {
        b.Align(4);
        b.Append(child);
    }
    b.Put16(0, static_cast<WORD>(b.size()));
    return b.data;
}

DWORD Ms(const Version& v) {
    return static_cast<DWORD>(v[0]) << 16 | v[1];
}
DWORD Ls(const Version& v) {
    return static_cast<DWORD>(v[2]) << 16 | v[3];
}

DWORD Checksum(const std::vector<BYTE>& image) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < image.size(); i += 2) {
        if (i == kChecksumOffset || i == kChecksumOffset + 2)
            continue;
        WORD w = image[i];
        if (i + 1 < image.size())
            w = static_cast<WORD>(w | image[i + 1] << 8);
        sum += w;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<DWORD>(sum + image.size());
}

std::vector<BYTE> ResourceSection(std::vector<Resource> resources) {
    // type -> name -> language -> data
    std::map<WORD, std::map<WORD, std::map<WORD, const Resource*>>> tree;
    for (const Resource& r : resources)
        tree[r.type][r.name][r.language] = &r;
    auto dirSize = [](std::size_t entries) { return 16 + 8 * entries; };
    // Offsets: all directories first, then data entries, then data.
    std::size_t dirs = dirSize(tree.size());
    std::size_t leaves = 0;
    for (const auto& [type, names] : tree) {
        dirs += dirSize(names.size());
        for (const auto& [name, langs] : names) {
            dirs += dirSize(langs.size());
            leaves += langs.size();
        }
    }
    const std::size_t entriesStart = dirs;
    std::size_t dataOffset = entriesStart + 16 * leaves;

    Bytes b;
    b.PadTo(dataOffset);
    std::size_t nextDir = 0, nextEntry = entriesStart;
    auto writeDir = [&](std::size_t at, std::size_t count) {
        b.Put32(at, 0);              // characteristics
        b.Put32(at + 4, kTimeStamp); // time stamp
        b.Put32(at + 8, 0);          // version
        b.Put16(at + 12, 0);         // named entries
        b.Put16(at + 14, static_cast<WORD>(count));
    };
    const std::size_t root = nextDir;
    nextDir += dirSize(tree.size());
    writeDir(root, tree.size());
    std::size_t slot = root + 16;
    std::vector<std::pair<std::size_t, const Resource*>> pending; // data entry, resource
    for (const auto& [type, names] : tree) {
        const std::size_t typeDir = nextDir;
        nextDir += dirSize(names.size());
        writeDir(typeDir, names.size());
        b.Put32(slot, type);
        b.Put32(slot + 4, 0x80000000u | static_cast<DWORD>(typeDir));
        slot += 8;
        std::size_t nameSlot = typeDir + 16;
        for (const auto& [name, langs] : names) {
            const std::size_t nameDir = nextDir;
            nextDir += dirSize(langs.size());
            writeDir(nameDir, langs.size());
            b.Put32(nameSlot, name);
            b.Put32(nameSlot + 4, 0x80000000u | static_cast<DWORD>(nameDir));
            nameSlot += 8;
            std::size_t langSlot = nameDir + 16;
            for (const auto& [lang, res] : langs) {
                b.Put32(langSlot, lang);
                b.Put32(langSlot + 4, static_cast<DWORD>(nextEntry));
                langSlot += 8;
                pending.emplace_back(nextEntry, res);
                nextEntry += 16;
            }
        }
    }
    for (const auto& [entry, res] : pending) {
        b.Align(4);
        const std::size_t at = b.size();
        b.Append(res->data);
        b.Put32(entry, kRsrcRva + static_cast<DWORD>(at));
        b.Put32(entry + 4, static_cast<DWORD>(res->data.size()));
        b.Put32(entry + 8, 0);
        b.Put32(entry + 12, 0);
    }
    return b.data;
}

DWORD AlignUp(DWORD v, DWORD a) {
    return (v + a - 1) / a * a;
}

} // namespace

bool ParseImageKind(std::string_view text, ImageKind& out) {
    static const std::pair<std::string_view, ImageKind> kinds[] = {
        {"gui", ImageKind::Gui},
        {"console", ImageKind::Console},
        {"dll", ImageKind::Dll},
        {"driver", ImageKind::Driver},
    };
    for (const auto& [name, kind] : kinds)
        if (text == name) {
            out = kind;
            return true;
        }
    return false;
}

bool ParseVersion(std::string_view text, Version& out) {
    Version v{0, 0, 0, 0};
    std::size_t part = 0, pos = 0;
    if (text.empty())
        return false;
    while (true) {
        if (part == 4)
            return false;
        const auto dot = text.find('.', pos);
        const std::string_view piece =
            text.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos);
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        if (piece.empty() || ec != std::errc() || end != piece.data() + piece.size() ||
            value > 0xFFFF)
            return false;
        v[part++] = static_cast<WORD>(value);
        if (dot == std::string_view::npos)
            break;
        pos = dot + 1;
    }
    out = v;
    return true;
}

std::string FormatVersion(const Version& v) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", v[0], v[1], v[2], v[3]);
    return text;
}

VersionInfo MakeVersionInfo(const Version& fileVersion, const Version& productVersion,
                            const StandardStrings& s) {
    VersionInfo info;
    info.fileVersion = fileVersion;
    info.productVersion = productVersion;
    const std::string title = std::filesystem::path(s.fileName).stem().string();
    info.strings = {
        {"CompanyName", s.company},
        {"FileDescription", s.description.empty() ? s.fileName : s.description},
        {"FileVersion", FormatVersion(fileVersion)},
        {"InternalName", title},
        {"OriginalFilename", s.fileName},
        {"ProductName", s.product.empty() ? title : s.product},
        {"ProductVersion", FormatVersion(productVersion)},
    };
    for (const auto& kv : s.extra)
        info.strings.push_back(kv);
    return info;
}

std::vector<BYTE> BuildVersionResource(const VersionInfo& info, ImageKind kind) {
    Bytes fixed;
    fixed.U32(VS_FFI_SIGNATURE);
    fixed.U32(VS_FFI_STRUCVERSION);
    fixed.U32(Ms(info.fileVersion));
    fixed.U32(Ls(info.fileVersion));
    fixed.U32(Ms(info.productVersion));
    fixed.U32(Ls(info.productVersion));
    fixed.U32(VS_FFI_FILEFLAGSMASK);
    fixed.U32(info.fileFlags);
    fixed.U32(VOS_NT_WINDOWS32);
    fixed.U32(kind == ImageKind::Dll ? VFT_DLL : kind == ImageKind::Driver ? VFT_DRV : VFT_APP);
    fixed.U32(kind == ImageKind::Driver ? VFT2_DRV_SYSTEM : VFT2_UNKNOWN);
    fixed.U32(0);
    fixed.U32(0);

    std::vector<std::vector<BYTE>> strings;
    for (const auto& [key, value] : info.strings) {
        Bytes v;
        v.Wide(value);
        strings.push_back(
            Block(key, 1, v.data, static_cast<WORD>(charset::AnsiToWide(value).size() + 1), {}));
    }
    char table[16];
    std::snprintf(table, sizeof table, "%04X%04X", info.language, info.codePage);
    const auto stringTable = Block(table, 1, {}, 0, strings);
    const auto stringFileInfo = Block("StringFileInfo", 1, {}, 0, {stringTable});
    Bytes translation;
    translation.U16(info.language);
    translation.U16(info.codePage);
    const auto var = Block("Translation", 0, translation.data, 4, {});
    const auto varFileInfo = Block("VarFileInfo", 1, {}, 0, {var});
    return Block("VS_VERSION_INFO", 0, fixed.data, 52, {stringFileInfo, varFileInfo});
}

std::vector<BYTE> BuildImage(const ImageOptions& options) {
    std::vector<Resource> resources = options.resources;
    if (options.version)
        resources.push_back({16, 1, options.version->language,
                             BuildVersionResource(*options.version, options.kind)});
    const bool hasResources = !resources.empty();
    const std::vector<BYTE> rsrc = hasResources ? ResourceSection(resources) : std::vector<BYTE>();
    const WORD sections = hasResources ? 2 : 1;

    std::vector<BYTE> code;
    switch (options.kind) {
    case ImageKind::Gui:
    case ImageKind::Console:
        code = {0x33, 0xC0, 0xC3};
        break;
    case ImageKind::Dll:
        code = {0xB8, 0x01, 0x00, 0x00, 0x00, 0xC2, 0x0C, 0x00};
        break;
    case ImageKind::Driver:
        code = {0x33, 0xC0, 0xC2, 0x08, 0x00};
        break;
    }
    const DWORD rsrcRaw = AlignUp(static_cast<DWORD>(rsrc.size()), kFileAlignment);
    const DWORD imageSize =
        kRsrcRva + (hasResources ? AlignUp(static_cast<DWORD>(rsrc.size()), kSectionAlignment) : 0);
    DWORD imageBase = 0x00400000;
    WORD characteristics = 0x0002 | 0x0004 | 0x0008 | 0x0100; // executable, stripped, 32-bit
    WORD subsystem = 2;                                       // Windows GUI
    switch (options.kind) {
    case ImageKind::Gui:
        characteristics |= 0x0001;
        break; // no relocations
    case ImageKind::Console:
        characteristics |= 0x0001;
        subsystem = 3;
        break;
    case ImageKind::Dll:
        characteristics |= 0x2000;
        imageBase = 0x10000000;
        break;
    case ImageKind::Driver:
        imageBase = 0x00010000;
        subsystem = 1; // native
        break;
    }

    Bytes b;
    // DOS header and stub.
    b.Text("MZ");
    b.U16(0x90);
    b.U16(3);
    b.U16(0);
    b.U16(4);
    b.U16(0);
    b.U16(0xFFFF);
    b.U16(0);
    b.U16(0xB8);
    b.U16(0);
    b.U16(0);
    b.U16(0);
    b.U16(0x40);
    b.PadTo(0x3C);
    b.U32(kPeOffset);
    const BYTE stub[] = {0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09,
                         0xCD, 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21};
    b.data.insert(b.data.end(), std::begin(stub), std::end(stub));
    b.Text("This program cannot be run in DOS mode.\r\r\n$");
    b.PadTo(kPeOffset);
    // File header.
    b.Text(std::string_view("PE\0\0", 4));
    b.U16(0x014C);
    b.U16(sections);
    b.U32(kTimeStamp);
    b.U32(0);
    b.U32(0);
    b.U16(0xE0);
    b.U16(characteristics);
    // Optional header.
    b.U16(0x010B);
    b.U8(5);
    b.U8(0);
    b.U32(kFileAlignment);             // size of code
    b.U32(hasResources ? rsrcRaw : 0); // size of initialised data
    b.U32(0);
    b.U32(kTextRva);                    // entry point
    b.U32(kTextRva);                    // base of code
    b.U32(hasResources ? kRsrcRva : 0); // base of data
    b.U32(imageBase);
    b.U32(kSectionAlignment);
    b.U32(kFileAlignment);
    b.U16(4);
    b.U16(0);
    b.U16(0);
    b.U16(0);
    b.U16(4);
    b.U16(0);
    b.U32(0);
    b.U32(imageSize);
    b.U32(kTextRaw); // size of headers
    b.U32(0);        // checksum, below
    b.U16(subsystem);
    b.U16(0);
    b.U32(0x100000);
    b.U32(0x1000);
    b.U32(0x100000);
    b.U32(0x1000);
    b.U32(0);
    b.U32(16);
    for (int i = 0; i < 16; ++i) {
        if (i == 2 && hasResources) {
            b.U32(kRsrcRva);
            b.U32(static_cast<DWORD>(rsrc.size()));
        } else {
            b.U32(0);
            b.U32(0);
        }
    }
    // Section headers.
    auto section = [&](std::string_view name, DWORD virtualSize, DWORD rva, DWORD rawSize,
                       DWORD raw, DWORD flags) {
        std::string n(name);
        n.resize(8, '\0');
        b.Text(n);
        b.U32(virtualSize);
        b.U32(rva);
        b.U32(rawSize);
        b.U32(raw);
        b.U32(0);
        b.U32(0);
        b.U16(0);
        b.U16(0);
        b.U32(flags);
    };
    section(".text", static_cast<DWORD>(code.size()), kTextRva, kFileAlignment, kTextRaw,
            0x60000020);
    if (hasResources)
        section(".rsrc", static_cast<DWORD>(rsrc.size()), kRsrcRva, rsrcRaw, kRsrcRaw, 0x40000040);
    b.PadTo(kTextRaw);
    b.Append(code);
    b.PadTo(kTextRaw + kFileAlignment);
    if (hasResources) {
        b.Append(rsrc);
        b.PadTo(kRsrcRaw + rsrcRaw);
    }
    b.Put32(kChecksumOffset, Checksum(b.data));
    return b.data;
}

bool WriteImage(const std::filesystem::path& hostPath, const ImageOptions& options) {
    const std::vector<BYTE> image = BuildImage(options);
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
    return static_cast<bool>(out.flush());
}

} // namespace sim::pe
