// The service control manager of the simulated machine (NT 4.0's), for kernel drivers.
//
// The service database is the registry: HKLM\SYSTEM\CurrentControlSet\Services\<name>
// with Type, Start, ErrorControl, ImagePath and DisplayName, and DeleteFlag = 1 once the
// service is marked for delete. Which services run is runtime.ini's [services]
// (`name=running`; a name not listed is stopped), so a later process, and a restart,
// see it. Starting a kernel driver loads the model its image names in the version
// string "SimDriverModel" (sim::devices::LoadDriver); stopping it unloads the model.
// Service names ignore letter case; keys keep the case given at creation.
//
// Handles are objects of the process's handle table (a manager handle, or a service
// handle naming its service), carrying the access granted, which every call checks.
// CloseHandle does not close them, as on NT.
#include "sim/services.h"
#include "sim/devices/devices.h"
#include "sim/kernel/handles.h"
#include "sim/kernel/ini.h"
#include "sim/kernel/journal.h"
#include "sim/kernel/machine.h"
#include "sim/kernel/pe_image.h"
#include "sim/kernel/registry_store.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sim {
namespace {

constexpr const char* kServicesKey = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services";
constexpr std::size_t kMaxName = 256;             // the longest service or display name NT accepts
constexpr DWORD kInteractiveProcess = 0x00000100; // SERVICE_INTERACTIVE_PROCESS

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool SameName(std::string_view a, std::string_view b) {
    return Upper(a) == Upper(b);
}

class ScObject : public KernelObject {
public:
    bool ClosedByCloseHandle() const override { return false; }
    DWORD access = 0;
};

class ManagerObject : public ScObject {};

// The upper-case names of the services with a handle open in this process, one entry
// per handle.
std::multiset<std::string>& OpenServices() {
    static auto* open = new std::multiset<std::string>; // outlives the handle table
    return *open;
}

// Set when the process exits: the handle table's objects are then destroyed with the
// rest of the process, and a service's last handle leaves its key to the next start.
bool& Exiting() {
    static bool exiting = false;
    return exiting;
}

void RemoveIfDeleted(const std::string& name);

class ServiceObject : public ScObject {
public:
    explicit ServiceObject(std::string name) : name(std::move(name)) {
        OpenServices().insert(Upper(this->name));
    }
    // The last handle of a service marked for delete removes it once it is stopped, also
    // when the process ends (detaches) with the handle still open, as NT's service
    // control manager does when a client goes away.
    ~ServiceObject() override {
        auto& open = OpenServices();
        const auto it = open.find(Upper(name));
        if (it != open.end())
            open.erase(it);
        if (!Exiting() && CurrentMachineOrNull())
            RemoveIfDeleted(name);
    }
    std::string name; // as the key stores it
};

bool IsNt() {
    return CurrentMachine().system().platformId == VER_PLATFORM_WIN32_NT;
}

// ---- The database -------------------------------------------------------------------------

registry::KeyPath ServicesPath() {
    return *registry::ParseKeyPath(kServicesKey);
}

registry::Key* ServicesKey() {
    return registry::Attached().Find(ServicesPath());
}

registry::Key* ServiceKey(std::string_view name) {
    registry::Key* services = ServicesKey();
    return services ? services->Subkey(name) : nullptr;
}

std::optional<DWORD> DwordOf(const registry::Key& key, std::string_view value) {
    const registry::Value* v = key.FindValue(value);
    if (!v || v->type != REG_DWORD)
        return std::nullopt;
    return registry::DwordValue(v->data);
}

std::string TextOf(const registry::Key& key, std::string_view value) {
    const registry::Value* v = key.FindValue(value);
    if (!v || (v->type != REG_SZ && v->type != REG_EXPAND_SZ))
        return {};
    return registry::SzString(v->data);
}

bool MarkedForDelete(const registry::Key& key) {
    return DwordOf(key, "DeleteFlag").value_or(0) != 0;
}

bool IsDriverType(DWORD type) {
    return type == SERVICE_KERNEL_DRIVER || type == SERVICE_FILE_SYSTEM_DRIVER;
}

std::filesystem::path RuntimeFile() {
    return CurrentMachine().dir() / "runtime.ini";
}

bool IsRunning(const std::string& name) {
    IniFile runtime;
    runtime.Load(RuntimeFile());
    return runtime.GetOr("services", name, "") == "running";
}

bool SetRunning(const std::string& name, bool running) {
    IniFile runtime;
    if (!runtime.Load(RuntimeFile()))
        return false;
    if (running)
        runtime.Set("services", name, "running");
    else
        runtime.Remove("services", name);
    return runtime.Save(RuntimeFile());
}

// Removes the key of a stopped service marked for delete that has no handle open.
void RemoveIfDeleted(const std::string& name) {
    if (!IsNt() || OpenServices().count(Upper(name)))
        return;
    registry::Key* key = ServiceKey(name);
    if (!key || !MarkedForDelete(*key) || IsRunning(name))
        return;
    registry::KeyPath path = ServicesPath();
    path.names.push_back(key->name);
    if (registry::Attached().RemoveTree(path))
        registry::SaveAttached();
}

// ---- Handles ------------------------------------------------------------------------------

DWORD MapManagerAccess(DWORD access) {
    DWORD mapped =
        access & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED);
    if (access & GENERIC_READ)
        mapped |=
            STANDARD_RIGHTS_READ | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS;
    if (access & GENERIC_WRITE)
        mapped |= STANDARD_RIGHTS_WRITE | SC_MANAGER_CREATE_SERVICE | SC_MANAGER_MODIFY_BOOT_CONFIG;
    if (access & GENERIC_EXECUTE)
        mapped |= STANDARD_RIGHTS_EXECUTE | SC_MANAGER_CONNECT | SC_MANAGER_LOCK;
    if (access & (GENERIC_ALL | MAXIMUM_ALLOWED))
        mapped |= SC_MANAGER_ALL_ACCESS;
    // Connecting is always granted with the handle.
    return mapped | SC_MANAGER_CONNECT;
}

