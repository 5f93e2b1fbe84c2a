#!/usr/bin/env bash
# Runs a test command on a private X display (Xvfb) with openbox as window manager.
#   run-under-x.sh --always COMMAND...   always with a display
#   run-under-x.sh TEST_BINARY ARGS...   a display only for the display tests (suites "*Gui"),
#                                        none for listing tests or for the headless ones
# The display server and the window manager end with the command. Several runs at once each get
# their own display: the server picks a free display number itself (-displayfd), so runs that
# start at the same moment never race for one and need not wait for each other.
set -uo pipefail

needs_x=0
if [ "${1:-}" = "--always" ]; then
  needs_x=1
  shift
else
  for arg in "$@"; do
    case "$arg" in
      --gtest_list_tests) needs_x=0; break ;;
      --gtest_filter=*Gui.*) needs_x=1 ;;
    esac
  done
fi
if [ "$needs_x" = 0 ]; then
  exec "$@"
fi

# How long the display and the window manager may take to come up: a minute, for a machine that
# is busy with other work.
limit=${MARLOWIN_X_START_SECONDS:-60}

export NO_AT_BRIDGE=1 GDK_BACKEND=x11
state=$(mktemp -d "${TMPDIR:-/tmp}/marlowin-x.XXXXXX")
xvfb=
wm=
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$state"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
# Settings the toolkit writes stay in the run's own folder (the file chooser's recent files too);
# its GSettings live in memory, so no run waits on or warns about a settings daemon.
export XDG_CONFIG_HOME="$state/config" XDG_CACHE_HOME="$state/cache" XDG_RUNTIME_DIR="$state/run"
export XDG_DATA_HOME="$state/data" GSETTINGS_BACKEND=memory
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# Only clients that hold the run's cookie may connect. The entry names no display number, so it
# holds for whichever display the server takes.
export XAUTHORITY="$state/Xauthority"
: >"$XAUTHORITY"
proto=$(printf '%s' MIT-MAGIC-COOKIE-1 | od -An -tx1 | tr -d ' \n')
echo "ffff 0000  0000  0012 $proto 0010 $(mcookie)" | xauth -q -f "$XAUTHORITY" nmerge - 2>/dev/null

# The server writes its display number to the file once it accepts connections.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -auth "$XAUTHORITY" 3>"$state/display" \
  >"$state/xvfb.log" 2>&1 &
xvfb=$!
display=
end=$((SECONDS + limit))
while [ "$SECONDS" -lt "$end" ]; do
  if read -r display 2>/dev/null <"$state/display" && [ -n "$display" ]; then
    break
  fi
  display=
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
if [ -z "$display" ]; then
  if kill -0 "$xvfb" 2>/dev/null; then
    echo "run-under-x: Xvfb did not take a display within $limit s" >&2
  else
    echo "run-under-x: Xvfb ended before it took a display" >&2
  fi
  cat "$state/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$display"

# The checks close windows with Alt+F4 and activate them through the window manager, so the
# command starts only once openbox has taken the screen; an openbox that ended before is started
# again.
openbox --sm-disable >"$state/openbox.log" 2>&1 &
wm=$!
wm_up=0
while [ "$SECONDS" -lt "$end" ]; do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    wm_up=1
    break
  fi
  if ! kill -0 "$wm" 2>/dev/null; then
    openbox --sm-disable >>"$state/openbox.log" 2>&1 &
    wm=$!
  fi
  sleep 0.05
done
if [ "$wm_up" = 0 ]; then
  echo "run-under-x: openbox did not take display $DISPLAY within $limit s" >&2
  cat "$state/openbox.log" >&2
fi

"$@"
