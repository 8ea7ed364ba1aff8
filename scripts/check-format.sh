#!/usr/bin/env bash
# Fails when any of the project's C++ sources differs from .clang-format.
set -euo pipefail
cf=${1:-clang-format}
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h' 2>/dev/null || find core ui app tests bench pictures -name '*.cpp' -o -name '*.h')
[ ${#files[@]} -gt 0 ] || exit 0
"$cf" --dry-run --Werror "${files[@]}"
echo "format: ${#files[@]} files checked"
