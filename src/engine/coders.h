// coders.h : the stream coders that turn an archive member's stored data into the
// unpacked bytes (Decode) and back (Encode).
//
// A coder reads through the source's virtual Read and writes through the destination's
// virtual Write, so the segmented files of archive.h count, checksum, report progress
// and change volumes as the bytes pass; bytes passed on unchanged between two segmented
// files (CopyBlock) go through CSegmentedFile::ReadTo, which sums them once for both
// files. A coder works for one member; RequestAbort (from
// the progress receiver) lets the current transfer finish and is noted by the caller.
#pragma once

#include "afx/afx.h"

struct z_stream_s;

class CStreamCoder {
public:
    CStreamCoder();
    virtual ~CStreamCoder();

    virtual void RequestAbort();
    virtual int ReadByte(); // -1 at the end
    virtual UINT ReadBlock(void* lpBuf, UINT nCount);
    virtual void WriteByte(BYTE b);
    virtual void WriteBlock(const void* lpBuf, UINT nCount);
    // Reads up to nCount bytes and writes them on unchanged; returns the count.
    virtual UINT CopyBlock(void* lpBuf, UINT nCount);

    virtual void DoEncode() = 0;
    // Reads pSource to its end and writes the encoded data to pDest.
    virtual void Encode(CFile* pSource, CFile* pDest);
    virtual void DoDecode(DWORD dwStoredSize, DWORD dwUnpackedSize) = 0;
    // Reads dwStoredSize bytes of pSource and writes the dwUnpackedSize decoded bytes to
    // pDest.
    virtual void Decode(CFile* pSource, CFile* pDest, DWORD dwStoredSize, DWORD dwUnpackedSize);

    CFile* m_pSource; // only while a transfer runs
    CFile* m_pDest;
    BOOL m_bAbort;
};

// Method 2: the stored data is the unpacked data.
class CStoredCoder : public CStreamCoder {
public:
    void DoEncode() override;
    void DoDecode(DWORD dwStoredSize, DWORD dwUnpackedSize) override;

protected:
    BYTE m_buffer[16384];
};

// Method 4: a zlib stream (window bits 15, default level when encoding).
class CZLibCoder : public CStreamCoder {
public:
    CZLibCoder();
    ~CZLibCoder() override;

    void DoEncode() override;
    void DoDecode(DWORD dwStoredSize, DWORD dwUnpackedSize) override;

    // Z_OK and Z_STREAM_END pass; every other zlib result throws its exception.
    void CheckResult(int nResult);

protected:
    z_stream_s* m_pStream;
    BYTE m_input[4096];
    BYTE m_output[4096];
};
