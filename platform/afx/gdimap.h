// The handle maps of GDI objects and device contexts (internal to the library).
//
// The permanent map holds the object each handle is attached to; the temporary map
// holds the wrappers FromHandle made for handles no object holds. A temporary wrapper
// never owns its handle: `release` empties it before it is deleted.
#pragma once

#include "afx/object.h"

#include <memory>
#include <unordered_map>

template <class TObject, class THandle>
class CAfxHandleMap {
public:
    using Release = void (*)(TObject*);

    explicit CAfxHandleMap(Release release) : m_release(release) {}
    ~CAfxHandleMap() { DeleteTemp(); }

    void SetPermanent(THandle h, TObject* pObject) { m_permanent.emplace(h, pObject); }
    void RemovePermanent(THandle h, TObject* pObject) {
        auto it = m_permanent.find(h);
        if (it != m_permanent.end() && it->second == pObject)
            m_permanent.erase(it);
    }
    TObject* LookupPermanent(THandle h) const {
        auto it = m_permanent.find(h);
        return it != m_permanent.end() ? it->second : nullptr;
    }

    // The object of h when it is of the asked-for class, else a temporary object made by
    // `make` (a new wrapper of that class, holding h). A temporary object of another class
    // is replaced: the handle was deleted and its value reused for another kind of object.
    template <class TMake>
    TObject* FromHandle(THandle h, const CRuntimeClass* pClass, TMake make) {
        if (h == nullptr)
            return nullptr;
        TObject* pPermanent = LookupPermanent(h);
        if (pPermanent != nullptr && pPermanent->IsKindOf(pClass))
            return pPermanent;
        auto it = m_temporary.find(h);
        if (it != m_temporary.end()) {
            if (it->second->IsKindOf(pClass))
                return it->second.get();
            m_release(it->second.get());
            m_temporary.erase(it);
        }
        std::unique_ptr<TObject> pNew(make());
        TObject* pResult = pNew.get();
        m_temporary.emplace(h, std::move(pNew));
        return pResult;
    }

    void DeleteTemp() {
        for (auto& [h, pObject] : m_temporary)
            m_release(pObject.get());
        m_temporary.clear();
    }

private:
    Release m_release;
    std::unordered_map<THandle, TObject*> m_permanent;
    std::unordered_map<THandle, std::unique_ptr<TObject>> m_temporary;
};
