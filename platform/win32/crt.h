// The pieces of the Windows C run-time library that the program calls and that differ
// from, or are missing in, the host's C library: path splitting and joining on Windows
// paths, _stat on Windows paths, and rand/srand producing the Windows sequence.
#pragma once

#include "win32/types.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

#define _MAX_PATH 260
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256

#define _S_IFMT 0xF000
#define _S_IFDIR 0x4000
#define _S_IFCHR 0x2000
#define _S_IFREG 0x8000
#define _S_IREAD 0x0100
#define _S_IWRITE 0x0080
#define _S_IEXEC 0x0040

// The host's <sys/stat.h> may define the time members as macros; the Windows structure
// below names them plainly.
#undef st_atime
#undef st_mtime
#undef st_ctime

#ifdef __cplusplus
extern "C" {
#endif

// Layout of the Windows run-time library's struct _stat with 64-bit times.
struct _stat {
    unsigned int st_dev;
    unsigned short st_ino;
    unsigned short st_mode;
    short st_nlink;
    short st_uid;
    short st_gid;
    unsigned int st_rdev;
    std::int32_t st_size; // _off_t is 32 bits on Windows
    std::int64_t st_atime;
    std::int64_t st_mtime;
    std::int64_t st_ctime;
};

// Splits a Windows path. Every output may be NULL; a non-NULL output must hold at least
// _MAX_DRIVE, _MAX_DIR, _MAX_FNAME or _MAX_EXT characters, and a part longer than its
// buffer is cut to fit.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);

// Joins the parts into path, which must hold _MAX_PATH characters. A result longer than
// _MAX_PATH - 1 characters leaves path empty and sets errno to ERANGE, as _makepath_s
// does: the old library wrote past the buffer, and a path cut short would name another
// file.
void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext);

// printf-style formatting with the Windows run-time library's rules: the size prefixes h
// (16 bits), l (32 bits: long is 32 bits on Windows), ll, I64 (64 bits), I32 and I (pointer
// size); %S and %C take 16-bit wide text; %n is not supported and prints nothing. _vsnprintf writes
// at most count characters; when the text does not fit it returns -1 and the buffer holds count
// characters without a terminating zero, as on Windows. _vscprintf counts the characters the text
// would have.
int _vsnprintf(char* buffer, size_t count, const char* format, va_list argptr);
int _snprintf(char* buffer, size_t count, const char* format, ...);
int _vscprintf(const char* format, va_list argptr);
int _scprintf(const char* format, ...);

// _stat on the simulated machine's Windows paths: 0 and the buffer filled on success,
// -1 with errno ENOENT when the path names nothing.
int _stat(const char* path, struct _stat* buffer);

#ifdef __cplusplus
}
#endif

// rand and srand keep their standard declarations; the simulated machine supplies
// definitions that produce the Windows run-time library's sequence
// (seed = seed * 214013 + 2531011, result = (seed >> 16) & 0x7fff, first seed 1).
