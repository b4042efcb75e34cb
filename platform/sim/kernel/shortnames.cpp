#include "sim/kernel/shortnames.h"

#include "sim/kernel/charset.h"

#include <algorithm>

namespace sim::shortnames {
namespace {

bool IsShortChar(unsigned char c) {
    if (c < 0x20 || c == 0x7F)
        return false;
    switch (c) {
    case ' ':
    case '.':
    case '"':
    case '/':
    case '\\':
    case '[':
    case ']':
    case ':':
    case ';':
    case '=':
    case ',':
    case '+':
    case '*':
    case '?':
    case '<':
    case '>':
    case '|':
        return false;
    default:
        return true;
    }
}

} // namespace

bool IsValid83(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    const auto dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3)
        return false;
    if (dot != std::string_view::npos && ext.empty())
        return false;
    for (char c : base)
        if (!IsShortChar(static_cast<unsigned char>(c)))
            return false;
    for (char c : ext)
        if (!IsShortChar(static_cast<unsigned char>(c)))
            return false;
    return true;
}

Stem StemOf(std::string_view name) {
    const std::string upper = charset::ToUpper(name);
    const auto lastDot = upper.rfind('.');
    Stem stem;
    for (std::size_t i = 0; i < upper.size(); ++i) {
        const auto c = static_cast<unsigned char>(upper[i]);
        if (c == ' ' || c == '.')
            continue;
        const char mapped = (c >= 0x80 || !IsShortChar(c)) ? '_' : static_cast<char>(c);
        (lastDot != std::string::npos && i > lastDot ? stem.ext : stem.base) += mapped;
    }
    // A name that is only an extension (".profile") keeps it as its name.
    if (stem.base.empty()) {
        stem.base = stem.ext;
        stem.ext.clear();
    }
    if (stem.base.empty())
        stem.base = "_";
    if (stem.ext.size() > 3)
        stem.ext.resize(3);
    return stem;
}

std::string Candidate(const Stem& stem, unsigned n) {
    const std::string tail = "~" + std::to_string(n);
    std::string candidate =
        stem.base.substr(0, std::min<std::size_t>(stem.base.size(), 8 - tail.size()));
    candidate += tail;
    if (!stem.ext.empty())
        candidate += "." + stem.ext;
    return candidate;
}

std::string Next(std::string_view name, const std::set<std::string>& used) {
    const Stem stem = StemOf(name);
    for (unsigned n = 1;; ++n) {
        std::string candidate = Candidate(stem, n);
        if (!used.count(candidate))
            return candidate;
    }
}

std::vector<std::string> Assign(const std::vector<std::string>& names,
                                const std::vector<std::string>& persisted) {
    std::vector<std::string> result(names.size());
    std::set<std::string> used;
    std::vector<std::size_t> pending;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (IsValid83(names[i])) {
            used.insert(charset::ToUpper(names[i]));
        } else if (i < persisted.size() && !persisted[i].empty()) {
            result[i] = persisted[i];
            used.insert(charset::ToUpper(persisted[i]));
        } else {
            pending.push_back(i);
        }
    }
    std::sort(pending.begin(), pending.end(), [&names](std::size_t a, std::size_t b) {
        return charset::CompareNoCase(names[a], names[b]) < 0;
    });
    for (std::size_t i : pending) {
        result[i] = Next(names[i], used);
        used.insert(result[i]);
    }
    return result;
}

} // namespace sim::shortnames
