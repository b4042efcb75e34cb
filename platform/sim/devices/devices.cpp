// Loaded drivers ([drivers] of runtime.ini), their devices, device handles and
// DeviceIoControl.
#include "sim/devices/devices.h"

#include "sim/devices/models.h"
#include "sim/kernel/charset.h"
#include "sim/kernel/files.h"
#include "sim/kernel/handles.h"
#include "sim/kernel/ini.h"
#include "sim/kernel/machine.h"
#include "sim/kernel/sync.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace sim::devices {
namespace {

constexpr const char* kSection = "drivers";

// One driver loaded in this process's view of the machine. `alive` goes false when the
// driver is unloaded (here or by another process); handles keep the object to know it.
struct Loaded {
    std::string service;
    std::string model;
    std::unique_ptr<Driver> driver;
    bool alive = true;
};

struct State {
    std::uint64_t attach = 0;
    std::vector<std::shared_ptr<Loaded>> loaded;
};

State& GetState() {
    static State state;
    return state;
}

std::filesystem::path RuntimeFile() {
    return CurrentMachine().dir() / "runtime.ini";
}

// Brings the loaded drivers in line with runtime.ini, which another process may have
// changed. A driver that is still listed with the same model keeps its object (and so its
// handles); one that is gone is marked dead.
State& Sync() {
    State& s = GetState();
    if (s.attach != AttachCount()) {
        for (auto& l : s.loaded)
            l->alive = false;
        s.loaded.clear();
        s.attach = AttachCount();
    }
    IniFile ini;
    ini.Load(RuntimeFile());
    std::vector<std::shared_ptr<Loaded>> now;
    for (const auto& [service, model] : ini.Entries(kSection)) {
        const bool seen = std::any_of(now.begin(), now.end(), [&](const auto& l) {
            return charset::EqualNoCase(l->service, service);
        });
        if (seen) // the first line of a name counts, as for every key of the file
            continue;
        auto same = std::find_if(s.loaded.begin(), s.loaded.end(), [&](const auto& l) {
            return charset::EqualNoCase(l->service, service) &&
                   charset::EqualNoCase(l->model, model);
        });
        if (same != s.loaded.end()) {
            now.push_back(*same);
            continue;
        }
        const Model* m = FindModel(model);
        if (!m) // a model this simulator does not have creates nothing
            continue;
        auto l = std::make_shared<Loaded>();
        l->service = service;
        l->model = m->name;
        l->driver = m->make(service);
        now.push_back(std::move(l));
    }
    for (auto& old : s.loaded)
        if (std::find(now.begin(), now.end(), old) == now.end())
            old->alive = false;
    s.loaded = std::move(now);
    return s;
}

std::shared_ptr<Loaded> FindService(State& s, const std::string& service) {
    for (auto& l : s.loaded)
        if (charset::EqualNoCase(l->service, service))
            return l;
    return nullptr;
}

// A name that would break the line `service=model` of runtime.ini, or read back as
// another name, is refused.
bool IsStorableName(const std::string& name) {
    if (name.empty() || name.front() == ';' || name.front() == '[' || name.front() == ' ' ||
        name.back() == ' ')
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '=' || c == '\r' || c == '\n' || c == '\0' || c == '\t';
    });
}

class DeviceObject;

std::vector<const DeviceObject*>& Opens() {
    static std::vector<const DeviceObject*> opens;
    return opens;
}

// A request a model left pending on an overlapped handle. The buffers and the OVERLAPPED
// are the caller's, who keeps them until the request completes.
struct PendingRequest {
    DeviceObject* device;
    IoRequest request;
    LPOVERLAPPED overlapped;
    HANDLE event; // the OVERLAPPED's hEvent when the call was made (NULL: none)
};

std::vector<PendingRequest>& PendingRequests() {
    static std::vector<PendingRequest> pending;
    return pending;
}

// The event an OVERLAPPED names: the low bit of hEvent only tells Windows not to report the
// completion to a completion port, so it is not part of the handle.
HANDLE EventOf(const OVERLAPPED& overlapped) {
    return reinterpret_cast<HANDLE>(reinterpret_cast<ULONG_PTR>(overlapped.hEvent) &
                                    ~static_cast<ULONG_PTR>(1));
}

