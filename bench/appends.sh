#!/bin/bash
# Single-record appends timed through a scripted run: Alt-A, then COUNT times
# a value and F10 (each F10 appends one record and writes the new count into
# the header under the header's lock), then Esc and F10 to quit (closing
# flushes the table to the disk once). The table starts with 5 records.
#
# usage: bench/appends.sh [BINARY...]   (default: build-bench/tabulon, else build/tabulon)
# environment: COUNT (1000), RUNS (best of, 5), TMPDIR (where the table lives)
set -u

here=$(cd "$(dirname "$0")/.." && pwd)
binaries=("$@")
if [ ${#binaries[@]} -eq 0 ]; then
    for candidate in "$here/build-bench/tabulon" "$here/build/tabulon"; do
        if [ -x "$candidate" ]; then binaries=("$candidate"); break; fi
    done
fi
if [ ${#binaries[@]} -eq 0 ]; then
    echo "appends.sh: no tabulon binary (build it, or name it as the argument)" >&2
    exit 1
fi
count=${COUNT:-1000}
runs=${RUNS:-5}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tabulon-appends-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME=$scratch/config

/usr/bin/python3 - "$scratch" "$count" <<'EOF'
import struct, sys
scratch, count = sys.argv[1], int(sys.argv[2])
header = struct.pack("<BBBBIHH20x", 3, 124, 5, 6, 5, 65, 9)
field = struct.pack("<11sc4xBB14x", b"NAME", b"C", 8, 0)
records = b"".join(b" %-8s" % (b"R%d" % n) for n in range(1, 6))
with open(scratch + "/START.DBF", "wb") as out:
    out.write(header + field + b"\r" + records + b"\x1a")
with open(scratch + "/keys.txt", "w") as out:
    out.write("<A-a>" + "X<F10>" * count + "<Esc><F10>")
EOF

for binary in "${binaries[@]}"; do
    best=
    for _ in $(seq "$runs"); do
        cp "$scratch/START.DBF" "$scratch/T.DBF"
        start=$(date +%s.%N)
        "$binary" --keys-file "$scratch/keys.txt" "$scratch/T.DBF" || { echo "appends.sh: $binary failed" >&2; exit 1; }
        end=$(date +%s.%N)
        seconds=$(echo "$end - $start" | bc)
        if [ -z "$best" ] || [ "$(echo "$seconds < $best" | bc)" = 1 ]; then best=$seconds; fi
    done
    records=$(/usr/bin/python3 -c "import struct,sys; print(struct.unpack_from('<I', open(sys.argv[1],'rb').read(), 4)[0])" "$scratch/T.DBF")
    printf '%s: %d appends, best of %d: %.3f s (%.1f us an append), %d records after\n' \
        "$binary" "$count" "$runs" "$best" "$(echo "$best * 1000000 / $count" | bc -l)" "$records"
done
