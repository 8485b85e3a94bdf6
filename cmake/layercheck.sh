#!/usr/bin/env bash
# The build-time half of the layer check (cmake/layering.cmake writes the
# table it reads):
#
#   layercheck.sh build TABLE TREE BINDIR NM
#       fails on an #include whose path has a ".." in it anywhere in TREE (a
#       relative path reaches past the headers a target may see), and on a
#       library that calls a function or uses a variable defined in a library
#       of a layer it may not use (the link of the programs would take it from
#       whatever else they link, and the layering would be lost);
#   layercheck.sh doc TABLE DOC
#       fails when the table of layers in DOC (Markdown) does not have one row
#       for each of the table's layers, each with exactly the layers it may use.
#
# TABLE holds one record a line: "table FILE" (where the layers are declared),
# "layer NAME ALL|SOME USED..." (from the bottom up), "path PATH LAYER" (PATH
# relative to the tree) and "target NAME LAYER ARCHIVE".
set -euo pipefail

# The layer of a path relative to the tree: the longest PATH that holds it.
layerof() {
  awk -v want="$1" '$1 == "path" {
      p = $2 "/"
      if (substr(want "/", 1, length(p)) == p && length(p) > best) { best = length(p); layer = $3 }
    }
    END { print (layer == "" ? "outside every layer" : layer) }' "$table"
}

# Every #include "x/../y" or <../y> in the tree's C and C++ sources.
relativeincludes() {
  local bad=0 hit file line text inc resolved
  while IFS= read -r hit; do
    file=${hit%%:*}; hit=${hit#*:}
    line=${hit%%:*}; text=${hit#*:}
    inc=$(sed -E 's/^[^"<]*["<]([^">]*)[">].*/\1/' <<<"$text")
    file=$(realpath -m --relative-to="$tree" "$file")
    resolved=$(realpath -m --relative-to="$tree" "$tree/$(dirname "$file")/$inc")
    echo "layers: $file:$line includes \"$inc\" by a relative path: $file (layer $(layerof "$file"))" \
         "reaches $resolved (layer $(layerof "$resolved")) past the headers the build lets it see." \
         "Include headers by their path from the top of the tree (\"$resolved\"), and only those" \
         "of the layers $(layerof "$file") may use ($source)." >&2
    bad=1
  done < <(find "$tree" \( -path "$tree/build" -o -path "$tree/.git" -o -path "$bindir" \) -prune -o \
                -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \
                           -o -name '*.inc' \) -print0 |
           xargs -0 -r grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]*/)?\.\.[/">]' || true)
  return $bad
}

# Every symbol a checked library leaves undefined that only libraries of
# layers it may not use define (strong definitions only: inline functions
# and templates are defined weakly wherever they are used).
upwardcalls() {
  local records
  records=$(mktemp)
  trap 'rm -f "$records"' RETURN
  awk '$1 == "target" { print $2, $4 }' "$table" | while read -r name archive; do
    "$nm" -g -P -A "$archive" 2>/dev/null | awk -v lib="$name" '
      NF >= 3 {
        obj = $1; sub(/^.*\[/, "", obj); sub(/\]:$/, "", obj)
        if ($3 == "U") print "use", lib, obj, $2
        else if ($3 ~ /^[TDBRGS]$/) print "def", lib, $2
      }'
  done >"$records"
  awk -v table="$table" '
    BEGIN {
      while ((getline l < table) > 0) {
        n = split(l, f, " ")
        if (f[1] == "layer") {
          all[f[2]] = (f[3] == "ALL"); rank[f[2]] = ++layers
          for (i = 4; i <= n; i++) uses[f[2], f[i]] = 1
        } else if (f[1] == "target") layer[f[2]] = f[3]
      }
    }
    $1 == "def" { defs[$3] = defs[$3] " " $2; own[$2, $3] = 1; next }
    $1 == "use" { n++; ulib[n] = $2; uobj[n] = $3; usym[n] = $4 }
    END {
      for (i = 1; i <= n; i++) {
        lib = ulib[i]; sym = usym[i]; from = layer[lib]
        if (all[from] || (lib, sym) in own || !(sym in defs)) continue
        k = split(defs[sym], by, " "); ok = 0
        for (j = 1; j <= k; j++) if (layer[by[j]] == from || (from, layer[by[j]]) in uses) ok = 1
        if (!ok && !((lib, sym) in seen)) {
          seen[lib, sym] = 1
          print lib, from, by[1], layer[by[1]], (rank[layer[by[1]]] > rank[from] ? "above" : "below"), uobj[i], sym
        }
      }
    }' "$records"
}

build() {
  local status=0 calls lib from to tolayer where obj sym usable
  relativeincludes || status=1
  calls=$(upwardcalls)
  if [ -n "$calls" ]; then
    while read -r lib from to tolayer where obj sym; do
      usable=$(awk -v l="$from" '$1 == "layer" && $2 == l {
          s = ""; for (i = 4; i <= NF; i++) s = s (i > 4 ? ", " : "") $i; print s }' "$table")
      echo "layers: $lib (layer $from) calls into $to (layer $tolayer, $where it), a layer $from may" \
           "not use: $obj uses $(c++filt "$sym"), defined in $to. Layer $from may use only" \
           "${usable:-no other layer} ($source). Move what it needs down into a layer it uses, or have the layer" \
           "above hand it down through a hook it sets (as setfatalpath() and setbeforewait() do)." >&2
    done <<<"$calls"
    status=1
  fi
  return $status
}

# The layers of the table, each with what it may use, as "name: used used
# ..." with the used layers sorted, one line a layer in name order.
tablerows() {
  awk '$1 == "layer" {
      line = $2 ":"
      n = split("", u)
      for (i = 4; i <= NF; i++) u[++n] = $i
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (u[j] < u[i]) { t = u[i]; u[i] = u[j]; u[j] = t }
      for (i = 1; i <= n; i++) line = line " " u[i]
      rows[++count] = line
    }
    END { for (i = count; i >= 1; i--) print rows[i] }' "$table" | sort
}

