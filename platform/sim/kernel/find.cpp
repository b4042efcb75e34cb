// FindFirstFileA, FindNextFileA and FindClose.
//
// A search with a pattern lists the folder once, when it starts: the names that match,
// sorted as NTFS returns them (by upper-case name, "." and ".." first). A search for one
// exact name looks at that entry alone. Sizes and times are read per entry as the search
// reaches it; attributes and short names come from the folder's index (meta.h), so
// neither costs a file access per entry.
#include "sim/kernel/charset.h"
#include "sim/kernel/filetime.h"
#include "sim/kernel/handles.h"
#include "sim/kernel/machine.h"
#include "sim/kernel/meta.h"
#include "sim/kernel/paths.h"
#include "sim/kernel/shortnames.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {
namespace fs = std::filesystem;

namespace {

// DOS wildcard rules as FindFirstFile applies them: '*' any run of characters, '?' one
// character or none at the end of the name or before a dot, "*.*" everything, a pattern
// ending in ".*" also names without an extension, and one ending in "." only names
// without one.
bool MatchFrom(std::string_view p, std::string_view n) {
    while (!p.empty()) {
        const char c = p.front();
        if (c == '*') {
            p.remove_prefix(1);
            if (p.empty())
                return true;
            for (std::size_t i = 0; i <= n.size(); ++i)
                if (MatchFrom(p, n.substr(i)))
                    return true;
            return false;
        }
        if (c == '?') {
            p.remove_prefix(1);
            if (n.empty() || n.front() == '.') {
                // Matches nothing here; the rest must match as it stands.
                if (MatchFrom(p, n))
                    return true;
                if (n.empty())
                    return false;
            }
            n.remove_prefix(1);
            continue;
        }
        if (n.empty() || charset::ToUpper(c) != charset::ToUpper(n.front()))
            return false;
        p.remove_prefix(1);
        n.remove_prefix(1);
    }
    return n.empty();
}

bool Matches(std::string_view pattern, std::string_view name) {
    if (pattern == "*" || pattern == "*.*")
        return true;
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        MatchFrom(pattern.substr(0, pattern.size() - 2), name))
        return true;
    if (pattern.back() == '.' && pattern.find_first_of("*?") != std::string_view::npos)
        return name.find('.') == std::string_view::npos &&
               MatchFrom(pattern.substr(0, pattern.size() - 1), name);
    return MatchFrom(pattern, name);
}

struct Found {
    std::string hostName; // "." and ".." for those entries
    std::string name;     // ANSI
    std::string shortName;
    std::string sortKey; // "\x01" and "\x02" put "." and ".." first; other names sort
                         // by their upper case
    bool isDirectory = false;
};

class FindObject : public KernelObject {
public:
    // Keeps the folder open for reading its entries' sizes and times.
    FindObject(DIR* dir, std::vector<Found> found, std::optional<FolderMeta> meta)
        : dir_(dir), found_(std::move(found)), meta_(std::move(meta)) {}
    ~FindObject() override { ::closedir(dir_); }
    bool ClosedByCloseHandle() const override { return false; }

    // Fills `data` with the next entry; false at the end.
    bool Next(WIN32_FIND_DATAA& data) {
        while (next_ < found_.size()) {
            if (Fill(found_[next_++], data))
                return true;
        }
        return false;
    }

private:
    // False when the entry went away since the search started.
    bool Fill(const Found& f, WIN32_FIND_DATAA& data) {
        struct stat st;
        int r;
        if (f.hostName == ".")
            r = ::fstat(::dirfd(dir_), &st);
        else
            r = ::fstatat(::dirfd(dir_), f.hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW);
        if (r != 0)
            return false;
        const bool isDir = S_ISDIR(st.st_mode);
        const EntryMeta* m = nullptr;
        if (meta_ && f.hostName != "." && f.hostName != "..")
            m = meta_->Find(f.hostName);
        std::memset(&data, 0, sizeof data);
        data.dwFileAttributes = EffectiveAttributes(m, isDir);
        const std::uint64_t written = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        data.ftLastWriteTime = MakeFileTime(written);
        data.ftCreationTime = MakeFileTime(m && m->creationTime ? *m->creationTime : written);
        data.ftLastAccessTime = MakeFileTime(m && m->accessTime ? *m->accessTime : written);
        const auto size = isDir ? 0 : static_cast<std::uint64_t>(st.st_size);
        data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data.nFileSizeLow = static_cast<DWORD>(size);
        std::strncpy(data.cFileName, f.name.c_str(), sizeof data.cFileName - 1);
        std::strncpy(data.cAlternateFileName, f.shortName.c_str(),
                     sizeof data.cAlternateFileName - 1);
        return true;
    }

    DIR* dir_;
    std::vector<Found> found_;
    std::size_t next_ = 0;
    std::optional<FolderMeta> meta_;
};

HANDLE FailFind(DWORD error) {
    ::SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

} // namespace
} // namespace sim

using namespace sim;

