#include "sim/kernel/handles.h"
#include "sim/kernel/console.h"

#include <cstdint>
#include <map>

namespace sim {
namespace {

struct Table {
    std::map<std::uintptr_t, std::unique_ptr<KernelObject>> objects;
    std::uintptr_t next = 4;
};

Table& TheTable() {
    static Table table;
    return table;
}

} // namespace

HANDLE InsertHandle(std::unique_ptr<KernelObject> object) {
    Table& t = TheTable();
    const std::uintptr_t value = t.next;
    t.next += 4;
    t.objects[value] = std::move(object);
    return reinterpret_cast<HANDLE>(value);
}

KernelObject* LookupHandle(HANDLE handle) {
    Table& t = TheTable();
    const auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == t.objects.end() ? nullptr : it->second.get();
}

bool RemoveHandle(HANDLE handle) {
    Table& t = TheTable();
    const auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == t.objects.end())
        return false;
    // The object may look at the table while it is destroyed; take it out first.
    std::unique_ptr<KernelObject> object = std::move(it->second);
    t.objects.erase(it);
    object.reset();
    return true;
}

void CloseAllHandles() {
    Table& t = TheTable();
    while (!t.objects.empty())
        RemoveHandle(reinterpret_cast<HANDLE>(t.objects.begin()->first));
}

} // namespace sim

extern "C" BOOL WINAPI CloseHandle(HANDLE hObject) {
    // The pseudo handle of the current process needs no closing.
    if (hObject == reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))
        return TRUE;
    // Nor do the standard handles (kernel/console.cpp).
    if (sim::IsConsoleHandle(hObject))
        return TRUE;
    sim::KernelObject* object = sim::LookupHandle(hObject);
    if (!object || !object->ClosedByCloseHandle()) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    sim::RemoveHandle(hObject);
    return TRUE;
}
