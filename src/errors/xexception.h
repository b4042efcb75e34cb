// xexception.h : CXException, the base of setup's extended exceptions.
//
// An extended exception carries an error code (m_nCode) and finds its own short title
// and long description in the string table. Each class of the family keeps one constant
// message table of XERRORENTRY rows and overrides LookupMessage to search it first and
// then hand over to its base class, so a row of the derived class wins and the base's
// row fills whatever text is still missing:
//
//     const XERRORENTRY CMyException::s_table[] = {{1, 100, 101}, {-1, 102, 103}};
//     void CMyException::LookupMessage() {
//         LookupInTable(s_table, sizeof(s_table) / sizeof(s_table[0]));
//         CXException::LookupMessage();
//     }
//
// The report (the error dialog) calls LoadMessageTexts and then reads s_strErrorTitle
// and s_strErrorText. Like the class library's exceptions, extended exceptions are made
// with new, thrown by pointer and deleted by the catcher with Delete().
#pragma once

#include "afx/afx.h"

// One row of a message table: the texts for one code, or for any code (nCode -1, always
// the last row of its table). A string id of 0 means no text.
struct XERRORENTRY {
    int nCode;
    UINT nTitleID;
    UINT nTextID;
};

class CXException : public CException {
    DECLARE_DYNAMIC(CXException)
public:
    CXException();
    explicit CXException(int nCode);
    ~CXException() override;

    // Empties both shared texts, then fills them from the message tables.
    virtual void LoadMessageTexts();

    int m_nCode;

    // The texts of the exception being reported, written by LoadMessageTexts.
    static CString s_strErrorTitle;
    static CString s_strErrorText;

protected:
    // Searches this class's table, then its base class's. Every derived class overrides it.
    virtual void LookupMessage();
    // The first row for m_nCode (or for any code) loads the texts that are still empty.
    void LookupInTable(const XERRORENTRY* pTable, int nRows);

private:
    static const XERRORENTRY s_table[];
};

// The platform's exceptions as extended exceptions (ConvertToXException makes them).
class CXMemoryException : public CXException {
    DECLARE_DYNAMIC(CXMemoryException)
public:
    CXMemoryException();

protected:
    void LookupMessage() override;

private:
    static const XERRORENTRY s_table[];
};

// m_nCode is the CFileException cause (CFileException::none .. endOfFile).
class CXFileException : public CXException {
    DECLARE_DYNAMIC(CXFileException)
public:
    // Takes the cause; the file exception itself is only read.
    explicit CXFileException(const CFileException* pException);

protected:
    void LookupMessage() override;

private:
    static const XERRORENTRY s_table[];
};

// m_nCode is the CArchiveException cause; every cause gets the same texts.
class CXArchiveException : public CXException {
    DECLARE_DYNAMIC(CXArchiveException)
public:
    // Takes the cause; the archive exception itself is only read.
    explicit CXArchiveException(const CArchiveException* pException);

protected:
    void LookupMessage() override;

private:
    static const XERRORENTRY s_table[];
};

class CXResourceException : public CXException {
    DECLARE_DYNAMIC(CXResourceException)
public:
    CXResourceException();

protected:
    void LookupMessage() override;

private:
    static const XERRORENTRY s_table[];
};

class CXUserException : public CXException {
    DECLARE_DYNAMIC(CXUserException)
public:
    CXUserException();

protected:
    void LookupMessage() override;

private:
    static const XERRORENTRY s_table[];
};

class CXNotSupportedException : public CXException {
    DECLARE_DYNAMIC(CXNotSupportedException)
public:
    CXNotSupportedException();

protected:
    void LookupMessage() override;

private:
    static const XERRORENTRY s_table[];
};

// A new extended exception equivalent to pException: CMemoryException, CFileException
// (with its cause), CArchiveException (with its cause), CNotSupportedException,
// CResourceException and CUserException become their CX... counterparts, tested in that
// order; any other exception (also NULL) becomes a CXException with code 1. The caller
// deletes the result with Delete(); pException is left as it is.
CXException* AFXAPI ConvertToXException(const CException* pException);

// The setup information file (or the installation record read in its place) is missing
// or damaged: no destinations, or an entry that cannot be taken as it stands. Every
// code gets 10 "Incomplete or missing profile." / 13; the readers throw code 0.
class CInstallProfileException : public CXException {
    DECLARE_DYNAMIC(CInstallProfileException)
public:
    explicit CInstallProfileException(int nCode);

protected:
    void LookupMessage() override;

private:
    static const XERRORENTRY s_table[];
};
