#include "engine/multifile.h"

#include "resources/resource.h"

#include <cstdarg>
#include <cstring>

// On x86-64 the checksum also has vector forms (below): with AVX-512 and GFNI 64 lanes
// of GF(2) affine byte transforms, on every other x86-64 with AVX2 32 lanes whose byte
// transforms are two 16-entry byte shuffles of the halves of each byte. The program
// picks one at run time; other processors take the table form. All give the bytewise
// value.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MULTIFILE_LANES 1
#include <immintrin.h>
#endif

// ---- Checksum -------------------------------------------------------------------------
//
// One byte b takes the value c to A(c) ^ T[b], where T is the CRC table and
// A(c) = T[c & 0xFF] ^ ((c >> 6) & 0xFFFFFF); both parts are linear over GF(2) because
// T[x ^ y] = T[x] ^ T[y]. Sixteen bytes b0..b15 therefore take c to
//     A^16(c) ^ A^15(T[b0]) ^ A^14(T[b1]) ^ ... ^ T[b15],
// and each term is a table lookup: A^16(c) through four tables of its bytes, the byte
// terms through one table per position. That is 20 lookups for 16 bytes instead of 16
// dependent steps, giving exactly the bytewise value.
namespace {

const int kSlice = 16;

// The lane form (below) sums groups of this many 64-byte blocks at a time; A^(64 kGroup)
// is power[kGroupPower].
const int kGroup = 16;
const int kGroupPower = 10;
static_assert(64 * kGroup == 1 << kGroupPower && kGroup % 4 == 0);

struct CHECKSUM_TABLES {
    DWORD crc[256];            // T
    DWORD byteAt[kSlice][256]; // byteAt[m][x] = A^m(T[x])
    DWORD state[4][256];       // state[k][x] = A^16(x << 8k)
    DWORD power[32][32];       // power[k][i] = A^(2^k)(1 << i): the columns of A^(2^k)
    // The lane form's 8x8 bit matrices (see LaneSum): laneState[g][m][n] takes byte n of
    // a lane's value to byte m of its advance over one block (g = 0: A^64) or a group of
    // kGroup blocks (g = 1); laneByte[i][m] takes a data byte x to byte m of
    // A^(64 (kGroup - 1 - i))(T[x]), its weight at block i of a group (the last is T itself).
    unsigned long long laneState[2][4][4];
    unsigned long long laneByte[kGroup][4];
    // The same maps for the AVX2 form's 32 lanes (A^32, A^(32 kGroup), weights
    // A^(32 (kGroup - 1 - i)) T), each as the 16 bytes it gives for the low half of a byte
    // and the 16 for the high half, twice over (a byte shuffle looks up within 16 bytes).
    alignas(32) BYTE nibbleState[2][4][4][2][32];
    alignas(32) BYTE nibbleByte[kGroup][4][2][32];

    // A matrix given by its columns, applied to c; without branches, as the bits of c
    // are not to be predicted.
    static DWORD Apply(const DWORD* pColumns, DWORD c) {
        DWORD r = 0;
        for (int i = 0; i < 32; i++)
            r ^= pColumns[i] & (0u - ((c >> i) & 1));
        return r;
    }

    static DWORD Step(const DWORD* pCrc, DWORD c) {
        return pCrc[c & 0xFF] ^ ((c >> 6) & 0x00FFFFFF);
    }

