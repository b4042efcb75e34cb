// What ntrc writes: a C++ source that registers the resources with the simulated
// machine, a .res file, and a listing for people and tests.
#include "rc.h"

#include "sim/kernel/charset.h"
#include "sim/user/dlgtemplate.h"

#include <cstdio>
#include <sstream>

namespace ntrc {
namespace {

std::string Hex(std::uint32_t v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
    return buf;
}

// A text as a quoted C string in code page 1252, with escapes for what is not printable.
std::string Quote(const std::u16string& s) {
    const std::string ansi = sim::charset::WideToAnsi(s);
    std::string out = "\"";
    for (unsigned char c : ansi) {
        switch (c) {
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (c < 0x20 || c >= 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02X", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

std::string Id(const ResId& id) {
    if (id.isName)
        return Quote(id.name);
    return std::to_string(id.number);
}

std::string TypeName(const ResId& type) {
    if (type.isName)
        return Quote(type.name);
    switch (type.number) {
    case kRtBitmap:
        return "BITMAP";
    case kRtIcon:
        return "ICONIMAGE";
    case kRtDialog:
        return "DIALOG";
    case kRtString:
        return "STRINGTABLE";
    case kRtGroupIcon:
        return "ICON";
    default:
        return "TYPE" + std::to_string(type.number);
    }
}

std::string FieldText(const sim::user::NameOrOrdinal& f) {
    using Kind = sim::user::NameOrOrdinal::Kind;
    if (f.kind == Kind::None)
        return "none";
    if (f.kind == Kind::Ordinal)
        return "#" + std::to_string(f.ordinal);
    return Quote(f.name);
}

std::uint32_t Word(const std::vector<std::uint8_t>& d, std::size_t at) {
    return static_cast<std::uint32_t>(d[at] | (d[at + 1] << 8));
}
std::uint32_t Dword(const std::vector<std::uint8_t>& d, std::size_t at) {
    return Word(d, at) | (Word(d, at + 2) << 16);
}

void ListDialog(std::ostringstream& out, const Resource& r) {
    std::string error;
    const auto t = sim::user::ParseDialogTemplate(r.data, &error);
    if (!t) {
        out << "  unreadable: " << error << "\n";
        return;
    }
    out << "  " << (t->extended ? "extended " : "") << "style " << Hex(t->style, 8) << " exstyle "
        << Hex(t->exStyle, 8) << " rect " << t->x << "," << t->y << " " << t->cx << "x" << t->cy
        << " menu " << FieldText(t->menu) << " class " << FieldText(t->windowClass) << " caption "
        << FieldText(t->title);
    if (t->hasFont) {
        out << " font " << t->pointSize << " " << Quote(t->typeface);
        if (t->extended)
            out << " weight " << t->weight << " italic " << (t->italic ? 1 : 0) << " charset "
                << static_cast<unsigned>(t->charset);
    }
    out << " items " << t->items.size() << "\n";
    for (const auto& item : t->items) {
        std::string cls = FieldText(item.windowClass);
        if (item.windowClass.kind == sim::user::NameOrOrdinal::Kind::Ordinal &&
            sim::user::AtomClassName(item.windowClass.ordinal))
            cls = sim::user::AtomClassName(item.windowClass.ordinal);
        const int id =
            t->extended ? static_cast<int>(item.id) : static_cast<std::int16_t>(item.id & 0xFFFF);
        out << "    control id " << id << " class " << cls << " style " << Hex(item.style, 8)
            << " exstyle " << Hex(item.exStyle, 8) << " rect " << item.x << "," << item.y << " "
            << item.cx << "x" << item.cy << " text " << FieldText(item.title) << "\n";
    }
}

void ListStrings(std::ostringstream& out, const Resource& r) {
    const auto& d = r.data;
    std::size_t pos = 0;
    for (unsigned i = 0; i < 16 && pos + 2 <= d.size(); ++i) {
        const std::size_t len = Word(d, pos);
        pos += 2;
        if (pos + 2 * len > d.size()) {
            out << "  truncated block\n";
            return;
        }
        std::u16string s;
        for (std::size_t k = 0; k < len; ++k)
            s += static_cast<char16_t>(Word(d, pos + 2 * k));
        pos += 2 * len;
        if (len)
            out << "  " << (r.name.number - 1) * 16 + i << " " << Quote(s) << "\n";
    }
}

void ListGroupIcon(std::ostringstream& out, const Resource& r) {
    const auto& d = r.data;
    if (d.size() < 6)
        return;
    const std::size_t count = Word(d, 4);
    for (std::size_t i = 0; i < count && 6 + 14 * (i + 1) <= d.size(); ++i) {
        const std::size_t e = 6 + 14 * i;
        out << "  image " << Word(d, e + 12) << " " << (d[e] ? d[e] : 256) << "x"
            << (d[e + 1] ? d[e + 1] : 256) << " " << Word(d, e + 6) << " bpp, " << Dword(d, e + 8)
            << " bytes\n";
    }
}

void ListBitmap(std::ostringstream& out, const Resource& r) {
    const auto& d = r.data;
    if (d.size() < 16)
        return;
    if (Dword(d, 0) == 12) {
        out << "  " << Word(d, 4) << "x" << Word(d, 6) << " " << Word(d, 10) << " bpp\n";
        return;
    }
    out << "  " << static_cast<std::int32_t>(Dword(d, 4)) << "x"
        << static_cast<std::int32_t>(Dword(d, 8)) << " " << Word(d, 14) << " bpp\n";
}

void WriteResId(std::vector<std::uint8_t>& out, const ResId& id) {
    auto word = [&out](std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
        out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    };
    if (!id.isName) {
        word(0xFFFF);
        word(id.number);
        return;
    }
    for (char16_t c : id.name)
        word(c);
    word(0);
}

} // namespace

std::string GenerateCpp(const std::vector<Resource>& resources, const std::string& function,
                        const std::string& header, const std::string& sourceName) {
    std::ostringstream out;
    out << "// Generated by ntrc from " << sourceName << ". Do not edit: edit the script.\n";
    if (!header.empty())
        out << "#include \"" << header << "\"\n\n";
    out << "#include \"sim/resources.h\"\n\n#include <cstdint>\n#include <utility>\n#include "
           "<vector>\n\n";
    out << "namespace {\n\n";
    for (std::size_t i = 0; i < resources.size(); ++i) {
        const Resource& r = resources[i];
        out << "// " << TypeName(r.type) << " " << Id(r.name) << "\n";
        out << "const std::uint8_t kData" << i << "[] = {";
        if (r.data.empty())
            out << "0"; // never registered: an empty resource has size 0 below
        for (std::size_t k = 0; k < r.data.size(); ++k) {
            if (k % 16 == 0)
                out << "\n    ";
            out << static_cast<unsigned>(r.data[k]) << ",";
        }
        out << "\n};\n\n";
    }
    out << "sim::ResourceId Id(std::uint16_t number, const char* name) {\n"
           "    return name ? sim::ResourceId::Text(name) : sim::ResourceId::Number(number);\n"
           "}\n\n} // namespace\n\n";
    out << "void " << function << "() {\n    std::vector<sim::Resource> resources;\n";
    for (std::size_t i = 0; i < resources.size(); ++i) {
        const Resource& r = resources[i];
        auto idArgs = [](const ResId& id) {
            if (id.isName)
                return std::string("0, ") + Quote(id.name);
            return std::to_string(id.number) + ", nullptr";
        };
        out << "    resources.push_back({Id(" << idArgs(r.type) << "), Id(" << idArgs(r.name)
            << "), " << Hex(r.language, 4) << ", {kData" << i << ", kData" << i << " + "
            << r.data.size() << "}});\n";
    }
    out << "    sim::RegisterResources(std::move(resources));\n}\n";
    return out.str();
}

// The 32-bit .res form: an empty first entry, then per resource a header (data size,
// header size, type, name, DWORD padding, data version, memory flags, language,
// version, characteristics) and the data, each padded to a DWORD.
std::vector<std::uint8_t> WriteRes(const std::vector<Resource>& resources) {
    std::vector<std::uint8_t> out;
    auto dword = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
        for (int i = 0; i < 4; ++i)
            v.push_back(static_cast<std::uint8_t>((x >> (8 * i)) & 0xFF));
    };
    auto word = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
        v.push_back(static_cast<std::uint8_t>(x & 0xFF));
        v.push_back(static_cast<std::uint8_t>((x >> 8) & 0xFF));
    };
    auto entry = [&](const ResId& type, const ResId& name, std::uint16_t flags,
                     std::uint16_t language, const std::vector<std::uint8_t>& data) {
        std::vector<std::uint8_t> names;
        WriteResId(names, type);
        WriteResId(names, name);
        while (names.size() % 4 != 0)
            names.push_back(0);
        const std::uint32_t headerSize = static_cast<std::uint32_t>(8 + names.size() + 16);
        dword(out, static_cast<std::uint32_t>(data.size()));
        dword(out, headerSize);
        out.insert(out.end(), names.begin(), names.end());
        dword(out, 0);
        word(out, flags);
        word(out, language);
        dword(out, 0);
        dword(out, 0);
        out.insert(out.end(), data.begin(), data.end());
        while (out.size() % 4 != 0)
            out.push_back(0);
    };
    entry(ResId::Number(0), ResId::Number(0), 0, 0, {});
    for (const Resource& r : resources)
        entry(r.type, r.name, r.memoryFlags, r.language, r.data);
    return out;
}

std::string ListResources(const std::vector<Resource>& resources) {
    std::ostringstream out;
    for (const Resource& r : resources) {
        out << TypeName(r.type) << " " << Id(r.name) << " language " << Hex(r.language, 4)
            << " size " << r.data.size() << "\n";
        if (r.type.isName)
            continue;
        switch (r.type.number) {
        case kRtDialog:
            ListDialog(out, r);
            break;
        case kRtString:
            ListStrings(out, r);
            break;
        case kRtGroupIcon:
            ListGroupIcon(out, r);
            break;
        case kRtBitmap:
            ListBitmap(out, r);
            break;
        default:
            break;
        }
    }
    return out.str();
}

} // namespace ntrc
