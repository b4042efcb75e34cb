// diskset.h : diskette sets of archives in setup's own format.
//
// A set is groups of install items, each item one archive of files. The archives are
// packed with the engine's coders (zlib at the default level, or stored) and laid out,
// one after the other, over diskettes of a given size: an archive that does not fit on
// the diskette it starts on goes on in a volume of the same name with its last
// character one higher (DOCS.AR1, DOCS.AR2, ...) on the next diskette, cut inside a
// member's data as the reader expects. The set also gives the setup information file's
// sections that describe it:
//
//   [groups]      key = name|description|minimum|typical|custom
//   [<key>]       DOCS.AR1 = unpacked bytes|1|files|diskette|0|text
//                 (the diskette negative when the archive continues onto the next one)
//   [diskettes]   number = label|
//
// Diskettes are laid out as folders DISK01, DISK02, ... (WriteDiskSet), which setup
// finds beside each other without asking for the next diskette, or copied one at a time
// onto a diskette drive.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace mkdist {

struct DiskSetFile {
    DiskSetFile() = default;
    DiskSetFile(std::string fileName, std::string bytes, short destinationId = 0,
                bool compressed = true)
        : name(std::move(fileName)), data(std::move(bytes)), destination(destinationId),
          compress(compressed) {}

    std::string name;           // the file name it is installed under (a plain file name)
    std::string data;           // its bytes
    short destination = 0;      // destination id of the setup information file
    bool compress = true;       // zlib; false stores the bytes as they are
    std::uint32_t modified = 0; // last-write time, seconds since 1970 (UTC)
    std::uint16_t attributes = 0x20;
    std::string text; // kept with the member (at most 39 characters)
};

struct DiskSetArchive {
    std::string name; // the first volume's file name, ending in a digit: "DOCS.AR1"
    std::vector<DiskSetFile> files;
    std::string text; // the file-list entry's text field
};

struct DiskSetGroup {
    std::string key;
    std::string name;
    std::string description;
    bool minimum = false;
    bool typical = true;
    bool custom = true;
    std::vector<DiskSetArchive> archives;
};

struct DiskSetOptions {
    std::uint64_t diskBytes = 1457664;   // a 1.44 MB diskette: 2847 clusters of 512 bytes
    std::uint32_t clusterBytes = 512;    // files take whole clusters
    std::uint64_t firstDiskUsed = 0;     // bytes the first diskette holds already
    std::string labelFormat = "Disk %d"; // diskette labels; %d is the number
};

// One diskette: its files in the order they were laid out.
struct Diskette {
    struct File {
        std::string name;
        std::string data;
    };
    std::vector<File> files;
    std::uint64_t usedBytes = 0; // in whole clusters
};

struct DiskSet {
    std::vector<Diskette> disks;
    std::string groupsSection; // "[groups]\r\n..."
    std::string itemSections;  // one section per group
    std::string diskettesSection;

    // All three, as they go into the setup information file.
    std::string Sections() const { return groupsSection + itemSections + diskettesSection; }
};

// Bad input (a name setup would refuse, diskettes too small to hold an entry header and
// some data, data too large for the format) ends the packing with this error.
class DiskSetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

DiskSet PackDiskSet(const std::vector<DiskSetGroup>& groups, const DiskSetOptions& options);

// Writes diskette n into root/DISKnn (n from 1, two digits), creating the folders; files
// already there stay. Throws DiskSetError when a file cannot be written.
void WriteDiskSet(const DiskSet& set, const std::filesystem::path& root);

} // namespace mkdist
