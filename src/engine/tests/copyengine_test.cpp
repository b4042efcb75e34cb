// The copy engine on fresh machines: CInstallItem::Install over plain files and archives,
// the version and time checks that decide a replacement, the install record, shared-DLL
// counts, files in use replaced at the restart, and the errors that end an item.
#include "engine/installitem.h"
#include "engine/installmember.h"
#include "engine/multifile.h"
#include "setupinfo/setupinfo.h"

#include "engine/tests/test_data.h"
#include "sim/kernel/ini.h"
#include "sim/kernel/pe_writer.h"
#include "sim/restart.h"
#include "sim/testing/machine_fixture.h"
#include "sim/testing/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using sim::testing::ReadHostFile;
using sim::testing::WriteHostFile;

// Drives the install engine end to end on a simulated machine. A test builds archive volumes in
// memory, writes them under C:\DIST, runs an item's Install, and then compares the files, the
// install record and what the engine asked of its site. TestSite answers those questions from
// plain fields and logs them; during a progress report it also reads the member that the engine
// last gave to TestPage. Fixture tests share one machine for their whole run, while most table
// tests make a new machine and site per row so that no row sees another's files. The two space
// tests at the end only do arithmetic and need no machine.
constexpr const char* kLog = "C:\\WINNT\\myapp.log";
// TestSite returns this key for whatever group it is asked about, so the records of all items land
// in one section of the log and Record can read them back from there.
constexpr const char* kGroup = "docs";
constexpr DWORD kJuly1996 = 836222400; // 1996-07-01 12:00 UTC

// ---- Inputs ------------------------------------------------------------------------------

using wnsetup::testing::Deflate;
using wnsetup::testing::Pattern;

// A DLL image with a file version, or plain bytes without one.
std::string Dll(std::optional<sim::pe::Version> version, const std::string& tag = "") {
    // The tag goes into the plain bytes too, so an old and a new file without a version still
    // differ in content.
    if (!version)
        return "no version resource here " + tag;
    sim::pe::ImageOptions options;
    options.kind = sim::pe::ImageKind::Dll;
    sim::pe::StandardStrings strings;
    strings.fileName = "shared.dll";
    options.version = sim::pe::MakeVersionInfo(*version, *version, strings);
    // The tag makes two images of the same version differ in their bytes. Without it the "same
    // version" row could not tell a kept file from a replaced one.
    options.version->strings.push_back({"Tag", tag.empty() ? "-" : tag});
    const std::vector<BYTE> image = sim::pe::BuildImage(options);
    return std::string(image.begin(), image.end());
}

// One file to put in an archive. With the defaults, {"B.TXT", "b", 1} is a compressed file for
// destination 1, dated July 1996 and undamaged.
struct Member {
    std::string name;
    std::string data;
    // A key into TestSite::destinations. -1 is not in that map: the engine passes such a member
    // over. Another missing key, such as 7, ends the item with a bad path error.
    short destination = 0;
    DWORD method = MULTIFILE_METHOD_ZLIB;
    DWORD modified = kJuly1996;
    bool damaged = false; // stored bytes spoiled after the checksum was taken
};

// Lays out one archive entry: the fixed header, directly followed by the stored bytes.
std::string EntryBytes(const Member& m) {
    std::string stored = m.method == MULTIFILE_METHOD_ZLIB ? Deflate(m.data) : m.data;
    // Every byte from the middle on is XORed with a nonzero value, so each of them changes while
    // the length stays the same. The header's sizes therefore still fit and the damage shows only
    // in the data.
    if (m.damaged)
        for (std::size_t i = stored.size() / 2; i < stored.size(); i++)
            stored[i] = static_cast<char>(stored[i] ^ 0x5A);
    MultiFileEntryHeader h;
    // Zeroing covers the fields not set below, the continued flag among them, and supplies the
    // terminator after the name, which is copied without one. The name must be shorter than its
    // field.
    std::memset(&h, 0, sizeof h);
    std::memcpy(h.szMagic, MULTIFILE_ENTRY_MAGIC, 4);
    h.wVersion = 1;
    h.wHeaderLength = sizeof h;
    h.dwModified = m.modified;
    std::memcpy(h.szSourceName, m.name.data(), m.name.size());
    // The unpacked size and the checksum describe the original data, the stored size what follows
    // the header. Taking the checksum from m.data keeps it that of the good bytes even for a
    // damaged member.
    h.dwUnpackedSize = static_cast<DWORD>(m.data.size());
    h.dwStoredSize = static_cast<DWORD>(stored.size());
    h.dwChecksum = MultiFileChecksum(0, m.data.data(), static_cast<UINT>(m.data.size()));
    h.dwMethod = m.method;
    h.nDestination = m.destination;
    h.wAttributes = 0x20;
    return std::string(reinterpret_cast<const char*>(&h), sizeof h) + stored;
}

