// Machine folders: creating them from templates, attaching, and what makes a folder
// not a machine.
#include "sim/kernel/tests/test_util.h"

#include "sim/kernel/registry_store.h"

#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace sim::testing {
namespace {
namespace fs = std::filesystem;

// Makes machine folders on the host, attaches to them and checks the result through Windows calls,
// registry calls and the raw host files. The tests of refusals share one path: detach, spoil a
// file from the host side, attach again, then compare the MachineError text and the bytes left on
// disk. Being attached is a state of the whole process, so tests detach before they edit, and a
// second program has to be a forked child. TempDir supplies an empty host folder and removes it at
// the end of its scope.
class TempDir {
public:
    // The process id keeps test programs running side by side apart, and the counter keeps the
    // folders of one process apart. Removing first clears what an earlier process with the same id
    // may have left, since CreateMachine refuses a folder with something in it.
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
        // FAIL returns from the test and throws nothing, so the catch below sees only what
        // CreateMachine threw.
        FAIL() << "a non-empty folder was overwritten";
    } catch (const MachineError& e) {
        EXPECT_NE(std::string(e.what()).find("not empty"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadHostFile(dir.path() / "keep.txt"), "mine") << "nothing lost";

    CreateOptions force;
    force.force = true;
    // With force the old contents go: keep.txt is deleted, not left lying beside the new machine's
    // files.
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
    // Each message fragment names the fault or repeats the bad value, so a case cannot pass by
    // being refused for some other reason. The folders hold at most a machine.ini, so these faults
    // have to be reported with no registry.reg present.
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
            // Unlike FAIL, this lets the loop go on, so the unwanted attachment is dropped before
            // the next case.
            ADD_FAILURE() << c.what << ": attached";
            Detach();
        } catch (const MachineError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.what << ": " << e.what();
        }
        // A refused attach must not leave the process half attached.
        EXPECT_FALSE(IsAttached()) << c.what;
    }
    EXPECT_THROW(Attach("/nonexistent/machine"), MachineError);
}

// The message of the refusal of an attach, or "" when it attached.
std::string AttachRefusal(const fs::path& dir, const AttachOptions& options = {}) {
    try {
        Attach(dir, options);
    } catch (const MachineError& e) {
        // The text is copied into the returned string before the exception goes away. Other
        // exception types pass through and fail the calling test. After "" the machine is still
        // attached, and letting it go is up to the caller.
        return e.what();
    }
    return "";
}

// A machine.ini entry that makes no sense refuses the machine, naming the file, the line
// and the entry, and leaves the file as it was.
TEST(Machine, NonsenseInMachineIniIsRefusedWithItsLine) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        const char* why; // part of the message; nullptr: attaches
    };
    // Pairs of values mark the limits. Height 28 is refused and 29 attaches, so the template's
    // taskbar is 28 pixels high; TaskbarHeight 480 is refused and 479 attaches, so its screen is
    // 480. In the last row the drive would have 200 bytes free out of 100.
    const Case cases[] = {
        {"display", "Height", "1", "taller than its taskbar"},
        {"display", "Height", "28", "taller than its taskbar"},
        {"display", "Height", "29", nullptr},
        {"display", "Width", "banana", "\"banana\" is not a whole number"},
        {"display", "Width", "0", "1 to 8192 pixels wide"},
        {"display", "Width", "8192", nullptr},
        {"display", "Width", "8193", "1 to 8192 pixels wide"},
        {"display", "BitsPerPixel", "-3", "\"-3\" is not a whole number"},
        {"display", "BitsPerPixel", "7", "bits per pixel"},
        {"display", "BitsPerPixel", "24", nullptr},
        {"display", "TaskbarHeight", "480", "taller than its taskbar"},
        {"display", "TaskbarHeight", "479", nullptr},
        {"system", "MajorVersion", "four", "\"four\" is not a whole number"},
        {"system", "TimeZoneBias", "60min", "not a number of minutes"},
        {"drives", "C", "fixed,4096,100,200", "more than the drive holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " " + c.key + "=" + c.value);
        // A new machine for each case keeps the edited entry the only difference from the
        // template.
        ScopedMachine machine;
        Detach();
        const fs::path ini = machine.dir() / "machine.ini";
        IniFile edit;
        ASSERT_TRUE(edit.Load(ini));
        edit.Set(c.section, c.key, c.value);
        ASSERT_TRUE(edit.Save(ini));
        const std::string before = ReadHostFile(ini);
        // The line number is looked up in the saved text, because Set may have added a line and
        // the message has to fit the file as it is on disk.
        IniFile reread = IniFile::Parse(before);
        const std::string line = std::to_string(reread.LineOf(c.section, c.key));

        const std::string message = AttachRefusal(machine.dir());
        if (!c.why) {
            EXPECT_EQ(message, "");
            EXPECT_TRUE(IsAttached());
            continue;
        }
        EXPECT_FALSE(IsAttached());
        // For the banana row this looks for the path of machine.ini, then ", line N: [display]
        // Width=banana: ", with N the line found above.
        EXPECT_NE(message.find(ini.string() + ", line " + line + ": [" + c.section + "] " + c.key +
                               "=" + c.value + ": "),
                  std::string::npos)
            << message;
        EXPECT_NE(message.find(c.why), std::string::npos) << message;
        EXPECT_EQ(ReadHostFile(ini), before) << "the file keeps every byte";
    }
}