class DeviceObject : public KernelObject {
public:
    DeviceObject(std::shared_ptr<Loaded> driver, std::string device, DWORD access, DWORD share,
                 DWORD flags)
        : driver_(std::move(driver)), device_(std::move(device)), access_(access), share_(share),
          flags_(flags) {
        Opens().push_back(this);
    }
    // Closing the handle drops its pending requests; their OVERLAPPED stays as it was.
    ~DeviceObject() override {
        std::erase(Opens(), this);
        std::erase_if(PendingRequests(),
                      [this](const PendingRequest& p) { return p.device == this; });
    }

    bool SameDevice(const Loaded* driver, const std::string& device) const {
        return driver_.get() == driver && charset::EqualNoCase(device_, device);
    }
    // Whether the driver is still loaded (checked against runtime.ini).
    bool Alive() const {
        Sync();
        return driver_->alive;
    }
    Driver& driver() const { return *driver_->driver; }
    const std::string& device() const { return device_; }
    DWORD access() const { return access_; }
    DWORD share() const { return share_; }
    bool overlapped() const { return flags_ & FILE_FLAG_OVERLAPPED; }

private:
    std::shared_ptr<Loaded> driver_;
    std::string device_;
    DWORD access_;
    DWORD share_;
    DWORD flags_;
};

HANDLE FailHandle(DWORD error) {
    ::SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

DeviceObject* DeviceOf(HANDLE h) {
    return LookupHandleAs<DeviceObject>(h);
}

std::string Describe(const DeviceObject& d, const IoRequest& r) {
    std::string what = "\\\\.\\" + d.device() + ": ";
    switch (r.kind) {
    case IoRequest::Kind::Control: {
        char code[64];
        std::snprintf(code, sizeof code, "DeviceIoControl code %lu (0x%08lX)",
                      static_cast<unsigned long>(r.code), static_cast<unsigned long>(r.code));
        return what + code;
    }
    case IoRequest::Kind::Read:
        return what + "ReadFile";
    case IoRequest::Kind::Write:
        return what + "WriteFile";
    }
    return what;
}

// Writes a request's final answer (not a pending one) as NT's I/O manager does.
void Complete(const IoRequest& request, const IoAnswer& a, LPDWORD bytesOut,
              LPOVERLAPPED overlapped, HANDLE event) {
    const DWORD limit = request.kind == IoRequest::Kind::Write ? request.inSize : request.outSize;
    const DWORD bytes = a.error == NO_ERROR ? std::min(a.bytes, limit) : 0;
    if (bytesOut)
        *bytesOut = bytes;
    if (overlapped) {
        overlapped->Internal = a.error == NO_ERROR ? 0 : StatusFromError(a.error);
        overlapped->InternalHigh = bytes;
    }
    if (event)
        ::SetEvent(event);
}

// Hands a request to the model and reports its answer as the Win32 calls do.
BOOL Dispatch(DeviceObject& d, IoRequest request, LPDWORD bytesOut, LPOVERLAPPED overlapped) {
    if (bytesOut)
        *bytesOut = 0;
    if (!bytesOut && !overlapped)
        return Fail(ERROR_INVALID_PARAMETER);
    if ((!request.in && request.inSize) || (!request.out && request.outSize))
        return Fail(ERROR_NOACCESS);
    // Requests on a device whose driver has gone: the device object no longer exists
    // (STATUS_DEVICE_DOES_NOT_EXIST).
    if (!d.Alive())
        return Fail(ERROR_DEV_NOT_EXIST);
    // The event of an OVERLAPPED must be an event; the I/O manager resets it before the
    // request starts and signals it when the request completes.
    const HANDLE event = overlapped ? EventOf(*overlapped) : nullptr;
    if (event && !::ResetEvent(event))
        return Fail(ERROR_INVALID_HANDLE);
    request.overlapped = d.overlapped() && overlapped;
    IoAnswer a = d.driver().Request(d.device(), request);
    if (a.pending && !request.overlapped) {
        // A synchronous caller waits inside the call: the request may complete now, and
        // when it does not, nothing in this single-threaded machine ever will.
        a = d.driver().Resume(d.device(), request);
        if (a.pending)
            EndWaitingForever("a synchronous request that its driver does not complete: " +
                              Describe(d, request));
    }
    if (a.pending) {
        overlapped->Internal = kStatusPending;
        overlapped->InternalHigh = 0;
        PendingRequests().push_back({&d, request, overlapped, event});
        return Fail(ERROR_IO_PENDING);
    }
    // A request that fails at once leaves the OVERLAPPED alone and the event reset.
    if (a.error != NO_ERROR)
        return Fail(a.error);
    Complete(request, a, bytesOut, overlapped, event);
    ::SetLastError(NO_ERROR);
    return TRUE;
}

} // namespace

