// The class library's collections: arrays, doubly linked lists and hash maps of
// pointers, objects, words and strings.
//
// A collection of CObject* or void* holds the pointers only: it never deletes what they
// point at, also not when it is destroyed or emptied. Its owner deletes the objects.
//
// Maps hash and iterate exactly as the class library's do (see MapBase in
// afx/collimpl.h), so a program that walks a map sees the same order.
#pragma once

#include "afx/collimpl.h"

// ---- Arrays -----------------------------------------------------------------------------

class CByteArray : public afx::detail::ArrayBase<CByteArray, BYTE, BYTE> {
    DECLARE_DYNAMIC(CByteArray)
public:
    CByteArray() = default;
};

class CWordArray : public afx::detail::ArrayBase<CWordArray, WORD, WORD> {
    DECLARE_DYNAMIC(CWordArray)
public:
    CWordArray() = default;
};

class CDWordArray : public afx::detail::ArrayBase<CDWordArray, DWORD, DWORD> {
    DECLARE_DYNAMIC(CDWordArray)
public:
    CDWordArray() = default;
};

class CUIntArray : public afx::detail::ArrayBase<CUIntArray, UINT, UINT> {
    DECLARE_DYNAMIC(CUIntArray)
public:
    CUIntArray() = default;
};

class CPtrArray : public afx::detail::ArrayBase<CPtrArray, void*, void*> {
    DECLARE_DYNAMIC(CPtrArray)
public:
    CPtrArray() = default;
};

class CObArray : public afx::detail::ArrayBase<CObArray, CObject*, CObject*> {
    DECLARE_DYNAMIC(CObArray)
public:
    CObArray() = default;
};

class CStringArray : public afx::detail::ArrayBase<CStringArray, CString, LPCTSTR> {
    DECLARE_DYNAMIC(CStringArray)
public:
    CStringArray() = default;
};

// ---- Lists ------------------------------------------------------------------------------

class CPtrList : public afx::detail::ListBase<CPtrList, void*, void*> {
    DECLARE_DYNAMIC(CPtrList)
public:
    CPtrList(int nBlockSize = 10) : ListBase(nBlockSize) {}
};

class CObList : public afx::detail::ListBase<CObList, CObject*, CObject*> {
    DECLARE_DYNAMIC(CObList)
public:
    CObList(int nBlockSize = 10) : ListBase(nBlockSize) {}
};

// Find compares the strings' text, exactly.
class CStringList : public afx::detail::ListBase<CStringList, CString, LPCTSTR> {
    DECLARE_DYNAMIC(CStringList)
public:
    CStringList(int nBlockSize = 10) : ListBase(nBlockSize) {}
};

// ---- Maps -------------------------------------------------------------------------------

// String keys compare exactly, letter case included.
class CMapStringToPtr : public afx::detail::MapBase<CString, LPCTSTR, void*, void*> {
    DECLARE_DYNAMIC(CMapStringToPtr)
public:
    CMapStringToPtr(int nBlockSize = 10) : MapBase(nBlockSize) {}
};

class CMapStringToOb : public afx::detail::MapBase<CString, LPCTSTR, CObject*, CObject*> {
    DECLARE_DYNAMIC(CMapStringToOb)
public:
    CMapStringToOb(int nBlockSize = 10) : MapBase(nBlockSize) {}
};

class CMapStringToString : public afx::detail::MapBase<CString, LPCTSTR, CString, LPCTSTR> {
    DECLARE_DYNAMIC(CMapStringToString)
public:
    CMapStringToString(int nBlockSize = 10) : MapBase(nBlockSize) {}
};

class CMapWordToPtr : public afx::detail::MapBase<WORD, WORD, void*, void*> {
    DECLARE_DYNAMIC(CMapWordToPtr)
public:
    CMapWordToPtr(int nBlockSize = 10) : MapBase(nBlockSize) {}
};

class CMapWordToOb : public afx::detail::MapBase<WORD, WORD, CObject*, CObject*> {
    DECLARE_DYNAMIC(CMapWordToOb)
public:
    CMapWordToOb(int nBlockSize = 10) : MapBase(nBlockSize) {}
};

class CMapPtrToPtr : public afx::detail::MapBase<void*, void*, void*, void*> {
    DECLARE_DYNAMIC(CMapPtrToPtr)
public:
    CMapPtrToPtr(int nBlockSize = 10) : MapBase(nBlockSize) {}
};

class CMapPtrToWord : public afx::detail::MapBase<void*, void*, WORD, WORD> {
    DECLARE_DYNAMIC(CMapPtrToWord)
public:
    CMapPtrToWord(int nBlockSize = 10) : MapBase(nBlockSize) {}
};
