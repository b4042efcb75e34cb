#include "errors/xexception.h"

IMPLEMENT_DYNAMIC(CXException, CException)

CString CXException::s_strErrorTitle;
CString CXException::s_strErrorText;

// 24576 "An unkown error occured." / 24577, for every code.
const XERRORENTRY CXException::s_table[] = {
    {-1, 24576, 24577},
};

CXException::CXException() : m_nCode(0) {}

CXException::CXException(int nCode) : m_nCode(nCode) {}

CXException::~CXException() {}

void CXException::LoadMessageTexts() {
    s_strErrorTitle.Empty();
    s_strErrorText.Empty();
    LookupMessage();
}

void CXException::LookupMessage() {
    LookupInTable(s_table, sizeof(s_table) / sizeof(s_table[0]));
}

void CXException::LookupInTable(const XERRORENTRY* pTable, int nRows) {
    for (int i = 0; i < nRows; i++) {
        const XERRORENTRY& row = pTable[i];
        if (row.nCode != -1 && row.nCode != m_nCode)
            continue;
        // A missing string loads as an empty text, which a later table may still fill.
        if (row.nTitleID != 0 && s_strErrorTitle.IsEmpty())
            s_strErrorTitle.LoadString(row.nTitleID);
        if (row.nTextID != 0 && s_strErrorText.IsEmpty())
            s_strErrorText.LoadString(row.nTextID);
        return;
    }
}

IMPLEMENT_DYNAMIC(CInstallProfileException, CXException)

// 10 "Incomplete or missing profile." / 13, for every code.
const XERRORENTRY CInstallProfileException::s_table[] = {
    {-1, 10, 13},
};

CInstallProfileException::CInstallProfileException(int nCode) : CXException(nCode) {}

void CInstallProfileException::LookupMessage() {
    LookupInTable(s_table, sizeof(s_table) / sizeof(s_table[0]));
    CXException::LookupMessage();
}
