#!/usr/bin/env bash
# Runs scripts/demo on an existing build with no display and checks its own
# summary: every step passed, the old password was refused, the sample
# came back from the token unchanged, and the stamped contract passed pdfsig.
# Usage: demo_test.sh SOURCE_DIR BUILD_DIR OUT_DIR
set -uo pipefail
source_dir=$1 build_dir=$2 out=$3
log=$(mktemp)
trap 'rm -f "$log"' EXIT

env -u DISPLAY -u WAYLAND_DISPLAY bash "$source_dir/scripts/demo" --build-dir "$build_dir" "$out" \
  >"$log" 2>&1
status=$?
cat "$log"

fail() {
  echo "demo_test: $*"
  exit 1
}
[[ $status -eq 0 ]] || fail "scripts/demo exited with $status"
steps=$(grep -c '^== ' "$log")
summary=$(grep '^demo summary: ' "$log") || fail "no summary line"
# Every section but the summary's own heading is a step.
expected="demo summary: $((steps - 1)) of $((steps - 1)) steps passed"
[[ "$summary" == "$expected"* ]] || fail "summary says '$summary', expected '$expected'"
grep -q '^  FAIL' "$log" && fail "a step failed"
grep -q 'The old password is wrong' "$log" || fail "the old password was not refused"
cmp -s "$out/demo.sign" "$out/from-token.sign" || fail "the token gave back other bytes"
grep -q '^  - Total document signed' "$log" || fail "pdfsig did not report the whole contract signed"
[[ -s "$out/contract-page-2.png" ]] || fail "no rendered page of the stamped contract"
grep -q 'open the same sample in sealpin' "$log" || fail "no sealpin hint"
echo "demo_test: the summary holds"
