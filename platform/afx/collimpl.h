// The shared implementation of the collection classes in afx/afxcoll.h. Include that
// header, not this one.
//
// Each template is the behaviour of one family (arrays, lists, maps); afxcoll.h gives
// every member of a family its class-library name and its run-time class. A request out
// of range asserts; when the program goes on (release builds, or a test's assertion
// hook), it is refused or clamped as each function says, and never touches memory
// outside the collection. A reference that cannot be given (ElementAt past the end,
// GetHead of an empty list) refers to a scratch element outside the collection.
#pragma once

#include "afx/cstring.h"
#include "afx/exceptions.h"
#include "afx/object.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace afx::detail {

// A fresh default element for a request that has to return a reference but is refused.
template <class TYPE>
TYPE& ScratchElement() {
    static thread_local TYPE scratch;
    scratch = TYPE();
    return scratch;
}

// ---- Arrays -----------------------------------------------------------------------------

// Derived is the public class, so that Append, Copy and InsertAt take arrays of the same
// class, as in the class library.
template <class Derived, class TYPE, class ARG_TYPE>
class ArrayBase : public CObject {
public:
    int GetSize() const { return static_cast<int>(m_data.size()); }
    int GetUpperBound() const { return GetSize() - 1; }

    // New elements are zero (or empty strings). nGrowBy is how many elements to add
    // room for when the array grows; -1 keeps the setting, 0 lets the array choose.
    // A negative size is refused.
    void SetSize(int nNewSize, int nGrowBy = -1) {
        ASSERT(nNewSize >= 0);
        if (nGrowBy >= 0)
            m_nGrowBy = nGrowBy;
        if (nNewSize < 0)
            return;
        if (nNewSize == 0) {
            std::vector<TYPE>().swap(m_data);
            return;
        }
        Reserve(static_cast<std::size_t>(nNewSize));
        m_data.resize(static_cast<std::size_t>(nNewSize));
    }
    void FreeExtra() { m_data.shrink_to_fit(); }
    void RemoveAll() { SetSize(0); }

    // Past the end: a zero element.
    TYPE GetAt(int nIndex) const {
        ASSERT(IsIndex(nIndex));
        return IsIndex(nIndex) ? m_data[static_cast<std::size_t>(nIndex)] : TYPE();
    }
    // Past the end: refused.
    void SetAt(int nIndex, ARG_TYPE newElement) {
        ASSERT(IsIndex(nIndex));
        if (IsIndex(nIndex))
            m_data[static_cast<std::size_t>(nIndex)] = newElement;
    }
    // Past the end: the scratch element.
    TYPE& ElementAt(int nIndex) {
        ASSERT(IsIndex(nIndex));
        return IsIndex(nIndex) ? m_data[static_cast<std::size_t>(nIndex)] : ScratchElement<TYPE>();
    }
    TYPE operator[](int nIndex) const { return GetAt(nIndex); }
    TYPE& operator[](int nIndex) { return ElementAt(nIndex); }

    // NULL while the array has no storage.
    const TYPE* GetData() const { return m_data.capacity() != 0 ? m_data.data() : NULL; }
    TYPE* GetData() { return m_data.capacity() != 0 ? m_data.data() : NULL; }

    // Grows the array to take nIndex when needed; a negative index is refused.
    void SetAtGrow(int nIndex, ARG_TYPE newElement) {
        ASSERT(nIndex >= 0);
        if (nIndex < 0 || nIndex == INT_MAX)
            return;
        // Taken before the array moves: newElement may point into one of its elements.
        TYPE value(newElement);
        if (nIndex >= GetSize())
            SetSize(nIndex + 1);
        m_data[static_cast<std::size_t>(nIndex)] = std::move(value);
    }
    // The index of the new element.
    int Add(ARG_TYPE newElement) {
        const int nIndex = GetSize();
        SetAtGrow(nIndex, newElement);
        return nIndex;
    }
    // The index of the first appended element.
    int Append(const Derived& src) {
        const int nOldSize = GetSize();
        const std::vector<TYPE> items = static_cast<const ArrayBase&>(src).m_data;
        Reserve(m_data.size() + items.size());
        m_data.insert(m_data.end(), items.begin(), items.end());
        return nOldSize;
    }
    void Copy(const Derived& src) {
        const ArrayBase& other = src;
        if (&other != this)
            m_data = other.m_data;
    }