    CHECKSUM_TABLES() {
        for (DWORD i = 0; i < 256; i++) {
            DWORD c = i;
            for (int k = 0; k < 8; k++)
                c = (c & 1) ? (c >> 1) ^ 0xEDB88320 : c >> 1;
            crc[i] = c;
        }
        for (DWORD x = 0; x < 256; x++) {
            DWORD c = crc[x];
            for (int m = 0; m < kSlice; m++) {
                byteAt[m][x] = c;
                c = Step(crc, c);
            }
            for (int k = 0; k < 4; k++) {
                DWORD s = x << (8 * k);
                for (int m = 0; m < kSlice; m++)
                    s = Step(crc, s);
                state[k][x] = s;
            }
        }
        for (int i = 0; i < 32; i++)
            power[0][i] = Step(crc, DWORD(1) << i);
        for (int k = 1; k < 32; k++)
            for (int i = 0; i < 32; i++)
                power[k][i] = Apply(power[k - 1], power[k - 1][i]);
        // A^64 = A^(2^6).
        for (int m = 0; m < 4; m++)
            for (int n = 0; n < 4; n++) {
                laneState[0][m][n] = ByteMatrix(power[6] + 8 * n, m);
                laneState[1][m][n] = ByteMatrix(power[kGroupPower] + 8 * n, m);
            }
        for (int i = 0; i < kGroup; i++) {
            DWORD columns[8];
            for (int k = 0; k < 8; k++) {
                DWORD c = crc[1 << k];
                for (int j = i; j < kGroup - 1; j++)
                    c = Apply(power[6], c);
                columns[k] = c;
            }
            for (int m = 0; m < 4; m++)
                laneByte[i][m] = ByteMatrix(columns, m);
        }
        // A^32 = A^(2^5), A^(32 kGroup) = A^(2^(kGroupPower - 1)).
        for (int m = 0; m < 4; m++)
            for (int n = 0; n < 4; n++) {
                Nibbles(ByteMatrix(power[5] + 8 * n, m), nibbleState[0][m][n]);
                Nibbles(ByteMatrix(power[kGroupPower - 1] + 8 * n, m), nibbleState[1][m][n]);
            }
        for (int i = 0; i < kGroup; i++) {
            DWORD columns[8];
            for (int k = 0; k < 8; k++) {
                DWORD c = crc[1 << k];
                for (int j = i; j < kGroup - 1; j++)
                    c = Apply(power[5], c);
                columns[k] = c;
            }
            for (int m = 0; m < 4; m++)
                Nibbles(ByteMatrix(columns, m), nibbleByte[i][m]);
        }
    }

    // What an 8x8 bit matrix (ByteMatrix's form) gives for a byte.
    static BYTE Affine(unsigned long long matrix, unsigned x) {
        unsigned r = 0;
        for (int i = 0; i < 8; i++)
            r |= static_cast<unsigned>(__builtin_parityll(matrix >> (8 * (7 - i)) & 0xFF & x)) << i;
        return static_cast<BYTE>(r);
    }

    // The matrix's values for the 16 low halves and the 16 high halves of a byte, each
    // 16 twice: out[0] for the low halves, out[1] for the high ones.
    static void Nibbles(unsigned long long matrix, BYTE (*out)[32]) {
        for (unsigned n = 0; n < 16; n++) {
            out[0][n] = out[0][n + 16] = Affine(matrix, n);
            out[1][n] = out[1][n + 16] = Affine(matrix, n << 4);
        }
    }

    // The 8x8 bit matrix, in the form of the processor's GF(2) affine byte transform,
    // that takes a byte x to byte m of the map whose columns for x's bits 0..7 are given:
    // output bit i is the parity of x AND the matrix's byte 7 - i.
    static unsigned long long ByteMatrix(const DWORD* pColumns, int m) {
        unsigned long long matrix = 0;
        for (int i = 0; i < 8; i++) {
            unsigned long long row = 0;
            for (int k = 0; k < 8; k++)
                row |= static_cast<unsigned long long>((pColumns[k] >> (8 * m + i)) & 1) << k;
            matrix |= row << (8 * (7 - i));
        }
        return matrix;
    }
};

// Built once, at first use; constant afterwards.
const CHECKSUM_TABLES& Tables() {
    static const CHECKSUM_TABLES tables;
    return tables;
}

} // namespace

