// rewriter.cpp : CProfileRewriter and CRenameSectionWriter.
#include "engine/rewriter.h"

// Lines are read in pieces of at most this many characters (with the terminating zero).
static const UINT nLineBufferSize = 512;

/////////////////////////////////////////////////////////////////////////////
// CProfileRewriter

CProfileRewriter::CProfileRewriter()
    : m_pIn(NULL), m_pOut(NULL), m_bCopyRest(FALSE), m_bAbandon(FALSE), m_bModified(FALSE),
      m_bFailed(FALSE), m_bLineEnded(TRUE) {}

CProfileRewriter::~CProfileRewriter() {
    delete m_pIn;
    delete m_pOut;
}

BOOL CProfileRewriter::Open(LPCTSTR lpszPath) {
    m_pathFile.SetPath(lpszPath);
    m_pathCopy = m_pathFile;
    // Creating the copy truncates whatever file has its name, so a name that is taken
    // after every try is never used.
    if (!m_pathCopy.MakeUniqueName(TRUE, 1000))
        AfxThrowFileException(CFileException::accessDenied, ERROR_FILE_EXISTS,
                              m_pathCopy.GetPath());

    CFileException* pError = new CFileException;
    m_pOut = new CStdioFile;
    // Both files are binary: a text-mode copy would end at a Ctrl-Z byte and turn LF line
    // ends into CR LF, and the lines not touched are to be copied byte for byte.
    if (!m_pOut->Open(m_pathCopy.GetPath(),
                      CFile::modeCreate | CFile::modeWrite | CFile::typeBinary, pError)) {
        delete m_pOut;
        m_pOut = NULL;
        throw pError;
    }
    pError->Delete();

    CFileException errorIn;
    m_pIn = new CStdioFile;
    if (!m_pIn->Open(lpszPath, CFile::modeRead | CFile::typeBinary, &errorIn)) {
        delete m_pIn;
        m_pIn = NULL;
        // A file that is there but cannot be read must not be replaced by a copy that
        // lacks its lines.
        if (errorIn.m_cause != CFileException::fileNotFound) {
            m_bAbandon = TRUE;
            m_bFailed = TRUE;
        }
        return FALSE;
    }
    return TRUE;
}

void CProfileRewriter::Run() {
    BeginFile();
    while (ReadLine()) {
        if (m_bCopyRest || ProcessLine())
            WriteLine();
        if (m_bAbandon)
            break;
    }
    EndFile();

    if (m_pIn != NULL)
        m_pIn->Abort();
    m_pOut->Close();

    if (!m_bModified || m_bAbandon) {
        DeleteCopy();
        return;
    }

    if (m_pathBackup.GetPath().IsEmpty()) {
        MakeBackupName();
        m_pathBackup.DeleteFile(TRUE);
        m_pathFile.MoveTo(m_pathBackup.GetPath());
    } else {
        m_pathFile.DeleteFile(TRUE);
    }
    if (m_pathCopy.MoveTo(m_pathFile.GetPath()))
        return;
    // The old file could not be moved out of the way (it is held open, for example): it
    // stays as it was, and the copy goes. A copy whose old file is gone is all that is
    // left of the contents, so it stays under its temporary name.
    m_bFailed = TRUE;
    if (m_pathFile.Exists())
        DeleteCopy();
}

BOOL CProfileRewriter::ReadLine() {
    if (m_pIn == NULL)
        return FALSE;
    // Byte by byte up to and including the LF, so that every byte (a NUL, a Ctrl-Z, the CR
    // of a CR LF or its absence) is kept as it is.
    TCHAR szLine[nLineBufferSize];
    UINT nLength = 0;
    while (nLength + 1 < nLineBufferSize) {
        TCHAR ch = 0;
        if (m_pIn->Read(&ch, 1) != 1)
            break;
        szLine[nLength++] = ch;
        if (ch == '\n')
            break;
    }
    if (nLength == 0)
        return FALSE;
    m_strLine = CString(szLine, static_cast<int>(nLength));
    return TRUE;
}

void CProfileRewriter::WriteLine() {
    m_pOut->Write(static_cast<LPCTSTR>(m_strLine), static_cast<UINT>(m_strLine.GetLength()));
    if (!m_strLine.IsEmpty())
        m_bLineEnded = m_strLine[m_strLine.GetLength() - 1] == '\n';
}

void CProfileRewriter::WriteText(LPCTSTR lpszText) {
    // A last line without a line end would run into the text.
    if (!m_bLineEnded)
        m_pOut->WriteString("\r\n");
    m_pOut->WriteString(lpszText);
    const CString strText(lpszText);
    m_bLineEnded = strText.IsEmpty() || strText[strText.GetLength() - 1] == '\n';
    m_bModified = TRUE;
}

void CProfileRewriter::BeginFile() {}

void CProfileRewriter::EndFile() {}

void CProfileRewriter::MakeBackupName() {
    m_pathBackup = m_pathFile;
}

void CProfileRewriter::DeleteCopy() {
    m_pathCopy.DeleteFile(TRUE);
}

/////////////////////////////////////////////////////////////////////////////
// CRenameSectionWriter

CRenameSectionWriter::CRenameSectionWriter(LPCTSTR lpszPath) {
    m_pathFile.SetPath(lpszPath);
}

BOOL CRenameSectionWriter::AddEntry(LPCTSTR lpszSection, LPCTSTR lpszKey, LPCTSTR lpszValue) {
    m_strSection = lpszSection;
    m_strKey = lpszKey;
    m_strValue = lpszValue;
    // A line break would let the caller's text add lines of its own, and an '=' in the
    // key would move the split between key and value.
    if (m_strSection.FindOneOf("\r\n") >= 0 || m_strKey.FindOneOf("\r\n=") >= 0 ||
        m_strValue.FindOneOf("\r\n") >= 0)
        return FALSE;
    m_strEntry.Format("%s=%s\r\n", (LPCTSTR)m_strKey, (LPCTSTR)m_strValue);
    const CString strPath = m_pathFile.GetPath();
    Open(strPath);
    Run();
    return Succeeded();
}

BOOL CRenameSectionWriter::ProcessLine() {
    const BOOL bInSection = m_strSection.CompareNoCase(m_strCurrentSection) == 0;

    CString strTrimmed = m_strLine;
    strTrimmed.TrimLeft();
    strTrimmed.TrimRight();
    if (!strTrimmed.IsEmpty() && strTrimmed[0] == '[') {
        if (!bInSection) {
            m_strCurrentSection = strTrimmed.Mid(1, strTrimmed.GetLength() - 2);
        } else {
            // The entry's section ends here: the entry goes in front of this header.
            WriteText(m_strEntry);
            m_bCopyRest = TRUE;
        }
        return TRUE;
    }

    const int nEqual = m_strLine.Find('=');
    if (bInSection && nEqual >= 0) {
        CString strKey = m_strLine.Left(nEqual);
        strKey.TrimLeft();
        CString strValue = m_strLine.Mid(nEqual + 1);
        strValue.TrimRight();
        if (strKey.CompareNoCase(m_strKey) == 0 && strValue.CompareNoCase(m_strValue) == 0)
            m_bAbandon = TRUE; // the same entry is already there
    }
    return TRUE;
}

void CRenameSectionWriter::EndFile() {
    if (m_bCopyRest)
        return;
    if (m_strSection.CompareNoCase(m_strCurrentSection) != 0) {
        CString strHeader;
        strHeader.Format("[%s]\r\n", (LPCTSTR)m_strSection);
        WriteText(strHeader);
    }
    WriteText(m_strEntry);
}
