#!/usr/bin/env bash
# The playbook of examples/ansible as an administrator runs it, over ten
# simulated devices: Debian's ansible-core, a local connection and
# ansible.builtin.command in place of ansible.windows.win_command (the
# role's module is a variable; that collection is not in Debian), fbwfctl
# under Wine through tools/wine-run.sh, one stand-in state file a device.
# The first run changes every device, the second none, check mode changes
# nothing, a device given a mistaken document fails and is left exactly as
# it was, and check --expect then finds no drift.
set -euo pipefail
tool=$(realpath "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kx-fleet.XXXXXX")
trap '[ -n "${KEEP:-}" ] || rm -rf "$scratch"' EXIT
devices=10

fail() {
  printf '%s\n' "$@" >&2
  exit 1
}

windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# fbwfctl on device N (0 for the machine the document is made on).
on() {
  local n=$1
  shift
  FBWFSIM_STATE=$(windows_path "$scratch/device$n/state.txt") \
    FBWFCTL_JOURNAL=$(windows_path "$scratch/device$n/journal.json") \
    "$root/tools/wine-run.sh" "$tool" "$@"
}

for n in $(seq 0 "$devices"); do
  mkdir -p "$scratch/device$n"
done

# The site's document, made as an administrator makes one.
on 0 enable >/dev/null
on 0 setthreshold 128 >/dev/null
on 0 addvolume C: >/dev/null
on 0 addexclusion C: '\Logs' >/dev/null
on 0 export >"$scratch/site.json"
sed 's/"cacheThresholdMB"/"cacheTresholdMB"/' "$scratch/site.json" >"$scratch/typo.json"
cmp -s "$scratch/site.json" "$scratch/typo.json" && fail "the mistaken document is the site's"

{
  echo '[fbwf_devices]'
  for n in $(seq 1 "$devices"); do
    document=$scratch/site.json
    [ "$n" -eq 5 ] && document=$scratch/typo.json
    printf 'device%s fbwf_document=%s fbwf_environment=%s\n' "$n" "$document" \
      "'{\"FBWFSIM_STATE\": \"$(windows_path "$scratch/device$n/state.txt" | sed 's/\\/\\\\/g')\", \"FBWFCTL_JOURNAL\": \"$(windows_path "$scratch/device$n/journal.json" | sed 's/\\/\\\\/g')\"}'"
  done
  echo '[fbwf_devices:vars]'
  echo 'ansible_connection=local'
  echo 'ansible_python_interpreter=/usr/bin/python3'
  echo 'fbwf_command_module=ansible.builtin.command'
} >"$scratch/inventory.ini"
cat >"$scratch/vars.json" <<JSON
{"fbwfctl_command": ["$root/tools/wine-run.sh", "$tool"]}
JSON

# The play's recap: "changed" and "failed" of each device, one line each,
# "device1 1 0", in the order of sort.
play() {
  local rc=0
  # Ansible refuses to run in a locale that is not UTF-8, such as C.
  LC_ALL=C.UTF-8 ANSIBLE_NOCOLOR=1 ANSIBLE_LOCAL_TEMP="$scratch/ansible-local" ANSIBLE_REMOTE_TEMP="$scratch/ansible-remote" \
    ANSIBLE_RETRY_FILES_ENABLED=false ANSIBLE_FORKS=$devices \
    ansible-playbook -i "$scratch/inventory.ini" -e "@$scratch/vars.json" "$@" \
    "$root/examples/ansible/playbook.yml" >"$scratch/play.out" 2>&1 || rc=$?
  sed -n 's/^\(device[0-9]*\) *: .* changed=\([0-9]*\) .* failed=\([0-9]*\) .*/\1 \2 \3/p' "$scratch/play.out" | sort >"$scratch/recap"
  [ -s "$scratch/recap" ] || fail "ansible-playbook ($rc) wrote no recap:" "$(cat "$scratch/play.out")"
  cat "$scratch/recap"
}

# Every device's next session (and the cache), to tell whether a run changed it.
states() {
  for n in $(seq 1 "$devices"); do
    on "$n" export
  done
}

expected() {
  for n in $(seq 1 "$devices"); do
    if [ "$n" -eq 5 ]; then echo "device$n 0 1"; else echo "device$n $1 0"; fi
  done | sort
}

before=$(states)
device5=$(on 5 export)
recap=$(play --check)
[ "$recap" = "$(expected 1)" ] || fail "check mode reported:" "$recap" "instead of:" "$(expected 1)"
[ "$(states)" = "$before" ] || fail "check mode changed a device"

recap=$(play)
[ "$recap" = "$(expected 1)" ] || fail "the first run reported:" "$recap" "instead of:" "$(expected 1)"
for n in $(seq 1 "$devices"); do
  [ "$n" -eq 5 ] && continue
  on "$n" diff "$scratch/site.json" --exit-code >/dev/null || fail "device$n does not match the document after the run"
done
[ "$(on 5 export)" = "$device5" ] || fail "device5, given the mistaken document, changed"

recap=$(play)
[ "$recap" = "$(expected 0)" ] || fail "the second run reported:" "$recap" "instead of:" "$(expected 0)"

# After a restart the running session is the document's: no drift, no
# unprotected volume.
for n in $(seq 1 "$devices"); do
  [ "$n" -eq 5 ] && continue
  on "$n" sim restart >/dev/null
  out=$(on "$n" check --expect "$scratch/site.json") || fail "check --expect on device$n exited with $?:" "$out"
  case $out in "FBWF OK - overlay cache"*) ;; *) fail "check --expect on device$n said:" "$out" ;; esac
done
echo "ansible-playbook over $devices simulated devices: as expected"
