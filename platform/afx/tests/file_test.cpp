#include "afx/file.h"

#include "assert_counter.h"
#include "sim/kernel/ini.h"
#include "sim/testing/machine_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

using sim::testing::ReadHostFile;
using sim::testing::WriteHostFile;

// 1997-07-01 00:00:00 UTC.
constexpr time_t kJuly1997 = 867715200;

class CFileTest : public sim::testing::MachineTest {
protected:
    std::filesystem::path Host(const std::string& windowsPath) const {
        return machine_.HostPath(windowsPath);
    }
    bool Exists(const std::string& windowsPath) const {
        return ::GetFileAttributesA(windowsPath.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    // Gives drive A: this much free space, in 512-byte clusters.
    void SetFreeSpaceOfA(std::uint64_t bytes) {
        const auto ini = machine_.dir() / "machine.ini";
        sim::IniFile file;
        ASSERT_TRUE(file.Load(ini));
        file.Set("drives", "A", "removable,512,1457664," + std::to_string(bytes));
        ASSERT_TRUE(file.Save(ini));
        machine_.Reattach();
    }
    static FILETIME FileTimeOf(time_t t) {
        const ULONGLONG ticks = (static_cast<ULONGLONG>(t) + 11644473600ULL) * 10000000ULL;
        FILETIME ft;
        ft.dwLowDateTime = static_cast<DWORD>(ticks);
        ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
        return ft;
    }
    static time_t TimeOf(const FILETIME& ft) {
        const ULONGLONG ticks =
            (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
        return static_cast<time_t>(ticks / 10000000ULL) - static_cast<time_t>(11644473600LL);
    }
    void FileTimes(const char* path, time_t& created, time_t& accessed, time_t& written) {
        const HANDLE h =
            ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
        FILETIME c, a, w;
        ASSERT_TRUE(::GetFileTime(h, &c, &a, &w));
        ::CloseHandle(h);
        created = TimeOf(c);
        accessed = TimeOf(a);
        written = TimeOf(w);
    }
};

// Runs `action` and returns the CFileException it throws (deleted), or a note that none
// was thrown as cause -100.
struct Thrown {
    int cause = -100;
    LONG lOsError = 0;
    std::string fileName;
};
template <class F>
Thrown CatchFileException(F action) {
    Thrown result;
    try {
        action();
    } catch (CFileException* e) {
        result.cause = e->m_cause;
        result.lOsError = e->m_lOsError;
        result.fileName = static_cast<LPCTSTR>(e->m_strFileName);
        e->Delete();
    }
    return result;
}

// ---- Opening ----------------------------------------------------------------------------

TEST_F(CFileTest, OpenCreatesTruncatesOrFails) {
    constexpr int kOpens = -1;
    struct Row {
        const char* name;
        const char* existing; // NULL: no file there
        UINT flags;
        int cause; // kOpens when the open succeeds
        LONG osError;
        const char* contentAfter; // NULL: no file afterwards
    };
    const Row rows[] = {
        {"read existing", "abc", CFile::modeRead, kOpens, 0, "abc"},
        {"read missing", NULL, CFile::modeRead, CFileException::fileNotFound, ERROR_FILE_NOT_FOUND,
         NULL},
        {"write missing", NULL, CFile::modeWrite, CFileException::fileNotFound,
         ERROR_FILE_NOT_FOUND, NULL},
        {"write keeps", "abc", CFile::modeWrite, kOpens, 0, "abc"},
        {"create truncates", "abc", CFile::modeCreate | CFile::modeWrite, kOpens, 0, ""},
        {"create makes", NULL, CFile::modeCreate | CFile::modeWrite, kOpens, 0, ""},
        {"no-truncate keeps", "abc", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite,
         kOpens, 0, "abc"},
        {"no-truncate makes", NULL,
         CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite, kOpens, 0, ""},
        {"binary flag", "abc", CFile::modeRead | CFile::typeBinary, kOpens, 0, "abc"},
        {"no inherit", "abc", CFile::modeRead | CFile::modeNoInherit, kOpens, 0, "abc"},
    };
    for (const Row& row : rows) {
        std::filesystem::remove(Host("C:\\TEMP\\OPEN.TXT"));
        if (row.existing != NULL)
            WriteHostFile(Host("C:\\TEMP\\OPEN.TXT"), row.existing);
        CFile file;
        CFileException error;
        const BOOL bOpened = file.Open("C:\\TEMP\\OPEN.TXT", row.flags, &error);
        if (row.cause == kOpens) {
            EXPECT_TRUE(bOpened) << row.name;
            EXPECT_NE(file.m_hFile, CFile::hFileNull) << row.name;
            EXPECT_EQ(error.m_cause, CFileException::none) << row.name;
        } else {
            EXPECT_FALSE(bOpened) << row.name;
            EXPECT_EQ(file.m_hFile, CFile::hFileNull) << row.name;
            EXPECT_EQ(error.m_cause, row.cause) << row.name;
            EXPECT_EQ(error.m_lOsError, row.osError) << row.name;
            EXPECT_STREQ(error.m_strFileName, "C:\\TEMP\\OPEN.TXT") << row.name;
        }
        file.Abort();
        EXPECT_EQ(Exists("C:\\TEMP\\OPEN.TXT"), row.contentAfter != NULL) << row.name;
        if (row.contentAfter != NULL) {
            EXPECT_EQ(ReadHostFile(Host("C:\\TEMP\\OPEN.TXT")), row.contentAfter) << row.name;
        }
    }
}

TEST_F(CFileTest, FailedOpenReportsTheNameAsGiven) {
    ASSERT_TRUE(::SetCurrentDirectoryA("C:\\TEMP"));
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open("nosuch\\x.txt", CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::badPath);
    EXPECT_EQ(error.m_lOsError, ERROR_PATH_NOT_FOUND);
    EXPECT_STREQ(error.m_strFileName, "nosuch\\x.txt");
    EXPECT_TRUE(file.GetFilePath().IsEmpty());
    EXPECT_FALSE(file.Open("missing.txt", CFile::modeRead)) << "no exception object needed";

    // Modes the flags cannot express assert and are refused.
    AssertCounter asserts;
    for (UINT flags : {3u, CFile::modeRead | 0x50u, CFile::modeRead | 0x70u}) {
        CFileException bad;
        EXPECT_FALSE(file.Open("missing.txt", flags, &bad)) << flags;
        EXPECT_EQ(bad.m_lOsError, ERROR_INVALID_PARAMETER) << flags;
        EXPECT_EQ(asserts.Take(), AssertCounter::Expected(1)) << flags;
    }

    const Thrown thrown = CatchFileException([] { CFile f("A:\\NONE.DAT", CFile::modeRead); });
    EXPECT_EQ(thrown.cause, CFileException::fileNotFound);
    EXPECT_EQ(thrown.lOsError, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(thrown.fileName, "A:\\NONE.DAT");
}

TEST_F(CFileTest, AccessModesAllowWhatTheySay) {
    WriteHostFile(Host("C:\\TEMP\\DATA.BIN"), "0123456789");
    char buffer[4] = {};
    {
        CFile reading("C:\\TEMP\\DATA.BIN", CFile::modeRead);
        EXPECT_EQ(reading.Read(buffer, 4), 4u);
        const Thrown thrown = CatchFileException([&] { reading.Write("x", 1); });
        EXPECT_EQ(thrown.cause, CFileException::accessDenied);
        EXPECT_EQ(thrown.lOsError, ERROR_ACCESS_DENIED);
        EXPECT_EQ(thrown.fileName, "C:\\TEMP\\DATA.BIN");
    }
    {
        CFile writing("C:\\TEMP\\DATA.BIN", CFile::modeWrite);
        writing.Write("AB", 2);
        EXPECT_EQ(CatchFileException([&] { writing.Read(buffer, 4); }).cause,
                  CFileException::accessDenied);
    }
    {
        CFile both("C:\\TEMP\\DATA.BIN", CFile::modeReadWrite);
        EXPECT_EQ(both.Read(buffer, 4), 4u);
        EXPECT_EQ(std::string(buffer, 4), "AB23");
        both.Write("cd", 2);
    }
    EXPECT_EQ(ReadHostFile(Host("C:\\TEMP\\DATA.BIN")), "AB23cd6789");
}

TEST_F(CFileTest, ShareModesDenyWhatTheySay) {
    WriteHostFile(Host("C:\\TEMP\\SHARED.TXT"), "x");
    struct Row {
        const char* name;
        UINT first;
        UINT second;
        bool secondOpens;
    };
    const Row rows[] = {
        {"exclusive denies readers", CFile::modeRead | CFile::shareExclusive,
         CFile::modeRead | CFile::shareDenyNone, false},
        {"compat is exclusive", CFile::modeRead | CFile::shareCompat,
         CFile::modeRead | CFile::shareDenyNone, false},
        {"deny write lets readers in", CFile::modeRead | CFile::shareDenyWrite,
         CFile::modeRead | CFile::shareDenyNone, true},
        {"deny write keeps writers out", CFile::modeRead | CFile::shareDenyWrite,
         CFile::modeWrite | CFile::shareDenyNone, false},
        {"deny read keeps readers out", CFile::modeWrite | CFile::shareDenyRead,
         CFile::modeRead | CFile::shareDenyNone, false},
        {"deny read lets writers in", CFile::modeWrite | CFile::shareDenyRead,
         CFile::modeWrite | CFile::shareDenyNone, true},
        {"deny none lets all in", CFile::modeReadWrite | CFile::shareDenyNone,
         CFile::modeReadWrite | CFile::shareDenyNone, true},
        {"second must share the first's writing", CFile::modeReadWrite | CFile::shareDenyNone,
         CFile::modeRead | CFile::shareDenyWrite, false},
    };
    for (const Row& row : rows) {
        CFile first("C:\\TEMP\\SHARED.TXT", row.first);
        CFile second;
        CFileException error;
        EXPECT_EQ(second.Open("C:\\TEMP\\SHARED.TXT", row.second, &error) != FALSE, row.secondOpens)
            << row.name;
        if (!row.secondOpens) {
            EXPECT_EQ(error.m_cause, CFileException::sharingViolation) << row.name;
            EXPECT_EQ(error.m_lOsError, ERROR_SHARING_VIOLATION) << row.name;
        }
    }
}

TEST_F(CFileTest, NamesComeFromTheFullPath) {
    ASSERT_TRUE(::SetCurrentDirectoryA("C:\\TEMP"));
    {
        CFile created("Setup.Log", CFile::modeCreate | CFile::modeWrite);
        EXPECT_STREQ(created.GetFilePath(), "C:\\TEMP\\Setup.Log");
        EXPECT_STREQ(created.GetFileName(), "Setup.Log");
        EXPECT_STREQ(created.GetFileTitle(), "Setup");
    }
    // The last part is spelled as the disk spells it.
    CFile file("c:\\temp\\SETUP.LOG", CFile::modeRead);
    EXPECT_STREQ(file.GetFileName(), "Setup.Log");
    file.SetFilePath("A:\\DISK1\\archive.tar.gz");
    EXPECT_STREQ(file.GetFilePath(), "A:\\DISK1\\archive.tar.gz");
    EXPECT_STREQ(file.GetFileName(), "archive.tar.gz");
    EXPECT_STREQ(file.GetFileTitle(), "archive.tar");
    file.SetFilePath("C:README");
    EXPECT_STREQ(file.GetFileName(), "README");
    EXPECT_STREQ(file.GetFileTitle(), "README");
}

// ---- Reading, writing, positions --------------------------------------------------------

TEST_F(CFileTest, SeekLengthAndPosition) {
    CFile file("C:\\TEMP\\SEEK.BIN", CFile::modeCreate | CFile::modeReadWrite);
    file.Write("0123456789", 10);
    EXPECT_EQ(file.GetPosition(), 10u);
    EXPECT_EQ(file.GetLength(), 10u);
    EXPECT_EQ(file.Seek(-3, CFile::end), 7);
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, 5), 3u) << "a short read at the end is no error";
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(file.Read(buffer, 5), 0u);
    EXPECT_EQ(file.Read(buffer, 0), 0u);
    file.SeekToBegin();
    EXPECT_EQ(file.Seek(4, CFile::current), 4);
    EXPECT_EQ(file.Seek(2, CFile::begin), 2);
    file.SetLength(4);
    EXPECT_EQ(file.GetLength(), 4u);
    EXPECT_EQ(file.GetPosition(), 4u);
    file.SetLength(6);
    EXPECT_EQ(file.SeekToEnd(), 6u);
    file.Flush();

    const Thrown thrown = CatchFileException([&] { file.Seek(-1, CFile::begin); });
    EXPECT_EQ(thrown.cause, CFileException::badSeek);
    EXPECT_EQ(thrown.lOsError, ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(thrown.fileName, "C:\\TEMP\\SEEK.BIN");
    file.Close();
    EXPECT_EQ(ReadHostFile(Host("C:\\TEMP\\SEEK.BIN")), std::string("0123\0\0", 6));
}

TEST_F(CFileTest, FullDiskThrowsDiskFull) {
    SetFreeSpaceOfA(1024);
    CFile file("A:\\BIG.DAT", CFile::modeCreate | CFile::modeWrite);
    const std::string data(2000, 'x');
    const Thrown thrown = CatchFileException([&] { file.Write(data.data(), 2000); });
    EXPECT_EQ(thrown.cause, CFileException::diskFull);
    EXPECT_EQ(thrown.lOsError, ERROR_DISK_FULL);
    EXPECT_EQ(thrown.fileName, "A:\\BIG.DAT");
    file.Write(data.data(), 1000); // what fits still goes in
    EXPECT_EQ(file.GetLength(), 1000u);
}

// ---- Closing ----------------------------------------------------------------------------

TEST_F(CFileTest, CloseAbortAndTheDestructor) {
    {
        CFile file("C:\\TEMP\\LOCK.TXT",
                   CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive);
    }
    CFile again;
    ASSERT_TRUE(again.Open("C:\\TEMP\\LOCK.TXT", CFile::modeWrite | CFile::shareExclusive))
        << "the destructor closes what the object opened";
    again.Close();
    EXPECT_EQ(again.m_hFile, CFile::hFileNull);
    EXPECT_TRUE(again.GetFilePath().IsEmpty());
    EXPECT_NO_THROW(again.Close());
    EXPECT_NO_THROW(again.Abort());

    // A handle the object was given stays open after it.
    const HANDLE h = ::CreateFileA("C:\\TEMP\\LOCK.TXT", GENERIC_WRITE, 0, NULL, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    {
        CFile attached(h);
        attached.Write("via", 3);
        EXPECT_EQ(static_cast<HANDLE>(attached), h);
    }
    DWORD written = 0;
    EXPECT_TRUE(::WriteFile(h, "!", 1, &written, NULL));
    EXPECT_TRUE(::CloseHandle(h));
    EXPECT_EQ(ReadHostFile(Host("C:\\TEMP\\LOCK.TXT")), "via!");
}

TEST_F(CFileTest, CloseThrowsWhatTheSystemReportsAbortDoesNot) {
    const HANDLE bogus = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x7FF0));
    CFile file(bogus);
    file.SetFilePath("C:\\TEMP\\GONE.TXT");
    const Thrown thrown = CatchFileException([&] { file.Close(); });
    EXPECT_EQ(thrown.cause, CFileException::fileNotFound);
    EXPECT_EQ(thrown.lOsError, ERROR_INVALID_HANDLE);
    EXPECT_EQ(thrown.fileName, "C:\\TEMP\\GONE.TXT");
    EXPECT_EQ(file.m_hFile, CFile::hFileNull);

    CFile other(bogus);
    EXPECT_NO_THROW(other.Abort());
    EXPECT_EQ(other.m_hFile, CFile::hFileNull);
}

TEST_F(CFileTest, ClosedFileRefusesWork) {
    AssertCounter asserts;
    CFile file;
    char buffer[4];
    EXPECT_EQ(CatchFileException([&] { file.Read(buffer, 4); }).lOsError, ERROR_INVALID_HANDLE);
    EXPECT_EQ(CatchFileException([&] { file.Write(buffer, 4); }).lOsError, ERROR_INVALID_HANDLE);
    EXPECT_EQ(CatchFileException([&] { file.Seek(0, CFile::begin); }).lOsError,
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(CatchFileException([&] { file.GetLength(); }).cause, CFileException::fileNotFound);
    EXPECT_EQ(asserts.Take(), AssertCounter::Expected(4));
    EXPECT_NO_THROW(file.Flush());
}

TEST_F(CFileTest, DuplicateWritesToTheSameFile) {
    CFile file("C:\\TEMP\\DUP.TXT", CFile::modeCreate | CFile::modeReadWrite);
    file.Write("one", 3);
    CFile* pCopy = file.Duplicate();
    EXPECT_STREQ(pCopy->GetFilePath(), "C:\\TEMP\\DUP.TXT");
    EXPECT_NE(pCopy->m_hFile, file.m_hFile);
    pCopy->SeekToEnd();
    pCopy->Write("two", 3);
    delete pCopy;
    EXPECT_EQ(file.GetLength(), 6u);
}

// ---- Status -----------------------------------------------------------------------------

TEST_F(CFileTest, GetStatusByNameAndOfTheOpenFile) {
    WriteHostFile(Host("C:\\TEMP\\STAT.TXT"), "hello");
    ASSERT_TRUE(::SetFileAttributesA("C:\\TEMP\\STAT.TXT",
                                     FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    {
        // Times are set through a handle opened before the file became read-only.
        CFileStatus status;
        ASSERT_TRUE(CFile::GetStatus("C:\\TEMP\\STAT.TXT", status));
        EXPECT_EQ(status.m_size, 5);
        EXPECT_EQ(status.m_attribute, CFile::readOnly | CFile::hidden);
        EXPECT_STREQ(status.m_szFullName, "C:\\TEMP\\STAT.TXT");
        EXPECT_NE(status.m_mtime.GetTime(), 0);
        EXPECT_NE(status.m_ctime.GetTime(), 0);
        EXPECT_NE(status.m_atime.GetTime(), 0);

        CFile file("C:\\TEMP\\STAT.TXT", CFile::modeRead);
        CFileStatus open;
        ASSERT_TRUE(file.GetStatus(open));
        EXPECT_EQ(open.m_size, 5);
        EXPECT_EQ(open.m_attribute, CFile::readOnly | CFile::hidden);
        EXPECT_STREQ(open.m_szFullName, "C:\\TEMP\\STAT.TXT");
        EXPECT_EQ(open.m_mtime, status.m_mtime);
    }

    // A relative name gives the full path, its last part spelled as on the disk.
    ASSERT_TRUE(::SetCurrentDirectoryA("C:\\TEMP"));
    CFileStatus relative;
    ASSERT_TRUE(CFile::GetStatus("stat.txt", relative));
    EXPECT_STREQ(relative.m_szFullName, "C:\\TEMP\\STAT.TXT");

    CFileStatus folder;
    ASSERT_TRUE(CFile::GetStatus("C:\\WINNT", folder));
    EXPECT_TRUE(folder.m_attribute & CFile::directory);

    CFileStatus missing;
    EXPECT_FALSE(CFile::GetStatus("C:\\TEMP\\NONE.TXT", missing));
    CFile closed;
    CFileStatus closedStatus;
    EXPECT_TRUE(closed.GetStatus(closedStatus));
    EXPECT_EQ(closedStatus.m_size, 0);
    EXPECT_STREQ(closedStatus.m_szFullName, "");
}

TEST_F(CFileTest, SetStatusSetsTimesAndAttributes) {
    WriteHostFile(Host("C:\\TEMP\\TIMES.TXT"), "t");
    ASSERT_TRUE(::SetFileAttributesA("C:\\TEMP\\TIMES.TXT", FILE_ATTRIBUTE_READONLY));

    // Read-only comes off first, so that the times can be set.
    CFileStatus status = {};
    status.m_mtime = CTime(kJuly1997);
    status.m_atime = CTime(kJuly1997 + 60);
    status.m_ctime = CTime(kJuly1997 - 60);
    status.m_attribute = CFile::archive;
    CFile::SetStatus("C:\\TEMP\\TIMES.TXT", status);
    EXPECT_EQ(::GetFileAttributesA("C:\\TEMP\\TIMES.TXT"),
              static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    time_t created, accessed, written;
    FileTimes("C:\\TEMP\\TIMES.TXT", created, accessed, written);
    EXPECT_EQ(written, kJuly1997);
    EXPECT_EQ(accessed, kJuly1997 + 60);
    EXPECT_EQ(created, kJuly1997 - 60);

    // Each time on its own, a zero time left alone.
    struct Row {
        const char* name;
        time_t mtime, atime, ctime;
    };
    const Row rows[] = {
        {"last write only", kJuly1997 + 1000, 0, 0},
        {"access only", 0, kJuly1997 + 2000, 0},
        {"creation only", 0, 0, kJuly1997 + 3000},
    };
    time_t wantWritten = kJuly1997, wantAccessed = kJuly1997 + 60, wantCreated = kJuly1997 - 60;
    for (const Row& row : rows) {
        status = CFileStatus();
        status.m_mtime = CTime(row.mtime);
        status.m_atime = CTime(row.atime);
        status.m_ctime = CTime(row.ctime);
        status.m_attribute = CFile::archive;
        CFile::SetStatus("C:\\TEMP\\TIMES.TXT", status);
        wantWritten = row.mtime != 0 ? row.mtime : wantWritten;
        wantAccessed = row.atime != 0 ? row.atime : wantAccessed;
        wantCreated = row.ctime != 0 ? row.ctime : wantCreated;
        FileTimes("C:\\TEMP\\TIMES.TXT", created, accessed, written);
        EXPECT_EQ(written, wantWritten) << row.name;
        EXPECT_EQ(accessed, wantAccessed) << row.name;
        EXPECT_EQ(created, wantCreated) << row.name;
    }

    // Read-only goes on after the times; a file that stays read-only refuses new times.
    status = CFileStatus();
    status.m_mtime = CTime(kJuly1997 + 5000);
    status.m_attribute = CFile::readOnly;
    CFile::SetStatus("C:\\TEMP\\TIMES.TXT", status);
    wantWritten = kJuly1997 + 5000;
    EXPECT_EQ(::GetFileAttributesA("C:\\TEMP\\TIMES.TXT"),
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    status.m_mtime = CTime(kJuly1997 + 6000);
    const Thrown stays =
        CatchFileException([&] { CFile::SetStatus("C:\\TEMP\\TIMES.TXT", status); });
    EXPECT_EQ(stays.cause, CFileException::accessDenied);
    EXPECT_EQ(stays.fileName, "C:\\TEMP\\TIMES.TXT");
    FileTimes("C:\\TEMP\\TIMES.TXT", created, accessed, written);
    EXPECT_EQ(written, wantWritten);

    // A round trip changes nothing; no attributes at all make a normal file.
    CFileStatus now;
    ASSERT_TRUE(CFile::GetStatus("C:\\TEMP\\TIMES.TXT", now));
    EXPECT_EQ(now.m_mtime.GetTime(), wantWritten);
    EXPECT_EQ(now.m_ctime.GetTime(), wantCreated);
    now.m_attribute = 0;
    CFile::SetStatus("C:\\TEMP\\TIMES.TXT", now);
    EXPECT_EQ(::GetFileAttributesA("C:\\TEMP\\TIMES.TXT") & 0x27u, 0u);
    FileTimes("C:\\TEMP\\TIMES.TXT", created, accessed, written);
    EXPECT_EQ(written, wantWritten);

    const Thrown thrown =
        CatchFileException([&] { CFile::SetStatus("C:\\TEMP\\NONE.TXT", status); });
    EXPECT_EQ(thrown.cause, CFileException::fileNotFound);
    EXPECT_EQ(thrown.fileName, "C:\\TEMP\\NONE.TXT");
}

// ---- Rename and remove ------------------------------------------------------------------

TEST_F(CFileTest, RenameAndRemoveThrowWithTheName) {
    WriteHostFile(Host("C:\\TEMP\\OLD.TXT"), "1");
    WriteHostFile(Host("C:\\TEMP\\TAKEN.TXT"), "2");
    CFile::Rename("C:\\TEMP\\OLD.TXT", "C:\\TEMP\\NEW.TXT");
    EXPECT_FALSE(Exists("C:\\TEMP\\OLD.TXT"));
    EXPECT_TRUE(Exists("C:\\TEMP\\NEW.TXT"));

    struct Row {
        const char* name;
        void (*pfnAction)();
        int cause;
        const char* fileName;
    };
    const Row rows[] = {
        {"rename a missing file", [] { CFile::Rename("C:\\TEMP\\OLD.TXT", "C:\\TEMP\\X.TXT"); },
         CFileException::fileNotFound, "C:\\TEMP\\OLD.TXT"},
        {"rename onto a file", [] { CFile::Rename("C:\\TEMP\\NEW.TXT", "C:\\TEMP\\TAKEN.TXT"); },
         CFileException::accessDenied, "C:\\TEMP\\NEW.TXT"},
        {"remove a missing file", [] { CFile::Remove("C:\\TEMP\\OLD.TXT"); },
         CFileException::fileNotFound, "C:\\TEMP\\OLD.TXT"},
        {"remove in a missing folder", [] { CFile::Remove("C:\\NOPE\\A.TXT"); },
         CFileException::badPath, "C:\\NOPE\\A.TXT"},
    };
    for (const Row& row : rows) {
        const Thrown thrown = CatchFileException(row.pfnAction);
        EXPECT_EQ(thrown.cause, row.cause) << row.name;
        EXPECT_EQ(thrown.fileName, row.fileName) << row.name;
    }

    ASSERT_TRUE(::SetFileAttributesA("C:\\TEMP\\TAKEN.TXT", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(CatchFileException([] { CFile::Remove("C:\\TEMP\\TAKEN.TXT"); }).cause,
              CFileException::accessDenied);
    CFile::Remove("C:\\TEMP\\NEW.TXT");
    EXPECT_FALSE(Exists("C:\\TEMP\\NEW.TXT"));
}

} // namespace
