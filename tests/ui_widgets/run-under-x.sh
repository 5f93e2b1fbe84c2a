#!/usr/bin/env bash
# Runs a test command on a private X display (xvfb-run -a) with openbox as window manager.
#   run-under-x.sh --always COMMAND...   always with a display
#   run-under-x.sh TEST_BINARY ARGS...   a display only for the display tests (suites "*Gui"),
#                                        none for listing tests or for the headless ones
# The display server and the window manager end with the command. Several runs at once each get
# their own display.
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

export NO_AT_BRIDGE=1 GDK_BACKEND=x11
state=$(mktemp -d "${TMPDIR:-/tmp}/marlowin-x.XXXXXX")
trap 'rm -rf "$state"' EXIT
# Settings the toolkit writes stay in the run's own folder (the file chooser's recent files too);
# its GSettings live in memory, so no run waits on or warns about a settings daemon.
export XDG_CONFIG_HOME="$state/config" XDG_CACHE_HOME="$state/cache" XDG_RUNTIME_DIR="$state/run"
export XDG_DATA_HOME="$state/data" GSETTINGS_BACKEND=memory
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

cat >"$state/inner.sh" <<'INNER'
#!/usr/bin/env bash
set -uo pipefail
touch "$MARLOWIN_X_STATE/started"
# The checks close windows with Alt+F4 and activate them through the window manager, so the
# command starts only once openbox has taken the screen; a loaded machine may need seconds for
# that, and an openbox that ended before is started again.
openbox --sm-disable >"$MARLOWIN_X_STATE/openbox.log" 2>&1 &
wm=$!
wm_up=0
for _ in $(seq 1 600); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    wm_up=1
    break
  fi
  if ! kill -0 "$wm" 2>/dev/null; then
    openbox --sm-disable >>"$MARLOWIN_X_STATE/openbox.log" 2>&1 &
    wm=$!
  fi
  sleep 0.05
done
if [ "$wm_up" = 0 ]; then
  echo "run-under-x: openbox did not start within 30 s" >&2
  cat "$MARLOWIN_X_STATE/openbox.log" >&2
fi
"$@"
rc=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $rc
INNER
chmod +x "$state/inner.sh"
export MARLOWIN_X_STATE="$state"

# xvfb-run -a takes the first display number without a lock file, so two runs that start at the
# same moment may pick the same one: runs of this script start their servers one at a time (the
# lock is held until the command has begun on its display), and a start that fails all the same
# is tried again.
lock="${TMPDIR:-/tmp}/marlowin-xvfb-start.lock"
for attempt in 1 2 3 4 5 6; do
  exec 9>>"$lock"
  flock -w 60 9
  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$state/inner.sh" "$@" 9>&- &
  pid=$!
  for _ in $(seq 1 600); do
    [ -e "$state/started" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  flock -u 9
  exec 9>&-
  wait "$pid"
  rc=$?
  if [ -e "$state/started" ]; then
    exit $rc
  fi
  sleep "0.$((RANDOM % 9 + 1))"
done
echo "run-under-x: no X display could be started" >&2
exit 1