DWORD MultiFileChecksumBytewise(DWORD dwChecksum, const void* pData, UINT nCount) {
    const DWORD* pCrc = Tables().crc;
    const BYTE* p = static_cast<const BYTE*>(pData);
    DWORD c = dwChecksum;
    for (UINT i = 0; i < nCount; i++)
        c = pCrc[(c ^ p[i]) & 0xFF] ^ ((c >> 6) & 0x00FFFFFF);
    return c;
}

namespace {

// Sixteen bytes at p taken into c.
inline DWORD SliceStep(const CHECKSUM_TABLES& t, DWORD c, const BYTE* p) {
    // The bytes' part does not wait for c; only the four state lookups do.
    const DWORD d0 =
        t.byteAt[15][p[0]] ^ t.byteAt[14][p[1]] ^ t.byteAt[13][p[2]] ^ t.byteAt[12][p[3]];
    const DWORD d1 =
        t.byteAt[11][p[4]] ^ t.byteAt[10][p[5]] ^ t.byteAt[9][p[6]] ^ t.byteAt[8][p[7]];
    const DWORD d2 =
        t.byteAt[7][p[8]] ^ t.byteAt[6][p[9]] ^ t.byteAt[5][p[10]] ^ t.byteAt[4][p[11]];
    const DWORD d3 =
        t.byteAt[3][p[12]] ^ t.byteAt[2][p[13]] ^ t.byteAt[1][p[14]] ^ t.byteAt[0][p[15]];
    return ((d0 ^ d1) ^ (d2 ^ d3)) ^ ((t.state[0][c & 0xFF] ^ t.state[1][(c >> 8) & 0xFF]) ^
                                      (t.state[2][(c >> 16) & 0xFF] ^ t.state[3][c >> 24]));
}

// Below this a run is summed as one chain.
const UINT kTwoChainMin = 1024;

#ifdef MULTIFILE_LANES
// The lane form: 64-byte blocks as 64 lanes, lane j taking bytes j, j + 64, j + 128 ...
// Each lane keeps its own value; the lanes' values are held as four vectors of their
// bytes, and every map is a GF(2) affine transform of bytes (GFNI). A group of kGroup
// blocks advances the values by A^(64 kGroup) (16 transforms) and adds each block's
// bytes through its weight, A^(64 (kGroup - 1 - i)) T (4 transforms a block): 80
// transforms for 1 KiB. Blocks left over after the groups advance by A^64 and add T of
// their bytes. At the end, lane j's value stands for its bytes up to the last block's end
// less 63 - j positions, so the lanes are added up as r = A(r) ^ lane[j] for
// j = 0 .. 63: the run's value from 0.
#define LANE_TARGET __attribute__((target("avx512f,avx512bw,gfni")))

struct LANES {
    __m512i s[4]; // byte m of every lane's value
};

// Byte m of the lanes' values advanced through the block matrices pState[0..3].
LANE_TARGET inline __m512i LaneAdvance(const __m512i* pState, const LANES& v) {
    return _mm512_xor_si512(_mm512_xor_si512(_mm512_gf2p8affine_epi64_epi8(v.s[0], pState[0], 0),
                                             _mm512_gf2p8affine_epi64_epi8(v.s[1], pState[1], 0)),
                            _mm512_xor_si512(_mm512_gf2p8affine_epi64_epi8(v.s[2], pState[2], 0),
                                             _mm512_gf2p8affine_epi64_epi8(v.s[3], pState[3], 0)));
}

LANE_TARGET inline __m512i LaneLoad(const BYTE* p) {
    return _mm512_loadu_si512(p);
}

// Block b of a group at p through its weight, for byte m of the values.
LANE_TARGET inline __m512i LaneWeighted(const CHECKSUM_TABLES& t, const BYTE* p, int b, int m) {
    return _mm512_gf2p8affine_epi64_epi8(
        LaneLoad(p + 64 * b), _mm512_set1_epi64(static_cast<long long>(t.laneByte[b][m])), 0);
}

// Blocks i .. i + 3 of a group at p through their weights, added.
LANE_TARGET inline __m512i LaneBytes(const CHECKSUM_TABLES& t, const BYTE* p, int i, int m) {
    return _mm512_xor_si512(
        _mm512_xor_si512(LaneWeighted(t, p, i, m), LaneWeighted(t, p, i + 1, m)),
        _mm512_xor_si512(LaneWeighted(t, p, i + 2, m), LaneWeighted(t, p, i + 3, m)));
}

LANE_TARGET DWORD LaneSum(const CHECKSUM_TABLES& t, const BYTE* p, UINT nBlocks) {
    __m512i state[2][4][4];
    for (int m = 0; m < 4; m++)
        for (int n = 0; n < 4; n++)
            for (int g = 0; g < 2; g++)
                state[g][m][n] = _mm512_set1_epi64(static_cast<long long>(t.laneState[g][m][n]));
    LANES v;
    for (__m512i& x : v.s)
        x = _mm512_setzero_si512();
    UINT k = 0;
    for (; k + kGroup <= nBlocks; k += kGroup, p += 64 * kGroup) {
        LANES next;
        for (int m = 0; m < 4; m++) {
            __m512i sum = LaneAdvance(state[1][m], v);
            for (int i = 0; i < kGroup; i += 4)
                sum = _mm512_xor_si512(sum, LaneBytes(t, p, i, m));
            next.s[m] = sum;
        }
        v = next;
    }
    for (; k < nBlocks; k++, p += 64) {
        const __m512i d = LaneLoad(p);
        LANES next;
        for (int m = 0; m < 4; m++)
            next.s[m] = _mm512_xor_si512(
                LaneAdvance(state[0][m], v),
                _mm512_gf2p8affine_epi64_epi8(
                    d, _mm512_set1_epi64(static_cast<long long>(t.laneByte[kGroup - 1][m])), 0));
        v = next;
    }
    alignas(64) BYTE lanes[4][64];
    for (int m = 0; m < 4; m++)
        _mm512_store_si512(lanes[m], v.s[m]);
    DWORD r = 0;
    for (int j = 0; j < 64; j++)
        r = CHECKSUM_TABLES::Step(t.crc, r) ^ (DWORD(lanes[0][j]) | DWORD(lanes[1][j]) << 8 |
                                               DWORD(lanes[2][j]) << 16 | DWORD(lanes[3][j]) << 24);
    return r;
}

bool HaveLanes() {
    static const bool bHave = __builtin_cpu_supports("avx512f") &&
                              __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("gfni");
    return bHave;
}

// The AVX2 form: the lane form with 32 lanes (32-byte blocks), every byte transform done
// as two byte shuffles, one for the low half of each byte and one for the high half,
// through the map's 16 values for each (nibbleState, nibbleByte). 24 shuffles for each
// 32-byte block of a group of kGroup, 32 more for the group's advance.
#define NIBBLE_TARGET __attribute__((target("avx2")))

struct NIBBLES {
    __m256i lo;
    __m256i hi;
};

NIBBLE_TARGET inline NIBBLES Split(__m256i x) {
    const __m256i mask = _mm256_set1_epi8(0x0F);
    return {_mm256_and_si256(x, mask), _mm256_and_si256(_mm256_srli_epi16(x, 4), mask)};
}

// One map, given by its two tables, applied to every byte of a split vector.
NIBBLE_TARGET inline __m256i Transform(const BYTE (*pTable)[32], const NIBBLES& x) {
    const __m256i lo = _mm256_load_si256(reinterpret_cast<const __m256i*>(pTable[0]));
    const __m256i hi = _mm256_load_si256(reinterpret_cast<const __m256i*>(pTable[1]));
    return _mm256_xor_si256(_mm256_shuffle_epi8(lo, x.lo), _mm256_shuffle_epi8(hi, x.hi));
}

NIBBLE_TARGET DWORD NibbleSum(const CHECKSUM_TABLES& t, const BYTE* p, UINT nBlocks) {
    __m256i v[4];
    for (__m256i& x : v)
        x = _mm256_setzero_si256();
    // The lanes' values advanced through one of the state maps (g: 0 one block, 1 a
    // group), byte m of the result from bytes 0..3 of the values.
    auto advance = [&t](int g, const NIBBLES* split, int m) NIBBLE_TARGET {
        return _mm256_xor_si256(_mm256_xor_si256(Transform(t.nibbleState[g][m][0], split[0]),
                                                 Transform(t.nibbleState[g][m][1], split[1])),
                                _mm256_xor_si256(Transform(t.nibbleState[g][m][2], split[2]),
                                                 Transform(t.nibbleState[g][m][3], split[3])));
    };
    UINT k = 0;
    for (; k + kGroup <= nBlocks; k += kGroup, p += 32 * kGroup) {
        NIBBLES split[4];
        for (int n = 0; n < 4; n++)
            split[n] = Split(v[n]);
        __m256i next[4];
        for (int m = 0; m < 4; m++)
            next[m] = advance(1, split, m);
        for (int b = 0; b < kGroup; b++) {
            const NIBBLES d =
                Split(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * b)));
            for (int m = 0; m < 4; m++)
                next[m] = _mm256_xor_si256(next[m], Transform(t.nibbleByte[b][m], d));
        }
        for (int m = 0; m < 4; m++)
            v[m] = next[m];
    }
    for (; k < nBlocks; k++, p += 32) {
        NIBBLES split[4];
        for (int n = 0; n < 4; n++)
            split[n] = Split(v[n]);
        const NIBBLES d = Split(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
        for (int m = 0; m < 4; m++)
            v[m] =
                _mm256_xor_si256(advance(0, split, m), Transform(t.nibbleByte[kGroup - 1][m], d));
    }
    alignas(32) BYTE lanes[4][32];
    for (int m = 0; m < 4; m++)
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[m]), v[m]);
    DWORD r = 0;
    for (int j = 0; j < 32; j++)
        r = CHECKSUM_TABLES::Step(t.crc, r) ^ (DWORD(lanes[0][j]) | DWORD(lanes[1][j]) << 8 |
                                               DWORD(lanes[2][j]) << 16 | DWORD(lanes[3][j]) << 24);
    return r;
}