    // nCount copies of newElement at nIndex; an index past the end grows the array to
    // reach it. A negative index or a count below 1 is refused.
    void InsertAt(int nIndex, ARG_TYPE newElement, int nCount = 1) {
        ASSERT(nIndex >= 0 && nCount > 0);
        if (nIndex < 0 || nCount <= 0 || nCount > INT_MAX - std::max(nIndex, GetSize()))
            return;
        TYPE value(newElement);
        if (nIndex >= GetSize()) {
            SetSize(nIndex + nCount);
            std::fill_n(m_data.begin() + nIndex, nCount, value);
            return;
        }
        Reserve(m_data.size() + static_cast<std::size_t>(nCount));
        m_data.insert(m_data.begin() + nIndex, static_cast<std::size_t>(nCount), value);
    }
    void InsertAt(int nStartIndex, Derived* pNewArray) {
        ASSERT(pNewArray != NULL && nStartIndex >= 0);
        if (pNewArray == NULL || nStartIndex < 0)
            return;
        const std::vector<TYPE> items = static_cast<ArrayBase*>(pNewArray)->m_data;
        if (items.empty() || items.size() > static_cast<std::size_t>(INT_MAX) - m_data.size())
            return;
        if (nStartIndex > GetSize())
            SetSize(nStartIndex);
        Reserve(m_data.size() + items.size());
        m_data.insert(m_data.begin() + nStartIndex, items.begin(), items.end());
    }

    // Elements past the end are not there to remove: the count is cut to the end, and an
    // index outside the array removes nothing.
    void RemoveAt(int nIndex, int nCount = 1) {
        ASSERT(nIndex >= 0 && nCount >= 0 && nCount <= GetSize() - nIndex);
        if (!IsIndex(nIndex) || nCount <= 0)
            return;
        nCount = std::min(nCount, GetSize() - nIndex);
        m_data.erase(m_data.begin() + nIndex, m_data.begin() + nIndex + nCount);
    }

protected:
    ArrayBase() = default;

private:
    bool IsIndex(int nIndex) const { return nIndex >= 0 && nIndex < GetSize(); }

    // Makes room as the class library does: by the grow-by setting, or by an eighth of
    // the size (at least 4, at most 1024 elements) when it is 0.
    void Reserve(std::size_t nNeeded) {
        if (nNeeded <= m_data.capacity())
            return;
        std::size_t nGrowBy = static_cast<std::size_t>(m_nGrowBy);
        if (nGrowBy == 0)
            nGrowBy = std::clamp<std::size_t>(m_data.size() / 8, 4, 1024);
        try {
            m_data.reserve(std::max(nNeeded, m_data.capacity() + nGrowBy));
        } catch (const std::bad_alloc&) {
            AfxThrowMemoryException();
        }
    }

    std::vector<TYPE> m_data;
    int m_nGrowBy = 0;
};

// ---- Lists ------------------------------------------------------------------------------

// A POSITION is the address of a node; it stays good until that element is removed.
// NULL is refused where a position is needed; a position of another list, or of a
// removed element, is a programming error the list cannot see.
template <class Derived, class TYPE, class ARG_TYPE>
class ListBase : public CObject {
public:
    // nBlockSize is accepted for compatibility; nodes are allocated one by one.
    explicit ListBase(int nBlockSize) { (void)nBlockSize; }
    ~ListBase() override { RemoveAll(); }

    int GetCount() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    TYPE& GetHead() {
        ASSERT(m_pNodeHead != NULL);
        return m_pNodeHead != NULL ? m_pNodeHead->data : ScratchElement<TYPE>();
    }
    TYPE GetHead() const {
        ASSERT(m_pNodeHead != NULL);
        return m_pNodeHead != NULL ? m_pNodeHead->data : TYPE();
    }
    TYPE& GetTail() {
        ASSERT(m_pNodeTail != NULL);
        return m_pNodeTail != NULL ? m_pNodeTail->data : ScratchElement<TYPE>();
    }
    TYPE GetTail() const {
        ASSERT(m_pNodeTail != NULL);
        return m_pNodeTail != NULL ? m_pNodeTail->data : TYPE();
    }

    // From an empty list: a zero element.
    TYPE RemoveHead() {
        ASSERT(m_pNodeHead != NULL);
        if (m_pNodeHead == NULL)
            return TYPE();
        CNode* pNode = m_pNodeHead;
        TYPE value(std::move(pNode->data));
        Unlink(pNode);
        return value;
    }
    TYPE RemoveTail() {
        ASSERT(m_pNodeTail != NULL);
        if (m_pNodeTail == NULL)
            return TYPE();
        CNode* pNode = m_pNodeTail;
        TYPE value(std::move(pNode->data));
        Unlink(pNode);
        return value;
    }