// The volumes of an archive of members, cut into volumes of at most nVolumeData bytes
// after the 8-byte header, only inside member data (the continued flag set there).
std::vector<std::string> ArchiveVolumes(const std::vector<Member>& members,
                                        std::size_t nVolumeData = 1u << 30) {
    // The list starts with one volume holding just its 8-byte header, so volumes.back() is valid
    // from the first member on, and an archive of no members is still one volume.
    std::vector<std::string> volumes{std::string(MULTIFILE_VOLUME_MAGIC, 4) + std::string(4, '\0')};
    for (const Member& m : members) {
        std::string entry = EntryBytes(m);
        // What is left in the last volume. The limit counts data alone, so the 8 header bytes are
        // added before the volume's present size is taken off: a new volume has exactly
        // nVolumeData bytes of room.
        const std::size_t room = 8 + nVolumeData - volumes.back().size();
        if (entry.size() > room) {
            // The header is copied out and back because bytes inside a string need not be aligned
            // for the struct. The flag is set once per entry, however many volumes the entry
            // crosses, and before the first piece is cut off.
            MultiFileEntryHeader h;
            std::memcpy(&h, entry.data(), sizeof h);
            h.wContinued = 1;
            std::memcpy(entry.data(), &h, sizeof h);
        }
        // With 20,000-byte volumes and 5,000 bytes of room, a 50,000-byte entry is cut into 5,000,
        // 20,000, 20,000 and 5,000. A new volume is opened only while bytes remain, so an entry
        // that ends exactly at the limit leaves no empty volume behind it.
        std::size_t from = 0;
        while (from < entry.size()) {
            const std::size_t here =
                std::min(entry.size() - from, 8 + nVolumeData - volumes.back().size());
            volumes.back() += entry.substr(from, here);
            from += here;
            if (from < entry.size())
                volumes.push_back(std::string(MULTIFILE_VOLUME_MAGIC, 4) + std::string(4, '\0'));
        }
    }
    return volumes;
}

// ---- The application's side ----------------------------------------------------------

// The site of the tests: the distribution's diskette folders, the model's destinations
// and program items, and a record of everything the engine asked.
class TestSite : public CInstallSite {
public:
    // Stands in for the diskette prompt. The folders are searched in order for the file name; the
    // diskette number is recorded but plays no part in the search. Finding nothing returns FALSE,
    // which the engine takes as a cancelled prompt.
    BOOL PromptForFile(LPCTSTR lpszFileName, int nDiskette) override {
        prompts.push_back(std::string(lpszFileName) + "@" + std::to_string(nDiskette));
        for (const std::string& folder : folders)
            if (GetFileAttributesA((folder + lpszFileName).c_str()) != INVALID_FILE_ATTRIBUTES) {
                // GetSourcePath answers from this field, so it has to move to the new diskette's
                // folder before TRUE is returned.
                source = folder;
                return TRUE;
            }
        return FALSE;
    }
    CPathName GetSourcePath() override { return CPathName(source.c_str()); }
    void OnItemProgress(CInstallItem* pItem) override;
    // An id missing from the map returns FALSE and leaves the folder untouched.
    BOOL GetDestinationFolder(int nId, CPathName& folder) override {
        const auto it = destinations.find(nId);
        if (it == destinations.end())
            return FALSE;
        folder.SetPath(it->second.c_str());
        return TRUE;
    }
    CString GetGroupKey(const CGroup*) override { return kGroup; }
    CPathName* GetLogPath() override { return &logPath; }
    BOOL IsInstallSucceeding() override { return succeeding; }
    // Nothing in the site sets this back to TRUE, so one failure holds for the rest of the run.
    void MarkInstallFailed() override { succeeding = FALSE; }
    void SetRestartNeeded() override { restartNeeded = true; }
    // Counts are kept by the exact text of the path, upper and lower case included, so a test must
    // look one up in the spelling the engine passes. A path not seen before starts from 0.
    void IncrementSharedDllCount(LPCTSTR lpszPath) override { sharedCounts[lpszPath]++; }
    void SetProgramItemPath(LPCTSTR lpszFileName, LPCTSTR lpszPath) override {
        // Keys are held in lower case, so SAMPLE.EXE finds "sample.exe". Only entries a test has
        // put there are updated; a file without a program item adds nothing to the map.
        std::string key = lpszFileName;
        std::transform(key.begin(), key.end(), key.begin(), ::tolower);
        if (programItems.count(key) != 0)
            programItems[key] = lpszPath;
    }
    BOOL AskContinueAfterError(CException* pException, LPCTSTR lpszFileName) override {
        // An error is logged as the item's file, a colon and the exception's class name, with the
        // cause number added for a file exception. The cast to CFileException is valid only
        // because the runtime class was checked just before it.
        std::string kind = pException->GetRuntimeClass()->m_lpszClassName;
        if (pException->IsKindOf(RUNTIME_CLASS(CFileException)))
            kind += " " + std::to_string(static_cast<CFileException*>(pException)->m_cause);
        errors.push_back(std::string(lpszFileName) + ": " + kind);
        return continueAfterError;
    }

    // File names are appended directly, so a folder here must end in a backslash.
    std::vector<std::string> folders{"C:\\DIST\\DISK01\\"};
    std::string source = "C:\\DIST\\DISK01\\";
    // Destination 0 is the application's folder, 1 its documents, -2 the Windows folder and -3 the
    // system folder.
    std::map<int, std::string> destinations{{0, "C:\\APP\\"},
                                            {1, "C:\\APP\\DOCS\\"},
                                            {-2, "C:\\WINNT\\"},
                                            {-3, "C:\\WINNT\\system32\\"}};
    std::map<std::string, std::string> programItems; // key -> installed path
    CPathName logPath{kLog};
    BOOL succeeding = TRUE;
    bool restartNeeded = false;
    BOOL continueAfterError = TRUE;
    std::vector<std::string> prompts;
    std::vector<std::string> errors;
    std::map<std::string, int> sharedCounts;
    // Abort the item at this progress report (0: never), as a confirmed Cancel does.
    int abortAtReport = 0;
    // Raised before the comparison with abortAtReport, so reports count from 1 and a setting of 3
    // aborts during the third one.
    int reports = 0;
    // What the page showed at the progress reports: target and bytes written.
    std::vector<std::pair<std::string, int>> progress;
    // Not owned, and null where a test installs without a page; progress is then counted but no
    // targets are recorded. TestPage is only declared at this point, so OnItemProgress, which
    // needs its members, is defined after that class.
    class TestPage* page = nullptr;
};

