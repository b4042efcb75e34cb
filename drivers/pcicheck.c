/* VPciChk.sys, the controller-check driver: one device named after its service
 * (\\.\VelPciCheck) that answers the controller query.
 *
 * The query (control code CTL_CODE(FILE_DEVICE_UNKNOWN, 0xA00, METHOD_NEITHER,
 * FILE_ANY_ACCESS), 2238467) carries one 88-byte little-endian record:
 *
 *     offset  0  BYTE   count of pairs asked for (more than 10 counts as 10)
 *     offset  4  DWORD  vendor ids [10]
 *     offset 44  DWORD  device ids [10]   (entry i pairs with vendor id i)
 *     offset 84  BYTE   found: 1 when one of the first count pairs is present, else 0
 *
 * The pairs present are the service key's Parameters value "Devices" (REG_SZ), hex
 * vendor:device pairs separated by commas, e.g. "9004:8178, 9004:7178". Without it, the
 * machine's own setting stands in: the value "Devices" of
 * HKLM\SYSTEM\CurrentControlSet\Control\VelPciCheck, of the same form. A program that
 * registers this driver anew (as the setup program does, removing what an earlier run
 * left) has no Parameters to give it; a test bench or a machine without a PCI bus to
 * read names its controllers there once, for every registration. Without either no
 * controller is present. The value is read when the driver starts.
 *
 * The record is read from the input buffer and written, with the found byte set, to the
 * output buffer. Both must be stated with at least 88 bytes: the driver reads and writes
 * nothing past what the caller said it handed over. */
#include "common.h"

#define PCI_QUERY_CODE CTL_CODE(FILE_DEVICE_UNKNOWN, 0xA00, METHOD_NEITHER, FILE_ANY_ACCESS)
#define PCI_RECORD_SIZE 88
#define PCI_COUNT_OFFSET 0
#define PCI_VENDOR_OFFSET 4
#define PCI_DEVICE_OFFSET 44
#define PCI_FOUND_OFFSET 84
#define PCI_MAX_PAIRS 10
#define PCI_MAX_PRESENT 64

typedef struct _PCI_ID {
    ULONG Vendor;
    ULONG Device;
} PCI_ID;

static DRIVER_NAMES g_Names;
static PCI_ID g_Present[PCI_MAX_PRESENT];
static ULONG g_PresentCount;

