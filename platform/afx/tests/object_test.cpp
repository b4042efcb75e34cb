#include "afx/object.h"

#include "afx/afxcoll.h"
#include "afx/exceptions.h"
#include "afx/file.h"
#include "afx/stdiofile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class CShape : public CObject {
    DECLARE_DYNAMIC(CShape)
public:
    int m_nSides = 0;
};
IMPLEMENT_DYNAMIC(CShape, CObject)

class CCircle : public CShape {
    DECLARE_DYNCREATE(CCircle)
public:
    CCircle() { m_nSides = 1; }
    double m_dRadius = 2.5;
};
IMPLEMENT_DYNCREATE(CCircle, CShape)

// A class whose construction fails with a class-library exception while s_bFail is set.
class CFragile : public CObject {
    DECLARE_DYNCREATE(CFragile)
public:
    CFragile() {
        if (s_bFail)
            AfxThrowUserException();
    }
    static inline bool s_bFail = false;
};
IMPLEMENT_DYNCREATE(CFragile, CObject)

TEST(CObjectRuntimeClass, DescribesTheClass) {
    const CRuntimeClass* pCircle = RUNTIME_CLASS(CCircle);
    EXPECT_STREQ(pCircle->m_lpszClassName, "CCircle");
    EXPECT_EQ(pCircle->m_nObjectSize, static_cast<int>(sizeof(CCircle)));
    EXPECT_EQ(pCircle->m_wSchema, 0xFFFFu);
    EXPECT_NE(pCircle->m_pfnCreateObject, nullptr);
    EXPECT_EQ(pCircle->m_pBaseClass, RUNTIME_CLASS(CShape));
    EXPECT_EQ(RUNTIME_CLASS(CShape)->m_pfnCreateObject, nullptr);
    EXPECT_EQ(RUNTIME_CLASS(CShape)->m_pBaseClass, RUNTIME_CLASS(CObject));
    EXPECT_STREQ(RUNTIME_CLASS(CObject)->m_lpszClassName, "CObject");
    EXPECT_EQ(RUNTIME_CLASS(CObject)->m_pBaseClass, nullptr);

    const CCircle circle;
    const CObject& asObject = circle;
    EXPECT_EQ(asObject.GetRuntimeClass(), RUNTIME_CLASS(CCircle));
    EXPECT_FALSE(asObject.IsSerializable());
}

TEST(CObjectRuntimeClass, IsKindOfFollowsTheBaseChain) {
    const CShape shape;
    const CCircle circle;
    const CFragile fragile;
    struct Row {
        const char* what;
        const CObject& object;
        const CRuntimeClass* pClass;
        bool expected;
    };
    const Row rows[] = {
        {"circle is a CCircle", circle, RUNTIME_CLASS(CCircle), true},
        {"circle is a CShape", circle, RUNTIME_CLASS(CShape), true},
        {"circle is a CObject", circle, RUNTIME_CLASS(CObject), true},
        {"shape is not a CCircle", shape, RUNTIME_CLASS(CCircle), false},
        {"shape is a CShape", shape, RUNTIME_CLASS(CShape), true},
        {"fragile is not a CShape", fragile, RUNTIME_CLASS(CShape), false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.object.IsKindOf(row.pClass) != FALSE, row.expected) << row.what;
        EXPECT_EQ(row.object.GetRuntimeClass()->IsDerivedFrom(row.pClass) != FALSE, row.expected)
            << row.what;
    }
}

TEST(CObjectRuntimeClass, CreatesObjectsOfDynCreateClasses) {
    CObject* pObject = RUNTIME_CLASS(CCircle)->CreateObject();
    ASSERT_NE(pObject, nullptr);
    EXPECT_EQ(pObject->GetRuntimeClass(), RUNTIME_CLASS(CCircle));
    CCircle* pCircle = DYNAMIC_DOWNCAST(CCircle, pObject);
    ASSERT_EQ(pCircle, pObject);
    EXPECT_EQ(pCircle->m_nSides, 1);
    EXPECT_EQ(pCircle->m_dRadius, 2.5);
    EXPECT_EQ(DYNAMIC_DOWNCAST(CFragile, pObject), nullptr);
    delete pObject;

    EXPECT_EQ(RUNTIME_CLASS(CShape)->CreateObject(), nullptr) << "not DECLARE_DYNCREATE";
    EXPECT_EQ(DYNAMIC_DOWNCAST(CShape, static_cast<CObject*>(NULL)), nullptr);
}

