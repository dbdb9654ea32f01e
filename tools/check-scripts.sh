#!/usr/bin/env bash
# Checks every shell script of the repository with shellcheck: the *.sh files
# and the files that start with a shell's #! line. Any finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts=()
while IFS= read -r -d '' file; do
  if [[ $file == *.sh ]] || head -n 1 "$file" | grep -qE '^#!.*[/ ](ba|da)?sh$'; then
    scripts+=("$file")
  fi
done < <(git ls-files -z)
shellcheck "${scripts[@]}"
echo "shellcheck: ${#scripts[@]} scripts without findings"