DWORD MapServiceAccess(DWORD access) {
    DWORD mapped =
        access & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED);
    if (access & GENERIC_READ)
        mapped |= STANDARD_RIGHTS_READ | SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS |
                  SERVICE_INTERROGATE | SERVICE_ENUMERATE_DEPENDENTS;
    if (access & GENERIC_WRITE)
        mapped |= STANDARD_RIGHTS_WRITE | SERVICE_CHANGE_CONFIG;
    if (access & GENERIC_EXECUTE)
        mapped |= STANDARD_RIGHTS_EXECUTE | SERVICE_START | SERVICE_STOP | SERVICE_PAUSE_CONTINUE |
                  SERVICE_USER_DEFINED_CONTROL;
    if (access & (GENERIC_ALL | MAXIMUM_ALLOWED))
        mapped |= SERVICE_ALL_ACCESS;
    return mapped;
}

SC_HANDLE NewHandle(std::unique_ptr<ScObject> object) {
    const HANDLE h = InsertHandle(std::move(object));
    // Registered once the handle table exists, so that it runs before the table goes.
    static const bool registered = std::atexit([] { Exiting() = true; }) == 0;
    (void)registered;
    return reinterpret_cast<SC_HANDLE>(h);
}

ManagerObject* Manager(SC_HANDLE h) {
    return LookupHandleAs<ManagerObject>(reinterpret_cast<HANDLE>(h));
}

// The service behind a handle with the rights `need`, or nullptr with the last error
// set. A key removed under the handle (by another process) is a service that no longer
// exists.
ServiceObject* ServiceFor(SC_HANDLE h, DWORD need, registry::Key** key) {
    auto* service = LookupHandleAs<ServiceObject>(reinterpret_cast<HANDLE>(h));
    if (!service) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if ((service->access & need) != need) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    *key = ServiceKey(service->name);
    if (!*key) {
        ::SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return nullptr;
    }
    return service;
}

bool ValidName(LPCSTR name) {
    if (!name || !*name)
        return false;
    const std::string_view s(name);
    // Names are key names: no path separators, nothing registry.reg cannot keep.
    return s.size() <= kMaxName && s.find_first_of("/\\\r\n") == std::string_view::npos;
}

