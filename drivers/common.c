/* The device, the create and close requests, and the service key's Parameters. */
#include "common.h"

static DRIVER_NAMES* g_Names;

/* The service's name: what follows the last backslash of its key's path. */
static void ServiceName(PCUNICODE_STRING RegistryPath, PCWSTR* Name, USHORT* Length) {
    USHORT count = RegistryPath->Length / sizeof(WCHAR);
    USHORT start = count;
    while (start > 0 && RegistryPath->Buffer[start - 1] != L'\\')
        start--;
    *Name = RegistryPath->Buffer + start;
    *Length = (USHORT)(count - start);
}

/* Prefix then the name into Buffer (DRIVER_MAX_NAME characters); FALSE when too long. */
static BOOLEAN JoinName(PUNICODE_STRING Out, PWCHAR Buffer, PCWSTR Prefix, PCWSTR Name,
                        USHORT Length) {
    USHORT used = 0;
    while (Prefix[used] != 0)
        used++;
    if ((ULONG)used + Length >= DRIVER_MAX_NAME)
        return FALSE;
    RtlCopyMemory(Buffer, Prefix, used * sizeof(WCHAR));
    RtlCopyMemory(Buffer + used, Name, Length * sizeof(WCHAR));
    Buffer[used + Length] = 0;
    Out->Buffer = Buffer;
    Out->Length = (USHORT)((used + Length) * sizeof(WCHAR));
    Out->MaximumLength = (USHORT)(DRIVER_MAX_NAME * sizeof(WCHAR));
    return TRUE;
}

NTSTATUS DriverComplete(PIRP Irp, NTSTATUS Status, ULONG_PTR Information) {
    Irp->IoStatus.Status = Status;
    Irp->IoStatus.Information = Information;
    IoCompleteRequest(Irp, IO_NO_INCREMENT);
    return Status;
}

static NTSTATUS NTAPI DispatchCreateClose(PDEVICE_OBJECT Device, PIRP Irp) {
    UNREFERENCED_PARAMETER(Device);
    return DriverComplete(Irp, STATUS_SUCCESS, 0);
}

static void NTAPI Unload(PDRIVER_OBJECT DriverObject) {
    if (g_Names)
        IoDeleteSymbolicLink(&g_Names->Link);
    if (DriverObject->DeviceObject)
        IoDeleteDevice(DriverObject->DeviceObject);
    g_Names = NULL;
}

NTSTATUS DriverCreateServiceDevice(PDRIVER_OBJECT DriverObject, PCUNICODE_STRING RegistryPath,
                                   DRIVER_NAMES* Names, PDEVICE_OBJECT* Device) {
    PCWSTR name;
    USHORT length;
    ServiceName(RegistryPath, &name, &length);
    if (length == 0 ||
        !JoinName(&Names->Device, Names->DeviceBuffer, L"\\Device\\", name, length) ||
        !JoinName(&Names->Link, Names->LinkBuffer, L"\\DosDevices\\", name, length))
        return STATUS_OBJECT_NAME_INVALID;

    NTSTATUS status =
        IoCreateDevice(DriverObject, 0, &Names->Device, FILE_DEVICE_UNKNOWN, 0, FALSE, Device);
    if (!NT_SUCCESS(status))
        return status;
    status = IoCreateSymbolicLink(&Names->Link, &Names->Device);
    if (!NT_SUCCESS(status)) {
        IoDeleteDevice(*Device);
        return status;
    }
    g_Names = Names;
    DriverObject->MajorFunction[IRP_MJ_CREATE] = DispatchCreateClose;
    DriverObject->MajorFunction[IRP_MJ_CLOSE] = DispatchCreateClose;
    DriverObject->DriverUnload = Unload;
    return STATUS_SUCCESS;
}

static NTSTATUS OpenKey(PHANDLE Key, HANDLE Root, PUNICODE_STRING Name) {
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, Name, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, Root,
                               NULL);
    return ZwOpenKey(Key, KEY_READ, &attributes);
}

NTSTATUS DriverReadValue(PCUNICODE_STRING KeyPath, PCWSTR SubKey, PCWSTR Name, PWCHAR Buffer,
                         ULONG Count) {
    /* Room for the header and a value of Count characters. */
    enum { kInfoBytes = sizeof(KEY_VALUE_PARTIAL_INFORMATION) + 1024 * sizeof(WCHAR) };
    static UCHAR info[kInfoBytes];
    UNICODE_STRING path = *KeyPath;
    UNICODE_STRING subKey;
    UNICODE_STRING value;
    HANDLE key;
    ULONG got = 0;

    if (Count == 0 || Count > 1024)
        return STATUS_INVALID_PARAMETER;
    RtlInitUnicodeString(&value, Name);
    NTSTATUS status = OpenKey(&key, NULL, &path);
    if (!NT_SUCCESS(status))
        return status;
    if (SubKey) {
        HANDLE parent = key;
        RtlInitUnicodeString(&subKey, SubKey);
        status = OpenKey(&key, parent, &subKey);
        ZwClose(parent);
        if (!NT_SUCCESS(status))
            return status;
    }
    status = ZwQueryValueKey(key, &value, KeyValuePartialInformation, info, sizeof info, &got);
    ZwClose(key);
    if (!NT_SUCCESS(status))
        return status;

    const KEY_VALUE_PARTIAL_INFORMATION* partial = (const KEY_VALUE_PARTIAL_INFORMATION*)info;
    if (partial->Type != REG_SZ && partial->Type != REG_EXPAND_SZ)
        return STATUS_OBJECT_TYPE_MISMATCH;
    ULONG chars = partial->DataLength / sizeof(WCHAR);
    while (chars > 0 && ((const WCHAR*)partial->Data)[chars - 1] == 0)
        chars--; /* the stored terminating zeros */
    if (chars >= Count)
        return STATUS_BUFFER_OVERFLOW;
    RtlCopyMemory(Buffer, partial->Data, chars * sizeof(WCHAR));
    Buffer[chars] = 0;
    return STATUS_SUCCESS;
}

NTSTATUS DriverReadParameter(PCUNICODE_STRING RegistryPath, PCWSTR Name, PWCHAR Buffer,
                             ULONG Count) {
    return DriverReadValue(RegistryPath, L"Parameters", Name, Buffer, Count);
}
