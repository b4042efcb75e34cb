// mfarc: pack, list, verify and extract archives of setup's own format (see
// src/engine/multifile.h), through the same engine classes setup reads them with.
//
//   mfarc pack ARCHIVE [--volume-size BYTES] [FILE-OPTIONS] FILE [[FILE-OPTIONS] FILE ...]
//   mfarc list ARCHIVE
//   mfarc verify ARCHIVE
//   mfarc extract ARCHIVE FOLDER
//
// The engine works on a simulated machine, so mfarc runs on a scratch machine of its
// own (see README.md): the host's root folder is its drive H:, and the files mfarc makes
// are made on its drive C: and then moved to the host folder they are meant for.
#include "engine/archive.h"
#include "engine/coders.h"
#include "engine/installitem.h"
#include "engine/multifile.h"
#include "errors/xexception.h"
#include "setup_resources.h"

#include "sim/kernel/charset.h"
#include "sim/kernel/ini.h"
#include "sim/resources.h"
#include "sim/sim.h"
#include "win32/win32.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: mfarc pack ARCHIVE [--volume-size BYTES] [FILE-OPTIONS] FILE ...\n"
    "         FILE-OPTIONS (apply to the files after them):\n"
    "           --method stored|zlib   --dest ID   --attr RHSA|0xNN\n"
    "           --time SECONDS|\"YYYY-MM-DD HH:MM:SS\"|file   --text TEXT\n"
    "       mfarc list ARCHIVE\n"
    "       mfarc verify ARCHIVE\n"
    "       mfarc extract ARCHIVE FOLDER\n";

// A usage error (exit 2) or a failure (exit 1), with the message to print.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---- The scratch machine ----------------------------------------------------------------

// What a signal handler needs to remove the scratch machine: its folder and the link to
// the host's root inside it, as plain C strings, filled before the folder exists.
char g_scratchDir[4096];
char g_scratchLink[4096];

