// Folders, deleting, moving and copying files, attributes, and the calls that give paths:
// full and short path names, the current directory and the special folders.
#include "sim/kernel/charset.h"
#include "sim/kernel/files.h"
#include "sim/kernel/filetime.h"
#include "sim/kernel/machine.h"
#include "sim/kernel/meta.h"
#include "sim/kernel/moves.h"
#include "sim/kernel/paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {
namespace fs = std::filesystem;

namespace {

// The convention of most calls that fill a caller's buffer: the length without the zero
// when it fits, else the size needed including the zero, the buffer left alone.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
    // For "C:\TEMP" (7 characters) this is 8: a buffer of 8 is filled and the call returns 7,
    // while a buffer of 7 is left alone and the call returns 8.
    const auto needed = static_cast<DWORD>(text.size() + 1);
    if (!buffer || size < needed)
        return needed;
    std::memcpy(buffer, text.c_str(), needed);
    return needed - 1;
}

// Compares device and inode numbers, so two spellings that lead to one host file count as the
// same. If either path cannot be examined the answer is false.
bool SameFile(const fs::path& a, const fs::path& b) {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Gives 0 for a file that cannot be examined, so the space accounting then treats it as empty.
std::uint64_t HostSize(const fs::path& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// A root has no parent folder to hold a record of it, so its attributes come from the drive's
// type. Other entries are looked up in their parent folder's metadata. The callers check first
// that the entry exists.
DWORD AttributesOf(const paths::Resolved& r) {
    if (r.isRoot) {
        const Drive* d = CurrentMachine().FindDrive(r.drive);
        // An NTFS root shows as hidden and system; FAT roots have no attributes of their own.
        return d && d->type == DRIVE_FIXED
                   ? FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
                   : FILE_ATTRIBUTE_DIRECTORY;
    }
    const FolderMeta meta(r.hostParent);
    return EffectiveAttributes(meta.Find(r.hostName), r.isDirectory);
}

// Resolves the stored Windows path afresh and compares host files, so the current directory is
// recognised under another spelling too.
bool IsCurrentDirectory(const fs::path& host) {
    paths::Resolved cwd;
    return paths::Resolve(CurrentMachine().currentDirectory, cwd) == 0 && cwd.exists &&
           SameFile(cwd.host, host);
}

// Copies the bytes of one host file to another; false on a host failure.
bool CopyBytes(const fs::path& from, const fs::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    // An existing target is emptied and rewritten in place. It therefore keeps its inode, which is
    // what the open-file records are keyed by.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n == 0)
            break;
        // A short write counts as a failure; the loop does not try to write the rest.
        if (n < 0 || ::write(out, buf, static_cast<std::size_t>(n)) != n) {
            ok = false;
            break;
        }
    }
    ::close(in);
    ::close(out);
    return ok;
}

void CopyLastWriteTime(const fs::path& from, const fs::path& to) {
    struct stat st;
    if (::stat(from.c_str(), &st) != 0)
        return;
    // utimensat takes the access time first and the write time second; both get the source's write
    // time. Without this the copy would carry the time of copying.
    timespec times[2];
    times[0] = st.st_mtim;
    times[1] = st.st_mtim;
    ::utimensat(AT_FDCWD, to.c_str(), times, 0);
}

} // namespace

