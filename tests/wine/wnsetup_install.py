#!/usr/bin/env python3
"""wnsetup.exe /B and /U /B on a fresh Wine machine, the machine checked afterwards as the
simulated machine's installation and removal tests check theirs; the same runs of the
host build's wnsetup on a fresh simulated machine, and the two reported side by side.

    wnsetup_install.py SOURCE_DIR BUILD_DIR HOST_BIN

The demo distribution (the host build's HOST_BIN/mkdist --output), with the real kernel
drivers of BUILD_DIR/bin in place of its simulated ones and wnsetup.exe as SETUP.EXE, is
drive A: of the prefix, as the diskette is on a machine. The prefix has no drive Z:: Wine
maps it to the host's root, which the setup program would search whole for copies of the
standard DLL. Wine's own wnaspi32.dll in the system folder is the standard layer the
setup program saves and the removal gives back. The controller check needs a supported controller: the test names one in
the machine setting VPciChk.sys reads when its service key has no Parameters\\Devices
(HKLM\\SYSTEM\\CurrentControlSet\\Control\\VelPciCheck, Devices), since the setup program
registers the check driver anew and no Parameters key survives that.

Exit code 0 when every check passed, 1 when one failed (each is named), 77 without the
host build's mkdist.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import time

# A controller of the program's supported list (vendor 1D4A, device 0320).
CONTROLLER = "1D4A:0320"
INSTALL_PAGES = [102, 114, 108, 118, 1549, 115]
REFUSED_PAGES = [102, 114, 1537, 116]
REMOVAL_PAGES = [1545, 114, 1546, 1550, 1547]
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\WnAspi32"
CHECK_KEY = r"HKLM\SYSTEM\CurrentControlSet\Control\VelPciCheck"
RUN_TIMEOUT = 120

failures = []


def check(ok, what):
    print(("ok      " if ok else "FAILED  ") + what)
    if not ok:
        failures.append(what)


class Machine:
    def __init__(self, source, build):
        self.run = [os.path.join(source, "scripts", "wine-run"), "--name", "wnsetup_install"]
        self.build = build
        self.prefix = subprocess.run(self.run + ["--fresh", "--print", build], check=True,
                                     capture_output=True, text=True).stdout.strip()
        self.env = dict(os.environ, WINEPREFIX=self.prefix, WINEARCH="win32",
                        WINEDEBUG="-all")
        self.drive_c = os.path.join(self.prefix, "drive_c")

    def host(self, path):
        """The host path of C:\\..., letter case as Wine finds it."""
        assert path[:3].upper() == "C:\\"
        here = self.drive_c
        for part in path[3:].split("\\"):
            names = {n.lower(): n for n in os.listdir(here)} if os.path.isdir(here) else {}
            here = os.path.join(here, names.get(part.lower(), part))
        return here

    def exists(self, path):
        return os.path.exists(self.host(path))

    def wine(self, *args):
        result = subprocess.run(self.run + [self.build] + list(args), env=self.env,
                                capture_output=True, text=True, errors="replace")
        return result.returncode, result.stdout.replace("\r", "")

    def settle(self):
        """Waits for the machine's processes to end, so that the next program meets a
        quiet service database (and a display-less helper left no desktop behind)."""
        subprocess.run(["wineserver", "-w"], env=self.env, check=False)

    def value(self, key, name):
        """A registry value's data as reg.exe shows it, or None when it is missing."""
        status, out = self.wine("reg", "query", key, "/v", name)
        if status != 0:
            return None
        for line in out.splitlines():
            parts = re.split(r"\s{4,}|\t", line.strip(), maxsplit=2)
            if len(parts) == 3 and parts[0].lower() == name.lower():
                return parts[2]
        return None

    def key_exists(self, key):
        return self.wine("reg", "query", key)[0] == 0

    def service_state(self, name):
        """'running', 'stopped' ... as sc.exe tells, or 'missing'."""
        status, out = self.wine("sc", "query", name)
        m = re.search(r"STATE\s*:\s*\d+\s+(\w+)", out)
        if status != 0 or not m:
            return "missing"
        return m.group(1).lower()

    def setup(self, *switches):
        """Runs A:\\SETUP.EXE on a virtual display; its exit code and the wizard pages it
        showed (dialog templates of its own module, from Wine's resource trace, without
        the button bar 129 that pages carry inside them). 124: still running at the end
        of the time allowed."""
        # WNSETUP_WINEDEBUG adds channels for a look at a slow or failing run.
        extra = os.environ.get("WNSETUP_WINEDEBUG", "")
        env = dict(self.env, WINEDEBUG="+resource" + ("," + extra if extra else ""))
        started = time.monotonic()
        # A session of its own: at the end of the time allowed the virtual display goes
        # with the program.
        process = subprocess.Popen(self.run + ["--gui", self.build, "A:\\SETUP.EXE"] +
                                   list(switches), env=env, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, start_new_session=True)
        try:
            out, _ = process.communicate(timeout=RUN_TIMEOUT)
            status = process.returncode
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            subprocess.run(["wineserver", "-k"], env=self.env, check=False)
            out, _ = process.communicate()
            status = 124
        trace = out.decode(errors="replace")
        if extra:
            with open(os.path.join(self.build, "wine", "wnsetup_install.trace"), "a") as f:
                f.write(trace)
        print(f"        SETUP.EXE {' '.join(switches)}: {time.monotonic() - started:.1f} s")
        pages = [int(m, 16) for m in re.findall(
            r"LdrFindResource_U module 00400000 type #0005 name #([0-9a-fA-F]+) ", trace)]
        self.settle()
        return status, [p for p in pages if p != 129]