// registry.reg that cannot be read whole refuses the machine with its file and line; the
// file keeps every byte, also when the program that was refused would have written.
TEST(Machine, ADamagedRegistryIsRefusedAndKeptByteForByte) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string damage; // appended to the template's registry.reg
        bool replace;       // the damage is the whole file
        int line;           // of the damage that is refused
    };
    // The random bytes contain zeros, so they need the s suffix: a plain literal would end at the
    // first zero when turned into a string. The literal is split after \x7f because the E that
    // follows is a hex digit and would be taken into the escape.
    const Case cases[] = {
        {"a missing quote", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor]\r\n\"Name=\"x\"\r\n", false, 2},
        {"a key without ]", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\r\n\"Name\"=\"x\"\r\n", false,
         1},
        {"random bytes",
         "\x7f"
         "ELF\x02\x01\x00\x00\x9c\xfe[\n\"\x00\"=hex:\x01"s,
         true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedMachine machine;
        Detach();
        const fs::path reg = machine.dir() / "registry.reg";
        const std::string good = ReadHostFile(reg);
        const std::string damaged = c.replace ? c.damage : good + c.damage;
        WriteHostFile(reg, damaged);
        const int line =
            (c.replace ? 0 : static_cast<int>(std::count(good.begin(), good.end(), '\n'))) + c.line;

        const std::string message = AttachRefusal(machine.dir());
        EXPECT_FALSE(IsAttached());
        // rfind with position 0 matches only at the start, so the message has to begin with the
        // file and line.
        EXPECT_EQ(message.rfind(reg.string() + ", line " + std::to_string(line) + ": ", 0), 0u)
            << message;
        EXPECT_EQ(ReadHostFile(reg), damaged);
    }
}

// A file damaged under a running program: the program goes on with the registry it read,
// and nothing it changes is written over the file.
TEST(Machine, ARegistryDamagedWhileAttachedIsNeverWritten) {
    ScopedMachine machine;
    const std::string key = "HKLM\\SOFTWARE\\Vendor";
    ASSERT_TRUE(registry::SetValue(key, "Kept", REG_SZ, registry::SzData("yes")));
    // Flushed first, so that "Kept" is on disk before the damage and the text read below is the
    // complete file.
    ASSERT_TRUE(registry::FlushAttached());
    const fs::path reg = machine.dir() / "registry.reg";
    const std::string damaged = ReadHostFile(reg) + "[HKEY_LOCAL_MACHINE\\Cut\r\n";
    WriteHostFile(reg, damaged);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(registry::SetValue(key, "New", REG_SZ, registry::SzData("no")));
    EXPECT_FALSE(registry::CreateKey(key + "\\Sub"));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("registry.reg, line "), std::string::npos) << said;
    EXPECT_EQ(ReadHostFile(reg), damaged);
    // Failing to read the damaged file must not empty the registry held in memory.
    const auto kept = registry::GetValue(key, "Kept");
    ASSERT_TRUE(kept.has_value()) << "what was read before is still there";
    EXPECT_EQ(registry::SzString(kept->data), "yes");
    // Mended, it is read again and written again.
    WriteHostFile(reg, damaged.substr(0, damaged.size() -
                                             std::string("[HKEY_LOCAL_MACHINE\\Cut\r\n").size()));
    EXPECT_TRUE(registry::SetValue(key, "New", REG_SZ, registry::SzData("now")));
    // The flush puts the change on disk before the host file is read.
    EXPECT_TRUE(registry::FlushAttached());
    EXPECT_NE(ReadHostFile(reg).find("\"New\"=\"now\""), std::string::npos);
}