// ---- Starting a driver --------------------------------------------------------------------

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && SameName(s.substr(0, prefix.size()), prefix);
}

bool IsDrivePath(std::string_view s) {
    return s.size() >= 3 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':' &&
           s[2] == '\\';
}

// A driver's ImagePath as NT's loader takes it: "\SystemRoot\..." and a relative path
// ("System32\DRIVERS\x.sys") are below the Windows folder, "\??\C:\..." and
// "\DosDevices\C:\..." name C:\..., a full path is taken as it is. No ImagePath gives
// System32\Drivers\<service>.sys, as on NT. Other NT object paths (\Device\...) are not
// simulated: ERROR_PATH_NOT_FOUND, as NT gives for an object path it cannot follow.
DWORD ResolveDriverPath(const std::string& imagePath, const std::string& service,
                        std::string& out) {
    const std::string windows = CurrentMachine().system().windowsDirectory;
    std::string_view p(imagePath);
    if (p.empty()) {
        out = windows + "\\System32\\Drivers\\" + service + ".sys";
        return 0;
    }
    if (StartsWithNoCase(p, "\\SystemRoot\\")) {
        out = windows + "\\" + std::string(p.substr(std::strlen("\\SystemRoot\\")));
        return 0;
    }
    for (const std::string_view prefix :
         {std::string_view("\\??\\"), std::string_view("\\DosDevices\\")})
        if (StartsWithNoCase(p, prefix) && IsDrivePath(p.substr(prefix.size()))) {
            out = std::string(p.substr(prefix.size()));
            return 0;
        }
    if (IsDrivePath(p)) {
        out = imagePath;
        return 0;
    }
    if (p.front() == '\\' || (p.size() >= 2 && p[1] == ':'))
        return ERROR_PATH_NOT_FOUND;
    out = windows + "\\" + imagePath;
    return 0;
}

DWORD ReadFileBytes(const std::string& path, std::vector<BYTE>& bytes) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return ::GetLastError();
    BYTE buf[16384];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    CloseHandle(h);
    return 0;
}

