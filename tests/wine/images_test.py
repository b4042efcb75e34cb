#!/usr/bin/python3
# Debian's interpreter, which sees Debian's python3-pefile whatever else is on the PATH.
"""The Windows build's images as Windows and the simulated machine read them, checked with
an independent PE reader (Debian's python3-pefile):

    images_test.py BIN_DIR

- wnsetup.exe: a 32-bit GUI program for NT 4.0 or later, importing system DLLs only (the
  run-time and zlib are linked in), whose first icon group is the program's icon
  (IDI_SETUP, 4) and whose version resource names the product;
- VeAspi32.sys and VPciChk.sys: 32-bit native-subsystem drivers importing ntoskrnl.exe
  only, entry point set, a VFT_DRV / VFT2_DRV_SYSTEM version resource whose
  SimDriverModel string names the model the simulated machine runs for them.
"""
import sys

import pefile

SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "msvcrt.dll",
               "shell32.dll", "ole32.dll", "version.dll", "comdlg32.dll"}
RT_GROUP_ICON = 14
SUBSYSTEM_GUI, SUBSYSTEM_NATIVE = 2, 1
VFT_APP, VFT_DRV, VFT2_DRV_SYSTEM = 1, 3, 7

IMAGES = [
    # file, subsystem, file type, subtype, strings that must be there
    ("wnsetup.exe", SUBSYSTEM_GUI, VFT_APP, 0,
     {"ProductName": "WnAspi32", "OriginalFilename": "WNSETUP.EXE"}),
    ("VeAspi32.sys", SUBSYSTEM_NATIVE, VFT_DRV, VFT2_DRV_SYSTEM,
     {"SimDriverModel": "aspi", "OriginalFilename": "VeAspi32.sys"}),
    ("VPciChk.sys", SUBSYSTEM_NATIVE, VFT_DRV, VFT2_DRV_SYSTEM,
     {"SimDriverModel": "pcicheck", "OriginalFilename": "VPciChk.sys"}),
]


def strings(pe):
    found = {}
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                for k, v in table.entries.items():
                    found[k.decode()] = v.decode()
    return found


def check(bin_dir, name, subsystem, file_type, subtype, wanted):
    problems = []
    pe = pefile.PE(f"{bin_dir}/{name}")
    if pe.FILE_HEADER.Machine != pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"]:
        problems.append("not an i386 image")
    if pe.OPTIONAL_HEADER.Subsystem != subsystem:
        problems.append(f"subsystem {pe.OPTIONAL_HEADER.Subsystem}, not {subsystem}")
    if pe.OPTIONAL_HEADER.MajorSubsystemVersion > 4:
        problems.append("needs a Windows later than NT 4.0")
    if not pe.OPTIONAL_HEADER.AddressOfEntryPoint:
        problems.append("no entry point")
    dlls = {i.dll.decode().lower() for i in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])}
    allowed = {"ntoskrnl.exe"} if subsystem == SUBSYSTEM_NATIVE else SYSTEM_DLLS
    if dlls - allowed:
        problems.append(f"imports {sorted(dlls - allowed)}")
    fixed = pe.VS_FIXEDFILEINFO[0] if getattr(pe, "VS_FIXEDFILEINFO", None) else None
    if not fixed:
        problems.append("no version resource")
    elif (fixed.FileType, fixed.FileSubtype) != (file_type, subtype):
        problems.append(f"file type {fixed.FileType}.{fixed.FileSubtype}")
    got = strings(pe)
    for key, value in wanted.items():
        if got.get(key) != value:
            problems.append(f"{key} is {got.get(key)!r}, not {value!r}")
    if subsystem == SUBSYSTEM_GUI:
        groups = [e for e in getattr(pe, "DIRECTORY_ENTRY_RESOURCE").entries if e.id == RT_GROUP_ICON]
        first = groups[0].directory.entries[0] if groups else None
        if not first or first.name is not None or first.id != 4:
            problems.append("the first icon group is not the program's icon (4)")
    return problems


def main():
    failed = 0
    for name, *rest in IMAGES:
        problems = check(sys.argv[1], name, *rest)
        for p in problems:
            print(f"FAILED: {name}: {p}")
        failed += bool(problems)
    print(f"{len(IMAGES) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
