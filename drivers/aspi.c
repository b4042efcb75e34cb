/* VeAspi32.sys, the ASPI driver: one device named after its service (\\.\VelAspi32).
 * It takes no requests yet: every control, read and write is refused as a device
 * request it does not know. */
#include "common.h"

static DRIVER_NAMES g_Names;

static NTSTATUS NTAPI DispatchRefused(PDEVICE_OBJECT Device, PIRP Irp) {
    UNREFERENCED_PARAMETER(Device);
    return DriverComplete(Irp, STATUS_INVALID_DEVICE_REQUEST, 0);
}

NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT DriverObject, PUNICODE_STRING RegistryPath) {
    PDEVICE_OBJECT device;
    NTSTATUS status = DriverCreateServiceDevice(DriverObject, RegistryPath, &g_Names, &device);
    if (!NT_SUCCESS(status))
        return status;
    DriverObject->MajorFunction[IRP_MJ_DEVICE_CONTROL] = DispatchRefused;
    DriverObject->MajorFunction[IRP_MJ_READ] = DispatchRefused;
    DriverObject->MajorFunction[IRP_MJ_WRITE] = DispatchRefused;
    return STATUS_SUCCESS;
}