bool HaveNibbleLanes() {
    static const bool bHave = __builtin_cpu_supports("avx2");
    return bHave;
}
#endif

// Below this the lane form's final adding up outweighs its speed.
const UINT kLanesMin = 256;

} // namespace

// A long run is summed as two halves side by side: the first from dwChecksum, the second
// from 0, then the first is shifted over the second's length and the two are added
// (MultiFileChecksumShift). Two independent chains keep twice the lookups in flight.
DWORD MultiFileChecksumTables(DWORD dwChecksum, const void* pData, UINT nCount) {
    const CHECKSUM_TABLES& t = Tables();
    const BYTE* p = static_cast<const BYTE*>(pData);
    DWORD c = dwChecksum;
    if (nCount >= kTwoChainMin) {
        const UINT nHalf = (nCount / 2) & ~static_cast<UINT>(kSlice - 1);
        const BYTE* q = p + nHalf;
        DWORD e = 0;
        for (UINT i = 0; i < nHalf; i += kSlice) {
            c = SliceStep(t, c, p + i);
            e = SliceStep(t, e, q + i);
        }
        c = MultiFileChecksumShift(c, nHalf) ^ e;
        p += 2 * nHalf;
        nCount -= 2 * nHalf;
    }
    for (; nCount >= kSlice; nCount -= kSlice, p += kSlice)
        c = SliceStep(t, c, p);
    return MultiFileChecksumBytewise(c, p, nCount);
}

