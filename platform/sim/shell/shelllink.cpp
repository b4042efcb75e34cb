// The shell-link object: IShellLinkA and IPersistFile over one ShellLinkData, saved in the
// shell link format.
#include "shelllink.h"

#include "sim/kernel/charset.h"
#include "sim/kernel/journal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace sim::shell {
namespace {

// Holds the properties of one shortcut in memory and turns them into the bytes of a .lnk file. The
// setters of ShellLink change link_ and mark the object dirty; Save hands link_ to FormatShellLink
// and writes the result to disk. FormatShellLink works out from the filled fields which optional
// parts exist, then has Writer append the header and those parts in a fixed order. Nothing here
// reads a link file back. CreateShellLink gives out the object, which lives until the last Release
// through either interface.
const CLSID kShellLinkClsid = {0x00021401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Each bit tells a reader whether an optional part follows the header. HasLinkTargetIDList and
// HasRelativePath are never set here, so a reader goes from the header straight to the link info
// or the strings.
enum LinkFlags : DWORD {
    HasLinkTargetIDList = 0x00000001,
    HasLinkInfo = 0x00000002,
    HasName = 0x00000004,
    HasRelativePath = 0x00000008,
    HasWorkingDir = 0x00000010,
    HasArguments = 0x00000020,
    HasIconLocation = 0x00000040,
    IsUnicode = 0x00000080,
};

constexpr DWORD kVolumeIdAndLocalBasePath = 0x00000001;

// Values are split into bytes by shifting, so the output is little-endian whatever the host's byte
// order, and no struct padding can slip in. The append methods only add at the end; a value known
// later needs a placeholder and PatchU32.
class Writer {
public:
    void U16(std::uint16_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v) {
        U16(static_cast<std::uint16_t>(v));
        U16(static_cast<std::uint16_t>(v >> 16));
    }
    void Time(const FILETIME& t) {
        U32(t.dwLowDateTime);
        U32(t.dwHighDateTime);
    }
    // The first three fields are numbers and go out little-endian, while Data4 is a byte array and
    // keeps its order. The class id above therefore starts 01 14 02 00 and ends 46.
    void Guid(const GUID& g) {
        U32(g.Data1);
        U16(g.Data2);
        U16(g.Data3);
        bytes.insert(bytes.end(), std::begin(g.Data4), std::end(g.Data4));
    }
    void Ansi(const std::string& s) { // zero-terminated
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
    }
    // The count is in UTF-16 units, not bytes, and is taken after the conversion: "ab" becomes 02
    // 00 61 00 62 00.
    void CountedString(const std::string& ansi) {
        std::u16string wide = charset::AnsiToWide(ansi);
        // Without the cut the count would wrap: 0x10000 units would be announced as 0, and a
        // reader would take the text for the next part of the file.
        if (wide.size() > 0xFFFF)
            wide.resize(0xFFFF);
        U16(static_cast<std::uint16_t>(wide.size()));
        for (char16_t c : wide)
            U16(static_cast<std::uint16_t>(c));
    }
    // The four bytes at this offset must have been appended before; the buffer is not grown here.
    void PatchU32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    std::vector<std::uint8_t> bytes;
};

// The show command as the header keeps it: minimized forms as SW_SHOWMINNOACTIVE, the
// maximized one as it is, everything else as SW_SHOWNORMAL.
DWORD HeaderShowCommand(int show) {
    switch (show) {
    case SW_SHOWMAXIMIZED:
        return SW_SHOWMAXIMIZED;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        return SW_SHOWMINNOACTIVE;
    // SW_HIDE and SW_SHOW, for instance, end up here. Only the saved header is reduced this way;
    // GetShowCmd still returns the number that was set.
    default:
        return SW_SHOWNORMAL;
    }
}

// All offsets count from the start of this structure, so they must agree with the order of the
// writes below. For the target C:\A.EXE (8 characters) the volume id is at 0x1C, the path at 0x2D
// and the suffix at 0x36, and the whole size is 0x37.
void WriteLinkInfo(Writer& w, const ShellLinkData& link) {
    const std::size_t start = w.bytes.size();
    constexpr std::uint32_t kHeaderSize = 0x1C;
    constexpr std::uint32_t kVolumeIdSize = 0x10 + 1; // fixed part and an empty label
    w.U32(0);                                         // LinkInfoSize, patched
    w.U32(kHeaderSize);
    w.U32(kVolumeIdAndLocalBasePath);
    w.U32(kHeaderSize);                 // VolumeIDOffset
    w.U32(kHeaderSize + kVolumeIdSize); // LocalBasePathOffset
    w.U32(0);                           // no network part
    // CommonPathSuffixOffset: the extra 1 steps over the terminating zero of the path, to the
    // single zero byte that is the empty suffix.
    w.U32(kHeaderSize + kVolumeIdSize + static_cast<std::uint32_t>(link.target.size()) + 1);
    w.U32(kVolumeIdSize);
    w.U32(link.driveType);
    w.U32(0);    // the machine's volumes have no serial number
    w.U32(0x10); // VolumeLabelOffset
    w.Ansi("");  // no label
    w.Ansi(link.target);
    w.Ansi(""); // CommonPathSuffix
    // The size is known only now. It includes its own four bytes but not the header that was
    // already in the buffer, hence the subtraction of start.
    w.PatchU32(start, static_cast<std::uint32_t>(w.bytes.size() - start));
}

// The size includes the terminating zero, and a text that does not fit is cut without an error: a
// 4-byte buffer gets "C:\" of C:\A.EXE, and S_OK.
HRESULT CopyOut(const std::string& value, LPSTR out, int cch) {
    // A size of 0 has to be stopped here, since cch - 1 would turn into a huge unsigned number
    // below and the copy would run past the buffer.
    if (!out || cch <= 0)
        return E_INVALIDARG;
    const std::size_t n = std::min<std::size_t>(value.size(), static_cast<std::size_t>(cch - 1));
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
    return S_OK;
}

HRESULT NotSupported(const char* what) {
    std::fprintf(stderr, "simulated machine: shell link: %s is not supported\n", what);
    return E_NOTIMPL;
}

// The object. Its two interfaces are two bases; one reference count serves both.
class ShellLink final : public IShellLinkA, public IPersistFile {
public:
    // IUnknown, through either base.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        // IUnknown is answered with the IShellLinkA base whichever interface was asked, because
        // COM callers compare IUnknown pointers to tell whether two interfaces belong to one
        // object.
        if (riid == IID_IUnknown || riid == IID_IShellLinkA) {
            *ppv = static_cast<IShellLinkA*>(this);
        } else if (riid == IID_IPersistFile || riid == IID_IPersist) {
            *ppv = static_cast<IPersistFile*>(this);
        } else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because references_ no longer exists once the object has
        // deleted itself.
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

    // IShellLinkA.
    HRESULT STDMETHODCALLTYPE GetPath(LPSTR pszFile, int cch, WIN32_FIND_DATAA* pfd,
                                      DWORD fFlags) override {
        (void)fFlags;
        // The find data comes from what SetPath stored, not from the disk now. It is filled before
        // the path buffer is checked, so a caller gets it even when the copy fails.
        if (pfd) {
            std::memset(pfd, 0, sizeof *pfd);
            pfd->dwFileAttributes = link_.fileAttributes;
            pfd->ftCreationTime = link_.creationTime;
            pfd->ftLastAccessTime = link_.accessTime;
            pfd->ftLastWriteTime = link_.writeTime;
            pfd->nFileSizeLow = link_.fileSize;
            // With no backslash, find_last_of gives npos, and npos + 1 wraps to 0, which takes the
            // whole target. For C:\A\x.exe the last one is at 4, so the name starts at 5.
            const std::string name = link_.target.substr(link_.target.find_last_of('\\') + 1);
            std::snprintf(pfd->cFileName, sizeof pfd->cFileName, "%s", name.c_str());
        }
        const HRESULT hr = CopyOut(link_.target, pszFile, cch);
        // S_FALSE tells the caller that no path is set; the buffer then holds an empty string.
        return SUCCEEDED(hr) && link_.target.empty() ? S_FALSE : hr;
    }
    HRESULT STDMETHODCALLTYPE GetIDList(LPITEMIDLIST*) override {
        return NotSupported("GetIDList");
    }
    HRESULT STDMETHODCALLTYPE SetIDList(LPCITEMIDLIST) override {
        return NotSupported("SetIDList");
    }
    HRESULT STDMETHODCALLTYPE GetDescription(LPSTR pszName, int cch) override {
        return CopyOut(link_.description, pszName, cch);
    }
    HRESULT STDMETHODCALLTYPE SetDescription(LPCSTR pszName) override {
        return SetText(link_.description, pszName);
    }
    HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPSTR pszDir, int cch) override {
        return CopyOut(link_.workingDirectory, pszDir, cch);
    }
    HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCSTR pszDir) override {
        return SetText(link_.workingDirectory, pszDir);
    }
    HRESULT STDMETHODCALLTYPE GetArguments(LPSTR pszArgs, int cch) override {
        return CopyOut(link_.arguments, pszArgs, cch);
    }
    HRESULT STDMETHODCALLTYPE SetArguments(LPCSTR pszArgs) override {
        return SetText(link_.arguments, pszArgs);
    }
    HRESULT STDMETHODCALLTYPE GetHotkey(WORD* pwHotkey) override {
        if (!pwHotkey)
            return E_INVALIDARG;
        *pwHotkey = link_.hotKey;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetHotkey(WORD wHotkey) override {
        link_.hotKey = wHotkey;
        dirty_ = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetShowCmd(int* piShowCmd) override {
        if (!piShowCmd)
            return E_INVALIDARG;
        *piShowCmd = link_.showCommand;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetShowCmd(int iShowCmd) override {
        link_.showCommand = iShowCmd;
        dirty_ = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIconLocation(LPSTR pszIconPath, int cch, int* piIcon) override {
        if (!piIcon)
            return E_INVALIDARG;
        *piIcon = link_.iconIndex;
        return CopyOut(link_.iconPath, pszIconPath, cch);
    }
    HRESULT STDMETHODCALLTYPE SetIconLocation(LPCSTR pszIconPath, int iIcon) override {
        link_.iconIndex = iIcon;
        return SetText(link_.iconPath, pszIconPath);
    }
    HRESULT STDMETHODCALLTYPE SetRelativePath(LPCSTR, DWORD) override {
        return NotSupported("SetRelativePath");
    }
    HRESULT STDMETHODCALLTYPE Resolve(HWND, DWORD) override { return NotSupported("Resolve"); }
    // The path is made full, as the shell does, and what the target is now is kept for
    // the header. A path that cannot be made full is refused.
    HRESULT STDMETHODCALLTYPE SetPath(LPCSTR pszFile) override {
        if (!pszFile)
            return E_INVALIDARG;
        // Work goes on in a copy, so a refused path leaves the link and its dirty mark as they
        // were. Description, arguments and the other texts carry over; whatever described the old
        // target is cleared first.
        ShellLinkData fresh = link_;
        fresh.fileAttributes = 0;
        fresh.creationTime = fresh.accessTime = fresh.writeTime = FILETIME{};
        fresh.fileSize = 0;
        fresh.driveType = DRIVE_UNKNOWN;
        fresh.target.clear();
        // An empty string is allowed and removes the target, after which the saved file has no
        // link info.
        if (*pszFile) {
            char full[MAX_PATH];
            const DWORD n = GetFullPathNameA(pszFile, sizeof full, full, nullptr);
            // GetFullPathNameA returns 0 on failure and the needed size when the buffer is too
            // small; in both cases full holds no usable path.
            if (n == 0 || n >= sizeof full)
                return E_INVALIDARG;
            fresh.target = full;
            WIN32_FIND_DATAA found{};
            HANDLE find = FindFirstFileA(full, &found);
            // A target that does not exist is accepted too; its attributes, times and size then
            // stay zero.
            if (find != INVALID_HANDLE_VALUE) {
                FindClose(find);
                fresh.fileAttributes = found.dwFileAttributes;
                fresh.creationTime = found.ftCreationTime;
                fresh.accessTime = found.ftLastAccessTime;
                fresh.writeTime = found.ftLastWriteTime;
                fresh.fileSize = found.nFileSizeLow;
            }
            // A network path such as \\server\share has a backslash here, so its drive type stays
            // DRIVE_UNKNOWN and FormatShellLink writes no link info for it.
            if (full[1] == ':') {
                const char root[4] = {full[0], ':', '\\', '\0'};
                const UINT type = GetDriveTypeA(root);
                if (type != DRIVE_UNKNOWN && type != DRIVE_NO_ROOT_DIR)
                    fresh.driveType = type;
            }
        }
        link_ = fresh;
        dirty_ = true;
        return S_OK;
    }

    // IPersist and IPersistFile.
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* pClassID) override {
        if (!pClassID)
            return E_POINTER;
        *pClassID = kShellLinkClsid;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(LPCOLESTR, DWORD) override { return NotSupported("Load"); }
    // Writes the file with CreateFileA (so the machine's rules for files apply); a NULL
    // name saves to the remembered file. A name that the ANSI code page cannot hold is
    // refused, since the machine's files have ANSI names.
    HRESULT STDMETHODCALLTYPE Save(LPCOLESTR pszFileName, BOOL fRemember) override {
        std::string file;
        if (pszFileName) {
            const std::u16string wide(reinterpret_cast<const char16_t*>(pszFileName));
            file = charset::WideToAnsi(wide);
            // A character the code page lacks comes back as something else, so only a name that
            // survives the round trip equals the original.
            if (charset::AnsiToWide(file) != wide)
                return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
        } else {
            // A file name is remembered only by a successful Save with fRemember, so a NULL name
            // before that has nothing to refer to.
            if (currentFile_.empty())
                return E_INVALIDARG;
            file = currentFile_;
        }
        const std::vector<std::uint8_t> bytes = FormatShellLink(link_);
        HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return HRESULT_FROM_WIN32(GetLastError());
        DWORD written = 0;
        const BOOL ok =
            WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        // Read before CloseHandle and DeleteFileA, either of which may replace the error code.
        const DWORD error = GetLastError();
        // The file was opened without sharing, so it must be closed before the DeleteFileA below
        // can remove it.
        CloseHandle(h);
        if (!ok || written != bytes.size()) {
            DeleteFileA(file.c_str()); // no half-written shortcut stays behind
            // A short write can come without an error code; HRESULT_FROM_WIN32(0) would be S_OK
            // and report success, hence the fallback.
            return HRESULT_FROM_WIN32(error ? error : ERROR_WRITE_FAULT);
        }
        // Saving a copy under another name without fRemember leaves both the current file and the
        // dirty mark alone.
        if (fRemember || !pszFileName) {
            currentFile_ = file;
            dirty_ = false;
        }
        Journal("shortcut", file, link_.target, link_.arguments, link_.workingDirectory,
                link_.description);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR*) override { return NotSupported("GetCurFile"); }

private:
    // Private, so that the object can be destroyed only through Release, never by a caller's
    // delete or at the end of a scope.
    ~ShellLink() = default;

    // A null text is refused and changes nothing; an empty one is stored, and FormatShellLink then
    // leaves that string out of the file.
    HRESULT SetText(std::string& field, LPCSTR text) {
        if (!text)
            return E_INVALIDARG;
        field = text;
        dirty_ = true;
        return S_OK;
    }

    // The first reference belongs to the creator; CreateShellLink gives it up again.
    ULONG references_ = 1;
    bool dirty_ = false;
    ShellLinkData link_;
    std::string currentFile_;
};

} // namespace

std::vector<std::uint8_t> FormatShellLink(const ShellLinkData& link) {
    // Both are needed, since link info consists of a path and the drive it is on.
    const bool linkInfo = !link.target.empty() && link.driveType != DRIVE_UNKNOWN;
    DWORD flags = IsUnicode;
    if (linkInfo)
        flags |= HasLinkInfo;
    if (!link.description.empty())
        flags |= HasName;
    if (!link.workingDirectory.empty())
        flags |= HasWorkingDir;
    if (!link.arguments.empty())
        flags |= HasArguments;
    if (!link.iconPath.empty())
        flags |= HasIconLocation;

    Writer w;
    w.U32(0x4C);
    w.Guid(kShellLinkClsid);
    w.U32(flags);
    w.U32(link.fileAttributes);
    w.Time(link.creationTime);
    w.Time(link.accessTime);
    w.Time(link.writeTime);
    w.U32(link.fileSize);
    // A negative index keeps its bits: -2 is written as FE FF FF FF.
    w.U32(static_cast<std::uint32_t>(link.iconIndex));
    w.U32(HeaderShowCommand(link.showCommand));
    w.U16(link.hotKey);
    // These ten zero bytes bring the header to the 76 (0x4C) announced in its first field.
    w.U16(0);
    w.U32(0);
    w.U32(0);
    if (linkInfo)
        WriteLinkInfo(w, link);
    // The strings carry no tag, so a reader knows them only by the flags and this order. Testing
    // the same flags that went into the header keeps the two in step.
    if (flags & HasName)
        w.CountedString(link.description);
    if (flags & HasWorkingDir)
        w.CountedString(link.workingDirectory);
    if (flags & HasArguments)
        w.CountedString(link.arguments);
    if (flags & HasIconLocation)
        w.CountedString(link.iconPath);
    w.U32(0); // TerminalBlock
    return w.bytes;
}

HRESULT CreateShellLink(REFIID riid, void** ppv) {
    auto* link = new ShellLink;
    // The count goes from 1 to 2 here and back to 1 with the Release, leaving the caller's
    // reference. If the interface is refused, the same Release takes it from 1 to 0 and frees the
    // object.
    const HRESULT hr = static_cast<IShellLinkA*>(link)->QueryInterface(riid, ppv);
    static_cast<IShellLinkA*>(link)->Release();
    return hr;
}

} // namespace sim::shell