static int HexDigit(WCHAR c) {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

static BOOLEAN IsBlank(WCHAR c) {
    return c == L' ' || c == L'\t';
}

/* One to four hex digits between blanks, from *p up to End; FALSE for anything else. */
static BOOLEAN ParseId(PCWSTR Begin, PCWSTR End, ULONG* Id) {
    while (Begin < End && IsBlank(*Begin))
        Begin++;
    while (End > Begin && IsBlank(End[-1]))
        End--;
    if (End == Begin || End - Begin > 4)
        return FALSE;
    ULONG value = 0;
    for (; Begin < End; Begin++) {
        int digit = HexDigit(*Begin);
        if (digit < 0)
            return FALSE;
        value = value * 16 + (ULONG)digit;
    }
    *Id = value;
    return TRUE;
}

/* Fills the table of pairs present from the Devices text; items that are no pair are
 * left out, and so are those past the table's end. */
static void ParsePresent(PCWSTR Text) {
    g_PresentCount = 0;
    PCWSTR item = Text;
    for (;;) {
        PCWSTR end = item;
        while (*end != 0 && *end != L',')
            end++;
        PCWSTR colon = item;
        while (colon < end && *colon != L':')
            colon++;
        PCI_ID id;
        if (colon < end && ParseId(item, colon, &id.Vendor) &&
            ParseId(colon + 1, end, &id.Device)) {
            if (g_PresentCount < PCI_MAX_PRESENT)
                g_Present[g_PresentCount++] = id;
            else
                DbgPrint("VPciChk: more than %d pairs in Devices; the rest left out\n",
                         PCI_MAX_PRESENT);
        } else {
            BOOLEAN blank = TRUE;
            for (PCWSTR c = item; c < end; c++)
                blank = blank && IsBlank(*c);
            if (!blank)
                DbgPrint("VPciChk: \"%.*ls\" in Devices is no vendor:device pair; left out\n",
                         (int)(end - item), item);
        }
        if (*end == 0)
            break;
        item = end + 1;
    }
}

static ULONG ReadUlong(const UCHAR* p) {
    return (ULONG)p[0] | ((ULONG)p[1] << 8) | ((ULONG)p[2] << 16) | ((ULONG)p[3] << 24);
}

static BOOLEAN AnyPresent(const UCHAR* Record) {
    ULONG count = Record[PCI_COUNT_OFFSET];
    if (count > PCI_MAX_PAIRS)
        count = PCI_MAX_PAIRS;
    for (ULONG i = 0; i < count; i++) {
        ULONG vendor = ReadUlong(Record + PCI_VENDOR_OFFSET + 4 * i);
        ULONG device = ReadUlong(Record + PCI_DEVICE_OFFSET + 4 * i);
        for (ULONG j = 0; j < g_PresentCount; j++)
            if (g_Present[j].Vendor == vendor && g_Present[j].Device == device)
                return TRUE;
    }
    return FALSE;
}

static NTSTATUS NTAPI DispatchControl(PDEVICE_OBJECT Device, PIRP Irp) {
    UNREFERENCED_PARAMETER(Device);
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(Irp);
    if (stack->Parameters.DeviceIoControl.IoControlCode != PCI_QUERY_CODE)
        return DriverComplete(Irp, STATUS_INVALID_DEVICE_REQUEST, 0);

    const UCHAR* in = (const UCHAR*)stack->Parameters.DeviceIoControl.Type3InputBuffer;
    UCHAR* out = (UCHAR*)Irp->UserBuffer;
    if (!in || !out)
        return DriverComplete(Irp, STATUS_ACCESS_VIOLATION, 0);
    if (stack->Parameters.DeviceIoControl.InputBufferLength < PCI_RECORD_SIZE ||
        stack->Parameters.DeviceIoControl.OutputBufferLength < PCI_RECORD_SIZE)
        return DriverComplete(Irp, STATUS_BUFFER_TOO_SMALL, 0);

    /* A copy first: the input and the output may be one buffer. */
    UCHAR record[PCI_RECORD_SIZE];
    RtlCopyMemory(record, in, PCI_RECORD_SIZE);
    record[PCI_FOUND_OFFSET] = AnyPresent(record) ? 1 : 0;
    RtlCopyMemory(out, record, PCI_RECORD_SIZE);
    return DriverComplete(Irp, STATUS_SUCCESS, PCI_RECORD_SIZE);
}

static NTSTATUS NTAPI DispatchRefused(PDEVICE_OBJECT Device, PIRP Irp) {
    UNREFERENCED_PARAMETER(Device);
    return DriverComplete(Irp, STATUS_INVALID_DEVICE_REQUEST, 0);
}

/* The Devices text of the service key's Parameters, or else of the machine's setting, in
 * Buffer; FALSE when neither has one. */
static BOOLEAN ReadDevices(PCUNICODE_STRING RegistryPath, PWCHAR Buffer, ULONG Count) {
    NTSTATUS status = DriverReadParameter(RegistryPath, L"Devices", Buffer, Count);
    if (NT_SUCCESS(status))
        return TRUE;
    if (status != STATUS_OBJECT_NAME_NOT_FOUND)
        DbgPrint("VPciChk: Parameters\\Devices cannot be read (0x%08lx)\n", (unsigned long)status);
    UNICODE_STRING machine;
    RtlInitUnicodeString(&machine,
                         L"\\Registry\\Machine\\SYSTEM\\CurrentControlSet\\Control\\VelPciCheck");
    status = DriverReadValue(&machine, NULL, L"Devices", Buffer, Count);
    if (NT_SUCCESS(status))
        return TRUE;
    if (status != STATUS_OBJECT_NAME_NOT_FOUND)
        DbgPrint("VPciChk: Control\\VelPciCheck\\Devices cannot be read (0x%08lx)\n",
                 (unsigned long)status);
    return FALSE;
}

NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT DriverObject, PUNICODE_STRING RegistryPath) {
    static WCHAR devices[1024];
    if (ReadDevices(RegistryPath, devices, 1024))
        ParsePresent(devices);
    else
        g_PresentCount = 0;

    PDEVICE_OBJECT device;
    NTSTATUS status = DriverCreateServiceDevice(DriverObject, RegistryPath, &g_Names, &device);
    if (!NT_SUCCESS(status))
        return status;
    DriverObject->MajorFunction[IRP_MJ_DEVICE_CONTROL] = DispatchControl;
    DriverObject->MajorFunction[IRP_MJ_READ] = DispatchRefused;
    DriverObject->MajorFunction[IRP_MJ_WRITE] = DispatchRefused;
    return STATUS_SUCCESS;
}
