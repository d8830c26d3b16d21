#!/bin/sh
# Makes on the Unix side the trees that a program under Wine cannot make:
# names that differ only in case, and symbolic links to directories, which
# Wine lists as directory links. Every file holds its own name and a ";".
set -eu
root=$1
rm -rf "$root"
mkdir -p "$root/cases" "$root/links/top/sub" "$root/links/other"
for name in b.txt a.txt B.txt A.txt; do
    printf '%s;' "$name" >"$root/cases/$name"
done
for file in top/a.txt top/sub/b.txt other/o.txt; do
    printf '%s;' "$(basename "$file")" >"$root/links/$file"
done
ln -s .. "$root/links/top/sub/up"
ln -s . "$root/links/top/sub/self"
ln -s ../../other "$root/links/top/sub/side"