// On Ctrl-C or SIGTERM the scratch machine (which may hold hundreds of MB) goes with the
// program. The link to the host's root goes first, so that nothing below it can ever be
// reached; then rm removes the folder without following any other link. Only
// async-signal-safe calls are made. The signal then ends the program as it would have.
extern "C" void RemoveScratchOnSignal(int signal) {
    if (g_scratchDir[0] != '\0') {
        ::unlink(g_scratchLink);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execl("/bin/rm", "rm", "-rf", "--", g_scratchDir, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        struct stat st;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || ::lstat(g_scratchDir, &st) == 0) {
            const char head[] = "mfarc: the scratch folder ";
            const char tail[] = " could not be removed; remove it by hand\n";
            [[maybe_unused]] ssize_t n = ::write(2, head, sizeof head - 1);
            n = ::write(2, g_scratchDir, std::strlen(g_scratchDir));
            n = ::write(2, tail, sizeof tail - 1);
        }
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The host file system holds names of at most 255 bytes; a longer host path cannot be a
// scratch folder's.
bool CopyCString(char (&out)[4096], const std::string& text) {
    if (text.size() >= sizeof out)
        return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

class ScratchMachine {
public:
    ScratchMachine() {
        const std::string pattern = (fs::temp_directory_path() / "mfarc-XXXXXX").string();
        if (!CopyCString(g_scratchDir, pattern) ||
            !CopyCString(g_scratchLink, pattern + "/drives/h"))
            throw Failure(fs::temp_directory_path().string() + ": the path is too long");
        // The handlers are in place before the folder exists: mkdtemp fills in the name
        // where the handler reads it.
        std::signal(SIGINT, RemoveScratchOnSignal);
        std::signal(SIGTERM, RemoveScratchOnSignal);
        if (!::mkdtemp(g_scratchDir)) {
            g_scratchDir[0] = '\0';
            throw Failure("cannot make a scratch folder in " + fs::temp_directory_path().string());
        }
        dir_ = g_scratchDir;
        CopyCString(g_scratchLink, (dir_ / "drives" / "h").string());
        sim::CreateOptions options;
        options.force = true;
        sim::CreateMachine(dir_, options);
        sim::IniFile ini;
        ini.Load(dir_ / "machine.ini");
        // Room for whatever the host holds; the host's own file system has the last word.
        // Members are made at the root of a drive of their own, W:, so that every name a
        // member can have (255 characters) fits a Windows path there.
        const std::string big = "fixed,4096,1099511627776,1099511627776";
        ini.Set("drives", "C", big);
        ini.Set("drives", "H", big);
        ini.Set("drives", "W", big);
        ini.Save(dir_ / "machine.ini");
        fs::create_directories(dir_ / "drives" / "w");
        fs::create_directory_symlink("/", dir_ / "drives" / "h");
        sim::Attach(dir_);
        // The exceptions' titles come from the program's own string table.
        RegisterSetupResources();
        CreateDirectoryA("C:\\WORK", NULL);
    }
    ~ScratchMachine() {
        sim::Detach();
        std::error_code ec;
        fs::remove(dir_ / "drives" / "h", ec); // the link alone, before anything else
        fs::remove_all(dir_, ec);
        if (ec || fs::exists(fs::symlink_status(dir_)))
            std::cerr << "mfarc: the scratch folder " << dir_.string()
                      << " could not be removed; remove it by hand\n";
        g_scratchDir[0] = '\0';
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
    }
    ScratchMachine(const ScratchMachine&) = delete;
    ScratchMachine& operator=(const ScratchMachine&) = delete;

    // The host file behind a path of the scratch drive C:.
    fs::path HostOfC(const std::string& name) const {
        return dir_ / "drives" / "c" / "WORK" / name;
    }
    // The host file behind a name at the root of the scratch drive W:.
    fs::path HostOfW(const std::string& name) const { return dir_ / "drives" / "w" / name; }

private:
    fs::path dir_;
};

// Moves a file made on the scratch machine to `to`, never writing through a link that is
// already there. A rename replaces the entry of that name itself, a symbolic link
// included, and never follows it. Across file systems the bytes go into a new file of a
// unique name beside `to` (created, never opened through an existing entry), which is
// then renamed over it.
void MoveIntoPlace(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) == 0)
        return;
    if (errno != EXDEV)
        throw Failure(to.string() + ": " + std::strerror(errno));
    std::string temp = (to.parent_path() / ".mfarc-XXXXXX").string();
    const int out = ::mkstemp(temp.data());
    if (out < 0)
        throw Failure(to.string() + ": " + std::strerror(errno));
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    bool ok = in >= 0;
    std::vector<char> buffer(1 << 16);
    while (ok) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w =
                ::write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
    }
    const int error = errno;
    struct stat st;
    if (ok && ::fstat(in, &st) == 0) {
        // The file gets the permissions a new file has and the time of the scratch copy.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(out, 0666 & ~mask);
        const timespec times[2] = {st.st_mtim, st.st_mtim};
        ::futimens(out, times);
    }
    if (in >= 0)
        ::close(in);
    ok = ::close(out) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), to.c_str()) != 0) {
        const int failure = ok ? errno : error;
        ::unlink(temp.c_str());
        throw Failure(to.string() + ": " + std::strerror(failure));
    }
    ::unlink(from.c_str());
}

// Whether a host file can serve as a volume: a regular file (a link to one counts).
// Anything else, a folder, a FIFO or a device, would hang or mislead the reader. The
// message names what is wrong; empty when the file serves.
std::string VolumeProblem(const fs::path& host) {
    std::error_code ec;
    const fs::file_status st = fs::status(host, ec);
    if (!fs::exists(st))
        return "no such file";
    if (fs::is_directory(st))
        return "a folder, not an archive file";
    if (!fs::is_regular_file(st))
        return "not a regular file (a FIFO, a socket or a device)";
    return "";
}

// The bytes code page 1252 leaves undefined: a name holding one has no Unicode form,
// so no host file can have it.
bool HasUndefinedByte(const std::string& ansi) {
    for (char c : ansi) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)
            return true;
    }
    return false;
}

