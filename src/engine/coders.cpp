#include "engine/coders.h"

#include "engine/archive.h"
#include "engine/multifile.h"

#include <cerrno>
#include <cstring>
#include <zlib.h>

// ---- CStreamCoder ---------------------------------------------------------------------

CStreamCoder::CStreamCoder() : m_pSource(NULL), m_pDest(NULL), m_bAbort(FALSE) {}

CStreamCoder::~CStreamCoder() {}

void CStreamCoder::RequestAbort() {
    m_bAbort = TRUE;
}

int CStreamCoder::ReadByte() {
    BYTE b;
    return m_pSource->Read(&b, 1) == 1 ? b : -1;
}

UINT CStreamCoder::ReadBlock(void* lpBuf, UINT nCount) {
    return m_pSource->Read(lpBuf, nCount);
}

void CStreamCoder::WriteByte(BYTE b) {
    m_pDest->Write(&b, 1);
}

void CStreamCoder::WriteBlock(const void* lpBuf, UINT nCount) {
    m_pDest->Write(lpBuf, nCount);
}

// Between two segmented files the bytes are summed once for both checksums.
UINT CStreamCoder::CopyBlock(void* lpBuf, UINT nCount) {
    CSegmentedFile* pSource = dynamic_cast<CSegmentedFile*>(m_pSource);
    CSegmentedFile* pDest = dynamic_cast<CSegmentedFile*>(m_pDest);
    if (pSource != NULL && pDest != NULL)
        return pSource->ReadTo(pDest, lpBuf, nCount);
    const UINT nGot = ReadBlock(lpBuf, nCount);
    if (nGot != 0)
        WriteBlock(lpBuf, nGot);
    return nGot;
}

void CStreamCoder::Encode(CFile* pSource, CFile* pDest) {
    m_bAbort = FALSE;
    m_pSource = pSource;
    m_pDest = pDest;
    try {
        DoEncode();
    } catch (CException*) {
        m_pSource = m_pDest = NULL;
        throw;
    }
    m_pSource = m_pDest = NULL;
}

void CStreamCoder::Decode(CFile* pSource, CFile* pDest, DWORD dwStoredSize, DWORD dwUnpackedSize) {
    m_bAbort = FALSE;
    m_pSource = pSource;
    m_pDest = pDest;
    try {
        DoDecode(dwStoredSize, dwUnpackedSize);
    } catch (CException*) {
        m_pSource = m_pDest = NULL;
        throw;
    }
    m_pSource = m_pDest = NULL;
}

// ---- CStoredCoder ---------------------------------------------------------------------

void CStoredCoder::DoEncode() {
    UINT nGot;
    do
        nGot = CopyBlock(m_buffer, sizeof(m_buffer));
    while (nGot != 0);
}

// The stored bytes are the unpacked bytes, so a header whose two sizes differ describes
// another file than the one that comes out: it is damage, found before anything is
// written, as a zlib stream that ends short of or beyond its unpacked size is.
void CStoredCoder::DoDecode(DWORD dwStoredSize, DWORD dwUnpackedSize) {
    if (dwStoredSize != dwUnpackedSize)
        ThrowArchiveDamage(damageChecksum,
                           "the stored member holds %lu bytes, but the header says %lu unpacked",
                           dwStoredSize, dwUnpackedSize);
    DWORD dwLeft = dwStoredSize;
    while (dwLeft > 0) {
        const UINT nWant = dwLeft < sizeof(m_buffer) ? dwLeft : sizeof(m_buffer);
        const UINT nGot = CopyBlock(m_buffer, nWant);
        if (nGot == 0)
            ThrowArchiveDamage(damageTruncated, "stored data ends after %lu of %lu bytes",
                               dwStoredSize - dwLeft, dwStoredSize);
        dwLeft -= nGot;
    }
}

// ---- CZLibCoder -----------------------------------------------------------------------

CZLibCoder::CZLibCoder() : m_pStream(new z_stream) {
    memset(m_pStream, 0, sizeof(z_stream));
}

CZLibCoder::~CZLibCoder() {
    delete m_pStream;
}

void CZLibCoder::CheckResult(int nResult) {
    const char* pszMessage = m_pStream->msg != NULL ? m_pStream->msg : "no message";
    switch (nResult) {
    case Z_OK:
    case Z_STREAM_END:
        return;
    case Z_ERRNO:
        CFileException::ThrowErrno(errno != 0 ? errno : EIO);
        break;
    case Z_MEM_ERROR:
        AfxThrowMemoryException();
    case Z_STREAM_ERROR:
        ThrowArchiveDamage(damageZLibStream, "zlib stream error (%s)", pszMessage);
    case Z_DATA_ERROR:
        ThrowArchiveDamage(damageZLibData, "zlib data error (%s)", pszMessage);
    case Z_BUF_ERROR:
        ThrowArchiveDamage(damageZLibBuffer, "zlib cannot go on: the stored data ended");
    default:
        break;
    }
    ThrowArchiveDamage(damageZLibUnknown, "zlib result %d (%s)", nResult, pszMessage);
}

