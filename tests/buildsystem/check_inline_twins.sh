#!/bin/sh
# A function defined inline (in a header, or constexpr) in one unit and out of line in another
# under the same name is two functions the linker takes for one: which body a call runs then
# depends on what the optimiser inlined, and an unoptimised build may call the other one. This
# check lists every such name among the object files under the folders given.
#
# Out-of-line definitions are the strong text symbols (nm: T). Inline ones are the weak text
# symbols (W, an inline function's emitted copy) and the functions the debug information
# records as declared inline (DW_AT_inline 2 or 3), which also names those that were inlined
# everywhere and left no symbol. A name with both, in two object files, is reported.
#
# Run: check_inline_twins.sh <folder>...  or  check_inline_twins.sh <file listing object files>
# (exit 1 with the names found, 0 when there are none, 2 when it cannot look, 77 when it found
# none in objects compiled without debug information, as a Release build compiles them: the
# inline half of a pair inlined everywhere is then invisible, so finding none proves nothing).
set -eu
[ $# -gt 0 ] || { echo "usage: check_inline_twins.sh <folder>... | <object list>" >&2; exit 2; }
for tool in nm readelf c++filt; do
  command -v $tool >/dev/null || { echo "$tool is missing (binutils)" >&2; exit 2; }
done
objects=$(mktemp)
records=$(mktemp)
found=$(mktemp)
trap 'rm -f "$objects" "$records" "$found"' EXIT
if [ $# -eq 1 ] && [ -f "$1" ]; then
  while IFS= read -r o; do [ -n "$o" ] && [ -f "$o" ] && echo "$o"; done <"$1" | sort -u >"$objects"
else
  find "$@" -name '*.o' -type f | sort >"$objects"
fi
[ -s "$objects" ] || { echo "no object files under $*" >&2; exit 2; }

{
  # "S file name" for a strong text symbol, "I file name" for a weak one.
  xargs nm --defined-only -A <"$objects" 2>/dev/null |
    awk '{ split($1, f, ":"); if ($2 == "T") print "S", f[1], $3; else if ($2 == "W") print "I", f[1], $3 }'
  # "D file name" for every subprogram declared inline, its name taken from the DIE itself or
  # from the declaration an out-of-class definition refers back to.
  xargs readelf --debug-dump=info <"$objects" 2>/dev/null |
    grep -E '^File: |DW_TAG_|DW_AT_(linkage_name|MIPS_linkage_name|inline|spec[a-z]+)' |
    awk '
      function flush() {
        if (off != "") {
          if (name != "") link[file, off] = name
          if (tag == "DW_TAG_subprogram" && inl) {
            if (name != "") print "D", file, name
            else if (decl != "") pending[++np] = file SUBSEP decl
          }
        }
        off = ""; name = ""; decl = ""; inl = 0; tag = ""
      }
      /^File: / { flush(); file = $2; next }
      /DW_TAG_/ {
        flush()
        match($0, /<[0-9a-f]+><[0-9a-f]+>/); d = substr($0, RSTART, RLENGTH)
        sub(/^<[0-9a-f]+></, "", d); sub(/>$/, "", d); off = "0x" d
        match($0, /DW_TAG_[a-z_]+/); tag = substr($0, RSTART, RLENGTH)
        next
      }
      /DW_AT_(MIPS_)?linkage_name/ { name = $NF; next }
      /DW_AT_inline/ { for (i = 1; i <= NF; ++i) if ($i ~ /^[0-9]+$/) { inl = ($i == 2 || $i == 3); break }; next }
      /DW_AT_spec[a-z]+/ { match($0, /<0x[0-9a-f]+>/); decl = substr($0, RSTART + 1, RLENGTH - 2); next }
      END {
        flush()
        for (i = 1; i <= np; ++i) {
          split(pending[i], p, SUBSEP)
          if ((p[1], p[2]) in link) print "D", p[1], link[p[1], p[2]]
        }
      }'
} >"$records"
awk '
  $1 == "S" { strong[$3] = strong[$3] " " $2; next }
  $1 == "I" || $1 == "D" { if (!(($3, $2) in seen)) { seen[$3, $2] = 1; inline[$3] = inline[$3] " " $2 } }
  END {
    for (n in strong) {
      if (!(n in inline)) continue
      split(inline[n], files, " ")
      for (k in files) if (index(strong[n] " ", " " files[k] " ") == 0) { print n "\t" strong[n] "\t|" inline[n]; break }
    }
  }' "$records" | sort >"$found"

if [ -s "$found" ]; then
  count=$(wc -l <"$found")
  echo "$count function(s) defined both inline and out of line:"
  while IFS="$(printf '\t')" read -r name strong inline; do
    echo "  $(echo "$name" | c++filt): out of line in$strong; inline in${inline#|}"
  done <"$found"
  exit 1
fi
# Without debug information only the inline copies left as weak symbols were seen: finding none
# of them proves nothing.
grep -q '^D ' "$records" || { echo "no inline function in the debug information: build with -g" >&2; exit 77; }
echo "no function is defined both inline and out of line ($(wc -l <"$objects") object files)"
