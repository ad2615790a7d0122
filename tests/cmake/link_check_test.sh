#!/bin/sh
# The layer link check on two tiny layers: a lower one that calls into the
# upper one must fail the check, naming the symbol; the same layers calling
# only downward must pass.
# Run as: link_check_test.sh CHECK_SCRIPT CXX AR NM
set -eu
check=$1 cxx=$2 ar=$3 nm_tool=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

printf 'int upper();\nint lower() { return upper(); }\n' >bad_lower.cpp
printf 'int lower();\nint upper() { return 1; }\nint useLower() { return lower(); }\n' >upper.cpp
printf 'int lower() { return 2; }\n' >good_lower.cpp
for source in bad_lower upper good_lower; do
    "$cxx" -c "$source.cpp" -o "$source.o"
    "$ar" rcs "lib$source.a" "$source.o"
done

if sh "$check" "$nm_tool" stamp lower="$work/libbad_lower.a"=lower upper="$work/libupper.a"=upper,lower \
    2>errors; then
    echo "an upward call passed the check" >&2
    exit 1
fi
grep -q "The layer lower uses symbols" errors || { cat errors >&2; exit 1; }
grep -q "upper() (defined in: upper)" errors || { cat errors >&2; exit 1; }
[ ! -e stamp ] || { echo "a failed check left its stamp" >&2; exit 1; }

sh "$check" "$nm_tool" stamp lower="$work/libgood_lower.a"=lower upper="$work/libupper.a"=upper,lower
[ -e stamp ] || { echo "a passing check left no stamp" >&2; exit 1; }