    POSITION AddHead(ARG_TYPE newElement) { return ToPosition(LinkAfter(NULL, newElement)); }
    POSITION AddTail(ARG_TYPE newElement) { return ToPosition(LinkAfter(m_pNodeTail, newElement)); }
    // The elements of the other list, in their order, before the first or after the last
    // element of this one.
    void AddHead(Derived* pNewList) {
        ASSERT(pNewList != NULL);
        if (pNewList == NULL)
            return;
        const std::vector<TYPE> items = static_cast<ListBase*>(pNewList)->Items();
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            LinkAfter(NULL, *it);
    }
    void AddTail(Derived* pNewList) {
        ASSERT(pNewList != NULL);
        if (pNewList == NULL)
            return;
        for (const TYPE& item : static_cast<ListBase*>(pNewList)->Items())
            LinkAfter(m_pNodeTail, item);
    }
    void RemoveAll() {
        while (m_pNodeHead != NULL)
            Unlink(m_pNodeHead);
    }

    POSITION GetHeadPosition() const { return ToPosition(m_pNodeHead); }
    POSITION GetTailPosition() const { return ToPosition(m_pNodeTail); }

    // The element at rPosition; rPosition moves to the next (previous) one, NULL after
    // the last (first).
    TYPE& GetNext(POSITION& rPosition) {
        CNode* pNode = ToNode(rPosition);
        ASSERT(pNode != NULL);
        if (pNode == NULL)
            return ScratchElement<TYPE>();
        rPosition = ToPosition(pNode->pNext);
        return pNode->data;
    }
    TYPE GetNext(POSITION& rPosition) const {
        return const_cast<ListBase*>(this)->GetNext(rPosition);
    }
    TYPE& GetPrev(POSITION& rPosition) {
        CNode* pNode = ToNode(rPosition);
        ASSERT(pNode != NULL);
        if (pNode == NULL)
            return ScratchElement<TYPE>();
        rPosition = ToPosition(pNode->pPrev);
        return pNode->data;
    }
    TYPE GetPrev(POSITION& rPosition) const {
        return const_cast<ListBase*>(this)->GetPrev(rPosition);
    }
    TYPE& GetAt(POSITION position) {
        CNode* pNode = ToNode(position);
        ASSERT(pNode != NULL);
        return pNode != NULL ? pNode->data : ScratchElement<TYPE>();
    }
    TYPE GetAt(POSITION position) const {
        const CNode* pNode = ToNode(position);
        ASSERT(pNode != NULL);
        return pNode != NULL ? pNode->data : TYPE();
    }
    void SetAt(POSITION pos, ARG_TYPE newElement) {
        CNode* pNode = ToNode(pos);
        ASSERT(pNode != NULL);
        if (pNode != NULL)
            pNode->data = newElement;
    }
    void RemoveAt(POSITION position) {
        CNode* pNode = ToNode(position);
        ASSERT(pNode != NULL);
        if (pNode != NULL)
            Unlink(pNode);
    }

    // A NULL position inserts at the head (before) or the tail (after).
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement) {
        CNode* pNode = ToNode(position);
        return ToPosition(LinkAfter(pNode != NULL ? pNode->pPrev : NULL, newElement));
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement) {
        CNode* pNode = ToNode(position);
        return ToPosition(LinkAfter(pNode != NULL ? pNode : m_pNodeTail, newElement));
    }

    // The first element equal to searchValue after startAfter (from the head when NULL).
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = NULL) const {
        CNode* pNode = ToNode(startAfter);
        for (pNode = pNode != NULL ? pNode->pNext : m_pNodeHead; pNode != NULL;
             pNode = pNode->pNext) {
            if (pNode->data == searchValue)
                return ToPosition(pNode);
        }
        return NULL;
    }
    // The position of the nIndex-th element, NULL when there is none.
    POSITION FindIndex(int nIndex) const {
        if (nIndex < 0 || nIndex >= m_nCount)
            return NULL;
        CNode* pNode = m_pNodeHead;
        while (nIndex-- > 0)
            pNode = pNode->pNext;
        return ToPosition(pNode);
    }

