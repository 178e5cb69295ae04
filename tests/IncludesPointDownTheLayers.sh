#!/usr/bin/env bash
# Fails when a file includes a header of a layer above its own, or when a core
# folder includes Qt. Each folder is one library; a folder's subfolders are
# libraries of their own, so only its own files are its layer.
set -uo pipefail
cd "${1:?usage: $0 <source folder>}"

# folder | the folders its files may include, besides its own
layers=(
  "platform|"
  "parameters|platform"
  "link|platform parameters"
  "machines|platform parameters link"
  "libs/toolkit|platform"
  "libs/quelt|platform libs/toolkit"
  "libs/kaldren|platform libs/toolkit"
  "libs/kaldren2|platform libs/toolkit libs/kaldren"
  "tuning|platform parameters"
  "tuning/operations|platform parameters link machines tuning libs/kaldren libs/kaldren2 libs/quelt"
  "document|platform parameters link machines"
  "setup|platform parameters link machines"
  "app|platform parameters link machines tuning tuning/operations document setup libs/kaldren libs/kaldren2 libs/quelt"
  "document/windows|platform parameters link machines tuning tuning/operations document setup app"
  "setup/windows|platform parameters link machines tuning tuning/operations document setup app document/windows"
  "tuning/windows|platform parameters link machines tuning tuning/operations document setup app document/windows setup/windows libs/kaldren libs/kaldren2 libs/quelt"
)
core="platform parameters link machines libs/toolkit libs/quelt libs/kaldren libs/kaldren2 tuning tuning/operations document setup"

failures=0
for entry in "${layers[@]}"; do
  folder=${entry%%|*}
  allowed="$folder ${entry#*|}"
  for file in "$folder"/*.cpp "$folder"/*.h; do
    [ -e "$file" ] || continue
    while IFS= read -r included; do
      target=${included%/*}
      ok=0
      for a in $allowed; do [ "$target" = "$a" ] && ok=1; done
      if [ $ok -eq 0 ]; then
        echo "$file includes $included, above its layer"
        failures=$((failures + 1))
      fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\/[^"]*\)".*/\1/p' "$file")
    if [[ " $core " == *" $folder "* ]] && grep -Eq '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$file"; then
      echo "$file is core and includes Qt"
      failures=$((failures + 1))
    fi
  done
done
echo "$failures includes out of their layers"
[ $failures -eq 0 ]