// The lane form where the processor has it, for the whole 64-byte blocks of a long run,
// then the table form for the rest.
DWORD MultiFileChecksum(DWORD dwChecksum, const void* pData, UINT nCount) {
#ifdef MULTIFILE_LANES
    if (nCount >= kLanesMin && HaveLanes()) {
        const BYTE* p = static_cast<const BYTE*>(pData);
        const UINT nBlocks = nCount / 64;
        const UINT nLanes = nBlocks * 64;
        const DWORD c = MultiFileChecksumShift(dwChecksum, nLanes) ^ LaneSum(Tables(), p, nBlocks);
        return MultiFileChecksumTables(c, p + nLanes, nCount - nLanes);
    }
    if (nCount >= kLanesMin && HaveNibbleLanes())
        return MultiFileChecksumNibbleLanes(dwChecksum, pData, nCount);
#endif
    return MultiFileChecksumTables(dwChecksum, pData, nCount);
}

DWORD MultiFileChecksumNibbleLanes(DWORD dwChecksum, const void* pData, UINT nCount) {
#ifdef MULTIFILE_LANES
    if (HaveNibbleLanes()) {
        const BYTE* p = static_cast<const BYTE*>(pData);
        const UINT nBlocks = nCount / 32;
        const UINT nLanes = nBlocks * 32;
        const DWORD c = MultiFileChecksumShift(dwChecksum, nLanes) ^
                        (nBlocks ? NibbleSum(Tables(), p, nBlocks) : 0);
        return MultiFileChecksumTables(c, p + nLanes, nCount - nLanes);
    }
#endif
    return MultiFileChecksumTables(dwChecksum, pData, nCount);
}

