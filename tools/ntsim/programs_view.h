// `ntsim show DIR programs`: the system programs of machine.ini's [programs] section and
// how they answer, then the program items a person finds on the machine, as a person
// wants to read them; `ntsim diff` compares the same items.
//
// Program items come from sources, one for each place a shell keeps them. The Explorer
// shell's Start Menu and Desktop folders (shortcut files, plain files on the drive) are
// one source; another shell's store plugs in as a source of its own
// (AddProgramItemSource), and both views then show and compare its items too.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace ntsim {

// One program item: where it is shown (`Start Menu`, `Common Desktop`, ...), its group
// (the folder path under that place, `Programs\WnAspi32`; empty at the top) and its name
// (`Uninstall.lnk`). `detail` is what a change to the item changes (for a shortcut file:
// its size and a digest of its bytes), shown as it is.
struct ProgramItem {
    std::string place;
    std::string group;
    std::string name;
    std::string detail;
};

// A place where a shell keeps program items, read on the attached machine.
class ProgramItemSource {
public:
    virtual ~ProgramItemSource() = default;
    virtual void Collect(std::vector<ProgramItem>& items) const = 0;
};

// Adds a source after those there are (the Start Menu folders are the first).
void AddProgramItemSource(std::unique_ptr<ProgramItemSource> source);

// Every source's items on the attached machine, in the sources' order.
std::vector<ProgramItem> CollectProgramItems();

// Writes the view of the attached machine; returns the exit status (0).
int ShowPrograms(std::ostream& out);

// Reads a file through the simulated calls: its size and a 64-bit FNV-1a digest of its
// bytes as 16 hex digits. FALSE with the error when it cannot be opened.
bool ReadFileDigest(const std::string& windowsPath, unsigned long long& size, std::string& digest,
                    unsigned long& error);

// A file's bytes as a short text, `N bytes, digest XXXXXXXXXXXXXXXX` (64-bit FNV-1a), read
// through the simulated calls; "(cannot be read, error N)" when it cannot be opened.
std::string DescribeFileBytes(const std::string& windowsPath);

} // namespace ntsim
