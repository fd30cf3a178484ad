#!/usr/bin/env bash
# scripts/servers start and stop in a folder of their own: while the servers run, DIR/env holds
# the PostgreSQL password readable by its owner only and no process shows it in its arguments;
# after the stop no file under DIR holds it, DIR/env included.
set -uo pipefail
servers=$1
dir=$(mktemp -d /tmp/pl-servers-XXXXXX)
trap '"$servers" stop "$dir" >/dev/null 2>&1; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$servers" start "$dir" || fail "scripts/servers start failed"
password=$(sed -n 's/^PL_PG_PASSWORD=//p' "$dir/env")
[ -n "$password" ] || fail "no PL_PG_PASSWORD in $dir/env: the PostgreSQL server did not start"
mode=$(stat -c %a "$dir/env")
[ "$mode" = 600 ] || fail "$dir/env has mode $mode, not 600"
# Shell matching only, so that the check itself puts the password in no process's arguments.
for cmdline in /proc/[0-9]*/cmdline; do
  { args=$(tr '\0' ' ' <"$cmdline"); } 2>/dev/null || continue
  [[ $args == *"$password"* ]] && fail "a process shows the password in its arguments: ${cmdline%/cmdline}"
done

state=$(readlink -f "$dir/postgresql") # a folder elsewhere when the server's user cannot write DIR
"$servers" stop "$dir" || fail "scripts/servers stop failed"
[ ! -e "$dir/env" ] || fail "$dir/env is left after the stop"
[ ! -e "$state" ] || fail "the server's folder $state is left after the stop"
while IFS= read -r -d '' file; do
  [[ $(tr '\0' ' ' <"$file") == *"$password"* ]] && fail "$file holds the password after the stop"
done < <(find "$dir" -type f -print0)
echo "PASS: the password lived only in $dir/env, and only while the servers ran"
