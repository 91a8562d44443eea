#!/usr/bin/env bash
# How much of one core an idle game takes: a menu of a few panels that only
# redraws, with vsync requested, on a private Xvfb display, where the driver
# does not hold frames back. Runs, one after the other and several rounds:
#   karvel paced    vsync requested, the frame loop waits out each refresh
#   karvel unpaced  vsync off, so every frame runs at once (what a game
#                   requesting vsync got before the loop paced itself)
#   love            LÖVE 11.4 with the same menu and vsync requested
# and prints each one's share of one core (user + system time of all its
# threads over wall time) and the frames per second the game counted.
#
#   tools/bench-idle-cpu.sh [build dir] [seconds per run] [rounds]
set -euo pipefail
build_dir=${1:-build}
seconds=${2:-5}
rounds=${3:-3}
karvel=$(realpath "$build_dir/karvel")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/karvel-idle.XXXXXX")
trap 'rm -rf "$work"' EXIT

menu_game() {  # directory, vsync
  mkdir -p "$1"
  cat >"$1/config.lua" <<LUA
kr.config.short_name = "idlebench"
kr.config.vsync = $2
LUA
  cat >"$1/main.lua" <<'LUA'
local menu = kr.Layer()
for i = 1, 4 do
  local y = 0.6 - i * 0.3
  menu:Insert(kr.Tint(kr.Rect(-0.6, y - 0.1, 0.6, y + 0.1), 0.2, 0.3 + i * 0.1, 0.6, 1))
end
kr.root.child = menu
local t = 0
function kr.Advance(dt)
  kr.ExecuteActions(dt)
  t = t + dt
  if t >= 1 then
    t = t - 1
    log("fps " .. kr.GetFPS())
  end
end
LUA
}

love_game() {  # directory
  mkdir -p "$1"
  cat >"$1/conf.lua" <<'LUA'
function love.conf(t) t.window.vsync = 1; t.window.width = 960; t.window.height = 640 end
LUA
  cat >"$1/main.lua" <<'LUA'
local t = 0
function love.update(dt)
  t = t + dt
  if t >= 1 then t = t - 1; io.stderr:write("fps " .. love.timer.getFPS() .. "\n") end
end
function love.draw()
  for i = 1, 4 do
    love.graphics.setColor(0.2, 0.3 + i * 0.1, 0.6, 1)
    love.graphics.rectangle("fill", 288, 40 + i * 96, 384, 64)
  end
end
LUA
}

menu_game "$work/paced" true
menu_game "$work/unpaced" false
love_game "$work/love"
mkdir -p "$work/home"

ticks() {  # user + system clock ticks of a process, all threads
  awk '{print $14 + $15}' "/proc/$1/stat"
}

# Runs one program for the given seconds after a second of start-up; prints
# "<percent of one core> <last fps line>".
measure() {
  local log="$work/log" pid start end
  HOME="$work/home" "$@" 2>"$log" >/dev/null &
  pid=$!
  sleep 1
  start=$(ticks "$pid")
  sleep "$seconds"
  end=$(ticks "$pid")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  local fps
  fps=$(grep -o 'fps [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  echo "$(( (end - start) * 100 / $(getconf CLK_TCK) / seconds )) ${fps:-?}"
}

run_all() {
  local have_love=$1
  printf '%-16s %8s %6s\n' run "% core" fps
  for round in $(seq 1 "$rounds"); do
    read -r cpu fps < <(measure "$karvel" "$work/paced")
    printf '%-16s %8s %6s\n' "paced #$round" "$cpu" "$fps"
    read -r cpu fps < <(measure "$karvel" "$work/unpaced")
    printf '%-16s %8s %6s\n' "unpaced #$round" "$cpu" "$fps"
    if [ "$have_love" = yes ]; then
      read -r cpu fps < <(measure love "$work/love")
      printf '%-16s %8s %6s\n' "love #$round" "$cpu" "$fps"
    fi
  done
}

export -f measure ticks run_all
have_love=no
command -v love >/dev/null && have_love=yes
export work seconds rounds karvel
"$here/with-xvfb.sh" bash -c "run_all $have_love"
