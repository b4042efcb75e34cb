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
// UnloadDriver; the kernel's CreateFileA hands "\\.\NAME" paths to OpenDevice
// (kernel/device_io.h, which declares what the kernel calls here).
#pragma once

#include "sim/kernel/device_io.h"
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

// Registers this layer with the kernel (kernel/device_io.h), so that CreateFileA opens
// "\\.\NAME", ReadFile, WriteFile and the waits reach the devices. It runs by itself
// before main in every program linked with sim_devices; calling it again changes nothing.
void Install();

// One device as `ntsim show DIR devices` lists it.
struct DeviceInfo {
    std::string name;    // NAME of "\\.\NAME"
    std::string service; // the service whose driver created it
    std::string model;   // that driver's model
};

// The devices that exist now, by name.
std::vector<DeviceInfo> ListDevices();

} // namespace sim::devices
