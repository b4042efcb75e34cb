// CPathName and the path string helpers.
#include "engine/pathname.h"

#include "sim/testing/machine_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Set as the last error just before a call. If the call fails without setting an error of its own,
// this value is still there and the check shows it.
constexpr DWORD kErrorPoison = 0xdeadbeef;

// Copies by the stored length, not up to the terminator, so a CString whose length disagrees with
// its text fails the comparison instead of passing by its visible part.
std::string Text(const CString& str) {
    return std::string(static_cast<LPCTSTR>(str), static_cast<std::size_t>(str.GetLength()));
}

std::string PathOf(const CPathName& path) {
    return Text(path.GetPath());
}

// ---- Splitting ---------------------------------------------------------------------------

struct SplitCase {
    const char* name;
    const char* path;
    // The letter alone, without its colon. A network path has none.
    const char* drive;
    // Starts with its separator and has lost its final backslash, except for the root, which stays
    // a single backslash. It is empty for a drive-relative path such as C:F.TXT.
    const char* directory;
    const char* title;
    // What follows the last dot, without the dot: A.B.EXT gives EXT and leaves A.B as the title.
    const char* extension;
    // Drive, colon and directory joined. Without a drive letter it is empty even where the
    // directory is not, as row 6 shows, so code that starts from the folder has nothing to work on
    // for a network path.
    const char* folder;
    // Title and extension joined by a dot. With an empty extension the dot goes too, so "name."
    // comes back as "name".
    const char* fileName;
};

const SplitCase kSplitCases[] = {
    {"1 full path", "D:\\DIR\\SUB\\NAME.EXT", "D", "\\DIR\\SUB", "NAME", "EXT", "D:\\DIR\\SUB",
     "NAME.EXT"},
    {"2 root", "C:\\", "C", "\\", "", "", "C:\\", ""},
    {"3 two dots", "A.B.EXT", "", "", "A.B", "EXT", "", "A.B.EXT"},
    {"4 folder form", "C:\\DIR\\", "C", "\\DIR", "", "", "C:\\DIR", ""},
    {"5 folder without backslash is a file", "C:\\DIR", "C", "\\", "DIR", "", "C:\\", "DIR"},
    {"6 network path has no folder", "\\\\srv\\share\\f.x", "", "\\\\srv\\share", "f", "x", "",
     "f.x"},
    {"7 drive relative", "C:F.TXT", "C", "", "F", "TXT", "C:", "F.TXT"},
    {"8 trailing dot", "C:\\name.", "C", "\\", "name", "", "C:\\", "name"},
    {"9 empty", "", "", "", "", "", "", ""},
    {"10 forward slash kept", "C:/DIR/F.TXT", "C", "/DIR/", "F", "TXT", "C:/DIR/", "F.TXT"},
};

// Each path is taken apart twice, once by Split and once by the single getters, against the same
// expected parts, so the two ways cannot drift apart unnoticed.
TEST(PathNameSplit, Table) {
    for (const SplitCase& c : kSplitCases) {
        SCOPED_TRACE(c.name);
        const CPathName path(c.path);
        // No row expects "?", so a part that Split leaves unwritten fails. An absent part has to
        // be set to the empty string.
        CString drive = "?", directory = "?", title = "?", extension = "?";
        path.Split(&drive, &directory, &title, &extension);
        EXPECT_EQ(Text(drive), c.drive);
        EXPECT_EQ(Text(directory), c.directory);
        EXPECT_EQ(Text(title), c.title);
        EXPECT_EQ(Text(extension), c.extension);

        CString part = "?";
        path.GetDrive(part);
        EXPECT_EQ(Text(part), c.drive);
        path.GetDirectory(part);
        EXPECT_EQ(Text(part), c.directory);
        path.GetFileTitle(part);
        EXPECT_EQ(Text(part), c.title);
        path.GetFolder(part);
        EXPECT_EQ(Text(part), c.folder);
        path.GetFileName(part);
        EXPECT_EQ(Text(part), c.fileName);
    }
}

// A NULL pointer means that the part is not wanted, and the later arguments may be left out
// altogether. The parts that are asked for must still be right.
TEST(PathNameSplit, PartsMayBeOmitted) {
    const CPathName path("D:\\DIR\\NAME.EXT");
    CString extension;
    path.Split(NULL, NULL, NULL, &extension);
    EXPECT_EQ(Text(extension), "EXT");
    CString drive;
    path.Split(&drive);
    EXPECT_EQ(Text(drive), "D");
}

// A getter shortens a part that is too long: 300 letters come back as the first 255. The edits
// further down refuse such a path instead, because joining a shortened part would name a different
// file.
TEST(PathNameSplit, PartsAreCutTo255) {
    const std::string title(300, 't');
    const CPathName path(("C:\\D\\" + title + ".EXT").c_str());
    CString part;
    path.GetFileTitle(part);
    EXPECT_EQ(Text(part), title.substr(0, 255));
}

// ---- Replacing parts ---------------------------------------------------------------------

struct EditCase {
    const char* name;
    const char* path;
    // Changes the path in place. Wrapping each call in a function lets setters with different
    // arguments share one table and one loop.
    std::function<void(CPathName&)> edit;
    const char* expected;
};

