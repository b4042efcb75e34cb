#include "afx/object.h"

#include "afx/exceptions.h"

const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF,
                                             NULL, NULL};

CRuntimeClass* CObject::GetRuntimeClass() const {
    return RUNTIME_CLASS(CObject);
}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const {
    ASSERT(pClass != NULL);
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

BOOL CObject::IsSerializable() const {
    return GetRuntimeClass()->m_wSchema != 0xFFFF;
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
    ASSERT(pBaseClass != NULL);
    for (const CRuntimeClass* pClass = this; pClass != NULL; pClass = pClass->m_pBaseClass) {
        if (pClass == pBaseClass)
            return TRUE;
    }
    return FALSE;
}

// A constructor that throws a class-library exception makes CreateObject fail rather
// than pass the exception on, as the real library's TRY ... END_TRY around the call does.
CObject* CRuntimeClass::CreateObject() {
    if (m_pfnCreateObject == NULL) {
        TRACE("Error: cannot create an object of class %s; it is not DECLARE_DYNCREATE.\n",
              m_lpszClassName);
        return NULL;
    }
    try {
        return (*m_pfnCreateObject)();
    } catch (CException* e) {
        e->Delete();
        return NULL;
    }
}

CObject* AFXAPI AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject) {
    if (pObject != NULL && pObject->IsKindOf(pClass))
        return pObject;
    return NULL;
}