// The Windows path of a host path on drive H:.
std::string WindowsPath(const fs::path& host) {
    const std::string utf8 = fs::absolute(host).lexically_normal().string();
    const std::string ansi = sim::charset::Utf8ToAnsi(utf8);
    if (sim::charset::AnsiToUtf8(ansi) != utf8)
        throw Failure(utf8 + ": the path has characters Windows code page 1252 cannot hold");
    std::string windows = "H:";
    for (char c : ansi)
        windows += c == '/' ? '\\' : c;
    if (windows.size() >= MAX_PATH)
        throw Failure(utf8 + ": the path is too long for Windows (259 characters at most)");
    for (const char* p = "<>:\"|?*\\"; *p; ++p)
        if (ansi.find(*p) != std::string::npos)
            throw Failure(utf8 + ": the path has characters no Windows path may hold");
    return windows;
}

std::string Quoted(const CString& s) {
    std::string out = "\"";
    for (const char* p = s; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 32 || c == '"' || c == '\\') {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// What a class-library exception says, for messages; deletes it.
std::string Describe(CException* e) {
    std::string text;
    if (auto* x = DYNAMIC_DOWNCAST(CXException, e)) {
        x->LoadMessageTexts();
        text = std::string(CXException::s_strErrorTitle) + " (" +
               x->GetRuntimeClass()->m_lpszClassName + " " + std::to_string(x->m_nCode) + ")";
        if (!GetLastArchiveDamage().IsEmpty())
            text += ": " + std::string(GetLastArchiveDamage());
    } else if (e->IsKindOf(RUNTIME_CLASS(CUserException))) {
        text = "a volume of the archive is missing";
    } else {
        char message[512];
        e->GetErrorMessage(message, sizeof message);
        text = message;
        auto* f = DYNAMIC_DOWNCAST(CFileException, e);
        if (f && f->m_cause == CFileException::endOfFile && !GetLastArchiveDamage().IsEmpty())
            text += " (" + std::string(GetLastArchiveDamage()) + ")";
        if (text.empty())
            text = e->GetRuntimeClass()->m_lpszClassName;
    }
    e->Delete();
    return text;
}

// Finds the next volumes beside the first one; each is checked as the first one is.
class FolderSite : public CInstallSite {
public:
    FolderSite(std::string folder, fs::path hostFolder)
        : folder_(std::move(folder)), hostFolder_(std::move(hostFolder)) {}
    BOOL PromptForFile(LPCTSTR lpszFileName, int) override {
        problem_ = VolumeProblem(hostFolder_ / sim::charset::AnsiToUtf8(lpszFileName));
        if (problem_.empty())
            return TRUE;
        missing_ = lpszFileName;
        return FALSE;
    }
    CPathName GetSourcePath() override { return CPathName(folder_.c_str()); }
    void OnItemProgress(CInstallItem*) override {}
    const std::string& missing() const { return missing_; }
    const std::string& problem() const { return problem_; }

private:
    std::string folder_;
    fs::path hostFolder_;
    std::string missing_;
    std::string problem_;
};

std::string FolderOf(const std::string& windowsPath) {
    return windowsPath.substr(0, windowsPath.rfind('\\') + 1);
}

// ---- pack -------------------------------------------------------------------------------

struct FileSpec {
    fs::path host;
    DWORD method = MULTIFILE_METHOD_ZLIB;
    short destination = 0;
    std::optional<WORD> attributes;
    std::optional<DWORD> time;
    std::string text;
};

long long ParseNumber(const std::string& text, const std::string& what) {
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || errno != 0)
        throw UsageError(what + " must be a number, not \"" + text + "\"");
    return value;
}

WORD ParseAttributes(const std::string& text) {
    if (text.rfind("0x", 0) == 0 ||
        (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0])))) {
        const long long v = ParseNumber(text, "--attr");
        if (v < 0 || v > 0xFF)
            throw UsageError("--attr must be a byte");
        return static_cast<WORD>(v);
    }
    WORD a = 0;
    for (char c : text) {
        switch (std::toupper(static_cast<unsigned char>(c))) {
        case 'R':
            a |= 0x01;
            break;
        case 'H':
            a |= 0x02;
            break;
        case 'S':
            a |= 0x04;
            break;
        case 'A':
            a |= 0x20;
            break;
        default:
            throw UsageError("--attr takes the letters R, H, S and A, or a number");
        }
    }
    return a;
}

