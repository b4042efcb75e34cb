// What the files views share.
#include "files.h"

#include <cstdio>
#include <cstring>

namespace ntsim {

// Reads drives and folder entries through Win32 calls, and turns sizes, times and attributes into
// plain values or text. The functions share no state: a caller takes a root from Drives, appends a
// pattern for FolderEntries, and passes an entry's fields to the rest.
std::vector<Drive> Drives() {
    static const char* const kTypes[] = {"unknown", "no root", "removable", "fixed",
                                         "remote",  "cdrom",   "ramdisk"};
    std::vector<Drive> drives;
    const DWORD present = GetLogicalDrives();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        // Bit 0 stands for A:, so a mask of 0x0C gives C: and D:.
        if (!(present & (1u << (letter - 'A'))))
            continue;
        const std::string root = std::string(1, letter) + ":\\";
        const UINT type = GetDriveTypeA(root.c_str());
        DWORD spc = 0, bps = 0, freeClusters = 0, totalClusters = 0;
        GetDiskFreeSpaceA(root.c_str(), &spc, &bps, &freeClusters, &totalClusters);
        // Widened before multiplying, so byte totals don't wrap at 32 bits: 2097152 free clusters
        // of 4096 bytes come to 8589934592.
        const unsigned long long cluster = static_cast<unsigned long long>(spc) * bps;
        drives.push_back({root, type < 7 ? kTypes[type] : "unknown", freeClusters * cluster,
                          totalClusters * cluster, cluster});
    }
    return drives;
}

std::vector<WIN32_FIND_DATAA> FolderEntries(const std::string& pattern) {
    std::vector<WIN32_FIND_DATAA> entries;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
        return entries;
    do {
        // Leaving these two out lets a caller recurse into each folder returned without looping on
        // itself or its parent.
        if (std::strcmp(data.cFileName, ".") != 0 && std::strcmp(data.cFileName, "..") != 0)
            entries.push_back(data);
    } while (FindNextFileA(h, &data));
    FindClose(h);
    return entries;
}

unsigned long long EntrySize(const WIN32_FIND_DATAA& e) {
    // The cast must come before the shift; halves 1 and 0 give 4294967296.
    return (static_cast<unsigned long long>(e.nFileSizeHigh) << 32) | e.nFileSizeLow;
}

std::string FormatTime(const FILETIME& ft) {
    FILETIME local;
    SYSTEMTIME st;
    FileTimeToLocalFileTime(&ft, &local);
    FileTimeToSystemTime(&local, &st);
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay,
                  st.wHour, st.wMinute, st.wSecond);
    return text;
}

std::string FormatAttributes(DWORD a) {
    // Each letter has a fixed position, so read-only plus archive gives `R--A`.
    std::string s = "----";
    if (a & FILE_ATTRIBUTE_READONLY)
        s[0] = 'R';
    if (a & FILE_ATTRIBUTE_HIDDEN)
        s[1] = 'H';
    if (a & FILE_ATTRIBUTE_SYSTEM)
        s[2] = 'S';
    if (a & FILE_ATTRIBUTE_ARCHIVE)
        s[3] = 'A';
    return s;
}

} // namespace ntsim
