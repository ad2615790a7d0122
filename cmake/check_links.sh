#!/bin/sh
# Fails when a layer's library calls into a layer it may not use: every symbol
# a layer leaves undefined must be defined in the layer itself, in a layer below
# it, or outside the program (the C++ library, the system's libraries). With
# static libraries such a call would still link, because every library is on the
# final link line; this check makes "links only downward" hold for the code,
# not only for the includes.
#
# Run as: check_links.sh NM STAMP LAYER=ARCHIVE=ALLOWED,ALLOWED... ...
# where ALLOWED are the layers LAYER may use (itself and every layer below it).
set -eu
nm_tool=$1
stamp=$2
shift 2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Strong definitions only (code, data, read-only data, bss): inline functions
# and template instances are weak and may sit in any layer that uses them.
for entry in "$@"; do
    layer=${entry%%=*}
    rest=${entry#*=}
    archive=${rest%%=*}
    "$nm_tool" -g -P --defined-only "$archive" 2>/dev/null |
        awk 'NF >= 2 && $2 ~ /^[TDBRG]$/ { print $1 }' | sort -u >"$work/$layer.defined"
    "$nm_tool" -g -P --undefined-only "$archive" 2>/dev/null |
        awk 'NF >= 2 && $2 == "U" { print $1 }' | sort -u >"$work/$layer.undefined"
done

failed=0
for entry in "$@"; do
    layer=${entry%%=*}
    allowed=${entry##*=}
    : >"$work/allowed"
    : >"$work/forbidden"
    for other in "$@"; do
        name=${other%%=*}
        case ",$allowed," in
        *",$name,"*) cat "$work/$name.defined" >>"$work/allowed" ;;
        *) cat "$work/$name.defined" >>"$work/forbidden" ;;
        esac
    done
    sort -u -o "$work/allowed" "$work/allowed"
    sort -u "$work/forbidden" | comm -23 - "$work/allowed" >"$work/forbidden.only"
    comm -12 "$work/$layer.undefined" "$work/forbidden.only" >"$work/violations"
    if [ -s "$work/violations" ]; then
        failed=1
        echo "The layer $layer uses symbols of a layer it may not use:" >&2
        while read -r symbol; do
            shown=$(printf '%s\n' "$symbol" | c++filt)
            owners=""
            for other in "$@"; do
                name=${other%%=*}
                if grep -qxF -- "$symbol" "$work/$name.defined"; then owners="$owners $name"; fi
            done
            echo "  $shown (defined in:$owners)" >&2
        done <"$work/violations"
    fi
done
[ "$failed" -eq 0 ] || exit 1
touch "$stamp"