std::optional<DWORD> ParseTime(const std::string& text) {
    if (text == "file")
        return std::nullopt;
    std::tm tm{};
    char rest = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                    &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &rest) == 6) {
        tm.tm_year -= 1900;
        tm.tm_mon -= 1;
        const long long t = ::timegm(&tm);
        if (t < 0 || t > 0xFFFFFFFFll)
            throw UsageError("--time " + text + " does not fit the header");
        return static_cast<DWORD>(t);
    }
    const long long t = ParseNumber(text, "--time");
    if (t < 0 || t > 0xFFFFFFFFll)
        throw UsageError("--time " + text + " does not fit the header");
    return static_cast<DWORD>(t);
}

struct PackedMember {
    MultiFileEntryHeader header;
    std::string storedPath; // Windows path of the stored data on C:
    DWORD stored = 0;
};

constexpr DWORD kHeader = sizeof(MultiFileEntryHeader);

// Encodes one file into C:\WORK\<n>.dat and fills its header.
PackedMember PackOne(const FileSpec& input, int index) {
    PackedMember m;
    CArchiveMember member;
    const std::string source = WindowsPath(input.host);
    member.m_strSourceName = source.c_str();
    member.FillFromSourceFile();
    const std::string name = input.host.filename().string();
    const std::string ansiName = sim::charset::Utf8ToAnsi(name);
    // Refused here is every name that extraction could not give back: one Windows does
    // not accept, and one whose bytes have no form outside code page 1252.
    if (HasUndefinedByte(ansiName) || sim::charset::AnsiToUtf8(ansiName) != name)
        throw Failure(input.host.string() + ": \"" + name +
                      "\" has characters Windows code page 1252 cannot hold");
    if (!IsValidFileName(ansiName.c_str()))
        throw Failure(input.host.string() + ": \"" + name + "\" is not a valid Windows file name");
    // The header keeps the time in 32 unsigned bits of seconds since 1970: a file time
    // outside 1970-01-01 to 2106-02-07 would wrap into another date.
    if (!input.time) {
        struct stat st;
        if (::stat(input.host.c_str(), &st) != 0)
            throw Failure(input.host.string() + ": " + std::strerror(errno));
        if (st.st_mtime < 0 || static_cast<long long>(st.st_mtime) > 0xFFFFFFFFll)
            throw Failure(input.host.string() +
                          ": its time cannot be kept in an archive, which holds times from "
                          "1970-01-01 to 2106-02-07 UTC; give one with --time");
    }
    MultiFileEntryHeader& h = member.m_header;
    std::memcpy(h.szSourceName, ansiName.data(), ansiName.size());
    std::memcpy(h.szText, input.text.data(), input.text.size());
    h.nDestination = input.destination;
    if (input.attributes)
        h.wAttributes = *input.attributes;
    if (input.time)
        h.dwModified = *input.time;

    m.storedPath = "C:\\WORK\\" + std::to_string(index) + ".dat";
    CSegmentedFile in, out;
    in.OpenRead(source.c_str());
    out.OpenWrite(m.storedPath.c_str());
    // An empty file is always stored: a zlib stream of nothing would still be 8 bytes.
    const DWORD method = h.dwUnpackedSize == 0 ? MULTIFILE_METHOD_STORED : input.method;
    std::unique_ptr<CStreamCoder> coder;
    if (method == MULTIFILE_METHOD_ZLIB)
        coder = std::make_unique<CZLibCoder>();
    else
        coder = std::make_unique<CStoredCoder>();
    coder->Encode(&in, &out);
    out.Close();
    h.dwMethod = method;
    h.dwUnpackedSize = static_cast<DWORD>(in.m_nReadCount);
    h.dwChecksum = in.m_dwChecksum;
    h.dwStoredSize = static_cast<DWORD>(out.m_nWriteCount);
    m.stored = h.dwStoredSize;
    m.header = h;
    return m;
}