bool IsModel(const std::string& model) {
    return FindModel(model) != nullptr;
}

DWORD LoadDriver(const std::string& service, const std::string& model) {
    const Model* m = FindModel(model);
    if (!m)
        return ERROR_BAD_EXE_FORMAT;
    if (!IsStorableName(service))
        return ERROR_INVALID_NAME;
    State& s = Sync();
    if (auto l = FindService(s, service))
        return charset::EqualNoCase(l->model, m->name) ? NO_ERROR : ERROR_SERVICE_ALREADY_RUNNING;
    // A device name another driver already created cannot be created again
    // (STATUS_OBJECT_NAME_COLLISION from IoCreateDevice).
    const std::unique_ptr<Driver> probe = m->make(service);
    for (const std::string& name : probe->Devices())
        for (const auto& l : s.loaded)
            for (const std::string& other : l->driver->Devices())
                if (charset::EqualNoCase(name, other))
                    return ERROR_ALREADY_EXISTS;
    IniFile ini;
    if (!ini.Load(RuntimeFile()))
        return ERROR_READ_FAULT;
    if (!ini.HasSection(kSection))
        ini.AddComment(kSection, "service name = driver model: the drivers loaded since boot");
    ini.Set(kSection, service, m->name);
    if (!ini.Save(RuntimeFile()))
        return ERROR_WRITE_FAULT;
    Sync();
    return NO_ERROR;
}

void UnloadDriver(const std::string& service) {
    Sync();
    IniFile ini;
    if (ini.Load(RuntimeFile()) && ini.Remove(kSection, service))
        ini.Save(RuntimeFile());
    Sync();
}

