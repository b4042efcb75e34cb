// The process's handle table. Kernel objects of every kind (open files, searches, and
// later devices and events) live here under handle values that are multiples of four, as
// on NT. The table owns its objects.
#pragma once

#include "win32/win32.h"

#include <memory>

namespace sim {

class KernelObject {
public:
    virtual ~KernelObject() = default;
    // Search handles are closed with FindClose, not CloseHandle.
    virtual bool ClosedByCloseHandle() const { return true; }
};

HANDLE InsertHandle(std::unique_ptr<KernelObject> object);

// The object behind `handle` when it is of type T, else nullptr.
KernelObject* LookupHandle(HANDLE handle);
template <typename T>
T* LookupHandleAs(HANDLE handle) {
    return dynamic_cast<T*>(LookupHandle(handle));
}

// Removes and destroys the object; false when the handle is not in the table.
bool RemoveHandle(HANDLE handle);

// Destroys every object (detaching from a machine).
void CloseAllHandles();

} // namespace sim
