#!/usr/bin/env bash
# Like Wine's todo_wine: every test that known_differences.txt leaves out of the Wine run
# must still fail there, one test a run on a fresh prefix. One that passes now is named:
# the list has gone stale and the line should go. Rows of the kind shared-disk pass or
# fail with the host's other writers and are not run here.
#
#   known_still_differ.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build=$2
run=("$source_dir/scripts/wine-run" --name conformance_known)
list="$source_dir/tests/wine/conformance/known_differences.txt"
program="$build/tests/wine_conformance_tests.exe"

"${run[@]}" --fresh --print "$build" >/dev/null
passed=0
stale=0
while read -r name kind _; do
    case "$name" in "" | \#*) continue ;; esac
    [ "$kind" != shared-disk ] || continue
    if "${run[@]}" "$build" "$program" --gtest_filter="$name" >/dev/null 2>&1; then
        echo "FAILED: $name passes under Wine now; take it off known_differences.txt"
        stale=$((stale + 1))
    else
        passed=$((passed + 1))
    fi
done <"$list"
echo "$passed passed, $stale failed"
[ $stale -eq 0 ]
