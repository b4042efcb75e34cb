// The controller-check driver model "pcicheck": the driver a setup program installs for a
// moment to learn whether one of a list of PCI host adapters is in the machine.
//
// It creates one device named after its service ("\\.\VelPciCheck" for the service
// VelPciCheck) and answers one control code, kPciQueryCode. The code's transfer method is
// METHOD_NEITHER, so the driver is handed the caller's input buffer address and treats it
// as the whole 88-byte record below, whatever lengths the caller states:
//
//     offset  0  BYTE   count of valid pairs (more than 10 counts as 10)
//     offset  4  DWORD  vendor ids [10]
//     offset 44  DWORD  device ids [10]  (entry i pairs with vendor id i)
//     offset 84  BYTE   found: written by the driver, 1 when a listed pair is present
//
// It reads nothing but the count and the first count pairs and writes nothing but the
// found byte. A NULL address is answered at once with ERROR_NOACCESS (a driver's probe of a
// user buffer that is not there raises STATUS_ACCESS_VIOLATION). Any other control code,
// and reads and writes, get ERROR_INVALID_FUNCTION. The request reports the record's size
// as its byte count, never more than the stated output length.
//
// machine.ini `[pci]` says what it sees and how it answers (read when a request arrives):
//
//     devices=9004:8178,1000:0001   hex vendor:device pairs present; empty: none
//     complete=now|later|never      now (the default): the request completes in the call;
//                                   later: on an overlapped handle it stays pending and
//                                   completes when the program waits, on any other handle
//                                   it completes in the call; never: it stays pending for
//                                   ever (a synchronous caller then waits for ever, and the
//                                   program ends as sim/kernel/sync.h says)
//     found=N                       optional: the found byte written whatever is present
//                                   (0..255, decimal or 0x hex)
//
// A value it cannot read is named on standard error and counts as missing: a bad pair is
// left out, a bad `complete` counts as now, a bad `found` is not forced.
#pragma once

#include "sim/devices/models.h"

#include <cstddef>
#include <memory>
#include <string>

namespace sim::devices {

// CTL_CODE(FILE_DEVICE_UNKNOWN, 0xA00, METHOD_NEITHER, FILE_ANY_ACCESS).
inline constexpr DWORD kPciQueryCode = 2238467;

inline constexpr std::size_t kPciQuerySize = 88;
inline constexpr std::size_t kPciCountOffset = 0;
inline constexpr std::size_t kPciVendorOffset = 4;
inline constexpr std::size_t kPciDeviceOffset = 44;
inline constexpr std::size_t kPciFoundOffset = 84;
inline constexpr int kPciMaxPairs = 10;

std::unique_ptr<Driver> MakePciCheckDriver(const std::string& service);

} // namespace sim::devices
