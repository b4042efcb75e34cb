/*
 * Turns groups of files held in memory into volume images and the setup sections that describe
 * them, then writes the images out to folders. PackDiskSet checks each group and archive, has
 * PackMember build a header and encoded bytes for each file, and hands the members to one Layout,
 * which adds the volumes to the DiskSet. That Layout serves all the groups and keeps its current
 * diskette from one archive to the next, so the input order decides where volumes land. Packing
 * works in memory alone and reports bad input as DiskSetError, so a failure leaves no folders
 * behind; WriteDiskSet comes afterwards.
 */
#include "diskset.h"

#include "engine/coders.h"
#include "engine/multifile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <strings.h>

namespace mkdist {

namespace {

// Headers go into a volume as raw memory images, so sizeof is also the room they take there.
constexpr std::uint64_t kVolumeHeader = sizeof(MultiFileVolumeHeader);
constexpr std::uint64_t kEntryHeader = sizeof(MultiFileEntryHeader);

// A file in memory for the engine's coders, which read and write through CFile.
class MemoryFile : public CFile {
public:
    // The source is borrowed and must outlive this object. Read dereferences it, so a file built
    // on nullptr, like Encode's output, can only be written.
    explicit MemoryFile(const std::string* source) : m_source(source) {}

    // Hands out less than nCount near the end and 0 once the source is used up.
    UINT Read(void* lpBuf, UINT nCount) override {
        const std::size_t left = m_source->size() - m_position;
        const std::size_t n = std::min<std::size_t>(left, nCount);
        std::memcpy(lpBuf, m_source->data() + m_position, n);
        m_position += n;
        return static_cast<UINT>(n);
    }
    void Write(const void* lpBuf, UINT nCount) override {
        m_output.append(static_cast<const char*>(lpBuf), nCount);
    }

    std::string m_output;

private:
    const std::string* m_source;
    std::size_t m_position = 0;
};

// The member's stored bytes, through the engine's coder of its method.
std::string Encode(const std::string& data, DWORD method) {
    if (method == MULTIFILE_METHOD_STORED)
        return data;
    CZLibCoder coder;
    MemoryFile in(&data);
    MemoryFile out(nullptr);
    try {
        coder.Encode(&in, &out);
    } catch (CException* e) {
        // CException follows the MFC custom of being thrown by pointer, so the handler must
        // release it before reporting the failure as a DiskSetError, the type main catches.
        e->Delete();
        throw DiskSetError("the zlib coder failed");
    }
    return out.m_output;
}

struct Member {
    MultiFileEntryHeader header;
    std::string stored;
};

Member PackMember(const DiskSetFile& file) {
    if (!IsValidFileName(file.name.c_str()))
        throw DiskSetError("\"" + file.name + "\" is not a file name setup accepts");
    // This limit also keeps the casts to DWORD and UINT below from losing bits.
    if (file.data.size() > 0x7FFFFFFFu)
        throw DiskSetError(file.name + " is larger than an archive member can be");
    // Refusing an equal length leaves at least one zero byte from the memset to end the text.
    if (file.text.size() >= sizeof(MultiFileEntryHeader::szText))
        throw DiskSetError(file.name + ": the member's text is longer than 39 characters");
    Member m;
    // An empty file has no zlib stream: it is stored.
    const DWORD method =
        file.compress && !file.data.empty() ? MULTIFILE_METHOD_ZLIB : MULTIFILE_METHOD_STORED;
    m.stored = Encode(file.data, method);
    MultiFileEntryHeader& h = m.header;
    // The whole struct is written out byte for byte, so the tails of its strings and the fields
    // not set below must be zero; wContinued stays 0 unless Place cuts the member.
    std::memset(&h, 0, sizeof h);
    std::memcpy(h.szMagic, MULTIFILE_ENTRY_MAGIC, 4);
    h.wVersion = 1;
    h.wHeaderLength = sizeof h;
    h.dwModified = file.modified;
    std::memcpy(h.szSourceName, file.name.data(), file.name.size());
    h.dwUnpackedSize = static_cast<DWORD>(file.data.size());
    h.dwStoredSize = static_cast<DWORD>(m.stored.size());
    // The checksum covers the unpacked bytes, not the stored ones, so it does not depend on the
    // method.
    h.dwChecksum = MultiFileChecksum(0, file.data.data(), static_cast<UINT>(file.data.size()));
    h.dwMethod = method;
    h.nDestination = file.destination;
    h.wAttributes = file.attributes;
    std::memcpy(h.szText, file.text.data(), file.text.size());
    return m;
}

// '\xFF' is tested apart because adding 1 wraps it to a NUL, which would end c_str() early and
// have the check judge a shorter name. The name must not be empty, since back() needs a character.
std::string NextVolume(const std::string& name) {
    std::string next = name;
    next.back() = static_cast<char>(next.back() + 1);
    if (!IsValidFileName(next.c_str()) || name.back() == '\xFF')
        throw DiskSetError("no volume name can follow " + name);
    return next;
}

// Rounds up to whole clusters: 513 bytes in clusters of 512 give (513 + 511) / 512 * 512 = 1024,
// and 0 stays 0. A cluster size of 0 turns rounding off.
std::uint64_t Clusters(std::uint64_t bytes, std::uint32_t cluster) {
    return cluster == 0 ? bytes : (bytes + cluster - 1) / cluster * cluster;
}

std::string VolumeHeaderBytes() {
    MultiFileVolumeHeader h;
    std::memset(&h, 0, sizeof h);
    std::memcpy(h.szMagic, MULTIFILE_VOLUME_MAGIC, 4);
    return std::string(reinterpret_cast<const char*>(&h), sizeof h);
}

// Lays members out over the diskettes from the current one on.
class Layout {
public:
    // Creates the first diskette at once, so m_disk is a valid index from the start and even a set
    // without archives has one diskette. Both arguments are kept as references and must outlive
    // the layout.
    Layout(DiskSet& set, const DiskSetOptions& options) : m_set(set), m_options(options) {
        m_set.disks.emplace_back();
        m_set.disks[0].usedBytes = Clusters(options.firstDiskUsed, options.clusterBytes);
    }