// The page as the engine sees it: it keeps the member being copied, where TestSite can read it,
// and notes a cancel.
class TestPage : public CCopyProgressPage {
public:
    void SetCurrentMember(CInstallMember* pMember) override {
        current = pMember;
        // NULL means that no member is current any more. It clears the pointer without being
        // counted, so the count is of members presented.
        if (pMember != NULL)
            members++;
    }
    void OnInstallCancelled() override { cancelled = true; }

    CInstallMember* current = nullptr;
    int members = 0;
    bool cancelled = false;
};

void TestSite::OnItemProgress(CInstallItem* pItem) {
    reports++;
    // The path is copied into a string, so the entry does not depend on the member staying alive.
    // It is taken before a possible abort, so the report that aborts is recorded as well.
    if (page != nullptr && page->current != nullptr)
        progress.push_back(
            {std::string(page->current->m_target.GetPath()), page->current->m_nWriteCount});
    if (abortAtReport != 0 && reports == abortAtReport)
        pItem->Abort();
}

// ---- The fixture ---------------------------------------------------------------------------

class CopyEngineTest : public sim::testing::MachineTest {
protected:
    void SetUp() override { site_.page = &page_; }

    // Writes a file into the machine through its host path. Without a time given, it keeps the
    // time of the writing.
    void Put(const std::string& windowsPath, const std::string& data,
             std::optional<DWORD> modified = std::nullopt) {
        const fs::path host = machine_.HostPath(windowsPath);
        WriteHostFile(host, data);
        // The time is set after the data because writing the file would change it again.
        if (modified)
            fs::last_write_time(host, fs::file_time_type::clock::from_sys(
                                          std::chrono::system_clock::from_time_t(*modified)));
    }
    // Existence is asked through the simulated API, so a file the machine does not show reads as
    // nullopt. That compares unequal to any string, which lets a test compare the result directly.
    std::optional<std::string> Get(const std::string& windowsPath) {
        if (GetFileAttributesA(windowsPath.c_str()) == INVALID_FILE_ATTRIBUTES)
            return std::nullopt;
        return ReadHostFile(machine_.HostPath(windowsPath));
    }
    // Puts volume 1 in DISK01, volume 2 in DISK02 and so on, raising the last character of the
    // name each time: DATA.AR1, DATA.AR2, DATA.AR3. The name must end in a digit, and both schemes
    // hold for single-digit numbers.
    void PutArchive(const std::string& name, const std::vector<Member>& members,
                    std::size_t nVolumeData = 1u << 30) {
        const std::vector<std::string> volumes = ArchiveVolumes(members, nVolumeData);
        std::string volumeName = name;
        for (std::size_t v = 0; v < volumes.size(); v++) {
            Put("C:\\DIST\\DISK0" + std::to_string(v + 1) + "\\" + volumeName, volumes[v]);
            volumeName.back()++;
        }
    }

    // The item belongs to items_. The pointer stays valid for the whole test, since growth of the
    // vector moves the owning pointers and not the items.
    CInstallItem* Archive(const std::string& name, int nFiles, LONG nSize = 0) {
        items_.push_back(std::make_unique<CInstallItem>(&site_));
        CInstallItem* p = items_.back().get();
        p->m_strName = name.c_str();
        // Type 1 makes Install read the file as an archive, whose members carry their own
        // destinations. Type 0, used by Plain, copies the file itself to the item's destination.
        p->m_nType = 1;
        p->m_nFileCount = nFiles;
        p->m_nSize = nSize;
        return p;
    }
    CInstallItem* Plain(const std::string& name, LONG nSize, int nDestination) {
        items_.push_back(std::make_unique<CInstallItem>(&site_));
        CInstallItem* p = items_.back().get();
        p->m_strName = name.c_str();
        p->m_nType = 0;
        p->m_nFileCount = 1;
        p->m_nSize = nSize;
        p->m_nDestination = nDestination;
        return p;
    }

    // The install record's value for a file of the group; "" when there is none.
    std::string Record(const char* file) {
        // A missing log, section or key gives the empty default, so "" serves as proof that
        // nothing was recorded.
        char value[64] = {};
        GetPrivateProfileStringA(kGroup, file, "", value, sizeof value, kLog);
        return value;
    }
    std::vector<std::string> FilesIn(const std::string& folder) {
        std::vector<std::string> names;
        WIN32_FIND_DATAA data;
        const HANDLE h = FindFirstFileA((folder + "*").c_str(), &data);
        // A folder that does not exist gives an empty list, the same as a folder without files.
        if (h == INVALID_HANDLE_VALUE)
            return names;
        do {
            // Subfolders are left out, and with them the "." and ".." entries. Names keep the
            // order in which the search returns them; nothing here sorts them.
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                names.push_back(data.cFileName);
        } while (FindNextFileA(h, &data));
        FindClose(h);
        return names;
    }
    void EditMachineIni(const char* section, const char* key, const char* value) {
        // The settings are edited while the process is detached from the machine and attached
        // again afterwards, so that the simulation runs with the changed file. Files put there
        // earlier remain.
        sim::Detach();
        sim::IniFile ini;
        ASSERT_TRUE(ini.Load(machine_.dir() / "machine.ini"));
        ini.Set(section, key, value);
        ASSERT_TRUE(ini.Save(machine_.dir() / "machine.ini"));
        machine_.Reattach();
    }

