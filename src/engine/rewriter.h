// rewriter.h : line-by-line rewriting of text files, and the writer that adds one entry to
// a section of a profile file such as wininit.ini.
//
// A rewriter reads the old file line by line and writes a new copy beside it (same
// folder, a random eight-hex-digit title, the same extension). Only when something was
// written that is not a copied line does the copy take the old file's place; otherwise
// the copy is deleted and the old file keeps its contents and its date. Both files are
// read and written as bytes: a line that is not touched is copied byte for byte, with
// its own line end (CR LF or LF alone) and any Ctrl-Z or other control byte in it; the
// text a rewriter adds ends its lines with CR LF.
#pragma once

#include "afx/afx.h"
#include "engine/pathname.h"
#include "win32/win32.h"

class CProfileRewriter {
public:
    CProfileRewriter();
    // Deletes the two files it owns (closing them if still open).
    virtual ~CProfileRewriter();

    // TRUE writes m_strLine to the copy unchanged.
    virtual BOOL ProcessLine() = 0;
    // Reads every line through ProcessLine, then puts the copy in place when something
    // was added (see the source for the order of the final steps).
    virtual void Run();
    // The next line of the old file, at most 511 bytes with its line end, into m_strLine
    // (which may hold NUL bytes); FALSE at the end or when the old file is not open.
    virtual BOOL ReadLine();
    virtual void WriteLine();
    // Writes text that is not a copied line, and so marks the copy as modified.
    virtual void WriteText(LPCTSTR lpszText);
    virtual void BeginFile();
    virtual void EndFile();
    // m_pathBackup = m_pathFile: the old file is replaced and no backup remains.
    virtual void MakeBackupName();

    // Creates the copy for writing (a failure throws the CFileException of the open) and
    // opens lpszPath for reading. FALSE when the old file could not be opened: a missing
    // file reads as empty, one that exists but cannot be read is left alone.
    BOOL Open(LPCTSTR lpszPath);

    // Whether the last Open and Run left the file as intended (rewritten, or unchanged
    // because nothing needed adding).
    BOOL Succeeded() const { return !m_bFailed; }

protected:
    void DeleteCopy();

    CPathName m_pathFile;
    CPathName m_pathCopy;
    CPathName m_pathBackup;
    CStdioFile* m_pIn;
    CStdioFile* m_pOut;
    CString m_strLine;
    BOOL m_bCopyRest;
    BOOL m_bAbandon;
    BOOL m_bModified;
    BOOL m_bFailed;    // the old file could not be read, or the copy not put in its place
    BOOL m_bLineEnded; // the copy ends with a line end (or is empty)
};

// Adds one entry "key=value" to a named section: in front of the next section's header
// when the section is followed by another, after its last line when it is the last one,
// and in a new section at the end of the file when there is none. An entry already there
// (letter case ignored) leaves the file unchanged.
class CRenameSectionWriter : public CProfileRewriter {
public:
    CRenameSectionWriter(LPCTSTR lpszPath);

    // FALSE when the entry could not be written: a key or value holding a line break, or
    // a key holding '=' (either would give the file lines or entries of the caller's
    // making), an old file that cannot be read, or one that cannot be replaced. An entry
    // already present counts as written. Throws the CFileException of creating the copy.
    BOOL AddEntry(LPCTSTR lpszSection, LPCTSTR lpszKey, LPCTSTR lpszValue);

protected:
    BOOL ProcessLine() override;
    void EndFile() override;

    CString m_strSection;
    CString m_strCurrentSection;
    CString m_strKey;
    CString m_strValue;
    CString m_strEntry;
};