namespace {

void ResetStream(z_stream* pStream, void* pOpaque) {
    memset(pStream, 0, sizeof(z_stream));
    pStream->zalloc = Z_NULL;
    pStream->zfree = Z_NULL;
    pStream->opaque = pOpaque;
}

} // namespace

// Decoding reads the whole zlib stream, to its end, and exactly the member's stored
// bytes: the stream's own end (with its Adler-32 check) and the header's sizes must agree,
// and the next entry header is then always read from the right place, also after a member
// whose stream ends just past its last output byte.
void CZLibCoder::DoDecode(DWORD dwStoredSize, DWORD dwUnpackedSize) {
    if (dwStoredSize == 0 && dwUnpackedSize == 0)
        return; // an empty member without a stream: nothing to read
    z_stream* s = m_pStream;
    ResetStream(s, this);
    CheckResult(inflateInit(s));
    s->next_in = m_input;
    s->avail_in = 0;
    s->next_out = m_output;
    s->avail_out = sizeof(m_output);
    try {
        for (;;) {
            if (s->avail_in == 0) {
                const DWORD dwLeft = dwStoredSize - static_cast<DWORD>(s->total_in);
                const UINT nWant = dwLeft < sizeof(m_input) ? dwLeft : sizeof(m_input);
                s->next_in = m_input;
                s->avail_in = nWant != 0 ? ReadBlock(m_input, nWant) : 0;
            }
            if (s->avail_out == 0) {
                WriteBlock(m_output, sizeof(m_output));
                s->next_out = m_output;
                s->avail_out = sizeof(m_output);
            }
            const int nResult = inflate(s, Z_NO_FLUSH);
            if (s->total_out > dwUnpackedSize)
                ThrowArchiveDamage(damageZLibData,
                                   "the zlib stream holds more than the %lu bytes the header says",
                                   dwUnpackedSize);
            if (nResult == Z_STREAM_END)
                break;
            CheckResult(nResult);
        }
        WriteBlock(m_output, sizeof(m_output) - s->avail_out);
        if (s->total_out != dwUnpackedSize)
            ThrowArchiveDamage(damageZLibData,
                               "the zlib stream ends after %lu of the %lu bytes the header says",
                               static_cast<DWORD>(s->total_out), dwUnpackedSize);
        // Stored bytes after the stream's end belong to this member; pass over them.
        DWORD dwLeft = dwStoredSize - static_cast<DWORD>(s->total_in) - s->avail_in;
        while (dwLeft > 0) {
            const UINT nWant = dwLeft < sizeof(m_input) ? dwLeft : sizeof(m_input);
            const UINT nGot = ReadBlock(m_input, nWant);
            if (nGot == 0)
                ThrowArchiveDamage(damageZLibBuffer, "stored data ends %lu bytes early", dwLeft);
            dwLeft -= nGot;
        }
    } catch (CException*) {
        inflateEnd(s);
        throw;
    }
    CheckResult(inflateEnd(s));
}

void CZLibCoder::DoEncode() {
    z_stream* s = m_pStream;
    ResetStream(s, this);
    CheckResult(deflateInit(s, Z_DEFAULT_COMPRESSION));
    s->next_in = m_input;
    s->avail_in = 0;
    s->next_out = m_output;
    s->avail_out = sizeof(m_output);
    try {
        BOOL bMore = TRUE;
        int nResult = Z_OK;
        // Finishing goes on until deflate reports the stream's end: a Z_OK with output
        // space left can still be followed by more output.
        while (bMore || nResult != Z_STREAM_END) {
            if (s->avail_in == 0 && bMore) {
                s->next_in = m_input;
                s->avail_in = ReadBlock(m_input, sizeof(m_input));
                if (s->avail_in == 0)
                    bMore = FALSE;
            }
            if (s->avail_out == 0) {
                WriteBlock(m_output, sizeof(m_output));
                s->next_out = m_output;
                s->avail_out = sizeof(m_output);
            }
            nResult = deflate(s, bMore ? Z_NO_FLUSH : Z_FINISH);
            CheckResult(nResult);
        }
        WriteBlock(m_output, sizeof(m_output) - s->avail_out);
    } catch (CException*) {
        deflateEnd(s);
        throw;
    }
    CheckResult(deflateEnd(s));
}
