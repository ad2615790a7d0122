#!/bin/bash
# Whole commands timed through scripted runs (--keys) on a generated table of
# 1,000,000 records of 100 bytes, beside the command-line tools a user would
# otherwise reach for: `LC_ALL=C grep -c -i` on the exported text for the
# search, `LC_ALL=C sort` for the sort, awk for the sum, dbfdump for the
# export. Every run is a whole program: start-up, the table opened, the
# command, the tables closed.
#
# A command this build does not offer yet (its keys do nothing) is reported
# as such; the rest are measured.
#
# usage: bench/commands.sh [BINARY]     (default: build-bench/tabulon, else build/tabulon)
# environment: RECORDS (1000000), RUNS (best of, 3), KEEP=1 keeps the scratch folder
set -u
export LC_ALL=C

here=$(cd "$(dirname "$0")/.." && pwd)
binary=${1:-}
if [ -z "$binary" ]; then
    for candidate in "$here/build-bench/tabulon" "$here/build/tabulon"; do
        if [ -x "$candidate" ]; then binary=$candidate; break; fi
    done
fi
if [ -z "$binary" ] || [ ! -x "$binary" ]; then
    echo "commands.sh: no tabulon binary (build it, or name it as the argument)" >&2
    exit 1
fi
binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")
records=${RECORDS:-1000000}
runs=${RUNS:-3}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tabulon-commands-XXXXXX")
if [ "${KEEP:-0}" != 1 ]; then trap 'rm -rf "$scratch"' EXIT; fi
cd "$scratch" || exit 1
export XDG_CONFIG_HOME=$scratch/config
export TABULON_PRINTER=$scratch/printer.txt

# ID N(8), KEY C(20), NAME C(30), CITY C(20), QTY N(8), PRICE N(12,2),
# PAID L(1): 100 bytes a record with its flag. KEY is eight random capitals,
# so both sorts see the same order.
/usr/bin/python3 - "$records" <<'EOF'
import struct, sys
count = int(sys.argv[1])
fields = [(b"ID", b"N", 8, 0), (b"KEY", b"C", 20, 0), (b"NAME", b"C", 30, 0), (b"CITY", b"C", 20, 0),
          (b"QTY", b"N", 8, 0), (b"PRICE", b"N", 12, 2), (b"PAID", b"L", 1, 0)]
length = 1 + sum(f[2] for f in fields)
with open("BIG.DBF", "wb") as out:
    out.write(struct.pack("<BBBBIHH20x", 3, 124, 1, 1, count, 32 * len(fields) + 33, length))
    for name, kind, width, decimals in fields:
        out.write(struct.pack("<11sc4xBB14x", name, kind, width, decimals))
    out.write(b"\r")
    seed = 12345
    chunk = []
    for n in range(1, count + 1):
        key = []
        for _ in range(8):
            seed = (seed * 1103515245 + 12345) % 2147483648
            key.append(65 + (seed >> 16) % 26)
        record = b" %8d%-20s%-30s%-20s%8d%12.2f%s" % (
            n, bytes(key), b"Customer %d" % (n % 9973), b"Springfield" if n % 3 else b"Riverton",
            n % 100000, n * 0.37, b"T" if n % 2 else b"F")
        chunk.append(record)
        if len(chunk) == 10000:
            out.write(b"".join(chunk))
            chunk = []
    out.write(b"".join(chunk))
    out.write(b"\x1a")
EOF
echo "table: $records records of 100 bytes ($(du -m BIG.DBF | cut -f1) MB); $binary; best of $runs runs"
echo

# Best wall time of RUNS runs of a shell line, in milliseconds; the line's
# output goes to $scratch/out.
best_ms() {
    local best= start end took
    for _ in $(seq "$runs"); do
        start=$(date +%s%N)
        bash -c "$1" >"$scratch/out" 2>&1
        end=$(date +%s%N)
        took=$(( (end - start) / 1000000 ))
        if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
    done
    echo "$best"
}

rows=()
row() { rows+=("$(printf '%-24s %17s   %-22s %8s   %s' "$@")"); }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

# Start-up, the table opened and drawn, the quit: what every command pays.
open_ms=$(best_ms "'$binary' --keys '<F10>' BIG.DBF")
row "open and quit" "$open_ms" "" "" ""