class SimulatedMachine:
    """The same runs on a fresh simulated NT 4.0 machine with a standard layer (the
    host build's ntsim, mkdist and wnsetup), observed through ntsim's views, for the
    side-by-side report."""

    def __init__(self, host_bin, folder):
        self.bin = host_bin
        self.dir = folder
        shutil.rmtree(folder, ignore_errors=True)
        subprocess.run([self.tool("ntsim"), "new", folder, "--template", "nt4", "--with-aspi"],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run([self.tool("mkdist"), "--machine", folder], check=True,
                       stdout=subprocess.DEVNULL)

    def tool(self, name):
        return os.path.join(self.bin, name)

    def add_controller(self):
        ini = os.path.join(self.dir, "machine.ini")
        text = open(ini, "rb").read().replace(b"devices=\r\n",
                                             b"devices=" + CONTROLLER.encode() + b"\r\n")
        open(ini, "wb").write(text)

    def setup(self, *switches):
        journal = os.path.join(self.dir, "journal.log")
        before = len(open(journal, encoding="latin-1").read().splitlines())
        status = subprocess.run([self.tool("wnsetup"), "--machine", self.dir, "--"] +
                                list(switches), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL).returncode
        lines = open(journal, encoding="latin-1").read().splitlines()[before:]
        events = [line.split("\t") for line in lines]
        pages = [int(e[2]) for e in events if len(e) > 2 and e[1] == "dialog"
                 and e[2] != "129"]
        return status, pages

    def show(self, view):
        return subprocess.run([self.tool("ntsim"), "show", self.dir, view], check=True,
                              capture_output=True, text=True, errors="replace").stdout

    def exists(self, path):
        assert path[1:3] == ":\\"
        here = os.path.join(self.dir, "drives", path[0].lower())
        for part in path[3:].split("\\"):
            names = {n.lower(): n for n in os.listdir(here)} if os.path.isdir(here) else {}
            if part.lower() not in names:
                return False
            here = os.path.join(here, names[part.lower()])
        return True

    def service_state(self, name):
        block = re.search(r"^" + re.escape(name) + r"\n((?:    .*\n)*)", self.show("services"),
                          re.M)
        if not block:
            return "missing"
        m = re.search(r"State\s+(\w+)", block.group(1))
        return m.group(1) if m else "stopped"

    def has_uninstall_entry(self):
        return "Uninstall\\WnAspi32" in self.show("registry")


def observe(machine, system, status, pages):
    """What a run left, in the same words for both machines."""
    return {
        "exit code": status,
        "pages": " ".join(str(p) for p in pages),
        "driver in drivers folder": machine.exists(system + "\\drivers\\VeAspi32.sys"),
        "interface DLL in system folder": machine.exists(system + "\\wnAspi32.dll"),
        "standard DLL saved as OrgWnAspi32.dll": machine.exists(system + "\\OrgWnAspi32.dll"),
        "uninstall programs": machine.exists(system + "\\_instpgm.exe") and
        machine.exists(system + "\\_vwdinst.exe"),
        "VelAspi32": machine.service_state("VelAspi32"),
        "VelPciCheck": machine.service_state("VelPciCheck"),
        "Uninstall entry": machine.has_uninstall_entry() if isinstance(machine, SimulatedMachine)
        else machine.key_exists(UNINSTALL_KEY),
    }


def report(runs):
    """One table: every observation of every run, Wine and the simulated machine side by
    side; a row whose two answers differ is marked."""
    width = max(len(f"{run}: {what}") for run, wine, _ in runs for what in wine)
    print(f"\n{'':{width}}  {'Wine':<28}  simulated machine")
    differ = 0
    for run, wine, sim in runs:
        for what in wine:
            mark = "" if wine[what] == sim[what] else "   <- differs"
            differ += mark != ""
            print(f"{run + ': ' + what:{width}}  {str(wine[what]):<28}  {sim[what]}{mark}")
    print()
    return differ


def same_file(a, b):
    with open(a, "rb") as f, open(b, "rb") as g:
        return f.read() == g.read()


def main():
    source, build, host_bin = sys.argv[1:4]
    mkdist = os.path.join(host_bin, "mkdist")
    if not os.access(mkdist, os.X_OK):
        print(f"skipped: no host build's mkdist at {mkdist} (scripts/test builds it first)")
        return 77
    machine = Machine(source, build)
    simulated = SimulatedMachine(host_bin, os.path.join(build, "wine", "wnsetup_install.sim"))
    runs = []

    # The diskette: the demo distribution with the real drivers and the program.
    diskette = os.path.join(machine.prefix, "diskette")
    subprocess.run([mkdist, "--output", diskette], check=True, stdout=subprocess.DEVNULL)
    for name in ("VeAspi32.sys", "VPciChk.sys"):
        shutil.copyfile(os.path.join(build, "bin", name), os.path.join(diskette, name))
    shutil.copyfile(os.path.join(build, "bin", "wnsetup.exe"),
                    os.path.join(diskette, "SETUP.EXE"))
    devices = os.path.join(machine.prefix, "dosdevices")
    os.symlink(diskette, os.path.join(devices, "a:"))
    if os.path.lexists(os.path.join(devices, "z:")):
        os.remove(os.path.join(devices, "z:"))
    system = "C:\\windows\\system32"
    standard = machine.host(system + "\\wnAspi32.dll")
    original = open(standard, "rb").read() if os.path.exists(standard) else None
    check(original is not None, "a fresh prefix has Wine's own wnaspi32.dll")

    def dll_is(path, data):
        """Whether the file at path holds data; the why of a no in the check's line."""
        if not machine.exists(path):
            return False, " (missing)"
        held = open(machine.host(path), "rb").read()
        return held == data, "" if held == data else f" (holds {len(held)} other bytes)"

    def check_dll(path, data, what):
        same, why = dll_is(path, data)
        check(same, what + why)

    def record():
        log = machine.host("C:\\windows\\myapp.log")
        return open(log, "rb").read().decode("latin-1") if os.path.exists(log) else ""

    # No controller named yet: the check driver finds none and the installation is refused,
    # leaving nothing of the layer and nothing of the check.
    status, pages = machine.setup("/B")
    runs.append(("refused", observe(machine, system, status, pages),
                 observe(simulated, "C:\\WINNT\\system32", *simulated.setup("/B"))))
    check(status == 1, f"no controller: exit code 1 (got {status})")
    check(pages == REFUSED_PAGES, f"no controller: pages {REFUSED_PAGES} (got {pages})")
    for path in (system + "\\drivers\\VeAspi32.sys", system + "\\OrgWnAspi32.dll",
                 system + "\\drivers\\VPciChk.sys"):
        check(not machine.exists(path), f"no controller: no {path}")
    check_dll(system + "\\wnAspi32.dll", original, "no controller: Wine's wnaspi32.dll kept")
    # No record of destinations. Under Wine the record file itself is there: Wine has no
    # status library, and the program logs that it could not write the status (as on
    # Windows 95 of the simulated machine), where NT 4.0 with one leaves no file.
    check("[destinations]" not in record(), "no controller: no record in myapp.log")
    for service in ("VelAspi32", "VelPciCheck"):
        check(machine.service_state(service) == "missing", f"no controller: no {service}")

    machine.wine("reg", "add", CHECK_KEY, "/v", "Devices", "/t", "REG_SZ", "/d", CONTROLLER,
                 "/f")
    machine.settle()

    status, pages = machine.setup("/B")
    simulated.add_controller()
    runs.append(("installation", observe(machine, system, status, pages),
                 observe(simulated, "C:\\WINNT\\system32", *simulated.setup("/B"))))
    check(status == 0, f"installation: exit code 0 (got {status})")
    check(pages == INSTALL_PAGES, f"installation: pages {INSTALL_PAGES} (got {pages})")
    # The layer in place, as on a simulated machine.
    installed = [
        (system + "\\drivers\\VeAspi32.sys", os.path.join(build, "bin", "VeAspi32.sys")),
        (system + "\\wnAspi32.dll", os.path.join(diskette, "VAspi32.dll")),
        (system + "\\_instpgm.exe", os.path.join(diskette, "_instpgm.exe")),
        (system + "\\_vwdinst.exe", os.path.join(diskette, "_vwdinst.exe")),
    ]
    for path, expected_file in installed:
        check(machine.exists(path) and same_file(machine.host(path), expected_file),
              f"installation: {path} is the distribution's {os.path.basename(expected_file)}")
    check(machine.service_state("VelAspi32") == "running", "installation: VelAspi32 running")
    check(machine.value(r"HKLM\System\CurrentControlSet\Services\VelAspi32", "Start") == "0x2",
          "installation: VelAspi32 starts automatically")
    # The controller check leaves nothing behind.
    check(machine.service_state("VelPciCheck") == "missing", "installation: no VelPciCheck")
    check(not machine.exists(system + "\\drivers\\VPciChk.sys"),
          "installation: no VPciChk.sys in the drivers folder")
    # The record for the removal, and the entry for the removal.
    check_dll(system + "\\OrgWnAspi32.dll", original, "installation: Wine's wnaspi32.dll saved as OrgWnAspi32.dll")
    check(re.search(r"^\[destinations\]\r?\n(?:[^\[]*\n)?0=WnAspi32\|0\|C:\\WNASPI32\\\r?$",
                    record(), re.M) is not None,
          "installation: C:\\windows\\myapp.log records destination 0")
    uninstall = machine.value(UNINSTALL_KEY, "UninstallString")
    check(uninstall == system + "\\_instpgm /U",
          f"installation: UninstallString {system}\\_instpgm /U (got {uninstall})")

    status, pages = machine.setup("/U", "/B")
    runs.append(("removal", observe(machine, system, status, pages),
                 observe(simulated, "C:\\WINNT\\system32", *simulated.setup("/U", "/B"))))
    check(status == 0, f"removal: exit code 0 (got {status})")
    check(pages == REMOVAL_PAGES, f"removal: pages {REMOVAL_PAGES} (got {pages})")
    check(machine.service_state("VelAspi32") == "missing", "removal: no VelAspi32")
    check(not machine.exists(system + "\\drivers\\VeAspi32.sys"), "removal: no VeAspi32.sys")
    check(not machine.key_exists(UNINSTALL_KEY), "removal: no Uninstall entry")
    check_dll(system + "\\wnAspi32.dll", original, "removal: Wine's wnaspi32.dll back")
    check(not machine.exists(system + "\\OrgWnAspi32.dll"), "removal: no OrgWnAspi32.dll")
    # What stays: the uninstall programs, which the removal hands over to, and the record.
    for path in (system + "\\_instpgm.exe", system + "\\_vwdinst.exe", "C:\\windows\\myapp.log"):
        check(machine.exists(path), f"removal: {path} stays")

    # The same runs on both implementations: every observation side by side, and the two
    # must agree.
    check(report(runs) == 0, "Wine and the simulated machine agree on every observation")

    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    print("wnsetup.exe /B and /U /B: every check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