    // Places one archive; returns the number (from 1) of its first diskette and whether
    // it goes on onto later ones.
    std::pair<int, bool> Place(const std::string& firstName, std::vector<Member>& members) {
        // need[i]: the room entry i needs in the volume it starts in. Data can be carried
        // over into the next volume, but an empty member cannot, so it needs its
        // follower's room too; after the last entry nothing is needed.
        std::vector<std::uint64_t> need(members.size() + 1, 0);
        // Filled from the back because an empty member adds its follower's need. With H for an
        // entry header, the members data, empty, data need H, 2H and H.
        for (std::size_t i = members.size(); i-- > 0;)
            need[i] = kEntryHeader + (members[i].stored.empty() ? need[i + 1] : 0);
        const std::uint64_t first = need.empty() ? 0 : need[0];
        // A first member with data must get at least one byte of it into the first volume. An
        // archive without members needs the volume header alone.
        const std::uint64_t start =
            kVolumeHeader + first + (members.empty() || members[0].stored.empty() ? 0 : 1);
        // The current diskette may be partly full, so a fresh one is tried before giving up.
        if (Free() < start)
            NextDisk();
        if (Free() < start)
            throw DiskSetError("a diskette of " + std::to_string(m_options.diskBytes) +
                               " bytes is too small to hold the start of " + firstName);
        const int firstDisk = static_cast<int>(m_disk) + 1;
        std::string name = firstName;
        std::string volume = VolumeHeaderBytes();
        bool continues = false;
        for (std::size_t i = 0; i < members.size(); i++) {
            const std::size_t headerAt = volume.size();
            volume.append(reinterpret_cast<const char*>(&members[i].header), kEntryHeader);
            const std::string& stored = members[i].stored;
            std::size_t offset = 0;
            for (;;) {
                const std::uint64_t left = stored.size() - offset;
                // Free() does not count the volume being built until Put, so its size comes off
                // here. This cannot go below zero: the start check, the need kept for each
                // follower and the check on a fresh diskette all leave room for what has been
                // appended.
                const std::uint64_t room = Free() - volume.size();
                // Comparing left with room first keeps the unsigned subtraction from wrapping. If
                // 100 bytes are left, room is 150 and the next entry needs 60, only 50 would
                // remain, so 99 bytes go here and 1 goes over. An empty member always passes, as
                // its own need included its follower's, so left - 1 below never starts from 0.
                if (left <= room && room - left >= need[i + 1]) {
                    volume += stored.substr(offset);
                    break;
                }
                // Cut inside the data: at least one byte goes over, so the reader moves
                // to the next volume before it looks for the next header.
                const std::uint64_t here = left <= room ? left - 1 : room;
                MultiFileEntryHeader header;
                std::memcpy(&header, volume.data() + headerAt, kEntryHeader);
                header.wContinued = 1;
                std::memcpy(volume.data() + headerAt, &header, kEntryHeader);
                volume += stored.substr(offset, here);
                offset += here;
                // Put files the volume on the current diskette, so it must run before NextDisk.
                Put(name, volume);
                NextDisk();
                continues = true;
                name = NextVolume(name);
                volume = VolumeHeaderBytes();
                // A fresh diskette must take a byte of the data and what follows it, so
                // that every turn of the loop places some of the data.
                if (Free() < kVolumeHeader + 1 + need[i + 1])
                    throw DiskSetError("a diskette of " + std::to_string(m_options.diskBytes) +
                                       " bytes is too small for " + firstName);
            }
        }
        Put(name, volume);
        return {firstDisk, continues};
    }

private:
    // Whole clusters only: a volume that fits takes no more than this once rounded up.
    std::uint64_t Free() const {
        const std::uint64_t left = m_options.diskBytes - m_set.disks[m_disk].usedBytes;
        const std::uint32_t cluster = m_options.clusterBytes;
        // With 1300 bytes left and clusters of 512, 1300 / 512 * 512 gives 1024.
        return cluster == 0 ? left : left / cluster * cluster;
    }
    void NextDisk() {
        m_disk++;
        if (m_disk == m_set.disks.size())
            m_set.disks.emplace_back();
    }
    // Names are compared without case, and only within one diskette. Files counted in
    // firstDiskUsed are known by size alone, so a clash with them goes unnoticed here.
    void Put(const std::string& name, const std::string& volume) {
        Diskette& disk = m_set.disks[m_disk];
        for (const Diskette::File& f : disk.files)
            if (strcasecmp(f.name.c_str(), name.c_str()) == 0)
                throw DiskSetError("two archives of the set are both named " + name);
        disk.files.push_back({name, volume});
        disk.usedBytes += Clusters(volume.size(), m_options.clusterBytes);
    }

