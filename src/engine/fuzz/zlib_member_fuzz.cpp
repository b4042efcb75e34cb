// Fuzzes the extraction of a zlib member. The input's first 8 bytes are the header's
// unpacked size and checksum; the rest is the stored data. The member is extracted into
// C:\OUT; whatever the bytes, extraction ends in a file or in one of the reader's
// exceptions, and never writes more than the header's unpacked size.
#include "engine/archive.h"
#include "fuzz_machine.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8)
        return 0;
    MultiFileEntryHeader h;
    std::memset(&h, 0, sizeof h);
    std::memcpy(h.szMagic, MULTIFILE_ENTRY_MAGIC, 4);
    std::memcpy(&h.dwUnpackedSize, data, 4);
    std::memcpy(&h.dwChecksum, data + 4, 4);
    // Keep the output small enough for a fuzzing run: a lying size ends in an exception
    // long before a gigabyte is written.
    h.dwUnpackedSize &= 0x00FFFFFF;
    h.dwStoredSize = static_cast<DWORD>(size - 8);
    h.dwMethod = MULTIFILE_METHOD_ZLIB;
    h.wAttributes = 0x20;
    std::strcpy(h.szSourceName, "F.BIN");
    std::string archive("mflh\0\0\0\0", 8);
    archive.append(reinterpret_cast<const char*>(&h), sizeof h);
    archive.append(reinterpret_cast<const char*>(data + 8), size - 8);
    fuzz::TheMachine().Write("C:\\ARC\\FUZZ.AR1",
                             reinterpret_cast<const std::uint8_t*>(archive.data()), archive.size());

    CArchiveFile file;
    CArchiveMember member;
    try {
        file.OpenArchive("C:\\ARC\\FUZZ.AR1");
        if (!file.ReadNextEntry(member))
            std::abort();
        member.SetDestPath("C:\\OUT\\F.BIN");
        file.ExtractMember(member);
        if (member.m_nWriteCount != static_cast<int>(h.dwUnpackedSize))
            std::abort(); // a successful member has exactly its size
    } catch (CException* e) {
        e->Delete();
    }
    if (member.m_nWriteCount > static_cast<int>(h.dwUnpackedSize))
        std::abort();
    return 0;
}