// An edit splits the path, swaps one part and joins the rest again, so the splitting rules decide
// the outcome. In row 2 DIR counts as the file name of C:\DIR and is replaced, giving C:\X.DLL;
// row 1, with the final backslash, keeps it as a folder. Separators and dots are accepted with or
// without and come out single, and a path without a file name keeps its final backslash.
TEST(PathNameEdit, Table) {
    const EditCase cases[] = {
        {"1 SetFileName in a folder", "C:\\DIR\\", [](CPathName& p) { p.SetFileName("X.DLL"); },
         "C:\\DIR\\X.DLL"},
        {"2 SetFileName on a folder without backslash", "C:\\DIR",
         [](CPathName& p) { p.SetFileName("X.DLL"); }, "C:\\X.DLL"},
        {"3 SetFileName empty leaves the folder", "C:\\DIR\\F.TXT",
         [](CPathName& p) { p.SetFileName(""); }, "C:\\DIR\\"},
        {"4 SetFileName on the root", "C:\\", [](CPathName& p) { p.SetFileName("F"); }, "C:\\F"},
        {"5 SetFolderPath", "C:\\OLD\\F.TXT", [](CPathName& p) { p.SetFolderPath("D:\\NEW"); },
         "D:\\NEW\\F.TXT"},
        {"6 SetFolderPath with backslash", "C:\\OLD\\F.TXT",
         [](CPathName& p) { p.SetFolderPath("D:\\NEW\\"); }, "D:\\NEW\\F.TXT"},
        {"7 SetFolderPath on a folder", "C:\\OLD\\", [](CPathName& p) { p.SetFolderPath("D:\\N"); },
         "D:\\N\\"},
        {"8 SetDirectory empty", "C:\\A\\B\\F", [](CPathName& p) { p.SetDirectory(""); }, "C:\\F"},
        {"9 SetDirectory gets both backslashes", "C:\\A\\F.T",
         [](CPathName& p) { p.SetDirectory("X\\Y"); }, "C:\\X\\Y\\F.T"},
        {"10 SetDirectory with both backslashes", "C:\\A\\F.T",
         [](CPathName& p) { p.SetDirectory("\\X\\"); }, "C:\\X\\F.T"},
        {"11 SetFileTitle", "C:\\D\\OLD.EXT", [](CPathName& p) { p.SetFileTitle("NEW"); },
         "C:\\D\\NEW.EXT"},
        {"12 SetExtension", "A:\\SETUP.EXE", [](CPathName& p) { p.SetExtension("ini"); },
         "A:\\SETUP.ini"},
        {"13 SetExtension with its dot", "A:\\SETUP.EXE",
         [](CPathName& p) { p.SetExtension(".ini"); }, "A:\\SETUP.ini"},
        {"14 SetExtension empty", "A:\\SETUP.EXE", [](CPathName& p) { p.SetExtension(""); },
         "A:\\SETUP"},
        {"15 SetExtension keeps the other dots", "C:\\A.B.EXT",
         [](CPathName& p) { p.SetExtension("X"); }, "C:\\A.B.X"},
        {"16 AppendFolder", "C:\\A\\F.TXT", [](CPathName& p) { p.AppendFolder("\\SUB"); },
         "C:\\A\\SUB\\F.TXT"},
        {"17 AppendFolder to a folder", "C:\\A\\", [](CPathName& p) { p.AppendFolder("SUB\\"); },
         "C:\\A\\SUB\\"},
        {"18 AppendFolder two levels to the root", "C:\\",
         [](CPathName& p) { p.AppendFolder("X\\Y"); }, "C:\\X\\Y\\"},
        {"19 AppendFolder empty", "C:\\A\\F", [](CPathName& p) { p.AppendFolder(""); }, "C:\\A\\F"},
        {"20 SetToRoot", "C:\\A\\B\\F.TXT", [](CPathName& p) { p.SetToRoot(); }, "C:\\"},
        {"21 SetToRoot of a root", "A:\\", [](CPathName& p) { p.SetToRoot(); }, "A:\\"},
        {"22 MakePath", "X", [](CPathName& p) { p.MakePath("C", "\\DIR", "NAME", "EXT"); },
         "C:\\DIR\\NAME.EXT"},
        {"23 MakePath uses the drive letter only", "",
         [](CPathName& p) { p.MakePath("C:\\", "\\D\\", "N", ".E"); }, "C:\\D\\N.E"},
        {"24 MakePath without parts", "X", [](CPathName& p) { p.MakePath(NULL, NULL, NULL, NULL); },
         ""},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new path for each row, so that no edit builds on the one before.
        CPathName path(c.path);
        c.edit(path);
        EXPECT_EQ(PathOf(path), c.expected);
    }
}

