#!/usr/bin/env bash
# The web build's computeFrame against the native one, in one run: the same
# timing program (bench/frame_speed.cpp) built natively and as wasm, run
# alternately under node and natively, several rounds, over the same seeded
# frames. Prints per setting the native and the wasm time per frame (the
# median over the rounds of each run's median frame) and their ratio, and
# fails where the two builds' frames differ.
#
#   bench/wasm_speed.sh [--rounds N] [--from F] [--to T] [--native DIR] [--web DIR]
#
# DIR/frame_speed from the native build (default build/, target frame_speed),
# DIR/frame_speed.js with its .wasm from the web build (default build-web/,
# target frame_speed_wasm).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
rounds=7 from=200 to=1200 native=$here/build web=$here/build-web
while [ $# -gt 0 ]; do
    case $1 in
    --rounds) rounds=$2 ;;
    --from) from=$2 ;;
    --to) to=$2 ;;
    --native) native=$2 ;;
    --web) web=$2 ;;
    *)
        echo "usage: bench/wasm_speed.sh [--rounds N] [--from F] [--to T] [--native DIR] [--web DIR]" >&2
        exit 2
        ;;
    esac
    shift 2
done
missing() {
    echo "wasm_speed: no $1 (cmake --build $2 --target $3)" >&2
    exit 1
}
[ -x "$native/frame_speed" ] || missing "$native/frame_speed" "$native" frame_speed
[ -f "$web/frame_speed.js" ] || missing "$web/frame_speed.js" "$web" frame_speed_wasm

scenes="defaults desktop"
runNative() { "$native/frame_speed" --scene "$1" --from "$from" --to "$to"; }
runWasm() { node --no-experimental-fetch "$web/frame_speed.js" --scene "$1" --from "$from" --to "$to"; }
# field NAME LINE: the value after NAME in a frame_speed line.
field() { awk -v name="$1" '{ for (i = 1; i < NF; ++i) if ($i == name) print $(i + 1) }' <<<"$2"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A times digests sizes
for ((round = 1; round <= rounds; ++round)); do
    for scene in $scenes; do
        # Alternate which build goes first, so neither always runs on a cold machine.
        if ((round % 2)); then order="native wasm"; else order="wasm native"; fi
        for build in $order; do
            if [ "$build" = native ]; then line=$(runNative "$scene"); else line=$(runWasm "$scene"); fi
            times[$scene.$build]+="$(field frame_us "$line") "
            digests[$scene.$build]=$(field digest "$line")
            sizes[$scene]="$(field size "$line"), $(field particles "$line") particles"
        done
    done
done

echo "frames $from..$to, median of $rounds rounds; node $(node --version)"
echo
echo "| setting | native µs/frame | wasm µs/frame | wasm / native |"
echo "|---|---|---|---|"
status=0
for scene in $scenes; do
    n=$(tr ' ' '\n' <<<"${times[$scene.native]}" | grep . | median)
    w=$(tr ' ' '\n' <<<"${times[$scene.wasm]}" | grep . | median)
    ratio=$(awk -v n="$n" -v w="$w" 'BEGIN { print w / n }')
    printf '| %s (%s) | %.1f | %.1f | %.2f |\n' "$scene" "${sizes[$scene]}" "$n" "$w" "$ratio"
    if [ "${digests[$scene.native]}" != "${digests[$scene.wasm]}" ]; then
        echo "wasm_speed: $scene: the builds' frames differ" \
            "(digest ${digests[$scene.native]} native, ${digests[$scene.wasm]} wasm)" >&2
        status=1
    fi
done
exit $status