private:
    struct CNode {
        CNode* pNext;
        CNode* pPrev;
        TYPE data;
    };

    static POSITION ToPosition(CNode* pNode) { return reinterpret_cast<POSITION>(pNode); }
    static CNode* ToNode(POSITION position) { return reinterpret_cast<CNode*>(position); }

    // A new node after pPrev, or at the head when pPrev is NULL.
    CNode* LinkAfter(CNode* pPrev, ARG_TYPE newElement) {
        CNode* pNode = NewNode(newElement);
        pNode->pPrev = pPrev;
        pNode->pNext = pPrev != NULL ? pPrev->pNext : m_pNodeHead;
        if (pNode->pNext != NULL)
            pNode->pNext->pPrev = pNode;
        else
            m_pNodeTail = pNode;
        if (pPrev != NULL)
            pPrev->pNext = pNode;
        else
            m_pNodeHead = pNode;
        ++m_nCount;
        return pNode;
    }
    void Unlink(CNode* pNode) {
        if (pNode->pPrev != NULL)
            pNode->pPrev->pNext = pNode->pNext;
        else
            m_pNodeHead = pNode->pNext;
        if (pNode->pNext != NULL)
            pNode->pNext->pPrev = pNode->pPrev;
        else
            m_pNodeTail = pNode->pPrev;
        delete pNode;
        --m_nCount;
    }
    static CNode* NewNode(ARG_TYPE newElement) {
        try {
            return new CNode{NULL, NULL, TYPE(newElement)};
        } catch (const std::bad_alloc&) {
            AfxThrowMemoryException();
        }
    }
    std::vector<TYPE> Items() const {
        std::vector<TYPE> items;
        items.reserve(static_cast<std::size_t>(m_nCount));
        for (const CNode* pNode = m_pNodeHead; pNode != NULL; pNode = pNode->pNext)
            items.push_back(pNode->data);
        return items;
    }

    CNode* m_pNodeHead = NULL;
    CNode* m_pNodeTail = NULL;
    int m_nCount = 0;
};

// ---- Maps -------------------------------------------------------------------------------

// The class library's hash functions. A string hashes as h = h * 33 + c over its
// characters, each taken as a signed 8-bit value, in unsigned 32-bit arithmetic; word and
// pointer keys hash as their value shifted right by 4.
inline UINT HashKeyOf(LPCTSTR key) {
    UINT nHash = 0;
    if (key != NULL) {
        for (; *key != '\0'; ++key)
            nHash = (nHash << 5) + nHash + static_cast<UINT>(static_cast<signed char>(*key));
    }
    return nHash;
}
inline UINT HashKeyOf(WORD key) {
    return static_cast<UINT>(key) >> 4;
}
inline UINT HashKeyOf(void* key) {
    return static_cast<UINT>(reinterpret_cast<std::uintptr_t>(key) >> 4);
}

inline bool KeyEquals(const CString& stored, LPCTSTR key) {
    return stored == key;
}
inline bool KeyEquals(WORD stored, WORD key) {
    return stored == key;
}
inline bool KeyEquals(void* stored, void* key) {
    return stored == key;
}