// The last component of the directory is taken out and the file name stays: C:\A\B\X.Y becomes
// C:\A\X.Y and B is handed back. Without a directory there is nothing to take out and the path
// stays as it was.
TEST(PathNameEdit, RemoveLastFolder) {
    struct Case {
        const char* name;
        const char* path;
        const char* expected;
        // The name handed back. "?" stands for an output that must not be written, as in the row
        // without a directory.
        const char* removed;
    };
    const Case cases[] = {
        {"1 inner folder", "C:\\A\\B\\X.Y", "C:\\A\\X.Y", "B"},
        {"2 only folder", "C:\\A\\X.Y", "C:\\X.Y", "A"},
        {"3 folder form", "C:\\A\\B\\", "C:\\A\\", "B"},
        {"4 no directory", "F.TXT", "F.TXT", "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPathName path(c.path);
        CString removed = "?";
        path.RemoveLastFolder(&removed);
        EXPECT_EQ(PathOf(path), c.expected);
        EXPECT_EQ(Text(removed), c.removed);

        // The same edit without the output pointer, on a new object because the first one has
        // already lost its folder.
        CPathName again(c.path);
        again.RemoveLastFolder();
        EXPECT_EQ(PathOf(again), c.expected);
    }
}

// A path is never cut into another one: a join longer than 259 characters, or an edit of
// a path too long to split whole, leaves the path empty.
TEST(PathNameEdit, LongJoinsComeBackEmptyNeverCut) {
    // Folders of the given length, their final backslash included, below C:.
    const auto folder = [](std::size_t length) {
        // Adds components of up to 60 letters, well under the limit for a single name, until the
        // length is reached. For 251 the size goes 3, 64, 125, 186, 247; then min(60, 251 - 247 -
        // 1) = 3 letters and a backslash make 251.
        std::string f = "C:\\";
        while (f.size() < length) {
            // The 1 taken off leaves room for the component's backslash. If that leaves no letter,
            // one is put in all the same, since two backslashes in a row would not name a folder.
            // The lengths used below, 250, 251 and 259, do not come to that.
            const std::size_t n = std::min<std::size_t>(60, length - f.size() - 1);
            f += std::string(n == 0 ? 1 : n, 'd') + "\\";
        }
        return f;
    };
    struct Case {
        const char* name;
        std::string path;
        std::function<void(CPathName&)> edit;
        std::string expected; // empty: the edit fails
    };
    // 251 characters and the 8 of DATA.TXT make 259, the longest path that fits MAX_PATH with its
    // terminator. One letter more in the title, DATA2.TXT, makes 260 and must fail. Some of the
    // lambdas below hold a reference to this string, so it has to outlive the table.
    const std::string f251 = folder(251);
    const std::string f250 = folder(250);
    // Both kinds of failure end in an empty path. In row 9 the two characters skipped are "C:",
    // since MakePath gets the drive separately; 251 and the 9 of DATA.TXTX make 260. In row 10 the
    // joined result would be short enough to look at, but the directory part has 257 characters
    // and cannot be split whole. In row 11 it is the 300-letter title that is too long, although
    // SetToRoot would drop it.
    const Case cases[] = {
        {"1 SetFileName exact fit", f251, [](CPathName& p) { p.SetFileName("DATA.TXT"); },
         f251 + "DATA.TXT"},
        {"2 SetFileName one over", f251 + "DATA.TXT",
         [](CPathName& p) { p.SetFileName("DATA.TXT.BAK"); }, ""},
        {"3 SetExtension", f251 + "DATA.TXT", [](CPathName& p) { p.SetExtension("BAKUP"); }, ""},
        {"4 SetFileTitle", f251 + "DATA.TXT", [](CPathName& p) { p.SetFileTitle("DATA2"); }, ""},
        {"5 SetFileTitle far over", "C:\\DIR\\F.EXT",
         [](CPathName& p) { p.SetFileTitle(std::string(300, 't').c_str()); }, ""},
        {"6 AppendFolder", f250 + "DATA.TXT", [](CPathName& p) { p.AppendFolder("SUB"); }, ""},
        {"7 AppendFolder exact fit", f250 + "F", [](CPathName& p) { p.AppendFolder("SUB"); },
         f250 + "SUB\\F"},
        {"8 SetFolderPath", "C:\\X\\DATA.TXTX",
         [&](CPathName& p) { p.SetFolderPath(f251.c_str()); }, ""},
        {"9 MakePath", "", [&](CPathName& p) { p.MakePath("C", f251.c_str() + 2, "DATA", "TXTX"); },
         ""},
        // A folder of 259 characters has a directory part longer than the run-time
        // library's 255: it cannot be split whole, so it is not edited into another path.
        {"10 SetFileName on a 259-character folder", folder(259),
         [](CPathName& p) { p.SetFileName("A"); }, ""},
        {"11 SetToRoot on a path too long to split", "C:\\" + std::string(300, 'x'),
         [](CPathName& p) { p.SetToRoot(); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPathName path(c.path.c_str());
        c.edit(path);
        // An empty path is the sign of failure that this table checks, so a caller of these
        // setters has to test for it before using the path.
        EXPECT_EQ(PathOf(path), c.expected);
    }
}

// ---- Construction ------------------------------------------------------------------------

TEST(PathNameConstruction, CopiesAndAssignments) {
    const CPathName empty;
    EXPECT_EQ(PathOf(empty), "");

    CPathName path("C:\\A\\F.TXT");
    const CPathName copy(path);
    EXPECT_EQ(PathOf(copy), "C:\\A\\F.TXT");

    CPathName other("X");
    other = path;
    EXPECT_EQ(PathOf(other), "C:\\A\\F.TXT");
    // Changes the source after the assignment. Text shared between the two objects would show up
    // in the other one.
    path.SetPath("D:\\B\\");
    EXPECT_EQ(PathOf(other), "C:\\A\\F.TXT"); // a copy, not a share

    // Assigns the object to itself through a reference. An assignment that cleared its target
    // before reading the source would lose the path here.
    CPathName& alias = path;
    path = alias;
    EXPECT_EQ(PathOf(path), "D:\\B\\");

    path.Empty();
    EXPECT_EQ(PathOf(path), "");
    // NULL is accepted and stands for the empty path.
    path.SetPath(NULL);
    EXPECT_EQ(PathOf(path), "");
}

// Prepares and inspects files through the host path behind a Windows path, so the setup and the
// checks do not depend on the CPathName calls being tested. The aliases below give this one class
// several names, and each name becomes a test suite of its own.
class PathNameMachine : public sim::testing::MachineTest {
protected:
    void MakeHostFile(const std::string& windowsPath, const std::string& contents = "data") {
        sim::testing::WriteHostFile(machine_.HostPath(windowsPath), contents);
    }
    void MakeHostFolder(const std::string& windowsPath) {
        fs::create_directories(machine_.HostPath(windowsPath));
    }
    bool HostExists(const std::string& windowsPath) const {
        return fs::exists(machine_.HostPath(windowsPath));
    }
    // Stricter than HostExists: a file of that name does not count.
    bool HostIsFolder(const std::string& windowsPath) const {
        return fs::is_directory(machine_.HostPath(windowsPath));
    }
    std::string CurrentDirectory() const {
        char buffer[MAX_PATH];
        const DWORD n = GetCurrentDirectoryA(MAX_PATH, buffer);
        return n > 0 && n < MAX_PATH ? std::string(buffer) : "<none>";
    }
};

using PathNameKinds = PathNameMachine;
using PathNameQuestions = PathNameMachine;
using PathNameCreateFolder = PathNameMachine;
using PathNameFiles = PathNameMachine;
using PathNameDrives = PathNameMachine;
using PathNameUniqueName = PathNameMachine;

TEST_F(PathNameKinds, SpecialFolders) {
    // A folder that none of the other rows expects. If the current folder were also the system
    // folder, mixing up the two kinds would go unnoticed.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\WINNT\\system32\\drivers"));
    struct Case {
        const char* name;
        int kind;
        const char* expected;
    };
    // Each kind gives a folder with its final backslash, ready for SetFileName. A number that is
    // no kind gives an empty path, not a default folder.
    const Case cases[] = {
        {"1 current", CPathName::pathCurrent, "C:\\WINNT\\system32\\drivers\\"},
        {"2 Windows", CPathName::pathWindows, "C:\\WINNT\\"},
        {"3 system", CPathName::pathSystem, "C:\\WINNT\\system32\\"},
        {"4 module folder", CPathName::pathModule, "A:\\"},
        {"5 temporary", CPathName::pathTemp, "C:\\TEMP\\"},
        {"6 other value", 5, ""},
        {"7 negative value", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared without regard to case, as Windows treats file names; the system may spell its
        // folders differently.
        EXPECT_STRCASEEQ(PathOf(CPathName(c.kind)).c_str(), c.expected);
    }
}

// One object goes through all the setters, so a drive, folder or file name left over from an
// earlier path would appear in the next comparison. SetToModulePath keeps the program's file name,
// while SetToModuleFolder ends at the folder.
TEST_F(PathNameKinds, SetToReplacesTheWholePath) {
    CPathName path("D:\\OLD\\NAME.EXT");
    path.SetToModulePath();
    EXPECT_STRCASEEQ(PathOf(path).c_str(), "A:\\SETUP.EXE");
    path.SetToModuleFolder();
    EXPECT_STRCASEEQ(PathOf(path).c_str(), "A:\\");

    // The calls above left a path without a file name. This puts one back, so that the next setter
    // has a title and an extension to clear away.
    path.SetPath("D:\\OLD\\NAME.EXT");
    path.SetToSystemDirectory();
    EXPECT_STRCASEEQ(PathOf(path).c_str(), "C:\\WINNT\\system32\\");
    path.SetToTempDirectory();
    EXPECT_STRCASEEQ(PathOf(path).c_str(), "C:\\TEMP\\");
    path.SetToWindowsDirectory();
    EXPECT_STRCASEEQ(PathOf(path).c_str(), "C:\\WINNT\\");

    ASSERT_TRUE(SetCurrentDirectoryA("C:\\WINNT\\system32"));
    path.SetToCurrentDirectory();
    EXPECT_STRCASEEQ(PathOf(path).c_str(), "C:\\WINNT\\system32\\");
}

TEST_F(PathNameKinds, GetFullPath) {
    // "C:" and 25 components of ten characters make 252 characters.
    std::string deep = "C:";
    for (int i = 0; i < 25; ++i)
        deep += "\\123456789";
    struct Case {
        const char* name;
        std::string path;
        std::string expected;
    };
    // The expected texts show that the name is completed by rule and need not exist. Row 3 adds 7
    // characters to 252 and gets 259, which fits; row 4 adds 8, and the 260 characters leave no
    // room for the terminator, so the result is empty.
    const Case cases[] = {
        {"1 relative to the current directory", "SETUP.INI", "A:\\SETUP.INI"},
        {"2 dot dot", "C:\\WINNT\\..\\X.TXT", "C:\\X.TXT"},
        {"3 exact fit", deep + "\\123456", deep + "\\123456"},
        {"4 one over", deep + "\\1234567", ""},
        {"5 empty", "", ""},
    };
    // Checks the sum behind the two boundary rows first. Were the deep path built differently,
    // they would no longer lie on either side of the limit.
    ASSERT_EQ(cases[2].path.size(), std::size_t{MAX_PATH - 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On failure the output must be emptied; a call that left it alone would leave "?" here.
        CString full = "?";
        CPathName(c.path.c_str()).GetFullPath(full);
        EXPECT_EQ(Text(full), c.expected);
    }
}

// ---- File-system questions ---------------------------------------------------------------

class PathNameTree : public PathNameMachine {
protected:
    // Runs before each test of this fixture, so the folder that the RemoveFolder test deletes is
    // there for the others. The tree has one of each case: a file, an empty folder, a folder
    // holding just a file and a folder holding just a subfolder.
    void SetUp() override {
        MakeHostFile("C:\\TEMP\\F.TXT");
        MakeHostFolder("C:\\TEMP\\EMPTY");
        MakeHostFile("C:\\TEMP\\FULL\\X.Y");
        MakeHostFolder("C:\\TEMP\\SUBONLY\\INNER");
    }

    struct Case {
        const char* name;
        const char* path;
        BOOL expected;
    };
    // Asks one question of each path, in the order of the rows; RemoveFolder relies on that order.
    // The answer is compared with TRUE itself, so another nonzero value would fail.
    template <typename Question>
    void Check(const std::vector<Case>& cases, Question ask) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(ask(CPathName(c.path)), c.expected);
        }
    }
};

// Answers for files and folders alike, but a folder has to be written without its final backslash.
// For the folder form, IsFolderPresent is the question to ask.
TEST_F(PathNameTree, Exists) {
    Check(
        {
            {"1 file", "C:\\TEMP\\F.TXT", TRUE},
            {"2 file in another case", "c:\\temp\\f.txt", TRUE},
            {"3 missing file", "C:\\TEMP\\NONE.TXT", FALSE},
            {"4 folder without backslash", "C:\\TEMP\\EMPTY", TRUE},
            // A search for a folder written with its backslash finds nothing on NT.
            {"5 folder form", "C:\\TEMP\\EMPTY\\", FALSE},
            {"6 missing folder on the way", "C:\\NOPE\\F.TXT", FALSE},
            {"7 empty path", "", FALSE},
        },
        [](const CPathName& p) { return p.Exists(); });
}

// Differs from Exists in row 3: a folder is there but cannot be opened as a file, so the answer is
// FALSE.
TEST_F(PathNameTree, CanOpen) {
    Check(
        {
            {"1 file", "C:\\TEMP\\F.TXT", TRUE},
            {"2 missing file", "C:\\TEMP\\NONE.TXT", FALSE},
            {"3 folder", "C:\\TEMP\\EMPTY", FALSE},
            {"4 missing folder on the way", "C:\\NOPE\\F.TXT", FALSE},
        },
        [](const CPathName& p) { return p.CanOpen(); });
}

// An open that asks for no access is not checked against other opens on NT, so a file
// held open without sharing still answers TRUE.
TEST_F(PathNameTree, CanOpenAFileHeldOpen) {
    // The share mode of 0 shuts out any later open that asks to read or write.
    HANDLE h = CreateFileA("C:\\TEMP\\F.TXT", GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    // Stops the test here, because without the open handle the next check would prove nothing.
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CPathName("C:\\TEMP\\F.TXT").CanOpen());
    CloseHandle(h);
}

TEST_F(PathNameTree, HasFiles) {
    Check(
        {
            {"1 empty folder", "C:\\TEMP\\EMPTY\\", FALSE},
            {"2 folder with a file", "C:\\TEMP\\FULL\\", TRUE},
            {"3 folder with a subfolder", "C:\\TEMP\\SUBONLY\\", TRUE},
            {"4 the file name is replaced", "C:\\TEMP\\FULL\\OTHER.TXT", TRUE},
            {"5 missing folder", "C:\\TEMP\\MISSING\\", FALSE},
            {"6 root", "C:\\", TRUE},
        },
        [](const CPathName& p) { return p.HasFiles(); });
}

// Tests the folder part alone. C:\TEMP\F.TXT asks about C:\TEMP and is TRUE; with a final
// backslash F.TXT itself becomes the folder and the answer is FALSE. A path without a drive letter
// has an empty folder part and is refused.
TEST_F(PathNameTree, IsFolderPresent) {
    Check(
        {
            {"1 folder", "C:\\TEMP\\EMPTY\\", TRUE},
            {"2 folder of a file", "C:\\TEMP\\F.TXT", TRUE},
            {"3 missing folder", "C:\\TEMP\\MISSING\\", FALSE},
            {"4 a file is no folder", "C:\\TEMP\\F.TXT\\", FALSE},
            {"5 root", "C:\\", TRUE},
            {"6 no drive letter", "\\\\srv\\share\\", FALSE},
            {"7 empty", "", FALSE},
        },
        [](const CPathName& p) { return p.IsFolderPresent(); });
}

// The question has a side effect that callers must allow for: a folder that is found becomes the
// process's current directory, which changes what relative paths mean afterwards. A failed
// question leaves the current directory alone.
TEST_F(PathNameTree, IsFolderPresentMakesTheFolderCurrent) {
    ASSERT_TRUE(CPathName("C:\\TEMP\\EMPTY\\").IsFolderPresent());
    EXPECT_STRCASEEQ(CurrentDirectory().c_str(), "C:\\TEMP\\EMPTY");
    ASSERT_FALSE(CPathName("C:\\TEMP\\MISSING\\").IsFolderPresent());
    EXPECT_STRCASEEQ(CurrentDirectory().c_str(), "C:\\TEMP\\EMPTY");
}

TEST_F(PathNameTree, RemoveFolder) {
    Check(
        {
            {"1 full folder stays", "C:\\TEMP\\FULL\\", FALSE},
            {"2 folder with a subfolder stays", "C:\\TEMP\\SUBONLY\\", FALSE},
            {"3 empty folder", "C:\\TEMP\\EMPTY\\", TRUE},
            {"4 the same folder again, now missing", "C:\\TEMP\\EMPTY\\", FALSE},
            {"5 folder of a file", "C:\\TEMP\\SUBONLY\\INNER\\F.TXT", TRUE},
            {"6 no drive letter", "\\\\srv\\share\\", FALSE},
        },
        [](const CPathName& p) { return p.RemoveFolder(); });
    // Looks at the disk as well as the answers: a refused folder must still be there and a removed
    // one must be gone.
    EXPECT_TRUE(HostIsFolder("C:\\TEMP\\FULL"));
    EXPECT_FALSE(HostExists("C:\\TEMP\\EMPTY"));
    EXPECT_FALSE(HostExists("C:\\TEMP\\SUBONLY\\INNER"));
}

// ---- Creating folders --------------------------------------------------------------------

TEST_F(PathNameCreateFolder, CreatesTheMissingChain) {
    // TRUE asks for missing parents to be created too. None of the three levels exists yet, so
    // they have to be made from the top down.
    EXPECT_TRUE(CPathName("C:\\X\\Y\\Z\\").CreateFolder(TRUE));
    EXPECT_TRUE(HostIsFolder("C:\\X"));
    EXPECT_TRUE(HostIsFolder("C:\\X\\Y"));
    EXPECT_TRUE(HostIsFolder("C:\\X\\Y\\Z"));
}

TEST_F(PathNameCreateFolder, Results) {
    MakeHostFile("C:\\TEMP\\F.TXT");
    struct Case {
        const char* name;
        const char* path;
        // FALSE creates the last level and no other; its parent must already exist.
        BOOL recursive;
        BOOL expected;
        DWORD error;         // the last error after a failure
        const char* created; // a folder that must exist afterwards, or NULL
    };
    // A folder that already exists counts as success, so callers need not test for it first. Here
    // C:\TEMP\NEW2 without a backslash names the folder to create, unlike in SetFileName, where
    // the last name would be the file. An error of 0 in a failing row means that no particular
    // code is expected.
    const Case cases[] = {
        {"1 one level", "C:\\TEMP\\NEW\\", FALSE, TRUE, 0, "C:\\TEMP\\NEW"},
        {"2 without the backslash", "C:\\TEMP\\NEW2", FALSE, TRUE, 0, "C:\\TEMP\\NEW2"},
        {"3 existing folder", "C:\\WINNT\\", FALSE, TRUE, 0, "C:\\WINNT"},
        {"4 existing folder, recursive", "C:\\WINNT\\system32\\", TRUE, TRUE, 0, NULL},
        {"5 root", "C:\\", TRUE, TRUE, 0, NULL},
        {"6 missing parent", "C:\\NOPARENT\\X\\", FALSE, FALSE, ERROR_PATH_NOT_FOUND, NULL},
        {"7 a file in the way", "C:\\TEMP\\F.TXT\\", TRUE, FALSE, ERROR_ALREADY_EXISTS, NULL},
        // The folder itself is tested, not its parent C:\TEMP.
        {"8 a file, without the backslash", "C:\\TEMP\\F.TXT", TRUE, FALSE, ERROR_ALREADY_EXISTS,
         NULL},
        // The creation that failed last is that of C:\TEMP\F.TXT, on the way.
        {"9 a file on the way", "C:\\TEMP\\F.TXT\\SUB\\", TRUE, FALSE, ERROR_ALREADY_EXISTS, NULL},
        {"10 no such drive", "Q:\\X\\", TRUE, FALSE, 0, NULL},
        {"11 no drive letter", "\\\\srv\\share\\X\\", TRUE, FALSE, 0, NULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each row, or the error of an earlier row could pass for the one from this
        // call.
        SetLastError(kErrorPoison);
        EXPECT_EQ(CPathName(c.path).CreateFolder(c.recursive), c.expected);
        if (!c.expected) {
            // Holds for every failing row, including those without a listed code: a failure must
            // leave some error for the caller to report.
            EXPECT_NE(GetLastError(), kErrorPoison);
        }
        if (!c.expected && c.error != 0) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        if (c.created != NULL) {
            EXPECT_TRUE(HostIsFolder(c.created));
        }
    }
    // The attempt without recursion must not leave the missing parent behind.
    EXPECT_FALSE(HostExists("C:\\NOPARENT"));
    // The file stood in the way of three rows and must have come through them as a file.
    EXPECT_TRUE(fs::is_regular_file(machine_.HostPath("C:\\TEMP\\F.TXT")));
}

TEST_F(PathNameCreateFolder, OrThrowSucceeds) {
    EXPECT_NO_THROW(CPathName("C:\\P\\Q\\").CreateFolderOrThrow(TRUE));
    EXPECT_TRUE(HostIsFolder("C:\\P\\Q"));
    // Now the folder exists: no exception, even without recursion, in line with CreateFolder's
    // success for an existing folder.
    EXPECT_NO_THROW(CPathName("C:\\P\\Q\\").CreateFolderOrThrow(FALSE));
}

// The exception is the one the run-time library's errno for the failure gives, with the
// system error and no file name.
TEST_F(PathNameCreateFolder, OrThrowThrowsTheErrnoException) {
    MakeHostFile("C:\\TEMP\\F.TXT");
    struct Case {
        const char* name;
        const char* path;
        BOOL recursive;
        // Follows from errno, not directly from the system error. A missing parent is ENOENT and
        // so fileNotFound, although the system error kept beside it says that the path was not
        // found.
        int cause;
        LONG osError;
    };
    const Case cases[] = {
        {"1 missing parent: ENOENT", "C:\\NOPARENT\\X\\", FALSE, CFileException::fileNotFound,
         ERROR_PATH_NOT_FOUND},
        {"2 a file in the way: EEXIST", "C:\\TEMP\\F.TXT\\", TRUE, CFileException::generic,
         ERROR_ALREADY_EXISTS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The checks on the exception sit in the handler. Without this flag a call that returned
        // normally would skip them all and pass.
        bool thrown = false;
        try {
            CPathName(c.path).CreateFolderOrThrow(c.recursive);
        } catch (CFileException* e) {
            thrown = true;
            EXPECT_EQ(e->m_cause, c.cause);
            EXPECT_EQ(e->m_lOsError, c.osError);
            EXPECT_TRUE(e->m_strFileName.IsEmpty());
            // MFC throws these exceptions by pointer and the handler that ends them has to free
            // them. It comes last because the object is gone afterwards.
            e->Delete();
        }
        EXPECT_TRUE(thrown);
    }
}

// ---- Files -------------------------------------------------------------------------------

// DeleteFile, which the Win32 header renames DeleteFileA like the system call.
TEST_F(PathNameFiles, Delete) {
    struct Case {
        const char* name;
        DWORD attributes; // 0: no file
        BOOL clearReadOnly;
        BOOL expected;
        DWORD error;
    };
    // The system refuses to delete a read-only file, with access denied. With clearReadOnly set
    // the attribute is taken off first and the deletion goes through; without it both the file and
    // its attributes must stay as they were.
    const Case cases[] = {
        {"1 plain file", FILE_ATTRIBUTE_NORMAL, FALSE, TRUE, 0},
        {"2 missing file", 0, TRUE, FALSE, ERROR_FILE_NOT_FOUND},
        {"3 read-only, cleared", FILE_ATTRIBUTE_READONLY, TRUE, TRUE, 0},
        {"4 read-only, kept", FILE_ATTRIBUTE_READONLY, FALSE, FALSE, ERROR_ACCESS_DENIED},
        {"5 read-only and hidden, cleared", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, TRUE,
         TRUE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* file = "C:\\TEMP\\DEL.TXT";
        // Row 2 skips this, so its file is missing because the row before deleted it or cleared it
        // away.
        if (c.attributes != 0) {
            MakeHostFile(file);
            ASSERT_TRUE(SetFileAttributesA(file, c.attributes));
        }
        SetLastError(kErrorPoison);
        EXPECT_EQ(CPathName(file).DeleteFile(c.clearReadOnly), c.expected);
        if (!c.expected) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        // The file may remain in one case: there was one and the deletion failed. For the missing
        // file both sides are false.
        EXPECT_EQ(HostExists(file), !c.expected && c.attributes != 0);
        if (HostExists(file)) {
            EXPECT_EQ(GetFileAttributesA(file), c.attributes);
            // Clears up for the next row, which uses the same name. The read-only attribute has to
            // go first, or the system would refuse this deletion as well.
            SetFileAttributesA(file, FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(file);
        }
    }
}

// The backup name of a file in a deep folder does not fit: the path comes back empty,
// so deleting or moving "the backup" never touches the file itself.
TEST_F(PathNameFiles, ABackupNameThatDoesNotFitNeverNamesTheFile) {
    std::string folder = "C:\\";
    // Components of 60 letters bring the length to 247, and 3 letters with a backslash complete
    // the 251.
    while (folder.size() < 251)
        folder += std::string(std::min<std::size_t>(60, 251 - folder.size() - 1), 'd') + "\\";
    ASSERT_EQ(folder.size(), 251u);
    MakeHostFile(folder + "DATA.TXT", "the user's data");

    CPathName backup((folder + "DATA.TXT").c_str());
    // The path has to name the real file before the edit, or the checks after it would pass
    // without showing anything.
    ASSERT_TRUE(backup.Exists());
    // 251 and the 12 characters of the new name make 263, more than the 259 that fit.
    backup.SetFileName("DATA.TXT.BAK");

    EXPECT_EQ(PathOf(backup), "");
    EXPECT_FALSE(backup.Exists());
    // Deletes in its most forceful form, clearing read-only as well. With an empty path it must
    // still fail.
    EXPECT_FALSE(backup.DeleteFile(TRUE));
    EXPECT_EQ(sim::testing::ReadHostFile(machine_.HostPath(folder + "DATA.TXT")),
              "the user's data");
}

TEST_F(PathNameFiles, MoveTo) {
    MakeHostFile("C:\\TEMP\\A.TXT", "a");
    MakeHostFile("C:\\TEMP\\B.TXT", "b");

    SetLastError(kErrorPoison);
    // A move does not replace an existing target. Both files must survive the refusal: B.TXT is
    // read back below, and A.TXT is needed for the next move.
    EXPECT_FALSE(CPathName("C:\\TEMP\\A.TXT").MoveTo("C:\\TEMP\\B.TXT"));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_ALREADY_EXISTS});
    EXPECT_EQ(sim::testing::ReadHostFile(machine_.HostPath("C:\\TEMP\\B.TXT")), "b");

    EXPECT_TRUE(CPathName("C:\\TEMP\\A.TXT").MoveTo("C:\\WINNT\\C.TXT"));
    EXPECT_FALSE(HostExists("C:\\TEMP\\A.TXT"));
    EXPECT_EQ(sim::testing::ReadHostFile(machine_.HostPath("C:\\WINNT\\C.TXT")), "a");

    EXPECT_FALSE(CPathName("C:\\TEMP\\NONE.TXT").MoveTo("C:\\TEMP\\D.TXT"));
}

TEST_F(PathNameFiles, GetModifiedTime) {
    // 0 is the answer for a missing file, so callers can tell it from a file with a later date.
    EXPECT_EQ(CPathName("C:\\TEMP\\NONE.TXT").GetModifiedTime(), 0);

    // 2001-02-03 04:05:06 UTC.
    MakeHostFile("C:\\TEMP\\T.TXT");
    HANDLE h = CreateFileA("C:\\TEMP\\T.TXT", GENERIC_WRITE, 0, NULL, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Low half first, then the high half. 29396374 * 2^32 + 2109015296 is 126256467060000000 units
    // of 100 nanoseconds since 1601, or 12625646706 seconds. Less the 11644473600 seconds from
    // 1601 to 1970, that gives the 981173106 expected below.
    FILETIME written = {2109015296u, 29396374u};
    // The last of the three time arguments is the time of the last write; the two NULLs leave
    // creation and last access unchanged.
    ASSERT_TRUE(SetFileTime(h, NULL, NULL, &written));
    CloseHandle(h);
    EXPECT_EQ(CPathName("C:\\TEMP\\T.TXT").GetModifiedTime(), 981173106);
}

// ---- Drives ------------------------------------------------------------------------------

TEST_F(PathNameDrives, DriveTypes) {
    struct Case {
        const char* name;
        const char* path;
        UINT type;
        BOOL removable;
    };
    // The drive's root is what gets asked about, so the rest of the path need not exist. A drive
    // that is not there has a type of its own and does not count as removable.
    const Case cases[] = {
        {"1 fixed, deep path", "C:\\WINNT\\system32\\X.DLL", DRIVE_FIXED, FALSE},
        {"2 removable", "A:\\SETUP.EXE", DRIVE_REMOVABLE, TRUE},
        {"3 missing folders do not matter", "A:\\NO\\SUCH\\", DRIVE_REMOVABLE, TRUE},
        {"4 no such drive", "Q:\\X", DRIVE_NO_ROOT_DIR, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CPathName(c.path).GetDriveType(), c.type);
        EXPECT_EQ(CPathName(c.path).IsRemovable(), c.removable);
    }
}

// The figures are those of the root of the path's drive.
TEST_F(PathNameDrives, FreeSpaceAndClusterSize) {
    DWORD sectors = 0, bytes = 0, freeClusters = 0, total = 0;
    // The reference figures come straight from the system call, for the root. The path below lies
    // in folders that do not exist and must give the same ones.
    ASSERT_TRUE(GetDiskFreeSpaceA("C:\\", &sectors, &bytes, &freeClusters, &total));
    // A cluster size of 0 is the answer for a missing drive, so the real one has to differ for the
    // checks below to mean anything.
    ASSERT_NE(sectors * bytes, 0u);

    const CPathName path("C:\\NO\\SUCH\\FILE.TXT");
    DWORD s = 1, b = 1, f = 1, t = 1;
    EXPECT_TRUE(path.GetDiskFreeSpace(&s, &b, &f, &t));
    EXPECT_EQ(s, sectors);
    EXPECT_EQ(b, bytes);
    EXPECT_EQ(f, freeClusters);
    EXPECT_EQ(t, total);
    EXPECT_EQ(path.GetClusterSize(), sectors * bytes);
    // The first factor is widened before multiplying, which makes the whole product 64 bits wide.
    EXPECT_EQ(path.GetFreeSpace(), DWORDLONG{freeClusters} * sectors * bytes);

    const CPathName missing("Q:\\X");
    EXPECT_FALSE(missing.GetDiskFreeSpace(&s, &b, &f, &t));
    EXPECT_EQ(missing.GetClusterSize(), 0u);
    // 0 is also what a full drive would give. GetDiskFreeSpace, which returns FALSE here, tells
    // the two apart.
    EXPECT_EQ(missing.GetFreeSpace(), 0u);
}

// Drives with more than 4 GB free give their whole free space.
TEST_F(PathNameDrives, FreeSpaceAbove4GB) {
    const fs::path ini = machine_.dir() / "machine.ini";
    std::string text = sim::testing::ReadHostFile(ini);
    // Must match the machine's settings to the letter, since it is found by a plain text search.
    const std::string c = "fixed,4096,2147483648,1610612736";
    const std::size_t at = text.find(c);
    ASSERT_NE(at, std::string::npos) << "drive C: of the NT 4.0 machine changed";
    // The last figure is the free space, now 10 GB. Kept in 32 bits it would wrap twice and come
    // out as 2147483648, so a narrow multiplication cannot pass.
    text.replace(at, c.size(), "fixed,4096,21474836480,10737418240");
    sim::testing::WriteHostFile(ini, text);
    // Comes after the file is written, so that the machine takes up the new figures before the
    // questions are asked.
    machine_.Reattach();

    const CPathName path("C:\\WINNT\\");
    EXPECT_EQ(path.GetFreeSpace(), DWORDLONG{10737418240});
    EXPECT_EQ(path.GetClusterSize(), 4096u);
}

// ---- Unique names ------------------------------------------------------------------------

// The run-time library's generator from seed 1 gives 41, 18467, 6334, 26500, 19169, ...
TEST(RandomHex, PrintsFiveValuesInTheirOrder) {
    struct Case {
        const char* name;
        int length;
        const char* expected;
    };
    // Each value is printed as four hex digits with leading zeros: 41 is 0029, 18467 is 4823, 6334
    // is 18be, 26500 is 6784 and 19169 is 4ae1. The length cuts from the front, so 8 keeps the
    // first two values, and a request for more than 20 digits gets 20.
    const Case cases[] = {
        {"1 all", 20, "0029482318be67844ae1"},
        {"2 more than there is", 30, "0029482318be67844ae1"},
        {"3 eight", 8, "00294823"},
        {"4 none", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restarts the sequence for each row; otherwise a row would carry on where the one before
        // stopped.
        std::srand(1);
        EXPECT_EQ(Text(RandomHex(c.length)), c.expected);
    }
}

TEST_F(PathNameUniqueName, MakesANewName) {
    CPathName path("C:\\TEMP\\FILE.DLL");
    // TRUE asks for a name that no file has yet, and 1000 is the largest number of names to try.
    EXPECT_TRUE(path.MakeUniqueName(TRUE, 1000));
    const std::string text = PathOf(path);
    // Stops the test on a wrong length, because taking the text from position 16 of a shorter
    // string would throw.
    ASSERT_EQ(text.size(), std::string("C:\\TEMP\\12345678.DLL").size()) << text;
    EXPECT_EQ(text.substr(0, 8), "C:\\TEMP\\");
    // The folder fills positions 0 to 7 and the eight hex digits 8 to 15, so the first other
    // character must be the extension's dot at 16.
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef", 8), std::size_t{16}) << text;
    EXPECT_EQ(text.substr(16), ".DLL");
    EXPECT_FALSE(path.Exists());
}

TEST_F(PathNameUniqueName, Tries) {
    // After srand(7) the first two names are these.
    std::srand(7);
    // Foretells the names by drawing from the same generator. This holds as long as MakeUniqueName
    // takes one RandomHex(8) for each try; another draw in between would shift the names and fail
    // the rows below.
    const std::string first = Text(RandomHex(8));
    const std::string second = Text(RandomHex(8));
    // If the two were equal, the file created next would block the second try too.
    ASSERT_NE(first, second);
    MakeHostFile("C:\\TEMP\\" + first + ".DLL");

    struct Case {
        const char* name;
        BOOL mustBeNew;
        int tries;
        BOOL expected;
        std::string path;
    };
    // Without a try the path keeps its old name. After a failed try it does not: row 2 returns
    // FALSE and leaves the taken name in the path, so a caller must not go on using the path after
    // a failure. Row 4 accepts the first name although a file has it.
    const Case cases[] = {
        {"1 no tries", TRUE, 0, FALSE, "C:\\TEMP\\FILE.DLL"},
        {"2 the one name tried exists", TRUE, 1, FALSE, "C:\\TEMP\\" + first + ".DLL"},
        {"3 the second try is free", TRUE, 2, TRUE, "C:\\TEMP\\" + second + ".DLL"},
        {"4 an existing name will do", FALSE, 1, TRUE, "C:\\TEMP\\" + first + ".DLL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the generator back to where the two names were foretold, so each row meets them in
        // the same order.
        std::srand(7);
        CPathName path("C:\\TEMP\\FILE.DLL");
        EXPECT_EQ(path.MakeUniqueName(c.mustBeNew, c.tries), c.expected);
        EXPECT_EQ(PathOf(path), c.path);
    }
}

// ---- String helpers ----------------------------------------------------------------------

TEST(PathStringHelpers, Table) {
    struct Case {
        const char* name;
        const char* input;
        std::function<void(CString&)> apply;
        const char* expected;
    };
    // SetStringLength can shorten but not lengthen, and takes a negative length as 0. The removing
    // helpers take off one character at most. Those for backslashes leave a string that is nothing
    // but a backslash as it is, so the root does not turn into an empty path, while
    // RemoveTrailingChar empties "x". The adding helpers do nothing if the backslash is there, and
    // make an empty string a lone backslash.
    const Case cases[] = {
        {"1 SetStringLength shorter", "abcdef", [](CString& s) { SetStringLength(s, 3); }, "abc"},
        {"2 SetStringLength zero", "abcdef", [](CString& s) { SetStringLength(s, 0); }, ""},
        {"3 SetStringLength longer", "abc", [](CString& s) { SetStringLength(s, 10); }, "abc"},
        {"4 SetStringLength negative", "abc", [](CString& s) { SetStringLength(s, -1); }, ""},
        {"5 RemoveLeadingChar", "xab", [](CString& s) { RemoveLeadingChar(s, 'x'); }, "ab"},
        {"6 RemoveLeadingChar once", "xxa", [](CString& s) { RemoveLeadingChar(s, 'x'); }, "xa"},
        {"7 RemoveLeadingChar other", "ab", [](CString& s) { RemoveLeadingChar(s, 'x'); }, "ab"},
        {"8 RemoveLeadingChar only", "x", [](CString& s) { RemoveLeadingChar(s, 'x'); }, ""},
        {"9 RemoveLeadingChar empty", "", [](CString& s) { RemoveLeadingChar(s, 'x'); }, ""},
        {"10 RemoveLeadingBackslash", "\\a", [](CString& s) { RemoveLeadingBackslash(s); }, "a"},
        {"11 RemoveLeadingBackslash alone", "\\", [](CString& s) { RemoveLeadingBackslash(s); },
         "\\"},
        {"12 RemoveLeadingBackslash once", "\\\\a", [](CString& s) { RemoveLeadingBackslash(s); },
         "\\a"},
        {"13 RemoveTrailingChar", "abx", [](CString& s) { RemoveTrailingChar(s, 'x'); }, "ab"},
        {"14 RemoveTrailingChar other", "ab", [](CString& s) { RemoveTrailingChar(s, 'x'); }, "ab"},
        {"15 RemoveTrailingChar only", "x", [](CString& s) { RemoveTrailingChar(s, 'x'); }, ""},
        {"16 RemoveTrailingChar empty", "", [](CString& s) { RemoveTrailingChar(s, 'x'); }, ""},
        {"17 RemoveTrailingBackslash", "C:\\", [](CString& s) { RemoveTrailingBackslash(s); },
         "C:"},
        {"18 RemoveTrailingBackslash alone", "\\", [](CString& s) { RemoveTrailingBackslash(s); },
         "\\"},
        {"19 RemoveTrailingBackslash none", "a", [](CString& s) { RemoveTrailingBackslash(s); },
         "a"},
        {"20 AppendBackslash", "a", [](CString& s) { AppendBackslash(s); }, "a\\"},
        {"21 AppendBackslash present", "a\\", [](CString& s) { AppendBackslash(s); }, "a\\"},
        {"22 AppendBackslash empty", "", [](CString& s) { AppendBackslash(s); }, "\\"},
        {"23 PrependBackslash", "a", [](CString& s) { PrependBackslash(s); }, "\\a"},
        {"24 PrependBackslash present", "\\a", [](CString& s) { PrependBackslash(s); }, "\\a"},
        {"25 PrependBackslash empty", "", [](CString& s) { PrependBackslash(s); }, "\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CString s(c.input);
        // The helpers change the string they are given, so the result is read from the same
        // object.
        c.apply(s);
        EXPECT_EQ(Text(s), c.expected);
    }
}

} // namespace