// Where each member's stored bytes go: pieces in consecutive volumes. An entry header
// never spans volumes and the reader only moves to the next volume inside member data,
// so a volume may end early: a member whose data would leave too little room for the
// next header carries at least its last byte over into the next volume.
struct Piece {
    std::size_t volume;
    DWORD bytes;
};

std::vector<std::vector<Piece>> Layout(std::vector<PackedMember>& members, DWORD volumeSize) {
    const std::size_t n = members.size();
    // A volume smaller than its own header holds nothing (and the room would wrap).
    const unsigned long long capacity =
        volumeSize > sizeof(MultiFileVolumeHeader) ? volumeSize - sizeof(MultiFileVolumeHeader) : 0;
    // need[i]: the room header i needs in the volume it starts in. A member with data can
    // carry everything after its header over into the next volume; an empty one cannot,
    // so the next header must fit beside it.
    std::vector<unsigned long long> need(n + 1, 0);
    for (std::size_t i = n; i-- > 0;)
        need[i] = kHeader + (members[i].stored > 0 ? 0 : need[i + 1]);
    // A fresh volume that takes the last byte of a member must also hold what follows it.
    unsigned long long required = need[0];
    for (std::size_t i = 1; i < n; i++)
        if (members[i - 1].stored > 0)
            required = std::max(required, need[i] + 1);
    if (required > capacity)
        throw UsageError("--volume-size " + std::to_string(volumeSize) +
                         " is too small: a volume must hold at least " +
                         std::to_string(required + sizeof(MultiFileVolumeHeader)) +
                         " bytes for these files");

    std::vector<std::vector<Piece>> pieces(n);
    std::size_t volume = 0;
    unsigned long long room = capacity;
    for (std::size_t i = 0; i < n; i++) {
        room -= kHeader;
        unsigned long long left = members[i].stored;
        const unsigned long long next = need[i + 1];
        for (;;) {
            if (left + next <= room) {
                pieces[i].push_back({volume, static_cast<DWORD>(left)});
                room -= left;
                break;
            }
            const unsigned long long here = std::min(left - 1, room);
            pieces[i].push_back({volume, static_cast<DWORD>(here)});
            left -= here;
            volume++;
            room = capacity;
        }
        members[i].header.wContinued = pieces[i].size() > 1 ? 1 : 0;
    }
    return pieces;
}