// Makes its checks first, then reserves the space, renames on the host, and updates the metadata
// last, so a refused move leaves both folders as they were. Returns 0 or a Win32 error without
// setting the last error itself; MoveFileA does that through Fail.
DWORD MoveEntry(std::string_view fromPath, std::string_view toPath, ExistingTarget existing,
                OtherDrive otherDrive) {
    paths::Resolved from;
    if (const DWORD e = paths::Resolve(fromPath, from))
        return e;
    if (!from.exists)
        return ERROR_FILE_NOT_FOUND;
    if (from.isRoot)
        return ERROR_ACCESS_DENIED;
    paths::Resolved to;
    if (const DWORD e = paths::Resolve(toPath, to))
        return e;
    if (to.isRoot)
        return ERROR_ACCESS_DENIED;
    // Renaming a file to another letter case of its own name is allowed.
    const bool sameEntry =
        to.exists && SameFile(from.host, to.host) && from.hostParent == to.hostParent;
    // Moving a.txt to A.TXT finds the file itself as its target, so it is neither refused as
    // existing nor counted as replaced. The parent folder must match too: a second host link in
    // another folder is a separate entry.
    const bool replacing = to.exists && !sameEntry;
    std::string replacedName; // host name of the file that is replaced
    std::uint64_t replacedSize = 0;
    if (replacing) {
        if (existing == ExistingTarget::Refuse)
            return ERROR_ALREADY_EXISTS;
        // Only a file is replaced, and only one that could be deleted.
        if (to.isDirectory || from.isDirectory)
            return ERROR_ACCESS_DENIED;
        if (AttributesOf(to) & FILE_ATTRIBUTE_READONLY)
            return ERROR_ACCESS_DENIED;
        // Asks for DELETE while sharing everything, so an open of the target stands in the way
        // only when its own sharing leaves out FILE_SHARE_DELETE.
        if (const DWORD e = CheckSharing(to.host, DELETE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
            return e;
        // Kept now, because to.hostName may be rewritten below while the removal and the metadata
        // still need the name on the host.
        replacedName = to.hostName;
        replacedSize = HostSize(to.host);
    }
    // The entry that takes the place of another gets the name as written, as a new name
    // does; one reached through its short name keeps its long name.
    if (sameEntry || (replacing && charset::EqualNoCase(to.name, to.path.parts.back()))) {
        to.hostName = charset::AnsiToUtf8(to.path.parts.back());
        to.host = to.hostParent / to.hostName;
    }
    const bool crossDrive = from.drive != to.drive;
    // A folder never changes drives, as the copying below handles the bytes of a single file.
    if (crossDrive && (from.isDirectory || otherDrive == OtherDrive::Refuse))
        return ERROR_NOT_SAME_DEVICE;
    if (from.isDirectory) {
        // The closing slash keeps neighbours apart: /x/ab may move to /x/abc, but not to /x/ab/c,
        // which lies inside itself.
        const std::string a = from.host.string() + "/";
        if (to.host.string().compare(0, a.size(), a) == 0)
            return ERROR_SHARING_VIOLATION;
    }
    if (const DWORD e =
            CheckSharing(from.host, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
        return e;

    Machine& m = CurrentMachine();
    const std::uint64_t size = from.isDirectory ? 0 : HostSize(from.host);
    const auto replacedClusters =
        static_cast<std::int64_t>(replacing ? m.ClusterRound(to.drive, replacedSize) : 0);
    // Across drives the target gains the new file and loses the replaced one: with 4096-byte
    // clusters, 5000 bytes over 3000 cost 8192 - 4096 = 4096. Within one drive nothing is charged
    // here; the replaced file's clusters are given back after the rename.
    const std::int64_t charge =
        crossDrive ? static_cast<std::int64_t>(m.ClusterRound(to.drive, size)) - replacedClusters
                   : 0;
    // Reserved before the host is touched, so a full drive changes nothing. A failed rename
    // returns the same amount.
    if (!m.ChargeSpace(to.drive, charge))
        return ERROR_DISK_FULL;

    FolderMeta source(from.hostParent);
    // Must run while the folder still has its old contents, so it comes before the unlink and the
    // rename.
    source.FreezeShortNames();
    EntryMeta carried;
    // Copied by value, because source.Erase below removes the record this pointer refers to.
    if (const EntryMeta* e = source.Find(from.hostName))
        carried = *e;
    // The renamed entry is given a short name for its new name.
    carried.shortName.clear();

    const bool sameFolder = from.hostParent == to.hostParent;
    FolderMeta target(to.hostParent);
    if (!sameFolder)
        target.FreezeShortNames();

    // A replaced file under another letter case than the new name goes first; under the
    // same name the host's rename replaces it.
    if (replacing && replacedName != to.hostName)
        ::unlink((to.hostParent / replacedName).c_str());
    if (::rename(from.host.c_str(), to.host.c_str()) != 0) {
        // The host's rename cannot cross file systems and reports EXDEV. The bytes are then copied
        // and the source is removed only after that has succeeded.
        if (errno != EXDEV || !CopyBytes(from.host, to.host)) {
            m.ChargeSpace(to.drive, -charge);
            return ERROR_ACCESS_DENIED;
        }
        CopyLastWriteTime(from.host, to.host);
        ::unlink(from.host.c_str());
    }
    // Across drives the source drive gets its clusters back. Within one drive the only space won
    // is the replaced file's, which is zero when nothing was replaced.
    if (crossDrive)
        m.ChargeSpace(from.drive, -static_cast<std::int64_t>(m.ClusterRound(from.drive, size)));
    else
        m.ChargeSpace(to.drive, -replacedClusters);
    m.SaveDrives();

    // Within one folder all edits go through the one source object. Saving two objects for the
    // same folder could let the later save undo the earlier one.
    FolderMeta& dest = sameFolder ? source : target;
    // The old records go before the new one is written. A replaced file can have exactly the new
    // name, and erasing it afterwards would drop the carried attributes and times.
    source.Erase(from.hostName);
    if (replacing)
        dest.Erase(replacedName);
    if (!carried.empty())
        dest.At(to.hostName) = carried;
    dest.Added(to.hostName, from.isDirectory);
    if (!sameFolder)
        source.Save();
    dest.Save();
    return 0;
}

} // namespace sim

using namespace sim;

extern "C" {

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES) {
    if (!lpPathName)
        return Fail(ERROR_INVALID_PARAMETER);
    paths::Resolved r;
    if (const DWORD e = paths::Resolve(lpPathName, r))
        return Fail(e);
    if (r.isRoot)
        return Fail(ERROR_ACCESS_DENIED);
    if (r.exists)
        return Fail(ERROR_ALREADY_EXISTS);
    FolderMeta meta(r.hostParent);
    meta.FreezeShortNames();
    // ENOENT means that the parent folder is missing, which callers can tell from other refusals.
    // The metadata is saved only once the folder exists.
    if (::mkdir(r.host.c_str(), 0755) != 0)
        return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
    meta.Added(r.hostName, true);
    meta.Save();
    return TRUE;
}

BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName) {
    if (!lpPathName)
        return Fail(ERROR_INVALID_PARAMETER);
    paths::Resolved r;
    if (const DWORD e = paths::Resolve(lpPathName, r))
        return Fail(e);
    if (!r.exists)
        return Fail(ERROR_FILE_NOT_FOUND);
    if (!r.isDirectory)
        return Fail(ERROR_DIRECTORY);
    if (r.isRoot)
        return Fail(ERROR_ACCESS_DENIED);
    if (AttributesOf(r) & FILE_ATTRIBUTE_READONLY)
        return Fail(ERROR_ACCESS_DENIED);
    if (!ListFolder(r.host).empty())
        return Fail(ERROR_DIR_NOT_EMPTY);
    // The process holds its current directory open, so that folder cannot go.
    if (IsCurrentDirectory(r.host))
        return Fail(ERROR_SHARING_VIOLATION);
    // Deletion is asked for but not shared, so a handle that itself holds DELETE access also
    // blocks the removal.
    if (const DWORD e = CheckSharing(r.host, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE))
        return Fail(e);
    FolderMeta meta(r.hostParent);
    meta.FreezeShortNames();
    std::error_code ec;
    // The simulator's own metadata file would make rmdir fail on a folder the program sees as
    // empty, so it goes first. A folder without one is fine, as the error code is not looked at.
    fs::remove(r.host / paths::kMetaFileName, ec);
    if (::rmdir(r.host.c_str()) != 0)
        return Fail(ERROR_ACCESS_DENIED);
    meta.Erase(r.hostName);
    meta.Save();
    return TRUE;
}

// A file open in the process with delete sharing is deleted when its last handle closes;
// until then its name stays and cannot be opened (ERROR_ACCESS_DENIED), as on NT.
BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
    if (!lpFileName)
        return Fail(ERROR_INVALID_PARAMETER);
    // An empty name is answered here and never reaches the path code.
    if (!*lpFileName)
        return Fail(ERROR_PATH_NOT_FOUND);
    paths::Resolved r;
    if (const DWORD e = paths::Resolve(lpFileName, r))
        return Fail(e);
    if (!r.exists)
        return Fail(ERROR_FILE_NOT_FOUND);
    // A folder is refused as access denied, a file written with a trailing backslash as an invalid
    // name.
    if (r.isDirectory || r.path.trailingBackslash)
        return Fail(r.isDirectory ? ERROR_ACCESS_DENIED : ERROR_INVALID_NAME);
    if ((AttributesOf(r) & FILE_ATTRIBUTE_READONLY) || IsDeletePending(r.host))
        return Fail(ERROR_ACCESS_DENIED);
    if (const DWORD e =
            CheckSharing(r.host, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
        return Fail(e);
    // A file that is open is only marked. The FileObject destructor unlinks it, erases its record
    // and returns its space when the last handle closes, so none of that may happen here as well.
    if (MarkDeletePending(r.host))
        return TRUE;
    // Read before the unlink, since the space given back below depends on it.
    const std::uint64_t size = HostSize(r.host);
    FolderMeta meta(r.hostParent);
    meta.FreezeShortNames();
    if (::unlink(r.host.c_str()) != 0)
        return Fail(ERROR_ACCESS_DENIED);
    meta.Erase(r.hostName);
    meta.Save();
    Machine& m = CurrentMachine();
    m.ChargeSpace(r.drive, -static_cast<std::int64_t>(m.ClusterRound(r.drive, size)));
    m.SaveDrives();
    return TRUE;
}

// The two policies passed to MoveEntry make this call: an existing target is refused, and a file
// may go to another drive.
BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
    if (!lpExistingFileName || !lpNewFileName)
        return Fail(ERROR_INVALID_PARAMETER);
    if (const DWORD e =
            MoveEntry(lpExistingFileName, lpNewFileName, ExistingTarget::Refuse, OtherDrive::Copy))
        return Fail(e);
    return TRUE;
}

BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
    if (!lpExistingFileName || !lpNewFileName)
        return Fail(ERROR_INVALID_PARAMETER);
    paths::Resolved from;
    if (const DWORD e = paths::Resolve(lpExistingFileName, from))
        return Fail(e);
    if (!from.exists)
        return Fail(ERROR_FILE_NOT_FOUND);
    if (from.isDirectory)
        return Fail(ERROR_ACCESS_DENIED);
    // Opens the source like a reader that shares reading only, so a file that a handle holds open
    // for writing cannot be copied.
    if (const DWORD e = CheckSharing(from.host, GENERIC_READ, FILE_SHARE_READ))
        return Fail(e);
    paths::Resolved to;
    if (const DWORD e = paths::Resolve(lpNewFileName, to))
        return Fail(e);
    if (to.exists) {
        if (bFailIfExists)
            return Fail(ERROR_FILE_EXISTS);
        if (to.isDirectory || (AttributesOf(to) & FILE_ATTRIBUTE_READONLY))
            return Fail(ERROR_ACCESS_DENIED);
        // This must come before CopyBytes: opening the target truncates it, so copying a file onto
        // itself would empty it.
        if (SameFile(from.host, to.host))
            return Fail(ERROR_SHARING_VIOLATION);
        // The target is written without sharing, so another handle that can read or write it
        // blocks the copy.
        if (const DWORD e = CheckSharing(to.host, GENERIC_WRITE, 0))
            return Fail(e);
    }

    Machine& m = CurrentMachine();
    const std::uint64_t size = HostSize(from.host);
    const std::uint64_t old = to.exists ? HostSize(to.host) : 0;
    // Only the difference is charged. With 4096-byte clusters, 3000 bytes over 10000 give 4096 -
    // 12288 = -8192, which returns space.
    const auto charge = static_cast<std::int64_t>(m.ClusterRound(to.drive, size)) -
                        static_cast<std::int64_t>(m.ClusterRound(to.drive, old));
    if (!m.ChargeSpace(to.drive, charge))
        return Fail(ERROR_DISK_FULL);

    FolderMeta target(to.hostParent);
    target.FreezeShortNames();
    if (!CopyBytes(from.host, to.host)) {
        m.ChargeSpace(to.drive, -charge);
        return Fail(ERROR_ACCESS_DENIED);
    }
    CopyLastWriteTime(from.host, to.host);
    // The copy keeps the source's attributes and is marked for archiving.
    const FolderMeta source(from.hostParent);
    // NORMAL and DIRECTORY are taken out because they describe the entry and are not attributes to
    // store.
    const DWORD attrs = EffectiveAttributes(source.Find(from.hostName), false) &
                        ~(FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_DIRECTORY);
    if (!to.exists)
        target.Added(to.hostName, false);
    EntryMeta& dest = target.At(to.hostName);
    // Archive alone is a file's default and is stored as no value, hence the reset below. A
    // read-only source gives 0x01 | 0x20 = 0x21, which is kept.
    dest.attributes = attrs | FILE_ATTRIBUTE_ARCHIVE;
    // Without stored times, GetFileTime reports the write time for both, so no times of an
    // overwritten file show through.
    dest.creationTime.reset();
    dest.accessTime.reset();
    if (*dest.attributes == FILE_ATTRIBUTE_ARCHIVE)
        dest.attributes.reset();
    target.Save();
    m.SaveDrives();
    return TRUE;
}

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
    if (!lpFileName) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    paths::Resolved r;
    if (const DWORD e = paths::Resolve(lpFileName, r)) {
        ::SetLastError(e);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (!r.exists) {
        ::SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (r.path.trailingBackslash && !r.isDirectory) {
        ::SetLastError(ERROR_INVALID_NAME);
        return INVALID_FILE_ATTRIBUTES;
    }
    // The host file is still there until its last handle closes, so existence alone would give a
    // wrong answer.
    if (IsDeletePending(r.host)) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(r);
}

BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
    if (!lpFileName)
        return Fail(ERROR_INVALID_PARAMETER);
    paths::Resolved r;
    if (const DWORD e = paths::Resolve(lpFileName, r))
        return Fail(e);
    if (!r.exists)
        return Fail(ERROR_FILE_NOT_FOUND);
    if (r.isRoot)
        return Fail(ERROR_ACCESS_DENIED);
    // FILE_ATTRIBUTE_NORMAL alone clears everything; the directory bit cannot be set.
    const DWORD stored = dwFileAttributes &
                         (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                          FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY);
    FolderMeta meta(r.hostParent);
    EntryMeta& m = meta.At(r.hostName);
    // A value equal to the default is not stored: archive for a file, nothing for a folder. A file
    // set to FILE_ATTRIBUTE_NORMAL has 0 here, which differs from its default and is therefore
    // stored.
    if (!r.isDirectory && stored == FILE_ATTRIBUTE_ARCHIVE)
        m.attributes.reset();
    else if (r.isDirectory && stored == 0)
        m.attributes.reset();
    else
        m.attributes = stored;
    if (!meta.Save())
        return Fail(ERROR_ACCESS_DENIED);
    return TRUE;
}

DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer,
                              LPSTR* lpFilePart) {
    if (!lpFileName) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string full;
    if (const DWORD e = paths::GetFull(lpFileName, full)) {
        ::SetLastError(e);
        return 0;
    }
    const DWORD result = CopyOut(full, lpBuffer, nBufferLength);
    // A DOS device name ("nul.txt" as \\.\nul) has no file part, as on NT.
    const bool dosDevice = !std::string_view(lpFileName).starts_with("\\\\") &&
                           !paths::DosDeviceName(lpFileName).empty();
    if (result < nBufferLength && lpFilePart) {
        // In "C:\a\b.txt" the last backslash is at 4, so the file part starts at 5. "C:\a\" ends
        // in its backslash and gives NULL.
        const auto slash = full.rfind('\\');
        *lpFilePart = (dosDevice || slash == std::string::npos || slash + 1 == full.size())
                          ? nullptr
                          : lpBuffer + slash + 1;
    }
    return result;
}