# Export the whole table as text (File / "save as text").
export_ms=$(best_ms "rm -f BIG.TXT; '$binary' --keys '<C-k>a<Esc>sBIG.TXT<Enter>' BIG.DBF")
if [ -f BIG.TXT ] && [ "$(wc -l <BIG.TXT)" -eq "$records" ]; then
    if command -v dbfdump >/dev/null; then
        dump_ms=$(best_ms "dbfdump BIG.DBF >dump.txt")
        row "save as text" "$export_ms" "dbfdump" "$dump_ms" "$(ratio "$export_ms" "$dump_ms")"
    else
        row "save as text" "$export_ms" "(dbfdump not installed)" "" ""
    fi
else
    row "save as text" "not in this build" "" "" ""
    # The text the tools below read, written here instead.
    /usr/bin/python3 - <<'EOF'
b = open("BIG.DBF", "rb").read()
n, h, r = int.from_bytes(b[4:8], "little"), int.from_bytes(b[8:10], "little"), int.from_bytes(b[10:12], "little")
widths = [b[32 + 32 * i + 16] for i in range((h - 33) // 32)]
with open("BIG.TXT", "wb") as out:
    for k in range(n):
        record, at, parts = b[h + k * r:h + (k + 1) * r], 1, []
        for w in widths:
            parts.append(record[at:at + w]); at += w
        out.write(b" ".join(parts) + b"\r\n")
EOF
fi

# Search the whole table for a text no record holds ("Q7Q7"): every record is
# read, and the run ends at "No such key in the file".
search_ms=$(best_ms "'$binary' --screen --keys '<C-q>fq7q7<Enter><Enter>' BIG.DBF")
search_ran=$(grep -c "No such key in the file" "$scratch/out")
grep_ms=$(best_ms "grep -c -i q7q7 BIG.TXT")
if [ "$search_ran" -gt 0 ]; then
    row "search file (no match)" "$search_ms" "grep -c -i" "$grep_ms" "$(ratio "$search_ms" "$grep_ms")"
else
    row "search file (no match)" "not in this build" "grep -c -i" "$grep_ms" ""
fi

# Sort the table on KEY into a new table (Search / "sort file").
sort_ms=$(best_ms "rm -f SORTED.DBF; '$binary' --keys '<C-k>a<A-s><Down><Enter><F10>SORTED<Enter>' BIG.DBF")
gnu_ms=$(best_ms "sort -s -t '|' -k1.10,1.29 BIG.TXT >sorted.txt")
if [ -f SORTED.DBF ] && [ "$(stat -c %s SORTED.DBF)" -eq "$(stat -c %s BIG.DBF)" ]; then
    row "sort file (on KEY)" "$sort_ms" "sort -s -k1.10,1.29" "$gnu_ms" "$(ratio "$sort_ms" "$gnu_ms")"
else
    row "sort file (on KEY)" "not in this build" "sort -s -k1.10,1.29" "$gnu_ms" ""
fi

# Sum and mean of QTY over the whole table (Math / "sum & mean").
sum_ms=$(best_ms "'$binary' --screen --keys '<C-k>a<Esc><Left>s5<Enter>' BIG.DBF")
sum_ran=$(grep -c "Sum  :" "$scratch/out")
awk_ms=$(best_ms "awk '{ s += substr(\$0, 83, 8) } END { printf \"%.2f %.2f\\n\", s, s / NR }' BIG.TXT")
if [ "$sum_ran" -gt 0 ]; then
    row "sum & mean (QTY)" "$sum_ms" "awk" "$awk_ms" "$(ratio "$sum_ms" "$awk_ms")"
else
    row "sum & mean (QTY)" "not in this build" "awk" "$awk_ms" ""
fi

# Print the table's information (Options / "print info") into a file.
info_ms=$(best_ms "'$binary' --keys '<A-p>' BIG.DBF")
row "print info" "$info_ms" "" "" ""

printf '%-24s %17s   %-22s %8s   %s\n' "command (through --keys)" "tabulon ms" "tool" "tool ms" "ratio"
printf '%s\n' "${rows[@]}"