BOOL MultiFileChecksumHasNibbleLanes() {
#ifdef MULTIFILE_LANES
    return HaveNibbleLanes();
#else
    return FALSE;
#endif
}

BOOL MultiFileChecksumHasLanes() {
#ifdef MULTIFILE_LANES
    return HaveLanes();
#else
    return FALSE;
#endif
}

// A run of n zero bytes takes c to A^n(c), n taken as a sum of powers of two.
DWORD MultiFileChecksumShift(DWORD dwChecksum, UINT nCount) {
    const CHECKSUM_TABLES& t = Tables();
    DWORD c = dwChecksum;
    for (int k = 0; nCount != 0 && c != 0; k++, nCount >>= 1)
        if (nCount & 1)
            c = CHECKSUM_TABLES::Apply(t.power[k], c);
    return c;
}

// ---- Exceptions -----------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CMultiFileException, CXException)

// One row per code; no row for any other code.
const XERRORENTRY CMultiFileException::s_table[] = {
    {MULTIFILE_NOT_ARCHIVE, IDS_XERR_NOTARCHIVE, IDS_XERR_NOTARCHIVE_TEXT},
    {MULTIFILE_NO_ENTRY_HEADER, IDS_XERR_NOENTRY, IDS_XERR_NOENTRY_TEXT},
    {MULTIFILE_CORRUPT_TABLE, IDS_XERR_BADTABLE, IDS_XERR_BADTABLE_TEXT},
    {MULTIFILE_CRC_MISMATCH, IDS_XERR_CRC, IDS_XERR_CRC_TEXT},
    {MULTIFILE_UNKNOWN_METHOD, IDS_XERR_METHOD, IDS_XERR_METHOD_TEXT},
};

CMultiFileException::CMultiFileException(int nCode) : CXException(nCode) {}

void CMultiFileException::LookupMessage() {
    LookupInTable(s_table, sizeof(s_table) / sizeof(s_table[0]));
    CXException::LookupMessage();
}

IMPLEMENT_DYNAMIC(CZLibException, CXException)

