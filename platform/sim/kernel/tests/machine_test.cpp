// Machine folders: creating them from templates, attaching, and what makes a folder
// not a machine.
#include "sim/kernel/tests/test_util.h"

#include <fstream>

namespace sim::testing {
namespace {
namespace fs = std::filesystem;

class TempDir {
public:
    TempDir()
        : path_(fs::temp_directory_path() /
                ("wnsetup-tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++))) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    static inline int counter_ = 0;
    fs::path path_;
};

struct FolderCase {
    Template base;
    std::vector<const char*> folders;
    const char* windows;
};

TEST(Machine, TemplatesHaveTheirFolders) {
    const FolderCase cases[] = {
        {Template::Nt4,
         {"C:\\WINNT", "C:\\WINNT\\system32", "C:\\WINNT\\system32\\drivers", "C:\\TEMP",
          "C:\\Program Files", "A:\\"},
         "C:\\WINNT"},
        {Template::Nt351,
         {"C:\\WINNT", "C:\\WINNT\\system32", "C:\\WINNT\\system32\\drivers", "C:\\TEMP", "A:\\"},
         "C:\\WINNT"},
        {Template::Win95,
         {"C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM", "C:\\WINDOWS\\TEMP", "A:\\"},
         "C:\\WINDOWS"},
    };
    for (const FolderCase& c : cases) {
        ScopedMachine machine(c.base);
        for (const char* folder : c.folders)
            EXPECT_NE(GetFileAttributesA(folder) & FILE_ATTRIBUTE_DIRECTORY, 0u) << folder;
        char buf[MAX_PATH];
        GetWindowsDirectoryA(buf, sizeof buf);
        EXPECT_STREQ(buf, c.windows);
        GetCurrentDirectoryA(sizeof buf, buf);
        EXPECT_STREQ(buf, "A:\\");
        GetModuleFileNameA(nullptr, buf, sizeof buf);
        EXPECT_STREQ(buf, "A:\\SETUP.EXE");
    }
}

TEST(Machine, CreateRefusesAFolderInUse) {
    TempDir dir;
    WriteHostFile(dir.path() / "keep.txt", "mine");
    try {
        CreateMachine(dir.path());
        FAIL() << "a non-empty folder was overwritten";
    } catch (const MachineError& e) {
        EXPECT_NE(std::string(e.what()).find("not empty"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadHostFile(dir.path() / "keep.txt"), "mine") << "nothing lost";

    CreateOptions force;
    force.force = true;
    CreateMachine(dir.path(), force);
    EXPECT_FALSE(fs::exists(dir.path() / "keep.txt"));
    EXPECT_TRUE(fs::exists(dir.path() / "machine.ini"));
    EXPECT_TRUE(fs::exists(dir.path() / "journal.log"));
    EXPECT_TRUE(fs::exists(dir.path() / "registry.reg"));
}

struct BadMachine {
    const char* what;
    const char* machineIni; // nullptr: no machine.ini at all
    const char* message;
};

TEST(Machine, AttachRefusesWhatIsNotAMachine) {
    const BadMachine cases[] = {
        {"no machine.ini", nullptr, "no machine.ini"},
        {"no system", "[drives]\r\nC=fixed,4096,1000000,1000\r\n", "[system]"},
        {"no drives", "[system]\r\nPlatformId=2\r\n", "no drives"},
        {"bad drive type", "[system]\r\n[drives]\r\nC=floppy,512,1,1\r\n", "floppy"},
        {"bad number", "[system]\r\n[drives]\r\nC=fixed,4096,lots,1\r\n", "lots"},
        {"bad letter", "[system]\r\n[drives]\r\nCC=fixed,4096,1,1\r\n", "CC"},
        {"bad cluster", "[system]\r\n[drives]\r\nC=fixed,1000,1,1\r\n", "cluster"},
        {"bad time", "[system]\r\nFixedTime=yesterday\r\n[drives]\r\nC=fixed,4096,1,1\r\n",
         "yesterday"},
    };
    for (const BadMachine& c : cases) {
        TempDir dir;
        if (c.machineIni)
            WriteHostFile(dir.path() / "machine.ini", c.machineIni);
        try {
            Attach(dir.path());
            ADD_FAILURE() << c.what << ": attached";
            Detach();
        } catch (const MachineError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.what << ": " << e.what();
        }
        EXPECT_FALSE(IsAttached()) << c.what;
    }
    EXPECT_THROW(Attach("/nonexistent/machine"), MachineError);
}

TEST(Machine, AttachingAgainStartsAFreshProcess) {
    ScopedMachine machine;
    MakeFile("C:\\TEMP\\f.txt", "x");
    HANDLE h = CreateFileA("C:\\TEMP\\f.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\WINNT"));
    machine.Reattach();
    EXPECT_FALSE(CloseHandle(h)) << "handles do not outlive the process";
    char buf[MAX_PATH];
    GetCurrentDirectoryA(sizeof buf, buf);
    EXPECT_STREQ(buf, "A:\\");
    h = CreateFileA("C:\\TEMP\\f.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << "nor do their sharing modes";
    CloseHandle(h);
    EXPECT_EQ(MachineDir(), fs::absolute(machine.dir()));
}

TEST(Machine, CInterface) {
    TempDir dir;
    CreateOptions force;
    force.force = true;
    CreateMachine(dir.path(), force);
    ASSERT_EQ(SimAttachMachine(dir.path().c_str(), "C:\\X.EXE", "C:\\WINNT"), 0);
    char buf[MAX_PATH];
    GetModuleFileNameA(nullptr, buf, sizeof buf);
    EXPECT_STREQ(buf, "C:\\X.EXE");
    SimDetachMachine();
    EXPECT_FALSE(IsAttached());
    EXPECT_EQ(SimAttachMachine("/nonexistent", nullptr, nullptr), -1);
    EXPECT_EQ(SimAttachMachine(nullptr, nullptr, nullptr), -1);
}

} // namespace
} // namespace sim::testing
