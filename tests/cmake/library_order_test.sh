#!/bin/sh
# The product's static libraries, given bottom first, link in one direction:
# no library refers to a symbol that only a library above it defines. GNU ld
# reads each archive once, in link order, so a reference upwards fails to link
# there even where lld (which forgives the order) links it.
#
# library_order_test.sh <library.a>...   (the lowest first)
set -eu
# Named as a test runner's folder, so that the test command sweeps it should
# this be killed outright; stopped by a signal, it removes it itself.
. "$(dirname "$0")/../scratch-folder.sh"
work=$(scratch_folder vexmore-test)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

index=0
for library in "$@"; do
    index=$((index + 1))
    if [ ! -f "$library" ]; then
        echo "no library at $library"
        exit 1
    fi
    # Strong definitions only: a weak one (an inline function, a template) is in
    # every archive that uses it and never decides the order.
    nm --defined-only "$library" | awk '$2 ~ /^[TDBR]$/ { print $3 }' | sort -u > "$work/defined.$index"
    nm --undefined-only "$library" | awk '{ print $NF }' | sort -u > "$work/needed.$index"
    echo "$library" > "$work/name.$index"
done

status=0
count=$index
lower=1
while [ "$lower" -le "$count" ]; do
    upper=$((lower + 1))
    while [ "$upper" -le "$count" ]; do
        comm -12 "$work/needed.$lower" "$work/defined.$upper" > "$work/upwards"
        if [ -s "$work/upwards" ]; then
            echo "$(basename "$(cat "$work/name.$lower")") needs $(basename "$(cat "$work/name.$upper")"), which links above it:"
            c++filt < "$work/upwards" | head -20 | sed 's/^/    /'
            status=1
        fi
        upper=$((upper + 1))
    done
    lower=$((lower + 1))
done
exit $status