int CommandPack(const std::vector<std::string>& args) {
    if (args.empty())
        throw UsageError("pack needs an archive name");
    const fs::path archive = args[0];
    DWORD volumeSize = 0;
    FileSpec current;
    std::vector<FileSpec> files;
    for (std::size_t i = 1; i < args.size(); i++) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw UsageError(a + " needs a value");
            return args[++i];
        };
        if (a == "--volume-size") {
            const long long v = ParseNumber(value(), a);
            if (v <= 0 || v > 0x7FFFFFFF)
                throw UsageError("--volume-size must be between 1 and 2147483647");
            volumeSize = static_cast<DWORD>(v);
        } else if (a == "--method") {
            const std::string& m = value();
            if (m == "stored")
                current.method = MULTIFILE_METHOD_STORED;
            else if (m == "zlib")
                current.method = MULTIFILE_METHOD_ZLIB;
            else
                throw UsageError("--method is stored or zlib, not \"" + m + "\"");
        } else if (a == "--dest") {
            const long long v = ParseNumber(value(), a);
            if (v < -32768 || v > 32767)
                throw UsageError("--dest must be a 16-bit number");
            current.destination = static_cast<short>(v);
        } else if (a == "--attr") {
            current.attributes = ParseAttributes(value());
        } else if (a == "--time") {
            current.time = ParseTime(value());
        } else if (a == "--text") {
            current.text = value();
            if (current.text.size() > 39)
                throw UsageError("--text holds at most 39 characters");
        } else if (a.rfind("--", 0) == 0) {
            throw UsageError("unknown option " + a);
        } else {
            current.host = a;
            if (!fs::is_regular_file(current.host))
                throw Failure(a + ": no such file");
            if (fs::file_size(current.host) > 0x7FFFF000u)
                throw Failure(a + ": larger than an archive can hold (2 GB)");
            files.push_back(current);
        }
    }
    if (files.empty())
        throw UsageError("pack needs at least one file");
    const fs::path outFolder =
        archive.parent_path().empty() ? fs::path(".") : archive.parent_path();
    if (!fs::is_directory(outFolder))
        throw Failure(outFolder.string() + ": no such folder for the archive");
    if (!IsValidFileName(archive.filename().string().c_str()))
        throw Failure(archive.filename().string() + " is not a valid Windows file name");

    ScratchMachine machine;
    std::vector<PackedMember> members;
    unsigned long long total = sizeof(MultiFileVolumeHeader);
    for (std::size_t i = 0; i < files.size(); i++) {
        members.push_back(PackOne(files[i], static_cast<int>(i)));
        total += kHeader + members.back().stored;
    }
    // The reader counts the bytes of one archive in a signed 32-bit number.
    if (total > 0x7FFFFFFF - 4096)
        throw Failure("the archive would be larger than setup can read (2 GB)");

    const auto pieces = Layout(members, volumeSize != 0 ? volumeSize : 0x7FFFFFFF);
    std::vector<std::string> names = {archive.filename().string()};
    const std::size_t volumes = pieces.back().back().volume + 1;
    while (names.size() < volumes) {
        CString next;
        if (!NextVolumeName(names.back().c_str(), next) || !IsValidFileName(next))
            throw Failure("cannot name volume " + std::to_string(names.size() + 1) + " after " +
                          names.back() + " (its last character cannot go one higher)");
        names.push_back(std::string(next));
    }

    // Write the volumes on C:, then move them beside the archive name.
    std::vector<std::unique_ptr<CSetupFile>> out;
    for (std::size_t v = 0; v < volumes; v++) {
        out.push_back(std::make_unique<CSetupFile>());
        out[v]->OpenWrite(("C:\\WORK\\vol" + std::to_string(v)).c_str());
        MultiFileVolumeHeader vh{};
        std::memcpy(vh.szMagic, MULTIFILE_VOLUME_MAGIC, 4);
        out[v]->Write(&vh, sizeof vh);
    }
    std::vector<char> buffer(1 << 16);
    for (std::size_t i = 0; i < members.size(); i++) {
        out[pieces[i].front().volume]->Write(&members[i].header, kHeader);
        CSetupFile data;
        data.OpenRead(members[i].storedPath.c_str());
        for (const Piece& p : pieces[i]) {
            DWORD left = p.bytes;
            while (left > 0) {
                const UINT want = std::min<DWORD>(left, static_cast<DWORD>(buffer.size()));
                data.ReadExact(buffer.data(), want);
                out[p.volume]->Write(buffer.data(), want);
                left -= want;
            }
        }
        data.Close();
        DeleteFileA(members[i].storedPath.c_str());
    }
    for (std::size_t v = 0; v < volumes; v++) {
        out[v]->Close();
        const fs::path to = outFolder / names[v];
        MoveIntoPlace(machine.HostOfC("vol" + std::to_string(v)), to);
        std::cout << names[v] << ": " << fs::file_size(to) << " bytes\n";
    }
    return 0;
}

// ---- list, verify, extract --------------------------------------------------------------

std::string MethodName(DWORD method) {
    switch (method) {
    case MULTIFILE_METHOD_STORED:
        return "stored";
    case MULTIFILE_METHOD_ZLIB:
        return "zlib";
    default:
        return "unknown";
    }
}

std::string DestinationName(short id) {
    switch (id) {
    case -1:
        return " (not installed)";
    case -2:
        return " (Windows folder)";
    case -3:
        return " (system folder)";
    case -4:
        return " (temporary folder)";
    default:
        return "";
    }
}