std::uint32_t ReadU32(const std::vector<BYTE>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// A PE image for the native subsystem, which is what a kernel driver is.
bool IsDriverImage(const std::vector<BYTE>& b) {
    if (b.size() < 0x40 || b[0] != 'M' || b[1] != 'Z')
        return false;
    const std::size_t pe = ReadU32(b, 0x3C);
    // "PE\0\0", the 20-byte file header, then the optional header's Subsystem at +68.
    const std::size_t subsystem = pe + 4 + 20 + 68;
    if (pe > b.size() || subsystem + 2 > b.size())
        return false;
    if (b[pe] != 'P' || b[pe + 1] != 'E' || b[pe + 2] != 0 || b[pe + 3] != 0)
        return false;
    const std::size_t magic = pe + 4 + 20;
    if (b[magic] != 0x0B || b[magic + 1] != 0x01) // PE32
        return false;
    return (b[subsystem] | b[subsystem + 1] << 8) == 1; // IMAGE_SUBSYSTEM_NATIVE
}

// The SimDriverModel string of the image's version resource, in the string table its
// Translation names (else the first one).
std::string DriverModel(const std::vector<BYTE>& image) {
    std::vector<BYTE> resource;
    if (pe::FindResourceData(image, 16, VS_VERSION_INFO, resource))
        return {};
    std::string table;
    if (const auto t = pe::FindVersionValue(resource, "\\VarFileInfo\\Translation");
        t && t->valueSize >= 4) {
        const unsigned language = resource[t->valueOffset] | resource[t->valueOffset + 1] << 8;
        const unsigned codePage = resource[t->valueOffset + 2] | resource[t->valueOffset + 3] << 8;
        char name[16];
        std::snprintf(name, sizeof name, "%04X%04X", language, codePage);
        table = name;
    }
    if (!table.empty())
        if (const auto v =
                pe::FindVersionValue(resource, "\\StringFileInfo\\" + table + "\\SimDriverModel");
            v && v->type == 1)
            return pe::VersionText(resource, *v);
    const auto info = pe::FindVersionValue(resource, "\\StringFileInfo");
    if (!info)
        return {};
    for (const pe::VersionBlock& t : pe::VersionChildren(resource, *info))
        if (const auto v =
                pe::FindVersionValue(resource, "\\StringFileInfo\\" + t.key + "\\SimDriverModel");
            v && v->type == 1)
            return pe::VersionText(resource, *v);
    return {};
}

// A Win32 service program's file from its ImagePath (a command line).
std::string ProgramOf(const std::string& imagePath) {
    if (!imagePath.empty() && imagePath.front() == '"') {
        const auto end = imagePath.find('"', 1);
        return imagePath.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    }
    if (GetFileAttributesA(imagePath.c_str()) != INVALID_FILE_ATTRIBUTES)
        return imagePath;
    return imagePath.substr(0, imagePath.find(' '));
}

// Starts a stopped service that is not marked for delete. 0 or the error.
DWORD StartService(const registry::Key& key, std::string& model) {
    const std::string name = key.name;
    const DWORD type = DwordOf(key, "Type").value_or(0);
    const std::string imagePath = TextOf(key, "ImagePath");
    if (!IsDriverType(type)) {
        // The machine runs no foreign code, so a service program never starts. NT gives
        // ERROR_FILE_NOT_FOUND when the program file is missing, and
        // ERROR_SERVICE_REQUEST_TIMEOUT when the process never connects to the service
        // control manager; the stand-in answers the latter at once.
        if (GetFileAttributesA(ProgramOf(imagePath).c_str()) == INVALID_FILE_ATTRIBUTES)
            return ERROR_FILE_NOT_FOUND;
        std::fprintf(stderr, "simulated machine: StartServiceA: %s: service programs do not run\n",
                     name.c_str());
        return ERROR_SERVICE_REQUEST_TIMEOUT;
    }
    std::string file;
    if (const DWORD e = ResolveDriverPath(imagePath, name, file))
        return e;
    std::vector<BYTE> image;
    if (const DWORD e = ReadFileBytes(file, image))
        return e;
    if (!IsDriverImage(image))
        return ERROR_BAD_EXE_FORMAT;
    model = DriverModel(image);
    if (model.empty())
        return ERROR_BAD_EXE_FORMAT;
    if (const DWORD e = devices::LoadDriver(name, model))
        return e;
    if (!SetRunning(name, true)) {
        devices::UnloadDriver(name);
        return ERROR_CANTWRITE;
    }
    Journal("driver-start", name, model);
    return 0;
}

void FillStatus(const registry::Key& key, LPSERVICE_STATUS status) {
    const bool running = IsRunning(key.name);
    std::memset(status, 0, sizeof *status);
    status->dwServiceType = DwordOf(key, "Type").value_or(0);
    status->dwCurrentState = running ? SERVICE_RUNNING : SERVICE_STOPPED;
    status->dwControlsAccepted = running ? SERVICE_ACCEPT_STOP : 0;
    status->dwWin32ExitCode = NO_ERROR;
}

SC_HANDLE FailHandle(DWORD error) {
    ::SetLastError(error);
    return nullptr;
}

} // namespace

std::vector<DriverStart> StartAutomaticDrivers() {
    std::vector<DriverStart> done;
    if (!IsNt())
        return done;
    registry::Key* services = ServicesKey();
    if (!services)
        return done;
    std::vector<std::string> names;
    for (const auto& [upper, key] : services->subkeys)
        names.push_back(key->name);
    for (const std::string& name : names) {
        registry::Key* key = ServiceKey(name);
        if (!key || !MarkedForDelete(*key))
            continue;
        registry::KeyPath path = ServicesPath();
        path.names.push_back(name);
        registry::Attached().RemoveTree(path);
        registry::SaveAttached();
        DriverStart d;
        d.service = name;
        d.removed = true;
        done.push_back(d);
    }
    for (const DWORD start : {SERVICE_BOOT_START, SERVICE_SYSTEM_START, SERVICE_AUTO_START})
        for (const std::string& name : names) {
            const registry::Key* key = ServiceKey(name);
            if (!key || !IsDriverType(DwordOf(*key, "Type").value_or(0)) ||
                DwordOf(*key, "Start") != start || IsRunning(name))
                continue;
            DriverStart d;
            d.service = name;
            d.error = StartService(*key, d.model);
            done.push_back(d);
        }
    return done;
}

} // namespace sim

