#!/usr/bin/env bash
# After a test run: the processes it left behind. The test command marks its
# environment with NAME=VALUE, which everything it starts inherits; this
# finds every process that still carries the mark, other than the PIDs
# given. It gives them a few seconds to end by themselves (Wine's server
# lingers briefly after its last program), then names what is left, kills
# it and fails.
#
#   scripts/leftovers.sh NAME=VALUE [PID...]
#
# Run it without the mark in its own environment (env -u NAME), or it finds
# its own commands.
set -uo pipefail
[ $# -ge 1 ] && [[ "$1" == *=* ]] || { echo "usage: $0 NAME=VALUE [PID...]" >&2; exit 2; }
mark=$1
shift
spared=" $* $$ "

marked() {
    local file pid
    # One grep over every environment: NUL-separated entries, whole ones.
    grep -lszxF -- "$mark" /proc/[0-9]*/environ | while read -r file; do
        pid=${file#/proc/}
        pid=${pid%/environ}
        [[ "$spared" == *" $pid "* ]] || echo "$pid"
    done
}

left=()
for _ in $(seq 30); do
    mapfile -t left < <(marked)
    [ ${#left[@]} -eq 0 ] && exit 0
    sleep 0.5
done

echo "The tests left ${#left[@]} process(es) running:" >&2
for pid in "${left[@]}"; do
    command=$(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline")
    echo "  $pid $(cat "/proc/$pid/comm" 2>/dev/null): ${command% }" >&2
done
kill -KILL "${left[@]}" 2>/dev/null
exit 1