// The short form of a path keeps the path's own form (relative stays relative) and
// replaces every component that has a short name by it.
DWORD WINAPI GetShortPathNameA(LPCSTR lpszLongPath, LPSTR lpszShortPath, DWORD cchBuffer) {
    if (!lpszLongPath) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string in(lpszLongPath);
    for (char& c : in)
        if (c == '/')
            c = '\\';
    if (in.empty()) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (in.size() >= 2 && in[0] == '\\' && in[1] == '\\') {
        ::SetLastError(ERROR_BAD_NETPATH);
        return 0;
    }
    // The drive and the root's backslash are copied unchanged. The components start at 3 in "C:\a"
    // and at 2 in "C:a".
    std::size_t pos = 0;
    if (in.size() >= 2 && in[1] == ':')
        pos = 2;
    if (pos < in.size() && in[pos] == '\\')
        ++pos;
    std::string out = in.substr(0, pos);
    // Two texts grow side by side: probe with the names as given, which is what gets resolved, and
    // out with the short names, which is what the caller gets.
    std::string probe = out;
    while (pos < in.size()) {
        std::size_t end = in.find('\\', pos);
        if (end == std::string::npos)
            end = in.size();
        const std::string part = in.substr(pos, end - pos);
        // Also true when only a closing backslash follows: in "C:\a\" the component "a" ends at 4,
        // and the size less one is 4. It decides whether a missing entry is reported as a file or
        // as a path.
        const bool last = end >= in.size() - 1;
        probe += part;
        // Dots and the empty component between doubled backslashes have no short name. They are
        // copied as written but still extend probe, so later components resolve from the right
        // folder.
        if (!part.empty() && part != "." && part != "..") {
            paths::Resolved r;
            const DWORD e = paths::Resolve(probe.empty() ? "." : probe, r);
            if (e || !r.exists) {
                ::SetLastError(e ? e : (last ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND));
                return 0;
            }
            std::string shortName;
            if (!r.isRoot) {
                const FolderMeta meta(r.hostParent);
                shortName = meta.ShortNameOf(r.hostName);
            }
            out += shortName.empty() ? part : shortName;
        } else {
            out += part;
        }
        // The backslash is added only where the input had one, so a trailing one is kept and none
        // is invented.
        if (end < in.size()) {
            out += '\\';
            probe += '\\';
        }
        pos = end + 1;
    }
    return CopyOut(out, lpszShortPath, cchBuffer);
}

DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
    return CopyOut(CurrentMachine().currentDirectory, lpBuffer, nBufferLength);
}

BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName) {
    if (!lpPathName)
        return Fail(ERROR_INVALID_PARAMETER);
    paths::Resolved r;
    if (const DWORD e = paths::Resolve(lpPathName, r))
        return Fail(e);
    if (!r.exists)
        return Fail(ERROR_FILE_NOT_FOUND);
    if (!r.isDirectory)
        return Fail(ERROR_DIRECTORY);
    // Stored without a closing backslash: "C:\TEMP\" becomes "C:\TEMP". A root such as "C:\" is
    // three characters long and keeps its own.
    std::string full = r.path.full;
    if (full.size() > 3 && full.back() == '\\')
        full.pop_back();
    // Only the simulated machine's record changes; the host process stays in its own working
    // directory.
    CurrentMachine().currentDirectory = full;
    return TRUE;
}

UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
    return CopyOut(CurrentMachine().system().windowsDirectory, lpBuffer, uSize);
}

UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) {
    return CopyOut(CurrentMachine().system().systemDirectory, lpBuffer, uSize);
}

DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
    std::string temp = CurrentMachine().system().tempDirectory;
    // Callers append a file name directly to this path, so it has to end in a backslash. The
    // returned length counts it.
    if (temp.empty() || temp.back() != '\\')
        temp += '\\';
    return CopyOut(temp, lpBuffer, nBufferLength);
}

} // extern "C"
