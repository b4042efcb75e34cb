// The Windows run-time library's path splitting and joining, and its pseudo-random
// sequence. _stat lives with the other file calls in files.cpp.
#include "win32/win32.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

bool IsLead(char c) {
    return IsDBCSLeadByte(static_cast<BYTE>(c)) != FALSE;
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Copies `length` characters of `text` into `out`, which holds `size` characters with
// the terminating zero; a longer part is cut to fit. A NULL `out` is not wanted.
void CopyPart(char* out, const char* text, std::size_t length, std::size_t size) {
    if (out == nullptr)
        return;
    if (length > size - 1)
        length = size - 1;
    std::memcpy(out, text, length);
    out[length] = '\0';
}

// Appends to a fixed buffer of `limit` characters plus the terminating zero. What does
// not fit is not written, and the join is then over: Finish leaves an empty text.
class Joiner {
public:
    Joiner(char* out, std::size_t limit) : out_(out), limit_(limit) {}

    void Put(char c) {
        if (length_ < limit_)
            out_[length_++] = c;
        else
            overflow_ = true;
    }
    void Put(const char* s) {
        for (; *s != '\0'; ++s)
            Put(*s);
    }
    // Whether the whole text fitted.
    bool Finish() {
        out_[overflow_ ? 0 : length_] = '\0';
        return !overflow_;
    }

private:
    char* out_;
    std::size_t limit_;
    std::size_t length_ = 0;
    bool overflow_ = false;
};

// Whether the last character of `s` (not a trail byte of a double-byte character) is a
// path separator.
bool EndsInSeparator(const char* s) {
    const char* last = nullptr;
    for (const char* p = s; *p != '\0';) {
        last = p;
        p += (IsLead(*p) && p[1] != '\0') ? 2 : 1;
    }
    return last != nullptr && IsSeparator(*last);
}

// The run-time library's generator state; one per process, as the program is
// single-threaded.
std::uint32_t g_randState = 1;

} // namespace

// A NULL path splits like an empty one, where Windows would fault on it.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
    const char* p = path != nullptr ? path : "";

    if (p[0] != '\0' && p[1] == ':') {
        CopyPart(drive, p, 2, _MAX_DRIVE);
        p += 2;
    } else {
        CopyPart(drive, p, 0, _MAX_DRIVE);
    }

    // The file name starts after the last separator; the extension at the last dot of
    // the file name. Double-byte characters are stepped over whole, so that a trail
    // byte is never taken for a separator or a dot.
    const char* name = p;
    const char* dot = nullptr;
    const char* q = p;
    while (*q != '\0') {
        if (IsLead(*q) && q[1] != '\0') {
            q += 2;
            continue;
        }
        if (IsSeparator(*q)) {
            name = q + 1;
            dot = nullptr;
        } else if (*q == '.') {
            dot = q;
        }
        ++q;
    }
    const char* end = q;

    CopyPart(dir, p, static_cast<std::size_t>(name - p), _MAX_DIR);
    if (dot == nullptr) {
        CopyPart(fname, name, static_cast<std::size_t>(end - name), _MAX_FNAME);
        CopyPart(ext, end, 0, _MAX_EXT);
        return;
    }
    CopyPart(fname, name, static_cast<std::size_t>(dot - name), _MAX_FNAME);
    CopyPart(ext, dot, static_cast<std::size_t>(end - dot), _MAX_EXT);
}

void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext) {
    Joiner out(path, _MAX_PATH - 1);
    if (drive != nullptr && *drive != '\0') {
        out.Put(*drive);
        out.Put(':');
    }
    if (dir != nullptr && *dir != '\0') {
        out.Put(dir);
        if (!EndsInSeparator(dir))
            out.Put('\\');
    }
    if (fname != nullptr)
        out.Put(fname);
    if (ext != nullptr && *ext != '\0') {
        if (*ext != '.')
            out.Put('.');
        out.Put(ext);
    }
    if (!out.Finish())
        errno = ERANGE;
}

// These replace the host C library's rand and srand for the whole process, so that the
// program sees the sequence of the Windows run-time library.
extern "C" void srand(unsigned int seed) noexcept {
    g_randState = seed;
}

extern "C" int rand(void) noexcept {
    g_randState = g_randState * 214013u + 2531011u;
    return static_cast<int>((g_randState >> 16) & 0x7fff);
}