# The same from the Markdown table under "## Layers": the first column`s
# `name`, and the `names` in the last column ("every layer below" for ALL).
docrows() {
  awk -v table="$table" '
    BEGIN {
      while ((getline l < table) > 0) {
        n = split(l, f, " ")
        if (f[1] == "layer" && f[3] == "ALL") { below = ""; for (i = 4; i <= n; i++) below = below " " f[i]; all[f[2]] = below }
      }
    }
    /^## / { inside = ($0 == "## Layers") }
    inside && /^\|/ {
      n = split($0, cell, "|")
      first = cell[2]; last = cell[n - 1]
      if (!match(first, /`[^`]+`/)) next
      name = substr(first, RSTART + 1, RLENGTH - 2)
      used = ""
      if (name in all && last ~ /every layer below/) used = all[name]
      else while (match(last, /`[^`]+`/)) { used = used " " substr(last, RSTART + 1, RLENGTH - 2); last = substr(last, RSTART + RLENGTH) }
      k = split(used, u, " ")
      for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (u[j] < u[i]) { t = u[i]; u[i] = u[j]; u[j] = t }
      line = name ":"
      for (i = 1; i <= k; i++) line = line " " u[i]
      print line
    }' "$doc" | sort
}

doc() {
  if ! diff <(tablerows) <(docrows) >/dev/null; then
    echo "layers: the table under \"## Layers\" in $doc differs from $source." \
         "Each row's first column names the layer (\`name\`) and its last the layers it may use" \
         "(\`name\`, ...), one row a layer; as the table has them (< table, > $doc):" >&2
    diff <(tablerows) <(docrows) >&2 || true
    return 1
  fi
}

# What the build-time check reads, as one line: the sources of the tree and
# the checked archives (names, sizes and times), the table and this script.
fingerprint() {
  {
    find "$tree" \( -path "$tree/build" -o -path "$tree/.git" -o -path "$bindir" \) -prune -o \
         -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \
                    -o -name '*.inc' \) -printf '%p %s %T@\n'
    awk '$1 == "target" { print $4 }' "$table" | xargs -r stat -c '%n %s %.9Y' --
    cat "$table" "$0"
  } | cksum
}

mode=$1 table=$2
source=$(awk '$1 == "table" { print $2 }' "$table")
case "$mode" in
  build) tree=$3 bindir=$4 nm=$5
         # Skipped when nothing it reads has changed since it last passed, so a
         # build with nothing to do stays as quick as make alone.
         seen=$bindir/layers/checked
         now=$(fingerprint)
         [ -f "$seen" ] && [ "$(cat "$seen")" = "$now" ] && exit 0
         build
         printf '%s\n' "$now" >"$seen" ;;
  doc)   doc=$3; doc ;;
  *) echo "layercheck.sh: unknown mode $mode" >&2; exit 2 ;;
esac
