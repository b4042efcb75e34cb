#!/bin/sh
# mfarc pack and extract of a mixed set of files against tar czf and tar xzf of the same
# files, in one run:  bench/mfarc_vs_tar.sh BUILD_DIR [WORK_DIR]
#
# The set: 10,000 small files of 1 to 8 KiB and 12 of 16 MiB, all of text-like bytes
# (a 20-letter alphabet, about 2:1 under zlib), about 230 MB in one folder. mfarc packs
# them with zlib (its default), tar with gzip; each extracts into an empty folder.
set -eu
build=$(cd "${1:?build directory}" && pwd)
work=${2:-${TMPDIR:-/tmp}/mfarc-vs-tar-$$}
mfarc=$build/bin/mfarc
rm -rf "$work"
mkdir -p "$work/set" "$work/out-tar" "$work/out-mfarc"
python3 - "$work/set" <<'PY'
import os, random, sys
random.seed(1)
letters = b"abcdefghijklmnoprstu"
def text(n):
    return bytes(random.choice(letters) for _ in range(n))
block = text(1 << 16)
d = sys.argv[1]
for i in range(10000):
    n = random.randint(1024, 8192)
    start = random.randint(0, len(block) - n)
    with open(os.path.join(d, "small file %05d.txt" % i), "wb") as f:
        f.write(block[start:start + n])
for i in range(12):
    with open(os.path.join(d, "LARGE%02d.BIN" % i), "wb") as f:
        for k in range(256):
            f.write(block[k * 97 % 4096:] + block[:k * 97 % 4096])
PY
sync
now() { date +%s.%N; }
report() { printf '%-28s %8.2f s\n' "$1" "$(echo "$3 - $2" | bc)"; }
cd "$work/set"
t0=$(now); tar czf ../set.tgz .; t1=$(now); report "tar czf" "$t0" "$t1"
t0=$(now); "$mfarc" pack ../set.ar * > /dev/null; t1=$(now); report "mfarc pack" "$t0" "$t1"
cd "$work"
t0=$(now); tar xzf set.tgz -C out-tar; t1=$(now); report "tar xzf" "$t0" "$t1"
t0=$(now); "$mfarc" extract set.ar out-mfarc > /dev/null; t1=$(now); report "mfarc extract" "$t0" "$t1"
du -sh set set.tgz set.ar | sed 's/^/  /'
rm -rf "$work"
