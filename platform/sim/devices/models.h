// Driver models: the C++ stand-ins for kernel drivers. A model is looked up by the name a
// driver image gives in "SimDriverModel"; loading it for a service makes a Driver, which
// names the devices it creates and answers the requests made on them.
//
// A Driver is made again from its service name in every process that uses the machine
// (runtime.ini keeps only `service=model`), so everything a model shows must follow from
// the service name and the machine folder (machine.ini, for example its [pci] section).
#pragma once

#include "win32/win32.h"

#include <memory>
#include <string>
#include <vector>

namespace sim::devices {

// One request on an open device: DeviceIoControl (code set), ReadFile or WriteFile.
struct IoRequest {
    enum class Kind { Control, Read, Write };
    Kind kind = Kind::Control;
    DWORD code = 0; // the control code (Kind::Control)
    const void* in = nullptr;
    DWORD inSize = 0;
    void* out = nullptr;
    DWORD outSize = 0;
    // The handle was opened with FILE_FLAG_OVERLAPPED and the caller passed an OVERLAPPED:
    // the model may answer Pending and finish the request later.
    bool overlapped = false;
};

// A model's answer. `pending` means the request stays outstanding. On an overlapped request
// the caller gets ERROR_IO_PENDING and the OVERLAPPED shows STATUS_PENDING until the model
// completes it (Driver::Resume), or for ever when it never does. On a synchronous request
// the caller waits inside the call, as NT's I/O manager makes it wait: the request is
// offered to Resume at once, and when the model keeps it pending even then, nothing can
// ever complete it and the program ends (see sim/kernel/sync.h).
struct IoAnswer {
    DWORD error = NO_ERROR;
    DWORD bytes = 0; // bytes placed in `out` (or taken from `in` for a write)
    bool pending = false;

    static IoAnswer Done(DWORD bytes) { return {NO_ERROR, bytes, false}; }
    static IoAnswer Failed(DWORD error) { return {error, 0, false}; }
    static IoAnswer Pending() { return {NO_ERROR, 0, true}; }
};

// The loaded driver of one service.
class Driver {
public:
    virtual ~Driver() = default;
    // The devices the driver creates, as NAME of "\\.\NAME".
    virtual std::vector<std::string> Devices() const = 0;
    // A request on one of them. The default answers every request as a driver without a
    // dispatch routine for it does: ERROR_INVALID_FUNCTION (STATUS_INVALID_DEVICE_REQUEST).
    virtual IoAnswer Request(const std::string& device, const IoRequest& request);
    // A request this driver left pending, offered again whenever the program waits
    // (WaitForSingleObject, GetOverlappedResult with bWait, a synchronous request): its
    // final answer completes it; Pending keeps it outstanding. The buffers of `request` are
    // the caller's, still valid while the request is pending. The default never completes.
    virtual IoAnswer Resume(const std::string& device, const IoRequest& request);
};

using DriverFactory = std::unique_ptr<Driver> (*)(const std::string& service);

struct Model {
    const char* name;
    DriverFactory make;
};

// The model of that name (letter case ignored), or nullptr.
const Model* FindModel(const std::string& name);

// Adds a model defined elsewhere (a test's own driver); a name already known is refused
// (false).
bool RegisterModel(const Model& model);

} // namespace sim::devices
