// The archive reader: extraction of both methods, spanning over volumes, progress and
// cancel, and what damaged archives end in.
#include "engine/archive.h"
#include "engine/coders.h"
#include "engine/installitem.h"
#include "engine/multifile.h"
#include "resources/resource.h"

#include "engine/tests/test_data.h"
#include "errors/tests/string_table.h"
#include "resources/resource.h"
#include "sim/kernel/tests/test_util.h"
#include "sim/testing/machine_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using sim::testing::ReadHostFile;
using sim::testing::WriteHostFile;

using wnsetup::testing::Deflate;
using wnsetup::testing::Pattern;

// One entry as the tests write it; the defaults make a valid stored member.
struct Entry {
    std::string name = "FILE.TXT";
    std::string data; // unpacked
    DWORD method = MULTIFILE_METHOD_STORED;
    std::string stored; // filled from data unless set
    bool storedSet = false;
    bool checksum = true;       // the right checksum; false writes 0
    DWORD checksumValue = 0;    // used when nonzero
    DWORD modified = 836222400; // 1996-07-01 12:00 UTC
    WORD attributes = 0x21;
    WORD continued = 0;
    std::string magic = "mfen";
    std::string text = "kept text";
    long unpackedSize = -1; // header value when >= 0
    long storedSize = -1;

    std::string Stored() const {
        if (storedSet)
            return stored;
        return method == MULTIFILE_METHOD_ZLIB ? Deflate(data) : data;
    }

    std::string Header() const {
        MultiFileEntryHeader h;
        std::memset(&h, 0, sizeof h);
        std::memcpy(h.szMagic, magic.data(), 4);
        h.wVersion = 1;
        h.wHeaderLength = 346;
        h.dwModified = modified;
        std::memcpy(h.szSourceName, name.data(), std::min<std::size_t>(name.size(), 260));
        const std::string s = Stored();
        h.dwUnpackedSize =
            unpackedSize >= 0 ? static_cast<DWORD>(unpackedSize) : static_cast<DWORD>(data.size());
        h.dwStoredSize =
            storedSize >= 0 ? static_cast<DWORD>(storedSize) : static_cast<DWORD>(s.size());
        h.dwChecksum =
            checksumValue != 0 ? checksumValue
            : checksum ? MultiFileChecksumBytewise(0, data.data(), static_cast<UINT>(data.size()))
                       : 0;
        h.dwMethod = method;
        h.nDestination = 0;
        h.wAttributes = attributes;
        h.wContinued = continued;
        std::memcpy(h.szText, text.data(), std::min<std::size_t>(text.size(), 40));
        return std::string(reinterpret_cast<const char*>(&h), sizeof h);
    }
};

std::string VolumeHeader(const char* magic = "mflh") {
    return std::string(magic, 4) + std::string(4, '\0');
}

// Entries laid out in one stream and cut into volumes at the given offsets of that
// stream (the volume headers come on top).
std::vector<std::string> Volumes(const std::vector<Entry>& entries,
                                 const std::vector<std::size_t>& cuts = {}) {
    std::string all;
    for (const Entry& e : entries)
        all += e.Header() + e.Stored();
    std::vector<std::string> volumes;
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        volumes.push_back(VolumeHeader() + all.substr(from, cut - from));
        from = cut;
    }
    volumes.push_back(VolumeHeader() + all.substr(from));
    return volumes;
}

// Finds the volumes in one folder, as PromptForFile does when the diskettes were copied
// to the hard disk; can cancel the prompt and abort at a given block.
class FolderSite : public CInstallSite {
public:
    explicit FolderSite(std::string folder) : m_folder(std::move(folder)) {}

