// The per-folder store of short names, attributes and times, held in memory and appended
// to: short names as a whole-folder assignment would give them, a meta file cut short by
// a killed process, a store that does not grow without end, changes made behind the
// process's back, and the free space kept between programs.
#include "sim/kernel/charset.h"
#include "sim/kernel/machine.h"
#include "sim/kernel/shortnames.h"
#include "sim/kernel/tests/test_util.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace sim::testing {
namespace {
namespace fs = std::filesystem;

std::string ShortOf(const std::string& path) {
    char buf[MAX_PATH] = "";
    if (GetShortPathNameA(path.c_str(), buf, sizeof buf) == 0)
        return "<" + std::to_string(GetLastError()) + ">";
    const std::string s(buf);
    return s.substr(s.rfind('\\') + 1);
}

// The short names the folder should show: each new long name the lowest free tail at the
// moment it arrives, worked out by the bytewise rule over all names in use.
class ShortNameModel {
public:
    void Add(const std::string& name) {
        if (shortnames::IsValid83(name)) {
            names_[name] = "";
            return;
        }
        std::set<std::string> used;
        for (const auto& [n, s] : names_)
            used.insert(s.empty() ? charset::ToUpper(n) : s);
        names_[name] = shortnames::Next(name, used);
    }
    void Remove(const std::string& name) { names_.erase(name); }
    // A name that is already some entry's name or short name opens that entry.
    bool Taken(const std::string& name) const {
        const std::string upper = charset::ToUpper(name);
        for (const auto& [n, s] : names_)
            if (charset::ToUpper(n) == upper || s == upper)
                return true;
        return false;
    }
    const std::map<std::string, std::string>& names() const { return names_; }

private:
    std::map<std::string, std::string> names_;
};

class FolderStoreTest : public MachineTest {
protected:
    void SetUp() override { ASSERT_TRUE(CreateDirectoryA("C:\\M", nullptr)); }

    fs::path MetaFile() const { return machine_.dir() / "drives/c/M/.nt:meta"; }

