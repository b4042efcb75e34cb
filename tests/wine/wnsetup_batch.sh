#!/usr/bin/env bash
# wnsetup.exe /B on a fresh Wine machine: a distribution folder C:\SETUP with the program
# (as SETUP.EXE) and its setup information file (SETUP.INI, named after the program),
# run in batch mode on a virtual display. The run must end by itself with exit code 0
# after showing the pages of a whole installation, in order: welcome, reading the setup
# information, copying, registering, complete (the program's resource ids, as Wine's
# resource trace names the dialog templates it loads).
#
#   tests/wine/wnsetup_batch.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build=$2
run=("$source_dir/scripts/wine-run" --name wnsetup_batch)

prefix=$("${run[@]}" --fresh --print "$build")
mkdir -p "$prefix/drive_c/SETUP"
cp "$build/bin/wnsetup.exe" "$prefix/drive_c/SETUP/SETUP.EXE"
printf '[destinations]\r\n0=WnAspi32|0|C:\\WNASPI32\\\r\n[diskettes]\r\n1=WnAspi32 Disk 1|\r\n' \
    >"$prefix/drive_c/SETUP/SETUP.INI"

trace="$build/wine/wnsetup_batch.trace"
status=0
WINEDEBUG=+resource timeout 120 "${run[@]}" --gui "$build" 'C:\SETUP\SETUP.EXE' /B \
    >"$trace" 2>&1 || status=$?
if [ $status -ne 0 ]; then
    echo "FAILED: wnsetup.exe /B ended with $status (124: still running after 120 s)"
    exit 1
fi

# The wizard pages (dialog templates, type 5, of the program's own module at 00400000),
# without the button bar (129), which every page with buttons carries inside it.
pages=$(grep -a "LdrFindResource_U module 00400000 type #0005 " "$trace" |
    sed 's/.* name #\([0-9a-fA-F]*\) .*/\1/' | while read -r id; do printf '%d\n' "0x$id"; done |
    grep -vx 129 | tr '\n' ' ' | sed 's/ $//')
expected="102 114 108 1549 115"
if [ "$pages" != "$expected" ]; then
    echo "FAILED: pages shown: [$pages], expected [$expected]"
    exit 1
fi
echo "wnsetup.exe /B: exit code 0, pages $pages"