TEST(Machine, ACurrentDirectoryOnAMissingDriveIsRefused) {
    ScopedMachine machine;
    struct Case {
        const char* cwd;
        const char* why; // nullptr: attaches
    };
    const Case cases[] = {
        {"Q:\\SETUP", "is on drive Q:, which the machine does not have"},
        {"SETUP", "is not a full path with a drive"},
        {"C:\\WINNT", nullptr},
    };
    for (const Case& c : cases) {
        AttachOptions options;
        options.currentDirectory = c.cwd;
        const std::string message = AttachRefusal(machine.dir(), options);
        // The first case runs while the fixture's own attachment still stands, so a refused attach
        // also has to end the one before it. Later cases start detached.
        EXPECT_EQ(IsAttached(), c.why == nullptr) << c.cwd;
        if (c.why) {
            EXPECT_NE(message.find(std::string("current directory ") + c.cwd + " " + c.why),
                      std::string::npos)
                << message;
        }
        Detach();
    }
}

// What a second process meets, run in a child process: 0 `act` succeeded, 1 it was
// refused (the message on standard error), 2 some other failure.
template <typename Act>
int InChild(Act act) {
    const pid_t pid = ::fork();
    // The child leaves through _exit on every path. Returning would run the rest of the tests a
    // second time, and the destructors of the parent's objects with them, on folders the parent is
    // still using.
    if (pid == 0) {
        try {
            ::_exit(act() ? 0 : 2);
        } catch (const MachineError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            ::_exit(1);
        } catch (...) {
            ::_exit(2);
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, which matches none of the three results above.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int AttachInChild(const fs::path& dir, bool viewOnly) {
    return InChild([&] {
        AttachOptions options;
        options.viewOnly = viewOnly;
        Attach(dir, options);
        // Looking up a folder makes 0 mean that the machine can be read, not merely that Attach
        // returned.
        return GetFileAttributesA("C:\\WINNT") != INVALID_FILE_ATTRIBUTES;
    });
}

TEST(Machine, ASecondProgramIsRefusedWhileViewsMayRead) {
    ScopedMachine machine;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(AttachInChild(machine.dir(), false), 1) << "a program is refused";
    CreateOptions replace;
    replace.force = true;
    // The child inherits the parent's attachment through fork and drops its copy first. The
    // parent's hold has to survive that, or the forced creation would wipe the folder under it.
    EXPECT_EQ(InChild([&] {
                  Detach(); // the child starts as a process of its own
                  CreateMachine(machine.dir(), replace);
                  return true;
              }),
              1)
        << "nor is the machine made anew under it";
    // The capture redirects the descriptor itself, which the children inherit, so their messages
    // arrive here too. The process named must be this one, the holder, and not the child that was
    // refused.
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("the machine is in use by another program"), std::string::npos) << said;
    EXPECT_NE(said.find("process " + std::to_string(::getpid())), std::string::npos) << said;
    EXPECT_TRUE(fs::exists(machine.dir() / "registry.reg"));
    EXPECT_EQ(AttachInChild(machine.dir(), true), 0) << "a view reads";
    Detach();
    EXPECT_EQ(AttachInChild(machine.dir(), false), 0) << "free again once detached";
    AttachOptions view;
    view.viewOnly = true;
    // Now the parent is the view and the child the program, the reverse of the earlier check.
    Attach(machine.dir(), view);
    EXPECT_EQ(AttachInChild(machine.dir(), false), 0) << "a view holds nothing";
}

TEST(Machine, AttachingAgainStartsAFreshProcess) {
    ScopedMachine machine;
    MakeFile("C:\\TEMP\\f.txt", "x");
    // Share mode 0 shuts out every other open while this handle lives. It is left open on purpose,
    // so that the write open after Reattach succeeds only if the old handle is really gone.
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
    // The C functions report a refusal as -1 where Attach throws. The second argument is the
    // program's own path, and the third its current directory.
    ASSERT_EQ(SimAttachMachine(dir.path().c_str(), "C:\\X.EXE", "C:\\WINNT"), 0);
    char buf[MAX_PATH];
    GetModuleFileNameA(nullptr, buf, sizeof buf);
    EXPECT_STREQ(buf, "C:\\X.EXE");
    SimDetachMachine();
    EXPECT_FALSE(IsAttached());
    EXPECT_EQ(SimAttachMachine("/nonexistent", nullptr, nullptr), -1);
    // A null folder is refused like a missing one.
    EXPECT_EQ(SimAttachMachine(nullptr, nullptr, nullptr), -1);
}

} // namespace
} // namespace sim::testing
