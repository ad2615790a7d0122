#!/bin/bash
# Whole commands timed through scripted runs (--keys) on a generated table of
# 1,000,000 records of 100 bytes, beside the command-line tools a user would
# otherwise reach for: `LC_ALL=C grep -c -i` on the exported text for the
# search, `LC_ALL=C sort` for the sort, awk for the sum, dbfdump for the
# export. Every run is a whole program: start-up, the table opened, the
# command, the tables closed. Beside each time stands the run's peak memory,
# its largest resident set.
#
# RECORDS=10000000 (about 1 GB) works as well: the table is written in about
# ten seconds of processor time, the runs need about 7 GB of free disk
# (checked first), and nothing is cut off by a time limit. One run of each
# (RUNS=1) then takes about five minutes, dbfdump alone two and a half.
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

# Room for what the runs write: the table, its text, dbfdump's text, both
# sorted copies and the work files of both sorts, about 750 bytes a record.
need_mb=$(( records * 750 / 1048576 + 64 ))
free_mb=$(df -Pm "$scratch" | awk 'NR == 2 { print $4 }')
if [ -n "$free_mb" ] && [ "$free_mb" -lt "$need_mb" ]; then
    echo "commands.sh: $free_mb MB free in $scratch, $need_mb MB needed for $records records" >&2
    exit 1
fi

# ID N(8), KEY C(20), NAME C(30), CITY C(20), QTY N(8), PRICE N(12,2),
# PAID L(1): 100 bytes a record with its flag. KEY is eight random capitals,
# so both sorts see the same order. The records are written 100,000 at a
# time, the keys of a block drawn at once: ten million take seconds.
gen_start=$(date +%s%N)
/usr/bin/python3 - "$records" <<'EOF'
import random, struct, sys
count = int(sys.argv[1])
fields = [(b"ID", b"N", 8, 0), (b"KEY", b"C", 20, 0), (b"NAME", b"C", 30, 0), (b"CITY", b"C", 20, 0),
          (b"QTY", b"N", 8, 0), (b"PRICE", b"N", 12, 2), (b"PAID", b"L", 1, 0)]
length = 1 + sum(f[2] for f in fields)
capitals = bytes(65 + i % 26 for i in range(256))  # a random byte to a letter A-Z
random_bytes = random.Random(12345)
names = [b"%-30s" % (b"Customer %d" % i) for i in range(9973)]
cities = (b"%-20s" % b"Riverton", b"%-20s" % b"Springfield")
with open("BIG.DBF", "wb") as out:
    out.write(struct.pack("<BBBBIHH20x", 3, 124, 1, 1, count, 32 * len(fields) + 33, length))
    for name, kind, width, decimals in fields:
        out.write(struct.pack("<11sc4xBB14x", name, kind, width, decimals))
    out.write(b"\r")
    block = 100000
    for first in range(1, count + 1, block):
        end = min(first + block, count + 1)
        keys = random_bytes.randbytes(8 * (end - first)).translate(capitals)
        out.write(b"".join(
            b" %8d%-20s%s%s%8d%12.2f%s" % (
                n, keys[8 * (n - first):8 * (n - first + 1)], names[n % 9973], cities[n % 3 != 0],
                n % 100000, n * 0.37, b"T" if n % 2 else b"F")
            for n in range(first, end)))
    out.write(b"\x1a")
EOF
gen_s=$(awk -v ns=$(( $(date +%s%N) - gen_start )) 'BEGIN { printf "%.1f", ns / 1e9 }')
echo "table: $records records of 100 bytes ($(du -m BIG.DBF | cut -f1) MB, written in $gen_s s); $binary; best of $runs runs"
echo

# A command's peak memory: its largest resident set (ru_maxrss, in kB), which
# GNU time's %M gives; without it, a wrapper that waits for the command with
# wait4 and reads the same figure (the wrapper's own resident set, about
# 7 MB, which the command inherits until it starts, is then the floor).
if [ -x /usr/bin/time ]; then
    peak_tool="GNU time"
    run_peak() { /usr/bin/time -f %M -o "$scratch/peak" bash -c "$1" >"$scratch/out" 2>&1; }
else
    peak_tool="wait4"
    run_peak() {
        /usr/bin/python3 -c '
import os, sys
pid = os.fork()
if pid == 0:
    os.execvp("bash", ["bash", "-c", sys.argv[1]])
_, status, usage = os.wait4(pid, 0)
open(sys.argv[2], "w").write("%d\n" % usage.ru_maxrss)
sys.exit(os.waitstatus_to_exitcode(status))
' "$1" "$scratch/peak" >"$scratch/out" 2>&1
    }
fi

# Runs a shell line RUNS times and prints its best wall time in milliseconds
# and its largest peak resident set in kB; the line's output goes to
# $scratch/out.
measure() {
    local best= peak=0 start end took kb
    for _ in $(seq "$runs"); do
        rm -f "$scratch/peak"
        start=$(date +%s%N)
        run_peak "$1"
        end=$(date +%s%N)
        took=$(( (end - start) / 1000000 ))
        if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
        kb=$(tail -n 1 "$scratch/peak" 2>/dev/null)
        case $kb in
            '' | *[!0-9]*) ;;
            *) if [ "$kb" -gt "$peak" ]; then peak=$kb; fi ;;
        esac
    done
    echo "$best $peak"
}

