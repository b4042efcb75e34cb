// CreateFileA and the calls on file handles, and _stat.
#include "sim/kernel/files.h"

#include "sim/kernel/charset.h"
#include "sim/kernel/console.h"
#include "sim/kernel/device_io.h"
#include "sim/kernel/filetime.h"
#include "sim/kernel/handles.h"
#include "sim/kernel/machine.h"
#include "sim/kernel/meta.h"
#include "sim/kernel/paths.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// <sys/stat.h> names the host's time members by macro; the Windows structure of _stat
// below uses the plain names.
#undef st_atime
#undef st_mtime
#undef st_ctime

namespace sim {
namespace fs = std::filesystem;

namespace {

// The attributes a caller may give to a file. The other bits of dwFlagsAndAttributes are open
// flags and must not reach the stored metadata.
constexpr DWORD kAttributeBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                 FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                 FILE_ATTRIBUTE_TEMPORARY;

// A program holding a file open ([locks]) is taken to hold it as a loaded program or DLL
// is held: for reading, sharing reads only.
constexpr DWORD kLockAccess = FILE_READ_DATA | FILE_EXECUTE;
constexpr DWORD kLockShare = FILE_SHARE_READ;

// Device and inode name the host file itself, so opens through different spellings meet in the
// same FileNode. The ordering is what std::map needs of its key.
struct FileId {
    dev_t dev;
    ino_t ino;
    bool operator<(const FileId& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};

// The access is stored with its generic rights already mapped, because the sharing test looks at
// the specific bits only.
struct OpenRecord {
    DWORD access;
    DWORD share;
};

// What the process knows about one open file, shared by all its handles.
struct FileNode {
    // These point at the record_ member of each live FileObject. The constructor adds the pointer
    // and the destructor removes it, so the objects must not move in memory in between.
    std::vector<const OpenRecord*> opens;
    // The size as every handle on the file sees it. Code that writes or resizes through a handle
    // must keep it up to date, since GetFileSize and FILE_END read it without asking the host.
    std::uint64_t size = 0;
    // Deleted while open: the name stays until the last handle closes, and cannot be
    // opened meanwhile, as on NT.
    bool deletePending = false;
};

std::map<FileId, FileNode>& Nodes() {
    static std::map<FileId, FileNode> nodes;
    return nodes;
}

// False when the host file cannot be examined; the callers then treat it as neither open nor
// locked.
bool IdOf(const fs::path& host, FileId& id) {
    struct stat st;
    if (::stat(host.c_str(), &st) != 0)
        return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

// Resolves each lock entry again on every call, so a locked file that appears later is noticed. An
// entry that does not resolve or does not exist locks nothing.
bool IsLockedByOtherProgram(const FileId& id) {
    for (const std::string& lock : CurrentMachine().locks()) {
        paths::Resolved r;
        FileId lockId;
        if (paths::Resolve(lock, r) == 0 && r.exists && IdOf(r.host, lockId) &&
            lockId.dev == id.dev && lockId.ino == id.ino)
            return true;
    }
    return false;
}

// The file pointer is the host descriptor's offset. It is also kept here, shared with
// duplicates (whose descriptors share the offset), so that a write can tell whether it
// makes the file longer without asking the host where it is.
class FileObject : public KernelObject {
public:
    // Takes over fd, which the destructor closes, and enters this open in the file's node,
    // creating the node on the first open. DuplicateHandle passes the original's pointer; any
    // other open starts its own at 0.
    FileObject(int fd, const paths::Resolved& where, DWORD access, DWORD share, DWORD flags,
               const FileId& id, std::shared_ptr<std::uint64_t> pointer = nullptr)
        : fd_(fd), host_(where.host), hostDir_(where.hostParent), hostName_(where.hostName),
          drive_(where.drive), id_(id), flags_(flags), isDirectory_(where.isDirectory),
          pointer_(pointer ? std::move(pointer) : std::make_shared<std::uint64_t>(0)) {
        record_ = {access, share};
        FileNode& node = Nodes()[id_];
        node.opens.push_back(&record_);
        // Taken from the host on each open, so a truncation just done by CreateFileA also reaches
        // the handles that were open before.
        struct stat st;
        if (::fstat(fd_, &st) == 0)
            node.size = static_cast<std::uint64_t>(st.st_size);
    }

    // Closes the descriptor and takes this open out of the node before it does any work on the
    // file. What follows depends on whether this was the last open of the file.
    ~FileObject() override {
        ::close(fd_);
        auto& nodes = Nodes();
        auto it = nodes.find(id_);
        bool deletePending = false;
        if (it != nodes.end()) {
            std::erase(it->second.opens, &record_);
            if (it->second.opens.empty()) {
                // Read before the erase, which destroys the node and the flag with it. With other
                // opens left the flag stays in the node for a later close.
                deletePending = it->second.deletePending;
                nodes.erase(it);
            }
        }
        // The null device has no metadata and no drive, so nothing below applies to it.
        if (isDevice_)
            return;
        // A file about to be deleted for good needs no archive attribute.
        if (written_ && !deletePending)
            MarkArchive();
        if ((flags_ & FILE_FLAG_DELETE_ON_CLOSE) || deletePending)
            DeleteNow();
        // Writes and resizes change the drive's free space without saving it, so closing the
        // handle does.
        CurrentMachine().SaveDrives();
    }

    // The null device: a host device, on no drive, that keeps nothing.
    void MarkDevice() { isDevice_ = true; }

    DWORD access() const { return record_.access; }
    DWORD share() const { return record_.share; }
    int fd() const { return fd_; }
    char drive() const { return drive_; }
    bool isDirectory() const { return isDirectory_; }
    const fs::path& hostDir() const { return hostDir_; }
    const std::string& hostName() const { return hostName_; }
    // The index operator would create an empty node for an unknown file, but the constructor has
    // entered this one and it stays as long as the object lives.
    FileNode& node() { return Nodes()[id_]; }
    void MarkWritten() { written_ = true; }
    std::uint64_t pointer() const { return *pointer_; }
    void SetPointer(std::uint64_t pos) { *pointer_ = pos; }
    const std::shared_ptr<std::uint64_t>& sharedPointer() const { return pointer_; }

private:
    // Writing a file gives it the archive attribute again, as NT does.
    void MarkArchive() {
        FolderMeta meta(hostDir_);
        const EntryMeta* m = meta.Find(hostName_);
        // No stored attributes stands for the default, which includes archive already. Only a
        // stored value without the bit changes: hidden, 0x02, becomes 0x22.
        if (!m || !m->attributes || (*m->attributes & FILE_ATTRIBUTE_ARCHIVE))
            return;
        meta.At(hostName_).attributes = *m->attributes | FILE_ATTRIBUTE_ARCHIVE;
        meta.Save();
    }

    void DeleteNow() {
        // The size is taken before the unlink, as the space to give back is worked out from it. If
        // the file has already gone, nothing is credited or erased.
        struct stat st;
        if (::stat(host_.c_str(), &st) != 0)
            return;
        FolderMeta meta(hostDir_);
        meta.FreezeShortNames();
        // Space and record are given up only when the host has really removed the file.
        if (::unlink(host_.c_str()) == 0) {
            CurrentMachine().ChargeSpace(drive_,
                                         -static_cast<std::int64_t>(CurrentMachine().ClusterRound(
                                             drive_, static_cast<std::uint64_t>(st.st_size))));
            meta.Erase(hostName_);
        }
        meta.Save();
    }

    int fd_;
    fs::path host_;
    fs::path hostDir_;
    std::string hostName_;
    char drive_;
    FileId id_;
    DWORD flags_;
    bool isDirectory_;
    std::shared_ptr<std::uint64_t> pointer_;
    // Set by a write of at least one byte or by SetEndOfFile; it makes the destructor restore the
    // archive attribute.
    bool written_ = false;
    bool isDevice_ = false;
    OpenRecord record_{};
};

HANDLE OpenNullDevice(DWORD access, DWORD share, DWORD flags) {
    // Opened for both directions whatever was asked for. ReadFile and WriteFile check the rights
    // against the recorded access, not the descriptor.
    const int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        ::SetLastError(ERROR_GEN_FAILURE);
        return INVALID_HANDLE_VALUE;
    }
    // Filled in by hand to satisfy the constructor. No sharing check is made either, so opens of
    // the null device never refuse one another.
    paths::Resolved where;
    where.host = "/dev/null";
    where.hostParent = "/dev";
    where.hostName = "null";
    struct stat st;
    ::fstat(fd, &st);
    auto object = std::make_unique<FileObject>(
        fd, where, access, share, flags & ~FILE_FLAG_DELETE_ON_CLOSE, FileId{st.st_dev, st.st_ino});
    // Without this mark the destructor would go on to the file steps and look for metadata beside
    // the host's device.
    object->MarkDevice();
    HANDLE h = InsertHandle(std::move(object));
    ::SetLastError(NO_ERROR);
    return h;
}

// Sets the last error itself, so callers just return on null. ReadFile and WriteFile look the
// handle up directly, because one that is no file may still be a device.
FileObject* FileOf(HANDLE h) {
    auto* f = LookupHandleAs<FileObject>(h);
    if (!f)
        ::SetLastError(ERROR_INVALID_HANDLE);
    return f;
}

DWORD ErrorFromErrno(int e) {
    switch (e) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    default:
        return ERROR_GEN_FAILURE;
    }
}

HANDLE FailHandle(DWORD error) {
    ::SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

// Changes a file's size from `from` to `to`, charging or crediting the drive's clusters.
bool ChargeResize(char drive, std::uint64_t from, std::uint64_t to) {
    Machine& m = CurrentMachine();
    // Works in whole clusters, so growth inside the last one is free: with 4096-byte clusters, 100
    // to 4000 bytes charges 0 and 4000 to 5000 charges 4096. False means the drive could not take
    // the change.
    const auto before = static_cast<std::int64_t>(m.ClusterRound(drive, from));
    const auto after = static_cast<std::int64_t>(m.ClusterRound(drive, to));
    return m.ChargeSpace(drive, after - before);
}

} // namespace

// Turns generic rights into the specific bits that the access and sharing tests use. Specific bits
// pass through unchanged, so mapping a value twice gives the same result; CheckSharing relies on
// this when CreateFileA hands it mapped access.
DWORD MapGenericAccess(DWORD access) {
    DWORD mapped = access & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
    if (access & (GENERIC_READ | GENERIC_ALL))
        mapped |= FILE_READ_DATA | FILE_READ_ATTRIBUTES | FILE_READ_EA | READ_CONTROL;
    if (access & (GENERIC_WRITE | GENERIC_ALL))
        mapped |= FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_ATTRIBUTES | FILE_WRITE_EA;
    if (access & (GENERIC_EXECUTE | GENERIC_ALL))
        mapped |= FILE_EXECUTE | FILE_READ_ATTRIBUTES;
    if (access & GENERIC_ALL)
        mapped |= DELETE;
    return mapped;
}

// The test runs both ways: each side's access must be allowed by the other side's sharing. A
// reader sharing only reads conflicts with a writer that shares everything, because the reader
// does not share writing.
bool SharingConflicts(DWORD access, DWORD share, DWORD otherAccess, DWORD otherShare) {
    if (!(access & kDataBits) || !(otherAccess & kDataBits))
        return false;
    if ((access & kReadBits) && !(otherShare & FILE_SHARE_READ))
        return true;
    if ((access & kWriteBits) && !(otherShare & FILE_SHARE_WRITE))
        return true;
    if ((access & DELETE) && !(otherShare & FILE_SHARE_DELETE))
        return true;
    if ((otherAccess & kReadBits) && !(share & FILE_SHARE_READ))
        return true;
    if ((otherAccess & kWriteBits) && !(share & FILE_SHARE_WRITE))
        return true;
    if ((otherAccess & DELETE) && !(share & FILE_SHARE_DELETE))
        return true;
    return false;
}

// Opens that ask for no data access (only attributes, or nothing) are not checked against
// other opens, as on NT: such a handle cannot read, write or delete.
DWORD CheckSharing(const fs::path& host, DWORD access, DWORD share) {
    access = MapGenericAccess(access);
    if (!(access & kDataBits))
        return 0;
    FileId id;
    // A file that is not on the host cannot be open, so there is nothing to conflict with.
    if (!IdOf(host, id))
        return 0;
    const auto it = Nodes().find(id);
    if (it != Nodes().end())
        for (const OpenRecord* r : it->second.opens)
            if (SharingConflicts(access, share, r->access, r->share))
                return ERROR_SHARING_VIOLATION;
    // The bit test comes first because the lock search resolves every lock's path. A reader that
    // shares reading passes without that search.
    if (SharingConflicts(access, share, kLockAccess, kLockShare) && IsLockedByOtherProgram(id))
        return ERROR_SHARING_VIOLATION;
    return 0;
}

bool IsDeletePending(const fs::path& host) {
    FileId id;
    if (!IdOf(host, id))
        return false;
    const auto it = Nodes().find(id);
    return it != Nodes().end() && it->second.deletePending;
}

// True means the file is open and will go when its last handle closes. False tells DeleteFileA to
// unlink it at once.
bool MarkDeletePending(const fs::path& host) {
    FileId id;
    if (!IdOf(host, id))
        return false;
    const auto it = Nodes().find(id);
    if (it == Nodes().end() || it->second.opens.empty())
        return false;
    it->second.deletePending = true;
    return true;
}

void FlushOpenFileState() {
    CurrentMachine().FlushDrives();
}

} // namespace sim

using namespace sim;

extern "C" {

// Names of devices are sorted out first, then the file is checked against the disposition, its
// attributes and other opens, and only after that is it opened, emptied or created. Success sets
// the last error too. The security attributes and the template handle are ignored.
HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE) {
    // No name is no path, as NT reports it.
    if (!lpFileName || !*lpFileName)
        return FailHandle(ERROR_PATH_NOT_FOUND);
    // The five dispositions are consecutive, CREATE_NEW (1) to TRUNCATE_EXISTING (5), so a range
    // test covers them.
    if (dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING)
        return FailHandle(ERROR_INVALID_PARAMETER);
    // NUL in any folder and with any extension, and \\.\NUL, is the null device: writes
    // vanish, reads end at once. The other DOS devices are not on the machine.
    if (std::string full; paths::GetFull(lpFileName, full) == 0 && full.starts_with("\\\\.\\") &&
                          charset::EqualNoCase(full.substr(4), "NUL"))
        return OpenNullDevice(MapGenericAccess(dwDesiredAccess), dwShareMode, dwFlagsAndAttributes);
    // "\\.\NAME" names a device of a loaded driver, not a file.
    if (std::string_view(lpFileName).starts_with("\\\\.\\"))
        return devices::OpenDevice(lpFileName + 4, dwDesiredAccess, dwShareMode,
                                   dwFlagsAndAttributes, dwCreationDisposition);
    // From here on only specific bits are tested; the device call above still gets the access as
    // the caller gave it.
    const DWORD access = MapGenericAccess(dwDesiredAccess);
    const bool wantsWrite = access & kWriteBits;
    // Checked before the path is looked at, and by the one right that counts: append access alone
    // does not allow truncating.
    if (dwCreationDisposition == TRUNCATE_EXISTING && !(access & FILE_WRITE_DATA))
        return FailHandle(ERROR_INVALID_PARAMETER);

    paths::Resolved where;
    if (const DWORD e = paths::Resolve(lpFileName, where))
        return FailHandle(e);
    if (!where.parentExists)
        return FailHandle(ERROR_PATH_NOT_FOUND);
    if (where.path.trailingBackslash && where.exists && !where.isDirectory)
        return FailHandle(ERROR_INVALID_NAME);

    const DWORD requested = dwFlagsAndAttributes & kAttributeBits;
    int fd = -1;
    DWORD lastError = NO_ERROR;

    if (where.exists) {
        if (dwCreationDisposition == CREATE_NEW)
            return FailHandle(ERROR_FILE_EXISTS);
        if (IsDeletePending(where.host))
            return FailHandle(ERROR_ACCESS_DENIED);
        if (where.isDirectory) {
            // A folder opens only for its attributes and times, and only when asked for
            // with backup semantics.
            if (!(dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || wantsWrite ||
                (dwCreationDisposition != OPEN_EXISTING && dwCreationDisposition != OPEN_ALWAYS))
                return FailHandle(ERROR_ACCESS_DENIED);
        }
        FolderMeta meta(where.hostParent);
        const DWORD attrs = EffectiveAttributes(meta.Find(where.hostName), where.isDirectory);
        // Both empty an existing file, so both need the checks for writing even when the caller
        // asked only to read.
        const bool truncates =
            dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING;
        // A read-only file refuses delete access and emptying as well as writing. For a folder the
        // attribute does not hinder an open.
        if (!where.isDirectory && (attrs & FILE_ATTRIBUTE_READONLY) &&
            (wantsWrite || truncates || (access & DELETE)))
            return FailHandle(ERROR_ACCESS_DENIED);
        // Overwriting a hidden or system file must keep those attributes.
        if (dwCreationDisposition == CREATE_ALWAYS &&
            (((attrs & FILE_ATTRIBUTE_HIDDEN) && !(requested & FILE_ATTRIBUTE_HIDDEN)) ||
             ((attrs & FILE_ATTRIBUTE_SYSTEM) && !(requested & FILE_ATTRIBUTE_SYSTEM))))
            return FailHandle(ERROR_ACCESS_DENIED);
        // Must come before the file is emptied, so that a refused open leaves the contents alone.
        if (const DWORD e = CheckSharing(where.host, access, dwShareMode))
            return FailHandle(e);
        if (where.isDirectory) {
            fd = ::open(where.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } else {
            // Emptying needs a writable descriptor even when the handle is only for reading, as
            // with CREATE_ALWAYS and GENERIC_READ. The handle's recorded access still stops later
            // writes.
            fd = ::open(where.host.c_str(),
                        (wantsWrite || truncates ? O_RDWR : O_RDONLY) | O_CLOEXEC);
        }
        if (fd < 0)
            return FailHandle(ErrorFromErrno(errno));
        if (truncates) {
            struct stat st;
            ::fstat(fd, &st);
            // The size has to be read before the truncation, as it decides how many clusters go
            // back to the drive.
            ChargeResize(where.drive, static_cast<std::uint64_t>(st.st_size), 0);
            if (::ftruncate(fd, 0) != 0) {
                ::close(fd);
                return FailHandle(ErrorFromErrno(errno));
            }
        }
        if (dwCreationDisposition == CREATE_ALWAYS) {
            // CREATE_ALWAYS replaces the old attributes, so a bit not requested again is lost. The
            // earlier check has already refused to drop hidden or system this way.
            meta.At(where.hostName).attributes = requested | FILE_ATTRIBUTE_ARCHIVE;
            meta.Save();
        }
        // The open succeeds, but these two dispositions tell the caller through the last error
        // that the file was there before.
        if (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS)
            lastError = ERROR_ALREADY_EXISTS;
    } else {
        // A name written with a trailing backslash names a folder, and no such one is there.
        if (dwCreationDisposition == OPEN_EXISTING || dwCreationDisposition == TRUNCATE_EXISTING ||
            where.path.trailingBackslash)
            return FailHandle(ERROR_FILE_NOT_FOUND);
        FolderMeta meta(where.hostParent);
        meta.FreezeShortNames();
        // O_EXCL makes this fail if the file has appeared since the path was resolved, so this
        // branch never opens an existing file as a new one.
        fd = ::open(where.host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return FailHandle(ErrorFromErrno(errno));
        meta.Added(where.hostName, false);
        // Archive alone is the default, so such a file needs no stored attributes. Read-only,
        // 0x01, is stored as 0x21.
        if (requested != 0 && requested != FILE_ATTRIBUTE_ARCHIVE)
            meta.At(where.hostName).attributes = requested | FILE_ATTRIBUTE_ARCHIVE;
        meta.Save();
        where.exists = true;
    }

    // The identity comes from the open descriptor, so it is that of the file really opened, and it
    // exists for a file just created too.
    struct stat st;
    ::fstat(fd, &st);
    auto object = std::make_unique<FileObject>(fd, where, access, dwShareMode, dwFlagsAndAttributes,
                                               FileId{st.st_dev, st.st_ino});
    // The last error is set after this, so nothing done while the handle is made can overwrite it.
    HANDLE h = InsertHandle(std::move(object));
    ::SetLastError(lastError);
    return h;
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
    if (IsConsoleHandle(hFile)) // a standard handle: the host's stream
        return ReadConsoleHandle(hFile, lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead,
                                 lpOverlapped);
    FileObject* f = LookupHandleAs<FileObject>(hFile);
    if (!f) {
        if (devices::IsDeviceHandle(hFile)) // the driver model answers
            return devices::ReadDevice(hFile, lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead,
                                       lpOverlapped);
        return Fail(ERROR_INVALID_HANDLE);
    }
    // Cleared before the remaining checks, so a read refused by them reports no bytes.
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = 0;
    if (!lpNumberOfBytesRead && !lpOverlapped)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!(f->access() & kReadBits) || f->isDirectory())
        return Fail(ERROR_ACCESS_DENIED);
    // A NULL buffer is accepted when no bytes are asked for.
    if (!lpBuffer && nNumberOfBytesToRead)
        return Fail(ERROR_NOACCESS);
    if (lpOverlapped) {
        // OffsetHigh 1 and Offset 0 give 4294967296. With the top bit of OffsetHigh set the offset
        // is negative, and lseek refuses it. The read moves the file pointer to this place, also
        // for later calls without an OVERLAPPED.
        const off_t offset = static_cast<off_t>(lpOverlapped->Offset) |
                             (static_cast<off_t>(lpOverlapped->OffsetHigh) << 32);
        if (::lseek(f->fd(), offset, SEEK_SET) < 0)
            return Fail(ERROR_NEGATIVE_SEEK);
        f->SetPointer(static_cast<std::uint64_t>(offset));
    }
    auto* out = static_cast<char*>(lpBuffer);
    DWORD done = 0;
    // The host may return fewer bytes than asked, so this goes on until the request is filled or
    // the file ends. The end of the file is a success with a smaller count, possibly 0.
    while (done < nNumberOfBytesToRead) {
        const ssize_t n = ::read(f->fd(), out + done, nNumberOfBytesToRead - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // The host's offset has already moved past the bytes read before the failure, so the
            // kept pointer has to follow.
            f->SetPointer(f->pointer() + done);
            return Fail(ERROR_READ_FAULT);
        }
        if (n == 0)
            break;
        done += static_cast<DWORD>(n);
    }
    f->SetPointer(f->pointer() + done);
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = done;
    if (lpOverlapped) {
        // The read is finished on return, so the OVERLAPPED gets the success status and the byte
        // count at once.
        lpOverlapped->Internal = 0;
        lpOverlapped->InternalHigh = done;
    }
    ::SetLastError(NO_ERROR);
    return TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
    if (IsConsoleHandle(hFile)) // a standard handle: the host's stream
        return WriteConsoleHandle(hFile, lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten,
                                  lpOverlapped);
    FileObject* f = LookupHandleAs<FileObject>(hFile);
    if (!f) {
        if (devices::IsDeviceHandle(hFile)) // the driver model answers
            return devices::WriteDevice(hFile, lpBuffer, nNumberOfBytesToWrite,
                                        lpNumberOfBytesWritten, lpOverlapped);
        return Fail(ERROR_INVALID_HANDLE);
    }
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = 0;
    if (!lpNumberOfBytesWritten && !lpOverlapped)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!(f->access() & kWriteBits) || f->isDirectory())
        return Fail(ERROR_ACCESS_DENIED);
    if (!lpBuffer && nNumberOfBytesToWrite)
        return Fail(ERROR_NOACCESS);
    // Without an OVERLAPPED the write starts at the kept file pointer, which matches the
    // descriptor's offset, so no seek is needed below.
    const std::uint64_t pos = lpOverlapped
                                  ? static_cast<std::uint64_t>(lpOverlapped->Offset) |
                                        (static_cast<std::uint64_t>(lpOverlapped->OffsetHigh) << 32)
                                  : f->pointer();
    FileNode& node = f->node();
    // Only growth costs space: in a file of 100 bytes, 50 bytes written at 80 end at 130, and the
    // change from 100 to 130 is charged. node.size keeps the old size until the write is done, as
    // the undo steps need it.
    const std::uint64_t end = pos + nNumberOfBytesToWrite;
    if (end > node.size) {
        // The whole write is refused when the drive cannot hold it.
        if (!ChargeResize(f->drive(), node.size, end))
            return Fail(ERROR_DISK_FULL);
    }
    if (lpOverlapped) {
        if (::lseek(f->fd(), static_cast<off_t>(pos), SEEK_SET) < 0) {
            // Gives back the growth charged above, as nothing has been written.
            if (end > node.size)
                ChargeResize(f->drive(), end, node.size);
            return Fail(ERROR_NEGATIVE_SEEK);
        }
        f->SetPointer(pos);
    }
    const auto* in = static_cast<const char*>(lpBuffer);
    DWORD done = 0;
    while (done < nNumberOfBytesToWrite) {
        const ssize_t n = ::write(f->fd(), in + done, nNumberOfBytesToWrite - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Bytes that did reach the file stay and are paid for. With a size of 100, a write of
            // 1000 at 100 that fails after 300 has its charge cut from 1100 to 400, and 400
            // becomes the size.
            const std::uint64_t reached = pos + done;
            if (end > node.size)
                ChargeResize(f->drive(), end, std::max(node.size, reached));
            // The larger of the two, because a failed write inside the file must not make it look
            // shorter.
            node.size = std::max(node.size, reached);
            f->SetPointer(reached);
            return Fail(errno == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
        }
        done += static_cast<DWORD>(n);
    }
    f->SetPointer(end);
    if (end > node.size)
        node.size = end;
    // A write of zero bytes does not bring the archive attribute back.
    if (done)
        f->MarkWritten();
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = done;
    if (lpOverlapped) {
        lpOverlapped->Internal = 0;
        lpOverlapped->InternalHigh = done;
    }
    ::SetLastError(NO_ERROR);
    return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                            DWORD dwMoveMethod) {
    FileObject* f = FileOf(hFile);
    if (!f)
        return INVALID_SET_FILE_POINTER;
    std::int64_t distance = lDistanceToMove;
    // With a high part the low half counts as unsigned, or its sign would spread over the upper
    // half: high 0 and low -1 mean 4294967295, while -1 without a high part means one byte back.
    if (lpDistanceToMoveHigh)
        distance = (static_cast<std::int64_t>(*lpDistanceToMoveHigh) << 32) |
                   static_cast<std::uint32_t>(lDistanceToMove);
    std::int64_t base;
    switch (dwMoveMethod) {
    case FILE_BEGIN:
        base = 0;
        break;
    case FILE_CURRENT:
        // The kept pointer is shared with duplicates, so a move through one of them counts here
        // too.
        base = static_cast<std::int64_t>(f->pointer());
        break;
    case FILE_END:
        base = static_cast<std::int64_t>(f->node().size);
        break;
    default:
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // A target past the end is allowed. The file grows only when something is written there or
    // SetEndOfFile is called.
    const std::int64_t target = base + distance;
    // Without a high part the position must stay below 2 GB, as the result is signed.
    if (target < 0 || (!lpDistanceToMoveHigh && target > 0x7FFFFFFF)) {
        ::SetLastError(target < 0 ? ERROR_NEGATIVE_SEEK : ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (::lseek(f->fd(), static_cast<off_t>(target), SEEK_SET) < 0) {
        ::SetLastError(ERROR_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    f->SetPointer(static_cast<std::uint64_t>(target));
    if (lpDistanceToMoveHigh)
        *lpDistanceToMoveHigh = static_cast<LONG>(target >> 32);
    ::SetLastError(NO_ERROR);
    // The low half of a good position can equal INVALID_SET_FILE_POINTER, as at 0x1FFFFFFFF. The
    // cleared last error is what tells the caller that the call succeeded.
    return static_cast<DWORD>(target);
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    FileObject* f = FileOf(hFile);
    if (!f)
        return INVALID_FILE_SIZE;
    // The size is returned in two halves: 5 GB, 0x140000000, gives 0x40000000 with 1 in the high
    // part. It includes what other handles on the file have written.
    const std::uint64_t size = f->node().size;
    if (lpFileSizeHigh)
        *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
    ::SetLastError(NO_ERROR);
    return static_cast<DWORD>(size);
}

BOOL WINAPI SetEndOfFile(HANDLE hFile) {
    FileObject* f = FileOf(hFile);
    if (!f)
        return FALSE;
    if (!(f->access() & kWriteBits))
        return Fail(ERROR_ACCESS_DENIED);
    FileNode& node = f->node();
    // The file pointer becomes the new end, whether that cuts the file or extends it; an extension
    // reads as zeros. The pointer itself does not move.
    const std::uint64_t target = f->pointer();
    if (!ChargeResize(f->drive(), node.size, target))
        return Fail(ERROR_DISK_FULL);
    if (::ftruncate(f->fd(), static_cast<off_t>(target)) != 0) {
        // The host refused, so the charge is reversed and node.size stays as it was.
        ChargeResize(f->drive(), target, node.size);
        return Fail(ErrorFromErrno(errno));
    }
    node.size = target;
    f->MarkWritten();
    return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
    FileObject* f = FileOf(hFile);
    if (!f)
        return FALSE;
    if (!(f->access() & kWriteBits))
        return Fail(ERROR_ACCESS_DENIED);
    // WriteFile hands its data straight to the host and buffers nothing here, so only the drives'
    // space accounts are left to save.
    CurrentMachine().SaveDrives();
    return TRUE;
}

BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                        LPFILETIME lpLastWriteTime) {
    FileObject* f = FileOf(hFile);
    if (!f)
        return FALSE;
    struct stat st;
    if (::fstat(f->fd(), &st) != 0)
        return Fail(ERROR_INVALID_HANDLE);
    // Only the write time is taken from the host. Creation and access times come from the folder's
    // metadata, and where none is recorded the write time stands in.
    const std::uint64_t written = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    const FolderMeta meta(f->hostDir());
    const EntryMeta* m = meta.Find(f->hostName());
    if (lpCreationTime)
        *lpCreationTime = MakeFileTime(m && m->creationTime ? *m->creationTime : written);
    if (lpLastAccessTime)
        *lpLastAccessTime = MakeFileTime(m && m->accessTime ? *m->accessTime : written);
    if (lpLastWriteTime)
        *lpLastWriteTime = MakeFileTime(written);
    return TRUE;
}

BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime,
                        const FILETIME* lpLastAccessTime, const FILETIME* lpLastWriteTime) {
    FileObject* f = FileOf(hFile);
    if (!f)
        return FALSE;
    // GENERIC_WRITE includes this right after mapping, so an ordinary writing handle passes.
    if (!(f->access() & FILE_WRITE_ATTRIBUTES))
        return Fail(ERROR_ACCESS_DENIED);
    // A time of zero, like a NULL pointer, leaves that time as it is.
    auto given = [](const FILETIME* ft) { return ft && FileTimeValue(*ft) != 0; };
    if (given(lpLastWriteTime)) {
        timespec times[2];
        // Leaves the host's access time alone; the access time the program sees is kept in the
        // metadata below.
        times[0].tv_nsec = UTIME_OMIT;
        times[0].tv_sec = 0;
        times[1] = UnixFromFileTime(FileTimeValue(*lpLastWriteTime));
        if (::futimens(f->fd(), times) != 0)
            return Fail(ERROR_INVALID_PARAMETER);
    }
    // The metadata is loaded and saved only when one of its two times is given; setting just the
    // write time leaves it untouched.
    if (given(lpCreationTime) || given(lpLastAccessTime)) {
        FolderMeta meta(f->hostDir());
        EntryMeta& m = meta.At(f->hostName());
        if (given(lpCreationTime))
            m.creationTime = FileTimeValue(*lpCreationTime);
        if (given(lpLastAccessTime))
            m.accessTime = FileTimeValue(*lpLastAccessTime);
        if (!meta.Save())
            return Fail(ERROR_WRITE_FAULT);
    }
    return TRUE;
}

BOOL WINAPI GetFileInformationByHandle(HANDLE hFile,
                                       LPBY_HANDLE_FILE_INFORMATION lpFileInformation) {
    FileObject* f = FileOf(hFile);
    if (!f)
        return FALSE;
    if (!lpFileInformation)
        return Fail(ERROR_INVALID_PARAMETER);
    struct stat st;
    if (::fstat(f->fd(), &st) != 0)
        return Fail(ERROR_INVALID_HANDLE);
    const FolderMeta meta(f->hostDir());
    // Filled locally and copied out at the end, so a failing call leaves the caller's structure
    // alone.
    BY_HANDLE_FILE_INFORMATION info{};
    info.dwFileAttributes = EffectiveAttributes(meta.Find(f->hostName()), f->isDirectory());
    GetFileTime(hFile, &info.ftCreationTime, &info.ftLastAccessTime, &info.ftLastWriteTime);
    // Differs by drive letter, so files on one drive agree and those on two drives do not: C,
    // 0x43, gives 0x1C0DE043.
    info.dwVolumeSerialNumber = 0x1C0DE000u | static_cast<DWORD>(f->drive());
    const std::uint64_t size = f->isDirectory() ? 0 : f->node().size;
    info.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    info.nFileSizeLow = static_cast<DWORD>(size);
    info.nNumberOfLinks = 1;
    // The host's inode number serves as the file index, so a program can compare index and volume
    // to see whether two handles are on the same file.
    info.nFileIndexHigh = static_cast<DWORD>(static_cast<std::uint64_t>(st.st_ino) >> 32);
    info.nFileIndexLow = static_cast<DWORD>(st.st_ino);
    *lpFileInformation = info;
    return TRUE;
}

// The pseudo-handle -1, as on Windows. DuplicateHandle compares its two process arguments with
// this value and accepts no other process.
HANDLE WINAPI GetCurrentProcess(void) {
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
}

// Duplicating a file handle gives a second handle on the same open file with the same
// access; other kinds of object cannot be duplicated here.
BOOL WINAPI DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle,
                            HANDLE hTargetProcessHandle, LPHANDLE lpTargetHandle, DWORD, BOOL,
                            DWORD dwOptions) {
    if (hSourceProcessHandle != GetCurrentProcess() || hTargetProcessHandle != GetCurrentProcess())
        return Fail(ERROR_INVALID_HANDLE);
    if (!lpTargetHandle)
        return Fail(ERROR_INVALID_PARAMETER);
    FileObject* f = FileOf(hSourceHandle);
    if (!f)
        return FALSE;
    // The new descriptor shares the host offset with the old one, and sharedPointer below shares
    // the kept copy. Both are needed, or moving one handle would leave the other's pointer wrong.
    const int fd = ::fcntl(f->fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return Fail(ERROR_TOO_MANY_OPEN_FILES);
    // Taken from the original object, not resolved again. No sharing check is made, since a
    // duplicate is not a new open.
    paths::Resolved where;
    where.host = f->hostDir() / f->hostName();
    where.hostParent = f->hostDir();
    where.hostName = f->hostName();
    where.drive = f->drive();
    where.isDirectory = f->isDirectory();
    struct stat st;
    ::fstat(fd, &st);
    // The duplicate is the same open file: it keeps the original's access and sharing,
    // also after the original is closed.
    *lpTargetHandle = InsertHandle(std::make_unique<FileObject>(
        fd, where, f->access(), f->share(), 0, FileId{st.st_dev, st.st_ino}, f->sharedPointer()));
    // The source closes only after the duplicate is registered, so the file's node, with its size
    // and any pending deletion, is never without an open. f must not be used after this.
    if (dwOptions & DUPLICATE_CLOSE_SOURCE)
        RemoveHandle(hSourceHandle);
    return TRUE;
}

// Reports failure by -1 and errno, not through the last error that the Win32 calls use.
int _stat(const char* path, struct _stat* buffer) {
    if (!path || !buffer) {
        errno = EINVAL;
        return -1;
    }
    paths::Resolved where;
    // The run-time library refuses wildcards and, but at a root, a trailing backslash.
    if (paths::Resolve(path, where) != 0 || !where.exists ||
        (where.path.trailingBackslash && !where.isRoot)) {
        errno = ENOENT;
        return -1;
    }
    struct stat st;
    if (::stat(where.host.c_str(), &st) != 0) {
        errno = ENOENT;
        return -1;
    }
    const FolderMeta meta(where.hostParent);
    // A root has no record in a parent folder, so it is a plain directory here, always writable
    // and without stored times.
    const DWORD attrs = where.isRoot
                            ? FILE_ATTRIBUTE_DIRECTORY
                            : EffectiveAttributes(meta.Find(where.hostName), where.isDirectory);
    const EntryMeta* m = where.isRoot ? nullptr : meta.Find(where.hostName);
    unsigned short mode = _S_IREAD;
    if (!(attrs & FILE_ATTRIBUTE_READONLY))
        mode |= _S_IWRITE;
    if (where.isDirectory) {
        mode |= _S_IFDIR | _S_IEXEC;
    } else {
        mode |= _S_IFREG;
        // Whether a file can be run is judged by its extension alone, in lower case so that .EXE
        // counts as well.
        const std::string ext = charset::ToLower(fs::path(where.hostName).extension().string());
        if (ext == ".exe" || ext == ".com" || ext == ".bat" || ext == ".cmd")
            mode |= _S_IEXEC;
    }
    // Mode bits for group and others repeat the owner's, as the run-time library sets them.
    mode |= static_cast<unsigned short>((mode & 0x01C0) >> 3);
    // For a file that can be read and written, 0x180 gains 0x30 from the line above and 0x06 here:
    // 0x1B6, or 0666 in octal.
    mode |= static_cast<unsigned short>((mode & 0x01C0) >> 6);
    // File times count units of 100 nanoseconds, ten million to the second. The fraction is
    // dropped, then the start moves from 1601 to 1970.
    auto toUnix = [](std::uint64_t ft) {
        return static_cast<std::int64_t>(ft / 10000000ULL) - kUnixEpochInFileTimeSeconds;
    };
    *buffer = {};
    // Drives are numbered from A as 0, so C gives 2.
    buffer->st_dev = buffer->st_rdev = static_cast<unsigned>(where.drive - 'A');
    buffer->st_mode = mode;
    buffer->st_nlink = 1;
    buffer->st_size = where.isDirectory ? 0 : static_cast<std::int32_t>(st.st_size);
    buffer->st_mtime = st.st_mtim.tv_sec;
    // A time that is not recorded falls back to the write time, as in GetFileTime, so both calls
    // agree.
    buffer->st_atime = m && m->accessTime ? toUnix(*m->accessTime) : st.st_mtim.tv_sec;
    buffer->st_ctime = m && m->creationTime ? toUnix(*m->creationTime) : st.st_mtim.tv_sec;
    return 0;
}

} // extern "C"
