// Fuzzes the reading of volumes and entry headers: the input is a whole volume file.
// Every entry is read and its data passed over; whatever the bytes, the reader must end
// in the end of the archive or in one of its exceptions.
#include "engine/archive.h"
#include "fuzz_machine.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::TheMachine().Write("C:\\ARC\\FUZZ.AR1", data, size);
    CArchiveFile file;
    try {
        file.OpenArchive("C:\\ARC\\FUZZ.AR1");
        CArchiveMember member;
        while (file.ReadNextEntry(member)) {
            // A name that passed must be a single valid component.
            const CString name = member.GetSourceFileName();
            if (!IsValidFileName(name) || name.Find('\\') >= 0 || name.Find('/') >= 0)
                std::abort();
            file.SkipMember(member);
        }
    } catch (CException* e) {
        e->Delete();
    }
    return 0;
}