// One title per code, all with the same explanation.
const XERRORENTRY CZLibException::s_table[] = {
    {ZLIBERR_UNKNOWN, IDS_XERR_ZLIB, IDS_XERR_ZLIB_TEXT},
    {ZLIBERR_STREAM, IDS_XERR_ZSTREAM, IDS_XERR_ZLIB_TEXT},
    {ZLIBERR_DATA, IDS_XERR_ZDATA, IDS_XERR_ZLIB_TEXT},
    {ZLIBERR_BUFFER, IDS_XERR_ZBUFFER, IDS_XERR_ZLIB_TEXT},
};

CZLibException::CZLibException(int nCode) : CXException(nCode) {}

void CZLibException::LookupMessage() {
    LookupInTable(s_table, sizeof(s_table) / sizeof(s_table[0]));
    CXException::LookupMessage();
}

// ---- Damage ---------------------------------------------------------------------------

namespace {

CString& LastDamage() {
    static CString strReason;
    return strReason;
}

} // namespace

const CString& GetLastArchiveDamage() {
    return LastDamage();
}

void ThrowArchiveDamage(ArchiveDamage damage, LPCTSTR lpszFormat, ...) {
    char szReason[512];
    va_list args;
    va_start(args, lpszFormat);
    _vsnprintf(szReason, sizeof(szReason) - 1, lpszFormat, args);
    va_end(args);
    szReason[sizeof(szReason) - 1] = '\0';
    LastDamage() = szReason;
    TRACE("archive damaged: %s\n", szReason);

    switch (damage) {
    case damageTruncated:
        throw new CFileException(CFileException::endOfFile, -1);
    case damageNotArchive:
        throw new CMultiFileException(MULTIFILE_NOT_ARCHIVE);
    case damageNoEntryHeader:
    case damageBadSourceName:
        throw new CMultiFileException(MULTIFILE_NO_ENTRY_HEADER);
    case damageUnknownMethod:
        throw new CMultiFileException(MULTIFILE_UNKNOWN_METHOD);
    case damageChecksum:
        throw new CMultiFileException(MULTIFILE_CRC_MISMATCH);
    case damageZLibStream:
        throw new CZLibException(ZLIBERR_STREAM);
    case damageZLibData:
        throw new CZLibException(ZLIBERR_DATA);
    case damageZLibBuffer:
        throw new CZLibException(ZLIBERR_BUFFER);
    case damageZLibUnknown:
        break;
    }
    throw new CZLibException(ZLIBERR_UNKNOWN);
}

// ---- File names -----------------------------------------------------------------------

BOOL IsValidFileName(LPCTSTR lpszName) {
    const size_t nLength = strlen(lpszName);
    if (nLength == 0 || nLength > 255)
        return FALSE;
    for (size_t i = 0; i < nLength; i++) {
        const BYTE ch = static_cast<BYTE>(lpszName[i]);
        if (ch < 32 || strchr("<>:\"/\\|?*", ch) != NULL)
            return FALSE;
    }
    if (lpszName[nLength - 1] == '.' || lpszName[nLength - 1] == ' ')
        return FALSE; // also refuses "." and ".."

    // Device names stay devices whatever extension follows them ("NUL.TXT" is NUL), and
    // Windows drops the blanks at the end of the part before the extension, so "CON .TXT"
    // is CON too.
    size_t nBase = 0;
    while (nBase < nLength && lpszName[nBase] != '.')
        nBase++;
    while (nBase > 0 && lpszName[nBase - 1] == ' ')
        nBase--;
    if (nBase < 3 || nBase > 4)
        return TRUE; // shorter or longer than any device name
    char szBase[5];
    for (size_t i = 0; i < nBase; i++) {
        const char ch = lpszName[i];
        szBase[i] = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
    }
    szBase[nBase] = '\0';
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL"};
    for (const char* pszDevice : devices)
        if (strcmp(szBase, pszDevice) == 0)
            return FALSE;
    if (nBase == 4 && (strncmp(szBase, "COM", 3) == 0 || strncmp(szBase, "LPT", 3) == 0) &&
        szBase[3] >= '1' && szBase[3] <= '9')
        return FALSE;
    return TRUE;
}