    BOOL PromptForFile(LPCTSTR lpszFileName, int nDiskette) override {
        prompts.push_back(std::string(lpszFileName) + "@" + std::to_string(nDiskette));
        return GetFileAttributesA((m_folder + lpszFileName).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    CPathName GetSourcePath() override { return CPathName(m_folder.c_str()); }
    void OnItemProgress(CInstallItem* pItem) override {
        blocks++;
        if (abortAtBlock != 0 && blocks == abortAtBlock)
            pItem->Abort();
    }

    std::vector<std::string> prompts;
    int blocks = 0;
    int abortAtBlock = 0;

private:
    std::string m_folder;
};

class ArchiveTest : public sim::testing::MachineTest {
protected:
    void SetUp() override {
        CreateDirectoryA("C:\\ARC", NULL);
        CreateDirectoryA("C:\\OUT", NULL);
    }

    void WriteVolumes(const std::vector<std::string>& volumes, std::string first = "DATA.AR1") {
        for (const std::string& v : volumes) {
            WriteHostFile(machine_.HostPath("C:\\ARC\\" + first), v);
            first.back()++;
        }
    }

    // Extracts every member into C:\OUT; returns the names extracted.
    std::vector<std::string> ExtractAll(CInstallItem& item, const char* volume = "DATA.AR1") {
        item.OpenArchive((std::string("C:\\ARC\\") + volume).c_str());
        std::vector<std::string> names;
        CArchiveMember member;
        while (item.ReadNextEntry(member)) {
            member.SetDestPath(("C:\\OUT\\" + std::string(member.GetSourceFileName())).c_str());
            item.ExtractMember(member);
            names.push_back(std::string(member.GetSourceFileName()));
        }
        return names;
    }

    std::string Out(const std::string& name) {
        return ReadHostFile(machine_.HostPath("C:\\OUT\\" + name));
    }

    FolderSite site_{"C:\\ARC\\"};
};

// What an extraction ended in, for tables of bad archives.
std::string Outcome(const std::function<void()>& run) {
    try {
        run();
        return "ok";
    } catch (CMultiFileException* e) {
        const std::string s = "CMultiFileException " + std::to_string(e->m_nCode);
        e->Delete();
        return s;
    } catch (CZLibException* e) {
        const std::string s = "CZLibException " + std::to_string(e->m_nCode);
        e->Delete();
        return s;
    } catch (CFileException* e) {
        const std::string s = "CFileException " + std::to_string(e->m_cause);
        e->Delete();
        return s;
    } catch (CUserException* e) {
        e->Delete();
        return "CUserException";
    }
}

std::vector<std::string> Listing(const char* pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern, &data);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(data.cFileName);
    while (FindNextFileA(h, &data));
    FindClose(h);
    return names;
}

const std::string kEndOfFile = "CFileException " + std::to_string(CFileException::endOfFile);

TEST_F(ArchiveTest, ExtractsBothMethodsAtBlockEdges) {
    for (DWORD method : {MULTIFILE_METHOD_STORED, MULTIFILE_METHOD_ZLIB}) {
        for (std::size_t size : {0u, 1u, 4095u, 4096u, 4097u, 1u << 20}) {
            const std::string label = std::to_string(method) + "/" + std::to_string(size);
            Entry e;
            e.method = method;
            e.data = Pattern(size, static_cast<unsigned>(size));
            Entry second;
            second.name = "SECOND.BIN";
            second.data = "after";
            second.attributes = 0x20;
            WriteVolumes(Volumes({e, second}));

            FolderSite site("C:\\ARC\\");
            CInstallItem item(&site);
            EXPECT_EQ(ExtractAll(item), (std::vector<std::string>{"FILE.TXT", "SECOND.BIN"}))
                << label;
            EXPECT_EQ(Out("FILE.TXT"), e.data) << label;
            EXPECT_EQ(Out("SECOND.BIN"), "after") << label;
            // Progress once per 4096 stored bytes read through the item.
            EXPECT_EQ(site.blocks, static_cast<int>((e.Stored().size() + 5) / 4096)) << label;

            CFileStatus status;
            ASSERT_TRUE(CFile::GetStatus("C:\\OUT\\FILE.TXT", status)) << label;
            EXPECT_EQ(status.m_mtime.GetTime(), 836222400) << label;
            EXPECT_EQ(status.m_attribute, 0x21) << label;
            SetFileAttributesA("C:\\OUT\\FILE.TXT", FILE_ATTRIBUTE_NORMAL);
        }
    }
}

TEST_F(ArchiveTest, EntryFieldsAreReadWithinTheirFields) {
    Entry e;
    e.name = std::string(250, 'd') + "\\NAME.TXT"; // 259 characters, then the zero
    e.text = std::string(40, 'T');                 // fills the field: no zero
    WriteVolumes(Volumes({e}));
    CInstallItem item(&site_);
    item.OpenArchive("C:\\ARC\\DATA.AR1");
    CArchiveMember member;
    ASSERT_TRUE(item.ReadNextEntry(member));
    EXPECT_EQ(std::string(member.m_strSourceName), e.name);
    EXPECT_EQ(std::string(member.m_strText), e.text);
    EXPECT_EQ(std::string(member.GetSourceFileName()), "NAME.TXT");
    EXPECT_EQ(member.m_header.dwModified, 836222400u);
}

TEST_F(ArchiveTest, EmptyMembers) {
    Entry stored; // method 2, stored size 0
    stored.name = "STORED.TXT";
    Entry zlibStream; // method 4 with the 8-byte stream of nothing
    zlibStream.name = "STREAM.TXT";
    zlibStream.method = MULTIFILE_METHOD_ZLIB;
    Entry zlibNothing; // method 4 without any stored byte
    zlibNothing.name = "NOTHING.TXT";
    zlibNothing.method = MULTIFILE_METHOD_ZLIB;
    zlibNothing.stored = "";
    zlibNothing.storedSet = true;
    Entry last;
    last.name = "LAST.TXT";
    last.data = "x";
    WriteVolumes(Volumes({stored, zlibStream, zlibNothing, last}));

    CInstallItem item(&site_);
    EXPECT_EQ(ExtractAll(item),
              (std::vector<std::string>{"STORED.TXT", "STREAM.TXT", "NOTHING.TXT", "LAST.TXT"}));
    for (const char* name : {"STORED.TXT", "STREAM.TXT", "NOTHING.TXT"}) {
        EXPECT_EQ(Out(name), "") << name;
        CFileStatus status;
        ASSERT_TRUE(CFile::GetStatus((std::string("C:\\OUT\\") + name).c_str(), status));
        EXPECT_EQ(status.m_mtime.GetTime(), 836222400) << name;
        EXPECT_EQ(status.m_attribute, 0x21) << name;
    }
    EXPECT_EQ(Out("LAST.TXT"), "x");
    EXPECT_EQ(site_.blocks, 0);
}

TEST_F(ArchiveTest, MembersSpanVolumes) {
    struct Case {
        const char* name;
        DWORD method;
        std::size_t size;
        std::vector<std::size_t> cuts; // offsets in the entry stream
        std::vector<std::string> prompts;
    } cases[] = {
        {"stored over two", MULTIFILE_METHOD_STORED, 10000, {346 + 5000}, {"DATA.AR2@2"}},
        {"zlib over two", MULTIFILE_METHOD_ZLIB, 100000, {346 + 9000}, {"DATA.AR2@2"}},
        {"stored over three",
         MULTIFILE_METHOD_STORED,
         20000,
         {346 + 4096, 346 + 12000},
         {"DATA.AR2@2", "DATA.AR3@3"}},
        {"zlib over three",
         MULTIFILE_METHOD_ZLIB,
         200000,
         {346 + 100, 346 + 20000},
         {"DATA.AR2@2", "DATA.AR3@3"}},
        {"right after the entry header", MULTIFILE_METHOD_STORED, 5000, {346}, {"DATA.AR2@2"}},
        {"zlib right after the entry header", MULTIFILE_METHOD_ZLIB, 50000, {346}, {"DATA.AR2@2"}},
    };
    for (const Case& c : cases) {
        Entry e;
        e.method = c.method;
        e.data = Pattern(c.size, 3);
        e.continued = 1;
        Entry next; // read from the last volume
        next.name = "NEXT.TXT";
        next.data = "next";
        WriteVolumes(Volumes({e, next}, c.cuts));

        FolderSite site("C:\\ARC\\");
        CInstallItem item(&site);
        EXPECT_EQ(
            Outcome([&] {
                EXPECT_EQ(ExtractAll(item), (std::vector<std::string>{"FILE.TXT", "NEXT.TXT"}));
            }),
            "ok")
            << c.name;
        EXPECT_EQ(Out("FILE.TXT"), e.data) << c.name;
        EXPECT_EQ(Out("NEXT.TXT"), "next") << c.name;
        EXPECT_EQ(site.prompts, c.prompts) << c.name;
        EXPECT_EQ(item.m_nDiskette, 1 + static_cast<int>(c.cuts.size())) << c.name;
        SetFileAttributesA("C:\\OUT\\FILE.TXT", FILE_ATTRIBUTE_NORMAL);
        SetFileAttributesA("C:\\OUT\\NEXT.TXT", FILE_ATTRIBUTE_NORMAL);
        for (char n = '1'; n <= '3'; n++)
            DeleteFileA((std::string("C:\\ARC\\DATA.AR") + n).c_str());
    }
}

TEST_F(ArchiveTest, SpanningFailures) {
    Entry stored;
    stored.data = Pattern(10000);
    Entry zlib = stored;
    zlib.method = MULTIFILE_METHOD_ZLIB;
    zlib.data = Pattern(100000);
    const std::size_t cut = 346 + 3000;

    struct Case {
        const char* name;
        Entry entry;
        WORD continued;
        std::string secondMagic; // "" writes no second volume
        std::string outcome;
    } cases[] = {
        {"stored, continued clear", stored, 0, "mflh", kEndOfFile},
        {"zlib, continued clear", zlib, 0, "mflh", "CZLibException 4"},
        {"next volume is not an archive", stored, 1, "MZ\x90\x00", "CMultiFileException 2"},
        {"zlib, next volume not an archive", zlib, 1, "mflx", "CMultiFileException 2"},
        {"next volume missing: the prompt is cancelled", stored, 1, "", "CUserException"},
    };
    for (const Case& c : cases) {
        Entry e = c.entry;
        e.continued = c.continued;
        std::vector<std::string> volumes = Volumes({e}, {cut});
        DeleteFileA("C:\\ARC\\DATA.AR2");
        if (c.secondMagic.empty())
            volumes.pop_back();
        else
            volumes[1].replace(0, 4, c.secondMagic);
        WriteVolumes(volumes);
        CInstallItem item(&site_);
        EXPECT_EQ(Outcome([&] { ExtractAll(item); }), c.outcome) << c.name;
    }
}

TEST_F(ArchiveTest, MethodsWithoutCoderLeaveAnEmptyFile) {
    for (DWORD method : {0u, 1u, 3u, 5u, 255u, 0xFFFFFFFFu}) {
        Entry e;
        e.method = method;
        e.data = "data";
        e.storedSet = true;
        e.stored = "data";
        WriteVolumes(Volumes({e}));
        CInstallItem item(&site_);
        EXPECT_EQ(Outcome([&] { ExtractAll(item); }), "CMultiFileException 1") << method;
        EXPECT_EQ(Out("FILE.TXT"), "") << method;
    }
}

TEST_F(ArchiveTest, Checksums) {
    struct Case {
        const char* name;
        bool checksum;
        DWORD value;
        std::string outcome;
    } cases[] = {
        {"right checksum", true, 0, "ok"},
        {"0 disables the check", false, 0, "ok"},
        {"wrong checksum", true, 0x3E105F31, "CMultiFileException 5"},
    };
    for (DWORD method : {MULTIFILE_METHOD_STORED, MULTIFILE_METHOD_ZLIB}) {
        for (const Case& c : cases) {
            Entry e;
            e.method = method;
            e.data = Pattern(5000);
            e.checksum = c.checksum;
            e.checksumValue = c.value;
            WriteVolumes(Volumes({e}));
            CInstallItem item(&site_);
            EXPECT_EQ(Outcome([&] { ExtractAll(item); }), c.outcome) << c.name;
            // Written, closed and stamped in every case.
            EXPECT_EQ(Out("FILE.TXT"), e.data) << c.name;
            EXPECT_EQ(GetFileAttributesA("C:\\OUT\\FILE.TXT"), 0x21u) << c.name;
            SetFileAttributesA("C:\\OUT\\FILE.TXT", FILE_ATTRIBUTE_NORMAL);
        }
    }
}

TEST_F(ArchiveTest, LastVolumeEndingInsideAnEntryHeaderEndsQuietly) {
    Entry first;
    first.data = "complete";
    Entry cut;
    cut.name = "CUT.TXT";
    std::string volume = Volumes({first})[0] + cut.Header().substr(0, 345);
    WriteVolumes({volume});
    CInstallItem item(&site_);
    EXPECT_EQ(ExtractAll(item), std::vector<std::string>{"FILE.TXT"});
    EXPECT_EQ(Out("FILE.TXT"), "complete");
}

TEST_F(ArchiveTest, CancelFinishesTheMemberThenRaisesUserException) {
    for (DWORD method : {MULTIFILE_METHOD_STORED, MULTIFILE_METHOD_ZLIB}) {
        Entry e;
        e.method = method;
        e.data = Pattern(1 << 20);
        e.checksumValue = 1; // wrong, and never compared
        Entry second;
        second.name = "SECOND.TXT";
        WriteVolumes(Volumes({e, second}));
        FolderSite site("C:\\ARC\\");
        site.abortAtBlock = 2;
        CInstallItem item(&site);
        std::vector<std::string> names;
        EXPECT_EQ(Outcome([&] { names = ExtractAll(item); }), "CUserException") << method;
        EXPECT_EQ(Out("FILE.TXT"), e.data) << method;
        EXPECT_EQ(GetFileAttributesA("C:\\OUT\\FILE.TXT"), 0x21u) << method;
        EXPECT_TRUE(item.IsOpen()) << "Abort leaves the archive open";
        EXPECT_EQ(item.m_pCoder, nullptr);
        SetFileAttributesA("C:\\OUT\\FILE.TXT", FILE_ATTRIBUTE_NORMAL);
    }
}

// Bad bytes anywhere in the header end in an exception, never in a file elsewhere.
TEST_F(ArchiveTest, DamagedArchives) {
    const std::string text = Pattern(20000);
    auto stored = [&](std::function<void(Entry&)> edit) {
        Entry e;
        e.data = text;
        edit(e);
        return Volumes({e})[0];
    };
    auto zlib = [&](std::function<void(Entry&)> edit) {
        Entry e;
        e.method = MULTIFILE_METHOD_ZLIB;
        e.data = text;
        edit(e);
        return Volumes({e})[0];
    };
    struct Case {
        const char* name;
        std::string volume;
        std::string outcome;
    } cases[] = {
        {"empty volume", "", kEndOfFile},
        {"volume of 7 bytes", "mflh\0\0\0", kEndOfFile},
        {"wrong volume magic", VolumeHeader("MFLH") + stored([](Entry&) {}).substr(8),
         "CMultiFileException 2"},
        {"wrong entry magic", stored([](Entry& e) { e.magic = "mfeN"; }), "CMultiFileException 3"},
        {"name with dot-dot", stored([](Entry& e) { e.name = "DIR\\.."; }),
         "CMultiFileException 3"},
        {"name of one dot", stored([](Entry& e) { e.name = "."; }), "CMultiFileException 3"},
        {"name ending in a backslash", stored([](Entry& e) { e.name = "DIR\\"; }),
         "CMultiFileException 3"},
        {"empty name", stored([](Entry& e) { e.name = ""; }), "CMultiFileException 3"},
        {"name with a star", stored([](Entry& e) { e.name = "A*.TXT"; }), "CMultiFileException 3"},
        {"name with a control character", stored([](Entry& e) { e.name = "A\x01.TXT"; }),
         "CMultiFileException 3"},
        {"name ending in a dot", stored([](Entry& e) { e.name = "FILE."; }),
         "CMultiFileException 3"},
        {"device name", stored([](Entry& e) { e.name = "DIR\\nul.txt"; }), "CMultiFileException 3"},
        {"device name COM1", stored([](Entry& e) { e.name = "COM1"; }), "CMultiFileException 3"},
        {"device name with a blank before the extension",
         stored([](Entry& e) { e.name = "CON .txt"; }), "CMultiFileException 3"},
        {"device name with blanks and no extension after them",
         stored([](Entry& e) { e.name = "nul  .dat"; }), "CMultiFileException 3"},
        {"device name COM1 with a blank", stored([](Entry& e) { e.name = "COM1 .x"; }),
         "CMultiFileException 3"},
        {"stored unpacked size too large", stored([](Entry& e) { e.unpackedSize = 20001; }),
         "CMultiFileException 5"},
        {"stored unpacked size too small", stored([](Entry& e) { e.unpackedSize = 19999; }),
         "CMultiFileException 5"},
        {"stored unpacked size 0", stored([](Entry& e) { e.unpackedSize = 0; }),
         "CMultiFileException 5"},
        {"260 characters, no zero, no folder", stored([](Entry& e) { e.name.assign(260, 'n'); }),
         "CMultiFileException 3"},
        {"stored size past the end", stored([](Entry& e) {
             e.storedSize = 0x7FFFFFFF;
             e.unpackedSize = 0x7FFFFFFF;
         }),
         kEndOfFile},
        {"stored size 4 GB", stored([](Entry& e) {
             e.storedSize = 0xFFFFFFFF;
             e.unpackedSize = 0xFFFFFFFF;
         }),
         kEndOfFile},
        {"zlib stored size past the end", zlib([](Entry& e) { e.storedSize = 0xFFFFFFFF; }),
         "CZLibException 4"},
        {"zlib stored size too small", zlib([](Entry& e) { e.storedSize = 100; }),
         "CZLibException 4"},
        {"zlib unpacked size too large", zlib([](Entry& e) { e.unpackedSize = 20001; }),
         "CZLibException 3"},
        {"zlib unpacked size too small", zlib([](Entry& e) { e.unpackedSize = 19999; }),
         "CZLibException 3"},
        {"zlib unpacked size 4 GB", zlib([](Entry& e) { e.unpackedSize = 0xFFFFFFFF; }),
         "CZLibException 3"},
        {"zlib data damaged", zlib([&](Entry& e) {
             e.stored = Deflate(text);
             e.stored[e.stored.size() / 2] ^= 0x55;
             e.storedSet = true;
         }),
         "CZLibException 3"},
        {"zlib check value damaged", zlib([&](Entry& e) {
             e.stored = Deflate(text);
             e.stored.back() ^= 1;
             e.storedSet = true;
         }),
         "CZLibException 3"},
        {"not zlib at all", zlib([&](Entry& e) {
             e.stored = text;
             e.storedSet = true;
         }),
         "CZLibException 3"},
    };
    const std::vector<std::string> rootBefore = Listing("C:\\*.*");
    for (const Case& c : cases) {
        WriteVolumes({c.volume});
        CInstallItem item(&site_);
        EXPECT_EQ(Outcome([&] { ExtractAll(item); }), c.outcome) << c.name;
        EXPECT_FALSE(GetLastArchiveDamage().IsEmpty()) << c.name;
        DeleteFileA("C:\\OUT\\FILE.TXT");
    }
    // Nothing but the member's own file (deleted after each case) was ever made.
    EXPECT_EQ(Listing("C:\\*.*"), rootBefore);
    EXPECT_EQ(Listing("C:\\OUT\\*.*"), (std::vector<std::string>{".", ".."}));
}

TEST_F(ArchiveTest, NamesWithFoldersGiveTheirLastComponent) {
    struct Case {
        const char* name;
        const char* fileName;
    } cases[] = {
        {"..\\..\\WINNT\\EVIL.DLL", "EVIL.DLL"},
        {"C:\\WINNT\\system32\\X.DLL", "X.DLL"},
        {"C:Y.DLL", "Y.DLL"},
        {"../unix/style.txt", "style.txt"},
        {"plain.txt", "plain.txt"},
    };
    for (const Case& c : cases) {
        Entry e;
        e.name = c.name;
        e.data = c.fileName;
        WriteVolumes(Volumes({e}));
        CInstallItem item(&site_);
        EXPECT_EQ(ExtractAll(item), std::vector<std::string>{c.fileName}) << c.name;
        EXPECT_EQ(Out(c.fileName), c.fileName) << c.name;
    }
    EXPECT_EQ(GetFileAttributesA("C:\\WINNT\\EVIL.DLL"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ArchiveTest, SkipMemberPassesOverSpanningData) {
    Entry e;
    e.data = Pattern(9000);
    e.continued = 1;
    Entry next;
    next.name = "NEXT.TXT";
    WriteVolumes(Volumes({e, next}, {346 + 100}));
    CInstallItem item(&site_);
    item.OpenArchive("C:\\ARC\\DATA.AR1");
    CArchiveMember member;
    ASSERT_TRUE(item.ReadNextEntry(member));
    item.SkipMember(member);
    ASSERT_TRUE(item.ReadNextEntry(member));
    EXPECT_EQ(std::string(member.m_strSourceName), "NEXT.TXT");
    EXPECT_EQ(item.m_nDiskette, 2);
}

// Coders on their own: what Encode writes, Decode gives back.
TEST_F(ArchiveTest, CodersRoundTrip) {
    const std::string data = Pattern(50000);
    WriteHostFile(machine_.HostPath("C:\\ARC\\IN.BIN"), data);
    CStoredCoder stored;
    CZLibCoder zlib;
    for (CStreamCoder* pCoder : std::vector<CStreamCoder*>{&stored, &zlib}) {
        CSegmentedFile in, packed;
        in.OpenRead("C:\\ARC\\IN.BIN");
        packed.OpenWrite("C:\\ARC\\PACKED.BIN");
        pCoder->Encode(&in, &packed);
        EXPECT_EQ(in.m_nReadCount, 50000);
        EXPECT_EQ(in.m_dwChecksum, MultiFileChecksumBytewise(0, data.data(), 50000));
        const DWORD dwStored = static_cast<DWORD>(packed.m_nWriteCount);
        packed.Close();
        in.Close();

        const std::string packedData = ReadHostFile(machine_.HostPath("C:\\ARC\\PACKED.BIN"));
        EXPECT_EQ(packed.m_dwChecksum, MultiFileChecksumBytewise(0, packedData.data(), dwStored));

        // Both files sum what passes, also from a value a file has already (an archive's
        // sum after earlier members).
        CSegmentedFile source, out;
        source.OpenRead("C:\\ARC\\PACKED.BIN");
        out.OpenWrite("C:\\ARC\\OUT.BIN");
        source.m_dwChecksum = 0x12345678;
        out.m_dwChecksum = 0x9ABCDEF0;
        pCoder->Decode(&source, &out, dwStored, 50000);
        out.Close();
        EXPECT_EQ(ReadHostFile(machine_.HostPath("C:\\ARC\\OUT.BIN")), data);
        EXPECT_EQ(source.m_dwChecksum,
                  MultiFileChecksumBytewise(0x12345678, packedData.data(), dwStored));
        EXPECT_EQ(out.m_dwChecksum, MultiFileChecksumBytewise(0x9ABCDEF0, data.data(), 50000));
        EXPECT_EQ(pCoder->m_pSource, nullptr);
    }
    EXPECT_LT(ReadHostFile(machine_.HostPath("C:\\ARC\\PACKED.BIN")).size(), 50000u);
}

// The volume limit: reads stop and writes refuse at it when no new volume makes room.
TEST_F(ArchiveTest, VolumeLimitIsNeverPassed) {
    WriteHostFile(machine_.HostPath("C:\\ARC\\IN.BIN"), "0123456789");
    CSegmentedFile in;
    in.OpenRead("C:\\ARC\\IN.BIN");
    in.m_nVolumeLimit = 4;
    char buf[10];
    EXPECT_EQ(in.Read(buf, 10), 4u);
    EXPECT_EQ(in.Read(buf, 10), 0u);
    CSegmentedFile out;
    out.OpenWrite("C:\\ARC\\OUT.BIN");
    out.m_nVolumeLimit = 4;
    EXPECT_EQ(Outcome([&] { out.Write("0123456789", 10); }),
              "CFileException " + std::to_string(CFileException::diskFull));
    EXPECT_EQ(out.m_nWriteCount, 4);
}

TEST_F(ArchiveTest, DiskFullEndsInDiskFullException) {
    Entry e;
    e.data = Pattern(100000);
    WriteVolumes(Volumes({e}));
    sim::testing::EditMachineIni(
        machine_, [](sim::IniFile& ini) { ini.Set("drives", "C", "fixed,4096,2147483648,65536"); });
    CInstallItem item(&site_);
    EXPECT_EQ(Outcome([&] { ExtractAll(item); }),
              "CFileException " + std::to_string(CFileException::diskFull));
}

TEST_F(ArchiveTest, ExceptionsFindTheirTexts) {
    std::map<unsigned, std::string> strings = {{IDS_XERR_UNKNOWN, "unknown title"},
                                               {IDS_XERR_UNKNOWN_TEXT, "unknown text"}};
    for (unsigned id = IDS_XERR_METHOD; id <= IDS_XERR_ZBUFFER; id++)
        strings[id] = "text " + std::to_string(id);
    const auto text = [](unsigned id) { return "text " + std::to_string(id); };
    wnsetup::testing::RegisterStringTable(strings);
    struct Case {
        const char* name;
        CXException* exception;
        const char* className;
        std::string title;
        std::string text;
    } cases[] = {
        {"method", new CMultiFileException(1), "CMultiFileException", text(IDS_XERR_METHOD),
         text(IDS_XERR_METHOD_TEXT)},
        {"not archive", new CMultiFileException(2), "CMultiFileException",
         text(IDS_XERR_NOTARCHIVE), text(IDS_XERR_NOTARCHIVE_TEXT)},
        {"entry", new CMultiFileException(3), "CMultiFileException", text(IDS_XERR_NOENTRY),
         text(IDS_XERR_NOENTRY_TEXT)},
        {"table", new CMultiFileException(4), "CMultiFileException", text(IDS_XERR_BADTABLE),
         text(IDS_XERR_BADTABLE_TEXT)},
        {"crc", new CMultiFileException(5), "CMultiFileException", text(IDS_XERR_CRC),
         text(IDS_XERR_CRC_TEXT)},
        {"multifile 0", new CMultiFileException(0), "CMultiFileException", "unknown title",
         "unknown text"},
        {"multifile 6", new CMultiFileException(6), "CMultiFileException", "unknown title",
         "unknown text"},
        {"zlib unknown", new CZLibException(1), "CZLibException", text(IDS_XERR_ZLIB),
         text(IDS_XERR_ZLIB_TEXT)},
        {"zlib stream", new CZLibException(2), "CZLibException", text(IDS_XERR_ZSTREAM),
         text(IDS_XERR_ZLIB_TEXT)},
        {"zlib data", new CZLibException(3), "CZLibException", text(IDS_XERR_ZDATA),
         text(IDS_XERR_ZLIB_TEXT)},
        {"zlib buffer", new CZLibException(4), "CZLibException", text(IDS_XERR_ZBUFFER),
         text(IDS_XERR_ZLIB_TEXT)},
        {"zlib 5", new CZLibException(5), "CZLibException", "unknown title", "unknown text"},
    };
    for (const Case& c : cases) {
        c.exception->LoadMessageTexts();
        EXPECT_EQ(std::string(CXException::s_strErrorTitle), c.title) << c.name;
        EXPECT_EQ(std::string(CXException::s_strErrorText), c.text) << c.name;
        EXPECT_STREQ(c.exception->GetRuntimeClass()->m_lpszClassName, c.className) << c.name;
        EXPECT_TRUE(c.exception->IsKindOf(RUNTIME_CLASS(CXException))) << c.name;
        c.exception->Delete();
    }
    sim::RegisterResources({});
}

} // namespace
