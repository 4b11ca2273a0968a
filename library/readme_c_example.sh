#!/usr/bin/env bash
# The README's C example, compiled and run as it stands inside a main of
# its own (a view of zeros; no fashion.brn beside it, so the example must
# take its refusal path and say why):
#   readme_c_example.sh README INCLUDE_DIR LIBRARY WORK
# CC and SANITIZE_FLAGS (for a sanitizer build of the library) are taken
# from the environment.
set -euo pipefail
readme=$1 include=$2 library=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
example=$(sed -n '/^```c$/,/^```$/p' "$readme" | sed '1d;$d')
[[ -n $example ]] || { echo "no C example in $readme" >&2; exit 1; }
{
  echo '#include <stdio.h>'
  echo '#include "oculon.h"'
  echo 'int main(void) {'
  echo '  const uint16_t view[256] = {0};'
  echo "$example"
  echo '  return category == OCULON_NONE ? 0 : 1;'
  echo '}'
} >"$work/readme_example.c"
libdir=$(dirname "$library")
# shellcheck disable=SC2086
${CC:-cc} ${SANITIZE_FLAGS:-} -std=c11 -Wall -Wextra -Werror -I"$include" "$work/readme_example.c" \
  -L"$libdir" -loculon -Wl,-rpath,"$libdir" -o "$work/readme_example"
cd "$work"
./readme_example 2>"$work/err"
cat "$work/err"
grep -q 'fashion.brn' "$work/err"