// A hash table of chained associations. The table has 17 buckets unless InitHashTable
// says otherwise and is allocated by the first insertion. A new association goes to
// the head of its bucket's chain; GetNextAssoc visits the buckets in ascending order,
// each chain from its head. A POSITION is the address of an association.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class MapBase : public CObject {
public:
    // nBlockSize is accepted for compatibility; associations are allocated one by one.
    explicit MapBase(int nBlockSize) { (void)nBlockSize; }
    ~MapBase() override { RemoveAll(); }

    int GetCount() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    BOOL Lookup(ARG_KEY key, VALUE& rValue) const {
        UINT nHash = 0;
        const CAssoc* pAssoc = GetAssocAt(key, nHash);
        if (pAssoc == NULL)
            return FALSE;
        rValue = pAssoc->value;
        return TRUE;
    }
    // The value of key, added with a zero value when the key is new.
    VALUE& operator[](ARG_KEY key) {
        UINT nHash = 0;
        if (CAssoc* pAssoc = GetAssocAt(key, nHash))
            return pAssoc->value;
        if (!m_pHashTable)
            AllocTable(m_nHashTableSize);
        CAssoc* pAssoc = NewAssoc(key, nHash);
        CAssoc*& rHead = m_pHashTable[nHash % m_nHashTableSize];
        pAssoc->pNext = rHead;
        rHead = pAssoc;
        ++m_nCount;
        return pAssoc->value;
    }
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
    BOOL RemoveKey(ARG_KEY key) {
        if (!m_pHashTable)
            return FALSE;
        const UINT nHash = HashKey(key);
        for (CAssoc** ppAssoc = &m_pHashTable[nHash % m_nHashTableSize]; *ppAssoc != NULL;
             ppAssoc = &(*ppAssoc)->pNext) {
            CAssoc* pAssoc = *ppAssoc;
            if (pAssoc->nHashValue == nHash && KeyEquals(pAssoc->key, key)) {
                *ppAssoc = pAssoc->pNext;
                delete pAssoc;
                --m_nCount;
                return TRUE;
            }
        }
        return FALSE;
    }
    // Removes every association and frees the table; the table size is kept.
    void RemoveAll() {
        if (m_pHashTable) {
            for (UINT nBucket = 0; nBucket < m_nHashTableSize; ++nBucket) {
                for (CAssoc* pAssoc = m_pHashTable[nBucket]; pAssoc != NULL;) {
                    CAssoc* pNext = pAssoc->pNext;
                    delete pAssoc;
                    pAssoc = pNext;
                }
            }
        }
        m_pHashTable.reset();
        m_nCount = 0;
    }

    POSITION GetStartPosition() const { return m_nCount == 0 ? NULL : BEFORE_START_POSITION; }
    // The association at rNextPosition; rNextPosition moves to the next one, NULL after
    // the last. A NULL position is refused and leaves the outputs alone.
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const {
        ASSERT(rNextPosition != NULL);
        if (rNextPosition == NULL)
            return;
        const CAssoc* pAssoc = NULL;
        if (rNextPosition == BEFORE_START_POSITION) {
            pAssoc = FirstAssocFrom(0);
            if (pAssoc == NULL) {
                rNextPosition = NULL;
                return;
            }
        } else {
            pAssoc = reinterpret_cast<const CAssoc*>(rNextPosition);
        }
        const CAssoc* pNext = pAssoc->pNext;
        if (pNext == NULL)
            pNext = FirstAssocFrom(pAssoc->nHashValue % m_nHashTableSize + 1);
        rNextPosition = reinterpret_cast<POSITION>(const_cast<CAssoc*>(pNext));
        rKey = pAssoc->key;
        rValue = pAssoc->value;
    }

    UINT GetHashTableSize() const { return m_nHashTableSize; }
    // Sets the number of buckets; only an empty map can be given a new size, and the size
    // must be at least 1. bAllocNow allocates the table at once instead of on first use.
    void InitHashTable(UINT nHashSize, BOOL bAllocNow = TRUE) {
        ASSERT(m_nCount == 0);
        ASSERT(nHashSize > 0);
        if (m_nCount != 0 || nHashSize == 0)
            return;
        m_pHashTable.reset();
        m_nHashTableSize = nHashSize;
        if (bAllocNow)
            AllocTable(nHashSize);
    }
    UINT HashKey(ARG_KEY key) const { return HashKeyOf(key); }

private:
    struct CAssoc {
        CAssoc* pNext;
        UINT nHashValue;
        KEY key;
        VALUE value;
    };

    void AllocTable(UINT nHashSize) {
        try {
            m_pHashTable = std::make_unique<CAssoc*[]>(nHashSize);
        } catch (const std::bad_alloc&) {
            AfxThrowMemoryException();
        }
    }
    CAssoc* NewAssoc(ARG_KEY key, UINT nHash) {
        try {
            return new CAssoc{NULL, nHash, KEY(key), VALUE()};
        } catch (const std::bad_alloc&) {
            AfxThrowMemoryException();
        }
    }
    // The association of key or NULL; nHash receives the key's hash value either way.
    CAssoc* GetAssocAt(ARG_KEY key, UINT& nHash) const {
        nHash = HashKey(key);
        if (!m_pHashTable)
            return NULL;
        for (CAssoc* pAssoc = m_pHashTable[nHash % m_nHashTableSize]; pAssoc != NULL;
             pAssoc = pAssoc->pNext) {
            if (pAssoc->nHashValue == nHash && KeyEquals(pAssoc->key, key))
                return pAssoc;
        }
        return NULL;
    }
    const CAssoc* FirstAssocFrom(UINT nBucket) const {
        if (!m_pHashTable)
            return NULL;
        for (; nBucket < m_nHashTableSize; ++nBucket) {
            if (m_pHashTable[nBucket] != NULL)
                return m_pHashTable[nBucket];
        }
        return NULL;
    }

    std::unique_ptr<CAssoc*[]> m_pHashTable;
    UINT m_nHashTableSize = 17;
    int m_nCount = 0;
};

} // namespace afx::detail