    TestSite site_;
    TestPage page_;
    // Declared after the site, so the items are destroyed before the site they point to.
    std::vector<std::unique_ptr<CInstallItem>> items_;
};

// ---- Replacing what is there -------------------------------------------------------------

using V = sim::pe::Version;

// One row: what is already on the machine, what the archive brings, and the expected outcome. An
// empty version makes the file plain bytes without a version resource.
struct ReplaceCase {
    const char* name;
    short destination;
    const char* existingAt; // nullptr: no existing copy
    std::optional<V> existingVersion;
    // Several rows set this against the version to show which one decides. In row 8 the existing
    // file is 999 seconds later but has no version, and is still replaced; in row 1 it is 99
    // seconds earlier with an equal version, and is kept.
    DWORD existingTime;
    std::optional<V> newVersion;
    DWORD newTime;
    // The first field is the destination. In these rows the second is 1 where the new file is in
    // place when Install returns, and the third is 1 where it takes over from an existing copy:
    // "0|1|0" is a first install, "0|1|1" a replacement and "0|0|0" a file kept.
    const char* record;   // the install record's value
    bool replaced;        // the new bytes end up at the target
    // Not simply the opposite of the field above, because the existing copy may lie in another
    // folder than the target. In row 13 the new file appears in the system folder and the old one
    // disappears from the Windows folder.
    bool existingRemains; // the existing copy is still where it was
};

TEST_F(CopyEngineTest, AnExistingCopyIsReplacedOnlyByANewerFile) {
    const char* app = "C:\\APP\\SHARED.DLL";
    const char* win = "C:\\WINNT\\SHARED.DLL";
    const char* sys = "C:\\WINNT\\system32\\SHARED.DLL";
    const ReplaceCase cases[] = {
        // 0
        {"nothing there", 0, nullptr, {}, 0, V{1, 0, 0, 0}, kJuly1996, "0|1|0", true, false},
        // 1
        {"same version", 0, app, V{2, 1, 0, 0}, kJuly1996 - 99, V{2, 1, 0, 0}, kJuly1996, "0|0|0",
         false, true},
        // 2
        {"older version", 0, app, V{2, 0, 0, 0}, 0, V{1, 9, 0, 0}, kJuly1996, "0|0|0", false, true},
        // 3
        {"newer major version", 0, app, V{1, 0, 0, 0}, 0, V{2, 0, 0, 0}, kJuly1996, "0|1|1", true,
         false},
        // 4: parts compare as numbers, not as text
        {"1.10 is newer than 1.9", 0, app, V{1, 9, 0, 0}, 0, V{1, 10, 0, 0}, kJuly1996, "0|1|1",
         true, false},
        // 5: the least significant word decides last
        {"newer revision", 0, app, V{1, 2, 3, 4}, 0, V{1, 2, 3, 5}, kJuly1996, "0|1|1", true,
         false},
        // 6: parts are unsigned 16-bit numbers
        {"build 65535 is newer than build 1", 0, app, V{1, 0, 1, 0}, 0, V{1, 0, 65535, 0},
         kJuly1996, "0|1|1", true, false},
        // 7: a higher earlier part wins over lower later ones
        {"0.1 beats 0.0.65535.65535", 0, app, V{0, 0, 65535, 65535}, 0, V{0, 1, 0, 0}, kJuly1996,
         "0|1|1", true, false},
        // 8
        {"unversioned existing, versioned new",
         0,
         app,
         {},
         kJuly1996 + 999,
         V{1, 0, 0, 0},
         kJuly1996,
         "0|1|1",
         true,
         false},
        // 9
        {"versioned existing, unversioned new",
         0,
         app,
         V{1, 0, 0, 0},
         0,
         {},
         kJuly1996 + 999,
         "0|0|0",
         false,
         true},
        // 10
        {"neither versioned, new is later",
         0,
         app,
         {},
         kJuly1996 - 1,
         {},
         kJuly1996,
         "0|1|1",
         true,
         false},
        // 11
        {"neither versioned, same time",
         0,
         app,
         {},
         kJuly1996,
         {},
         kJuly1996,
         "0|0|0",
         false,
         true},
        // 12
        {"neither versioned, new is earlier",
         0,
         app,
         {},
         kJuly1996 + 1,
         {},
         kJuly1996,
         "0|0|0",
         false,
         true},
        // 13: the system folder's file found in the Windows folder is the one replaced
        {"-3, the only copy in the Windows folder", -3, win, V{1, 0, 0, 0}, 0, V{1, 1, 0, 0},
         kJuly1996, "-3|1|1", true, false},
        // 14
        {"-3, an older copy in the system folder", -3, sys, V{1, 0, 0, 0}, 0, V{1, 1, 0, 0},
         kJuly1996, "-3|1|1", true, false},
        // 15: the Windows folder is looked in first, for -2 as for -3
        {"-2, a newer copy in the system folder", -2, sys, V{3, 0, 0, 0}, 0, V{1, 1, 0, 0},
         kJuly1996, "-2|0|0", false, true},
    };
    int row = 0;
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(std::to_string(row++) + ": " + c.name);
        sim::testing::ScopedMachine machine;
        TestSite site;
        // Where the file goes if nothing is found elsewhere, which need not be where the existing
        // copy lies: row 15 has the Windows folder as target and its copy in the system folder.
        const std::string target = c.destination == 0 ? app : c.destination == -2 ? win : sys;
        const std::string oldBytes = Dll(c.existingVersion, "old");
        const std::string newBytes = Dll(c.newVersion, "new");
        if (c.existingAt != nullptr) {
            const fs::path host = machine.HostPath(c.existingAt);
            WriteHostFile(host, oldBytes);
            fs::last_write_time(host, fs::file_time_type::clock::from_sys(
                                          std::chrono::system_clock::from_time_t(c.existingTime)));
        }
        Member m{"SHARED.DLL", newBytes, c.destination};
        m.modified = c.newTime;
        // One small member stays far below the default volume limit, so volumes[0] is the whole
        // archive.
        const std::vector<std::string> volumes = ArchiveVolumes({m});
        WriteHostFile(machine.HostPath("C:\\DIST\\DISK01\\DATA.AR1"), volumes[0]);

        CInstallItem item(&site);
        item.m_strName = "DATA.AR1";
        item.m_nType = 1;
        item.Install(NULL);

        // The message is built only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(site.errors.empty()) << site.errors.front();
        EXPECT_TRUE(site.succeeding);
        char value[64] = {};
        GetPrivateProfileStringA(kGroup, "SHARED.DLL", "", value, sizeof value, kLog);
        EXPECT_EQ(std::string(value), c.record);
        // The attribute check comes first so that a missing target counts as not replaced and is
        // not read.
        EXPECT_EQ(GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES &&
                      ReadHostFile(machine.HostPath(target)) == newBytes,
                  c.replaced);
        if (c.existingAt != nullptr) {
            EXPECT_EQ(GetFileAttributesA(c.existingAt) != INVALID_FILE_ATTRIBUTES &&
                          ReadHostFile(machine.HostPath(c.existingAt)) == oldBytes,
                      c.existingRemains);
        }
        // Whatever the outcome, no temporary file is left behind.
        const fs::path folder = machine.HostPath(target).parent_path();
        // A temporary name has eight characters and the target's extension, 12 in all for a DLL.
        // SHARED.DLL itself has 10, so the installed file is not mistaken for one.
        for (const auto& e : fs::directory_iterator(folder))
            EXPECT_FALSE(e.path().filename().string().size() == 12 &&
                         e.path().filename().string().substr(8) == ".DLL")
                << e.path();
        EXPECT_FALSE(site.restartNeeded);
        // Every file for the system folder counts one more user of its path there.
        const int nCount = c.destination == -3 ? site.sharedCounts[sys] : 0;
        EXPECT_EQ(nCount, c.destination == -3 ? 1 : 0);
    }
}

