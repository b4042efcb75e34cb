// The Reg* calls over the machine's registry (registry_store.h).
//
// An open key is a kernel object naming its key by path, with the access it was opened
// for. Every call reads registry.reg again when another process has changed it, and every
// change writes it at once. A key deleted while a handle to it is open gives
// ERROR_KEY_DELETED to calls on that handle, as on NT.
#include "sim/kernel/registry_store.h"

#include "sim/kernel/filetime.h"
#include "sim/kernel/handles.h"
#include "sim/kernel/machine.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace sim {
namespace {

using registry::Hive;
using registry::Key;
using registry::KeyPath;

class KeyObject : public KernelObject {
public:
    KeyObject(KeyPath path, REGSAM access) : path(std::move(path)), access(access) {}
    KeyPath path;
    REGSAM access;
};

REGSAM MapKeyAccess(REGSAM sam) {
    REGSAM mapped =
        sam & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED);
    if (sam & (GENERIC_READ | GENERIC_EXECUTE))
        mapped |= KEY_READ;
    if (sam & GENERIC_WRITE)
        mapped |= KEY_WRITE;
    if (sam & (GENERIC_ALL | MAXIMUM_ALLOWED))
        mapped |= KEY_ALL_ACCESS;
    return mapped;
}

bool IsPredefined(HKEY h) {
    const auto v = static_cast<std::uint32_t>(reinterpret_cast<ULONG_PTR>(h));
    return v >= 0x80000000u && v <= 0x80000006u;
}

// The key a handle stands for. Predefined roots are open with every right.
LONG Resolve(HKEY h, KeyPath& path, REGSAM& access) {
    access = KEY_ALL_ACCESS;
    if (h == HKEY_LOCAL_MACHINE) {
        path = {Hive::LocalMachine, {}};
    } else if (h == HKEY_USERS) {
        path = {Hive::Users, {}};
    } else if (h == HKEY_CURRENT_USER) {
        path = {Hive::CurrentUser, {}};
    } else if (h == HKEY_CLASSES_ROOT) {
        path = {Hive::LocalMachine, {"SOFTWARE", "Classes"}};
    } else if (h == HKEY_CURRENT_CONFIG) {
        path = {Hive::LocalMachine,
                {"SYSTEM", "CurrentControlSet", "Hardware Profiles", "Current"}};
    } else if (IsPredefined(h)) {
        return ERROR_INVALID_HANDLE; // performance data and dynamic data are not kept
    } else {
        const auto* key = LookupHandleAs<KeyObject>(reinterpret_cast<HANDLE>(h));
        if (!key)
            return ERROR_INVALID_HANDLE;
        path = key->path;
        access = key->access;
    }
    return ERROR_SUCCESS;
}

// The key behind a handle with the right `need`; `where` and `rights` receive its path
// and the access the handle was opened with.
LONG KeyFor(HKEY h, REGSAM need, Key*& key, KeyPath* where = nullptr, REGSAM* rights = nullptr) {
    KeyPath path;
    REGSAM access;
    if (const LONG e = Resolve(h, path, access))
        return e;
    if ((access & need) != need)
        return ERROR_ACCESS_DENIED;
    registry::Store& store = registry::Attached();
    key = store.Find(path);
    if (!key) {
        // The predefined keys always exist; a key deleted under an open handle does not.
        if (!IsPredefined(h))
            return ERROR_KEY_DELETED;
        key = &store.Create(path);
    }
    if (where)
        *where = std::move(path);
    if (rights)
        *rights = access;
    return ERROR_SUCCESS;
}

// Names the stand-in cannot keep in registry.reg's lines.
bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

LONG Unsupported(const char* call, const char* what) {
    std::fprintf(stderr, "simulated machine: %s: %s is not supported\n", call, what);
    return ERROR_INVALID_PARAMETER;
}

// Splits a sub key: a leading backslash is refused with ERROR_BAD_PATHNAME, as NT does;
// trailing backslashes are ignored.
LONG SplitSubKey(LPCSTR subKey, std::vector<std::string>& names) {
    names.clear();
    if (!subKey || !*subKey)
        return ERROR_SUCCESS;
    if (subKey[0] == '\\')
        return ERROR_BAD_PATHNAME;
    std::string_view rest(subKey);
    while (!rest.empty() && rest.back() == '\\')
        rest.remove_suffix(1);
    std::size_t pos = 0;
    while (pos <= rest.size()) {
        const auto slash = rest.find('\\', pos);
        const auto end = slash == std::string_view::npos ? rest.size() : slash;
        if (end == pos)
            return ERROR_BAD_PATHNAME;
        names.emplace_back(rest.substr(pos, end - pos));
        if (slash == std::string_view::npos)
            break;
        pos = slash + 1;
    }
    return ERROR_SUCCESS;
}

