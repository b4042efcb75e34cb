// Kernel driver models and the devices they create.
//
// A kernel driver image names its model in the version resource string "SimDriverModel"
// (written by kernel/pe_writer.h and `mkpe --driver-model`). Starting the driver's service
// loads the model for that service (LoadDriver); the model creates its devices, which
// programs open as "\\.\NAME" with CreateFileA and talk to with DeviceIoControl. Stopping
// the service unloads the model (UnloadDriver) and its devices go. What is loaded is kept
// in runtime.ini, so a later process on the same machine sees the same devices until the
// driver stops or the machine restarts (a restart empties runtime.ini).
//
// The service control manager (advapi/services.cpp) is the only caller of LoadDriver and
// UnloadDriver; the kernel's CreateFileA hands "\\.\NAME" paths to OpenDevice.
#pragma once

#include "win32/win32.h"

#include <string>
#include <vector>

namespace sim::devices {

// Whether a driver model of that name exists (names compare without regard to case).
bool IsModel(const std::string& model);

// Loads `model` as the driver of `service`: NO_ERROR, or the Win32 error that
// StartServiceA reports (ERROR_BAD_EXE_FORMAT for a model that does not exist).
DWORD LoadDriver(const std::string& service, const std::string& model);
// Also: a service already loaded with the same model changes nothing and gives NO_ERROR
// (its handles stay good); with another model ERROR_SERVICE_ALREADY_RUNNING, nothing
// replaced. A name runtime.ini cannot hold (empty, with '=' or a line break):
// ERROR_INVALID_NAME. A device name another driver already created: ERROR_ALREADY_EXISTS.

// Unloads the driver of `service`; its devices go. Handles still open on them fail every
// further request. Nothing happens when the service has no driver loaded.
void UnloadDriver(const std::string& service);

// CreateFileA of "\\.\NAME": a handle on the device NAME, or INVALID_HANDLE_VALUE with the
// last error set as NT sets it (ERROR_FILE_NOT_FOUND when no such device exists,
// ERROR_SHARING_VIOLATION when an open handle's sharing forbids this one).
HANDLE OpenDevice(const std::string& name, DWORD access, DWORD share, DWORD flags);
// The same with CreateFileA's creation disposition: OPEN_EXISTING and OPEN_ALWAYS open the
// device; the dispositions that create or truncate fail with ERROR_INVALID_PARAMETER.
HANDLE OpenDevice(const std::string& name, DWORD access, DWORD share, DWORD flags,
                  DWORD disposition);

// ReadFile and WriteFile on a handle from OpenDevice: the driver model answers.
bool IsDeviceHandle(HANDLE handle);
BOOL ReadDevice(HANDLE handle, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped);
BOOL WriteDevice(HANDLE handle, LPCVOID buffer, DWORD size, LPDWORD written,
                 LPOVERLAPPED overlapped);

// Requests left pending on overlapped handles. Whenever the program waits
// (WaitForSingleObject, GetOverlappedResult with bWait), each pending request whose driver
// is still loaded is offered to its model again (Driver::Resume); a request it answers is
// completed: the OVERLAPPED gets the final status in Internal (0 for success, else an
// NTSTATUS) and the byte count in InternalHigh, and its hEvent, when it names an event, is
// signalled. Returns how many completed. A request whose driver has stopped stays pending;
// closing the device handle drops its pending requests without touching their OVERLAPPED.
int RunPendingRequests();
// The requests still pending whose hEvent is `event`, described for the message of a wait
// that can never end ("\\.\VelPciCheck: DeviceIoControl code 2238467 (0x00222803)").
std::vector<std::string> DescribePendingRequests(HANDLE event);

// The NTSTATUS an OVERLAPPED's Internal holds for a Win32 error, and back: NT's own codes
// for the errors the models give, else the NTSTATUS form of a Win32 error (0xC007xxxx).
ULONG_PTR StatusFromError(DWORD error);
DWORD ErrorFromStatus(ULONG_PTR status);
inline constexpr ULONG_PTR kStatusPending = 0x00000103; // STATUS_PENDING

// One device as `ntsim show DIR devices` lists it.
struct DeviceInfo {
    std::string name;    // NAME of "\\.\NAME"
    std::string service; // the service whose driver created it
    std::string model;   // that driver's model
};

// The devices that exist now, by name.
std::vector<DeviceInfo> ListDevices();

} // namespace sim::devices