namespace {

HANDLE Open(const std::string& name, DWORD access, DWORD share, DWORD flags, DWORD disposition) {
    State& s = Sync();
    std::shared_ptr<Loaded> owner;
    std::string device;
    for (const auto& l : s.loaded)
        for (const std::string& d : l->driver->Devices())
            if (!owner && charset::EqualNoCase(d, name)) {
                owner = l;
                device = d;
            }
    if (!owner)
        return FailHandle(ERROR_FILE_NOT_FOUND);
    // A device exists already: it can be opened, not created or truncated.
    if (disposition != OPEN_EXISTING && disposition != OPEN_ALWAYS)
        return FailHandle(ERROR_INVALID_PARAMETER);
    const DWORD mapped = MapGenericAccess(access);
    for (const DeviceObject* open : Opens())
        if (open->SameDevice(owner.get(), device) &&
            SharingConflicts(mapped, share, open->access(), open->share()))
            return FailHandle(ERROR_SHARING_VIOLATION);
    HANDLE h = InsertHandle(std::make_unique<DeviceObject>(owner, device, mapped, share, flags));
    ::SetLastError(NO_ERROR);
    return h;
}

bool IsDevice(HANDLE handle) {
    return DeviceOf(handle) != nullptr;
}

BOOL Read(HANDLE handle, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
    DeviceObject* d = DeviceOf(handle);
    if (!d)
        return Fail(ERROR_INVALID_HANDLE);
    if (!(d->access() & kReadBits))
        return Fail(ERROR_ACCESS_DENIED);
    IoRequest r;
    r.kind = IoRequest::Kind::Read;
    r.out = buffer;
    r.outSize = size;
    return Dispatch(*d, r, read, overlapped);
}

BOOL Write(HANDLE handle, LPCVOID buffer, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
    DeviceObject* d = DeviceOf(handle);
    if (!d)
        return Fail(ERROR_INVALID_HANDLE);
    if (!(d->access() & kWriteBits))
        return Fail(ERROR_ACCESS_DENIED);
    IoRequest r;
    r.kind = IoRequest::Kind::Write;
    r.in = buffer;
    r.inSize = size;
    return Dispatch(*d, r, written, overlapped);
}

int RunPending() {
    int completed = 0;
    // Completing a request signals an event, which touches nothing here, but a model may
    // look at the machine; the list is walked by index and re-read on every step.
    for (std::size_t i = 0; i < PendingRequests().size();) {
        const PendingRequest p = PendingRequests()[i];
        if (!p.device->Alive()) {
            ++i;
            continue;
        }
        const IoAnswer a = p.device->driver().Resume(p.device->device(), p.request);
        if (a.pending) {
            ++i;
            continue;
        }
        PendingRequests().erase(PendingRequests().begin() + static_cast<std::ptrdiff_t>(i));
        Complete(p.request, a, nullptr, p.overlapped, p.event);
        ++completed;
    }
    return completed;
}

std::vector<std::string> DescribePending(HANDLE event) {
    std::vector<std::string> out;
    for (const PendingRequest& p : PendingRequests())
        if (p.event == event)
            out.push_back(Describe(*p.device, p.request) +
                          (p.device->Alive() ? "" : ", whose driver has stopped"));
    return out;
}

} // namespace

void Install() {
    SetDeviceIo({Open, IsDevice, Read, Write, RunPending, DescribePending});
}

namespace {

// Every program that links sim_devices gets the devices before main runs: the library's
// CMake target makes the linker take this object (by the symbol below) even when nothing
// else refers to it, and this registers them with the kernel.
const bool kInstalled = (Install(), true);

} // namespace

std::vector<DeviceInfo> ListDevices() {
    std::vector<DeviceInfo> out;
    for (const auto& l : Sync().loaded)
        for (const std::string& d : l->driver->Devices())
            out.push_back({d, l->service, l->model});
    std::sort(out.begin(), out.end(), [](const DeviceInfo& a, const DeviceInfo& b) {
        return charset::CompareNoCase(a.name, b.name) < 0;
    });
    return out;
}

} // namespace sim::devices

// The symbol the linker is told to keep (platform/sim/devices/CMakeLists.txt).
extern "C" const int SimDevicesLinked = 1;

using namespace sim;

extern "C" {

// The control code is the driver's to judge; the access bits of the code (FILE_READ_ACCESS,
// FILE_WRITE_ACCESS) are not checked against the handle, as the models so far take none.
BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer,
                            DWORD nInBufferSize, LPVOID lpOutBuffer, DWORD nOutBufferSize,
                            LPDWORD lpBytesReturned, LPOVERLAPPED lpOverlapped) {
    if (auto* d = devices::DeviceOf(hDevice)) {
        devices::IoRequest r;
        r.code = dwIoControlCode;
        r.in = lpInBuffer;
        r.inSize = nInBufferSize;
        r.out = lpOutBuffer;
        r.outSize = nOutBufferSize;
        return devices::Dispatch(*d, r, lpBytesReturned, lpOverlapped);
    }
    // A file of a file system: NT hands the code to the file system, which knows none of a
    // device's codes and answers STATUS_INVALID_DEVICE_REQUEST (ERROR_INVALID_FUNCTION).
    // The file calls are asked whether this is a file handle; any other handle (a key, a
    // search, a closed handle) is not a file object: ERROR_INVALID_HANDLE.
    if (lpBytesReturned)
        *lpBytesReturned = 0;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(hDevice, &info))
        return Fail(ERROR_INVALID_FUNCTION);
    return Fail(ERROR_INVALID_HANDLE);
}

} // extern "C"
