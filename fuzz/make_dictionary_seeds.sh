#!/bin/sh
# Writes the seed corpus of the word-dictionary reader (fuzz/corpus/dictionary/): a small
# English dictionary and a small French one (accented letters, which the graph stores as a
# base letter and a mark, and the oe ligature), each built by vuvoze_wdcbuild from a few words.
#   fuzz/make_dictionary_seeds.sh build/tools/vuvoze_wdcbuild
set -eu
wdcbuild=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)/corpus/dictionary
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%s\n' dog horse house known singing well >"$work/english"
printf '%s\n' cœur école étoile homme jour >"$work/french"
mkdir -p "$here"
"$wdcbuild" english "$work/english" "$here/english-small.wdc" >/dev/null
"$wdcbuild" french "$work/french" "$here/french-small.wdc" >/dev/null