std::string TimeText(DWORD t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    ::gmtime_r(&tt, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return text;
}

std::string Hex(DWORD v, int width = 8) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", width, static_cast<unsigned>(v));
    return text;
}

void PrintEntry(int index, const std::string& volume, long offset, const CArchiveMember& m) {
    const MultiFileEntryHeader& h = m.m_header;
    std::string attributes;
    for (auto [bit, letter] : {std::pair{0x01, 'R'}, {0x02, 'H'}, {0x04, 'S'}, {0x20, 'A'}})
        if (h.wAttributes & bit)
            attributes += letter;
    std::cout << "entry " << index << " in " << volume << " at offset " << offset << "\n"
              << "  magic          " << std::string(h.szMagic, 4) << "\n"
              << "  version        " << h.wVersion << "\n"
              << "  header length  " << h.wHeaderLength << "\n"
              << "  modified       " << h.dwModified << " (" << TimeText(h.dwModified) << ")\n"
              << "  reserved 12    " << Hex(h.dwReserved1) << "\n"
              << "  source name    " << Quoted(m.m_strSourceName) << "\n"
              << "  file name      " << Quoted(m.GetSourceFileName()) << "\n"
              << "  unpacked size  " << h.dwUnpackedSize << "\n"
              << "  stored size    " << h.dwStoredSize << "\n"
              << "  checksum       " << Hex(h.dwChecksum)
              << (h.dwChecksum == 0 ? " (not checked)" : "") << "\n"
              << "  reserved 288   " << Hex(h.dwReserved2) << "\n"
              << "  method         " << h.dwMethod << " (" << MethodName(h.dwMethod) << ")\n"
              << "  method param   " << h.dwMethodParam << "\n"
              << "  destination    " << h.nDestination << DestinationName(h.nDestination) << "\n"
              << "  attributes     " << Hex(h.wAttributes, 4) << " (" << attributes << ")\n"
              << "  continued      " << h.wContinued << "\n"
              << "  text           " << Quoted(m.m_strText) << "\n";
}

enum class Walk { List, Verify, Extract };

// The archive reader of `list`, which names every volume as it is opened.
class CListedItem : public CInstallItem {
public:
    CListedItem(CInstallSite* pSite, bool bList) : CInstallItem(pSite), m_bList(bList) {}
    BOOL OnVolumeEnd() override {
        const BOOL bEnd = CInstallItem::OnVolumeEnd();
        if (!bEnd && m_bList) {
            CString name;
            m_path.GetFileName(name);
            std::cout << "volume " << m_nDiskette << ": " << std::string(name) << " (reserved "
                      << Hex(m_volumeHeader.dwReserved) << ")\n";
        }
        return bEnd;
    }

private:
    bool m_bList;
};

// Reads the archive entry by entry, doing what `walk` asks with each member.
// Why a host file is no archive of this format (empty, or another kind of file); "" when
// it begins as one does.
std::string NotAnArchive(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    char magic[8] = {};
    in.read(magic, sizeof magic);
    const std::streamsize got = in.gcount();
    if (got == 0)
        return "not an archive: the file is empty";
    if (got < static_cast<std::streamsize>(sizeof magic) || std::memcmp(magic, "mflh", 4) != 0)
        return "not an archive: it does not begin with an archive volume's header";
    return "";
}