using namespace sim;

extern "C" {

// Only the local machine: another machine name fails as an unreachable machine does on
// NT (RPC_S_SERVER_UNAVAILABLE). The database is NULL or "ServicesActive"; the documented
// "ServicesFailed" database no longer exists (ERROR_DATABASE_DOES_NOT_EXIST) and any other
// name is refused with ERROR_INVALID_NAME, as NT answers. SC_MANAGER_CONNECT is granted
// with every handle.
SC_HANDLE WINAPI OpenSCManagerA(LPCSTR lpMachineName, LPCSTR lpDatabaseName,
                                DWORD dwDesiredAccess) {
    if (!IsNt())
        return FailHandle(ERROR_CALL_NOT_IMPLEMENTED);
    if (lpMachineName && *lpMachineName)
        return FailHandle(RPC_S_SERVER_UNAVAILABLE);
    if (lpDatabaseName && !SameName(lpDatabaseName, "ServicesActive"))
        return FailHandle(SameName(lpDatabaseName, "ServicesFailed") ? ERROR_DATABASE_DOES_NOT_EXIST
                                                                     : ERROR_INVALID_NAME);
    auto manager = std::make_unique<ManagerObject>();
    manager->access = MapManagerAccess(dwDesiredAccess);
    return NewHandle(std::move(manager));
}

// Writes the service's key: Type, Start, ErrorControl, ImagePath (REG_EXPAND_SZ, as
// given), DisplayName (the service name when NULL) and Group for a load order group.
// Tags, dependencies and a start account are not kept: a call asking for them fails with
// ERROR_INVALID_PARAMETER and a message (the password is ignored for drivers, as
// documented, and so is it here for every type).
SC_HANDLE WINAPI CreateServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, LPCSTR lpDisplayName,
                                DWORD dwDesiredAccess, DWORD dwServiceType, DWORD dwStartType,
                                DWORD dwErrorControl, LPCSTR lpBinaryPathName,
                                LPCSTR lpLoadOrderGroup, LPDWORD lpdwTagId, LPCSTR lpDependencies,
                                LPCSTR lpServiceStartName, LPCSTR /*lpPassword*/) {
    if (!IsNt())
        return FailHandle(ERROR_CALL_NOT_IMPLEMENTED);
    const ManagerObject* manager = Manager(hSCManager);
    if (!manager)
        return FailHandle(ERROR_INVALID_HANDLE);
    if (!(manager->access & SC_MANAGER_CREATE_SERVICE))
        return FailHandle(ERROR_ACCESS_DENIED);
    if (!ValidName(lpServiceName))
        return FailHandle(ERROR_INVALID_NAME);
    const std::string display = lpDisplayName ? lpDisplayName : lpServiceName;
    if (display.size() > kMaxName)
        return FailHandle(ERROR_INVALID_NAME);
    const DWORD baseType = dwServiceType & ~kInteractiveProcess;
    const bool driver = IsDriverType(baseType);
    const bool typeOk =
        driver ? (dwServiceType & kInteractiveProcess) == 0
               : baseType == SERVICE_WIN32_OWN_PROCESS || baseType == SERVICE_WIN32_SHARE_PROCESS;
    // Boot and system start are for drivers only.
    const bool startOk =
        dwStartType <= SERVICE_DISABLED && (driver || dwStartType >= SERVICE_AUTO_START);
    if (!typeOk || !startOk || dwErrorControl > SERVICE_ERROR_CRITICAL || !lpBinaryPathName ||
        !*lpBinaryPathName)
        return FailHandle(ERROR_INVALID_PARAMETER);
    const auto unsupported = [](const char* what) {
        std::fprintf(stderr, "simulated machine: CreateServiceA: %s is not supported\n", what);
        return FailHandle(ERROR_INVALID_PARAMETER);
    };
    if (lpdwTagId)
        return unsupported("a load order tag");
    if (lpDependencies && *lpDependencies)
        return unsupported("a dependency list");
    if (lpServiceStartName && *lpServiceStartName)
        return unsupported("a start account name");

    if (registry::Key* existing = ServiceKey(lpServiceName))
        return FailHandle(MarkedForDelete(*existing) ? ERROR_SERVICE_MARKED_FOR_DELETE
                                                     : ERROR_SERVICE_EXISTS);
    // Neither name may be another service's name or display name.
    if (registry::Key* services = ServicesKey())
        for (const auto& [upper, key] : services->subkeys) {
            const std::string other = TextOf(*key, "DisplayName");
            if (SameName(key->name, display) ||
                (!other.empty() && (SameName(other, display) || SameName(other, lpServiceName))))
                return FailHandle(ERROR_DUPLICATE_SERVICE_NAME);
        }

    registry::KeyPath path = ServicesPath();
    path.names.emplace_back(lpServiceName);
    registry::Key& key = registry::Attached().Create(path);
    key.SetValue("Type", REG_DWORD, registry::DwordData(dwServiceType));
    key.SetValue("Start", REG_DWORD, registry::DwordData(dwStartType));
    key.SetValue("ErrorControl", REG_DWORD, registry::DwordData(dwErrorControl));
    key.SetValue("ImagePath", REG_EXPAND_SZ, registry::SzData(lpBinaryPathName));
    key.SetValue("DisplayName", REG_SZ, registry::SzData(display));
    if (lpLoadOrderGroup && *lpLoadOrderGroup)
        key.SetValue("Group", REG_SZ, registry::SzData(lpLoadOrderGroup));
    if (!registry::SaveAttached())
        return FailHandle(ERROR_CANTWRITE);
    auto service = std::make_unique<ServiceObject>(key.name);
    service->access = MapServiceAccess(dwDesiredAccess);
    return NewHandle(std::move(service));
}

