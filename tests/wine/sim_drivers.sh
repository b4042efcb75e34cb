#!/usr/bin/env bash
# The real driver images on the simulated machine: each takes the place of the
# automatically started Aspi32 driver of a fresh machine (ntsim new --with-aspi), and
# after a restart the machine must run the model the image's version resource names,
# with its device named after the service.
#
#   tests/wine/sim_drivers.sh BIN_DIR HOST_BIN_DIR
#
# HOST_BIN_DIR holds the host build's ntsim; without it the test is skipped (exit 77).
set -euo pipefail
bin=$1
ntsim="$2/ntsim"
if [ ! -x "$ntsim" ]; then
    echo "no host build's ntsim at $ntsim: skipped"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
for row in "VeAspi32.sys aspi" "VPciChk.sys pcicheck"; do
    read -r image model <<<"$row"
    machine="$work/$model"
    "$ntsim" new "$machine" --with-aspi >/dev/null
    cp "$bin/$image" "$machine/drives/c/WINNT/system32/drivers/aspi32.sys"
    "$ntsim" restart "$machine" >/dev/null
    devices=$("$ntsim" show "$machine" devices)
    if [ "$devices" != "\\\\.\\Aspi32  service Aspi32, model $model" ]; then
        echo "FAILED: $image: devices [$devices], expected the $model model's \\\\.\\Aspi32"
        failed=$((failed + 1))
    fi
done
echo "$((2 - failed)) passed, $failed failed"
[ $failed -eq 0 ]