TEST(CObjectRuntimeClass, CreateObjectFailsWhenTheConstructorThrows) {
    CFragile::s_bFail = true;
    EXPECT_EQ(RUNTIME_CLASS(CFragile)->CreateObject(), nullptr);
    CFragile::s_bFail = false;
    CObject* pObject = RUNTIME_CLASS(CFragile)->CreateObject();
    EXPECT_NE(pObject, nullptr);
    delete pObject;
}

// Every class of the library knows its name and its base class.
TEST(CObjectRuntimeClass, LibraryClassesNameThemselves) {
    struct Row {
        const CRuntimeClass* pClass;
        const char* name;
        const CRuntimeClass* pBase;
    };
    const Row rows[] = {
        {RUNTIME_CLASS(CException), "CException", RUNTIME_CLASS(CObject)},
        {RUNTIME_CLASS(CSimpleException), "CSimpleException", RUNTIME_CLASS(CException)},
        {RUNTIME_CLASS(CMemoryException), "CMemoryException", RUNTIME_CLASS(CSimpleException)},
        {RUNTIME_CLASS(CNotSupportedException), "CNotSupportedException",
         RUNTIME_CLASS(CSimpleException)},
        {RUNTIME_CLASS(CResourceException), "CResourceException", RUNTIME_CLASS(CSimpleException)},
        {RUNTIME_CLASS(CUserException), "CUserException", RUNTIME_CLASS(CSimpleException)},
        {RUNTIME_CLASS(CFileException), "CFileException", RUNTIME_CLASS(CException)},
        {RUNTIME_CLASS(CArchiveException), "CArchiveException", RUNTIME_CLASS(CException)},
        {RUNTIME_CLASS(CFile), "CFile", RUNTIME_CLASS(CObject)},
        {RUNTIME_CLASS(CStdioFile), "CStdioFile", RUNTIME_CLASS(CFile)},
        {RUNTIME_CLASS(CByteArray), "CByteArray", RUNTIME_CLASS(CObject)},
        {RUNTIME_CLASS(CWordArray), "CWordArray", RUNTIME_CLASS(CObject)},
        {RUNTIME_CLASS(CDWordArray), "CDWordArray", RUNTIME_CLASS(CObject)},
        {RUNTIME_CLASS(CUIntArray), "CUIntArray", RUNTIME_CLASS(CObject)},
        {RUNTIME_CLASS(CPtrArray), "CPtrArray", RUNTIME_CLASS(CObject)},
        {RUNTIME_CLASS(CObArray), "CObArray", RUNTIME_CLASS(CObject)},
        {RUNTIME_CLASS(CStringArray), "CStringArray", RUNTIME_CLASS(CObject)},
        {RUNTIME_CLASS(CPtrList), "CPtrList", RUNTIME_CLASS(CObject)},
        {RUNTIME_CLASS(CObList), "CObList", RUNTIME_CLASS(CObject)},
        {RUNTIME_CLASS(CStringList), "CStringList", RUNTIME_CLASS(CObject)},
        {RUNTIME_CLASS(CMapStringToPtr), "CMapStringToPtr", RUNTIME_CLASS(CObject)},
        {RUNTIME_CLASS(CMapStringToOb), "CMapStringToOb", RUNTIME_CLASS(CObject)},
        {RUNTIME_CLASS(CMapStringToString), "CMapStringToString", RUNTIME_CLASS(CObject)},
        {RUNTIME_CLASS(CMapWordToPtr), "CMapWordToPtr", RUNTIME_CLASS(CObject)},
        {RUNTIME_CLASS(CMapWordToOb), "CMapWordToOb", RUNTIME_CLASS(CObject)},
        {RUNTIME_CLASS(CMapPtrToPtr), "CMapPtrToPtr", RUNTIME_CLASS(CObject)},
        {RUNTIME_CLASS(CMapPtrToWord), "CMapPtrToWord", RUNTIME_CLASS(CObject)},
    };
    for (const Row& row : rows) {
        EXPECT_STREQ(row.pClass->m_lpszClassName, row.name);
        EXPECT_EQ(row.pClass->m_pBaseClass, row.pBase) << row.name;
        EXPECT_GT(row.pClass->m_nObjectSize, 0) << row.name;
    }

    CStdioFile file;
    CMapStringToOb map;
    CFileException e;
    EXPECT_EQ(file.GetRuntimeClass(), RUNTIME_CLASS(CStdioFile));
    EXPECT_TRUE(file.IsKindOf(RUNTIME_CLASS(CFile)));
    EXPECT_EQ(map.GetRuntimeClass(), RUNTIME_CLASS(CMapStringToOb));
    EXPECT_TRUE(e.IsKindOf(RUNTIME_CLASS(CException)));
    EXPECT_FALSE(e.IsKindOf(RUNTIME_CLASS(CArchiveException)));
}

} // namespace