int WalkArchive(Walk walk, const fs::path& archive, const fs::path& folder = {}) {
    std::string problem = VolumeProblem(archive);
    if (problem.empty())
        problem = NotAnArchive(archive);
    if (!problem.empty())
        throw Failure(archive.string() + ": " + problem);
    if (walk == Walk::Extract) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (!fs::is_directory(folder))
            throw Failure(folder.string() + ": cannot make the folder");
    }
    ScratchMachine machine;
    const std::string path = WindowsPath(archive);
    FolderSite site(FolderOf(path), fs::absolute(archive).parent_path());
    CListedItem item(&site, walk == Walk::List);
    int count = 0;
    try {
        item.OpenArchive(path.c_str());
        if (walk == Walk::List)
            std::cout << "volume 1: " << archive.filename().string() << " (reserved "
                      << Hex(item.m_volumeHeader.dwReserved) << ")\n";
        CArchiveMember member;
        for (;;) {
            const long offset = item.IsOpen() ? static_cast<long>(item.GetPosition()) : 0;
            if (!item.ReadNextEntry(member))
                break;
            ++count;
            CString volume;
            item.m_path.GetFileName(volume);
            switch (walk) {
            case Walk::List:
                PrintEntry(count, std::string(volume), offset, member);
                item.SkipMember(member);
                break;
            case Walk::Verify:
            case Walk::Extract: {
                const std::string name(member.GetSourceFileName());
                if (HasUndefinedByte(name))
                    throw Failure(archive.string() + ": the member name " +
                                  Quoted(member.GetSourceFileName()) +
                                  " has bytes code page 1252 leaves undefined; no file can "
                                  "have that name");
                const std::string temp = "W:\\" + name;
                member.SetDestPath(temp.c_str());
                item.ExtractMember(member);
                SetFileAttributesA(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (walk == Walk::Verify) {
                    DeleteFileA(temp.c_str());
                    std::cout << "ok  " << name << " (" << member.m_header.dwUnpackedSize
                              << " bytes"
                              << (member.m_header.dwChecksum == 0 ? ", no checksum" : "") << ")\n";
                    break;
                }
                const fs::path to = folder / sim::charset::AnsiToUtf8(name);
                MoveIntoPlace(machine.HostOfW(sim::charset::AnsiToUtf8(name)), to);
                if (member.m_header.wAttributes & 0x01)
                    fs::permissions(to,
                                    fs::perms::owner_write | fs::perms::group_write |
                                        fs::perms::others_write,
                                    fs::perm_options::remove);
                std::cout << name << "\n";
                break;
            }
            }
        }
    } catch (CUserException* e) {
        e->Delete();
        if (site.problem() == "no such file")
            throw Failure(archive.string() + ": the next volume " + site.missing() + " is missing");
        throw Failure(archive.string() + ": the next volume " + site.missing() + " is " +
                      site.problem());
    } catch (CException* e) {
        // The scratch machine's name of the archive's folder means nothing to a person:
        // the message names the host folder.
        std::string what = Describe(e);
        const std::string scratchFolder = FolderOf(path);
        const std::string hostFolder = fs::absolute(archive).parent_path().string() + "/";
        for (std::string::size_type at = what.find(scratchFolder); at != std::string::npos;
             at = what.find(scratchFolder, at + hostFolder.size()))
            what.replace(at, scratchFolder.size(), hostFolder);
        if (walk == Walk::Verify)
            std::cout << "FAILED at entry " << count << ": " << what << "\n";
        throw Failure(archive.string() + ": " + what);
    }
    if (walk == Walk::Verify)
        std::cout << count << " members, all good\n";
    return 0;
}

int Run(const std::vector<std::string>& args) {
    if (args.empty())
        throw UsageError("");
    const std::string& command = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage;
        return 0;
    }
    if (command == "pack")
        return CommandPack(rest);
    if (command == "list" || command == "verify") {
        if (rest.size() != 1)
            throw UsageError(command + " takes one archive");
        return WalkArchive(command == "list" ? Walk::List : Walk::Verify, rest[0]);
    }
    if (command == "extract") {
        if (rest.size() != 2)
            throw UsageError("extract takes an archive and a folder");
        return WalkArchive(Walk::Extract, rest[0], rest[1]);
    }
    throw UsageError("unknown command " + command);
}

} // namespace

int main(int argc, char** argv) {
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        if (*e.what())
            std::cerr << "mfarc: " << e.what() << "\n";
        std::cerr << kUsage;
        return 2;
    } catch (const Failure& e) {
        std::cerr << "mfarc: " << e.what() << "\n";
        return 1;
    } catch (CException* e) {
        std::cerr << "mfarc: " << Describe(e) << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "mfarc: " << e.what() << "\n";
        return 1;
    }
}