// A name that no service can have (empty, over 256 characters, a slash or backslash)
// fails with ERROR_INVALID_NAME. A service marked for delete can still be opened, as on
// NT; calls on it then fail with ERROR_SERVICE_MARKED_FOR_DELETE where they would change it.
SC_HANDLE WINAPI OpenServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, DWORD dwDesiredAccess) {
    if (!IsNt())
        return FailHandle(ERROR_CALL_NOT_IMPLEMENTED);
    if (!Manager(hSCManager))
        return FailHandle(ERROR_INVALID_HANDLE);
    if (!ValidName(lpServiceName))
        return FailHandle(ERROR_INVALID_NAME);
    const registry::Key* key = ServiceKey(lpServiceName);
    if (!key)
        return FailHandle(ERROR_SERVICE_DOES_NOT_EXIST);
    auto service = std::make_unique<ServiceObject>(key->name);
    service->access = MapServiceAccess(dwDesiredAccess);
    return NewHandle(std::move(service));
}

// Kernel and file system drivers start by loading their image's model; service programs
// never run on the simulated machine (see StartService above). Arguments are not passed
// to drivers and are ignored, as on NT.
BOOL WINAPI StartServiceA(SC_HANDLE hService, DWORD /*dwNumServiceArgs*/,
                          LPCSTR* /*lpServiceArgVectors*/) {
    if (!IsNt())
        return Fail(ERROR_CALL_NOT_IMPLEMENTED);
    registry::Key* key = nullptr;
    if (!ServiceFor(hService, SERVICE_START, &key))
        return FALSE;
    if (MarkedForDelete(*key))
        return Fail(ERROR_SERVICE_MARKED_FOR_DELETE);
    if (IsRunning(key->name))
        return Fail(ERROR_SERVICE_ALREADY_RUNNING);
    if (DwordOf(*key, "Start") == SERVICE_DISABLED)
        return Fail(ERROR_SERVICE_DISABLED);
    std::string model;
    if (const DWORD e = StartService(*key, model))
        return Fail(e);
    return TRUE;
}

