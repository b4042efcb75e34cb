/*
 * Serves folder metadata from a process-wide cache of indexes, each built from a directory listing
 * joined with the lines of the folder's meta file. A FolderMeta is a light handle: its public
 * constructors get the shared index through IndexOf, which compares host stamps and reloads in
 * place when they differ. Changes go into the index first, while the handle notes the host names
 * touched; Save then passes those names to Write, which appends the lines that differ or compacts
 * the file. Short names worked out at load stay in memory until a write includes them, so a caller
 * freezes them, changes the host folder, calls Added or Erase, and then saves.
 */
#include "sim/kernel/meta.h"

#include "sim/kernel/charset.h"
#include "sim/kernel/machine.h"
#include "sim/kernel/paths.h"
#include "sim/kernel/shortnames.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace sim {
namespace fs = std::filesystem;

namespace {

// Bits read from a meta file are masked with this. The directory bit is left out because
// EffectiveAttributes adds it from the entry's kind.
constexpr DWORD kStoredBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                              FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                              FILE_ATTRIBUTE_TEMPORARY;

// Folder indexes kept beyond this many are let go when no one holds them.
constexpr std::size_t kKeptIndexes = 4096;

// Keeps empty fields, so positions stay fixed: "a", tab, tab, "b" gives three fields, and an empty
// line gives one empty field.
std::vector<std::string> SplitTabs(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const auto tab = line.find('\t', start);
        fields.emplace_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// Text that is no number, or one too large for 64 bits, counts as unset, so one bad time does not
// cost the entry its other fields.
std::optional<std::uint64_t> ParseOptional(const std::string& s) {
    if (s.empty() || s == "-")
        return std::nullopt;
    try {
        return std::stoull(s);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The inverse of the parsing in Load: attributes in hex, times in decimal, "-" for unset. A
// read-only archive file "Read me.txt" with short name README~1.TXT gives the fields Read me.txt,
// 21, README~1.TXT, -, -. Stored attributes of zero print as "0", which stays distinct from unset.
std::string LineOf(const std::string& name, const EntryMeta& m) {
    char attr[16] = "-";
    if (m.attributes)
        std::snprintf(attr, sizeof attr, "%x", static_cast<unsigned>(*m.attributes));
    return name + "\t" + attr + "\t" + (m.shortName.empty() ? "-" : m.shortName) + "\t" +
           (m.creationTime ? std::to_string(*m.creationTime) : "-") + "\t" +
           (m.accessTime ? std::to_string(*m.accessTime) : "-") + "\n";
}

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// What tells a folder's index that the folder or its meta file changed behind it.
struct Stamp {
    bool dirExists = false;
    ino_t dirIno = 0;
    timespec dirTime{};
    bool metaExists = false;
    ino_t metaIno = 0;
    off_t metaSize = 0;
    timespec metaTime{};

    // Both halves are needed: appending to the meta file moves its size and time but not the
    // folder's time, while adding or removing an entry moves the folder's time only.
    bool operator==(const Stamp& o) const {
        return dirExists == o.dirExists && dirIno == o.dirIno && SameTime(dirTime, o.dirTime) &&
               metaExists == o.metaExists && metaIno == o.metaIno && metaSize == o.metaSize &&
               SameTime(metaTime, o.metaTime);
    }
};

// A missing folder gets zeros rather than leftovers, so two stamps of a missing folder compare
// equal.
void StampDir(Stamp& s, const fs::path& dir) {
    struct stat st;
    s.dirExists = ::stat(dir.c_str(), &st) == 0;
    s.dirIno = s.dirExists ? st.st_ino : 0;
    s.dirTime = s.dirExists ? st.st_mtim : timespec{};
}

// Null stands for a missing file. Taking the stat result lets Write stamp the very file it has
// open instead of looking it up again by path.
void StampMeta(Stamp& s, const struct stat* st) {
    s.metaExists = st != nullptr;
    s.metaIno = st ? st->st_ino : 0;
    s.metaSize = st ? st->st_size : 0;
    s.metaTime = st ? st->st_mtim : timespec{};
}

void StampMeta(Stamp& s, const fs::path& dir) {
    struct stat st;
    StampMeta(s, ::stat((dir / paths::kMetaFileName).c_str(), &st) == 0 ? &st : nullptr);
}

Stamp TakeStamp(const fs::path& dir) {
    Stamp s;
    StampDir(s, dir);
    StampMeta(s, dir);
    return s;
}

// A write may take only part of the text, so the rest is offered again until none is left; an
// interrupted call is simply repeated.
bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A folder that cannot be opened gives an empty listing, the same as an empty folder.
std::vector<ListedEntry> ReadListing(const fs::path& dir) {
    std::vector<ListedEntry> listing;
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return listing;
    while (const dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0 || !paths::IsValidName(n))
            continue;
        bool isDir = e->d_type == DT_DIR;
        // Some file systems do not report the type in the directory entry. Not following links
        // keeps the answer the same as with a reported type: a link to a folder is no directory.
        if (e->d_type == DT_UNKNOWN) {
            struct stat st;
            isDir = ::fstatat(::dirfd(d), n, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        listing.push_back({n, isDir});
    }
    ::closedir(d);
    return listing;
}

} // namespace

// The in-memory state of one folder, shared by its handles. The maps depend on each other: an
// entry's ANSI name is in byName_, its 8.3 or short name is in used_, and a short name also leads
// back to the host name through byShort_. Load, List and Erase are where these are kept in step,
// so a new way of changing entries should go through them.
class FolderIndex {
public:
    // Reads nothing; Load must run before the index is of use.
    explicit FolderIndex(fs::path dir) : dir_(std::move(dir)) {}

    void Load(const std::vector<ListedEntry>* given, bool hasMetaFile);
    bool Current() const { return TakeStamp(dir_) == stamp_; }
    bool Matches(const std::vector<ListedEntry>& listing) const;
    void Restamp() { stamp_ = TakeStamp(dir_); }
    // After a change to the folder's entries, which leaves the meta file alone.
    void RestampDir() { StampDir(stamp_, dir_); }

    // The pointer stays good while other entries come and go, but not past the erasure of this
    // entry or a Load, which clears the map.
    const EntryMeta* Find(const std::string& host) const {
        const auto it = meta_.find(host);
        return it == meta_.end() ? nullptr : &it->second;
    }
    // Creates an empty meta for a name that has none. That does no harm to the file, since Write
    // treats an empty meta as having no line.
    EntryMeta& At(const std::string& host) { return meta_[host]; }
    void Added(const std::string& host, bool isDirectory);
    void Erase(const std::string& host);
    bool Freeze();
    bool Write(const std::set<std::string>& hosts);
    std::string ShortNameOf(const std::string& host) const {
        const EntryMeta* m = Find(host);
        return m ? m->shortName : std::string();
    }
    std::string Lookup(std::string_view name) const;
    std::vector<ListedEntry> Entries() const;

private:
    struct Entry {
        std::string name; // ANSI
        bool isDirectory = false;
    };

    void Clear();
    void List(const std::string& host, bool isDirectory);
    std::string GiveShortName(const std::string& name);
    void ReleaseShortName(const std::string& upper);
    bool Compact();
    std::string MetaFile() const { return (dir_ / paths::kMetaFileName).string(); }

    fs::path dir_;
    // The host state this index reflects. Resetting it to the default makes Current fail for a
    // folder that exists, which is how a failed write forces a reload.
    Stamp stamp_;
    std::unordered_map<std::string, Entry> entries_;       // host name -> entry
    std::unordered_map<std::string, std::string> byName_;  // upper-case ANSI name -> host name
    std::unordered_map<std::string, std::string> byShort_; // upper-case short name -> host name
    std::unordered_set<std::string> used_; // upper case: 8.3 names of entries, short names
    std::unordered_map<std::string, EntryMeta> meta_; // host name -> meta, listed entries only
    // Every name's line as the meta file holds it now (tombstones hold none).
    std::unordered_map<std::string, std::string> lines_;
    std::unordered_set<std::string> unfrozen_; // short names worked out, not yet written
    // Per stem (extension '|' first six base characters): the lowest tail that may be
    // free; every lower one is taken.
    std::map<std::string, unsigned> tails_;
    std::size_t fileLines_ = 0;   // complete lines in the meta file
    std::uint64_t fileBytes_ = 0; // their bytes
    bool torn_ = false;           // the file ends in an incomplete line
};

// Leaves dir_ and stamp_ alone; Load sets the stamp right after.
void FolderIndex::Clear() {
    entries_.clear();
    byName_.clear();
    byShort_.clear();
    used_.clear();
    meta_.clear();
    lines_.clear();
    unfrozen_.clear();
    tails_.clear();
    fileLines_ = 0;
    fileBytes_ = 0;
    torn_ = false;
}

// Builds everything from scratch: entries from the listing, then meta from the file's lines in
// order, then short names. With no listing given it reads the folder itself and tries the meta
// file in any case.
void FolderIndex::Load(const std::vector<ListedEntry>* given, bool hasMetaFile) {
    Clear();
    // Taken before the reading, so that a change made meanwhile leaves an older stamp behind and
    // the next Current notices it.
    stamp_ = TakeStamp(dir_);
    std::vector<ListedEntry> read;
    if (!given) {
        read = ReadListing(dir_);
        given = &read;
        hasMetaFile = true;
    }
    for (const ListedEntry& e : *given)
        entries_[e.hostName] = {charset::Utf8ToAnsi(e.hostName), e.isDirectory};

    if (hasMetaFile) {
        std::string text;
        const int fd = ::open(MetaFile().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            char buf[65536];
            for (;;) {
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                text.append(buf, static_cast<std::size_t>(n));
            }
            ::close(fd);
        }
        std::size_t start = 0;
        for (;;) {
            const auto end = text.find('\n', start);
            if (end == std::string::npos) {
                // Text after the last newline is not parsed, only noted, so that Write can cut it
                // off.
                torn_ = start < text.size();
                break;
            }
            std::string_view line(text.data() + start, end - start);
            // Kept with its line ending, since Write compares it with what LineOf gives. A line
            // that ended in CR LF therefore differs and is written again when its entry is next
            // saved.
            const std::string whole(text.data() + start, end - start + 1);
            start = end + 1;
            ++fileLines_;
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            const std::vector<std::string> f = SplitTabs(line);
            // A malformed line is skipped but has already been counted, so it still pushes the
            // file towards compaction.
            if (f.size() < 5 || f[0].empty())
                continue;
            EntryMeta m;
            if (f[1] != "-") {
                try {
                    m.attributes = static_cast<DWORD>(std::stoul(f[1], nullptr, 16)) & kStoredBits;
                } catch (const std::exception&) {
                }
            }
            m.shortName = f[2] == "-" ? "" : f[2];
            m.creationTime = ParseOptional(f[3]);
            m.accessTime = ParseOptional(f[4]);
            // A tombstone undoes the earlier lines for the name. The file then holds two lines or
            // more for it while lines_ holds none, and that gap is what Write measures.
            if (m.empty()) {
                lines_.erase(f[0]);
                meta_.erase(f[0]);
                continue;
            }
            // Remembered even for a name that is not in the folder, because the line is in the
            // file; Compact leaves such lines out.
            lines_[f[0]] = whole;
            if (entries_.count(f[0]))
                meta_[f[0]] = m;
        }
        // The offset just past the last newline. A file of 14 bytes whose last 4 have no newline
        // gives 10 here and torn_ set, and Write cuts it back to 10.
        fileBytes_ = start;
    }

    // Short names: the persisted ones first, then the rest in the order of their
    // upper-case names, each the lowest free one.
    std::vector<std::string> pending;
    for (const auto& [host, e] : entries_) {
        byName_.emplace(charset::ToUpper(e.name), host);
        // A name that is already 8.3 needs no short name but takes up its place, so no generated
        // name can collide with it.
        if (shortnames::IsValid83(e.name)) {
            used_.insert(charset::ToUpper(e.name));
            continue;
        }
        const auto m = meta_.find(host);
        if (m != meta_.end() && !m->second.shortName.empty()) {
            const std::string upper = charset::ToUpper(m->second.shortName);
            used_.insert(upper);
            byShort_.emplace(upper, host);
        } else {
            pending.push_back(host);
        }
    }
    // The map has no fixed order, and the order decides who gets the lower tail. Sorting makes
    // repeated loads of the same folder hand out the same names.
    std::sort(pending.begin(), pending.end(), [this](const std::string& a, const std::string& b) {
        return charset::CompareNoCase(entries_[a].name, entries_[b].name) < 0;
    });
    // These names exist in memory only. Until they are written, a reload after the folder has
    // changed could work them out differently, hence the note in unfrozen_.
    for (const std::string& host : pending) {
        const std::string s = GiveShortName(entries_[host].name);
        meta_[host].shortName = s;
        byShort_.emplace(s, host);
        unfrozen_.insert(host);
    }
}

// Equal counts plus every listed name being known mean the same set, given that a listing holds no
// name twice. Only names are compared, not whether an entry is a directory.
bool FolderIndex::Matches(const std::vector<ListedEntry>& listing) const {
    if (listing.size() != entries_.size())
        return false;
    for (const ListedEntry& e : listing) {
        const auto it = entries_.find(e.hostName);
        if (it == entries_.end())
            return false;
    }
    return true;
}

// Starts at the stem's remembered tail instead of 1, so filling a folder with similar names does
// not retry all the taken ones. With tails 1 and 2 in use and nothing remembered, it tries 1 and
// 2, returns the name with 3 and remembers 4. Candidates must come in upper case, since used_ is
// compared and filled with them as they are.
std::string FolderIndex::GiveShortName(const std::string& name) {
    const shortnames::Stem stem = shortnames::StemOf(name);
    unsigned& tail = tails_[stem.ext + "|" + stem.base.substr(0, 6)];
    if (tail == 0)
        tail = 1;
    std::string candidate = shortnames::Candidate(stem, tail);
    while (used_.count(candidate))
        candidate = shortnames::Candidate(stem, ++tail);
    ++tail;
    used_.insert(candidate);
    return candidate;
}

// A name of the short-name space is free again: every stem whose tails could give it
// looks from its tail on again.
void FolderIndex::ReleaseShortName(const std::string& upper) {
    // For READM~12.TXT the digits are 12 and the prefix is "TXT|READM". The tails kept for
    // "TXT|READM" and "TXT|README" both start with it, so a remembered 15 drops to 12 in each.
    used_.erase(upper);
    const auto tilde = upper.rfind('~');
    if (tilde == std::string::npos)
        return;
    const auto dot = upper.find('.', tilde);
    const std::string digits =
        upper.substr(tilde + 1, dot == std::string::npos ? dot : dot - tilde - 1);
    // A name without a plain number after its last tilde is no generated one, so no tail has to
    // move. The limit of six digits also keeps the conversion in range.
    if (digits.empty() || digits.size() > 6 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return;
    const auto n = static_cast<unsigned>(std::stoul(digits));
    const std::string prefix = (dot == std::string::npos ? std::string() : upper.substr(dot + 1)) +
                               "|" + upper.substr(0, tilde);
    // The map is ordered, so the keys sharing the prefix lie together. Taking the minimum never
    // raises a tail; one lowered to 0, by a name ending in ~0, is read as 1 in GiveShortName.
    for (auto it = tails_.lower_bound(prefix);
         it != tails_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
        it->second = std::min(it->second, n);
}

// Enters a host name that is not yet in entries_. Its meta may already exist, because At can be
// called before Added.
void FolderIndex::List(const std::string& host, bool isDirectory) {
    Entry e{charset::Utf8ToAnsi(host), isDirectory};
    byName_.emplace(charset::ToUpper(e.name), host);
    if (shortnames::IsValid83(e.name)) {
        used_.insert(charset::ToUpper(e.name));
        auto m = meta_.find(host);
        if (m != meta_.end())
            m->second.shortName.clear();
    } else {
        EntryMeta& m = meta_[host];
        // A short name set beforehand is kept if it is free in this folder; otherwise the entry
        // gets a new one, so two entries never share it.
        if (m.shortName.empty() || used_.count(charset::ToUpper(m.shortName)))
            m.shortName = GiveShortName(e.name);
        else
            used_.insert(charset::ToUpper(m.shortName));
        byShort_.emplace(charset::ToUpper(m.shortName), host);
    }
    entries_[host] = std::move(e);
}

// For a name already listed, only the kind is refreshed; its meta and short name stay as they are.
void FolderIndex::Added(const std::string& host, bool isDirectory) {
    const auto it = entries_.find(host);
    if (it != entries_.end()) {
        it->second.isDirectory = isDirectory;
        return;
    }
    List(host, isDirectory);
}

// Leaves lines_ untouched on purpose: the old line is how the next Write of this name knows that a
// tombstone is needed.
void FolderIndex::Erase(const std::string& host) {
    const auto it = entries_.find(host);
    if (it != entries_.end()) {
        const std::string upper = charset::ToUpper(it->second.name);
        // Two host names can fold to the same upper-case ANSI name, and the first one entered
        // holds the slot. Only its holder may remove it.
        const auto named = byName_.find(upper);
        if (named != byName_.end() && named->second == host)
            byName_.erase(named);
        if (shortnames::IsValid83(it->second.name))
            ReleaseShortName(upper);
        entries_.erase(it);
    }
    const auto m = meta_.find(host);
    if (m != meta_.end()) {
        if (!m->second.shortName.empty()) {
            const std::string upper = charset::ToUpper(m->second.shortName);
            const auto s = byShort_.find(upper);
            // The name is released only if this entry holds it; otherwise it would be offered
            // again while another entry still uses it.
            if (s != byShort_.end() && s->second == host) {
                byShort_.erase(s);
                ReleaseShortName(upper);
            }
        }
        meta_.erase(m);
    }
    unfrozen_.erase(host);
}

bool FolderIndex::Freeze() {
    if (unfrozen_.empty())
        return true;
    // A copy, because Write removes names from unfrozen_ while it walks the set it was given.
    const std::set<std::string> hosts(unfrozen_.begin(), unfrozen_.end());
    return Write(hosts);
}

// Brings the file in line with the index for the given names only. Each name's wanted line is
// compared with the one the file holds, so an unchanged entry costs no write, and all the changed
// lines go out as one text.
bool FolderIndex::Write(const std::set<std::string>& hosts) {
    std::string text;
    std::size_t added = 0;
    for (const std::string& host : hosts) {
        unfrozen_.erase(host);
        const auto m = meta_.find(host);
        const std::string wanted = entries_.count(host) && m != meta_.end() && !m->second.empty()
                                       ? LineOf(host, m->second)
                                       : std::string();
        const auto line = lines_.find(host);
        const std::string& now = line == lines_.end() ? std::string() : line->second;
        if (wanted == now)
            continue;
        // Nothing wanted, yet different from what is there, means the file has a line for this
        // name, so the iterator is valid to erase.
        if (wanted.empty()) {
            text += host + "\t-\t-\t-\t-\n";
            lines_.erase(line);
        } else {
            text += wanted;
            lines_[host] = wanted;
        }
        ++added;
    }
    if (text.empty())
        return true;
    // The limit leaves room for small folders: 10 live lines allow 84 in the file, and the 85th
    // brings a compaction. Compact writes from lines_, which the loop above has already updated,
    // so the collected text is not needed. With no live line left, Compact gets to remove the
    // file.
    if (lines_.empty() || fileLines_ + added > 2 * lines_.size() + 64)
        return Compact();
    const int fd = ::open(MetaFile().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // A line cut short by a process that died writing it goes before a new one follows.
    const bool created = !stamp_.metaExists;
    // Without the cut, the first new line would run on from the fragment and the two would be read
    // as one.
    bool ok = !torn_ || ::ftruncate(fd, static_cast<off_t>(fileBytes_)) == 0;
    ok = ok && WriteAll(fd, text);
    struct stat st;
    // Read from the open file after the write, so that the new stamp covers this process's own
    // change and does not cause a reload.
    ok = ok && ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!ok) {
        // What reached the file is not known: read it in again on the next use.
        stamp_ = {};
        return false;
    }
    torn_ = false;
    fileLines_ += added;
    fileBytes_ += text.size();
    StampMeta(stamp_, &st);
    // Done only then, because appending to an existing file does not touch the folder's time; a
    // changed time would be someone else's doing and must still be noticed.
    if (created) // a new name in the folder
        RestampDir();
    return true;
}

// Writes the file anew with one line per live entry, renamed over the old one; removes
// it when nothing is left to say.
bool FolderIndex::Compact() {
    std::string text;
    std::size_t count = 0;
    std::unordered_map<std::string, std::string> kept;
    for (const auto& [host, line] : lines_) {
        // Lines of names that have left the folder end here.
        if (!entries_.count(host))
            continue;
        text += line;
        kept[host] = line;
        ++count;
    }
    const std::string file = MetaFile();
    if (text.empty()) {
        ::unlink(file.c_str());
    } else {
        // Writing beside the file and renaming means a reader finds either the old content or the
        // new, never a half-written file.
        const std::string tmp = file + ".tmp";
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const bool ok = WriteAll(fd, text);
        ::close(fd);
        // The old file is still in place after this; the cleared stamp has the index read it
        // again.
        if (!ok || ::rename(tmp.c_str(), file.c_str()) != 0) {
            ::unlink(tmp.c_str());
            stamp_ = {};
            return false;
        }
    }
    lines_ = std::move(kept);
    fileLines_ = count;
    fileBytes_ = text.size();
    torn_ = false;
    // The rename or removal changes both the folder's time and the meta file's identity, so both
    // halves are taken anew.
    Restamp();
    return true;
}

// A real name wins over a short name of the same spelling. An empty result means there is no such
// entry.
std::string FolderIndex::Lookup(std::string_view name) const {
    const std::string upper = charset::ToUpper(name);
    if (const auto it = byName_.find(upper); it != byName_.end())
        return it->second;
    // A generated name holds a tilde and has at most 8 + 1 + 3 = 12 characters, so other names
    // skip the second search.
    if (name.find('~') != std::string_view::npos && name.size() <= 12)
        if (const auto it = byShort_.find(upper); it != byShort_.end())
            return it->second;
    return {};
}

std::vector<ListedEntry> FolderIndex::Entries() const {
    std::vector<ListedEntry> result;
    result.reserve(entries_.size());
    for (const auto& [host, e] : entries_)
        result.push_back({host, e.isDirectory});
    return result;
}

namespace {

struct Indexes {
    // The AttachCount value that byDir was filled under; a different count makes all its indexes
    // stale.
    std::uint64_t attach = 0;
    std::unordered_map<std::string, std::shared_ptr<FolderIndex>> byDir;
};

Indexes& AllIndexes() {
    static Indexes indexes;
    return indexes;
}

// The index of a folder, read in again when the folder changed behind it.
std::shared_ptr<FolderIndex> IndexOf(const fs::path& dir, const std::vector<ListedEntry>* listing,
                                     bool hasMetaFile) {
    Indexes& all = AllIndexes();
    // Only the cache lets go here. A FolderMeta that still holds one of these indexes keeps it
    // alive through its shared pointer.
    if (all.attach != AttachCount()) {
        all.byDir.clear();
        all.attach = AttachCount();
    }
    const std::string key = dir.string();
    if (const auto it = all.byDir.find(key); it != all.byDir.end()) {
        if (it->second->Current() && (!listing || it->second->Matches(*listing)))
            return it->second;
        // Reloaded in place rather than replaced, so handles already out see the new state too.
        // Pointers they got from Find before this are no longer valid.
        it->second->Load(listing, hasMetaFile);
        return it->second;
    }
    // A count of one means that only the cache holds the index. Those in use stay, so the map can
    // grow past the limit.
    if (all.byDir.size() >= kKeptIndexes)
        std::erase_if(all.byDir, [](const auto& kv) { return kv.second.use_count() == 1; });
    auto index = std::make_shared<FolderIndex>(dir);
    index->Load(listing, hasMetaFile);
    all.byDir.emplace(key, index);
    return index;
}

} // namespace

// dir_ is declared before index_ and so is set first; IndexOf has to use it, as hostDir has been
// moved from.
FolderMeta::FolderMeta(fs::path hostDir)
    : dir_(std::move(hostDir)), index_(IndexOf(dir_, nullptr, true)) {}

std::optional<FolderMeta> FolderMeta::IfCurrent(fs::path hostDir,
                                                const std::vector<ListedEntry>& listing) {
    // After a new attach this only declines; clearing the old indexes is left to IndexOf.
    Indexes& all = AllIndexes();
    if (all.attach != AttachCount())
        return std::nullopt;
    const auto it = all.byDir.find(hostDir.string());
    if (it == all.byDir.end() || !it->second->Current() || !it->second->Matches(listing))
        return std::nullopt;
    return FolderMeta(std::move(hostDir), it->second);
}

FolderMeta::FolderMeta(fs::path hostDir, const std::vector<ListedEntry>& listing, bool hasMetaFile)
    : dir_(std::move(hostDir)), index_(IndexOf(dir_, &listing, hasMetaFile)) {}

const EntryMeta* FolderMeta::Find(const std::string& hostName) const {
    return index_->Find(hostName);
}

// The name counts as changed even if the caller alters nothing, which is harmless because Write
// skips lines that stay the same.
EntryMeta& FolderMeta::At(const std::string& hostName) {
    changed_.insert(hostName);
    return index_->At(hostName);
}

void FolderMeta::Added(const std::string& hostName, bool isDirectory) {
    changed_.insert(hostName);
    index_->Added(hostName, isDirectory);
    // Takes the caller's own host change as known. The meta file's half of the stamp is left, so a
    // foreign change to that file still shows.
    index_->RestampDir();
}

void FolderMeta::Erase(const std::string& hostName) {
    changed_.insert(hostName);
    index_->Erase(hostName);
    index_->RestampDir();
}

bool FolderMeta::FreezeShortNames() {
    return index_->Freeze();
}

bool FolderMeta::Save() {
    if (changed_.empty())
        return true;
    const bool ok = index_->Write(changed_);
    // Emptied on failure too, so calling Save again without a new change returns true and writes
    // nothing.
    changed_.clear();
    return ok;
}

std::string FolderMeta::ShortNameOf(const std::string& hostName) const {
    return index_->ShortNameOf(hostName);
}

std::string FolderMeta::Lookup(std::string_view name) const {
    return index_->Lookup(name);
}

std::vector<ListedEntry> FolderMeta::Entries() const {
    return index_->Entries();
}

// Stored attributes replace the default instead of adding to it. A file without meta gives
// ARCHIVE, a file stored with 0 gives NORMAL, and a folder stored as HIDDEN gives HIDDEN with
// DIRECTORY. NORMAL appears only when no other bit is set.
DWORD EffectiveAttributes(const EntryMeta* meta, bool isDirectory) {
    DWORD a = isDirectory ? 0 : FILE_ATTRIBUTE_ARCHIVE;
    if (meta && meta->attributes)
        a = *meta->attributes;
    if (isDirectory)
        a |= FILE_ATTRIBUTE_DIRECTORY;
    return a == 0 ? FILE_ATTRIBUTE_NORMAL : a;
}

// Reads the host folder directly on each call, without the index; a folder that cannot be opened
// gives an empty list.
std::vector<std::string> ListFolder(const fs::path& hostDir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(hostDir.c_str());
    if (!d)
        return names;
    while (const dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0)
            continue;
        // Host names that no Windows name can be are not shown; among them the meta file
        // and the temporary file it is written through, which hold a ':'.
        if (!paths::IsValidName(n))
            continue;
        names.emplace_back(n);
    }
    ::closedir(d);
    return names;
}

} // namespace sim