HKEY NewHandle(KeyPath path, REGSAM access) {
    return reinterpret_cast<HKEY>(
        InsertHandle(std::make_unique<KeyObject>(std::move(path), access)));
}

// The subkey at an index. An enumeration asks for 0, 1, 2 ... in turn: the place of the
// last answer is kept while the tree keeps its shape, so each step costs the same however
// many subkeys the key has.
std::map<std::string, std::unique_ptr<Key>>::const_iterator SubkeyAt(const Key* key, DWORD index) {
    struct Place {
        const Key* key = nullptr;
        std::uint64_t generation = 0;
        DWORD index = 0;
        std::map<std::string, std::unique_ptr<Key>>::const_iterator it;
    };
    static Place last;
    const std::uint64_t generation = registry::ShapeGeneration();
    if (last.key == key && last.generation == generation && index >= last.index &&
        index - last.index <= 1) {
        if (index == last.index + 1) {
            ++last.it;
            last.index = index;
        }
        return last.it;
    }
    auto it = key->subkeys.begin();
    std::advance(it, index);
    last = {key, generation, index, it};
    return it;
}

LONG Save() {
    return registry::SaveAttached() ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

// The store keeps no per-key times; every key shows the time registry.reg was written.
FILETIME LastWriteTime() {
    struct stat st;
    const auto file = CurrentMachine().dir() / "registry.reg";
    if (::stat(file.c_str(), &st) != 0)
        return MakeFileTime(0);
    return MakeFileTime(FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec));
}

// Hive roots and the hives NT loads below HKEY_LOCAL_MACHINE and HKEY_USERS cannot be
// deleted.
bool IsHiveKey(const KeyPath& path) {
    if (path.names.empty())
        return true;
    return path.names.size() == 1 && path.hive != Hive::CurrentUser;
}

} // namespace
// The existing key lpSubKey below hKey, and its path; ERROR_FILE_NOT_FOUND when a name on
// the way is missing.
static LONG FindSubKey(HKEY hKey, LPCSTR lpSubKey, Key*& key, KeyPath& path) {
    std::vector<std::string> names;
    if (const LONG e = SplitSubKey(lpSubKey, names))
        return e;
    path = KeyPath{};
    key = nullptr;
    if (const LONG e = KeyFor(hKey, 0, key, &path))
        return e;
    for (const std::string& name : names) {
        key = key->Subkey(name);
        if (!key)
            return ERROR_FILE_NOT_FOUND;
        path.names.push_back(name);
    }
    return ERROR_SUCCESS;
}

namespace {

// Whether a value of the type holds text, which NT's ANSI calls convert and terminate.
bool IsStringType(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Copies a value's data out as NT's ANSI calls do. A NULL lpData with lpcbData asks for
// the size; a buffer too small gives ERROR_MORE_DATA with the size needed and leaves the
// buffer alone. Sizes are those of the data as set (REG_SZ set with its zero counts the
// zero). Text set without its terminating zero is given back terminated when the buffer
// has room for the zero, as NT does, the size still that of the data; without room it is
// given as it is, and nothing past the data is written.
LONG CopyData(const registry::Value& v, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    const auto size = static_cast<DWORD>(v.data.size());
    if (lpType)
        *lpType = v.type;
    if (lpData && *lpcbData < size) {
        *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    if (lpData && size)
        std::memcpy(lpData, v.data.data(), size);
    if (lpData && IsStringType(v.type) && (v.data.empty() || v.data.back() != 0) &&
        *lpcbData > size)
        lpData[size] = 0;
    if (lpcbData)
        *lpcbData = size;
    return ERROR_SUCCESS;
}

} // namespace

} // namespace sim

using namespace sim;

extern "C" {

// samDesired is kept with the handle and checked by the calls that need it; GENERIC_*
// and MAXIMUM_ALLOWED are mapped as NT maps them for keys.
LONG WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    KeyPath path;
    Key* key = nullptr;
    if (const LONG e = FindSubKey(hKey, lpSubKey, key, path))
        return e;
    *phkResult = NewHandle(path, MapKeyAccess(samDesired));
    return ERROR_SUCCESS;
}

// An empty or NULL sub key gives back the handle passed in, as documented.
LONG WINAPI RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    if (!lpSubKey || !*lpSubKey) {
        KeyPath path;
        REGSAM access;
        if (const LONG e = Resolve(hKey, path, access))
            return e;
        *phkResult = hKey;
        return ERROR_SUCCESS;
    }
    return RegOpenKeyExA(hKey, lpSubKey, 0, MAXIMUM_ALLOWED, phkResult);
}

