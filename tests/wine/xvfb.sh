# Sourced. vx_start_xvfb DIR: starts Xvfb on a display of its own and exports DISPLAY; the server's
# pid goes to vx_xvfb_pid. -displayfd lets Xvfb pick a free number itself: xvfb-run -a races for
# numbers when tests run in parallel. The screen is 1024x768 so that layouts are the same everywhere.
# shellcheck shell=bash
vx_start_xvfb() {
  local dir=$1
  rm -f "$dir/display"
  exec 3> "$dir/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -auth /dev/null >/dev/null 2>&1 &
  vx_xvfb_pid=$!
  for _ in $(seq 1 200); do [ -s "$dir/display" ] && break; sleep 0.05; done
  exec 3>&-
  export DISPLAY=:$(tr -dc 0-9 < "$dir/display")
}
