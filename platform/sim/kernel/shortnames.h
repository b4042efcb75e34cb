// 8.3 short names, as NT gives them: the long name upper-cased, spaces and all dots but
// the last dropped, characters an 8.3 name may not hold replaced by '_', then at most six
// characters of the name, a numeric tail (~1, ~2, ...) and at most three characters of
// the extension: "Program Files" becomes PROGRA~1. A name that is already a valid 8.3
// name has no separate short name. Tails are handed out per folder, the lowest free one
// first; once given, a short name stays with its file (see meta.h).
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sim::shortnames {

// A valid 8.3 name: one to eight name characters, optionally a dot and up to three
// extension characters, none of them a space or one of . " / \ [ ] : ; = , + * ? < > |.
// Letter case does not matter.
bool IsValid83(std::string_view name);

// What a long name's short names are made of: the upper-case name characters (spaces and
// all dots but the last dropped, others mapped) and at most three extension characters.
struct Stem {
    std::string base;
    std::string ext;
};
Stem StemOf(std::string_view name);

// The short name with tail `n` ("~n"): as much of the base as fits in eight characters
// with the tail, then the extension.
std::string Candidate(const Stem& stem, unsigned n);

// The short name for `name` with the lowest tail that is not in `used` (upper case).
std::string Next(std::string_view name, const std::set<std::string>& used);

// The short names of a folder's entries. `names` are the long names, `persisted` the
// short names already given to them ("" where none was). Entries without one get theirs
// in the order of their upper-case names. The result has "" for 8.3 names.
std::vector<std::string> Assign(const std::vector<std::string>& names,
                                const std::vector<std::string>& persisted);

} // namespace sim::shortnames
