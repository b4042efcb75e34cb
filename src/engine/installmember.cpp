#include "engine/installmember.h"

CInstallMember::CInstallMember()
    : m_pItem(NULL), m_bMovedIntoPlace(FALSE), m_bReplacedOlder(FALSE) {}
