#!/usr/bin/env bash
# Runs the installed Roadmind in scripted mode from a copy of an installed
# prefix that it cannot write: it must find the library and its shared files,
# drive two laps of the demonstration road (about 420 steps each) without an
# unknown view, and leave the prefix as it was.
#   installed_drive_test.sh PREFIX WORK
set -euo pipefail
prefix=$1 work=$2

cleanup() {
  if [[ -d $work ]]; then chmod -R u+w "$work" && rm -rf "$work"; fi
}
cleanup
trap cleanup EXIT
mkdir -p "$work/home/runtime"
chmod 700 "$work/home/runtime"
chmod 755 "$work"
cp -a "$prefix" "$work/prefix"
chmod -R a-w "$work/prefix"
listing() { (cd "$work/prefix" && find . -printf '%p %s %T@\n' | sort); }
before=$(listing)

run=()
if [[ $(id -u) -eq 0 ]]; then
  # Root writes wherever it likes: the program runs as a user without rights.
  chown -R nobody:nogroup "$work/home"
  run=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
# A message box would wait for a click for ever: the run has a time limit.
status=0
env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_RUNTIME_DIR="$work/home/runtime" QT_QPA_PLATFORM=offscreen ASAN_OPTIONS="${ASAN_OPTIONS:-}" \
  timeout 120 "${run[@]}" "$work/prefix/bin/roadmind" --drive 1000 >"$work/out" 2>"$work/err" || status=$?
cat "$work/out"
cat "$work/err" >&2
[[ $status -eq 0 ]] || { echo "roadmind exited with status $status" >&2; exit 1; }
grep -q '^1000 steps, 2 laps, 0 unknown views' "$work/out" || { echo "not two laps without an unknown view" >&2; exit 1; }
[[ "$(listing)" == "$before" ]] || { echo "the run changed the installed prefix" >&2; exit 1; }
echo "the installed program drove the demonstration from a read-only prefix"