extern "C" {

HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
    if (!lpFileName || !lpFindFileData)
        return FailFind(ERROR_INVALID_PARAMETER);
    paths::Parsed parsed;
    if (const DWORD e = paths::Parse(lpFileName, parsed, paths::Wildcards::AllowInLast))
        return FailFind(e);
    // A search needs a name to look for: a folder written with its trailing backslash,
    // or a root, finds nothing.
    if (parsed.form == paths::Form::Drive && (parsed.parts.empty() || parsed.trailingBackslash))
        return FailFind(ERROR_FILE_NOT_FOUND);

    // A pattern in a folder written as it is stored opens at once; anything else is
    // resolved component by component first.
    paths::Resolved r;
    DIR* d = nullptr;
    bool wild = false;
    if (parsed.form == paths::Form::Drive) {
        wild = parsed.parts.back().find_first_of("*?") != std::string::npos;
        if (wild) {
            r.hostParent = paths::DirectHostPath(parsed, parsed.parts.size() - 1);
            if (!r.hostParent.empty())
                d = ::opendir(r.hostParent.c_str());
        }
    }
    if (d) {
        r.path = std::move(parsed);
    } else {
        if (const DWORD e = paths::Resolve(lpFileName, r, paths::Wildcards::AllowInLast)) {
            // A search in a file ("file.txt\*") is one in something that is no folder.
            if (e == ERROR_PATH_NOT_FOUND && parsed.form == paths::Form::Drive) {
                std::string folder = parsed.full.substr(0, parsed.full.rfind('\\'));
                if (folder.size() == 2)
                    folder += '\\';
                paths::Resolved f;
                if (paths::Resolve(folder, f) == 0 && f.exists && !f.isDirectory)
                    return FailFind(ERROR_DIRECTORY);
            }
            return FailFind(e);
        }
        if (!r.parentExists)
            return FailFind(ERROR_PATH_NOT_FOUND);
        if (!wild && !r.exists)
            return FailFind(ERROR_FILE_NOT_FOUND);
        d = ::opendir(r.hostParent.c_str());
        if (!d)
            return FailFind(ERROR_PATH_NOT_FOUND);
    }
    const std::string pattern = r.path.parts.back();

    std::vector<Found> all;
    std::optional<FolderMeta> meta;
    const bool atRoot = r.path.parts.size() == 1;
    if (!wild) {
        // One exact name: its entry alone, whatever else the folder holds.
        meta.emplace(r.hostParent);
        Found f;
        f.hostName = r.hostName;
        f.name = charset::Utf8ToAnsi(r.hostName);
        f.shortName = meta->ShortNameOf(r.hostName);
        f.isDirectory = r.isDirectory;
        all.push_back(std::move(f));
    } else {
        std::vector<ListedEntry> listing;
        bool hasMeta = false;
        while (const dirent* e = ::readdir(d)) {
            const char* n = e->d_name;
            if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0) {
                // The root of a drive has no "." and ".." entries.
                if (atRoot)
                    continue;
                all.push_back({n, n, "", std::string(n) == "." ? "\x01" : "\x02", true});
                continue;
            }
            if (std::strcmp(n, paths::kMetaFileName) == 0) {
                hasMeta = true;
                continue;
            }
            if (!paths::IsValidName(n))
                continue;
            listing.push_back({n, e->d_type == DT_DIR});
        }
        // Short names and attributes come from the folder's index when the process holds
        // one that is up to date, or when the folder has a meta file (then it is read in
        // from this listing). A folder without one, as a folder made on the host is, has
        // only short names worked out from its names: that is done here for the listing,
        // which costs less than an index a walk would not use again.
        meta = FolderMeta::IfCurrent(r.hostParent, listing);
        if (!meta && hasMeta)
            meta.emplace(r.hostParent, listing, hasMeta);
        std::vector<std::string> names;
        names.reserve(listing.size());
        for (const ListedEntry& e : listing)
            names.push_back(charset::Utf8ToAnsi(e.hostName));
        std::vector<std::string> shorts;
        if (!meta)
            shorts = shortnames::Assign(names, {});
        for (std::size_t i = 0; i < listing.size(); ++i) {
            Found f;
            f.shortName = meta ? meta->ShortNameOf(listing[i].hostName) : std::move(shorts[i]);
            f.name = std::move(names[i]);
            f.isDirectory = listing[i].isDirectory;
            f.hostName = std::move(listing[i].hostName);
            all.push_back(std::move(f));
        }
    }

    std::vector<Found> found;
    for (Found& f : all) {
        if (f.hostName == "." || f.hostName == "..") {
            // "*." asks for names without an extension, and lists "." and ".." too.
            if (wild && (Matches(pattern, f.hostName) || pattern == "*."))
                found.push_back(std::move(f));
            continue;
        }
        const bool match = wild ? (Matches(pattern, f.name) ||
                                   (!f.shortName.empty() && Matches(pattern, f.shortName)))
                                : f.hostName == r.hostName;
        if (!match)
            continue;
        found.push_back(std::move(f));
    }
    if (found.empty()) {
        ::closedir(d);
        return FailFind(ERROR_FILE_NOT_FOUND);
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.sortKey.empty() != b.sortKey.empty())
            return !a.sortKey.empty(); // "." and ".." first
        if (!a.sortKey.empty())
            return a.sortKey < b.sortKey;
        return charset::CompareNoCase(a.name, b.name) < 0;
    });

    auto search = std::make_unique<FindObject>(d, std::move(found), std::move(meta));
    if (!search->Next(*lpFindFileData))
        return FailFind(ERROR_FILE_NOT_FOUND);
    HANDLE h = InsertHandle(std::move(search));
    ::SetLastError(NO_ERROR);
    return h;
}

BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
    auto* search = LookupHandleAs<FindObject>(hFindFile);
    if (!search)
        return Fail(ERROR_INVALID_HANDLE);
    if (!lpFindFileData)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!search->Next(*lpFindFileData))
        return Fail(ERROR_NO_MORE_FILES);
    return TRUE;
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
    if (!LookupHandleAs<FindObject>(hFindFile))
        return Fail(ERROR_INVALID_HANDLE);
    RemoveHandle(hFindFile);
    return TRUE;
}

} // extern "C"
