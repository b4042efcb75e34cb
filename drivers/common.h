/* What the setup program's two kernel drivers share: the device named after the
 * service, the create and close requests every device answers, and reading a value of
 * the service key's Parameters subkey. */
#pragma once

#include <ntddk.h>

/* A service name is at most 256 characters; the device's name adds "\Device\" or
 * "\DosDevices\" in front of it. */
#define DRIVER_MAX_NAME 300

typedef struct _DRIVER_NAMES {
    UNICODE_STRING Device; /* \Device\SERVICE */
    UNICODE_STRING Link;   /* \DosDevices\SERVICE, which programs open as \\.\SERVICE */
    WCHAR DeviceBuffer[DRIVER_MAX_NAME];
    WCHAR LinkBuffer[DRIVER_MAX_NAME];
} DRIVER_NAMES;

/* Makes the device named after the service whose key RegistryPath names, and its link.
 * The driver's create, close and unload routines are set; the caller sets the rest. */
NTSTATUS DriverCreateServiceDevice(PDRIVER_OBJECT DriverObject, PCUNICODE_STRING RegistryPath,
                                   DRIVER_NAMES* Names, PDEVICE_OBJECT* Device);

/* Completes the request with Status and Information bytes. */
NTSTATUS DriverComplete(PIRP Irp, NTSTATUS Status, ULONG_PTR Information);

/* Reads the REG_SZ value Name of the service key's Parameters subkey into Buffer (at most
 * Count characters, zero included; a longer value is refused). STATUS_OBJECT_NAME_NOT_FOUND
 * when the subkey or the value is missing. */
/* The same for the REG_SZ value Name of the key KeyPath (a full registry path such as
 * \Registry\Machine\...) or of its subkey SubKey (NULL: the key itself). */
NTSTATUS DriverReadValue(PCUNICODE_STRING KeyPath, PCWSTR SubKey, PCWSTR Name, PWCHAR Buffer,
                         ULONG Count);

NTSTATUS DriverReadParameter(PCUNICODE_STRING RegistryPath, PCWSTR Name, PWCHAR Buffer,
                             ULONG Count);