TEST_F(CopyEngineTest, EveryInstallOfASharedDllCountsOneMoreUser) {
    const char* sys = "C:\\WINNT\\system32\\SHARED.DLL";
    // The second install finds the same version and keeps the file: it still counts.
    PutArchive("DATA.AR1", {{"SHARED.DLL", Dll(V{1, 0, 0, 0}), -3}});
    Archive("DATA.AR1", 1)->Install(&page_);
    Archive("DATA.AR1", 1)->Install(&page_);
    EXPECT_EQ(site_.sharedCounts[sys], 2);
    // The record is that of the second run, which kept the file. The user count does not follow
    // these fields: it grew although nothing was written.
    EXPECT_EQ(Record("SHARED.DLL"), "-3|0|0");
}

// ---- Temporary names -------------------------------------------------------------------

TEST_F(CopyEngineTest, TemporaryNamesInUseAreNeverWrittenOver) {
    // The first install takes the run's seed; after it the names follow rand(), so the
    // test can tell which names the next file will try.
    PutArchive("DATA.AR1", {{"FIRST.TXT", "first", 1}});
    Archive("DATA.AR1", 1)->Install(&page_);
    ASSERT_TRUE(site_.errors.empty());
    struct Case {
        const char* name;
        int taken; // of the names tried, in order
        bool installed;
    };
    const Case cases[] = {
        {"the first three names taken", 3, true},
        {"every name it may try taken", INSTALL_TEMP_TRIES, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        site_.errors.clear();
        // Seeding before drawing the names and again before the install makes both draw the same
        // sequence, so the names taken here are the ones the engine will try first. Nothing
        // between the second seeding and the install may use rand(), or the two would drift apart.
        std::srand(7);
        std::vector<std::string> taken;
        // The names must have the engine's own form: eight hex digits with the new file's
        // extension, in the folder the file goes to.
        for (int i = 0; i < c.taken; i++)
            taken.push_back("C:\\APP\\DOCS\\" + std::string(RandomHex(8)) + ".TXT");
        std::srand(7);
        for (const std::string& path : taken)
            Put(path, "someone else's");
        PutArchive("NEXT.AR1", {{"NEXT.TXT", "next", 1}});

        Archive("NEXT.AR1", 1)->Install(&page_);

        for (const std::string& path : taken)
            EXPECT_EQ(Get(path), "someone else's") << path;
        EXPECT_EQ(Get("C:\\APP\\DOCS\\NEXT.TXT").has_value(), c.installed);
        // Three taken names cost three tries and go unnoticed. With all INSTALL_TEMP_TRIES names
        // taken the item ends in one error, and no file is written over.
        EXPECT_EQ(site_.errors.size(), c.installed ? 0u : 1u);
        // Both cases run on the same machine. A NEXT.TXT left by the first would make the second
        // look installed.
        for (const std::string& path : taken)
            DeleteFileA(path.c_str());
        DeleteFileA("C:\\APP\\DOCS\\NEXT.TXT");
    }
}

// ---- Files in use ---------------------------------------------------------------------------

TEST_F(CopyEngineTest, ALockedOlderFileIsReplacedAtTheRestart) {
    const char* target = "C:\\APP\\TOOL.EXE";
    Put(target, Dll(V{1, 0, 0, 0}, "old"));
    // Makes the target a file in use, so the engine cannot replace it during the install.
    EditMachineIni("locks", target, "tool.exe");
    const std::string newBytes = Dll(V{1, 1, 0, 0}, "new");
    PutArchive("DATA.AR1", {{"TOOL.EXE", newBytes, 0}});

    Archive("DATA.AR1", 1)->Install(&page_);

    EXPECT_TRUE(site_.errors.empty());
    EXPECT_TRUE(site_.restartNeeded);
    // The middle field is 0, unlike an ordinary replacement's "0|1|1", because the new file is not
    // in place yet.
    EXPECT_EQ(Record("TOOL.EXE"), "0|0|1");
    EXPECT_NE(Get(target), newBytes);
    // The new file waits beside the target under its temporary name.
    const std::vector<std::string> files = FilesIn("C:\\APP\\");
    // Exactly two: the old target, still there, and the waiting file. The second one disappears
    // when the restart moves it over the target.
    ASSERT_EQ(files.size(), 2u);

    // The restart is carried out by a separate program working on the same machine directory, so
    // this process lets go of the machine first and attaches again to see the result.
    sim::Detach();
    const sim::testing::ProgramResult restarted =
        sim::testing::RunBuiltProgram("ntsim", "restart " + machine_.dir().string());
    EXPECT_EQ(restarted.status, 0) << restarted.output;
    EXPECT_EQ(restarted.output.find("failed"), std::string::npos) << restarted.output;
    machine_.Reattach();
    EXPECT_EQ(Get(target), newBytes);
    EXPECT_EQ(FilesIn("C:\\APP\\").size(), 1u);
}

// ---- Archives, plain files and the item's errors -------------------------------------------

TEST_F(CopyEngineTest, AnArchivesFilesGoToTheirDestinationsWithTheirRecords) {
    const std::string readme = Pattern(10000, 1);
    const std::string sample = Pattern(70000, 2);
    // Both storage methods and two destinations in one archive. The skipped member has a body of
    // its own and stands before LAST.TXT, so the last file is found only if the engine steps over
    // that body correctly.
    PutArchive("DATA.AR1", {{"README.TXT", readme, 1},
                            {"SAMPLE.EXE", sample, 0, MULTIFILE_METHOD_STORED},
                            {"SKIPPED.TXT", Pattern(5000, 3), -1},
                            {"LAST.TXT", "last", 1}});
    // An empty path is enough: the site fills in program items that exist and does not create new
    // ones.
    site_.programItems["sample.exe"] = "";

    Archive("DATA.AR1", 4)->Install(&page_);

    EXPECT_TRUE(site_.errors.empty());
    EXPECT_EQ(Get("C:\\APP\\DOCS\\README.TXT"), readme);
    EXPECT_EQ(Get("C:\\APP\\SAMPLE.EXE"), sample);
    EXPECT_EQ(Get("C:\\APP\\DOCS\\LAST.TXT"), "last");
    // A member for destination -1 is passed over, and the one after it still found.
    EXPECT_EQ(FilesIn("C:\\APP\\DOCS\\"), (std::vector<std::string>{"LAST.TXT", "README.TXT"}));
    EXPECT_EQ(Record("SKIPPED.TXT"), "");
    EXPECT_EQ(Record("README.TXT"), "1|1|0");
    EXPECT_EQ(Record("SAMPLE.EXE"), "0|1|0");
    // The archive's time goes with the file.
    EXPECT_EQ(CPathName("C:\\APP\\DOCS\\README.TXT").GetModifiedTime(),
              static_cast<LONG>(kJuly1996));
    EXPECT_EQ(site_.programItems["sample.exe"], "C:\\APP\\SAMPLE.EXE");
    // The page was given every entry, and saw each file's own target while it was written.
    EXPECT_EQ(page_.members, 4);
    EXPECT_EQ(page_.current, nullptr);
    ASSERT_FALSE(site_.progress.empty());
    // The checks in the loop would also pass if SAMPLE.EXE were never reported, so its appearance
    // is tracked separately.
    bool sawSample = false;
    for (const auto& [target, written] : site_.progress) {
        EXPECT_NE(target.find("C:\\APP\\"), std::string::npos);
        if (target == "C:\\APP\\SAMPLE.EXE") {
            sawSample = true;
            EXPECT_LE(written, 70000);
        }
    }
    EXPECT_TRUE(sawSample);
}

TEST_F(CopyEngineTest, AnArchiveSpanningDiskettesIsFollowedOntoTheNext) {
    // PromptForFile looks only in listed folders, so all three diskettes must be here for the
    // later volumes to be found.
    site_.folders = {"C:\\DIST\\DISK01\\", "C:\\DIST\\DISK02\\", "C:\\DIST\\DISK03\\"};
    const std::string big = Pattern(50000, 4);
    // BIG.TXT is stored without compression so that its size is certain: 50,000 bytes cannot fit
    // in two volumes of 20,000. TWO.TXT after it shows that reading goes on correctly on the last
    // diskette.
    PutArchive("DATA.AR1",
               {{"ONE.TXT", Pattern(3000, 5), 1},
                {"BIG.TXT", big, 1, MULTIFILE_METHOD_STORED},
                {"TWO.TXT", "two", 1}},
               20000);

    Archive("DATA.AR1", 3)->Install(&page_);

    EXPECT_TRUE(site_.errors.empty());
    // One prompt per volume, the first included, with the file name and the diskette number rising
    // together.
    EXPECT_EQ(site_.prompts, (std::vector<std::string>{"DATA.AR1@1", "DATA.AR2@2", "DATA.AR3@3"}));
    EXPECT_EQ(Get("C:\\APP\\DOCS\\BIG.TXT"), big);
    EXPECT_EQ(Get("C:\\APP\\DOCS\\TWO.TXT"), "two");
    EXPECT_EQ(site_.source, "C:\\DIST\\DISK03\\");
}

TEST_F(CopyEngineTest, PlainFilesAreCopiedOrPassedOver) {
    const std::string text = Pattern(9000, 6);
    Put("C:\\DIST\\DISK01\\LICENSE.TXT", text, kJuly1996);
    Put("C:\\DIST\\DISK01\\NOTHERE.TXT", "not installed");

    Plain("LICENSE.TXT", 9000, 1)->Install(&page_);
    Plain("NOTHERE.TXT", 13, -1)->Install(&page_);

    EXPECT_TRUE(site_.errors.empty());
    EXPECT_EQ(Get("C:\\APP\\DOCS\\LICENSE.TXT"), text);
    EXPECT_EQ(Record("LICENSE.TXT"), "1|1|0");
    EXPECT_EQ(FilesIn("C:\\APP\\DOCS\\"), std::vector<std::string>{"LICENSE.TXT"});
    EXPECT_EQ(Record("NOTHERE.TXT"), "");
    // A plain file for destination -1 never reaches the page, whereas a skipped member of an
    // archive is still presented and counted.
    EXPECT_EQ(page_.members, 1);
}

TEST_F(CopyEngineTest, ADamagedFileEndsItsItemAndContinueGoesOn) {
    struct Case {
        const char* name;
        BOOL bContinue;
    };
    for (const Case& c : {Case{"Continue", TRUE}, Case{"Cancel", FALSE}}) {
        SCOPED_TRACE(c.name);
        sim::testing::ScopedMachine machine;
        TestSite site;
        site.continueAfterError = c.bContinue;
        // Two good members before the damaged one show that finished files stay. The good one
        // after it shows that the rest of the item is given up, even when the user chooses to
        // continue.
        const std::vector<std::string> volumes = ArchiveVolumes(
            {{"ONE.TXT", "one", 1},
             {"TWO.TXT", "two", 1},
             {"THREE.TXT", Pattern(20000, 7), 1, MULTIFILE_METHOD_ZLIB, kJuly1996, true},
             {"FOUR.TXT", "four", 1}});
        WriteHostFile(machine.HostPath("C:\\DIST\\DISK01\\DOCS.AR1"), volumes[0]);
        WriteHostFile(machine.HostPath("C:\\DIST\\DISK01\\NEXT.TXT"), "next");

        CInstallItem archive(&site);
        archive.m_strName = "DOCS.AR1";
        archive.m_nType = 1;
        archive.Install(NULL);
        // The copying page goes on to the next item only while the run succeeds.
        if (site.succeeding) {
            CInstallItem next(&site);
            next.m_strName = "NEXT.TXT";
            next.m_nSize = 4;
            next.m_nDestination = 1;
            next.Install(NULL);
        }

        ASSERT_EQ(site.errors.size(), 1u);
        // The ten characters are the archive's name, the colon and the space. Which exception the
        // damage raises is left open.
        EXPECT_EQ(site.errors[0].substr(0, 10), "DOCS.AR1: ");
        EXPECT_EQ(site.succeeding, c.bContinue);
        EXPECT_EQ(ReadHostFile(machine.HostPath("C:\\APP\\DOCS\\ONE.TXT")), "one");
        EXPECT_EQ(ReadHostFile(machine.HostPath("C:\\APP\\DOCS\\TWO.TXT")), "two");
        EXPECT_EQ(GetFileAttributesA("C:\\APP\\DOCS\\THREE.TXT"), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetFileAttributesA("C:\\APP\\DOCS\\FOUR.TXT"), INVALID_FILE_ATTRIBUTES);
        // Continue carries on with the next item, not with the next member of the damaged archive.
        EXPECT_EQ(GetFileAttributesA("C:\\APP\\DOCS\\NEXT.TXT") != INVALID_FILE_ATTRIBUTES,
                  static_cast<bool>(c.bContinue));
    }
}

TEST_F(CopyEngineTest, ItemErrorsNameTheItemsFile) {
    struct Case {
        const char* name;
        std::vector<Member> members;
        std::string error;
    };
    const Case cases[] = {
        {"a destination the model does not hold",
         {{"A.TXT", "a", 7}},
         "DATA.AR1: CFileException " + std::to_string(CFileException::badPath)},
        {"not an archive", {}, "DATA.AR1: CMultiFileException"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::testing::ScopedMachine machine;
        TestSite site;
        // A row without members writes text that lacks the volume magic, which is what makes the
        // file not an archive.
        const std::string bytes = c.members.empty() ? "plain text" : ArchiveVolumes(c.members)[0];
        WriteHostFile(machine.HostPath("C:\\DIST\\DISK01\\DATA.AR1"), bytes);
        CInstallItem item(&site);
        item.m_strName = "DATA.AR1";
        item.m_nType = 1;
        item.Install(NULL);
        ASSERT_EQ(site.errors.size(), 1u);
        // The message names DATA.AR1, the item's file, even where the trouble lies with its member
        // A.TXT.
        EXPECT_EQ(site.errors[0], c.error);
        EXPECT_FALSE(fs::exists(machine.HostPath("C:\\APP\\A.TXT")));
    }
}

TEST_F(CopyEngineTest, AFullDriveLeavesTheExistingFileAndNoTemporaryFile) {
    Put("C:\\APP\\BIG.DAT", "the old big file");
    PutArchive("DATA.AR1", {{"BIG.DAT", Pattern(300000, 8), 0}});
    // Room for a few clusters only.
    EditMachineIni("drives", "C", "fixed,4096,2147483648,40960");

    Archive("DATA.AR1", 1)->Install(&page_);

    ASSERT_EQ(site_.errors.size(), 1u);
    EXPECT_EQ(site_.errors[0],
              "DATA.AR1: CFileException " + std::to_string(CFileException::diskFull));
    // The drive fills up while the new data is being written under a temporary name, so the old
    // file is still whole. The unfinished file is removed, and no record is made.
    EXPECT_EQ(Get("C:\\APP\\BIG.DAT"), "the old big file");
    EXPECT_EQ(FilesIn("C:\\APP\\"), std::vector<std::string>{"BIG.DAT"});
    EXPECT_EQ(Record("BIG.DAT"), "");
}

TEST_F(CopyEngineTest, ACancelEndsTheItemWithoutAMessage) {
    struct Case {
        const char* name;
        int abortAtReport; // 0: the diskette prompt is cancelled
    };
    for (const Case& c : {Case{"the diskette prompt", 0}, Case{"the page's question", 3}}) {
        SCOPED_TRACE(c.name);
        sim::testing::ScopedMachine machine;
        TestSite site;
        TestPage page;
        site.page = &page;
        site.abortAtReport = c.abortAtReport;
        // The prompt case writes no archive, so PromptForFile finds nothing and returns FALSE. The
        // other case aborts at the third progress report, which comes before BIG.TXT is finished.
        if (c.abortAtReport != 0)
            WriteHostFile(
                machine.HostPath("C:\\DIST\\DISK01\\DATA.AR1"),
                ArchiveVolumes({{"BIG.TXT", Pattern(100000, 9), 1}, {"B.TXT", "b", 1}})[0]);
        CInstallItem item(&site);
        item.m_strName = "DATA.AR1";
        item.m_nType = 1;
        item.Install(&page);
        // A cancel does not go through AskContinueAfterError, so the error list stays empty
        // although the run is marked as failed and the page is told.
        EXPECT_TRUE(site.errors.empty());
        EXPECT_FALSE(site.succeeding);
        EXPECT_TRUE(page.cancelled);
        EXPECT_EQ(page.current, nullptr);
        EXPECT_FALSE(fs::exists(machine.HostPath("C:\\APP\\DOCS\\BIG.TXT")));
        EXPECT_FALSE(fs::exists(machine.HostPath("C:\\APP\\DOCS\\B.TXT")));
    }
}

// ---- Space -------------------------------------------------------------------------------

TEST(CopyEngineSpace, EstimatesRoundToClustersOrAddHalfAClusterPerFile) {
    struct Case {
        LONG nSize;
        int nFiles;
        int nCluster;
        int expected;
    };
    // A cluster size of 0 leaves the size as it is. With at most one file the size is rounded up
    // to whole clusters: 1000 becomes 1024 at 512, 1024 stays, and 4097 becomes 8192 at 4096. With
    // more files half a cluster is added for each: 1000 + 5 * 256 = 2280, and 1000 + 2 * 2048 =
    // 5096.
    const Case cases[] = {
        {1000, 1, 0, 1000},    {1000, 1, 512, 1024}, {1024, 1, 512, 1024},
        {0, 1, 4096, 0},       {1000, 5, 0, 1000},   {1000, 5, 512, 2280},
        {1000, 2, 4096, 5096}, {1, 0, 4096, 4096},   {4097, 1, 4096, 8192},
    };
    for (const Case& c : cases) {
        // Estimating uses just the item's own numbers, so no site is needed.
        CInstallItem item(NULL);
        item.m_nSize = c.nSize;
        item.m_nFileCount = c.nFiles;
        EXPECT_EQ(item.EstimateSpace(c.nCluster), c.expected)
            << c.nSize << " bytes, " << c.nFiles << " files, clusters of " << c.nCluster;
    }
}

TEST(CopyEngineSpace, TheListTotalsAllItemsOrThoseOfSelectedGroups) {
    CGroup selected("docs");
    selected.m_bSelected = TRUE;
    // Left as constructed: a new group starts out unselected.
    CGroup unselected("samples");
    // Declared after the groups, so it is destroyed before them while its items still point to
    // them.
    CInstallItemList list;
    struct Entry {
        CGroup* pGroup;
        LONG nSize;
        int nFiles;
    };
    for (const Entry& e :
         {Entry{&selected, 1000, 1}, Entry{&unselected, 3000, 1}, Entry{&selected, 100, 4}}) {
        CInstallItem* pItem = new CInstallItem(NULL);
        pItem->m_pGroup = e.pGroup;
        pItem->m_nSize = e.nSize;
        pItem->m_nFileCount = e.nFiles;
        list.InsertByDiskette(pItem);
    }
    struct Case {
        int nCluster;
        BOOL bAll;
        int expected;
    };
    // Each item is estimated separately and the results are added. At 512, 1000 bytes give 1024,
    // 3000 give 3072, and 100 bytes in four files give 100 + 4 * 256 = 1124. That makes 2148 for
    // the selected group and 5220 for all items.
    for (const Case& c : {Case{0, FALSE, 1100}, Case{0, TRUE, 4100}, Case{512, FALSE, 1024 + 1124},
                          Case{512, TRUE, 1024 + 3072 + 1124}})
        EXPECT_EQ(list.TotalRequired(c.nCluster, c.bAll), c.expected)
            << "clusters of " << c.nCluster << (c.bAll ? ", all" : ", selected");
}

} // namespace