    void ExpectShortNames(const ShortNameModel& model, const std::string& when) {
        for (const auto& [name, shortName] : model.names())
            EXPECT_EQ(ShortOf("C:\\M\\" + name), shortName.empty() ? name : shortName)
                << name << " " << when;
    }
};

// Creating, deleting and renaming in one folder, with long names of a few stems whose
// tails run into two digits (where "ABCDEF~9" and "ABCDE~10" share their stems with other
// names) and 8.3 names that look like short names: after every step each file shows the
// short name the whole-folder rule gives, and a later process sees the same.
TEST_F(FolderStoreTest, ShortNamesAreTheLowestFreeTailsAfterEveryChange) {
    const char* const stems[] = {"Long File Name %d.text", "ABCDEFGHIJ %d", "ABCDEXYZ %d",
                                 "abcdef~%d", "ABCDE~%d"};
    std::mt19937 random(17);
    ShortNameModel model;
    std::vector<std::string> live;
    for (int step = 0; step < 400; ++step) {
        const unsigned what = random() % 10;
        if (what < 5 || live.empty()) {
            char name[64];
            std::snprintf(name, sizeof name, stems[random() % std::size(stems)],
                          static_cast<int>(random() % 30));
            if (model.Taken(name))
                continue;
            MakeFile(std::string("C:\\M\\") + name);
            model.Add(name);
            live.push_back(name);
        } else if (what < 8) {
            const std::size_t i = random() % live.size();
            ASSERT_TRUE(DeleteFileA(("C:\\M\\" + live[i]).c_str())) << live[i];
            model.Remove(live[i]);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            const std::size_t i = random() % live.size();
            const std::string to = "Renamed " + std::to_string(step) + ".text";
            ASSERT_TRUE(MoveFileA(("C:\\M\\" + live[i]).c_str(), ("C:\\M\\" + to).c_str()));
            model.Remove(live[i]);
            model.Add(to);
            live[i] = to;
        }
        ExpectShortNames(model, "at step " + std::to_string(step));
        if (HasFailure())
            return;
    }
    machine_.Reattach();
    ExpectShortNames(model, "in a later process");
    // Every short name opens its own file.
    for (const auto& [name, shortName] : model.names()) {
        if (shortName.empty())
            continue;
        EXPECT_EQ(GetFileAttributesA(("C:\\M\\" + shortName).c_str()),
                  GetFileAttributesA(("C:\\M\\" + name).c_str()))
            << shortName;
    }
}

// A line cut short when its writer died is not read, and is gone before the next line is
// written, whatever part of it reached the file.
TEST_F(FolderStoreTest, ALineCutShortIsIgnoredAndDropped) {
    const char* const fragments[] = {
        "Other.txt\t1",
        "Other.txt\t1\t-\t-\t-",
        "Other.txt\t1\t-\t-\t12345",
        "\t",
    };
    for (const char* fragment : fragments) {
        SCOPED_TRACE(fragment);
        MakeFile("C:\\M\\Long Name.txt");
        MakeFile("C:\\M\\Other.txt");
        ASSERT_TRUE(SetFileAttributesA("C:\\M\\Long Name.txt", FILE_ATTRIBUTE_HIDDEN));
        const std::string shortName = ShortOf("C:\\M\\Long Name.txt");
        Detach();
        {
            std::ofstream out(MetaFile(), std::ios::binary | std::ios::app);
            out << fragment;
        }
        Attach(machine_.dir());
        EXPECT_EQ(GetFileAttributesA("C:\\M\\Other.txt"),
                  static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
        EXPECT_EQ(GetFileAttributesA("C:\\M\\Long Name.txt"),
                  static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
        ASSERT_TRUE(SetFileAttributesA("C:\\M\\Other.txt", FILE_ATTRIBUTE_READONLY));
        machine_.Reattach();
        EXPECT_EQ(GetFileAttributesA("C:\\M\\Other.txt"),
                  static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
        EXPECT_EQ(GetFileAttributesA("C:\\M\\Long Name.txt"),
                  static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
        EXPECT_EQ(ShortOf("C:\\M\\Long Name.txt"), shortName);
        const std::string text = ReadHostFile(MetaFile());
        EXPECT_EQ(text.back(), '\n');
        EXPECT_EQ(text.find(std::string(fragment) + "Other"), std::string::npos) << text;
        ASSERT_TRUE(SetFileAttributesA("C:\\M\\Other.txt", FILE_ATTRIBUTE_NORMAL));
        ASSERT_TRUE(DeleteFileA("C:\\M\\Other.txt"));
        ASSERT_TRUE(SetFileAttributesA("C:\\M\\Long Name.txt", FILE_ATTRIBUTE_NORMAL));
        ASSERT_TRUE(DeleteFileA("C:\\M\\Long Name.txt"));
    }
}

// A store appended to on every change stays about the size of what it has to say, and
// goes when nothing is left.
TEST_F(FolderStoreTest, ManyChangesKeepTheStoreSmall) {
    const char* const names[] = {"First File.txt", "Second File.txt", "third.txt"};
    for (const char* n : names)
        MakeFile(std::string("C:\\M\\") + n);
    const DWORD cycle[] = {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM,
                           FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN};
    std::map<std::string, DWORD> last;
    for (int i = 0; i < 1000; ++i) {
        const std::string name = names[i % std::size(names)];
        const DWORD a = cycle[(i / 3) % std::size(cycle)];
        ASSERT_TRUE(SetFileAttributesA(("C:\\M\\" + name).c_str(), a));
        last[name] = a;
    }
    const std::string text = ReadHostFile(MetaFile());
    EXPECT_LT(std::count(text.begin(), text.end(), '\n'), 2 * 3 + 64 + 2) << "lines";
    machine_.Reattach();
    for (const auto& [name, a] : last)
        EXPECT_EQ(GetFileAttributesA(("C:\\M\\" + name).c_str()), a) << name;
    for (const char* n : names) {
        ASSERT_TRUE(
            SetFileAttributesA((std::string("C:\\M\\") + n).c_str(), FILE_ATTRIBUTE_NORMAL));
        ASSERT_TRUE(DeleteFileA((std::string("C:\\M\\") + n).c_str()));
    }
    EXPECT_FALSE(fs::exists(MetaFile()));
}

// A file put into the folder by another program right after a change there still shows
// in a search, with a short name of its own.
TEST_F(FolderStoreTest, FilesPutThereBehindTheProcessShowInASearch) {
    MakeFile("C:\\M\\Long Name One.txt");
    WriteHostFile(machine_.dir() / "drives/c/M/Long Name Two.txt", "x");
    std::map<std::string, std::string> found;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA("C:\\M\\*.txt", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    do
        found[data.cFileName] = data.cAlternateFileName;
    while (FindNextFileA(h, &data));
    FindClose(h);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found["Long Name One.txt"], "LONGNA~1.TXT");
    EXPECT_EQ(found["Long Name Two.txt"], "LONGNA~2.TXT");
    EXPECT_EQ(ReadAll("C:\\M\\LONGNA~2.TXT"), "x");
}

DWORD FreeClusters() {
    DWORD spc, bps, free, total;
    EXPECT_TRUE(GetDiskFreeSpaceA("C:\\", &spc, &bps, &free, &total));
    return free;
}

// Runs `work` in a child process that ends without letting the machine go, as a killed
// program would after its last call.
template <typename Work>
void InChildThatDies(Work work) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        work();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
}

// The free space a program used is there for the next one even when the program never
// let the machine go; a machine.ini edited by hand since says what it says.
TEST(FreeSpace, SurvivesAProgramThatDiesAndGivesWayToAnEditedMachineIni) {
    ScopedMachine machine;
    const DWORD before = FreeClusters();
    Detach();
    InChildThatDies([&] {
        Attach(machine.dir());
        MakeFile("C:\\M1.BIN", std::string(3 * 4096, 'x'));
    });
    Attach(machine.dir());
    EXPECT_EQ(FreeClusters(), before - 3);
    // A program that ends normally writes the figure into machine.ini.
    machine.Reattach();
    Detach();
    EXPECT_FALSE(fs::exists(machine.dir() / kFreeSpaceFileName));
    IniFile ini;
    ini.Load(machine.dir() / "machine.ini");
    EXPECT_NE(ini.Get("drives", "C")->find("," + std::to_string((before - 3) * 4096ull)),
              std::string::npos)
        << *ini.Get("drives", "C");

    InChildThatDies([&] {
        Attach(machine.dir());
        MakeFile("C:\\M2.BIN", "y");
    });
    ASSERT_TRUE(fs::exists(machine.dir() / kFreeSpaceFileName));
    ini.Load(machine.dir() / "machine.ini");
    ini.Set("drives", "C", "fixed,4096,2147483648,409600");
    ini.Save(machine.dir() / "machine.ini");
    Attach(machine.dir());
    EXPECT_EQ(FreeClusters(), 100u) << "the edited figure";
}

} // namespace
} // namespace sim::testing