// SERVICE_CONTROL_STOP stops a running driver; SERVICE_CONTROL_INTERROGATE reports its
// status. A driver accepts no other control: pause, continue and the user-defined codes
// (128 to 255) give ERROR_INVALID_SERVICE_CONTROL, as NT answers for drivers; other codes
// are undefined (ERROR_INVALID_PARAMETER). A stopped service takes no control
// (ERROR_SERVICE_NOT_ACTIVE). As documented, the status is filled on success and with
// ERROR_INVALID_SERVICE_CONTROL and ERROR_SERVICE_NOT_ACTIVE; the pointer is required
// (ERROR_INVALID_PARAMETER, changing nothing).
BOOL WINAPI ControlService(SC_HANDLE hService, DWORD dwControl, LPSERVICE_STATUS lpServiceStatus) {
    if (!IsNt())
        return Fail(ERROR_CALL_NOT_IMPLEMENTED);
    DWORD need = 0;
    switch (dwControl) {
    case SERVICE_CONTROL_STOP:
        need = SERVICE_STOP;
        break;
    case SERVICE_CONTROL_PAUSE:
    case SERVICE_CONTROL_CONTINUE:
        need = SERVICE_PAUSE_CONTINUE;
        break;
    case SERVICE_CONTROL_INTERROGATE:
        need = SERVICE_INTERROGATE;
        break;
    default:
        if (dwControl < 128 || dwControl > 255)
            return Fail(ERROR_INVALID_PARAMETER);
        need = SERVICE_USER_DEFINED_CONTROL;
        break;
    }
    registry::Key* key = nullptr;
    ServiceObject* service = ServiceFor(hService, need, &key);
    if (!service)
        return FALSE;
    if (!lpServiceStatus)
        return Fail(ERROR_INVALID_PARAMETER);
    FillStatus(*key, lpServiceStatus);
    const std::string name = key->name;
    if (!IsRunning(name))
        return Fail(ERROR_SERVICE_NOT_ACTIVE);
    if (dwControl == SERVICE_CONTROL_INTERROGATE)
        return TRUE;
    if (dwControl != SERVICE_CONTROL_STOP || !IsDriverType(lpServiceStatus->dwServiceType))
        return Fail(ERROR_INVALID_SERVICE_CONTROL);
    devices::UnloadDriver(name);
    if (!SetRunning(name, false))
        return Fail(ERROR_CANTWRITE);
    Journal("driver-stop", name);
    lpServiceStatus->dwCurrentState = SERVICE_STOPPED;
    lpServiceStatus->dwControlsAccepted = 0;
    RemoveIfDeleted(name);
    return TRUE;
}

BOOL WINAPI QueryServiceStatus(SC_HANDLE hService, LPSERVICE_STATUS lpServiceStatus) {
    if (!IsNt())
        return Fail(ERROR_CALL_NOT_IMPLEMENTED);
    registry::Key* key = nullptr;
    if (!ServiceFor(hService, SERVICE_QUERY_STATUS, &key))
        return FALSE;
    if (!lpServiceStatus)
        return Fail(ERROR_INVALID_PARAMETER);
    FillStatus(*key, lpServiceStatus);
    return TRUE;
}

// Marks the service for delete (DeleteFlag = 1 in its key, as NT writes it). The key goes
// once the service is stopped and no handle on it is open in the process; a running
// service keeps running until it is stopped.
BOOL WINAPI DeleteService(SC_HANDLE hService) {
    if (!IsNt())
        return Fail(ERROR_CALL_NOT_IMPLEMENTED);
    registry::Key* key = nullptr;
    if (!ServiceFor(hService, DELETE, &key))
        return FALSE;
    if (MarkedForDelete(*key))
        return Fail(ERROR_SERVICE_MARKED_FOR_DELETE);
    key->SetValue("DeleteFlag", REG_DWORD, registry::DwordData(1));
    if (!registry::SaveAttached())
        return Fail(ERROR_CANTWRITE);
    return TRUE;
}

BOOL WINAPI CloseServiceHandle(SC_HANDLE hSCObject) {
    if (!IsNt())
        return Fail(ERROR_CALL_NOT_IMPLEMENTED);
    if (!LookupHandleAs<ScObject>(reinterpret_cast<HANDLE>(hSCObject)))
        return Fail(ERROR_INVALID_HANDLE);
    RemoveHandle(reinterpret_cast<HANDLE>(hSCObject)); // a service's last handle may remove it
    return TRUE;
}

} // extern "C"