rows=()
mb() { awk -v kb="$1" 'BEGIN { if (kb > 0) printf "%.1f", kb / 1024; else print "-" }'; }
# label, tabulon ms and kB (or a note in place of the ms), tool, its ms and kB, ratio
row() {
    local ours_mb= tool_mb=
    if [ -n "$3" ]; then ours_mb=$(mb "$3"); fi
    if [ -n "$6" ]; then tool_mb=$(mb "$6"); fi
    rows+=("$(printf '%-24s %17s %10s   %-22s %8s %8s   %s' "$1" "$2" "$ours_mb" "$4" "$5" "$tool_mb" "$7")")
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

# Start-up, the table opened and drawn, the quit: what every command pays.
read -r open_ms open_kb <<<"$(measure "'$binary' --keys '<F10>' BIG.DBF")"
row "open and quit" "$open_ms" "$open_kb" "" "" "" ""

# Export the whole table as text (File / "save as text").
read -r export_ms export_kb <<<"$(measure "rm -f BIG.TXT; '$binary' --keys '<C-k>a<Esc>sBIG.TXT<Enter>' BIG.DBF")"
if [ -f BIG.TXT ] && [ "$(wc -l <BIG.TXT)" -eq "$records" ]; then
    if command -v dbfdump >/dev/null; then
        read -r dump_ms dump_kb <<<"$(measure "dbfdump BIG.DBF >dump.txt")"
        row "save as text" "$export_ms" "$export_kb" "dbfdump" "$dump_ms" "$dump_kb" "$(ratio "$export_ms" "$dump_ms")"
    else
        row "save as text" "$export_ms" "$export_kb" "(dbfdump not installed)" "" "" ""
    fi
else
    row "save as text" "not in this build" "" "" "" "" ""
    # The text the tools below read, written here instead, record by record.
    /usr/bin/python3 - <<'EOF'
with open("BIG.DBF", "rb") as table, open("BIG.TXT", "wb") as out:
    head = table.read(32)
    n, h, r = (int.from_bytes(head[4:8], "little"), int.from_bytes(head[8:10], "little"),
               int.from_bytes(head[10:12], "little"))
    descriptors = head + table.read(h - 32)
    widths = [descriptors[32 + 32 * i + 16] for i in range((h - 33) // 32)]
    for _ in range(n):
        record, at, parts = table.read(r), 1, []
        for w in widths:
            parts.append(record[at:at + w]); at += w
        out.write(b" ".join(parts) + b"\r\n")
EOF
fi

# Search the whole table for a text no record holds ("Q7Q7"): every record is
# read, and the run ends at "No such key in the file".
read -r search_ms search_kb <<<"$(measure "'$binary' --screen --keys '<C-q>fq7q7<Enter><Enter>' BIG.DBF")"
search_ran=$(grep -c "No such key in the file" "$scratch/out")
read -r grep_ms grep_kb <<<"$(measure "grep -c -i q7q7 BIG.TXT")"
if [ "$search_ran" -gt 0 ]; then
    row "search file (no match)" "$search_ms" "$search_kb" "grep -c -i" "$grep_ms" "$grep_kb" \
        "$(ratio "$search_ms" "$grep_ms")"
else
    row "search file (no match)" "not in this build" "" "grep -c -i" "$grep_ms" "$grep_kb" ""
fi

# Sort the table on KEY into a new table (Search / "sort file").
read -r sort_ms sort_kb <<<"$(measure "rm -f SORTED.DBF; '$binary' --keys '<C-k>a<A-s><Down><Enter><F10>SORTED<Enter>' BIG.DBF")"
read -r gnu_ms gnu_kb <<<"$(measure "sort -s -t '|' -k1.10,1.29 BIG.TXT >sorted.txt")"
if [ -f SORTED.DBF ] && [ "$(stat -c %s SORTED.DBF)" -eq "$(stat -c %s BIG.DBF)" ]; then
    row "sort file (on KEY)" "$sort_ms" "$sort_kb" "sort -s -k1.10,1.29" "$gnu_ms" "$gnu_kb" \
        "$(ratio "$sort_ms" "$gnu_ms")"
else
    row "sort file (on KEY)" "not in this build" "" "sort -s -k1.10,1.29" "$gnu_ms" "$gnu_kb" ""
fi

# Sum and mean of QTY over the whole table (Math / "sum & mean").
read -r sum_ms sum_kb <<<"$(measure "'$binary' --screen --keys '<C-k>a<Esc><Left>s5<Enter>' BIG.DBF")"
sum_ran=$(grep -c "Sum  :" "$scratch/out")
read -r awk_ms awk_kb <<<"$(measure "awk '{ s += substr(\$0, 83, 8) } END { printf \"%.2f %.2f\\n\", s, s / NR }' BIG.TXT")"
if [ "$sum_ran" -gt 0 ]; then
    row "sum & mean (QTY)" "$sum_ms" "$sum_kb" "awk" "$awk_ms" "$awk_kb" "$(ratio "$sum_ms" "$awk_ms")"
else
    row "sum & mean (QTY)" "not in this build" "" "awk" "$awk_ms" "$awk_kb" ""
fi

# Print the table's information (Options / "print info") into a file.
read -r info_ms info_kb <<<"$(measure "'$binary' --keys '<A-p>' BIG.DBF")"
row "print info" "$info_ms" "$info_kb" "" "" "" ""

echo "peak memory: the largest resident set of a run (ru_maxrss, through $peak_tool)"
printf '%-24s %17s %10s   %-22s %8s %8s   %s\n' "command (through --keys)" "tabulon ms" "peak MB" "tool" "tool ms" \
    "peak MB" "ratio"
printf '%s\n' "${rows[@]}"