// Opening an existing key needs no right on hKey; creating one needs KEY_CREATE_SUB_KEY
// on the key it is created in, as on NT. Volatile keys are not kept by the stand-in.
LONG WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD dwOptions,
                            REGSAM samDesired, LPSECURITY_ATTRIBUTES, PHKEY phkResult,
                            LPDWORD lpdwDisposition) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    if (dwOptions & REG_OPTION_VOLATILE)
        return Unsupported("RegCreateKeyExA", "REG_OPTION_VOLATILE");
    if (lpSubKey && HasLineBreak(lpSubKey))
        return Unsupported("RegCreateKeyExA", "a key name with a line break");
    std::vector<std::string> names;
    if (const LONG e = SplitSubKey(lpSubKey, names))
        return e;
    KeyPath path;
    Key* key = nullptr;
    REGSAM parentAccess = 0;
    if (const LONG e = KeyFor(hKey, 0, key, &path, &parentAccess))
        return e;
    bool created = false;
    for (const std::string& name : names) {
        Key* next = key->Subkey(name);
        if (!next) {
            if (!created && !(parentAccess & KEY_CREATE_SUB_KEY))
                return ERROR_ACCESS_DENIED;
            next = &key->AddSubkey(name);
            created = true;
        }
        key = next;
        path.names.push_back(name);
    }
    if (created)
        if (const LONG e = Save())
            return e;
    if (lpdwDisposition)
        *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *phkResult = NewHandle(path, MapKeyAccess(samDesired));
    return ERROR_SUCCESS;
}

LONG WINAPI RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    if (!lpSubKey || !*lpSubKey)
        return RegOpenKeyA(hKey, lpSubKey, phkResult);
    return RegCreateKeyExA(hKey, lpSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, MAXIMUM_ALLOWED,
                           nullptr, phkResult, nullptr);
}

// NT opens the sub key for DELETE and deletes it; the access of hKey plays no part
// (whatever the documentation says of it). A key that has sub keys is refused with
// ERROR_ACCESS_DENIED. An empty sub key deletes hKey's own key.
LONG WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
    if (!lpSubKey)
        return ERROR_INVALID_PARAMETER;
    KeyPath path;
    Key* key = nullptr;
    if (const LONG e = FindSubKey(hKey, lpSubKey, key, path))
        return e;
    if (IsHiveKey(path) || !key->subkeys.empty())
        return ERROR_ACCESS_DENIED;
    registry::Attached().RemoveTree(path);
    return Save();
}

LONG WINAPI RegCloseKey(HKEY hKey) {
    if (IsPredefined(hKey))
        return ERROR_SUCCESS;
    if (!LookupHandleAs<KeyObject>(reinterpret_cast<HANDLE>(hKey)))
        return ERROR_INVALID_HANDLE;
    RemoveHandle(reinterpret_cast<HANDLE>(hKey));
    return ERROR_SUCCESS;
}

// The registry is written lazily (see registry_store.h); RegFlushKey writes it now, all
// of it, as NT writes the whole hive of the key.
LONG WINAPI RegFlushKey(HKEY hKey) {
    Key* key = nullptr;
    if (const LONG e = KeyFor(hKey, 0, key))
        return e;
    return registry::FlushAttached() ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

// A missing value leaves the type alone (NT writes an unspecified value there, which no
// caller can use) and sets a size asked for without a buffer to 0, as NT does; with a
// buffer the size is left as it was. See CopyData for how the data is given.
LONG WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                             LPBYTE lpData, LPDWORD lpcbData) {
    if (lpReserved || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    Key* key = nullptr;
    if (const LONG e = KeyFor(hKey, KEY_QUERY_VALUE, key))
        return e;
    const registry::Value* v = key->FindValue(lpValueName ? lpValueName : "");
    if (!v) {
        if (!lpData && lpcbData)
            *lpcbData = 0;
        return ERROR_FILE_NOT_FOUND;
    }
    return CopyData(*v, lpType, lpData, lpcbData);
}

// The data is kept as given, of any type and size (a REG_SZ without its zero stays
// without one), as NT keeps it.
LONG WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                           DWORD cbData) {
    if (!lpData && cbData)
        return ERROR_NOACCESS;
    Key* key = nullptr;
    if (const LONG e = KeyFor(hKey, KEY_SET_VALUE, key))
        return e;
    const std::string name = lpValueName ? lpValueName : "";
    if (HasLineBreak(name))
        return Unsupported("RegSetValueExA", "a value name with a line break");
    key->SetValue(name, dwType, std::vector<BYTE>(lpData, lpData + cbData));
    return Save();
}

LONG WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
    Key* key = nullptr;
    if (const LONG e = KeyFor(hKey, KEY_SET_VALUE, key))
        return e;
    if (!key->RemoveValue(lpValueName ? lpValueName : ""))
        return ERROR_FILE_NOT_FOUND;
    return Save();
}