    DiskSet& m_set;
    const DiskSetOptions& m_options;
    // Only ever moves forward, so a small archive does not go back to fill a gap on an earlier
    // diskette.
    std::size_t m_disk = 0;
};

} // namespace

DiskSet PackDiskSet(const std::vector<DiskSetGroup>& groups, const DiskSetOptions& options) {
    if (options.firstDiskUsed > options.diskBytes)
        throw DiskSetError("the first diskette is fuller than a diskette can be");
    DiskSet set;
    Layout layout(set, options);
    set.groupsSection = "[groups]\r\n";
    for (const DiskSetGroup& group : groups) {
        // These fields go into the sections unescaped, and the key also becomes a section name, so
        // characters with a meaning in that syntax would split or end the entry.
        for (const std::string* field : {&group.key, &group.name, &group.description})
            if (field->find_first_of("|\r\n=[]") != std::string::npos)
                throw DiskSetError("the group text \"" + *field +
                                   "\" holds a character the setup information file cannot");
        if (group.key.empty())
            throw DiskSetError("a group needs a key");
        // Key DOCS, name Manuals, description Help and the default flags give
        // DOCS=Manuals|Help|0|1|1.
        set.groupsSection += group.key + "=" + group.name + "|" + group.description + "|" +
                             (group.minimum ? "1" : "0") + "|" + (group.typical ? "1" : "0") + "|" +
                             (group.custom ? "1" : "0") + "\r\n";
        set.itemSections += "[" + group.key + "]\r\n";
        for (const DiskSetArchive& archive : group.archives) {
            if (!IsValidFileName(archive.name.c_str()))
                throw DiskSetError("\"" + archive.name + "\" is not a file name setup accepts");
            // The text is the last field of its line, so '=' and brackets can be allowed here.
            if (archive.text.find_first_of("|\r\n") != std::string::npos)
                throw DiskSetError(archive.name + ": the item text holds '|' or a line break");
            std::vector<Member> members;
            std::uint64_t unpacked = 0;
            for (const DiskSetFile& file : archive.files) {
                members.push_back(PackMember(file));
                unpacked += file.data.size();
            }
            // PackMember limits single files only: two of 1.5 GiB each pass there, but their sum
            // is refused here.
            if (unpacked > 0x7FFFFFFFu)
                throw DiskSetError(archive.name + " holds more than 2 GiB");
            const auto [disk, continues] = layout.Place(archive.name, members);
            // Diskettes count from 1, so the sign is free to mark a continued archive: 3 files of
            // 2000000 bytes in all, starting on diskette 1 and going on, give 2000000|1|3|-1|0|
            // and the text.
            set.itemSections += archive.name + "=" + std::to_string(unpacked) + "|1|" +
                                std::to_string(archive.files.size()) + "|" +
                                std::to_string(continues ? -disk : disk) + "|0|" + archive.text +
                                "\r\n";
        }
    }
    // Comes after all the archives, because only then is the number of diskettes known.
    set.diskettesSection = "[diskettes]\r\n";
    for (std::size_t n = 1; n <= set.disks.size(); n++) {
        char label[128];
        // The format must ask for no argument but the one int; a label is cut at 127 characters.
        std::snprintf(label, sizeof label, options.labelFormat.c_str(), static_cast<int>(n));
        set.diskettesSection += std::to_string(n) + "=" + label + "|\r\n";
    }
    return set;
}

void WriteDiskSet(const DiskSet& set, const std::filesystem::path& root) {
    for (std::size_t n = 0; n < set.disks.size(); n++) {
        char folder[16];
        // The folder number is the one used in the item lines and in [diskettes]. Two digits are a
        // minimum, so the hundredth folder is DISK100.
        std::snprintf(folder, sizeof folder, "DISK%02d", static_cast<int>(n + 1));
        const std::filesystem::path dir = root / folder;
        std::error_code ec;
        // A folder that exists already is no error, and a diskette without files still gets its
        // folder.
        std::filesystem::create_directories(dir, ec);
        if (ec)
            throw DiskSetError("cannot create " + dir.string() + ": " + ec.message());
        for (const Diskette::File& f : set.disks[n].files) {
            // Binary mode keeps line-end translation from altering the archive's bytes; a file of
            // the same name is replaced.
            std::ofstream out(dir / f.name, std::ios::binary | std::ios::trunc);
            out.write(f.data.data(), static_cast<std::streamsize>(f.data.size()));
            if (!out)
                throw DiskSetError("cannot write " + (dir / f.name).string());
        }
    }
}

} // namespace mkdist
