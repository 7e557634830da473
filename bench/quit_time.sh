#!/usr/bin/env bash
# How long the game takes from the window's close to the end of its process,
# with the record saved. Median (and range) of RUNS runs, default 7, in each
# state:
#
#   idle     the bare main screen, in a window
#   video    a rewarded video playing (the rain's), in a window
#   request  a feedback post in flight to a service that never answers,
#            headless, stopped by SIGTERM (the e-mail confirmation is too
#            long a way to click through a window; the shutdown after the
#            frame loop is the same one)
#
# The window is closed as a window manager closes it (WM_DELETE_WINDOW, by
# build/bench/zavrel_window_probe); the clock starts before the probe is
# started and stops when the shell has reaped the game, so both are inside
# the figure. The floor row is that overhead alone: the probe run against
# no window and a sleeping process stopped and reaped. Each run starts from a copy of a returning player's record
# (the tutorial played through by scripts/demo.script) and must leave a
# PlayerData.json written after the close.
#
# Builds nothing: run ./scripts/build.sh first. Without a display it runs
# itself inside a virtual one (xvfb-run).
#
#   bench/quit_time.sh [RUNS]
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$repo/build}"
game="$build/app/zavrel"
probe="$build/bench/zavrel_window_probe"
runs="${1:-7}"
for tool in "$game" "$probe"; do
    if [[ ! -x "$tool" ]]; then
        echo "quit_time.sh: no $tool (run ./scripts/build.sh)" >&2
        exit 2
    fi
done
if [[ -z "${DISPLAY:-}" ]]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/zavrel-quit-XXXXXX")"
listener=""
cleanup() {
    [[ -n "$listener" ]] && kill "$listener" 2>/dev/null || true
    [[ -n "${KEEP:-}" ]] || rm -rf "$work"; [[ -n "${KEEP:-}" ]] && echo "kept $work" >&2
}
trap cleanup EXIT

# A returning player: the demo plays the tutorial, then the last step is
# marked done so nothing of the tutorial lies over the main screen.
mkdir -p "$work/demo"
(cd "$work/demo" && "$game" --headless --data-dir "$work/seed" --script "$repo/scripts/demo.script" > /dev/null 2>&1)
sed -i 's/"guideState": [0-9]*/"guideState": 9/' "$work/seed/PlayerData.json"

# The request state's assets: the shipped ones, posting to the silent service.
port=$((20000 + RANDOM % 20000))
cp -r "$repo/assets" "$work/assets"
sed -i "s|\"feedbackBaseUrl\": *\"[^\"]*\"|\"feedbackBaseUrl\": \"http://127.0.0.1:$port\"|" "$work/assets/Settings.json"
mkfifo "$work/requests"
"$probe" listen "$port" > "$work/requests" &
listener=$!
exec 3< "$work/requests"
read -r -t 5 line <&3 && [[ "$line" == listening ]] || { echo "quit_time.sh: the silent service did not start" >&2; exit 1; }

cat > "$work/request.script" << 'EOF'
wait 3.5
click MainUIWindow//gmClickTarget
click MainUIWindow//gmClickTarget
click MainUIWindow//gmClickTarget
click MainUIWindow//gmClickTarget
click MainUIWindow//gmClickTarget
click MainUIWindow//gmClickTarget
click MainUIWindow//gmClickTarget
click MainUIWindow//gmClickTarget
click MainUIWindow//gmClickTarget
click MainUIWindow//gmClickTarget
wait 0.6
click GMWindow//btn_addMoney1000
click GMWindow//btn_close
wait 0.6
click MoneyWindow//cashOut
wait 1.5
click CashOutWindow//chooseCardsParent/paypal
wait 1
click CashOutWindow//redeemUI/list/content/item0/stateNone/RedeemBtn
wait 1
type CashOutWindow//confirmUI/emailGo/inputField_box/inputField player@gmail.com
type CashOutWindow//confirmUI/emailGo/inputField_confirm_box/inputField_confirm player@gmail.com
click CashOutWindow//confirmUI/emailGo/btn_ok
wait 3600
EOF

now() { echo "${EPOCHREALTIME/[.,]/}"; } # microseconds

# A click at a point of the 720x1280 screen, in the window's own points.
click() {
    local size width height
    size="$("$probe" size Zavrel)"
    width="${size% *}"
    height="${size#* }"
    "$probe" click Zavrel $(($1 * width / 720)) $(($2 * height / 1280))
}

# One run of STATE; prints the microseconds from the close to the end.
run() {
    local state="$1" data="$work/data-$1" marker="$work/closing"
    if [[ "$state" == floor ]]; then
        sleep 30 &
        pid=$!
        start=$(now)
        "$probe" close NoSuchWindow || true
        kill -TERM "$pid"
        wait "$pid" || true
        end=$(now)
        echo $((end - start))
        return 0
    fi
    rm -rf "$data"
    cp -r "$work/seed" "$data"
    local pid start end
    if [[ "$state" == request ]]; then
        "$game" --assets "$work/assets" --data-dir "$data" --script "$work/request.script" > "$work/game.log" 2>&1 &
        pid=$!
        read -r -t 30 line <&3 && [[ "$line" == request ]] || { echo "quit_time.sh: no request arrived" >&2; kill "$pid"; return 1; }
        sleep 0.5
        # The file clock ticks coarsely: a save in the same tick would not
        # count as newer.
        touch "$marker"
        sleep 0.02
        start=$(now)
        kill -TERM "$pid"
    else
        SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" "$game" --data-dir "$data" > "$work/game.log" 2>&1 &
        pid=$!
        "$probe" wait Zavrel 20 || { echo "quit_time.sh: the window did not open" >&2; kill "$pid"; return 1; }
        sleep 4 # the loading bar, then the main screen
        if [[ "$state" == video ]]; then
            click 110 1200 # the rain button
            sleep 0.6
            click 360 760 # its "watch" button
            sleep 1.5
        fi
        # The file clock ticks coarsely: a save in the same tick would not
        # count as newer.
        touch "$marker"
        sleep 0.02
        start=$(now)
        "$probe" close Zavrel
    fi
    wait "$pid" || true
    end=$(now)
    if [[ ! "$data/PlayerData.json" -nt "$marker" ]] || ! grep -q "Zavrel stopped" "$data/zavrel.log"; then
        echo "quit_time.sh: $state: the record was not saved at the end" >&2
        return 1
    fi
    if [[ "$state" == video ]] && ! grep -q "onRewardedVideoAdPlayStart" "$data/analytics.jsonl" "$work/game.log" 2> /dev/null; then
        echo "quit_time.sh: video: no video was playing" >&2
        return 1
    fi
    echo $((end - start))
}

printf "%-8s %8s %8s %8s   (ms, %d runs, close to process end)\n" state median min max "$runs"
for state in floor idle video request; do
    times=()
    for ((i = 0; i < runs; i++)); do
        t="$(run "$state")" || exit 1
        times+=("$t")
    done
    sorted=($(printf "%s\n" "${times[@]}" | sort -n))
    ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }
    printf "%-8s %8s %8s %8s\n" "$state" "$(ms "${sorted[$((runs / 2))]}")" "$(ms "${sorted[0]}")" "$(ms "${sorted[$((runs - 1))]}")"
done