// Sub keys come in NT's order, sorted by upper-case name, not in the order they were
// made. *lpcchName is the buffer's size with the zero; a name that does not fit gives
// ERROR_MORE_DATA and leaves buffer and size alone. Keys have no class here.
LONG WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName,
                          LPDWORD lpReserved, LPSTR lpClass, LPDWORD lpcchClass,
                          PFILETIME lpftLastWriteTime) {
    if (!lpName || !lpcchName || lpReserved)
        return ERROR_INVALID_PARAMETER;
    Key* key = nullptr;
    if (const LONG e = KeyFor(hKey, KEY_ENUMERATE_SUB_KEYS, key))
        return e;
    if (dwIndex >= key->subkeys.size())
        return ERROR_NO_MORE_ITEMS;
    const auto it = SubkeyAt(key, dwIndex);
    const std::string& name = it->second->name;
    if (*lpcchName <= name.size())
        return ERROR_MORE_DATA;
    if (lpClass && lpcchClass && *lpcchClass < 1)
        return ERROR_MORE_DATA;
    std::memcpy(lpName, name.c_str(), name.size() + 1);
    *lpcchName = static_cast<DWORD>(name.size());
    if (lpClass && lpcchClass) {
        lpClass[0] = '\0';
        *lpcchClass = 0;
    }
    if (lpftLastWriteTime)
        *lpftLastWriteTime = LastWriteTime();
    return ERROR_SUCCESS;
}

LONG WINAPI RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
    DWORD size = cchName;
    return RegEnumKeyExA(hKey, dwIndex, lpName, &size, nullptr, nullptr, nullptr, nullptr);
}

// Values come in the order they were set. A name that does not fit gives ERROR_MORE_DATA
// with the name's size left as it was and the name and data buffers untouched, but the
// type and the data's size filled in, as NT 4.0 does (later systems may fill in a cut
// name). Data that does not fit gives ERROR_MORE_DATA with the name, type and the size
// needed filled in and the data buffer left alone. The data is given as by
// RegQueryValueExA (text set without its zero is terminated when there is room).
LONG WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                          LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData))
        return ERROR_INVALID_PARAMETER;
    Key* key = nullptr;
    if (const LONG e = KeyFor(hKey, KEY_QUERY_VALUE, key))
        return e;
    if (dwIndex >= key->values.size())
        return ERROR_NO_MORE_ITEMS;
    const registry::Value& v = key->values[dwIndex];
    if (*lpcchValueName <= v.name.size()) {
        if (lpType)
            *lpType = v.type;
        if (lpcbData)
            *lpcbData = static_cast<DWORD>(v.data.size());
        return ERROR_MORE_DATA;
    }
    std::memcpy(lpValueName, v.name.c_str(), v.name.size() + 1);
    *lpcchValueName = static_cast<DWORD>(v.name.size());
    return CopyData(v, lpType, lpData, lpcbData);
}

// Lengths of names are in characters without the zero, of data in bytes. The simulated
// registry keeps no classes and no security descriptors: both report 0.
LONG WINAPI RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                             LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                             LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen,
                             LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                             PFILETIME lpftLastWriteTime) {
    if (lpReserved || (lpClass && !lpcchClass))
        return ERROR_INVALID_PARAMETER;
    Key* key = nullptr;
    if (const LONG e = KeyFor(hKey, KEY_QUERY_VALUE, key))
        return e;
    if (lpClass) {
        if (*lpcchClass < 1)
            return ERROR_MORE_DATA;
        lpClass[0] = '\0';
    }
    if (lpcchClass)
        *lpcchClass = 0;
    DWORD maxSub = 0, maxName = 0, maxData = 0;
    for (const auto& [upper, sub] : key->subkeys)
        maxSub = std::max(maxSub, static_cast<DWORD>(sub->name.size()));
    for (const registry::Value& v : key->values) {
        maxName = std::max(maxName, static_cast<DWORD>(v.name.size()));
        maxData = std::max(maxData, static_cast<DWORD>(v.data.size()));
    }
    if (lpcSubKeys)
        *lpcSubKeys = static_cast<DWORD>(key->subkeys.size());
    if (lpcbMaxSubKeyLen)
        *lpcbMaxSubKeyLen = maxSub;
    if (lpcbMaxClassLen)
        *lpcbMaxClassLen = 0;
    if (lpcValues)
        *lpcValues = static_cast<DWORD>(key->values.size());
    if (lpcbMaxValueNameLen)
        *lpcbMaxValueNameLen = maxName;
    if (lpcbMaxValueLen)
        *lpcbMaxValueLen = maxData;
    if (lpcbSecurityDescriptor)
        *lpcbSecurityDescriptor = 0;
    if (lpftLastWriteTime)
        *lpftLastWriteTime = LastWriteTime();
    return ERROR_SUCCESS;
}

} // extern "C"
